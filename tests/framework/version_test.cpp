/*
 * Checks the short version text, which is the major part, a dot, the minor and build written side
 * by side, then " d", or "-.-- d" when all three are zero. It also checks that buffers which are
 * too small, null or zero-sized are refused. Last, it checks that the program's parts, packed
 * number, text and build date agree with each other.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "framework/base/version.h"

namespace {

TEST(VersionText, FormatsMajorDotMinorAndBuildThenD) {
    struct Case {
        int major, minor, build;
        const char* text;
    };
    const Case cases[] = {
        {0, 0, 0, "-.-- d"}, {0, 9, 4, "0.94 d"},   {1, 2, 3, "1.23 d"},
        {0, 0, 1, "0.01 d"}, {10, 0, 0, "10.00 d"}, {1, 12, 34, "1.1234 d"},
    };
    for (const Case& c : cases) {
        char out[32];
        // Filling with 'z' makes a missing terminator show up as a failed string comparison.
        std::memset(out, 'z', sizeof out);
        ASSERT_TRUE(qoApp_format_version_text(c.major, c.minor, c.build, out, sizeof out));
        EXPECT_STREQ(out, c.text);
    }
}

TEST(VersionText, RefusesABufferThatCannotHoldIt) {
    char out[6] = {'z', 'z', 'z', 'z', 'z', 'z'};
    // A refused buffer is left holding an empty string, not a cut text.
    EXPECT_FALSE(qoApp_format_version_text(0, 9, 4, out, sizeof out)) << "\"0.94 d\" needs 7 bytes";
    EXPECT_STREQ(out, "");
    char seven[7];
    EXPECT_TRUE(qoApp_format_version_text(0, 9, 4, seven, sizeof seven));
    EXPECT_FALSE(qoApp_format_version_text(0, 9, 4, nullptr, 10));
    EXPECT_FALSE(qoApp_format_version_text(0, 9, 4, seven, 0));
}

TEST(VersionText, TheProgramsTextAndNumberComeFromTheProjectVersion) {
    int a = -1, b = -1, c = -1, d = -1;
    qoApp_version_parts(&a, &b, &c, &d);
    EXPECT_TRUE(a > 0 || b > 0 || c > 0) << "the project carries a version";
    int ma = -1, mi = -1, bu = -1;
    EXPECT_EQ(qoApp_version_number(&ma, &mi, &bu), a * 1000 + b * 100 + c * 10 + d);
    EXPECT_EQ(qoApp_version_number(nullptr, nullptr, nullptr), a * 1000 + b * 100 + c * 10 + d);
    EXPECT_EQ(ma, a);
    EXPECT_EQ(mi, b);
    EXPECT_EQ(bu, c);
    char expected[32], out[32];
    // The expected text is built from the reported parts with the same layout, so the check holds
    // for any project version.
    std::snprintf(expected, sizeof expected, "%d.%d%d d", a, b, c);
    ASSERT_TRUE(qoApp_get_version_text(out, sizeof out));
    EXPECT_STREQ(out, expected);
}

TEST(VersionText, TheBuildDateReadsAsMonthDayYear) {
    const std::string date = qoApp_build_date_text();
    char month[4] = {};
    int day = 0, year = 0;
    ASSERT_EQ(std::sscanf(date.c_str(), "%3s %d %d", month, &day, &year), 3) << date;
    const std::string months = "JanFebMarAprMayJunJulAugSepOctNovDec";
    const size_t at = months.find(month);
    // Requiring the match index to be a multiple of 3 stops a string such as "anF", which
    // straddles two names, from passing as a month.
    EXPECT_TRUE(at != std::string::npos && at % 3 == 0) << date;
    EXPECT_TRUE(day >= 1 && day <= 31) << date;
    EXPECT_GE(year, 2020) << date;
}

} // namespace
