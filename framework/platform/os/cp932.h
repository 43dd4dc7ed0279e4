// The system code page, CP932, through glibc's iconv. glibc refuses what Windows substitutes,
// so these wrappers substitute: the single bytes 80, A0 and FD to FF become U+0080, U+F8F0 and
// U+F8F1 to U+F8F3 as the code page's table has them (and back), any other undecodable byte or
// pair becomes U+30FB, a lead byte before
// a byte that cannot trail it (or before the end) becomes U+30FB alone and the next byte is
// read again, and a character CP932 cannot hold becomes '?' (a surrogate pair gives one '?').
// Each thread converts through its own iconv handles.
#pragma once

#include <cstdint>

// src holds n bytes (zeros are converted like any byte). dst must hold n units: no CP932
// character gives more than one. False only when iconv cannot be set up.
bool rzp_cp932_decode(const char* src, int64_t n, char16_t* dst, int64_t* units);

// src holds n units. dst must hold 2 * n bytes. False only when iconv cannot be set up.
bool rzp_cp932_encode(const char16_t* src, int64_t n, char* dst, int64_t* bytes);
