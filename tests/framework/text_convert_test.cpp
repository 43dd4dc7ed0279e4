/*
 * Tests the text converters between the CP932 code page, UTF-16 and UTF-8, plus the text holder
 * and the memory and string copy helpers. Small wrappers call each converter, check its reported
 * length against the zero-terminated result, free the output with std::free and return the text,
 * so table-driven tests can compare expected and actual as hex strings under a SCOPED_TRACE naming
 * the case. Decoding tables cover the substitution rules for input that cannot be mapped, and
 * exhaustive loops check round trips over every single byte and every lead and trail pair.
 * Error-path tests expect outputs cleared to null and zero, and some expect a recorded error text.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "error_capture.h"
#include "framework/base/text.h"

using rztest::FirstErrorBuffer;

namespace {

using Units = std::u16string;

// Bytes as two-digit hex with a trailing space, e.g. "\x82\xA0" gives "82 A0 ", so a failed
// comparison shows the bytes; the 4-byte buffer fits two digits, the space and the terminator.
std::string hex(const std::string& s) {
    std::string out;
    char b[4];
    for (unsigned char c : s) {
        std::snprintf(b, sizeof b, "%02X ", c);
        out += b;
    }
    return out;
}

std::string hex16(const Units& s) {
    std::string out;
    char b[8];
    for (char16_t c : s) {
        std::snprintf(b, sizeof b, "%04X ", static_cast<unsigned>(c));
        out += b;
    }
    return out;
}

Units acp_to_wide(const std::string& bytes, int* length = nullptr) {
    char16_t* out = nullptr;
    int len = -1;
    EXPECT_TRUE(qoText_acp_to_wide(bytes.c_str(), &out, &len));
    // A null output is taken as empty text, so the empty cases compare equal whether or not the
    // converter allocates.
    Units r = out ? Units(out) : Units();
    // The reported length must equal the units before the first zero, so a count that includes the
    // terminator fails here.
    EXPECT_EQ(len, static_cast<int>(r.size()));
    if (length) *length = len;
    std::free(out);
    return r;
}

std::string wide_to_acp(const Units& text) {
    char* out = nullptr;
    int len = -1;
    EXPECT_TRUE(qoText_wide_to_acp(text.c_str(), &out, &len));
    std::string r = out ? std::string(out) : std::string();
    EXPECT_EQ(len, static_cast<int>(r.size()));
    std::free(out);
    return r;
}

Units utf8_to_wide(const std::string& bytes) {
    char16_t* out = nullptr;
    // This converter reports no length, so only the text is checked.
    EXPECT_TRUE(qoText_utf8_to_wide(bytes.c_str(), &out));
    Units r = out ? Units(out) : Units();
    std::free(out);
    return r;
}

std::string wide_to_utf8(const Units& text) {
    char* out = nullptr;
    int len = -1;
    EXPECT_TRUE(qoText_wide_to_utf8(text.c_str(), &out, &len));
    std::string r = out ? std::string(out) : std::string();
    EXPECT_EQ(len, static_cast<int>(r.size()));
    std::free(out);
    return r;
}

struct AcpCase {
    const char* why;
    std::string bytes;
    Units wide;
};

// Unmappable input never fails: an unassigned pair, or a lead byte with no trail, becomes U+30FB,
// the same unit that 81 45 decodes to. A lead before a byte that cannot trail it gives U+30FB and
// that byte is decoded afresh, so "\x81\x20" gives U+30FB then a space. A lead followed by a byte
// that could itself lead pairs with it, so 81 82 is one character and A0 stands alone.
const AcpCase k_acp_to_wide[] = {
    {"hiragana a", "\x82\xA0", u"\u3042"},
    {"katakana so, trail byte is a backslash", "\x83\x5C", u"\u30BD"},
    {"wave dash maps to the fullwidth tilde", "\x81\x60", u"\uFF5E"},
    {"NEC special row", "\x87\x40", u"\u2460"},
    {"IBM extension", "\xFA\x40", u"\u2170"},
    {"user-defined area", "\xF0\x40", u"\uE000"},
    {"half-width katakana", "\xB6", u"\uFF76"},
    {"unassigned pair is one middle dot", "\x85\x40", u"\u30FB"},
    {"unassigned pair between letters", "a\x85\x40z", u"a\u30FBz"},
    {"lead byte before the terminator", "\x81", u"\u30FB"},
    {"lead byte after text before the terminator", "ab\x81", u"ab\u30FB"},
    {"lead byte before a non-trail byte: the byte is read again", "\x81\x20", u"\u30FB "},
    {"lead byte before 7F",
     "A\x81\x7F"
     "B",
     u"A\u30FB\x7F"
     u"B"},
    {"a lead takes a trail that could itself lead", "\x81\x82\xA0", u"\u2260\uF8F0"},
    // The code page's own table gives these single bytes characters of their own.
    {"single bytes 80, A0, FD to FF", "\x80\xA0\xFD\xFE\xFF", u"\u0080\uF8F0\uF8F1\uF8F2\uF8F3"},
    {"single bytes between pairs", "\x82\xA0\x80\x82\xA0\xFF", u"\u3042\u0080\u3042\uF8F3"},
    {"backslash and tilde stay ASCII", "\\~", u"\\~"},
    {"the middle dot itself", "\x81\x45", u"\u30FB"},
    {"empty", "", u""},
};

TEST(CodePageToWide, DecodesCp932AndSubstitutesWhatItCannot) {
    for (const auto& c : k_acp_to_wide) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(hex16(acp_to_wide(c.bytes)), hex16(c.wide));
    }
}

struct WideCase {
    const char* why;
    Units wide;
    std::string bytes;
};

// Each character without a CP932 form gives one '?': a valid surrogate pair counts as one and each
// lone surrogate as one, so D800 D83D DE00 gives two marks. U+301C and U+FF5E both encode as 81
// 60, which decodes back as U+FF5E.
const WideCase k_wide_to_acp[] = {
    {"ASCII and hiragana", u"A\u3042", "A\x82\xA0"},
    {"e acute has no CP932 form", u"\u00E9", "?"},
    {"a pair outside the BMP is one question mark", u"x\U0001F600y", "x?y"},
    {"wave dash goes to 81 60", u"\u301C", "\x81\x60"},
    {"fullwidth tilde goes to 81 60", u"\uFF5E", "\x81\x60"},
    {"lone high surrogate",
     u"a\xD800"
     u"b",
     "a?b"},
    {"lone low surrogate",
     u"\xDC00"
     u"b",
     "?b"},
    {"high surrogate at the end", u"a\xDBFF", "a?"},
    {"two high surrogates then a low: one lone, one pair", u"\xD800\xD83D\xDE00", "??"},
    {"half-width katakana", u"\uFF76", "\xB6"},
    {"the single-byte characters of 80, A0, FD to FF", u"a\u0080\uF8F0\uF8F1\uF8F2\uF8F3z",
     "a\x80\xA0\xFD\xFE\xFFz"},
    {"empty", u"", ""},
};

TEST(WideToCodePage, EncodesCp932AndUsesAQuestionMarkForTheRest) {
    for (const auto& c : k_wide_to_acp) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(hex(wide_to_acp(c.wide)), hex(c.bytes));
    }
}

TEST(WideToCodePage, EveryDecodableSingleByteSurvivesARoundTrip) {
    // Byte 0 is skipped because it ends the C string. Each byte sits between 'n' and 'm'; since
    // 'm' lies in the trail range, a lead byte here would pair with it instead of standing alone.
    for (int b = 1; b < 256; b++) {
        // Lead bytes alone are not characters.
        if ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) continue;
        const std::string name = std::string("n") + static_cast<char>(b) + "m";
        EXPECT_EQ(hex(wide_to_acp(acp_to_wide(name))), hex(name)) << b;
    }
}

// Inclusive at both ends.
bool in(int code, int lo, int hi) {
    return code >= lo && code <= hi;
}

// CP932 holds some characters twice; encoding gives one canonical form of each.
bool is_listed_duplicate(int code) {
    // Codes are lead * 256 + trail as the round-trip test builds them, e.g. bytes 87 90 give
    // 0x8790.
    return in(code, 0x8790, 0x8792) || in(code, 0x8795, 0x8797) || in(code, 0x879A, 0x879C) ||
           in(code, 0xED40, 0xEEFC) || in(code, 0xFA4A, 0xFA54) || in(code, 0xFA58, 0xFA5B);
}

TEST(CodePageRoundTrip, EveryMappedCharacterComesBackButTheListedDuplicates) {
    // Inputs are every non-lead byte from 01 to FF and every lead with every trail from 40 to FC
    // except 7F; each must decode to exactly one unit.
    std::vector<std::string> inputs;
    for (int b = 1; b < 0x100; b++)
        if (!qoSjis_is_lead(static_cast<uint8_t>(b))) inputs.push_back(std::string(1, static_cast<char>(b)));
    for (int lead = 0x81; lead <= 0xFC; lead++) {
        if (!qoSjis_is_lead(static_cast<uint8_t>(lead))) continue;
        for (int trail = 0x40; trail <= 0xFC; trail++) {
            if (trail == 0x7F) continue;
            inputs.push_back(std::string{static_cast<char>(lead), static_cast<char>(trail)});
        }
    }
    int mapped = 0, duplicates = 0;
    for (const auto& bytes : inputs) {
        Units w = acp_to_wide(bytes);
        ASSERT_EQ(w.size(), 1u) << hex(bytes);
        // U+30FB from anything but 81 45 is the substitute for an unassigned code, so it is
        // skipped rather than counted.
        if (w[0] == 0x30FB && bytes != "\x81\x45") continue; // not mapped
        mapped++;
        std::string back = wide_to_acp(w);
        // When encoding gives other bytes, the input must be in a listed range and the bytes
        // chosen instead must decode to the same unit.
        if (back == bytes) continue;
        // e.g. the pair 87 90 gives 0x8790; a single byte keeps its own value.
        int code = bytes.size() == 2 ? static_cast<uint8_t>(bytes[0]) * 256 + static_cast<uint8_t>(bytes[1])
                                     : static_cast<uint8_t>(bytes[0]);
        EXPECT_TRUE(is_listed_duplicate(code)) << hex(bytes) << "-> " << hex16(w) << "-> " << hex(back);
        EXPECT_EQ(hex16(acp_to_wide(back)), hex16(w)) << "the canonical form is the same character";
        duplicates++;
    }
    // JIS X 0208, the NEC and IBM rows, the user-defined area and the single bytes.
    EXPECT_GT(mapped, 9000);
    // Both counts are lower bounds, so losing whole rows from the mapping, or no longer encoding
    // the duplicates to another form, fails here.
    EXPECT_GT(duplicates, 300);
}

struct Utf8Case {
    const char* why;
    std::string bytes;
    Units wide;
};

// A valid start of a sequence cut short by the end or by a byte that cannot continue it gives one
// U+FFFD, and the stopping byte is read again, as in "\xE3\x81" "A". Bytes that cannot start or
// continue a valid sequence here (overlong, surrogate, above U+10FFFF, F5 to FF, stray
// continuations) each give their own U+FFFD, so C0 80 gives two and F4 90 80 80 gives four.
const Utf8Case k_utf8_to_wide[] = {
    {"row 0 edges", "\x01\x7F", u"\x01\x7F"},
    {"row 1 edges", "\xC2\x80\xDF\xBF", u"\u0080\u07FF"},
    {"row 2 edges", "\xE0\xA0\x80\xE0\xBF\xBF", u"\u0800\u0FFF"},
    {"row 3 edges", "\xE1\x80\x80\xEC\xBF\xBF", u"\u1000\uCFFF"},
    {"row 4 edges", "\xED\x80\x80\xED\x9F\xBF", u"\uD000\uD7FF"},
    {"row 5 edges", "\xEE\x80\x80\xEE\xBF\xBF", u"\uE000\uEFFF"},
    {"rows 6 and 7", "\xEF\x80\x80\xEF\xA3\xBF\xEF\xA4\x80\xEF\xBF\xBF", u"\uF000\uF8FF\uF900\uFFFF"},
    {"row 8 edges", "\xF0\x90\x80\x80\xF0\xBF\xBF\xBF", u"\U00010000\U0003FFFF"},
    {"rows 9 to 11", "\xF1\x80\x80\x80\xF3\xAF\xBF\xBF\xF3\xB0\x80\x80", u"\U00040000\U000EFFFF\U000F0000"},
    {"row 12 edges", "\xF4\x80\x80\x80\xF4\x8F\xBF\xBF", u"\U00100000\U0010FFFF"},
    {"overlong C0 80", "\xC0\x80", u"\uFFFD\uFFFD"},
    {"encoded surrogate ED A0 80", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
    {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"overlong E0 80 80", "\xE0\x80\x80", u"\uFFFD\uFFFD\uFFFD"},
    {"cut three-byte sequence at the end", "a\xE3\x81", u"a\uFFFD"},
    {"cut three-byte sequence before a letter",
     "\xE3\x81"
     "A",
     u"\uFFFD"
     u"A"},
    {"cut four-byte sequence", "\xF0\x9F\x98", u"\uFFFD"},
    {"stray continuation bytes", "\x80\xBF", u"\uFFFD\uFFFD"},
    {"bytes never used", "\xF5\xFF", u"\uFFFD\uFFFD"},
    {"a long ASCII run then a pair", "abcdefghijklmnop\xF0\x9F\x98\x80", u"abcdefghijklmnop\U0001F600"},
};

TEST(Utf8ToWide, DecodesEveryRowAndReplacesEachBrokenPart) {
    for (const auto& c : k_utf8_to_wide) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(hex16(utf8_to_wide(c.bytes)), hex16(c.wide));
    }
}

TEST(WideToUtf8, EncodesBoundariesAndReplacesLoneSurrogates) {
    // Lone surrogates of either kind, and a low unit before a high one, each become U+FFFD,
    // written as EF BF BD.
    const WideCase cases[] = {
        {"one-byte edge", u"\x7F", "\x7F"},
        {"two-byte edges", u"\u0080\u07FF", "\xC2\x80\xDF\xBF"},
        {"three-byte edges", u"\u0800\uFFFF", "\xE0\xA0\x80\xEF\xBF\xBF"},
        {"pair", u"\U0001F600", "\xF0\x9F\x98\x80"},
        {"highest pair", u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
        {"lone high", u"a\xD800", "a\xEF\xBF\xBD"},
        {"lone low",
         u"\xDFFF"
         u"b",
         "\xEF\xBF\xBD"
         "b"},
        {"reversed pair", u"\xDE00\xD83D", "\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(hex(wide_to_utf8(c.wide)), hex(c.bytes));
    }
}

TEST(Converters, ChainThroughUtf16BetweenTheCodePageAndUtf8) {
    char* out = nullptr;
    int len = -1;
    // A 82 A0 85 40 passes through UTF-16 as A, U+3042 and the substitute U+30FB, which UTF-8
    // writes in 1 + 3 + 3 = 7 bytes.
    ASSERT_TRUE(qoText_acp_to_utf8("A\x82\xA0\x85\x40", &out, &len));
    EXPECT_EQ(hex(out), hex("A\xE3\x81\x82\xE3\x83\xBB"));
    EXPECT_EQ(len, 7);
    std::free(out);
    // Back the other way: U+3042 encodes as 82 A0, é has no CP932 form and FF first becomes
    // U+FFFD, so two '?' and 4 bytes.
    ASSERT_TRUE(qoText_utf8_to_acp("\xE3\x81\x82\xC3\xA9\xFF", &out, &len));
    EXPECT_EQ(hex(out), hex("\x82\xA0??"));
    EXPECT_EQ(len, 4);
    std::free(out);
}

TEST(Converters, FailOnlyOnANullTextAndClearTheOutputsFirst) {
    // Outputs start as non-null junk and the length as 99, so each check shows that a failing call
    // still sets them to null and 0.
    char16_t* w = reinterpret_cast<char16_t*>(0x1);
    char* n = reinterpret_cast<char*>(0x1);
    int len = 99;
    EXPECT_FALSE(qoText_acp_to_wide(nullptr, &w, &len));
    EXPECT_EQ(w, nullptr);
    EXPECT_EQ(len, 0);
    n = reinterpret_cast<char*>(0x1);
    len = 99;
    EXPECT_FALSE(qoText_wide_to_acp(nullptr, &n, &len));
    EXPECT_EQ(n, nullptr);
    EXPECT_EQ(len, 0);
    w = reinterpret_cast<char16_t*>(0x1);
    EXPECT_FALSE(qoText_utf8_to_wide(nullptr, &w));
    EXPECT_EQ(w, nullptr);
    n = reinterpret_cast<char*>(0x1);
    EXPECT_FALSE(qoText_wide_to_utf8(nullptr, &n, nullptr));
    EXPECT_EQ(n, nullptr);
    EXPECT_FALSE(qoText_acp_to_utf8(nullptr, &n, nullptr));
    EXPECT_FALSE(qoText_utf8_to_acp(nullptr, &n, nullptr));
    // A null output pointer is refused too, even with valid text.
    EXPECT_FALSE(qoText_acp_to_wide("x", nullptr, nullptr));
}

TEST(Converters, LengthFormsStopAtTheGivenLengthOrAZero) {
    char16_t* w = nullptr;
    int len = -1;
    // Only 3 bytes are read: 82 A0 is one character and the lone lead 82 at the limit becomes
    // U+30FB, as a lead before the terminator does.
    ASSERT_TRUE(qoText_acp_to_wide_n("\x82\xA0\x82\xA2", 3, &w, &len));
    EXPECT_EQ(hex16(Units(w)), hex16(u"\u3042\u30FB")) << "the cut pair is a lead before the end";
    std::free(w);
    // A zero byte inside the given length still ends the text, so the length is 2, not 5.
    ASSERT_TRUE(qoText_utf8_to_wide_n("ab\0cd", 5, &w, &len));
    EXPECT_EQ(Units(w), u"ab");
    EXPECT_EQ(len, 2);
    std::free(w);
    char* n = nullptr;
    const char16_t units[] = {u'x', 0xD83D, 0xDE00};
    // Length 2 takes x and the high surrogate only, which is then lone and becomes EF BF BD.
    ASSERT_TRUE(qoText_wide_to_utf8_n(units, 2, &n, &len));
    EXPECT_EQ(hex(n), hex("x\xEF\xBF\xBD")) << "the pair cut by the length is a lone surrogate";
    std::free(n);
}

TEST(Utf8CodeToWide, ReadsTheCodesBytesAsUtf8) {
    char16_t u = 0;
    // As the cases show, the int's bytes from the highest non-zero one down are read as the UTF-8
    // sequence: 0xC3A9 is C3 A9, which is U+00E9.
    ASSERT_TRUE(qoText_utf8_code_to_wide(0xC3A9, &u));
    EXPECT_EQ(u, 0x00E9);
    ASSERT_TRUE(qoText_utf8_code_to_wide(0x41, &u));
    EXPECT_EQ(u, u'A');
    // The four-byte code does not fit a positive int, hence the cast; only the first unit of the
    // pair comes back.
    ASSERT_TRUE(qoText_utf8_code_to_wide(static_cast<int>(0xF09F9880u), &u));
    EXPECT_EQ(u, 0xD83D) << "the first unit of the pair";
    ASSERT_TRUE(qoText_utf8_code_to_wide(0xC0, &u));
    EXPECT_EQ(u, 0xFFFD);
    // Zero is refused, and so is a null output.
    EXPECT_FALSE(qoText_utf8_code_to_wide(0, &u));
    EXPECT_FALSE(qoText_utf8_code_to_wide(0x41, nullptr));
}

TEST(Converters, TwoThreadsConvertAtOnceWithTheirOwnHandles) {
    // Each thread converts 2000 distinct strings and back; seeds 1 and 2 keep the numbers of the
    // two threads apart. 85 40 is unmapped, decodes to U+30FB and encodes back as 81 45, so that
    // is the expected tail.
    auto work = [](int seed, bool* ok) {
        *ok = true;
        for (int i = 0; i < 2000 && *ok; i++) {
            std::string sj = "\x82\xA0\x83\x5C" + std::to_string(seed * 100000 + i) + "\x85\x40";
            char16_t* w = nullptr;
            char* back = nullptr;
            if (!qoText_acp_to_wide(sj.c_str(), &w, nullptr) || !qoText_wide_to_acp(w, &back, nullptr))
                *ok = false;
            else if (std::string(back) != "\x82\xA0\x83\x5C" + std::to_string(seed * 100000 + i) + "\x81\x45")
                *ok = false;
            std::free(w);
            std::free(back);
        }
    };
    bool ok1 = false, ok2 = false;
    // Each thread writes only its own flag, and both threads are joined before the flags are read.
    std::thread t1(work, 1, &ok1), t2(work, 2, &ok2);
    t1.join();
    t2.join();
    EXPECT_TRUE(ok1);
    EXPECT_TRUE(ok2);
}

// ---- the text holder ----------------------------------------------------------------------

TEST(TextHolder, SetWideAfterSetAcpKeepsOnlyTheNarrowCopy) {
    // The holder keeps only the converted form: after set_acp it holds wide text and no narrow
    // text, and after set_wide it holds the CP932 bytes and no wide text.
    qoTextHolder h;
    EXPECT_EQ(h.get_wide(), nullptr);
    ASSERT_TRUE(h.set_acp("\x82\xA0z"));
    EXPECT_EQ(Units(h.get_wide()), u"\u3042z");
    EXPECT_EQ(h.get_narrow(), nullptr);
    ASSERT_TRUE(h.set_wide(u"\u30BD!"));
    EXPECT_EQ(h.get_wide(), nullptr);
    EXPECT_STREQ(h.get_narrow(), "\x83\x5C!");
}

TEST(TextHolder, AcceptsItsOwnTextsAsTheNewText) {
    qoTextHolder h;
    ASSERT_TRUE(h.set_utf8("\xE3\x81\x82-b"));
    // Passing the holder's current text back in succeeds and converts correctly.
    ASSERT_TRUE(h.set_wide(h.get_wide()));
    EXPECT_STREQ(h.get_narrow(), "\x82\xA0-b");
    ASSERT_TRUE(h.set_acp(h.get_narrow()));
    EXPECT_EQ(Units(h.get_wide()), u"\u3042-b");
    ASSERT_TRUE(h.set_wide(h.get_wide()));
    ASSERT_TRUE(h.set_utf8(h.get_narrow())) << "CP932 bytes read as UTF-8 are replaced, not refused";
    // 82 and A0 are each a stray continuation byte in UTF-8, so each becomes U+FFFD while "-b"
    // passes through.
    EXPECT_EQ(Units(h.get_wide()), u"\uFFFD\uFFFD-b");
}

TEST(TextHolder, RefusesNullAndReleasesEverything) {
    qoTextHolder h;
    // Every setter refuses null text; release then drops both forms.
    EXPECT_FALSE(h.set_acp(nullptr));
    EXPECT_FALSE(h.set_utf8(nullptr));
    EXPECT_FALSE(h.set_wide(nullptr));
    ASSERT_TRUE(h.set_acp("x"));
    h.release();
    EXPECT_EQ(h.get_wide(), nullptr);
    EXPECT_EQ(h.get_narrow(), nullptr);
}

// ---- memory and copies --------------------------------------------------------------------

TEST(Memory, ZeroAllocRefusesSizeZeroAndRecordsIt) {
    FirstErrorBuffer err;
    char* p = reinterpret_cast<char*>(0x1);
    // Size 0 records "** qoMEM-z **" and a negative size "** qoMEM **"; p starts as junk to show
    // that it is nulled on failure.
    EXPECT_FALSE(qoMem_zero_alloc(&p, 0));
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(err.text(), "** qoMEM-z **");
    err.reset();
    EXPECT_FALSE(qoMem_zero_alloc(&p, -5));
    EXPECT_EQ(err.text(), "** qoMEM **");
    // A one-byte block comes back zeroed; freeing nulls the holder, so a second free finds nothing
    // and fails.
    ASSERT_TRUE(qoMem_zero_alloc(&p, 1));
    EXPECT_EQ(p[0], 0);
    EXPECT_TRUE(qoMem_free(&p));
    EXPECT_EQ(p, nullptr);
    EXPECT_FALSE(qoMem_free(&p)) << "the block is already gone";
    EXPECT_FALSE(qoMem_free(static_cast<void**>(nullptr)));
}

TEST(Memory, ZeroFillsAndFreesHolders) {
    char buf[4] = {1, 2, 3, 4};
    // Only the first 3 bytes are cleared; a size of 0 succeeds without writing, while a null
    // buffer fails.
    EXPECT_TRUE(qoMem_zero(buf, 3));
    EXPECT_EQ(std::vector<char>(buf, buf + 4), (std::vector<char>{0, 0, 0, 4}));
    EXPECT_TRUE(qoMem_zero(buf, 0));
    EXPECT_FALSE(qoMem_zero(nullptr, 1));
    char* s = nullptr;
    EXPECT_FALSE(qoBuf_free(&s));
    ASSERT_TRUE(qoStr_dup(&s, "abc"));
    EXPECT_TRUE(qoBuf_free(&s));
    EXPECT_EQ(s, nullptr);
}

TEST(Copies, StrDupOfEmptyLeavesTheHolderEmptyAndOfNullRecords) {
    FirstErrorBuffer err;
    char* s = nullptr;
    // Duplicating empty text succeeds without allocating, leaving the holder null and recording
    // nothing; only a null source records an error.
    EXPECT_TRUE(qoStr_dup(&s, ""));
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(err.text(), "");
    EXPECT_FALSE(qoStr_dup(&s, nullptr));
    EXPECT_EQ(err.text(), "** qoSTR-z **");
    ASSERT_TRUE(qoStr_dup(&s, "x\x82\xA0"));
    EXPECT_STREQ(s, "x\x82\xA0");
    qoStr_free(&s);
    EXPECT_EQ(s, nullptr);
}

TEST(Copies, WideDupCopyAndSize) {
    char16_t* w = nullptr;
    ASSERT_TRUE(qoWide_dup(&w, u"ab\u3042"));
    EXPECT_EQ(Units(w), u"ab\u3042");
    // The byte size is 3 units * 2 bytes = 6, without the terminator; null text gives 0.
    EXPECT_EQ(qoWide_get_byte_size(w), 6);
    EXPECT_EQ(qoWide_get_byte_size(nullptr), 0);
    char16_t buf[4] = {9, 9, 9, 9};
    EXPECT_TRUE(qoWide_copy(buf, w));
    // Comparing all 4 units, including the slot that held 9, shows the terminator was copied.
    EXPECT_EQ(Units(buf, 4), Units(u"ab\u3042", 4)) << "terminator copied";
    std::free(w);
    EXPECT_FALSE(qoWide_dup(&w, nullptr));
    EXPECT_EQ(w, nullptr);
}

TEST(Copies, DiffersTreatsNullsAndSamePointers) {
    const char* a = "abc";
    struct {
        const char* x;
        const char* y;
        bool differs;
    } cases[] = {{nullptr, nullptr, false}, {a, a, false},         {a, nullptr, true}, {nullptr, a, true},
                 {"abc", "abd", true},      {"abc", "abc", false}, {"", "", false},    {"ab", "abc", true}};
    // Each case runs for narrow and wide text: two nulls or the same pointer are equal, null
    // against text differs, and otherwise contents and length decide.
    for (const auto& c : cases) {
        EXPECT_EQ(qoStr_differs(c.x, c.y), c.differs)
            << (c.x ? c.x : "null") << " / " << (c.y ? c.y : "null");
        // ASCII bytes widened one to one give the same wide text.
        Units wx = c.x ? Units(c.x, c.x + std::strlen(c.x)) : Units();
        Units wy = c.y ? Units(c.y, c.y + std::strlen(c.y)) : Units();
        EXPECT_EQ(qoWide_differs(c.x ? wx.c_str() : nullptr, c.y ? wy.c_str() : nullptr), c.differs);
    }
}

TEST(Copies, SameAsciiNocaseFoldsOnlyLatinCapitals) {
    struct {
        const char16_t* x;
        const char16_t* y;
        bool same;
    } cases[] = {{u"wav", u"WAV", true},  {u"RzVoice", u"rzvoice", true},
                 {u"ogg", u"og", false},  {u"og", u"ogg", false},
                 {u"", u"", true},        {u"\u00C9", u"\u00E9", false},
                 {u"[", u"{", false},     {nullptr, u"wav", false},
                 {u"wav", nullptr, false}};
    // Only A to Z fold to a to z: '[' and '{' differ by the same 0x20 but are not letters, É and é
    // stay different, lengths must match, and a null on either side never matches.
    for (const auto& c : cases)
        EXPECT_EQ(qoWide_same_ascii_nocase(c.x, c.y), c.same);
}

TEST(Copies, CopyUntilDotCopiesTheStemAndTerminatesOnFailure) {
    struct {
        const char* src;
        int size;
        bool ok;
        const char* dst;
    } cases[] = {
        {"voice.rzvoice", 16, true, "voice"},
        {"voice", 16, true, "voice"},
        {".hidden", 16, false, ""},
        {"", 16, false, ""},
        {"abcd.e", 5, true, "abcd"},
        {"abcde.f", 5, false, ""},
        {"abcdef", 5, false, ""},
        {"a.b.c", 2, true, "a"},
    };
    // size is the room in dst including the terminator: "abcd.e" needs 4 + 1 = 5 and fits,
    // "abcde.f" needs 6 and fails. An empty stem also fails, and copying stops at the first dot,
    // so "a.b.c" gives "a".
    for (const auto& c : cases) {
        char dst[16];
        // dst is filled with 'Z', so EXPECT_STREQ passes only if a terminator was written,
        // including on failure, where dst is left empty.
        std::memset(dst, 'Z', sizeof dst);
        EXPECT_EQ(qoStr_copy_until_dot(dst, c.src, c.size), c.ok) << c.src << " into " << c.size;
        EXPECT_STREQ(dst, c.dst) << c.src;
    }
    char one = 'Z';
    // With room for one byte even a one-letter stem does not fit, yet that byte is still set to 0.
    EXPECT_FALSE(qoStr_copy_until_dot(&one, "a", 1));
    EXPECT_EQ(one, 0);
}

} // namespace
