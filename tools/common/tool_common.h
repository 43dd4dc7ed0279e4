// What the command-line tools share: songs read from a standard file handle through the
// engine's four stream callbacks, and text output collected in strings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace rztool {

// The engine's stream callbacks over a FILE*, for reading songs: writing always fails.
bool file_read(void* stream, void* destination, int size, int count);
bool file_write(void* stream, const void* source, int size, int count);
bool file_seek(void* stream, int origin, int offset);
bool file_pos(void* stream, int* position);

// A whole file in memory, read in one pass, and the same four callbacks over it (stream: the
// MemoryFile). A project is read in many small pieces; from memory they cost nothing.
struct MemoryFile {
    std::unique_ptr<uint8_t[]> data;
    size_t size = 0;
    size_t pos = 0;
};
// false, with the reason in *error, when path is not a regular file, cannot be read, or holds
// 2^31 bytes or more (more than the engine's stream positions reach) or more than max_size.
bool read_whole_file(const char* path, MemoryFile* file, std::string* error, int64_t max_size = INT32_MAX);
// The first bytes of a regular file, at most n (fewer in a shorter file), and its length: what
// a reader looks at before it reads the whole file.
bool read_file_head(const char* path, size_t n, MemoryFile* head, int64_t* length, std::string* error);
bool memory_read(void* stream, void* destination, int size, int count);
bool memory_seek(void* stream, int origin, int offset);
bool memory_pos(void* stream, int* position);

struct FileCloser {
    void operator()(FILE* f) const {
        if (f) std::fclose(f);
    }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// Names and texts are bytes in the composer's code page: shown quoted, printable ASCII as it
// is and the rest as \xNN, so the output is plain text whatever the file holds.
std::string shown(const char* text, int len);
// A fixed 16-byte name shown up to its first zero.
std::string shown_name(const char* name);

// printf into the end of *out, however long the text.
void put(std::string* out, const char* format, ...) __attribute__((format(printf, 2, 3)));

} // namespace rztool
