// What the command-line tools share: songs read from a standard file handle through the
// engine's four stream callbacks, and text output collected in strings.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

namespace rztool {

// The engine's stream callbacks over a FILE*, for reading songs: writing always fails.
bool file_read(void* stream, void* destination, int size, int count);
bool file_write(void* stream, const void* source, int size, int count);
bool file_seek(void* stream, int origin, int offset);
bool file_pos(void* stream, int* position);

struct FileCloser {
    void operator()(FILE* f) const {
        if (f) std::fclose(f);
    }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// printf into the end of *out, however long the text.
void put(std::string* out, const char* format, ...) __attribute__((format(printf, 2, 3)));

} // namespace rztool
