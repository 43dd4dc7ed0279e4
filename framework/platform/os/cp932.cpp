/*
 * Converts between CP932 bytes and native-endian UTF-16 through per-thread iconv handles that are
 * opened on first use. Each call resets its handle and then loops. iconv converts as far as it
 * can; where it stops at a refused or cut-off sequence, the wrapper writes one substitute unit or
 * byte, skips the one or two input units it took for a character, resets and resumes. A clean
 * finish ends the loop, and any other error fails the call. Output room comes from the callers'
 * sizes (n units, 2n bytes).
 */
#include "framework/platform/os/cp932.h"

#include <bit>
#include <cerrno>
#include <cstring>
#include <iconv.h>

namespace {

constexpr const char* k_utf16 = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
constexpr char16_t k_undecodable = 0x30FB; // KATAKANA MIDDLE DOT, the code page's default character
// iconv_open's failure value, also used to mark a handle not yet opened.
const iconv_t k_no_handle = reinterpret_cast<iconv_t>(-1);

bool is_lead(uint8_t b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}
bool is_trail(uint8_t b) {
    return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}

// iconv handles carry conversion state and may not be shared between threads.
struct Handles {
    iconv_t decode = k_no_handle;
    iconv_t encode = k_no_handle;
    ~Handles() {
        if (decode != k_no_handle) iconv_close(decode);
        if (encode != k_no_handle) iconv_close(encode);
    }
};

// Each thread has its own pair of handles, closed by the destructor when the thread ends.
thread_local Handles t_handles;

iconv_t decoder() {
    // A failed open leaves the marker in place, so the next call tries again.
    if (t_handles.decode == k_no_handle) t_handles.decode = iconv_open(k_utf16, "CP932");
    return t_handles.decode;
}

iconv_t encoder() {
    if (t_handles.encode == k_no_handle) t_handles.encode = iconv_open("CP932", k_utf16);
    return t_handles.encode;
}

// Single bytes the code page's own table maps that glibc refuses: 80 to U+0080, A0 to U+F8F0
// and FD to FF to U+F8F1 to U+F8F3 (private-use characters), and back. A name holding them
// then survives a round trip.
char16_t single_byte_char(uint8_t b) {
    switch (b) {
    case 0x80:
        return 0x0080;
    case 0xA0:
        return 0xF8F0;
    case 0xFD:
    case 0xFE:
    case 0xFF:
        return static_cast<char16_t>(0xF8F1 + (b - 0xFD));
    default:
        return 0;
    }
}

int single_byte_of(char16_t u) {
    if (u == 0x0080) return 0x80;
    if (u == 0xF8F0) return 0xA0;
    if (u >= 0xF8F1 && u <= 0xF8F3) return 0xFD + (u - 0xF8F1);
    return -1;
}

bool is_high(char16_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
bool is_low(char16_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

} // namespace

bool rzp_cp932_decode(const char* src, int64_t n, char16_t* dst, int64_t* units) {
    *units = 0;
    iconv_t cd = decoder();
    if (cd == k_no_handle) return false;
    // Drops conversion state left by an earlier call on this thread.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    const uint8_t* in = reinterpret_cast<const uint8_t*>(src);
    int64_t pos = 0;
    char16_t* out = dst;
    while (pos < n) {
        char* ip = const_cast<char*>(src + pos);
        size_t il = static_cast<size_t>(n - pos);
        char* op = reinterpret_cast<char*>(out);
        // Room left is n units minus those written, since each byte gives at most one unit: with n
        // = 4 and 3 written, 2 bytes remain.
        size_t ol = static_cast<size_t>(n - (out - dst)) * sizeof(char16_t);
        size_t r = iconv(cd, &ip, &il, &op, &ol);
        int err = errno;
        pos = ip - src;
        out = reinterpret_cast<char16_t*>(op);
        if (r != static_cast<size_t>(-1)) break;
        if (err != EILSEQ && err != EINVAL) return false; // E2BIG cannot happen: one unit per byte at most
        // glibc stops at the first sequence it refuses.
        int step = 1;
        // A lead byte followed by a valid trail is replaced as one character. A lead byte before
        // anything else, or at the end, is replaced alone: 0x81 0x20 gives U+30FB, and 0x20 is
        // converted on the next pass.
        if (is_lead(in[pos]) && pos + 1 < n && is_trail(in[pos + 1])) step = 2;
        // Only a lone byte can be one of the extra singles: 0xA0 gives U+F8F0 and 0xFE gives
        // U+F8F2.
        const char16_t single = step == 1 ? single_byte_char(in[pos]) : 0;
        *out++ = single ? single : k_undecodable;
        pos += step;
        // Resumes from the initial state after the skipped bytes.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    *units = out - dst;
    return true;
}

bool rzp_cp932_encode(const char16_t* src, int64_t n, char* dst, int64_t* bytes) {
    *bytes = 0;
    iconv_t cd = encoder();
    if (cd == k_no_handle) return false;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    int64_t pos = 0;
    char* out = dst;
    while (pos < n) {
        char* ip = reinterpret_cast<char*>(const_cast<char16_t*>(src + pos));
        size_t il = static_cast<size_t>(n - pos) * sizeof(char16_t);
        char* op = out;
        // 2n bytes minus those written, since no unit gives more than two bytes.
        size_t ol = static_cast<size_t>(2 * n - (out - dst));
        size_t r = iconv(cd, &ip, &il, &op, &ol);
        int err = errno;
        // iconv moved ip in bytes; dividing by the unit size gives the position in units.
        pos = (ip - reinterpret_cast<const char*>(src)) / static_cast<int64_t>(sizeof(char16_t));
        out = op;
        if (r != static_cast<size_t>(-1)) break;
        if (err != EILSEQ && err != EINVAL) return false;
        int step = 1;
        // A valid surrogate pair counts as one character and gives one '?'. A lone surrogate is
        // replaced alone.
        if (is_high(src[pos]) && pos + 1 < n && is_low(src[pos + 1])) step = 2;
        // U+F8F1 to U+F8F3 give back 0xFD to 0xFF, so the decoder's private-use units survive a
        // round trip.
        const int single = step == 1 ? single_byte_of(src[pos]) : -1;
        *out++ = single >= 0 ? static_cast<char>(single) : '?';
        pos += step;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    *bytes = out - dst;
    return true;
}
