/*
 * Walks Shift-JIS and UTF-8 texts one character at a time. It reads and writes a character's code
 * as its bytes packed most significant first, and it measures, duplicates and tokenises texts.
 * Shift-JIS pairs a lead byte with the next byte that is not the terminator. A UTF-8 sequence must
 * match a row of qoUtf8SequenceTable, and any run of bytes that no row holds makes the UTF-8
 * functions fail. qoText_find_last_char reads the process-wide mode set by qoText_set_mode to
 * treat a text as UTF-8 (1), Shift-JIS (2) or char16_t (3).
 */
#include "framework/base/text.h"

#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>

// ---- Shift-JIS walkers --------------------------------------------------------------------

bool qoSjis_is_lead(uint8_t b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

namespace {

// Length of the character at s: 2 for a lead byte followed by anything but the terminator.
inline int sjis_len(const uint8_t* s) {
    return qoSjis_is_lead(s[0]) && s[1] ? 2 : 1;
}

} // namespace

bool qoSjis_get_code(int* code, const char* text, int* length) {
    if (!text) return false;
    const uint8_t* s = reinterpret_cast<const uint8_t*>(text);
    // The terminator reads as a one-byte character with code 0. A lead byte followed by a trail
    // byte, such as 0x82 0xA0, gives code 0x82A0.
    int len = s[0] ? sjis_len(s) : 1;
    if (code) *code = len == 2 ? s[0] * 256 + s[1] : s[0];
    if (length) *length = len;
    return true;
}

bool qoSjis_get_code_length(int code, int* bytes) {
    // Codes 0 to 0xFF take one byte, even one equal to a lead byte. A larger code needs a lead
    // byte as its high byte: 0x82A0 takes two bytes and 0x4142 fails.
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
    // Counts character by character, so a lead byte just before the terminator counts once. The
    // int64 count stops at INT_MAX so the result fits in int.
    while (s[i]) {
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
    // The n + 1 bytes are zeroed, so the copy of n bytes is already terminated.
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
        // A two-byte character that does not fit whole is left out rather than split. With
        // dst_size 4 and src "ab" plus one two-byte character, dst gets "ab" and 2 is returned.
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
    // Walking back from the end, each CR or LF becomes a terminator. The walk stops at the first
    // byte whose predecessor is a lead byte and leaves that byte alone, since it may be a trail
    // byte.
    for (size_t i = n; i-- > 0;) {
        if (i > 0 && qoSjis_is_lead(static_cast<uint8_t>(text[i - 1]))) break;
        if (text[i] == '\r' || text[i] == '\n') text[i] = 0;
    }
}

namespace {

// Bytes before the token's end within src_length bytes, or 0 when the end is not found after
// at least one byte.
int sjis_token_length(const char* src, int src_length, char separator) {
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
    if (!out) return 0;
    *out = nullptr;
    int n = sjis_token_length(src, src_length, separator);
    // 0 covers both an empty token and a token whose end is not met within src_length. "ab,cd"
    // with length 5 and ',' gives 2; "abcd" with length 4 gives 0.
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
    // A token longer than dst_size - 1 is not cut: dst is emptied and 0 is returned.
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
    // Rows are tried in table order, and the first row whose every byte range holds gives the
    // length.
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
    if (!text || !length) return false;
    const uint8_t* s = reinterpret_cast<const uint8_t*>(text);
    // A terminator reads as code 0 of length 1 without consulting the table.
    if (!s[0]) {
        if (code) *code = 0;
        *length = 1;
        return true;
    }
    int len = utf8_row_length(s);
    if (!len) return false;
    uint32_t c = 0;
    // The code is the sequence read as one big-endian number, not a decoded code point: bytes 0xC3
    // 0xA9 would give 0xC3A9.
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
    // Stops at max_bytes or at the terminator. A sequence that starts before max_bytes is counted
    // whole even if it runs past it.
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
        // Leading zero bytes are skipped: 0xC3A9 leaves b holding 0xC3, 0xA9 with n equal to 2.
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
    for (int k = 0; k < n; k++)
        dst[k] = static_cast<char>(c >> (8 * (n - 1 - k)));
    return true;
}

bool qoUtf8_dup(char** out, const char* text) {
    if (!out) return false;
    *out = nullptr;
    int n = 0;
    if (!qoUtf8_get_byte_length(text, &n)) return false;
    char* p = nullptr;
    if (!qoMem_zero_alloc(&p, n + 1)) return false;
    std::memcpy(p, text, static_cast<size_t>(n));
    *out = p;
    return true;
}

bool qoUtf8_compare(const char* a, const char* b, int* result) {
    if (!a || !b || !result) return false;
    int la = 0, lb = 0;
    if (!qoUtf8_get_byte_length(a, &la) || !qoUtf8_get_byte_length(b, &lb)) return false;
    // The longer byte length bounds the walk; when both texts are empty they are equal.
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

// ---- character search ---------------------------------------------------------------------

namespace {

std::atomic<int> g_text_mode{0};

size_t wide_units(const char16_t* t) {
    size_t n = 0;
    while (t[n])
        n++;
    return n;
}

} // namespace

void qoText_set_mode(int mode) {
    // Mode 4 is stored as 3, so it searches char16_t texts in the same way. Other values are
    // stored as given, and any mode outside 1 to 3 finds nothing.
    g_text_mode.store(mode == 4 ? 3 : mode, std::memory_order_relaxed);
}

int qoText_get_mode() {
    return g_text_mode.load(std::memory_order_relaxed);
}

const void* qoText_find_last_char(const void* text, int code) {
    if (!text) return nullptr;
    int mode = qoText_get_mode();
    if (mode == 1) {
        const char* s = static_cast<const char*>(text);
        int n = 0;
        // The whole text is checked first, so an invalid sequence anywhere gives null even if the
        // code occurs before it.
        if (!qoUtf8_get_byte_length(s, &n)) return nullptr;
        const char* found = nullptr;
        for (int i = 0; i < n;) {
            int c = 0, len = 0;
            if (!qoUtf8_get_code(&c, s + i, &len)) return nullptr;
            // Each match overwrites found, so the last occurrence is returned. code must be in the
            // packed form that qoUtf8_get_code gives.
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
        size_t n = wide_units(s);
        if (n == 0 || (n & 0x40000000u)) return nullptr;
        // Only the low 16 bits of code are compared. The scan runs from the end, so the first
        // match found is the last occurrence.
        char16_t want = static_cast<char16_t>(code & 0xFFFF);
        for (size_t i = n; i-- > 0;)
            if (s[i] == want) return s + i;
        return nullptr;
    }
    return nullptr;
}
