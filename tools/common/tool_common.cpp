#include "tool_common.h"

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <new>

#include "framework/platform/os/file_open.h"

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

std::string shown(const char* text, int len) {
    std::string s = "\"";
    for (int i = 0; text && i < len; i++) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            s += static_cast<char>(c);
        } else {
            char esc[8];
            std::snprintf(esc, sizeof(esc), "\\x%02X", c);
            s += esc;
        }
    }
    return s + "\"";
}

std::string shown_name(const char* name) {
    int len = 0;
    while (name && len < 16 && name[len])
        len++;
    return shown(name, len);
}

namespace {

// Regular files only, and the open never waits on a FIFO for a writer. The length is found and
// the file left at its start.
FilePtr open_regular(const char* path, long* length, std::string* error) {
    errno = 0;
    FilePtr f(rzp_open_mode(path, "rb"));
    if (!f) {
        *error = errno ? std::strerror(errno) : "not a regular file";
        return f;
    }
    long end = -1;
    if (std::fseek(f.get(), 0, SEEK_END) != 0 || (end = std::ftell(f.get())) < 0 ||
        std::fseek(f.get(), 0, SEEK_SET) != 0) {
        *error = std::strerror(errno);
        f.reset();
    }
    *length = end;
    return f;
}

} // namespace

bool read_file_head(const char* path, size_t n, MemoryFile* head, int64_t* length, std::string* error) {
    long end = -1;
    FilePtr f = open_regular(path, &end, error);
    if (!f) return false;
    std::unique_ptr<uint8_t[]> data(new (std::nothrow) uint8_t[n ? n : 1]);
    if (!data) {
        *error = "out of memory";
        return false;
    }
    const size_t got = n ? std::fread(data.get(), 1, n, f.get()) : 0;
    if (got < n && std::ferror(f.get())) {
        *error = std::strerror(errno);
        return false;
    }
    head->data = std::move(data);
    head->size = got;
    head->pos = 0;
    *length = end;
    return true;
}

bool read_whole_file(const char* path, MemoryFile* file, std::string* error, int64_t max_size) {
    long end = -1;
    FilePtr f = open_regular(path, &end, error);
    if (!f) return false;
    if (end > INT32_MAX || end > max_size) {
        *error = "too large";
        return false;
    }
    const size_t size = static_cast<size_t>(end);
    // Not zeroed: the read fills it. One read of the whole size goes straight into it.
    std::unique_ptr<uint8_t[]> data(new (std::nothrow) uint8_t[size ? size : 1]);
    if (!data) {
        *error = "out of memory";
        return false;
    }
    const size_t got = size ? std::fread(data.get(), 1, size, f.get()) : 0;
    if (got < size && std::ferror(f.get())) {
        *error = std::strerror(errno);
        return false;
    }
    // A file shortened since its size was read: what is there is the file.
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
