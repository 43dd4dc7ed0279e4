#include "framework/platform/os/files.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <csignal>
#include <ctime>
#include <locale.h>
#include <thread>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<unsigned> g_faults{0};
// The thread whose calls the armed faults pass by, or none.
std::atomic<std::thread::id> g_spared{};

bool take_fault(rzpFault f) {
    unsigned bit = 1u << static_cast<unsigned>(f);
    if (!(g_faults.load(std::memory_order_relaxed) & bit)) return false;
    const std::thread::id spared = g_spared.load(std::memory_order_relaxed);
    if (spared != std::thread::id() && spared == std::this_thread::get_id()) return false;
    if (!(g_faults.fetch_and(~bit) & bit)) return false;
    errno = EIO; // a failing disk's reason
    return true;
}

char* dup_range(const char* s, size_t n) {
    char* p = static_cast<char*>(std::malloc(n + 1));
    if (!p) return nullptr;
    std::memcpy(p, s, n);
    p[n] = 0;
    return p;
}

// The folder part of a path ("." when there is none), malloc'ed.
char* folder_of(const char* path) {
    const char* slash = std::strrchr(path, '/');
    if (!slash) return dup_range(".", 1);
    if (slash == path) return dup_range("/", 1);
    return dup_range(path, static_cast<size_t>(slash - path));
}

// Temporary files of the saves under way, for the signal handler: slots hold the paths the
// saves own until they end.
constexpr int k_pending_slots = 16;
std::atomic<const char*> g_pending[k_pending_slots];
static_assert(std::atomic<const char*>::is_always_lock_free, "the signal handler reads the slots");

void pending_add(const char* path) {
    for (auto& slot : g_pending) {
        const char* none = nullptr;
        if (slot.compare_exchange_strong(none, path)) return;
    }
}

void pending_remove(const char* path) {
    for (auto& slot : g_pending) {
        const char* p = path;
        if (slot.compare_exchange_strong(p, nullptr)) return;
    }
}

extern "C" void remove_pending_and_end(int sig) {
    // Only async-signal-safe calls: unlink, signal, raise.
    for (auto& slot : g_pending) {
        const char* p = slot.exchange(nullptr);
        if (p) unlink(p);
    }
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

// A chain of links longer than this is taken for a loop, as the kernel takes it.
constexpr int k_link_hops = 40;

// The target a link names, read from the link's own folder when it is relative (malloc'ed).
char* follow_link(const char* link, size_t size_hint) {
    size_t cap = size_hint + 1 > 256 ? size_hint + 1 : 256;
    for (;;) {
        char* buf = static_cast<char*>(std::malloc(cap));
        if (!buf) return nullptr;
        const ssize_t n = readlink(link, buf, cap);
        if (n < 0) {
            std::free(buf);
            return nullptr;
        }
        if (static_cast<size_t>(n) >= cap) { // grew since the lstat: read again
            std::free(buf);
            if (cap > (size_t{1} << 20)) return nullptr;
            cap *= 2;
            continue;
        }
        buf[n] = 0;
        if (n == 0) {
            std::free(buf);
            return nullptr;
        }
        if (buf[0] == '/') return buf;
        char* folder = folder_of(link);
        char* joined = nullptr;
        if (folder) {
            const size_t nf = std::strlen(folder);
            joined = static_cast<char*>(std::malloc(nf + 1 + static_cast<size_t>(n) + 1));
            if (joined) std::snprintf(joined, nf + 1 + static_cast<size_t>(n) + 1, "%s/%s", folder, buf);
        }
        std::free(folder);
        std::free(buf);
        return joined;
    }
}

rzpSaveRefusal refusal_of(mode_t mode) {
    if (S_ISREG(mode)) return rzpSaveRefusal::none;
    if (S_ISDIR(mode)) return rzpSaveRefusal::folder;
    return rzpSaveRefusal::not_regular;
}

// rename(2) that never replaces: false with EEXIST when something is at dst.
bool rename_without_replacing(const char* src, const char* dst) {
    if (!take_fault(rzpFault::rename_flag)) {
        if (renameat2(AT_FDCWD, src, AT_FDCWD, dst, RENAME_NOREPLACE) == 0) return true;
        if (errno != EINVAL && errno != ENOSYS) return false;
    }
    // A file system without the flag: a hard link never replaces either.
    if (!take_fault(rzpFault::hard_link)) {
        if (link(src, dst) == 0) {
            unlink(src);
            return true;
        }
        if (errno == EEXIST) return false;
    }
    // Nor hard links (some network and FUSE file systems): look, then rename. A small
    // window remains, as it does for every save on such a file system.
    struct stat st;
    if (lstat(dst, &st) == 0) {
        errno = EEXIST;
        return false;
    }
    if (errno != ENOENT) return false;
    return std::rename(src, dst) == 0;
}

// The last step of a save: the temporary file takes the target's place only when the target
// is a regular file or missing at that moment. A missing target is taken without replacing,
// so a FIFO or device made there since the check stays.
bool rename_over_regular(const char* temp_path, const char* target) {
    for (int attempt = 0; attempt < 2; attempt++) {
        struct stat st;
        if (lstat(target, &st) == 0) {
            if (!S_ISREG(st.st_mode)) {
                errno = S_ISDIR(st.st_mode) ? EISDIR : EEXIST;
                return false;
            }
            return std::rename(temp_path, target) == 0;
        }
        if (errno != ENOENT) return false;
        if (rename_without_replacing(temp_path, target)) return true;
        if (errno != EEXIST) return false;
        // Something came there since the look: look again.
    }
    errno = EEXIST;
    return false;
}

// The old file's owner and group for the new one, as far as the process may give them: root
// gives both, a member of the old file's group the group.
void keep_owner(int fd, const struct stat& old) {
    struct stat mine;
    if (fstat(fd, &mine) != 0) return;
    if (mine.st_uid == old.st_uid && mine.st_gid == old.st_gid) return;
    if (fchown(fd, old.st_uid, old.st_gid) == 0) return;
    if (mine.st_gid != old.st_gid) fchown(fd, static_cast<uid_t>(-1), old.st_gid);
}

// The old file's mode for the new one; a set-user-ID (set-group-ID) bit only where the owner
// (group) is the old one's. Given again before the commit: a write by a process without the
// right to keep them takes the set-id bits away.
void keep_mode(int fd, const struct stat& old) {
    struct stat mine;
    if (fstat(fd, &mine) != 0) return;
    mode_t mode = old.st_mode & 07777;
    if (mine.st_uid != old.st_uid) mode &= ~static_cast<mode_t>(S_ISUID);
    if (mine.st_gid != old.st_gid) mode &= ~static_cast<mode_t>(S_ISGID);
    if ((mine.st_mode & 07777) != mode) fchmod(fd, mode);
}

void sync_folder(const char* path) {
    int fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd); // durability of the rename; its failure does not undo a completed save
    close(fd);
}

} // namespace

void rzp_fault_arm(rzpFault fault) {
    g_spared.store(std::thread::id());
    g_faults.fetch_or(1u << static_cast<unsigned>(fault));
}

void rzp_fault_arm_elsewhere(rzpFault fault) {
    g_spared.store(std::this_thread::get_id());
    g_faults.fetch_or(1u << static_cast<unsigned>(fault));
}

void rzp_fault_clear() {
    g_faults.store(0);
    g_spared.store(std::thread::id());
}

FILE* rzp_open_regular_r(const char* path) {
    if (!path || !*path) return nullptr;
    // Non-blocking so that a FIFO cannot hold the open; the type is checked on the open
    // descriptor, so the file checked is the file read.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return nullptr;
    }
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        close(fd);
        return nullptr;
    }
    FILE* f = fdopen(fd, "rb");
    if (!f) close(fd);
    return f;
}

int rzp_read_refusal(const char* path) {
    if (!path || !*path) return ENOENT;
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return errno ? errno : EIO;
    struct stat st;
    int why = 0;
    if (fstat(fd, &st) != 0)
        why = errno ? errno : EIO;
    else if (S_ISDIR(st.st_mode))
        why = EISDIR;
    else if (!S_ISREG(st.st_mode))
        why = -1;
    close(fd);
    return why;
}

void rzp_error_text(int code, char* out, size_t size) {
    if (!out || size == 0) return;
    // The "C" locale's words, whatever the process's locale: the interface chooses its own.
    const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    const char* text = c && code > 0 ? strerror_l(code, c) : nullptr;
    std::snprintf(out, size, "%s", text ? text : "an error the system did not name");
    if (c) freelocale(c);
}

rzpSaveRefusal rzp_save_target(const char* path, char** target) {
    if (!target) return rzpSaveRefusal::no_target;
    *target = nullptr;
    if (!path || !*path) return rzpSaveRefusal::no_target;
    char* at = dup_range(path, std::strlen(path));
    for (int hops = 0; at; hops++) {
        struct stat st;
        if (lstat(at, &st) != 0) {
            // Missing: the save creates it. A folder on the way that is a file or that may not
            // be read is no reason of this kind: the save itself fails there.
            *target = at;
            return rzpSaveRefusal::none;
        }
        if (!S_ISLNK(st.st_mode)) {
            const rzpSaveRefusal why = refusal_of(st.st_mode);
            if (why == rzpSaveRefusal::none)
                *target = at;
            else
                std::free(at);
            if (why == rzpSaveRefusal::folder) errno = EISDIR;
            return why;
        }
        if (hops >= k_link_hops) {
            errno = ELOOP;
            break;
        }
        char* next = follow_link(at, static_cast<size_t>(st.st_size));
        const int err = errno;
        std::free(at);
        at = next;
        if (!at) errno = err ? err : EINVAL;
    }
    std::free(at);
    return rzpSaveRefusal::no_target;
}

bool rzp_save_begin(const char* target, FILE** file, char** temp_path, bool* in_folder) {
    if (in_folder) *in_folder = false;
    if (!target || !file || !temp_path) return false;
    *file = nullptr;
    *temp_path = nullptr;
    struct stat now;
    if (lstat(target, &now) == 0) {
        if (!S_ISREG(now.st_mode)) return false;
        // The rename would replace a file the process may not write: refused as an open for
        // writing would refuse it (root keeps root's rights).
        if (faccessat(AT_FDCWD, target, W_OK, AT_EACCESS) != 0) return false;
    }
    const char* slash = std::strrchr(target, '/');
    const char* base = slash ? slash + 1 : target;
    if (!*base) return false;
    char* folder = folder_of(target);
    if (!folder) return false;
    static std::atomic<unsigned> counter{0};
    // The temporary name is private; a long base name is shortened so that it stays a valid
    // name.
    size_t base_len = std::strlen(base);
    if (base_len > 120) base_len = 120;
    size_t cap = std::strlen(folder) + base_len + 48;
    char* temp = static_cast<char*>(std::malloc(cap));
    int fd = -1;
    if (temp) {
        for (int attempt = 0; attempt < 64 && fd < 0; attempt++) {
            unsigned salt = counter.fetch_add(1) * 2654435761u ^ static_cast<unsigned>(getpid()) ^
                            static_cast<unsigned>(std::time(nullptr)) ^
                            static_cast<unsigned>(attempt * 40503);
            std::snprintf(temp, cap, "%s/.%.*s.%08x.tmp", folder, static_cast<int>(base_len), base, salt);
            fd = open(temp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
            if (fd < 0 && errno != EEXIST) break;
        }
    }
    const int err = errno;
    std::free(folder);
    if (fd < 0) {
        std::free(temp);
        // No file can be made in the folder: the save needs the folder, whatever the target.
        if (in_folder) *in_folder = true;
        errno = err;
        return false;
    }
    struct stat st;
    if (stat(target, &st) == 0 && S_ISREG(st.st_mode)) {
        keep_owner(fd, st);
        keep_mode(fd, st);
    }
    FILE* f = fdopen(fd, "wb");
    if (!f) {
        close(fd);
        unlink(temp);
        std::free(temp);
        return false;
    }
    *file = f;
    *temp_path = temp;
    pending_add(temp);
    return true;
}

bool rzp_save_commit(FILE* file, const char* temp_path, const char* target) {
    if (!file) return false;
    bool ok = temp_path && target;
    if (ok && (take_fault(rzpFault::flush) || std::fflush(file) != 0)) ok = false;
    if (ok && std::ferror(file)) ok = false;
    if (ok) {
        struct stat old;
        if (stat(target, &old) == 0 && S_ISREG(old.st_mode)) keep_mode(fileno(file), old);
    }
    if (ok && (take_fault(rzpFault::sync) || fsync(fileno(file)) != 0)) ok = false;
    if (!rzp_fclose(file)) ok = false;
    if (ok && (take_fault(rzpFault::rename) || !rename_over_regular(temp_path, target))) ok = false;
    if (!ok) {
        if (temp_path) {
            const int err = errno;
            unlink(temp_path);
            errno = err; // the caller tells the reason of the failure, not of the clean-up
        }
    }
    if (temp_path) pending_remove(temp_path);
    if (!ok) return false;
    char* folder = folder_of(target);
    if (folder) {
        sync_folder(folder);
        std::free(folder);
    }
    return true;
}

void rzp_save_discard(FILE* file, const char* temp_path) {
    if (file) std::fclose(file);
    if (temp_path) {
        unlink(temp_path);
        pending_remove(temp_path);
    }
}

void rzp_remove_saves_on_signals() {
    struct sigaction sa = {};
    sa.sa_handler = remove_pending_and_end;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

rzpPathKind rzp_path_kind(const char* path) {
    struct stat st;
    if (!path || stat(path, &st) != 0) return rzpPathKind::missing;
    if (S_ISREG(st.st_mode)) return rzpPathKind::regular;
    if (S_ISDIR(st.st_mode)) return rzpPathKind::folder;
    return rzpPathKind::other;
}

bool rzp_same_file(const char* a, const char* b) {
    struct stat sa, sb;
    return a && b && stat(a, &sa) == 0 && stat(b, &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

bool rzp_may_write(const char* path) {
    return path && access(path, W_OK) == 0;
}

FILE* rzp_open_straight_w(const char* path) {
    if (!path || !*path) return nullptr;
    const int fd = open(path, O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return nullptr;
    struct stat st;
    // Checked on the open descriptor: the file written is the file checked.
    if (fstat(fd, &st) != 0 || S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) {
        close(fd);
        return nullptr;
    }
    FILE* f = fdopen(fd, "wb");
    if (!f) close(fd);
    return f;
}

size_t rzp_fwrite(const void* data, size_t size, size_t count, FILE* file) {
    if (take_fault(rzpFault::write)) return 0;
    return std::fwrite(data, size, count, file);
}

bool rzp_fclose(FILE* file) {
    if (!file) return false;
    bool fault = take_fault(rzpFault::close);
    bool ok = std::fclose(file) == 0;
    return ok && !fault;
}

bool rzp_tell(FILE* file, int64_t* position) {
    if (!file || !position) return false;
    off_t p = ftello(file);
    if (p < 0) return false;
    *position = static_cast<int64_t>(p);
    return true;
}

bool rzp_seek(FILE* file, int64_t offset, int origin) {
    if (!file) return false;
    int whence;
    switch (origin) {
    case 0:
        whence = SEEK_SET;
        break;
    case 1:
        whence = SEEK_CUR;
        break;
    case 2:
        whence = SEEK_END;
        break;
    default:
        return false;
    }
    return fseeko(file, static_cast<off_t>(offset), whence) == 0;
}

bool rzp_is_folder(const char* path) {
    struct stat st;
    return path && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool rzp_is_regular_file(const char* path) {
    struct stat st;
    return path && stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

bool rzp_ensure_folder(const char* path) {
    if (!path || !*path) return false;
    if (rzp_is_folder(path)) return true;
    if (mkdir(path, 0777) == 0) return true;
    return errno == EEXIST && rzp_is_folder(path);
}

bool rzp_delete_file(const char* path) {
    if (!path) return false;
    struct stat st;
    if (lstat(path, &st) != 0 || S_ISDIR(st.st_mode)) return false;
    return unlink(path) == 0;
}

bool rzp_read_folder_link(const char* path, char** target) {
    if (!path || !target) return false;
    struct stat st;
    if (lstat(path, &st) != 0 || !S_ISLNK(st.st_mode)) return false;
    if (!rzp_is_folder(path)) return false;
    char buf[PATH_MAX];
    ssize_t n = readlink(path, buf, sizeof buf);
    if (n <= 0 || n >= static_cast<ssize_t>(sizeof buf)) return false;
    char* p = dup_range(buf, static_cast<size_t>(n));
    if (!p) return false;
    *target = p;
    return true;
}

namespace {

char* concat(const char* a, const char* b) {
    size_t na = std::strlen(a), nb = std::strlen(b);
    char* p = static_cast<char*>(std::malloc(na + nb + 1));
    if (!p) return nullptr;
    std::memcpy(p, a, na);
    std::memcpy(p + na, b, nb + 1);
    return p;
}

// The value of XDG_<key>_DIR in a user-dirs.dirs file: a quoted path, absolute or starting
// with $HOME.
char* xdg_from_file(const char* file, const char* key, const char* home) {
    FILE* f = rzp_open_regular_r(file);
    if (!f) return nullptr;
    char want[64];
    std::snprintf(want, sizeof want, "XDG_%s_DIR=\"", key);
    char line[1024];
    char* found = nullptr;
    while (!found && std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, want, std::strlen(want)) != 0) continue;
        char* v = line + std::strlen(want);
        char* end = std::strchr(v, '"');
        if (!end) continue;
        *end = 0;
        if (std::strncmp(v, "$HOME", 5) == 0 && (v[5] == '/' || v[5] == 0))
            found = concat(home, v + 5);
        else if (v[0] == '/')
            found = dup_range(v, std::strlen(v));
    }
    std::fclose(f);
    return found;
}

} // namespace

bool rzp_xdg_user_dir(const char* key, char** out) {
    if (!key || !out) return false;
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') return false;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    char* file = (config && config[0] == '/') ? concat(config, "/user-dirs.dirs")
                                              : concat(home, "/.config/user-dirs.dirs");
    char* found = file ? xdg_from_file(file, key, home) : nullptr;
    std::free(file);
    if (!found) found = std::strcmp(key, "DESKTOP") == 0 ? concat(home, "/Desktop") : concat(home, "");
    if (!found) return false;
    *out = found;
    return true;
}

bool rzp_current_folder(char** out) {
    if (!out) return false;
    char buf[PATH_MAX];
    if (!getcwd(buf, sizeof buf)) return false;
    char* p = dup_range(buf, std::strlen(buf));
    if (!p) return false;
    *out = p;
    return true;
}

bool rzp_executable_path(char** out) {
    if (!out) return false;
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf);
    if (n <= 0 || n >= static_cast<ssize_t>(sizeof buf)) return false;
    char* p = dup_range(buf, static_cast<size_t>(n));
    if (!p) return false;
    *out = p;
    return true;
}
