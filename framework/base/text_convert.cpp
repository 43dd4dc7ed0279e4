/*
 * Converts texts between CP932, UTF-8 and UTF-16. Each public entry first clears its outputs with
 * start(), measures the input to its terminator or given count, and calls one of four workers.
 * Each worker sizes a zeroed result with alloc_result and fills it: the CP932 ones through
 * rzp_cp932_decode and rzp_cp932_encode, the UTF ones through the local decoder and encoder.
 * Conversion between CP932 and UTF-8 goes through a temporary UTF-16 copy. qoTextHolder keeps
 * owned copies made by these converters and releases its old ones only after a new one is made.
 */
#include "framework/base/text.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "framework/base/first_error.h"
#include "framework/platform/os/cp932.h"

// ---- UTF-8 / UTF-16 -----------------------------------------------------------------------

namespace {

constexpr char16_t k_replacement = 0xFFFD;

bool is_high_surrogate(uint32_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
bool is_low_surrogate(uint32_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

// Decodes one UTF-8 character of s[0..n). Ill-formed input gives U+FFFD for each maximal
// subpart (the longest prefix of a well-formed sequence), so a cut or broken sequence costs
// one replacement and the byte that broke it is read again.
inline uint32_t utf8_next(const uint8_t* s, int64_t n, int64_t* used) {
    uint8_t b0 = s[0];
    if (b0 < 0x80) {
        *used = 1;
        return b0;
    }
    int len;
    uint8_t lo = 0x80, hi = 0xBF;
    uint32_t cp;
    // lo and hi narrow only the second byte. E0 and F0 shut out overlong forms, ED shuts out the
    // surrogates and F4 anything above U+10FFFF. C0, C1, F5 and above, and a stray continuation
    // byte each cost one replacement for one byte.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        cp = b0 & 0x0F;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        cp = b0 & 0x07;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        *used = 1;
        return k_replacement;
    }
    int64_t i = 1;
    // Example: E3 81 82 gives 3, then 0xC1, then 0x3042. E3 81 followed by 'A' stops at i = 2 and
    // answers U+FFFD with used 2, and 'A' is decoded next.
    for (; i < len; i++) {
        if (i >= n) break;
        uint8_t b = s[i];
        if (b < lo || b > hi) break;
        cp = (cp << 6) | (b & 0x3F);
        lo = 0x80;
        hi = 0xBF;
    }
    *used = i;
    return i == len ? cp : k_replacement;
}

// Decodes s[0..n) up to a zero byte; answers the units written.
int64_t utf8_decode(const uint8_t* s, int64_t n, char16_t* out) {
    char16_t* const start = out;
    int64_t i = 0;
    // The inner loop copies eight bytes at a time only when all are ASCII and non-zero, so a
    // terminator always reaches the byte path, which ends the decode.
    while (i < n) {
        // Runs of ASCII are the common case of names and word files.
        while (i + 8 <= n) {
            uint64_t w;
            std::memcpy(&w, s + i, 8);
            // Stop at a byte with bit 7 set or a zero byte.
            if ((w & 0x8080808080808080ull) || ((w - 0x0101010101010101ull) & ~w & 0x8080808080808080ull))
                break;
            for (int k = 0; k < 8; k++)
                out[k] = static_cast<char16_t>(s[i + k]);
            out += 8;
            i += 8;
        }
        if (i >= n) break;
        // The fast path below leaves out E0 and ED because they need the narrowed ranges of
        // utf8_next. E1 to EC with two continuation bytes give U+1000 to U+CFFF, never a
        // surrogate, and i + 2 < n keeps both bytes inside the input.
        uint8_t b0 = s[i];
        if (b0 < 0x80) {
            if (!b0) break;
            *out++ = b0;
            i++;
            continue;
        }
        // The well-formed three-byte form of kana and kanji, checked at once.
        if (b0 >= 0xE1 && b0 <= 0xEC && i + 2 < n && (s[i + 1] & 0xC0) == 0x80 && (s[i + 2] & 0xC0) == 0x80) {
            *out++ =
                static_cast<char16_t>(((b0 & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F));
            i += 3;
            continue;
        }
        int64_t used;
        uint32_t cp = utf8_next(s + i, n - i, &used);
        i += used;
        // Example: U+1F600 less 0x10000 is 0xF600, written as D83D and DE00.
        if (cp > 0xFFFF) {
            cp -= 0x10000;
            *out++ = static_cast<char16_t>(0xD800 + (cp >> 10));
            *out++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            *out++ = static_cast<char16_t>(cp);
        }
    }
    return out - start;
}

// Bytes of UTF-8 that t[0..n) encodes to; lone surrogates count as U+FFFD.
int64_t utf16_bytes(const char16_t* t, int64_t n) {
    // This count must match exactly what utf16_encode writes, since it sizes that function's
    // block. A lone surrogate counts three bytes, the size of U+FFFD.
    int64_t bytes = 0;
    for (int64_t i = 0; i < n; i++) {
        uint32_t u = t[i];
        if (u < 0x80)
            bytes += 1;
        else if (u < 0x800)
            bytes += 2;
        else if (is_high_surrogate(u) && i + 1 < n && is_low_surrogate(t[i + 1])) {
            bytes += 4;
            i++;
        } else
            bytes += 3;
    }
    return bytes;
}

// Writes no terminator; the zeroed block from alloc_result supplies it. Example: D83D DE00 gives
// 0x1F600 and the bytes F0 9F 98 80.
void utf16_encode(const char16_t* t, int64_t n, uint8_t* out) {
    for (int64_t i = 0; i < n; i++) {
        uint32_t u = t[i];
        if (u < 0x80) {
            *out++ = static_cast<uint8_t>(u);
            continue;
        }
        if (u < 0x800) {
            *out++ = static_cast<uint8_t>(0xC0 | (u >> 6));
            *out++ = static_cast<uint8_t>(0x80 | (u & 0x3F));
            continue;
        }
        if (is_high_surrogate(u) && i + 1 < n && is_low_surrogate(t[i + 1])) {
            uint32_t cp = 0x10000 + ((u - 0xD800) << 10) + (t[i + 1] - 0xDC00u);
            i++;
            *out++ = static_cast<uint8_t>(0xF0 | (cp >> 18));
            *out++ = static_cast<uint8_t>(0x80 | ((cp >> 12) & 0x3F));
            *out++ = static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F));
            *out++ = static_cast<uint8_t>(0x80 | (cp & 0x3F));
            continue;
        }
        if (is_high_surrogate(u) || is_low_surrogate(u)) u = k_replacement;
        *out++ = static_cast<uint8_t>(0xE0 | (u >> 12));
        *out++ = static_cast<uint8_t>(0x80 | ((u >> 6) & 0x3F));
        *out++ = static_cast<uint8_t>(0x80 | (u & 0x3F));
    }
}

// Allocation for a result of `count` elements of `elem` bytes plus a terminator; refuses what
// an int cannot count.
template <typename T> bool alloc_result(T** out, int64_t count) {
    // The cap keeps (count + 1) × sizeof(T) within an int. Count 0 still asks for one element, so
    // an empty result is a lone terminator rather than the size-0 failure of qoMem_zero_alloc.
    if (count < 0 || count >= INT_MAX / static_cast<int64_t>(sizeof(T)) - 1) {
        qoError_set("** qoMEM **");
        return false;
    }
    return qoMem_zero_alloc(out, static_cast<int>((count + 1) * static_cast<int64_t>(sizeof(T))));
}

// Reads at most limit bytes, so the caller must own that many; the length runs to the first zero
// within them.
int64_t narrow_len(const char* s, int64_t limit) {
    const void* z = std::memchr(s, 0, static_cast<size_t>(limit));
    return z ? static_cast<const char*>(z) - s : limit;
}

int64_t wide_len_n(const char16_t* s, int64_t limit) {
    int64_t n = 0;
    while (n < limit && s[n])
        n++;
    return n;
}

void set_len(int* length, int64_t v) {
    if (length) *length = static_cast<int>(v);
}

// The result is sized at one unit per input byte. A conversion failure frees it, records "** qoCNV
// **" and leaves *out null, as start() set it.
bool acp_to_wide(const char* text, int64_t n, char16_t** out, int* length) {
    char16_t* buf = nullptr;
    if (!alloc_result(&buf, n)) return false;
    int64_t units = 0;
    if (!rzp_cp932_decode(text, n, buf, &units)) {
        std::free(buf);
        qoError_set("** qoCNV **");
        return false;
    }
    *out = buf;
    set_len(length, units);
    return true;
}

bool wide_to_acp(const char16_t* text, int64_t n, char** out, int* length) {
    char* buf = nullptr;
    // Two bytes are allowed for each unit.
    if (!alloc_result(&buf, 2 * n)) return false;
    int64_t bytes = 0;
    if (!rzp_cp932_encode(text, n, buf, &bytes)) {
        std::free(buf);
        qoError_set("** qoCNV **");
        return false;
    }
    *out = buf;
    set_len(length, bytes);
    return true;
}

bool utf8_to_wide(const char* text, int64_t limit, char16_t** out, int* length) {
    const uint8_t* s = reinterpret_cast<const uint8_t*>(text);
    int64_t n = static_cast<int64_t>(strnlen(text, static_cast<size_t>(limit)));
    // No byte gives more than one unit (a four-byte sequence gives two), so n units hold any
    // result: one pass, then the block is trimmed.
    char16_t* buf = nullptr;
    if (!alloc_result(&buf, n)) return false;
    int64_t units = utf8_decode(s, n, buf);
    // When trimming fails, the larger block is kept; it is still terminated, so the result stands.
    if (units < n) {
        void* trimmed = std::realloc(buf, static_cast<size_t>(units + 1) * sizeof(char16_t));
        if (trimmed) buf = static_cast<char16_t*>(trimmed);
    }
    *out = buf;
    set_len(length, units);
    return true;
}

// utf16_bytes gives the exact size, so no trim is needed.
bool wide_to_utf8(const char16_t* text, int64_t n, char** out, int* length) {
    int64_t bytes = utf16_bytes(text, n);
    char* buf = nullptr;
    if (!alloc_result(&buf, bytes)) return false;
    utf16_encode(text, n, reinterpret_cast<uint8_t*>(buf));
    *out = buf;
    set_len(length, bytes);
    return true;
}

// Runs before the text is checked, so a call refused for a null text still leaves *out null and
// *length 0.
template <typename T> bool start(T** out, int* length) {
    if (!out) return false;
    *out = nullptr;
    if (length) *length = 0;
    return true;
}

// Serves as no limit: the length stops only at the terminator.
constexpr int64_t k_unbounded = INT64_MAX / 4;

} // namespace

bool qoText_acp_to_wide(const char* text, char16_t** out, int* length) {
    if (!start(out, length) || !text) return false;
    return acp_to_wide(text, narrow_len(text, static_cast<int64_t>(std::strlen(text))), out, length);
}

bool qoText_acp_to_wide_n(const char* text, int bytes, char16_t** out, int* length) {
    if (!start(out, length) || !text || bytes < 0) return false;
    return acp_to_wide(text, narrow_len(text, bytes), out, length);
}

bool qoText_utf8_to_wide(const char* text, char16_t** out) {
    if (!start(out, nullptr) || !text) return false;
    return utf8_to_wide(text, static_cast<int64_t>(std::strlen(text)), out, nullptr);
}

bool qoText_utf8_to_wide_n(const char* text, int bytes, char16_t** out, int* length) {
    if (!start(out, length) || !text || bytes < 0) return false;
    return utf8_to_wide(text, bytes, out, length);
}

bool qoText_wide_to_utf8(const char16_t* text, char** out, int* length) {
    if (!start(out, length) || !text) return false;
    return wide_to_utf8(text, wide_len_n(text, k_unbounded), out, length);
}

bool qoText_wide_to_utf8_n(const char16_t* text, int units, char** out, int* length) {
    if (!start(out, length) || !text || units < 0) return false;
    return wide_to_utf8(text, wide_len_n(text, units), out, length);
}

bool qoText_wide_to_acp(const char16_t* text, char** out, int* length) {
    if (!start(out, length) || !text) return false;
    return wide_to_acp(text, wide_len_n(text, k_unbounded), out, length);
}

bool qoText_wide_to_acp_n(const char16_t* text, int units, char** out, int* length) {
    if (!start(out, length) || !text || units < 0) return false;
    return wide_to_acp(text, wide_len_n(text, units), out, length);
}

bool qoText_acp_to_utf8(const char* text, char** out, int* length) {
    if (!start(out, length) || !text) return false;
    char16_t* wide = nullptr;
    int units = 0;
    if (!qoText_acp_to_wide(text, &wide, &units)) return false;
    // The temporary UTF-16 copy is freed whether or not this step succeeds.
    bool ok = wide_to_utf8(wide, units, out, length);
    std::free(wide);
    return ok;
}

bool qoText_utf8_to_acp(const char* text, char** out, int* length) {
    if (!start(out, length) || !text) return false;
    char16_t* wide = nullptr;
    int units = 0;
    // The _n form is used for its unit count. INT_MAX is only a ceiling, as strnlen stops at the
    // terminator.
    if (!qoText_utf8_to_wide_n(text, INT_MAX, &wide, &units)) return false;
    bool ok = wide_to_acp(wide, units, out, length);
    std::free(wide);
    return ok;
}

// Example: 0xE38182 yields the bytes E3 81 82 and the unit U+3042. Zero bytes anywhere in code are
// skipped. A four-byte sequence gives only its high surrogate, and an ill-formed one gives U+FFFD.
bool qoText_utf8_code_to_wide(int code, char16_t* out) {
    if (code == 0 || !out) return false;
    uint32_t c = static_cast<uint32_t>(code);
    uint8_t bytes[5] = {};
    int n = 0;
    for (int shift = 24; shift >= 0; shift -= 8) {
        uint8_t b = static_cast<uint8_t>(c >> shift);
        if (b) bytes[n++] = b;
    }
    // At most four bytes decode to at most four units, so eight units cannot overflow.
    char16_t units[8] = {};
    utf8_decode(bytes, n, units);
    *out = units[0];
    return true;
}

// ---- text holder --------------------------------------------------------------------------

void qoTextHolder::release() {
    std::free(wide_);
    std::free(narrow_);
    wide_ = nullptr;
    narrow_ = nullptr;
    view_ = nullptr;
}

// Converts before releasing, so text may be this holder's own narrow copy; on failure the holder
// is left empty.
bool qoTextHolder::set_acp(const char* text) {
    if (!text) return false;
    char16_t* wide = nullptr;
    bool ok = qoText_acp_to_wide(text, &wide, nullptr);
    if (!ok) {
        // The text may be this holder's own: recorded before it is freed.
        qoError_set("tt-set:%s", text);
        release();
        return false;
    }
    release();
    wide_ = wide;
    view_ = wide_;
    return true;
}

// As in set_acp, the conversion runs first; a failure empties the holder without a record.
bool qoTextHolder::set_utf8(const char* text) {
    if (!text) return false;
    char16_t* wide = nullptr;
    bool ok = qoText_utf8_to_wide(text, &wide);
    release();
    if (!ok) return false;
    wide_ = wide;
    view_ = wide_;
    return true;
}

// text may be the holder's own view, which is released only after the copy. narrow_ takes the
// result even on failure, when it is null, and view_ stays null.
bool qoTextHolder::set_wide(const char16_t* text) {
    if (!text) return false;
    char* narrow = nullptr;
    bool ok = qoText_wide_to_acp(text, &narrow, nullptr);
    release();
    narrow_ = narrow;
    return ok;
}
