/*
 * Converts between file-name bytes and UTF-16 so that any byte string survives the round trip.
 * Decoding takes each well-formed UTF-8 sequence that sequence_length finds as one code point and
 * turns every other byte into its own escaped unit. Encoding joins surrogate pairs first, writes
 * escaped units back as single bytes, and encodes everything else as UTF-8.
 */
#include "framework/platform/os/path_bytes.h"

namespace {

// The length of the well-formed UTF-8 sequence at s[0..n), 0 when there is none.
int sequence_length(const uint8_t* s, int64_t n) {
    const uint8_t b0 = s[0];
    if (b0 < 0x80) return 1;
    int len = 0;
    // lo and hi bound only the second byte, and the loop widens them to 0x80..0xBF after it; E0 80
    // 80 fails because 0x80 is below 0xA0, which rejects the overlong form.
    uint8_t lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        if (b0 == 0xE0) lo = 0xA0;
        // U+D800..U+DFFF encoded are ill-formed: their bytes are escaped one by one.
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the buffer counts as ill-formed, so its lead byte is
    // escaped alone.
    if (n < len) return 0;
    for (int i = 1; i < len; i++) {
        if (s[i] < lo || s[i] > hi) return 0;
        lo = 0x80;
        hi = 0xBF;
    }
    return len;
}

} // namespace

int64_t rzp_path_decode(const char* bytes, int64_t n, char16_t* out) {
    const auto* s = reinterpret_cast<const uint8_t*>(bytes);
    int64_t i = 0, units = 0;
    while (i < n && s[i]) {
        const int len = sequence_length(s + i, n - i);
        if (len == 0) {
            // sequence_length accepts every byte below 0x80, so only bytes 0x80..0xFF arrive here;
            // 0xFF becomes U+DCFF.
            out[units++] = static_cast<char16_t>(0xDC00 + s[i]);
            i++;
            continue;
        }
        // The mask keeps the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07
        // for four. For C3 A9, (0x03 << 6) | 0x29 gives 0xE9.
        uint32_t cp = len == 1 ? s[i] : s[i] & (0xFF >> (len + 1));
        for (int k = 1; k < len; k++)
            cp = (cp << 6) | (s[i + k] & 0x3F);
        // For U+1F600, cp becomes 0xF600, which gives the units D83D and DE00.
        if (cp > 0xFFFF) {
            cp -= 0x10000;
            out[units++] = static_cast<char16_t>(0xD800 + (cp >> 10));
            out[units++] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out[units++] = static_cast<char16_t>(cp);
        }
        i += len;
    }
    return units;
}

int64_t rzp_path_encode(const char16_t* units, int64_t n, char* out) {
    auto* o = reinterpret_cast<uint8_t*>(out);
    int64_t bytes = 0;
    for (int64_t i = 0; i < n; i++) {
        uint32_t u = units[i];
        // A pair is joined before the escape test, so a low half in DC80..DCFF that belongs to a
        // character is never written back as a lone byte.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            u = 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00u);
            i++;
        } else if (rzp_path_is_escaped(units[i])) {
            o[bytes++] = static_cast<uint8_t>(u - 0xDC00);
            continue;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            // Lone surrogates outside the escape range are written as EF BF BD.
            u = 0xFFFD;
        }
        if (u < 0x80) {
            o[bytes++] = static_cast<uint8_t>(u);
        } else if (u < 0x800) {
            o[bytes++] = static_cast<uint8_t>(0xC0 | (u >> 6));
            o[bytes++] = static_cast<uint8_t>(0x80 | (u & 0x3F));
        } else if (u < 0x10000) {
            o[bytes++] = static_cast<uint8_t>(0xE0 | (u >> 12));
            o[bytes++] = static_cast<uint8_t>(0x80 | ((u >> 6) & 0x3F));
            o[bytes++] = static_cast<uint8_t>(0x80 | (u & 0x3F));
        } else {
            o[bytes++] = static_cast<uint8_t>(0xF0 | (u >> 18));
            o[bytes++] = static_cast<uint8_t>(0x80 | ((u >> 12) & 0x3F));
            o[bytes++] = static_cast<uint8_t>(0x80 | ((u >> 6) & 0x3F));
            o[bytes++] = static_cast<uint8_t>(0x80 | (u & 0x3F));
        }
    }
    return bytes;
}
