// File names are bytes; the layers above hold paths as UTF-16. A name that is not valid UTF-8
// keeps its bytes through the round trip: each byte of an ill-formed sequence becomes the lone
// surrogate U+DC00 + byte (U+DC80..U+DCFF), and such a surrogate becomes that byte again on the
// way back. Valid UTF-8 converts as UTF-8 always does, and a lone surrogate outside that range
// (no file name gives one) becomes U+FFFD. Shown to the user, an escaped byte is U+FFFD.
#pragma once

#include <cstdint>

// The units of n bytes (up to a zero byte) into out, which holds n units; answers the units.
int64_t rzp_path_decode(const char* bytes, int64_t n, char16_t* out);
// The bytes of n units into out, which holds 3 n bytes; answers the bytes (no terminator).
int64_t rzp_path_encode(const char16_t* units, int64_t n, char* out);
// Whether the unit is an escaped byte.
inline bool rzp_path_is_escaped(char16_t unit) {
    return unit >= 0xDC80 && unit <= 0xDCFF;
}
// Whether n units hold an escaped byte: a lone unit of that range, never the low half of a
// character beyond U+FFFF (U+1F480 is D83D DC80).
inline bool rzp_path_has_escaped(const char16_t* units, int64_t n) {
    for (int64_t i = 0; i < n; i++) {
        if (units[i] >= 0xD800 && units[i] <= 0xDBFF && i + 1 < n && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            i++;
            continue;
        }
        if (rzp_path_is_escaped(units[i])) return true;
    }
    return false;
}
