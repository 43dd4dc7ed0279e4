// Little-endian field access for the chunk bodies: every engine file format is little endian,
// and fields are assembled byte by byte so that the host's order never matters.
#pragma once

#include <cstdint>

inline uint32_t le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// A signed 32-bit field.
inline int32_t le32s(const uint8_t* p) {
    return static_cast<int32_t>(le32(p));
}

inline uint32_t le16(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8;
}

// A signed 16-bit sample.
inline int16_t le16s(const uint8_t* p) {
    return static_cast<int16_t>(static_cast<uint16_t>(le16(p)));
}

inline void put_le16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

inline void put_le32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; i++)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}
