// The varint reader over a memory stream: it never reads past the input, and whatever it
// accepts re-encodes to the value it read.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/data.h"

namespace {

// The read position never exceeds size, because cur_read advances only after its bounds check.
struct Cursor {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

// Copies size times count bytes or fails without moving. Since pos never exceeds size, the
// subtraction cannot wrap.
bool cur_read(void* s, void* dst, int size, int count) {
    auto* c = static_cast<Cursor*>(s);
    if (size < 0 || count < 0) return false;
    size_t n = static_cast<size_t>(size) * static_cast<size_t>(count);
    if (n > c->size - c->pos) return false;
    if (n) std::memcpy(dst, c->data + c->pos, n);
    c->pos += n;
    return true;
}

// Only the read callback is set, so read_varint pulls its bytes through cur_read.
struct Probe : rznaData {
    Probe() { set_callbacks(cur_read, nullptr, nullptr, nullptr); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Probe probe;
    Cursor c{data, size, 0};
    // Reads varints back to back until refused; each must take 1 to 5 bytes and decode and
    // re-encode to the same value.
    for (;;) {
        size_t start = c.pos;
        int v = 0;
        if (!probe.read_varint(&c, &v)) break;
        size_t used = c.pos - start;
        if (used < 1 || used > 5) std::abort();
        int w = 0;
        if (!varint_decode(&w, data + start, static_cast<int>(used)) || w != v) std::abort();
        uint8_t buf[5];
        int n = 0;
        varint_encode(static_cast<uint32_t>(v), buf, &n);
        int back = 0;
        if (!varint_decode(&back, buf, n) || back != v) std::abort();
    }
    // Decodes up to 6 raw bytes directly; the result is unchecked.
    if (size >= 1) {
        int v = 0;
        varint_decode(&v, data, static_cast<int>(size > 6 ? 6 : size));
    }
    return 0;
}
