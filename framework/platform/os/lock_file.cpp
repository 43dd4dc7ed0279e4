#include "framework/platform/os/lock_file.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int open_lock_file(const char* path) {
    if (!path || !path[0]) return -1;
    int fd;
    do {
        fd = ::open(path, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

} // namespace

int rzp_lock_try(const char* path, bool* busy) {
    if (busy) *busy = false;
    const int fd = open_lock_file(path);
    if (fd < 0) return -1;
    int r;
    do {
        r = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (r != 0 && errno == EINTR);
    if (r == 0) return fd;
    if (busy) *busy = errno == EWOULDBLOCK;
    ::close(fd);
    return -1;
}

int rzp_lock_wait(const char* path) {
    const int fd = open_lock_file(path);
    if (fd < 0) return -1;
    int r;
    do {
        r = ::flock(fd, LOCK_EX);
    } while (r != 0 && errno == EINTR);
    if (r == 0) return fd;
    ::close(fd);
    return -1;
}

void rzp_lock_release(int fd) {
    if (fd < 0) return;
    ::flock(fd, LOCK_UN);
    ::close(fd);
}

bool rzp_private_folder(const char* path) {
    if (!path || !path[0]) return false;
    if (::mkdir(path, 0700) == 0) return true;
    if (errno != EEXIST) return false;
    // Made by someone else, or open to others: whoever could enter it may have left a lock or a
    // socket there, so it is not used (nor made private now, which would keep what is in it).
    struct stat st;
    if (::lstat(path, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return false;
    return (st.st_mode & 077) == 0;
}

unsigned rzp_user_id() {
    return static_cast<unsigned>(::getuid());
}

const char* rzp_temp_root() {
    const char* t = std::getenv("TMPDIR");
    return (t && t[0] == '/') ? t : "/tmp";
}
