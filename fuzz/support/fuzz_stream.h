// A byte vector with a position, readable and writable through the engine's four stream
// callbacks, shared by the fuzz harnesses. It behaves like a file: reads past the end fail,
// seeks past the end are allowed and a later write fills the gap with zeros.
#pragma once

#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

namespace rzfuzz {

struct Stream {
    std::vector<uint8_t> bytes;
    int64_t pos = 0;
};

inline bool s_read(void* s, void* dst, int size, int count) {
    auto* st = static_cast<Stream*>(s);
    if (size < 0 || count < 0) return false;
    const int64_t n = static_cast<int64_t>(size) * count;
    if (st->pos < 0 || n > static_cast<int64_t>(st->bytes.size()) - st->pos) return false;
    if (n) std::memcpy(dst, st->bytes.data() + st->pos, static_cast<size_t>(n));
    st->pos += n;
    return true;
}

inline bool s_write(void* s, const void* src, int size, int count) {
    auto* st = static_cast<Stream*>(s);
    if (size < 0 || count < 0 || st->pos < 0) return false;
    const int64_t n = static_cast<int64_t>(size) * count;
    if (st->pos + n > static_cast<int64_t>(st->bytes.size()))
        st->bytes.resize(static_cast<size_t>(st->pos + n));
    if (n) std::memcpy(st->bytes.data() + st->pos, src, static_cast<size_t>(n));
    st->pos += n;
    return true;
}

inline bool s_seek(void* s, int origin, int offset) {
    auto* st = static_cast<Stream*>(s);
    if (origin < 0 || origin > 2) return false;
    const int64_t base = origin == 0 ? 0 : (origin == 1 ? st->pos : static_cast<int64_t>(st->bytes.size()));
    if (base + offset < 0) return false;
    st->pos = base + offset;
    return true;
}

inline bool s_pos(void* s, int* p) {
    const int64_t pos = static_cast<Stream*>(s)->pos;
    if (pos < 0 || pos > INT32_MAX) return false;
    *p = static_cast<int>(pos);
    return true;
}

} // namespace rzfuzz

// The four callbacks in the order the engine's constructors take them.
#define RZFUZZ_STREAM_CALLBACKS rzfuzz::s_read, rzfuzz::s_write, rzfuzz::s_seek, rzfuzz::s_pos
