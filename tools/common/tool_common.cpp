#include "tool_common.h"

#include <cstdarg>
#include <cstdint>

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
