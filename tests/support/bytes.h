// Little byte builders for writing fixtures straight from format tables. They encode on their
// own (never through the engine's writers), so a test compares the engine against the table.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace rztest {

class Bytes {
  public:
    Bytes& u8(uint32_t v) {
        b.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    Bytes& u16(uint32_t v) { return u8(v).u8(v >> 8); }
    Bytes& u32(uint32_t v) { return u16(v).u16(v >> 16); }
    Bytes& i16(int32_t v) { return u16(static_cast<uint32_t>(v)); }
    Bytes& i32(int32_t v) { return u32(static_cast<uint32_t>(v)); }
    Bytes& u64(uint64_t v) { return u32(static_cast<uint32_t>(v)).u32(static_cast<uint32_t>(v >> 32)); }
    Bytes& f32(float f) {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        return u32(u);
    }
    // Unsigned 32-bit varint: 7 bits per byte, low group first, bit 7 on all but the last.
    Bytes& varint(uint32_t v) {
        do {
            uint8_t byte = v & 0x7F;
            v >>= 7;
            if (v) byte |= 0x80;
            b.push_back(byte);
        } while (v);
        return *this;
    }
    Bytes& varint_i(int32_t v) { return varint(static_cast<uint32_t>(v)); }
    // Raw characters, exactly as given (a tag of 8 or 16 bytes, say).
    Bytes& tag(const char* s) { return raw(s, std::strlen(s)); }
    Bytes& raw(const void* p, size_t n) {
        auto* c = static_cast<const uint8_t*>(p);
        b.insert(b.end(), c, c + n);
        return *this;
    }
    Bytes& raw(const std::vector<uint8_t>& v) { return raw(v.data(), v.size()); }
    Bytes& raw(const Bytes& other) { return raw(other.b); }
    // A fixed-size field: the text, then zeros up to n.
    Bytes& padded(const char* s, size_t n) {
        size_t len = std::strlen(s);
        raw(s, len < n ? len : n);
        for (size_t i = len; i < n; i++)
            b.push_back(0);
        return *this;
    }
    Bytes& zeros(size_t n) {
        b.insert(b.end(), n, 0);
        return *this;
    }

    // Patch a little-endian u32 at an offset (sizes written after their contents).
    Bytes& patch_u32(size_t at, uint32_t v) {
        for (int i = 0; i < 4; i++)
            b.at(at + i) = static_cast<uint8_t>(v >> (8 * i));
        return *this;
    }

    size_t size() const { return b.size(); }
    const std::vector<uint8_t>& vec() const { return b; }
    operator const std::vector<uint8_t>&() const { return b; }

    std::vector<uint8_t> b;
};

// A hex dump of bytes, for failure messages.
std::string hex(const std::vector<uint8_t>& v, size_t max = 256);

} // namespace rztest
