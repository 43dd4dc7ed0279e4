#include "tool_common.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <new>

namespace rztool {

bool file_read(void* stream, void* destination, int size, int count) {
    if (!stream || size < 0 || count < 0) return false;
    if (size == 0 || count == 0) return true;
    if (!destination) return false;
    return std::fread(destination, static_cast<size_t>(size), static_cast<size_t>(count),
                      static_cast<FILE*>(stream)) == static_cast<size_t>(count);
}

bool file_write(void*, const void*, int, int) {
    return false;
}

bool file_seek(void* stream, int origin, int offset) {
    const int whence = origin == 0 ? SEEK_SET : (origin == 1 ? SEEK_CUR : (origin == 2 ? SEEK_END : -1));
    return stream && whence >= 0 && std::fseek(static_cast<FILE*>(stream), offset, whence) == 0;
}

bool file_pos(void* stream, int* position) {
    if (!stream || !position) return false;
    const long p = std::ftell(static_cast<FILE*>(stream));
    if (p < 0 || p > INT32_MAX) return false;
    *position = static_cast<int>(p);
    return true;
}

bool read_whole_file(const char* path, MemoryFile* file, std::string* error) {
    // Not blocking: opening a FIFO would otherwise wait for a writer before it can be refused.
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        *error = std::strerror(errno);
        return false;
    }
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0;
    if (!ok) {
        *error = std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        *error = "not a regular file";
        ok = false;
    } else if (st.st_size < 0 || st.st_size > INT32_MAX) {
        *error = "too large";
        ok = false;
    } else if (::fcntl(fd, F_SETFL, 0) != 0) {
        *error = std::strerror(errno);
        ok = false;
    }
    const size_t size = ok ? static_cast<size_t>(st.st_size) : 0;
    // Not zeroed: the read fills it.
    std::unique_ptr<uint8_t[]> data(ok ? new (std::nothrow) uint8_t[size ? size : 1] : nullptr);
    if (ok && !data) {
        *error = "out of memory";
        ok = false;
    }
    size_t got = 0;
    while (ok && got < size) {
        const ssize_t n = ::read(fd, data.get() + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            *error = std::strerror(errno);
            ok = false;
        } else if (n == 0) {
            break; // shortened since: what is there is the file
        } else {
            got += static_cast<size_t>(n);
        }
    }
    ::close(fd);
    if (!ok) return false;
    file->data = std::move(data);
    file->size = got;
    file->pos = 0;
    return true;
}

bool memory_read(void* stream, void* destination, int size, int count) {
    auto* f = static_cast<MemoryFile*>(stream);
    if (!f || size < 0 || count < 0) return false;
    if (size == 0 || count == 0) return true;
    if (!destination) return false;
    const uint64_t bytes = static_cast<uint64_t>(size) * static_cast<uint64_t>(count);
    if (f->pos > f->size || bytes > f->size - f->pos) return false;
    std::memcpy(destination, f->data.get() + f->pos, static_cast<size_t>(bytes));
    f->pos += static_cast<size_t>(bytes);
    return true;
}

bool memory_seek(void* stream, int origin, int offset) {
    auto* f = static_cast<MemoryFile*>(stream);
    if (!f) return false;
    int64_t base;
    if (origin == 0)
        base = 0;
    else if (origin == 1)
        base = static_cast<int64_t>(f->pos);
    else if (origin == 2)
        base = static_cast<int64_t>(f->size);
    else
        return false;
    // As a file: positions past the end are allowed (reads there fail), before the start not.
    const int64_t to = base + offset;
    if (to < 0 || to > INT32_MAX) return false;
    f->pos = static_cast<size_t>(to);
    return true;
}

bool memory_pos(void* stream, int* position) {
    const auto* f = static_cast<const MemoryFile*>(stream);
    if (!f || !position || f->pos > INT32_MAX) return false;
    *position = static_cast<int>(f->pos);
    return true;
}

void put(std::string* out, const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (n > 0) {
        const size_t at = out->size();
        out->resize(at + static_cast<size_t>(n) + 1);
        std::vsnprintf(out->data() + at, static_cast<size_t>(n) + 1, format, again);
        out->resize(at + static_cast<size_t>(n));
    }
    va_end(again);
}

} // namespace rztool
