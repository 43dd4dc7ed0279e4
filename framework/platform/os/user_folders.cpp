/*
 * Finds the user's home and XDG state folder, and prepares folders private to the user.
 * rzp_settings_folder_open splits the path into parent and name and builds the parent chain with
 * make_tree. When the folder is missing, it either makes it empty or, given an old folder of the
 * user's own, has take_over copy that folder into a staging folder under a lock and rename it into
 * place. use_folder then checks the owner and strips group and other rights. The copy works
 * through descriptors with openat and fstatat, follows no links, and checks the owner and inode of
 * every entry.
 */
#include "framework/platform/os/user_folders.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

#include "framework/platform/os/folders.h"
#include "framework/platform/os/lock_file.h"

namespace {

// Deeper than any folder the programs make in their temp folders.
constexpr int k_copy_depth = 8;

bool dup_text(const std::string& text, char** out) {
    char* p = static_cast<char*>(std::malloc(text.size() + 1));
    if (!p) return false;
    // The copy takes size + 1 bytes so that the terminator comes along.
    std::memcpy(p, text.c_str(), text.size() + 1);
    *out = p;
    return true;
}

bool absolute(const char* path) {
    return path && path[0] == '/';
}

void close_if_open(int fd) {
    if (fd >= 0) ::close(fd);
}

// Without the separators at its end; the root is the empty text.
std::string trimmed(std::string path) {
    // "/home/a//" becomes "/home/a", and "/" becomes "", so that appending "/.local/state" still
    // gives an absolute path.
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    return path;
}

// A folder made now gets exactly 0700 whatever the umask; one that was there stays as it is.
int make_one(const char* path) {
    // The umask can clear owner bits from the 0700 asked for (a umask of 0200 leaves 0500), so
    // chmod sets the mode exactly.
    if (::mkdir(path, 0700) == 0) return ::chmod(path, 0700) == 0 ? 0 : errno;
    if (errno != EEXIST) return errno;
    struct stat st;
    // stat follows links, so a link to a folder is accepted as a folder.
    if (::stat(path, &st) != 0) return errno;
    return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

// Every folder of the path, from the root down.
int make_tree(const std::string& path) {
    // For "/a//b", prefixes are made at "/a" and "/a//b"; the first position of an absolute path
    // and any doubled slash are skipped, and the last prefix is the whole path.
    for (size_t at = 1; at <= path.size(); ++at) {
        if (at < path.size() && path[at] != '/') continue;
        if (path[at - 1] == '/') continue;
        const std::string prefix = path.substr(0, at);
        const int r = make_one(prefix.c_str());
        if (r != 0) return r;
    }
    return 0;
}

// A folder the user may keep settings in: theirs, closed to others, writable.
int use_folder(const char* path) {
    struct stat st;
    if (::stat(path, &st) != 0) return errno;
    if (!S_ISDIR(st.st_mode)) return ENOTDIR;
    // The owner is checked before chmod, so another user's folder is refused with
    // rzp_k_other_owner rather than altered.
    if (st.st_uid != ::getuid()) return rzp_k_other_owner;
    // Only the owner bits are kept: 0755 becomes 0700.
    if ((st.st_mode & 077) != 0 && ::chmod(path, st.st_mode & 0700) != 0) return errno;
    if (::access(path, W_OK | X_OK) != 0) return errno;
    return 0;
}

bool write_all(int fd, const char* data, ssize_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, data, static_cast<size_t>(n));
        if (w < 0 && errno == EINTR) continue;
        // A write that returns 0 is treated as a failure, so the loop cannot spin.
        if (w <= 0) return false;
        data += w;
        n -= w;
    }
    return true;
}

// One regular file of the user's, read through no link, into a new 0600 file of the copy.
bool copy_file(int src_dir, int dst_dir, const char* name, const struct stat& seen) {
    // O_NOFOLLOW makes a link fail to open, and O_NONBLOCK keeps a FIFO from blocking the open;
    // fstat then rejects anything that is not a regular file.
    const int in = ::openat(src_dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (in < 0) return false;
    struct stat st;
    // The entry could have been swapped between the look and the open.
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid() ||
        st.st_ino != seen.st_ino || st.st_dev != seen.st_dev) {
        ::close(in);
        return false;
    }
    // O_EXCL never writes into an entry that is already there; fchmod then sets exactly 0600
    // despite the umask.
    const int out = ::openat(dst_dir, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = ::fchmod(out, 0600) == 0;
    char buf[65536];
    while (ok) {
        const ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        ok = write_all(out, buf, n);
    }
    if (ok && ::fsync(out) != 0) ok = false;
    if (::close(out) != 0) ok = false;
    ::close(in);
    // A file that failed part-way is removed, so the copy holds only whole files.
    if (!ok) ::unlinkat(dst_dir, name, 0);
    return ok;
}

void copy_tree(int src_dir, int dst_dir, int depth) {
    // fdopendir takes over the descriptor it is given and closedir closes it, so a duplicate is
    // listed and src_dir stays open for the openat calls below.
    const int listing = ::dup(src_dir);
    if (listing < 0) return;
    DIR* d = ::fdopendir(listing);
    if (!d) {
        ::close(listing);
        return;
    }
    // All names are read and the listing is closed before recursing, so open directory streams do
    // not pile up with depth.
    std::vector<std::string> names;
    try {
        while (const dirent* e = ::readdir(d)) {
            if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
            names.emplace_back(e->d_name);
        }
    } catch (...) {
        // If the names cannot be stored, this folder's level is copied as nothing rather than in
        // part.
        names.clear();
    }
    ::closedir(d);
    const uid_t me = ::getuid();
    for (const std::string& name : names) {
        struct stat st;
        // With AT_SYMLINK_NOFOLLOW a link shows as a link, which is neither regular nor a folder,
        // so it is left behind.
        if (::fstatat(src_dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || st.st_uid != me) continue;
        if (S_ISREG(st.st_mode)) {
            copy_file(src_dir, dst_dir, name.c_str(), st);
        } else if (S_ISDIR(st.st_mode) && depth < k_copy_depth) {
            const int sub = ::openat(src_dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            struct stat sub_st;
            if (sub < 0) continue;
            // The sub-folder is made only after its owner is checked through the open descriptor;
            // if mkdirat fails, for example because the name exists, it is skipped.
            if (::fstat(sub, &sub_st) != 0 || sub_st.st_uid != me ||
                ::mkdirat(dst_dir, name.c_str(), 0700) != 0) {
                ::close(sub);
                continue;
            }
            const int made = ::openat(dst_dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (made >= 0) {
                ::fchmod(made, 0700);
                copy_tree(sub, made, depth + 1);
                ::fsync(made);
                ::close(made);
            }
            ::close(sub);
        }
    }
}

// Whatever lies at a path of the user's own folder goes: a leftover of a copy cut off.
void remove_any(const char* path) {
    rzpEntry kind;
    if (!rzp_entry_kind(path, &kind)) return;
    if (kind == rzpEntry::folder) {
        char* failed = nullptr;
        rzp_remove_tree(path, &failed);
        std::free(failed);
    } else {
        ::unlink(path);
    }
}

int make_plain(const char* folder) {
    // An entry already at that name, of any kind, is accepted here; use_folder checks it
    // afterwards.
    if (::mkdir(folder, 0700) == 0) return ::chmod(folder, 0700) == 0 ? 0 : errno;
    return errno == EEXIST ? 0 : errno;
}

// The copy is made under a name of its own and renamed into place whole, under a lock, so that
// the folder appears complete or not at all and is taken over once.
int take_over(const std::string& parent, const std::string& name, const char* folder, int old_fd) {
    // For parent "/h/.config" and name "rz", the lock is "/h/.config/.rz.lock" and the staging
    // folder is "/h/.config/.rz.new".
    const std::string lock = parent + "/." + name + ".lock";
    const std::string staging = parent + "/." + name + ".new";
    const int held = rzp_lock_wait(lock.c_str());
    // Without the lock the folder is made empty and nothing is copied.
    if (held < 0) return make_plain(folder);
    struct stat st;
    // This is checked again under the lock because another start may have finished the take-over
    // while this one waited.
    if (::lstat(folder, &st) == 0) {
        rzp_lock_release(held);
        return 0;
    }
    // A staging folder left by a copy that was cut off is cleared before the copy starts again.
    remove_any(staging.c_str());
    int r = make_plain(staging.c_str());
    if (r == 0) {
        const int dst = ::open(staging.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (dst >= 0) {
            copy_tree(old_fd, dst, 0);
            ::fsync(dst);
            ::close(dst);
        }
        // The staging folder sits in the same parent, so rename puts the whole copy under the
        // folder's name in one step.
        if (::rename(staging.c_str(), folder) != 0) {
            r = errno;
            remove_any(staging.c_str());
            // EEXIST or ENOTEMPTY means an entry appeared at the name meanwhile; that entry is
            // kept and the copy is dropped.
            if (r == EEXIST || r == ENOTEMPTY) r = 0;
        }
    }
    // If the staging folder could not be made, or the rename failed for another reason, an empty
    // folder is made instead.
    if (r != 0) r = make_plain(folder);
    rzp_lock_release(held);
    return r;
}

// The old folder's descriptor when it is a real folder of the user's own; else -1.
int own_real_folder(const char* path) {
    if (!path || !path[0]) return -1;
    // O_NOFOLLOW and O_DIRECTORY make the open fail for a link or for anything that is not a
    // folder.
    const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

bool rzp_home_folder(char** out) {
    if (!out) return false;
    *out = nullptr;
    const char* home = std::getenv("HOME");
    try {
        if (absolute(home)) return dup_text(home, out);
        long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
        // sysconf returns -1 when it knows no limit; such a value, or any size below 1024, is
        // replaced by 16384.
        if (size < 1024) size = 16384;
        std::vector<char> buf(static_cast<size_t>(size));
        struct passwd entry;
        struct passwd* found = nullptr;
        // A buffer that is too small (ERANGE) is not retried, and the call reports no home.
        if (::getpwuid_r(::getuid(), &entry, buf.data(), buf.size(), &found) != 0 || !found) return false;
        return absolute(found->pw_dir) && dup_text(found->pw_dir, out);
    } catch (...) {
        return false;
    }
}

bool rzp_state_home(char** out, int* reason) {
    if (reason) *reason = 0;
    if (!out) return false;
    *out = nullptr;
    const char* state = std::getenv("XDG_STATE_HOME");
    try {
        std::string path;
        if (absolute(state)) {
            path = state;
        } else {
            char* home = nullptr;
            if (!rzp_home_folder(&home)) {
                if (reason) *reason = rzp_k_no_home;
                return false;
            }
            path = home;
            std::free(home);
            // HOME "/home/a/" gives "/home/a/.local/state".
            path = trimmed(path) + "/.local/state";
        }
        // No separator at the end, the root being the empty text: the callers join with '/'.
        if (dup_text(trimmed(path), out)) return true;
    } catch (...) {
    }
    // Reaching this line means an allocation failed.
    if (reason) *reason = ENOMEM;
    return false;
}

int rzp_settings_folder_open(const char* folder, const char* old_folder) {
    if (!folder || !folder[0]) return EINVAL;
    try {
        std::string path = folder;
        // "cfg//" becomes "cfg", and "/" is kept as it is.
        while (path.size() > 1 && path.back() == '/')
            path.pop_back();
        // A relative folder (RZ_BASE_DIR may name one) lies under the current folder.
        const size_t slash = path.rfind('/');
        // "/etc/rz" splits into "/etc" and "rz", "/rz" into "/" and "rz", and "rz" into "." and
        // "rz".
        const std::string parent = slash == std::string::npos ? std::string(".")
                                   : slash == 0               ? std::string("/")
                                                              : path.substr(0, slash);
        const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        // A path of "/" alone leaves an empty name and is refused.
        if (name.empty() || name == "." || name == "..") return EINVAL;
        if (parent != "/" && parent != ".") {
            const int r = make_tree(parent);
            if (r != 0) return r;
        }
        struct stat st;
        // lstat counts a link at the name as present, so nothing is copied over it; use_folder
        // then follows the link.
        if (::lstat(path.c_str(), &st) != 0) {
            if (errno != ENOENT) return errno;
            const int old_fd = own_real_folder(old_folder);
            const int r =
                old_fd >= 0 ? take_over(parent, name, path.c_str(), old_fd) : make_plain(path.c_str());
            close_if_open(old_fd);
            if (r != 0) return r;
        }
        return use_folder(path.c_str());
    } catch (...) {
        return ENOMEM;
    }
}

int rzp_private_subfolder(const char* path) {
    if (!path || !path[0]) return EINVAL;
    // An existing entry is left with the mode it has.
    return make_one(path);
}

bool rzp_file_make_private(FILE* file) {
    return file && ::fchmod(::fileno(file), 0600) == 0;
}

// System error numbers get null here.
const char* rzp_settings_reason_text(int reason) {
    if (reason == rzp_k_other_owner) return "It belongs to another user";
    if (reason == rzp_k_no_home) return "No home folder is known for this user";
    return nullptr;
}
