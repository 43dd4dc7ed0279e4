#include <gtest/gtest.h>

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

} // namespace
