#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "bytes.h"
#include "engine/text.h"
#include "memstream.h"

using rztest::Bytes;
using rztest::MemStream;

namespace {

struct Text : rznaText {
    Text() : rznaText(RZ_MEM_CALLBACKS) {}
};

std::string name_of(const rznaText& t) {
    int len = -1;
    const char* p = t.get_name(&len);
    return p ? std::string(p, static_cast<size_t>(len)) : std::string("<null>");
}

TEST(MasterText, SettingTextsCopiesLenBytesAndTerminates) {
    struct Case {
        const char* text;
        int len;
        bool ok;
        std::string want;
        bool has;
    };
    const Case cases[] = {
        {"song", 4, true, "song", true},
        {"song title", 4, true, "song", true},
        {"a\0b", 3, true, std::string("a\0b", 3), true},
        {"song", 0, true, "<null>", false},
        {"song", -3, true, "<null>", false},
        {nullptr, 4, false, "keep", true},
    };
    for (const auto& c : cases) {
        Text t;
        ASSERT_TRUE(t.set_name("keep", 4));
        EXPECT_EQ(t.set_name(c.text, c.len), c.ok) << c.want;
        EXPECT_EQ(name_of(t), c.want);
        EXPECT_EQ(t.has_name(), c.has);
        int len = 0;
        if (const char* p = t.get_name(&len)) {
            EXPECT_EQ(p[len], 0) << "terminated";
        }
    }
}

TEST(MasterText, SettingATextFromItselfKeepsIt) {
    Text t;
    ASSERT_TRUE(t.set_comment("a comment", 9));
    int len = 0;
    const char* own = t.get_comment(&len);
    ASSERT_TRUE(t.set_comment(own, len));
    EXPECT_STREQ(t.get_comment(nullptr), "a comment");
    ASSERT_TRUE(t.set_comment(t.get_comment(nullptr) + 2, 7));
    EXPECT_STREQ(t.get_comment(&len), "comment");
    EXPECT_EQ(len, 7);
    EXPECT_FALSE(t.has_name());
}

TEST(MasterText, TextChunksReadBackWhatWasWritten) {
    Text t;
    ASSERT_TRUE(t.set_name("name", 4));
    ASSERT_TRUE(t.set_comment("two\nlines", 9));
    MemStream s;
    ASSERT_TRUE(t.write_name(&s));
    ASSERT_TRUE(t.write_comment(&s));
    EXPECT_EQ(s.bytes, Bytes().i32(4).tag("name").i32(9).tag("two\nlines").vec());
    s.rewind();
    Text back;
    ASSERT_TRUE(back.read_name(&s));
    ASSERT_TRUE(back.read_comment(&s));
    EXPECT_EQ(name_of(back), "name");
    EXPECT_STREQ(back.get_comment(nullptr), "two\nlines");

    Text empty;
    MemStream w;
    EXPECT_FALSE(empty.write_name(&w)) << "no text, no chunk";
    EXPECT_FALSE(empty.write_comment(&w));
    MemStream failing;
    failing.fail_write_after = 5;
    EXPECT_FALSE(t.write_name(&failing));
}

TEST(MasterText, TextReadersRefuseLengthsTheStreamCannotHold) {
    struct Case {
        const char* name;
        Bytes bytes;
        bool ok;
        std::string want; // the name afterwards
        bool has;
    };
    const Case cases[] = {
        {"length 0 leaves no name", Bytes().i32(0), true, "", false},
        {"length -1", Bytes().i32(-1).tag("abcdef"), false, "old", true},
        {"length 2^31-1 in a 10-byte stream", Bytes().i32(INT32_MAX).tag("abcdef"), false, "old", true},
        {"one byte more than left", Bytes().i32(7).tag("abcdef"), false, "old", true},
        {"exactly the bytes left", Bytes().i32(6).tag("abcdef"), true, "abcdef", true},
        {"fewer than left", Bytes().i32(3).tag("abcdef"), true, "abc", true},
        {"length cut", Bytes().u16(3), false, "old", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Text t;
        ASSERT_TRUE(t.set_name("old", 3));
        MemStream s(c.bytes.vec());
        EXPECT_EQ(t.read_name(&s), c.ok);
        EXPECT_EQ(name_of(t), c.want);
        EXPECT_EQ(t.has_name(), c.has);
    }
    // The position is restored after the size is taken.
    Text t;
    MemStream s(Bytes().i32(2).tag("ab").i32(1).tag("c").vec());
    ASSERT_TRUE(t.read_name(&s));
    ASSERT_TRUE(t.read_comment(&s));
    EXPECT_STREQ(t.get_comment(nullptr), "c");
}

// A name is shown on a line and a comment edited as a few pages: a text up to its maximum is
// set, written and read back byte for byte; a longer one is refused when set, and read from a
// file only up to the maximum, the rest stepped over unread (a sparse file claims gigabytes).
// Texts are CP932: a text cut at its maximum as it is read keeps whole characters, so that a
// cut never leaves a lead byte without its trail (shown as a stray character that encodes back
// to two bytes, one past the maximum). A text within its maximum is kept as it is, whatever its
// bytes.
TEST(MasterText, ATextCutAtItsMaximumKeepsWholeCharacters) {
    const std::string a = "\x82\xa0"; // one two-byte character
    struct Case {
        const char* what;
        bool comment;
        std::string head; // the text's first bytes
        std::string tail; // its last bytes; ASCII between them
        int over;         // bytes past the maximum
        int kept_short;   // bytes short of what the maximum would keep that are kept
        char fill = 'y';  // the bytes between head and tail
    };
    const Case cases[] = {
        {"a character across the comment's cut", true, "", "x" + a, 1, 1},
        {"a character across the name's cut", false, "", "x" + a, 1, 1},
        {"a character ending at the comment's cut", true, "", a + "z", 1, 0},
        {"a character ending at the name's cut", false, "", a + "z", 1, 0},
        {"a lead byte that is a trail byte", true, "", "\x81\x81z", 1, 0},
        {"an odd run of lead bytes before the cut", true, "", "x\x81\x81\x81z", 1, 1},
        {"an even run of lead bytes before the cut", true, "", "x\x81\x81\x81\x81z", 1, 0},
        {"a half-width katakana before the cut", true, "", "\xb1z", 1, 0},
        {"the last character's trail far past the cut", true, "", "x" + a + std::string(100, 'z'), 101, 1},
        // Only a walk from the text's start tells a lead byte from a trail byte of the same value.
        {"lead-valued bytes throughout", true, "", "", 1, 0, '\x81'},
        {"lead-valued bytes throughout after one ASCII byte", true, "x", "", 1, 1, '\x81'},
        {"a name of lead-valued bytes after one ASCII byte", false, "x", "", 1, 1, '\x81'},
        {"a lead byte at the end, not cut", true, "", "x\x81", 0, 0},
        {"a name's lead byte at the end, not cut", false, "", "x\x81", 0, 0},
        {"a lead byte at the end a byte short of the maximum", true, "", "\x81", -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int max = c.comment ? rznaText::k_comment_max : rznaText::k_name_max;
        const int len = max + c.over;
        std::string text(static_cast<size_t>(len), c.fill);
        text.replace(0, c.head.size(), c.head);
        text.replace(text.size() - c.tail.size(), c.tail.size(), c.tail);
        MemStream s(Bytes().i32(len).raw(std::vector<uint8_t>(text.begin(), text.end())).tag("NEXT").vec());
        Text back;
        ASSERT_TRUE(c.comment ? back.read_comment(&s) : back.read_name(&s));
        int got_len = 0;
        const char* got = c.comment ? back.get_comment(&got_len) : back.get_name(&got_len);
        const int kept = std::min(len, max) - c.kept_short;
        EXPECT_EQ(got_len, kept);
        EXPECT_TRUE(std::string(got, static_cast<size_t>(got_len)) ==
                    text.substr(0, static_cast<size_t>(kept)))
            << "the text's first bytes";
        EXPECT_EQ(got[got_len], 0);
        EXPECT_EQ(s.pos, static_cast<int64_t>(4 + len)) << "the reader stands behind the body";
    }
}

TEST(MasterText, TextsBeyondTheirMaximumAreRefusedWhenSetAndCutWhenRead) {
    struct Case {
        const char* what;
        bool comment;
        int len;
    };
    const Case cases[] = {
        {"name at its maximum", false, rznaText::k_name_max},
        {"name a byte over", false, rznaText::k_name_max + 1},
        {"name of 100 KB", false, 100000},
        {"comment at its maximum", true, rznaText::k_comment_max},
        {"comment a byte over", true, rznaText::k_comment_max + 1},
        {"comment of 1 MB", true, 1000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int max = c.comment ? rznaText::k_comment_max : rznaText::k_name_max;
        std::string text(static_cast<size_t>(c.len), 'x');
        for (size_t i = 0; i < text.size(); i++)
            text[i] = static_cast<char>('a' + i % 26);
        Text t;
        const bool set = c.comment ? t.set_comment(text.data(), c.len) : t.set_name(text.data(), c.len);
        EXPECT_EQ(set, c.len <= max);
        EXPECT_EQ(c.comment ? t.has_comment() : t.has_name(), c.len <= max) << "a refused text leaves none";

        // The chunk body as a file holding it, and a marker behind it.
        MemStream s(Bytes().i32(c.len).tag(text.c_str()).tag("NEXT").vec());
        Text back;
        ASSERT_TRUE(c.comment ? back.read_comment(&s) : back.read_name(&s));
        int len = 0;
        const char* got = c.comment ? back.get_comment(&len) : back.get_name(&len);
        EXPECT_EQ(len, std::min(c.len, max));
        EXPECT_EQ(std::string(got, static_cast<size_t>(len)), text.substr(0, static_cast<size_t>(len)));
        EXPECT_EQ(got[len], 0);
        EXPECT_EQ(s.pos, static_cast<int64_t>(4 + text.size())) << "the reader stands behind the body";
        EXPECT_LE(s.bytes_read, int64_t{4} + max) << "what is cut is not read";
        if (c.len <= max) {
            MemStream w;
            ASSERT_TRUE(c.comment ? back.write_comment(&w) : back.write_name(&w));
            EXPECT_EQ(w.bytes, std::vector<uint8_t>(s.bytes.begin(), s.bytes.end() - 4))
                << "written back as read";
        }
    }
    // A stream that cannot step over the rest fails the read and keeps the old text.
    Text t;
    ASSERT_TRUE(t.set_name("old", 3));
    const std::string long_name(static_cast<size_t>(rznaText::k_name_max) + 10, 'n');
    MemStream s(Bytes().i32(static_cast<int32_t>(long_name.size())).tag(long_name.c_str()).vec());
    s.fail_all_seeks = true;
    EXPECT_FALSE(t.read_name(&s));
    EXPECT_EQ(name_of(t), "old");
}

} // namespace
