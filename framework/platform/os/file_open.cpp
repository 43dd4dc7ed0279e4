/*
 * Opens a regular file for a stdio mode. The mode becomes open(2) flags, and the file is opened
 * without blocking. The descriptor's type is checked, O_NONBLOCK is cleared, and only then does
 * fdopen wrap it.
 */
#include "framework/platform/os/file_open.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

FILE* rzp_open_mode(const char* path, const char* mode) {
    if (!path || !*path || !mode) return nullptr;
    bool plus = false;
    // Only the first character picks r, w or a; the rest may hold just '+', 'b' and 't'. "r+t"
    // gives O_RDWR and the fdopen mode "r+b", which fits the four bytes.
    char stdio_mode[4] = {mode[0], 0, 0, 0};
    for (const char* m = mode + 1; *m; m++) {
        if (*m == '+')
            plus = true;
        else if (*m != 'b' && *m != 't')
            return nullptr;
    }
    int flags;
    switch (mode[0]) {
    case 'r':
        flags = plus ? O_RDWR : O_RDONLY;
        break;
    case 'w':
        flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
        break;
    case 'a':
        flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
        break;
    default:
        return nullptr;
    }
    std::strcat(stdio_mode, plus ? "+b" : "b");
    // Non-blocking so that a FIFO cannot hold the open; the type is checked on the descriptor
    // itself before anything is read or written.
    const int fd = open(path, flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) return nullptr;
    struct stat st;
    const int fl = fcntl(fd, F_GETFL);
    // Any failed check, including a non-regular type or failing to clear non-blocking, closes the
    // descriptor and refuses the file.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || fl < 0 || fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0) {
        close(fd);
        return nullptr;
    }
    FILE* f = fdopen(fd, stdio_mode);
    // A failed fdopen leaves the descriptor open, so it is closed here.
    if (!f) close(fd);
    return f;
}
