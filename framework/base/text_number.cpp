// Numbers typed into text boxes, and ASCII texts shown in them.
#include <charconv>
#include <cmath>
#include <system_error>

#include "framework/base/text.h"

namespace {

constexpr int k_number_max = 256;

bool is_space(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f';
}

bool is_digit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

} // namespace

bool qoWide_read_double(const char16_t* text, double* value) {
    if (value) *value = 0.0;
    if (!text || !value) return false;
    const char16_t* p = text;
    while (is_space(*p))
        ++p;
    // The prefix is copied narrow without a '+', which from_chars does not take; from_chars
    // reads in the "C" rules whatever locale the process runs under.
    char narrow[k_number_max];
    int n = 0;
    auto put = [&](char16_t c) {
        if (n < k_number_max - 1) narrow[n++] = static_cast<char>(c);
    };
    bool negative = false;
    if (*p == u'+' || *p == u'-') {
        negative = *p == u'-';
        if (negative) put(*p);
        ++p;
    }
    // The decimal place of the first significant digit, so that a number beyond the double
    // range is told from one below it.
    int digits = 0;
    int64_t place = 0;
    bool significant = false;
    while (is_digit(*p)) {
        if (significant || *p != u'0') {
            significant = true;
            ++place;
        }
        put(*p++);
        ++digits;
    }
    if (*p == u'.') {
        put(*p++);
        while (is_digit(*p)) {
            if (!significant && *p != u'0') significant = true;
            if (!significant) --place;
            put(*p++);
            ++digits;
        }
    }
    if (digits == 0) return false;
    int64_t exponent = 0;
    if (*p == u'e' || *p == u'E') {
        const char16_t* q = p + 1;
        if (*q == u'+' || *q == u'-') ++q;
        if (is_digit(*q)) {
            put(*p++);
            const bool down = *p == u'-';
            if (*p == u'+' || *p == u'-') put(*p++);
            while (is_digit(*p)) {
                if (exponent < 100000) exponent = exponent * 10 + (*p - u'0');
                put(*p++);
            }
            if (down) exponent = -exponent;
        }
    }
    narrow[n] = '\0';
    double v = 0.0;
    const std::from_chars_result r = std::from_chars(narrow, narrow + n, v, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) {
        v = place + exponent > 0 ? HUGE_VAL : 0.0;
        if (negative) v = -v;
    } else if (r.ec != std::errc()) {
        return false;
    }
    *value = v;
    return true;
}

int qoWide_from_ascii(char16_t* out, int size, const char* text) {
    if (!out || size <= 0) return 0;
    int i = 0;
    for (; text && text[i] && i < size - 1; ++i)
        out[i] = static_cast<char16_t>(static_cast<unsigned char>(text[i]));
    out[i] = 0;
    return i;
}
