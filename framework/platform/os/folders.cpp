#include "framework/platform/os/folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

char* dup_text(const std::string& s) {
    char* p = static_cast<char*>(std::malloc(s.size() + 1));
    if (!p) return nullptr;
    std::memcpy(p, s.c_str(), s.size() + 1);
    return p;
}

bool is_dot_or_dotdot(const char* n) {
    return n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0'));
}

// Kind of an entry of an open folder: a link counts by what it points to, except that a link
// is never a folder.
rzpEntry kind_at(int dirfd, const char* name) {
    struct stat st;
    if (fstatat(dirfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return rzpEntry::other;
    if (S_ISREG(st.st_mode)) return rzpEntry::file;
    if (S_ISDIR(st.st_mode)) return rzpEntry::folder;
    if (S_ISLNK(st.st_mode)) {
        struct stat target;
        if (fstatat(dirfd, name, &target, 0) == 0 && S_ISREG(target.st_mode)) return rzpEntry::file;
    }
    return rzpEntry::other;
}

std::atomic<int> g_removal_fault{-1};
thread_local int t_removal_count = 0;

// unlinkat with the test fault.
int remove_at(int dirfd, const char* name, int flags) {
    const int n = t_removal_count++;
    if (g_removal_fault.load(std::memory_order_relaxed) == n) {
        g_removal_fault.store(-1);
        errno = EPERM;
        return -1;
    }
    return unlinkat(dirfd, name, flags);
}

// Names of a folder's entries, read whole before anything in it is removed.
bool read_names(int dirfd, std::vector<std::string>* names) {
    const int fd = dup(dirfd);
    if (fd < 0) return false;
    DIR* d = fdopendir(fd);
    if (!d) {
        close(fd);
        return false;
    }
    bool ok = true;
    for (;;) {
        errno = 0;
        const dirent* e = readdir(d);
        if (!e) {
            ok = errno == 0;
            break;
        }
        if (!is_dot_or_dotdot(e->d_name)) names->emplace_back(e->d_name);
    }
    closedir(d);
    return ok;
}

// Empties the open folder dirfd (whose path is path, for the failure report).
bool remove_contents(int dirfd, const std::string& path, std::string* failed) {
    std::vector<std::string> names;
    if (!read_names(dirfd, &names)) {
        *failed = path;
        return false;
    }
    for (const std::string& name : names) {
        const std::string child = path + "/" + name;
        struct stat st;
        if (fstatat(dirfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) continue; // gone meanwhile
            *failed = child;
            return false;
        }
        if (S_ISDIR(st.st_mode)) {
            // O_NOFOLLOW: a folder swapped for a link since the stat is not entered.
            const int sub = openat(dirfd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub < 0) {
                *failed = child;
                return false;
            }
            const bool ok = remove_contents(sub, child, failed);
            close(sub);
            if (!ok) return false;
            if (remove_at(dirfd, name.c_str(), AT_REMOVEDIR) != 0) {
                *failed = child;
                return false;
            }
        } else if (remove_at(dirfd, name.c_str(), 0) != 0) {
            *failed = child;
            return false;
        }
    }
    return true;
}

bool remove_tree_or_file(const char* path) {
    struct stat st;
    if (lstat(path, &st) != 0) return false;
    if (!S_ISDIR(st.st_mode)) return unlink(path) == 0;
    char* failed = nullptr;
    const bool ok = rzp_remove_tree(path, &failed);
    std::free(failed);
    return ok;
}

// rename(2) that never replaces: false with EEXIST when something is at dst.
bool rename_no_replace(const char* src, const char* dst) {
    if (renameat2(AT_FDCWD, src, AT_FDCWD, dst, RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the flag: check, then rename (a small window remains).
    struct stat st;
    if (lstat(dst, &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return std::rename(src, dst) == 0;
}

std::atomic<unsigned> g_aside_counter{0};

} // namespace

bool rzp_list_folder(const char* path, rzpListFn fn, void* user, bool* stopped) {
    if (stopped) *stopped = false;
    if (!path || !*path || !fn) return false;
    // The folder asked for may itself be reached through a link; only what lies inside is
    // never followed.
    DIR* d = opendir(path);
    if (!d) return false;
    const int fd = dirfd(d);
    bool ok = true;
    for (;;) {
        errno = 0;
        const dirent* e = readdir(d);
        if (!e) {
            ok = errno == 0;
            break;
        }
        if (is_dot_or_dotdot(e->d_name)) continue;
        if (!fn(user, e->d_name, kind_at(fd, e->d_name))) {
            if (stopped) *stopped = true;
            ok = false;
            break;
        }
    }
    closedir(d);
    return ok;
}

bool rzp_entry_kind(const char* path, rzpEntry* kind) {
    if (!path || !*path || !kind) return false;
    struct stat st;
    if (lstat(path, &st) != 0) return false;
    *kind = kind_at(AT_FDCWD, path);
    return true;
}

bool rzp_remove_tree(const char* path, char** failed) {
    if (failed) *failed = nullptr;
    if (!path || !*path) return false;
    t_removal_count = 0;
    try {
        std::string failed_path;
        const int fd = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        bool ok = fd >= 0;
        if (!ok) failed_path = path;
        if (ok) {
            ok = remove_contents(fd, path, &failed_path);
            close(fd);
        }
        if (ok && remove_at(AT_FDCWD, path, AT_REMOVEDIR) != 0) {
            ok = false;
            failed_path = path;
        }
        if (!ok && failed) *failed = dup_text(failed_path);
        return ok;
    } catch (...) {
        if (failed) *failed = dup_text(std::string());
        return false;
    }
}

void rzp_remove_tree_fault_arm(int n) {
    g_removal_fault.store(n);
}

bool rzp_move_over(const char* dst, const char* src, bool replace) {
    if (!dst || !*dst || !src || !*src) return false;
    struct stat s, d;
    if (lstat(src, &s) != 0) return false;
    if (lstat(dst, &d) != 0) {
        if (errno != ENOENT) return false;
        return rename_no_replace(src, dst);
    }
    if (!replace) return false;
    if (!S_ISDIR(d.st_mode) && !S_ISDIR(s.st_mode)) return std::rename(src, dst) == 0;

    // A folder on either side: rename(2) cannot replace it in one step. The old entry is
    // renamed aside first so that a failed move can put it back.
    std::string aside;
    try {
        bool moved_aside = false;
        for (int attempt = 0; attempt < 32 && !moved_aside; attempt++) {
            aside = std::string(dst) + ".rz-old-" + std::to_string(getpid()) + "-" +
                    std::to_string(g_aside_counter.fetch_add(1));
            moved_aside = rename_no_replace(dst, aside.c_str());
            if (!moved_aside && errno != EEXIST) return false;
        }
        if (!moved_aside) return false;
    } catch (...) {
        return false;
    }
    if (std::rename(src, dst) != 0) {
        std::rename(aside.c_str(), dst);
        return false;
    }
    // The move is made; an aside that cannot be removed is left behind, never the user's data.
    remove_tree_or_file(aside.c_str());
    return true;
}
