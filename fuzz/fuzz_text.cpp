// The text converters and walkers over arbitrary bytes: nothing reads past its input, the
// converters never fail on bad input, and what they produce converts back to itself.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "framework/base/text.h"

namespace {

// Aborts on a failed condition so the fuzzer records the input as a crash.
void check(bool ok) {
    if (!ok) std::abort();
}

// A null result reads as empty, so two conversions compare equal when both are null or empty.
std::u16string wide(const char16_t* p) {
    return p ? std::u16string(p) : std::u16string();
}

void converters(const char* bytes, int n) {
    // CP932: decode, encode, decode again gives the same characters.
    char16_t* w = nullptr;
    int units = -1;
    check(qoText_acp_to_wide_n(bytes, n, &w, &units));
    // Decoding may not yield more UTF-16 units than there were input bytes.
    check(units >= 0 && units <= n);
    char* a = nullptr;
    int alen = -1;
    check(qoText_wide_to_acp(w, &a, &alen));
    char16_t* w2 = nullptr;
    check(qoText_acp_to_wide(a, &w2, nullptr));
    check(wide(w) == wide(w2));
    std::free(w2);
    std::free(a);
    std::free(w);

    // UTF-8: decode, encode, decode again; well-formed input comes back byte for byte.
    int ulen = -1;
    check(qoText_utf8_to_wide_n(bytes, n, &w, &ulen));
    char* u = nullptr;
    int u8len = -1;
    check(qoText_wide_to_utf8(w, &u, &u8len));
    int wf = -1;
    check(qoUtf8_get_byte_length(u, &wf) && wf == u8len);
    check(qoText_utf8_to_wide(u, &w2));
    check(wide(w) == wide(w2));
    // The prefix stops at the first zero byte or at n; for bytes "ab\0cd" with n 5 it is "ab".
    // When that prefix is well-formed UTF-8, the re-encoded text must equal it byte for byte.
    std::string prefix(bytes, strnlen(bytes, static_cast<size_t>(n)));
    int plen = 0;
    if (qoUtf8_get_byte_length(prefix.c_str(), &plen)) check(prefix == u);
    std::free(w2);
    std::free(u);
    std::free(w);

    // The bytes as UTF-16 units, lone surrogates and all.
    int nu = n / 2;
    // At least one unit is allocated, so the buffer is never empty.
    std::unique_ptr<char16_t[]> units16(new char16_t[nu > 0 ? nu : 1]);
    std::memcpy(units16.get(), bytes, static_cast<size_t>(nu) * 2);
    check(qoText_wide_to_utf8_n(units16.get(), nu, &u, &u8len));
    check(qoUtf8_get_byte_length(u, &wf) && wf == u8len);
    std::free(u);
    check(qoText_wide_to_acp_n(units16.get(), nu, &a, &alen));
    // Each unit may become at most two CP932 bytes.
    check(alen <= 2 * nu);
    std::free(a);
}

// text holds n bytes with no zero before its terminator; raw is the whole input, zeros included,
// with raw_n bytes.
void walkers(const char* text, int n, const char* raw, int raw_n) {
    int len = 0;
    check(qoSjis_get_byte_length(text, &len) && len == n);
    // Each step decodes one character, checks that its code length matches the bytes consumed and
    // that re-encoding gives back the same bytes.
    for (int i = 0; i < n;) {
        int code = 0, l = 0;
        check(qoSjis_get_code(&code, text + i, &l));
        int cl = 0;
        check(qoSjis_get_code_length(code, &cl) && cl == l);
        char back[2];
        check(qoSjis_put_code(back, code) && std::memcmp(back, text + i, static_cast<size_t>(l)) == 0);
        i += l;
    }
    // Buffer size is 0 to 39, taken from the first raw byte: 0x55 (85) gives 5.
    int size = raw_n > 0 ? static_cast<uint8_t>(raw[0]) % 40 : 0;
    std::unique_ptr<char[]> dst(new char[size > 0 ? size : 1]);
    int copied = qoSjis_copy_bounded(dst.get(), text, size);
    // The copy must leave room for a terminator, so fewer than size bytes count as copied.
    check(copied >= 0 && (size == 0 || copied < size));
    char* tok = nullptr;
    int t = qoSjis_dup_token(&tok, raw, raw_n, ',');
    check(t >= 0 && t <= raw_n);
    std::free(tok);
    t = qoSjis_copy_token(dst.get(), size, raw, raw_n, ';');
    check(t >= 0 && (size == 0 || t < size));
    // The terminator is copied too, since the cutter takes only a pointer.
    std::unique_ptr<char[]> cut(new char[static_cast<size_t>(n) + 1]);
    std::memcpy(cut.get(), text, static_cast<size_t>(n) + 1);
    qoSjis_cut_line_breaks(cut.get());

    int ub = 0;
    bool well_formed = qoUtf8_get_byte_length(text, &ub);
    int count = 0;
    // Counting characters must succeed exactly when the whole text is well-formed UTF-8.
    check(qoUtf8_count_chars(text, &count, n) == well_formed);
    for (int i = 0; well_formed && i < n;) {
        int code = 0, l = 0;
        check(qoUtf8_get_code(&code, text + i, &l));
        int cl = 0;
        char back[4];
        check(qoUtf8_get_code_length(code, &cl) && cl == l);
        check(qoUtf8_put_code(back, code) && std::memcmp(back, text + i, static_cast<size_t>(l)) == 0);
        i += l;
    }
    int half = n / 2;
    // b runs from the midpoint to the terminator; comparison must be antisymmetric and give zero
    // only for equal strings.
    std::string a(text, static_cast<size_t>(half)), b(text + half);
    int r = 0, r2 = 0;
    if (qoUtf8_compare(a.c_str(), b.c_str(), &r)) {
        check(qoUtf8_compare(b.c_str(), a.c_str(), &r2) && r == -r2);
        check((r == 0) == (a == b));
    }
    if (raw_n >= 4) {
        int code = 0;
        // The first four raw bytes form the code in host byte order; conversion must succeed
        // exactly for nonzero codes.
        std::memcpy(&code, raw, 4);
        char16_t u = 0;
        check(qoText_utf8_code_to_wide(code, &u) == (code != 0));
    }
    for (int mode : {1, 2, 3}) {
        qoText_set_mode(mode);
        // The searched code is the last raw byte, or '/' for empty input.
        int code = raw_n > 0 ? static_cast<uint8_t>(raw[raw_n - 1]) : '/';
        // Mode 3 searches a fixed UTF-16 literal instead of text, so only modes 1 and 2 require
        // the hit to lie within text.
        const void* hit = qoText_find_last_char(mode == 3 ? static_cast<const void*>(u"a/b") : text, code);
        if (hit && mode != 3) check(hit >= text && hit < text + n);
    }
    // The mode is process-wide, so it is reset before the next input.
    qoText_set_mode(0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    int n = static_cast<int>(size);
    // Exact copies: one without a terminator for the length-bounded calls, one with it.
    std::unique_ptr<char[]> raw(new char[size > 0 ? size : 1]);
    if (size) std::memcpy(raw.get(), data, size);
    converters(raw.get(), n);
    // tn counts bytes before the first zero: "ab\0c" gives 2.
    int tn = static_cast<int>(strnlen(raw.get(), size));
    std::unique_ptr<char[]> text(new char[static_cast<size_t>(tn) + 1]);
    std::memcpy(text.get(), raw.get(), static_cast<size_t>(tn));
    text[tn] = 0;
    walkers(text.get(), tn, raw.get(), n);
    // ACP to wide and back must succeed at each step.
    qoTextHolder h;
    check(h.set_acp(text.get()));
    check(h.set_wide(h.get_wide()));
    check(h.set_acp(h.get_narrow()));
    return 0;
}
