// Files on disk that claim far more bytes than they hold: a head, then zeros up to the length,
// as a sparse file, and the engine's four stream callbacks over a standard file. Readers must
// refuse what such a file declares before they allocate or read it.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace rztest {

using FilePtr = std::unique_ptr<FILE, int (*)(FILE*)>;

inline FilePtr sparse_file(const std::vector<uint8_t>& head, int64_t length) {
    FilePtr f(std::tmpfile(), &std::fclose);
    if (!f) return f;
    const bool ok = std::fwrite(head.data(), 1, head.size(), f.get()) == head.size() &&
                    ::ftruncate(fileno(f.get()), static_cast<off_t>(length)) == 0 &&
                    std::fseek(f.get(), 0, SEEK_SET) == 0;
    if (!ok) f.reset();
    return f;
}

inline bool file_read(void* f, void* d, int size, int count) {
    return std::fread(d, static_cast<size_t>(size), static_cast<size_t>(count), static_cast<FILE*>(f)) ==
           static_cast<size_t>(count);
}
inline bool file_write(void* f, const void* s, int size, int count) {
    return std::fwrite(s, static_cast<size_t>(size), static_cast<size_t>(count), static_cast<FILE*>(f)) ==
           static_cast<size_t>(count);
}
inline bool file_seek(void* f, int origin, int offset) {
    return std::fseek(static_cast<FILE*>(f), offset, origin) == 0;
}
inline bool file_pos(void* f, int* out) {
    const long at = std::ftell(static_cast<FILE*>(f));
    if (at < 0) return false;
    *out = static_cast<int>(at);
    return true;
}

} // namespace rztest
