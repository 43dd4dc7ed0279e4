/*
 * Implements the helpers the header declares. The four stream callbacks turn the engine's int
 * sizes and origin codes into stdio calls on a FILE*. The quoting helpers escape raw name bytes.
 * open_regular opens a file, measures it and rewinds it. put appends printf output to a string.
 */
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
    // A zero size or zero count succeeds without touching destination, so a null destination is
    // refused only when bytes would move.
    if (size == 0 || count == 0) return true;
    if (!destination) return false;
    return std::fread(destination, static_cast<size_t>(size), static_cast<size_t>(count),
                      static_cast<FILE*>(stream)) == static_cast<size_t>(count);
}

bool file_write(void*, const void*, int, int) {
    return false;
}

bool file_seek(void* stream, int origin, int offset) {
    // Origins 0, 1 and 2 map to SEEK_SET, SEEK_CUR and SEEK_END; any other origin becomes -1, and
    // the call fails without reaching fseek.
    const int whence = origin == 0 ? SEEK_SET : (origin == 1 ? SEEK_CUR : (origin == 2 ? SEEK_END : -1));
    return stream && whence >= 0 && std::fseek(static_cast<FILE*>(stream), offset, whence) == 0;
}

bool file_pos(void* stream, int* position) {
    if (!stream || !position) return false;
    const long p = std::ftell(static_cast<FILE*>(stream));
    // A position beyond INT32_MAX cannot fit the int out-parameter, so it fails rather than
    // truncating.
    if (p < 0 || p > INT32_MAX) return false;
    *position = static_cast<int>(p);
    return true;
}

std::string shown(const char* text, int len) {
    std::string s = "\"";
    for (int i = 0; text && i < len; i++) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The quote and the backslash are escaped as well, so the quoting stays unambiguous: a
        // quote prints as \x22.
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
    // Counting stops at 16 even with no zero byte, so an unterminated name is never read past its
    // field.
    while (name && len < 16 && name[len])
        len++;
    return shown(name, len);
}

FilePtr open_regular(const char* path, long* length, std::string* error) {
    // errno is cleared first so that an open which fails without setting it is reported as "not a
    // regular file" and not with a stale error.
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

void put(std::string* out, const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    // The first pass with a null buffer only measures. It uses up args, so the copy made above
    // drives the second pass. The buffer gets one extra byte for the terminating zero, which the
    // final resize trims off. A zero or negative count appends nothing.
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
