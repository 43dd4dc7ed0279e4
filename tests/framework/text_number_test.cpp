/*
 * Tests qoWide_read_double, which reads a decimal number from the start of UTF-16 text, and
 * qoWide_from_ascii, which widens C text into a fixed buffer. Each read case starts the output at
 * 99.0 and checks the returned flag, the stored value and its sign bit, so -0.0 and 0.0 are told
 * apart. A failed read must leave the value at 0.0.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "framework/base/text.h"

namespace {

// Trace label only: units above 127 show as '?'.
std::string narrow(const char16_t* t) {
    std::string s;
    for (; t && *t; ++t)
        s += *t < 128 ? static_cast<char>(*t) : '?';
    return s;
}

// The longest number at the start of the text, as the runtime's reading of a typed number
// takes it; what is not a number reads as none.
TEST(TextNumber, ReadsTheLongestDecimalPrefixAndNothingElse) {
    struct Case {
        const char16_t* text;
        bool read;
        double value;
    } cases[] = {
        {u"abc", false, 0.0},
        {u"", false, 0.0},
        {u"1.5x", true, 1.5},
        {u"nan", false, 0.0},
        {u"inf", false, 0.0},
        {u"-inf", false, 0.0},
        {u"infinity", false, 0.0},
        {u"-0", true, -0.0},
        {u"1e3", true, 1000.0},
        {u" 2", true, 2.0},
        {u"\t\r\n\v\f 3", true, 3.0},
        {u"\u30002", false, 0.0},
        {u"+7x", true, 7.0},
        {u".5", true, 0.5},
        {u"5.", true, 5.0},
        {u"-.", false, 0.0},
        {u"+", false, 0.0},
        {u"e5", false, 0.0},
        {u"1e", true, 1.0},
        {u"1e+", true, 1.0},
        {u"2E-2", true, 0.02},
        {u"1e+2e3", true, 100.0},
        {u"0x10", true, 0.0},
        {u"1,5", true, 1.0},
        {u"1 5", true, 1.0},
        {u"0.1", true, 0.1},
        {u"\uff11", false, 0.0},
        {u"1\u00b2", true, 1.0},
        {u"1e400", true, HUGE_VAL},
        {u"-1e400", true, -HUGE_VAL},
        {u"123456789e305", true, HUGE_VAL},
        {u"1e-400", true, 0.0},
        {u"-0.000001e-400", true, -0.0},
        {u"0.0000001e-300", true, 1e-307},
        {u"0e99999999999", true, 0.0},
        {u"1e-310", true, 1e-310},
    };
    // Only ASCII white space is skipped (not U+3000), nan, inf and hex forms are not read, and a
    // dangling exponent is dropped, so "1e+" reads 1 and "0x10" reads only its 0. Overflow gives
    // ±HUGE_VAL, underflow a zero keeping its sign, and 1e-310 stays subnormal.
    for (const Case& c : cases) {
        SCOPED_TRACE(narrow(c.text));
        double v = 99.0;
        EXPECT_EQ(qoWide_read_double(c.text, &v), c.read);
        EXPECT_EQ(v, c.value);
        EXPECT_EQ(std::signbit(v), std::signbit(c.value));
    }
    // A null text fails and still sets the output to 0; a null output fails.
    double v = 99.0;
    EXPECT_FALSE(qoWide_read_double(nullptr, &v));
    EXPECT_EQ(v, 0.0);
    EXPECT_FALSE(qoWide_read_double(u"1", nullptr));
}

TEST(TextNumber, WidensAsciiCutToFitAndAlwaysTerminated) {
    char16_t out[8];
    // The size counts the terminator: "version" into 4 units keeps 3 letters plus 0, and size 0
    // leaves the buffer untouched.
    EXPECT_EQ(qoWide_from_ascii(out, 8, "1.25"), 4);
    EXPECT_EQ(std::u16string(out), u"1.25");
    EXPECT_EQ(qoWide_from_ascii(out, 4, "version"), 3);
    EXPECT_EQ(std::u16string(out), u"ver");
    EXPECT_EQ(qoWide_from_ascii(out, 1, "x"), 0);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(qoWide_from_ascii(out, 8, nullptr), 0);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(qoWide_from_ascii(out, 8, "\xe9"), 1) << "a byte above ASCII keeps its code";
    EXPECT_EQ(out[0], u'\u00e9');
    out[0] = u'z';
    EXPECT_EQ(qoWide_from_ascii(out, 0, "x"), 0);
    EXPECT_EQ(out[0], u'z') << "no room: nothing is written";
    EXPECT_EQ(qoWide_from_ascii(nullptr, 8, "x"), 0);
}

} // namespace
