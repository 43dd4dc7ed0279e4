/*
 * Checks the text-walking functions for two multibyte encodings: the qoSjis_ one, where a lead
 * byte takes the next byte as its trail, and UTF-8, where ill-formed sequences are refused. It
 * also checks a last-character search that follows the global text mode, and rewriting a UTF-8
 * file in reverse. Each case copies its input into an Exact buffer sized to the bytes, plus the
 * terminator when asked, so reading past the data leaves the allocation. Table-driven cases
 * compare both the returned flag and the output parameters. TextModeTest saves and restores the
 * global mode so that no test sees another's setting.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "framework/base/desc.h"
#include "framework/base/text.h"
#include "temp_dir.h"

namespace {

// A heap copy of the bytes with no slack after them, so that a read past the end is caught.
struct Exact {
    std::unique_ptr<char[]> p;
    explicit Exact(const std::string& bytes, bool terminate = true) {
        // n counts a terminator only when terminate is set. An empty string with no terminator
        // gives n of 0, and one byte is still allocated so that get() is not null.
        size_t n = bytes.size() + (terminate ? 1 : 0);
        p.reset(new char[n == 0 ? 1 : n]);
        std::memcpy(p.get(), bytes.data(), bytes.size());
        if (terminate) p[bytes.size()] = 0;
    }
    char* get() { return p.get(); }
};

TEST(SjisWalk, GetCodeTakesALeadAndItsTrailAsOneCharacter) {
    // A two-byte character is reported as lead*256+trail, so 0x82,0xA0 gives 0x82A0. A lead byte
    // right before the terminator (0x81 here) is read alone as a one-byte code. The empty string
    // reads as code 0 with length 1, so the terminator counts as a character.
    struct {
        std::string text;
        int code, length;
    } cases[] = {
        {"A", 0x41, 1}, {"\x82\xA0", 0x82A0, 2}, {"\x83\x5C", 0x835C, 2}, {"\x81", 0x81, 1},
        {"", 0, 1},     {"\xB6", 0xB6, 1},
    };
    for (const auto& c : cases) {
        Exact t(c.text);
        int code = -1, len = -1;
        ASSERT_TRUE(qoSjis_get_code(&code, t.get(), &len)) << c.text;
        EXPECT_EQ(code, c.code) << c.text;
        EXPECT_EQ(len, c.length) << c.text;
    }
    // With every pointer null the call returns false.
    EXPECT_FALSE(qoSjis_get_code(nullptr, nullptr, nullptr));
}

TEST(SjisWalk, CodeLengthAndPutCodeAgree) {
    // Both functions must accept or refuse each code alike. On acceptance, the length
    // get_code_length reports is the number of bytes put_code writes, lead byte first. 0x4141,
    // 0xA0A0, values above 16 bits and negative codes are all refused.
    struct {
        int code;
        bool ok;
        std::string bytes;
    } cases[] = {
        {0x41, true, "A"},   {0x82A0, true, "\x82\xA0"}, {0xFC4B, true, "\xFC\x4B"}, {0xB6, true, "\xB6"},
        {0x4141, false, ""}, {0xA0A0, false, ""},        {0x10000, false, ""},       {-1, false, ""},
    };
    for (const auto& c : cases) {
        int bytes = -1;
        EXPECT_EQ(qoSjis_get_code_length(c.code, &bytes), c.ok) << std::hex << c.code;
        // Three zeroed bytes give room for the longest accepted code, which is two bytes.
        char out[3] = {};
        EXPECT_EQ(qoSjis_put_code(out, c.code), c.ok) << std::hex << c.code;
        // Bytes are compared only for accepted codes; a refused code's output is not checked.
        if (c.ok) {
            EXPECT_EQ(bytes, static_cast<int>(c.bytes.size()));
            EXPECT_EQ(std::string(out, c.bytes.size()), c.bytes);
        }
    }
    EXPECT_FALSE(qoSjis_put_code(nullptr, 0x41));
}

TEST(SjisWalk, ByteLengthAndDupStopAtTheTerminator) {
    // The byte length leaves out the terminator. A lead byte that stands last before the
    // terminator is counted as one byte, so "ab\x81" gives 3.
    struct {
        std::string text;
        int bytes;
    } cases[] = {{"\x82\xA0\x82\xA2", 4},
                 {"ab\x81", 3},
                 {"", 0},
                 {"\x83\x5C"
                  "a",
                  3}};
    for (const auto& c : cases) {
        Exact t(c.text);
        int n = -1;
        ASSERT_TRUE(qoSjis_get_byte_length(t.get(), &n));
        EXPECT_EQ(n, c.bytes);
        char* d = nullptr;
        ASSERT_TRUE(qoSjis_dup(&d, t.get()));
        EXPECT_EQ(std::string(d), c.text);
        // The duplicate belongs to the caller and is released with std::free.
        std::free(d);
    }
}

TEST(SjisWalk, CopyBoundedNeverSplitsACharacterNorWritesPastTheSize) {
    // size counts the terminator, and the return value is the number of text bytes copied. With
    // size 2 only one byte fits before the terminator, so the two-byte "\x82\xA0" is dropped whole
    // and the result is "". With size 3 it fits, and "abc" at size 3 keeps "ab".
    struct {
        std::string src;
        int size;
        std::string dst;
    } cases[] = {
        {"\x82\xA0", 2, ""},     {"\x82\xA0", 3, "\x82\xA0"},
        {"a\x82\xA0", 3, "a"},   {"abc", 10, "abc"},
        {"abc", 3, "ab"},        {"abc", 1, ""},
        {"ab\x81", 4, "ab\x81"},
    };
    for (const auto& c : cases) {
        Exact src(c.src);
        // dst is exactly size bytes and filled with 'Z', so a missing terminator shows as stray
        // 'Z's or as a read outside the buffer.
        std::unique_ptr<char[]> dst(new char[c.size]);
        std::memset(dst.get(), 'Z', static_cast<size_t>(c.size));
        EXPECT_EQ(qoSjis_copy_bounded(dst.get(), src.get(), c.size), static_cast<int>(c.dst.size())) << c.src;
        EXPECT_EQ(std::string(dst.get()), c.dst);
    }
    // With size 0 not even a terminator may be written; the guard byte must stay 'Z'.
    char guard = 'Z';
    EXPECT_EQ(qoSjis_copy_bounded(&guard, "abc", 0), 0);
    EXPECT_EQ(guard, 'Z') << "size 0 writes nothing";
}

TEST(SjisWalk, CutLineBreaksStopsAtACharacterThatFollowsALead) {
    // Cutting happens at the first CR or LF that stands as a character. In "x\x81\n" the LF is the
    // trail of 0x81, so nothing is cut. "\r\n" becomes "".
    struct {
        std::string in, out;
    } cases[] = {
        {"abc\r\n", "abc"},     {"ab\ncd\n", "ab"},       {"\x82\xA0\r\n", "\x82\xA0"},
        {"x\x81\n", "x\x81\n"}, {"\x83\x5C", "\x83\x5C"}, {"\r\n", ""},
    };
    for (const auto& c : cases) {
        Exact t(c.in);
        qoSjis_cut_line_breaks(t.get());
        EXPECT_EQ(std::string(t.get()), c.out);
    }
}

TEST(SjisWalk, TokensEndAtZeroSeparatorOrLineBreakWithinTheLength) {
    // length is how many bytes the functions may look at. count is the token's byte count, 0 when
    // no token ends within the length. A lead byte takes the next byte with it, so in "\x83,,z"
    // the first comma is a trail and the second one ends the token.
    struct {
        std::string src;
        int length;
        int count;
        std::string token;
    } cases[] = {
        {"abc,def", 7, 3, "abc"},
        {"abc", 3, 0, ""},    // the end is not within the length
        {"abc", 4, 3, "abc"}, // the terminator is
        {",x", 2, 0, ""},     // nothing before the separator
        {"\x82\xA0\r\n", 4, 2, "\x82\xA0"},
        {"\x83,,z", 4, 2, "\x83,"}, // a lead byte takes the next byte with it
        {"ab\x82", 3, 0, ""},       // the trail would lie past the length
        {"ab\x82", 4, 3, "ab\x82"}, // a lead before the terminator stands alone
        {"k\nv", 3, 1, "k"},
    };
    for (const auto& c : cases) {
        // The terminator is added only when length exceeds the text. For "abc" at length 3 the
        // buffer has no terminator, so any read past the length leaves the allocation.
        Exact src(c.src, c.length > static_cast<int>(c.src.size()));
        // A non-null sentinel, so the test sees dup_token set the pointer to nullptr when it finds
        // no token.
        char* d = reinterpret_cast<char*>(0x1);
        EXPECT_EQ(qoSjis_dup_token(&d, src.get(), c.length, ','), c.count) << c.src;
        if (c.count) {
            EXPECT_EQ(std::string(d), c.token);
        } else {
            EXPECT_EQ(d, nullptr);
        }
        std::free(d);
        // Eight bytes hold every token in the table plus its terminator.
        char buf[8];
        EXPECT_EQ(qoSjis_copy_token(buf, sizeof buf, src.get(), c.length, ','), c.count) << c.src;
        if (c.count) {
            EXPECT_EQ(std::string(buf), c.token);
        }
    }
}

TEST(SjisWalk, CopyTokenRefusesATokenLargerThanItsBuffer) {
    // A 3-byte buffer cannot hold "abc" and its terminator. The call returns 0 and leaves an empty
    // string at buf[0]. buf[3], outside the stated size, stays 'Z'. With size 4 the token fits.
    char buf[4];
    std::memset(buf, 'Z', sizeof buf);
    EXPECT_EQ(qoSjis_copy_token(buf, 3, "abc,d", 5, ','), 0);
    EXPECT_EQ(buf[0], 0);
    EXPECT_EQ(buf[3], 'Z');
    EXPECT_EQ(qoSjis_copy_token(buf, 4, "abc,d", 5, ','), 3);
    EXPECT_STREQ(buf, "abc");
}

TEST(Utf8Walk, GetCodeFollowsTheSequenceTable) {
    // The code is the sequence bytes packed first byte highest, not the Unicode scalar, so
    // "\xC3\xA9" gives 0xC3A9. Refused are an overlong form, a surrogate, a sequence above
    // "\xF4\x8F\xBF\xBF", a truncated sequence and a lone continuation byte. The empty string
    // gives code 0 with length 1.
    struct {
        std::string text;
        bool ok;
        int code, length;
    } cases[] = {
        {"", true, 0, 1},
        {"A", true, 0x41, 1},
        {"\xC3\xA9", true, 0xC3A9, 2},
        {"\xEF\xBF\xBF", true, static_cast<int>(0xEFBFBF), 3},
        {"\xEF\x80\x80", true, static_cast<int>(0xEF8080), 3},
        {"\xF4\x8F\xBF\xBF", true, static_cast<int>(0xF48FBFBF), 4},
        {"\xC0\x80", false, 0, 0},
        {"\xED\xA0\x80", false, 0, 0},
        {"\xF4\x90\x80\x80", false, 0, 0},
        {"\xE3\x81", false, 0, 0},
        {"\x80", false, 0, 0},
    };
    for (const auto& c : cases) {
        Exact t(c.text);
        int code = -1, len = -1;
        EXPECT_EQ(qoUtf8_get_code(&code, t.get(), &len), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(code, c.code);
            EXPECT_EQ(len, c.length);
        }
    }
    int len = 0;
    // Text and length pointers are required; only the code pointer may be null.
    EXPECT_FALSE(qoUtf8_get_code(nullptr, nullptr, &len));
    EXPECT_FALSE(qoUtf8_get_code(nullptr, "a", nullptr));
    EXPECT_TRUE(qoUtf8_get_code(nullptr, "a", &len)) << "the code output is optional";
}

TEST(Utf8Walk, ByteLengthCountAndDupRefuseIllFormedText) {
    struct {
        std::string text;
        bool ok;
        int bytes;
    } cases[] = {{"a\xC3\xA9", true, 3}, {"", true, 0}, {"ab\xC0\x80", false, 0}, {"a\xE3\x81", false, 0}};
    for (const auto& c : cases) {
        Exact t(c.text);
        int n = -1;
        EXPECT_EQ(qoUtf8_get_byte_length(t.get(), &n), c.ok) << c.text;
        char* d = nullptr;
        EXPECT_EQ(qoUtf8_dup(&d, t.get()), c.ok);
        if (c.ok) {
            EXPECT_EQ(n, c.bytes);
            EXPECT_EQ(std::string(d), c.text);
        }
        std::free(d);
    }
    struct {
        int max;
        int count;
    } counts[] = {{0, 0}, {1, 1}, {2, 2}, {3, 2}, {4, 3}, {100, 3}};
    Exact t("a\xC3\xA9"
            "b");
    for (const auto& c : counts) {
        int n = -1;
        ASSERT_TRUE(qoUtf8_count_chars(t.get(), &n, c.max));
        EXPECT_EQ(n, c.count) << "characters starting in the first " << c.max << " bytes";
    }
}

TEST(Utf8Walk, CodeLengthAndPutCodeAcceptOnlyWholeSequences) {
    // Codes use the same packed form as get_code. 0 writes a single zero byte. 0xE0A080 is
    // accepted while the overlong 0xE08080 is not. A lone lead byte such as 0xE3, or a two-byte
    // value whose first byte is ASCII such as 0x4141, is refused.
    struct {
        uint32_t code;
        bool ok;
        std::string bytes;
    } cases[] = {
        {0, true, std::string(1, '\0')},
        {0x41, true, "A"},
        {0xC3A9, true, "\xC3\xA9"},
        {0xE0A080, true, "\xE0\xA0\x80"},
        {0xF48FBFBF, true, "\xF4\x8F\xBF\xBF"},
        {0xE08080, false, ""}, // overlong
        {0xEDA080, false, ""}, // surrogate
        {0xE3, false, ""},     // a lead byte alone
        {0xC3, false, ""},
        {0x4141, false, ""},
    };
    for (const auto& c : cases) {
        int n = -1;
        EXPECT_EQ(qoUtf8_get_code_length(static_cast<int>(c.code), &n), c.ok) << std::hex << c.code;
        // Prefilled with 'Z' so that only the bytes put_code writes match the expected sequence.
        char out[4] = {'Z', 'Z', 'Z', 'Z'};
        EXPECT_EQ(qoUtf8_put_code(out, static_cast<int>(c.code)), c.ok);
        if (c.ok) {
            EXPECT_EQ(n, static_cast<int>(c.bytes.size()));
            EXPECT_EQ(std::string(out, c.bytes.size()), c.bytes);
        }
    }
    EXPECT_FALSE(qoUtf8_put_code(nullptr, 0x41));
}

TEST(Utf8Walk, CompareOrdersByCodesWithTheSmallerFirstGivingOne) {
    // The sign is the reverse of strcmp: 1 when a sorts first, -1 when b does. Order is by code,
    // so "a" before "ab" gives 1, and é, packed as 0xC3A9, sorts after "z" and gives -1.
    struct {
        const char* a;
        const char* b;
        int result;
    } cases[] = {
        {"a", "b", 1}, {"b", "a", -1},        {"abc", "abc", 0},
        {"", "", 0},   {"a", "ab", 1},        {"ab", "a", -1},
        {"", "a", 1},  {"\xC3\xA9", "z", -1}, {"x\xC3\xA9", "x\xC3\xA9", 0},
    };
    for (const auto& c : cases) {
        Exact a(c.a), b(c.b);
        int r = 99;
        ASSERT_TRUE(qoUtf8_compare(a.get(), b.get(), &r)) << c.a << " / " << c.b;
        EXPECT_EQ(r, c.result) << c.a << " / " << c.b;
    }
    int r = 0;
    // Ill-formed bytes in either string, or a null string, make the comparison fail.
    EXPECT_FALSE(qoUtf8_compare("a\xC0", "a", &r));
    EXPECT_FALSE(qoUtf8_compare(nullptr, "a", &r));
}

// Reads the global mode when constructed and restores it when destroyed, so a test's mode changes
// end with it.
struct TextModeTest : ::testing::Test {
    int saved = qoText_get_mode();
    ~TextModeTest() override { qoText_set_mode(saved); }
};

TEST_F(TextModeTest, FindLastCharWalksTheTextOfTheCurrentMode) {
    const char16_t* path = u"C:\\a\\b";
    // Setting 4 reads back as 3. In mode 3 the text is read as 16-bit units and the result points
    // at the last matching unit, so the backslash at index 4 is found.
    qoText_set_mode(4);
    EXPECT_EQ(qoText_get_mode(), 3);
    EXPECT_EQ(qoText_find_last_char(path, '\\'), path + 4);
    EXPECT_EQ(qoText_find_last_char(path, 'z'), nullptr);
    EXPECT_EQ(qoText_find_last_char(u"", '\\'), nullptr);
    // 0x1005C keeps 0x5C in its low 16 bits, so it matches the backslash.
    EXPECT_EQ(qoText_find_last_char(path, 0x1005C), path + 4) << "the low 16 bits are compared";

    qoText_set_mode(0);
    EXPECT_EQ(qoText_find_last_char(path, '\\'), nullptr);

    qoText_set_mode(1);
    // In mode 1 the text is walked as UTF-8 and the pointer is at the start of the last match: '/'
    // at byte 4, and é (0xC3A9) at byte 6. Ill-formed text gives nullptr even though it holds a
    // '/'.
    Exact u("a/\xC3\xA9/b\xC3\xA9");
    EXPECT_EQ(qoText_find_last_char(u.get(), '/'), u.get() + 4);
    EXPECT_EQ(qoText_find_last_char(u.get(), 0xC3A9), u.get() + 6);
    Exact bad("a/\xC0");
    EXPECT_EQ(qoText_find_last_char(bad.get(), '/'), nullptr);

    qoText_set_mode(2);
    // Bytes 0-1 and 4-5 are each one character 0x835C, and byte 2 is a lone 0x5C. A search for
    // 0x5C must return byte 2, because byte 5 is a trail and not a character of its own.
    Exact s("\x83\x5C\\x\x83\x5C");
    EXPECT_EQ(qoText_find_last_char(s.get(), 0x5C), s.get() + 2) << "a trail byte is not a backslash";
    EXPECT_EQ(qoText_find_last_char(s.get(), 0x835C), s.get() + 4);
}

TEST(Utf8ReverseFile, RewritesTheCharactersInReverseOrder) {
    // Characters are reversed whole, so each multibyte sequence keeps its own byte order. Text
    // after a zero byte is dropped: "ab\0cd" becomes "ba". An undecodable file makes the call fail
    // and leaves the file unchanged.
    rztest::TempDir dir;
    auto p = dir / "t.txt";
    struct {
        std::string in, out;
        bool ok;
    } cases[] = {
        {"a\xC3\xA9\xF0\x9F\x98\x80",
         "\xF0\x9F\x98\x80\xC3\xA9"
         "a",
         true},
        {"ab" + std::string(1, '\0') + "cd", "ba", true},
        {"", "", true},
        {"ab\xC0\x80", "ab\xC0\x80", false}, // undecodable: the file stays as it was
    };
    for (const auto& c : cases) {
        rztest::write_file(p, c.in);
        EXPECT_EQ(qoUtf8_reverse_file(rztest::u16(p.string()).c_str()), c.ok);
        EXPECT_EQ(rztest::read_file(p), c.out);
        // After every case the folder must hold only t.txt, whether the rewrite succeeded or
        // failed.
        EXPECT_EQ(dir.names(), std::vector<std::string>{"t.txt"}) << "no temporary file is left";
    }
    // A missing path and a folder path both fail. The path is passed as UTF-16.
    EXPECT_FALSE(qoUtf8_reverse_file(rztest::u16((dir / "missing").string()).c_str()));
    EXPECT_FALSE(qoUtf8_reverse_file(rztest::u16(dir.str()).c_str())) << "a folder is not a file";
}

} // namespace
