/*
 * Memory helpers, owned copies of texts, conversions among UTF-8, UTF-16 and the narrow code page
 * handled by rzp_cp932_decode and rzp_cp932_encode, byte walkers for Shift-JIS and UTF-8 text, and
 * a last-character search. Each public qoText converter first clears its outputs through start,
 * measures its input within a limit, and hands off to one worker per direction. Each worker takes
 * a zeroed block from alloc_result, one element longer than the result, so the terminator comes
 * free; the caller frees it with std::free or qoMem_free. Allocation and conversion failures
 * record an error through qoError_set and answer false. The UTF-8 walkers hold a character as its
 * bytes packed high byte first in an int and accept only sequences matching a row of
 * qoUtf8SequenceTable, while the decoder turns ill-formed bytes into U+FFFD.
 */
#include "framework/text.h"

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "framework/desc.h"
#include "framework/first_error.h"
#include "framework/platform/cp932.h"

// ---- memory -------------------------------------------------------------------------------

bool qoMem_zero_alloc(char** out, int size) {
    // *out is cleared before any check, so a refused call leaves no old pointer; zero and negative
    // sizes are refused with different error texts, and success gives size zeroed bytes from
    // calloc.
    if (!out) return false;
    *out = nullptr;
    if (size == 0) {
        qoError_set("** qoMEM-z **");
        return false;
    }
    if (size < 0) {
        qoError_set("** qoMEM **");
        return false;
    }
    char* p = static_cast<char*>(std::calloc(static_cast<size_t>(size), 1));
    if (!p) {
        qoError_set("** qoMEM **");
        return false;
    }
    *out = p;
    return true;
}

// Frees the block and nulls the holder, so a second call answers false instead of freeing again; a
// null holder or null block answers false.
bool qoMem_free(void** p) {
    if (!p || !*p) return false;
    std::free(*p);
    *p = nullptr;
    return true;
}

// A zero byte count answers true without touching the block; a negative one is refused.
bool qoMem_zero(void* block, int bytes) {
    if (!block || bytes < 0) return false;
    if (bytes) std::memset(block, 0, static_cast<size_t>(bytes));
    return true;
}

bool qoBuf_free(char** holder) {
    return qoMem_free(holder);
}

void qoStr_free(char** holder) {
    qoMem_free(holder);
}

// ---- owned copies -------------------------------------------------------------------------

bool qoStr_dup(char** holder, const char* text) {
    // An empty text answers true with a null holder rather than an empty string (qoSjis_dup and
    // qoUtf8_dup give a one-byte block instead). On success the holder's earlier pointer is
    // overwritten without being freed, and the copy includes the terminator.
    if (!holder) return false;
    if (!text) {
        qoError_set("** qoSTR-z **");
        return false;
    }
    size_t len = std::strlen(text);
    if (len == 0) {
        *holder = nullptr;
        return true;
    }
    if (len >= INT_MAX) {
        qoError_set("** qoSTR **");
        return false;
    }
    char* p = static_cast<char*>(std::malloc(len + 1));
    if (!p) {
        qoError_set("** qoSTR **");
        return false;
    }
    std::memcpy(p, text, len + 1);
    *holder = p;
    return true;
}

namespace {

// text must be non-null and terminated; the count excludes the terminator.
size_t wide_len(const char16_t* t) {
    size_t n = 0;
    while (t[n])
        n++;
    return n;
}

} // namespace

int qoWide_get_length(const char16_t* text) {
    // Saturates at INT_MAX rather than wrapping.
    if (!text) return 0;
    size_t n = wide_len(text);
    return n > INT_MAX ? INT_MAX : static_cast<int>(n);
}

bool qoWide_dup(char16_t** out, const char16_t* text) {
    if (!out) return false;
    *out = nullptr;
    if (!text) return false;
    size_t n = wide_len(text);
    // Refusing from INT_MAX / 2 units keeps the copy's byte size within an int.
    if (n >= INT_MAX / 2) {
        qoError_set("strt-alc");
        return false;
    }
    char16_t* p = static_cast<char16_t*>(std::calloc(n + 1, sizeof(char16_t)));
    if (!p) {
        qoError_set("strt-alc");
        return false;
    }
    std::memcpy(p, text, (n + 1) * sizeof(char16_t));
    *out = p;
    return true;
}

bool qoWide_copy(char16_t* dst, const char16_t* src) {
    // dst has no bound: it must hold src's units plus the terminator; memmove lets the two
    // overlap.
    if (!dst || !src) return false;
    size_t n = wide_len(src);
    std::memmove(dst, src, (n + 1) * sizeof(char16_t));
    return true;
}

int qoWide_get_byte_size(const char16_t* text) {
    // Two bytes per unit, terminator not counted: u"ab" gives 4; above INT_MAX / 2 units it
    // answers INT_MAX.
    if (!text) return 0;
    size_t n = wide_len(text);
    return n > INT_MAX / 2 ? INT_MAX : static_cast<int>(n * 2);
}

bool qoStr_differs(const char* a, const char* b) {
    // Two nulls or the same pointer are equal; one null differs from any text, an empty one too.
    if (a == b) return false;
    if (!a || !b) return true;
    return std::strcmp(a, b) != 0;
}

bool qoWide_differs(const char16_t* a, const char16_t* b) {
    if (a == b) return false;
    if (!a || !b) return true;
    // Stops at the first unequal unit or a shared terminator, so a shorter text differs at its
    // terminator.
    for (size_t i = 0;; i++) {
        if (a[i] != b[i]) return true;
        if (!a[i]) return false;
    }
}

bool qoWide_same_ascii_nocase(const char16_t* a, const char16_t* b) {
    // Only A to Z are folded; every other unit must match exactly and both texts must end
    // together. A null on either side answers false, even when both are null.
    if (!a || !b) return false;
    const auto lower = [](char16_t c) {
        return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
    };
    for (; *a && *b; a++, b++)
        if (lower(*a) != lower(*b)) return false;
    return *a == *b;
}

bool qoStr_copy_until_dot(char* dst, const char* src, int dst_size) {
    // Example: "song.wav" gives "song" and true; ".wav" gives "" and false; a name that does not
    // fit before its dot empties dst and answers false.
    if (!dst || dst_size < 1) return false;
    dst[0] = 0;
    if (!src) return false;
    int i = 0;
    while (src[i] && src[i] != '.') {
        if (i >= dst_size - 1) {
            dst[0] = 0;
            return false;
        }
        dst[i] = src[i];
        i++;
    }
    dst[i] = 0;
    return i > 0;
}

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
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        cp = b0 & 0x0F;
        // Narrowing the first continuation byte after these lead bytes refuses overlong three-byte
        // forms (E0), surrogates (ED), overlong four-byte forms (F0) and code points above
        // U+10FFFF (F4).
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
    for (; i < len; i++) {
        // A sequence cut at n counts as ill-formed. Example: E3 81 41 breaks at 41, giving one
        // U+FFFD with used 2, so 41 is decoded next as 'A'.
        if (i >= n) break;
        uint8_t b = s[i];
        if (b < lo || b > hi) break;
        cp = (cp << 6) | (b & 0x3F);
        // Only the first continuation byte has the narrowed range; the rest take 80 to BF.
        lo = 0x80;
        hi = 0xBF;
    }
    *used = i;
    return i == len ? cp : k_replacement;
}

// Decodes s[0..n) up to a zero byte; answers the units written.
int64_t utf8_decode(const uint8_t* s, int64_t n, char16_t* out) {
    // No terminator is written; the callers pass zeroed blocks.
    char16_t* const start = out;
    int64_t i = 0;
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
        uint8_t b0 = s[i];
        if (b0 < 0x80) {
            // A zero byte ends decoding, so the answer can be below n.
            if (!b0) break;
            *out++ = b0;
            i++;
            continue;
        }
        // The well-formed three-byte form of kana and kanji, checked at once.
        if (b0 >= 0xE1 && b0 <= 0xEC && i + 2 < n && (s[i + 1] & 0xC0) == 0x80 && (s[i + 2] & 0xC0) == 0x80) {
            *out++ =
                static_cast<char16_t>(((b0 & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F));
            // Lead bytes E1 to EC accept every continuation byte from 80 to BF, so the top-bit
            // test checked the whole sequence, and i + 2 < n kept both bytes inside the input.
            i += 3;
            continue;
        }
        int64_t used;
        uint32_t cp = utf8_next(s + i, n - i, &used);
        i += used;
        // Code points above U+FFFF become a surrogate pair. Example: U+1F600 less 0x10000 is
        // 0xF600, giving D800 + 0x3D = D83D and DC00 + 0x200 = DE00.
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
    // Must count exactly what utf16_encode writes, since wide_to_utf8 sizes its block by it: a
    // joined pair counts 4, a lone surrogate 3, the size of U+FFFD.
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
            // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written F0 9F 98
            // 80.
            uint32_t cp = 0x10000 + ((u - 0xD800) << 10) + (t[i + 1] - 0xDC00u);
            i++;
            *out++ = static_cast<uint8_t>(0xF0 | (cp >> 18));
            *out++ = static_cast<uint8_t>(0x80 | ((cp >> 12) & 0x3F));
            *out++ = static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F));
            *out++ = static_cast<uint8_t>(0x80 | (cp & 0x3F));
            continue;
        }
        // A surrogate without its partner is written as U+FFFD.
        if (is_high_surrogate(u) || is_low_surrogate(u)) u = k_replacement;
        *out++ = static_cast<uint8_t>(0xE0 | (u >> 12));
        *out++ = static_cast<uint8_t>(0x80 | ((u >> 6) & 0x3F));
        *out++ = static_cast<uint8_t>(0x80 | (u & 0x3F));
    }
}

// Allocation for a result of `count` elements of `elem` bytes plus a terminator; refuses what
// an int cannot count.
template <typename T> bool alloc_result(T** out, int64_t count) {
    // The bound keeps (count + 1) × sizeof(T) within an int: for char16_t counts from INT_MAX / 2
    // - 1 are refused. The extra zeroed element is every result's terminator, and count + 1 is
    // never 0, which qoMem_zero_alloc would refuse.
    if (count < 0 || count >= INT_MAX / static_cast<int64_t>(sizeof(T)) - 1) {
        qoError_set("** qoMEM **");
        return false;
    }
    return qoMem_zero_alloc(out, static_cast<int>((count + 1) * static_cast<int64_t>(sizeof(T))));
}

int64_t narrow_len(const char* s, int64_t limit) {
    // Length to the first zero byte within limit, or limit when none; memchr reads no further than
    // limit.
    const void* z = std::memchr(s, 0, static_cast<size_t>(limit));
    return z ? static_cast<const char*>(z) - s : limit;
}

int64_t wide_len_n(const char16_t* s, int64_t limit) {
    // Stops at limit or at the terminator, whichever comes first.
    int64_t n = 0;
    while (n < limit && s[n])
        n++;
    return n;
}

void set_len(int* length, int64_t v) {
    if (length) *length = static_cast<int>(v);
}

bool acp_to_wide(const char* text, int64_t n, char16_t** out, int* length) {
    char16_t* buf = nullptr;
    // One unit per input byte is allotted; a failed decode frees the block and leaves *out null,
    // as start set it.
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
    // Room for two bytes per unit is allotted before encoding.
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
    // When realloc fails, the first, larger block is kept; it still holds the result and its
    // terminator.
    if (units < n) {
        void* trimmed = std::realloc(buf, static_cast<size_t>(units + 1) * sizeof(char16_t));
        if (trimmed) buf = static_cast<char16_t*>(trimmed);
    }
    *out = buf;
    set_len(length, units);
    return true;
}

bool wide_to_utf8(const char16_t* text, int64_t n, char** out, int* length) {
    // Sized exactly by utf16_bytes, so the zeroed block's last byte is the terminator.
    int64_t bytes = utf16_bytes(text, n);
    char* buf = nullptr;
    if (!alloc_result(&buf, bytes)) return false;
    utf16_encode(text, n, reinterpret_cast<uint8_t*>(buf));
    *out = buf;
    set_len(length, bytes);
    return true;
}

// Every public converter begins here: a null out is refused, and out and length are cleared so a
// later failure leaves no stale result.
template <typename T> bool start(T** out, int* length) {
    if (!out) return false;
    *out = nullptr;
    if (length) *length = 0;
    return true;
}

// A walk limit no text reaches, so wide_len_n stops at the terminator.
constexpr int64_t k_unbounded = INT64_MAX / 4;

} // namespace

bool qoText_acp_to_wide(const char* text, char16_t** out, int* length) {
    if (!start(out, length) || !text) return false;
    return acp_to_wide(text, narrow_len(text, static_cast<int64_t>(std::strlen(text))), out, length);
}

bool qoText_acp_to_wide_n(const char* text, int bytes, char16_t** out, int* length) {
    // bytes bounds the read: conversion stops at a zero byte inside it or at bytes, so text
    // without a terminator can be passed with its length.
    if (!start(out, length) || !text || bytes < 0) return false;
    return acp_to_wide(text, narrow_len(text, bytes), out, length);
}

bool qoText_utf8_to_wide(const char* text, char16_t** out) {
    // No length out; the text is read up to its terminator.
    if (!start(out, nullptr) || !text) return false;
    return utf8_to_wide(text, static_cast<int64_t>(std::strlen(text)), out, nullptr);
}

bool qoText_utf8_to_wide_n(const char* text, int bytes, char16_t** out, int* length) {
    // utf8_to_wide's strnlen stops at the first zero byte within bytes.
    if (!start(out, length) || !text || bytes < 0) return false;
    return utf8_to_wide(text, bytes, out, length);
}

bool qoText_wide_to_utf8(const char16_t* text, char** out, int* length) {
    if (!start(out, length) || !text) return false;
    return wide_to_utf8(text, wide_len_n(text, k_unbounded), out, length);
}

bool qoText_wide_to_utf8_n(const char16_t* text, int units, char** out, int* length) {
    // units bounds the read the same way, stopping earlier at a terminator.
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
    // Goes through UTF-16; the wide text is freed whatever the second step answers.
    if (!start(out, length) || !text) return false;
    char16_t* wide = nullptr;
    int units = 0;
    if (!qoText_acp_to_wide(text, &wide, &units)) return false;
    bool ok = wide_to_utf8(wide, units, out, length);
    std::free(wide);
    return ok;
}

bool qoText_utf8_to_acp(const char* text, char** out, int* length) {
    if (!start(out, length) || !text) return false;
    char16_t* wide = nullptr;
    int units = 0;
    // INT_MAX as the byte limit leaves the terminator to end the read.
    if (!qoText_utf8_to_wide_n(text, INT_MAX, &wide, &units)) return false;
    bool ok = wide_to_acp(wide, units, out, length);
    std::free(wide);
    return ok;
}

bool qoText_utf8_code_to_wide(int code, char16_t* out) {
    // code holds a UTF-8 sequence packed high byte first, as qoUtf8_get_code gives it; its
    // non-zero bytes are decoded and only the first unit kept, so a four-byte sequence yields its
    // high surrogate alone. Example: 0xC3A9 gives bytes C3 A9 and U+00E9.
    if (code == 0 || !out) return false;
    uint32_t c = static_cast<uint32_t>(code);
    uint8_t bytes[5] = {};
    int n = 0;
    for (int shift = 24; shift >= 0; shift -= 8) {
        uint8_t b = static_cast<uint8_t>(c >> shift);
        // Zero bytes are dropped at any position, not only leading ones.
        if (b) bytes[n++] = b;
    }
    char16_t units[8] = {};
    utf8_decode(bytes, n, units);
    *out = units[0];
    return true;
}

// ---- text holder --------------------------------------------------------------------------

void qoTextHolder::release() {
    // Both blocks are freed and view_ cleared, so a second release frees nothing.
    std::free(wide_);
    std::free(narrow_);
    wide_ = nullptr;
    narrow_ = nullptr;
    view_ = nullptr;
}

bool qoTextHolder::set_acp(const char* text) {
    // Converts before releasing, but a failed conversion still empties the holder and records an
    // error with the text. On success only the wide copy is held and view_ points at it.
    if (!text) return false;
    char16_t* wide = nullptr;
    bool ok = qoText_acp_to_wide(text, &wide, nullptr);
    if (!ok) {
        release();
        qoError_set("tt-set:%s", text);
        return false;
    }
    release();
    wide_ = wide;
    view_ = wide_;
    return true;
}

bool qoTextHolder::set_utf8(const char* text) {
    // Releases whatever the conversion answers, so a failure leaves the holder empty; no error is
    // recorded here.
    if (!text) return false;
    char16_t* wide = nullptr;
    bool ok = qoText_utf8_to_wide(text, &wide);
    release();
    if (!ok) return false;
    wide_ = wide;
    view_ = wide_;
    return true;
}

bool qoTextHolder::set_wide(const char16_t* text) {
    // Holds only the narrow copy from qoText_wide_to_acp: view_ stays null after release, and
    // narrow_ is null when the conversion failed.
    if (!text) return false;
    char* narrow = nullptr;
    bool ok = qoText_wide_to_acp(text, &narrow, nullptr);
    release();
    narrow_ = narrow;
    return ok;
}

// ---- Shift-JIS walkers --------------------------------------------------------------------

bool qoSjis_is_lead(uint8_t b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

namespace {

// Length of the character at s: 2 for a lead byte followed by anything but the terminator.
inline int sjis_len(const uint8_t* s) {
    // A lead byte just before the terminator counts as one byte, so no walk steps past the
    // terminator.
    return qoSjis_is_lead(s[0]) && s[1] ? 2 : 1;
}

} // namespace

bool qoSjis_get_code(int* code, const char* text, int* length) {
    if (!text) return false;
    const uint8_t* s = reinterpret_cast<const uint8_t*>(text);
    // Empty text gives code 0 and length 1. Example: bytes 82 A0 give 0x82A0 and length 2; 'A'
    // gives 0x41 and 1.
    int len = s[0] ? sjis_len(s) : 1;
    if (code) *code = len == 2 ? s[0] * 256 + s[1] : s[0];
    if (length) *length = len;
    return true;
}

bool qoSjis_get_code_length(int code, int* bytes) {
    // Codes below 0x100 take one byte whatever the byte; above, the high byte must be a lead byte.
    // Example: 0x82A0 takes 2, 0x41A0 is refused.
    if (code < 0 || code >= 0x10000) return false;
    int hi = code >> 8;
    int len;
    if (hi == 0)
        len = 1;
    else if (qoSjis_is_lead(static_cast<uint8_t>(hi)))
        len = 2;
    else
        return false;
    if (bytes) *bytes = len;
    return true;
}

bool qoSjis_put_code(char* dst, int code) {
    if (!dst) return false;
    int len = 0;
    if (!qoSjis_get_code_length(code, &len)) return false;
    // Writes one or two bytes and no terminator.
    if (len == 2) {
        dst[0] = static_cast<char>(code >> 8);
        dst[1] = static_cast<char>(code & 0xFF);
    } else {
        dst[0] = static_cast<char>(code);
    }
    return true;
}

bool qoSjis_get_byte_length(const char* text, int* bytes) {
    if (!text) return false;
    const uint8_t* s = reinterpret_cast<const uint8_t*>(text);
    int64_t i = 0;
    while (s[i]) {
        // Steps whole characters, so a trail byte is never read as a lead; the answer is in bytes.
        i += sjis_len(s + i);
        if (i >= INT_MAX) return false;
    }
    if (bytes) *bytes = static_cast<int>(i);
    return true;
}

bool qoSjis_dup(char** out, const char* text) {
    if (!out) return false;
    *out = nullptr;
    int n = 0;
    if (!qoSjis_get_byte_length(text, &n)) return false;
    char* p = nullptr;
    // Empty text gives a one-byte zeroed block, not null; the zeroed block supplies the
    // terminator.
    if (!qoMem_zero_alloc(&p, n + 1)) return false;
    std::memcpy(p, text, static_cast<size_t>(n));
    *out = p;
    return true;
}

int qoSjis_copy_bounded(char* dst, const char* src, int dst_size) {
    if (!dst || dst_size < 1) return 0;
    dst[0] = 0;
    if (!src || dst_size < 2) return 0;
    const uint8_t* s = reinterpret_cast<const uint8_t*>(src);
    int i = 0;
    while (s[i]) {
        int len = sjis_len(s + i);
        // A character that would not fit beside the terminator ends the copy, so a two-byte
        // character is never split. Example: dst_size 4 with "ab" and then a two-byte character
        // copies "ab" and answers 2.
        if (i + len > dst_size - 1) break;
        std::memcpy(dst + i, s + i, static_cast<size_t>(len));
        i += len;
    }
    dst[i] = 0;
    return i;
}

void qoSjis_cut_line_breaks(char* text) {
    if (!text) return;
    size_t n = std::strlen(text);
    // Walks back from the end turning every CR or LF into a terminator, and stops at the first
    // byte that follows a lead byte, leaving it and everything before it as they are.
    for (size_t i = n; i-- > 0;) {
        if (i > 0 && qoSjis_is_lead(static_cast<uint8_t>(text[i - 1]))) break;
        if (text[i] == '\r' || text[i] == '\n') text[i] = 0;
    }
}

namespace {

// Bytes before the token's end within src_length bytes, or 0 when the end is not found after
// at least one byte.
int sjis_token_length(const char* src, int src_length, char separator) {
    // Example with ',': "ab,cd" over 5 bytes gives 2; "abcd" over 4 bytes gives 0 since no end is
    // seen, and over 5 bytes reaching its terminator gives 4. A token that starts with its
    // separator also gives 0.
    if (!src || src_length < 1) return 0;
    const uint8_t* s = reinterpret_cast<const uint8_t*>(src);
    int i = 0;
    while (i < src_length) {
        uint8_t b = s[i];
        if (b == 0 || b == static_cast<uint8_t>(separator) || b == '\r' || b == '\n') return i;
        // A trail byte beyond the given length is not read; a zero one ends the token next.
        if (qoSjis_is_lead(b) && i + 1 < src_length && s[i + 1])
            i += 2;
        else
            i += 1;
    }
    return 0;
}

} // namespace

int qoSjis_dup_token(char** out, const char* src, int src_length, char separator) {
    // Answers the token's byte count; 0 leaves *out null, both for an empty token and for one
    // whose end lies beyond src_length.
    if (!out) return 0;
    *out = nullptr;
    int n = sjis_token_length(src, src_length, separator);
    if (n < 1) return 0;
    char* p = nullptr;
    if (!qoMem_zero_alloc(&p, n + 1)) return 0;
    std::memcpy(p, src, static_cast<size_t>(n));
    *out = p;
    return n;
}

int qoSjis_copy_token(char* dst, int dst_size, const char* src, int src_length, char separator) {
    if (!dst || dst_size < 1) return 0;
    int n = sjis_token_length(src, src_length, separator);
    // A token too long for dst with its terminator empties dst instead of being cut.
    if (n < 1 || n > dst_size - 1) {
        dst[0] = 0;
        return 0;
    }
    std::memcpy(dst, src, static_cast<size_t>(n));
    dst[n] = 0;
    return n;
}

// ---- UTF-8 walkers ------------------------------------------------------------------------

const qoUtf8Sequence qoUtf8SequenceTable[13] = {
    {1, {0x01, 0, 0, 0}, {0x7F, 0, 0, 0}},
    {2, {0xC2, 0x80, 0, 0}, {0xDF, 0xBF, 0, 0}},
    {3, {0xE0, 0xA0, 0x80, 0}, {0xE0, 0xBF, 0xBF, 0}},
    {3, {0xE1, 0x80, 0x80, 0}, {0xEC, 0xBF, 0xBF, 0}},
    {3, {0xED, 0x80, 0x80, 0}, {0xED, 0x9F, 0xBF, 0}},
    {3, {0xEE, 0x80, 0x80, 0}, {0xEE, 0xBF, 0xBF, 0}},
    {3, {0xEF, 0xA4, 0x80, 0}, {0xEF, 0xBF, 0xBF, 0}},
    {3, {0xEF, 0x80, 0x80, 0}, {0xEF, 0xA3, 0xBF, 0}},
    {4, {0xF0, 0x90, 0x80, 0x80}, {0xF0, 0xBF, 0xBF, 0xBF}},
    {4, {0xF1, 0x80, 0x80, 0x80}, {0xF2, 0xBF, 0xBF, 0xBF}},
    {4, {0xF3, 0x80, 0x80, 0x80}, {0xF3, 0xAF, 0xBF, 0xBF}},
    {4, {0xF3, 0xB0, 0x80, 0x80}, {0xF3, 0xBF, 0xBF, 0xBF}},
    {4, {0xF4, 0x80, 0x80, 0x80}, {0xF4, 0x8F, 0xBF, 0xBF}},
};

namespace {

// The row length of the sequence at s, or 0 when no row holds it. Bytes are read one at a
// time and only while they match, so a terminator (which no continuation range holds) ends
// the reading.
int utf8_row_length(const uint8_t* s) {
    // Rows are tried in table order; the first whose ranges hold each of the text's bytes gives
    // the length, so the length comes from the row, not the lead byte alone.
    for (const auto& row : qoUtf8SequenceTable) {
        int k = 0;
        while (k < row.length && s[k] >= row.lo[k] && s[k] <= row.hi[k])
            k++;
        if (k == row.length) return row.length;
    }
    return 0;
}

} // namespace

bool qoUtf8_get_code(int* code, const char* text, int* length) {
    // The character is answered as its bytes packed high byte first, not as a code point: C3 A9
    // gives 0xC3A9 and length 2. Empty text gives code 0 and length 1; bytes no row holds are
    // refused.
    if (!text || !length) return false;
    const uint8_t* s = reinterpret_cast<const uint8_t*>(text);
    if (!s[0]) {
        if (code) *code = 0;
        *length = 1;
        return true;
    }
    int len = utf8_row_length(s);
    if (!len) return false;
    uint32_t c = 0;
    for (int k = 0; k < len; k++)
        c = (c << 8) | s[k];
    if (code) *code = static_cast<int>(c);
    *length = len;
    return true;
}

bool qoUtf8_get_byte_length(const char* text, int* bytes) {
    if (!text) return false;
    const uint8_t* s = reinterpret_cast<const uint8_t*>(text);
    int64_t i = 0;
    while (s[i]) {
        int len = utf8_row_length(s + i);
        // One sequence no row holds refuses the whole text.
        if (!len) return false;
        i += len;
        if (i >= INT_MAX) return false;
    }
    if (bytes) *bytes = static_cast<int>(i);
    return true;
}

bool qoUtf8_count_chars(const char* text, int* count, int max_bytes) {
    if (!text || !count) return false;
    const uint8_t* s = reinterpret_cast<const uint8_t*>(text);
    int64_t i = 0;
    int n = 0;
    // max_bytes is checked only where a character starts, so one starting below it is counted
    // whole. Example: "a" then C3 A9 with max_bytes 2 counts 2 characters over 3 bytes.
    while (i < max_bytes && s[i]) {
        int len = utf8_row_length(s + i);
        if (!len) return false;
        i += len;
        n++;
    }
    *count = n;
    return true;
}

bool qoUtf8_get_code_length(int code, int* bytes) {
    if (code == 0) {
        if (bytes) *bytes = 1;
        return true;
    }
    // The code's bytes from its most significant non-zero one; the row must have exactly that
    // many and hold every one, so that writing the code back gives the same bytes.
    uint32_t c = static_cast<uint32_t>(code);
    uint8_t b[4];
    int n = 0;
    for (int shift = 24; shift >= 0; shift -= 8) {
        uint8_t v = static_cast<uint8_t>(c >> shift);
        // Zeros after the first non-zero byte are kept, so 0xC300 is tested as the two bytes C3
        // 00.
        if (n || v) b[n++] = v;
    }
    for (const auto& row : qoUtf8SequenceTable) {
        if (row.length != n) continue;
        int k = 0;
        while (k < n && b[k] >= row.lo[k] && b[k] <= row.hi[k])
            k++;
        if (k == n) {
            if (bytes) *bytes = n;
            return true;
        }
    }
    return false;
}

bool qoUtf8_put_code(char* dst, int code) {
    if (!dst) return false;
    int n = 0;
    if (!qoUtf8_get_code_length(code, &n)) return false;
    uint32_t c = static_cast<uint32_t>(code);
    // Writes the n bytes high byte first with no terminator; dst needs room for up to four.
    for (int k = 0; k < n; k++)
        dst[k] = static_cast<char>(c >> (8 * (n - 1 - k)));
    return true;
}

bool qoUtf8_dup(char** out, const char* text) {
    if (!out) return false;
    *out = nullptr;
    int n = 0;
    // Fails for null text or bytes no row holds; empty text gives a one-byte zeroed block.
    if (!qoUtf8_get_byte_length(text, &n)) return false;
    char* p = nullptr;
    if (!qoMem_zero_alloc(&p, n + 1)) return false;
    std::memcpy(p, text, static_cast<size_t>(n));
    *out = p;
    return true;
}

bool qoUtf8_compare(const char* a, const char* b, int* result) {
    // Walks both texts code by code, stopping at the first difference, at a shared terminator, or
    // once a's position reaches the longer length; both empty answers 0. The first differing
    // packed code decides: 1 when a's is lower as unsigned, -1 when higher.
    if (!a || !b || !result) return false;
    int la = 0, lb = 0;
    if (!qoUtf8_get_byte_length(a, &la) || !qoUtf8_get_byte_length(b, &lb)) return false;
    int n = la > lb ? la : lb;
    if (n == 0) {
        *result = 0;
        return true;
    }
    int pa = 0, pb = 0;
    for (;;) {
        int ca = 0, cb = 0, na = 0, nb = 0;
        if (!qoUtf8_get_code(&ca, a + pa, &na) || !qoUtf8_get_code(&cb, b + pb, &nb)) return false;
        if (ca != cb) {
            *result = static_cast<uint32_t>(ca) < static_cast<uint32_t>(cb) ? 1 : -1;
            return true;
        }
        // Equal codes: both texts ended together, or neither has.
        if (ca == 0) break;
        pa += na;
        pb += nb;
        if (pa >= n) break;
    }
    *result = 0;
    return true;
}

bool qoUtf8_reverse_file(const char16_t* path) {
    // Reads the whole file, splits it into packed codes and writes them back in reverse order over
    // the same path, so characters rather than bytes are reversed: "aé" becomes "éa". A zero byte
    // ends the codes and drops what follows; bytes no row holds answer false before the file is
    // opened for writing.
    if (!path) return false;
    qoDesc in;
    if (!in.open_file_r(path)) return false;
    int size = 0;
    in.get_size(&size);
    char* bytes = nullptr;
    if (!qoMem_zero_alloc(&bytes, size + 1)) return false;
    bool ok = size == 0 || in.read(bytes, 1, size);
    in.close();
    int* codes = nullptr;
    int count = 0;
    // Each code takes at least one byte, so size + 1 ints hold them all.
    if (ok) ok = qoMem_zero_alloc(&codes, (size + 1) * static_cast<int>(sizeof(int)));
    for (int pos = 0; ok && pos < size;) {
        int code = 0, len = 0;
        if (!qoUtf8_get_code(&code, bytes + pos, &len))
            ok = false;
        else if (code == 0)
            break;
        else {
            codes[count++] = code;
            pos += len;
        }
    }
    if (ok) {
        qoDesc out;
        ok = out.open_file_w(path);
        for (int i = count - 1; ok && i >= 0; i--) {
            char enc[4];
            int len = 0;
            ok = qoUtf8_get_code_length(codes[i], &len) && qoUtf8_put_code(enc, codes[i]) &&
                 out.write(enc, 1, len);
        }
        // After a failed write the output goes through abandon instead of close.
        if (ok)
            ok = out.close();
        else
            out.abandon();
    }
    std::free(codes);
    std::free(bytes);
    return ok;
}

// ---- character search ---------------------------------------------------------------------

namespace {
// Process-wide mode read by qoText_find_last_char; a lone value, so relaxed order is used.
std::atomic<int> g_text_mode{0};
}

void qoText_set_mode(int mode) {
    // Mode 4 is stored as 3, so both search the text as 16-bit units.
    g_text_mode.store(mode == 4 ? 3 : mode, std::memory_order_relaxed);
}

int qoText_get_mode() {
    return g_text_mode.load(std::memory_order_relaxed);
}

const void* qoText_find_last_char(const void* text, int code) {
    // Mode 1 reads the text as packed UTF-8 codes and answers null unless the whole text is valid;
    // mode 2 reads Shift-JIS codes; mode 3 reads 16-bit units, comparing only the low 16 bits of
    // code. Any other mode, and an empty text in mode 3, answer null.
    if (!text) return nullptr;
    int mode = qoText_get_mode();
    if (mode == 1) {
        const char* s = static_cast<const char*>(text);
        int n = 0;
        if (!qoUtf8_get_byte_length(s, &n)) return nullptr;
        const char* found = nullptr;
        for (int i = 0; i < n;) {
            int c = 0, len = 0;
            if (!qoUtf8_get_code(&c, s + i, &len)) return nullptr;
            // Later matches overwrite found, so the last one is answered.
            if (c == code) found = s + i;
            i += len;
        }
        return found;
    }
    if (mode == 2) {
        const char* s = static_cast<const char*>(text);
        const char* found = nullptr;
        for (int64_t i = 0; s[i];) {
            int c = 0, len = 0;
            qoSjis_get_code(&c, s + i, &len);
            if (c == code) found = s + i;
            i += len;
        }
        return found;
    }
    if (mode == 3) {
        const char16_t* s = static_cast<const char16_t*>(text);
        size_t n = wide_len(s);
        if (n == 0 || (n & 0x40000000u)) return nullptr;
        char16_t want = static_cast<char16_t>(code & 0xFFFF);
        // Searches from the end and stops at the first match.
        for (size_t i = n; i-- > 0;)
            if (s[i] == want) return s + i;
        return nullptr;
    }
    return nullptr;
}
