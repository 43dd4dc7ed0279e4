// What the command-line tools share: songs read from a standard file handle through the
// engine's four stream callbacks, and text output collected in strings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace rztool {

struct FileCloser {
    void operator()(FILE* f) const {
        if (f) std::fclose(f);
    }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// Regular files only, and the open never waits on a FIFO for a writer. The length is found and
// the file left at its start; null, with the reason in *error, when it cannot be opened.
FilePtr open_regular(const char* path, long* length, std::string* error);

// The engine's stream callbacks over a FILE*, for reading songs: writing always fails.
bool file_read(void* stream, void* destination, int size, int count);
bool file_write(void* stream, const void* source, int size, int count);
bool file_seek(void* stream, int origin, int offset);
bool file_pos(void* stream, int* position);

// Names and texts are bytes in the composer's code page: shown quoted, printable ASCII as it
// is and the rest as \xNN, so the output is plain text whatever the file holds.
std::string shown(const char* text, int len);
// A fixed 16-byte name shown up to its first zero.
std::string shown_name(const char* name);

// printf into the end of *out, however long the text.
void put(std::string* out, const char* format, ...) __attribute__((format(printf, 2, 3)));

} // namespace rztool
