/*
 * Checks the FILE-based io callbacks, the build-date parser, the packed version number, the
 * about-box version line, the frames-per-second counter and the window-title builder. Each test
 * drives these functions directly and compares their answers with hand-made tables. Two fixtures
 * install shared global state in their constructors and remove it in their destructors. FpsTest
 * installs a manual clock and resets the counter. TitleTest registers a title sink and sets a
 * caption. This way no clock, sink, caption or counter carries over into a later test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "framework/base/clock.h"
#include "framework/base/tool_io.h"
#include "framework/base/version.h"
#include "temp_dir.h"

using rztest::TempDir;

namespace {

// Owns a FILE opened from a path and closes it when it leaves scope; f stays null if fopen fails,
// so callers assert on it before use.
struct OpenFile {
    FILE* f = nullptr;
    OpenFile(const std::filesystem::path& p, const char* mode) { f = std::fopen(p.c_str(), mode); }
    ~OpenFile() {
        if (f) std::fclose(f);
    }
};

// The results show the origins 0, 1 and 2 acting as start, current and end. On ten bytes, start+6
// gives 6, then current-4 gives 2, then end-1 gives 9. A negative absolute target or origin 3
// fails and leaves the position at 9.
TEST(IoCallbacks, SeekTakesTheOriginBeforeTheOffset) {
    TempDir dir;
    rztest::write_file(dir / "f", "0123456789");
    OpenFile file(dir / "f", "rb");
    ASSERT_NE(file.f, nullptr);
    struct {
        int origin, offset;
        bool ok;
        int pos;
    } steps[] = {
        {0, 6, true, 6}, {1, -4, true, 2},  {2, -1, true, 9},
        {1, 0, true, 9}, {0, -1, false, 9}, {3, 0, false, 9},
    };
    for (const auto& s : steps) {
        EXPECT_EQ(io_seek(file.f, s.origin, s.offset), s.ok) << s.origin << "," << s.offset;
        int pos = -1;
        ASSERT_TRUE(io_pos(file.f, &pos));
        EXPECT_EQ(pos, s.pos);
    }
    // From 9, moving back 4 lands on offset 5, so reading one byte must give '5'; this proves the
    // file position really moved, not just the reported value.
    ASSERT_TRUE(io_seek(file.f, 1, -4));
    char c = 0;
    ASSERT_TRUE(io_read(file.f, &c, 1, 1));
    EXPECT_EQ(c, '5');
}

// Both calls answer true only when the whole count of elements went through. A count of zero is a
// success, while a negative size, a negative count or a null stream is refused.
TEST(IoCallbacks, ReadAndWriteAnswerTrueOnlyForEveryElement) {
    TempDir dir;
    {
        OpenFile out(dir / "w", "wb");
        EXPECT_TRUE(io_write(out.f, "abcdef", 2, 3));
        EXPECT_TRUE(io_write(out.f, "x", 1, 0));
        EXPECT_FALSE(io_write(out.f, "x", -1, 1));
        EXPECT_FALSE(io_write(nullptr, "x", 1, 1));
    }
    // The inner block has already closed the writer, so the six bytes are flushed to disk before
    // they are read back.
    OpenFile in(dir / "w", "rb");
    char buf[8] = {};
    EXPECT_TRUE(io_read(in.f, buf, 2, 2));
    EXPECT_EQ(std::string(buf, 4), "abcd");
    EXPECT_FALSE(io_read(in.f, buf, 2, 2)) << "only one element is left";
    EXPECT_FALSE(io_read(in.f, buf, 1, -1));
    int pos = 0;
    EXPECT_FALSE(io_pos(nullptr, &pos));
}

// io_pos hands out the position as an int holding only the low 32 bits. For example, 2^32+5 reads
// as 5, and 2^32-1 reads as -1. Seeking alone writes nothing, so no four-gigabyte file is
// produced.
TEST(IoCallbacks, PositionPastFourGigabytesKeepsTheLow32Bits) {
    TempDir dir;
    OpenFile file(dir / "sparse", "wb");
    ASSERT_NE(file.f, nullptr);
    ASSERT_EQ(fseeko(file.f, (1LL << 32) + 5, SEEK_SET), 0);
    int pos = -1;
    ASSERT_TRUE(io_pos(file.f, &pos));
    EXPECT_EQ(pos, 5);
    ASSERT_EQ(fseeko(file.f, (1LL << 32) - 1, SEEK_SET), 0);
    ASSERT_TRUE(io_pos(file.f, &pos));
    EXPECT_EQ(pos, -1);
}

// The parser takes the "Mmm dd yyyy" form with the day padded by a space or a zero. In this table
// an unknown month name still parses and comes out as 12.
TEST(BuildDate, ParsesTheCompilerDate) {
    struct {
        const char* text;
        int year, month, day;
    } cases[] = {
        {"Dec 13 2021", 2021, 12, 13}, {"Jan  5 2024", 2024, 1, 5}, {"Nov 30 1999", 1999, 11, 30},
        {"Sep 01 2030", 2030, 9, 1},   {"Xyz 2 2000", 2000, 12, 2},
    };
    for (const auto& c : cases) {
        int y = 0, m = 0, d = 0;
        ASSERT_TRUE(BuildDate_Parse(c.text, &y, &m, &d)) << c.text;
        EXPECT_EQ(y, c.year) << c.text;
        EXPECT_EQ(m, c.month) << c.text;
        EXPECT_EQ(d, c.day) << c.text;
    }
    // Unparsable text is refused even when every output pointer is null.
    EXPECT_FALSE(BuildDate_Parse("garbage", nullptr, nullptr, nullptr));
    int y = 0, m = 0, d = 0;
    // BuildDate_Get depends on the build itself, so only plausible ranges are checked.
    BuildDate_Get(&y, &m, &d);
    EXPECT_GE(y, 2000);
    EXPECT_TRUE(m >= 1 && m <= 12);
    EXPECT_TRUE(d >= 1 && d <= 31);
}

TEST(Version, GetAnswersThePackedNumberEvenWithoutOutputs) {
    int major = -1, minor = -1, build = -1, revision = -1;
    int packed = Version_Get(&major, &minor, &build, &revision);
    EXPECT_EQ(packed, major * 1000 + minor * 100 + build * 10 + revision);
    EXPECT_EQ(Version_Get(nullptr, nullptr, nullptr, nullptr), packed);
    EXPECT_EQ(qoApp_version_number(nullptr, nullptr, nullptr), packed);
}

// The about boxes' line: the version's four parts and a compiler-style date, zero-padded date
// fields; a buffer too small gets the text cut and a false answer.
TEST(AboutVersion, FormatsThePartsAndTheDate) {
    // The shared date comes from a real parse, so the formatting cases also depend on
    // BuildDate_Parse filling a qoBuildDate's fields.
    qoBuildDate date{};
    ASSERT_TRUE(BuildDate_Parse("Jun 09 2021", &date.year, &date.month, &date.day));
    // Size counts char16_t units including the terminator. The line has 29 characters: 8+8+3+10.
    // It fits in 30 units, but 29 keeps only 28 characters and answers false, and size 1 leaves
    // just the terminator. Year 999 is padded to 0999.
    const struct {
        qoVersionParts version;
        qoBuildDate date;
        int size;
        bool fits;
        const char16_t* text;
    } cases[] = {
        {{0, 9, 4, 53}, date, 64, true, u"version.0.9.4.53 - 2021/06/09"},
        {{1, 0, 0, 0}, {999, 1, 2}, 64, true, u"version.1.0.0.0 - 0999/01/02"},
        {{0, 9, 4, 53}, date, 30, true, u"version.0.9.4.53 - 2021/06/09"},
        {{0, 9, 4, 53}, date, 29, false, u"version.0.9.4.53 - 2021/06/0"},
        {{0, 9, 4, 53}, date, 1, false, u""},
    };
    for (const auto& c : cases) {
        char16_t out[64];
        // Filling with '#' shows the output is always terminated, even when cut, because u16string
        // stops at the first zero.
        std::fill(std::begin(out), std::end(out), u'#');
        EXPECT_EQ(About_FormatVersion(out, c.size, c.version, c.date), c.fits) << c.size;
        EXPECT_EQ(std::u16string(out), c.text) << c.size;
    }
    char16_t own[64] = {};
    ASSERT_TRUE(About_VersionText(own, 64));
    int a = 0, b = 0, v = 0, r = 0;
    Version_Get(&a, &b, &v, &r);
    // Only the version head is compared, since the date part of the program's own line changes
    // with each build.
    const std::string head =
        "version." + std::to_string(a) + "." + std::to_string(b) + "." + std::to_string(v) + ".";
    EXPECT_EQ(std::u16string(own).substr(0, head.size()), std::u16string(head.begin(), head.end()));
}

// Points the counter at a manual clock so each test sets the millisecond time itself, and resets
// the counter. The destructor passes null to leave the manual clock and resets again.
struct FpsTest : ::testing::Test {
    qoManualClock clock{0, 5000};
    FpsTest() {
        qoClock_set(&clock);
        Fps_Reset();
    }
    ~FpsTest() override {
        qoClock_set(nullptr);
        Fps_Reset();
    }
};

// Fps_Count reports the calls of the last finished one-second window. Through the first second
// that is 0. After that it is 30, since 30 calls spaced 33 ms apart fill 957 ms of each second.
TEST_F(FpsTest, CountsTheFramesOfTheLastWholeSecond) {
    std::vector<int> seen;
    for (int second = 0; second < 3; second++) {
        for (int i = 0; i < 30; i++) {
            clock.set_monotonic(5000 + second * 1000 + i * 33);
            seen.push_back(Fps_Count());
        }
    }
    for (int i = 0; i < 90; i++)
        EXPECT_EQ(seen[i], i < 30 ? 0 : 30) << "call " << i;
}

// After a five-second pause the window does not jump to the clock. The first call still reports
// the 30 calls made before the pause.
TEST_F(FpsTest, CatchesUpOneSecondPerCallAfterAPause) {
    for (int i = 0; i < 30; i++) {
        clock.set_monotonic(5000 + i * 33);
        Fps_Count();
    }
    clock.set_monotonic(5000 + 1000 + 5000);
    EXPECT_EQ(Fps_Count(), 30) << "the second before the pause";
    std::vector<int> after;
    for (int i = 0; i < 6; i++)
        after.push_back(Fps_Count());
    // Five calls catch the window up to the clock; the sixth finds it less than a second behind.
    EXPECT_EQ(after, (std::vector<int>{1, 1, 1, 1, 1, 1}));
    // Once the window is level with the clock, the count moves on only when a further second has
    // passed.
    clock.set_monotonic(5000 + 6000 + 999);
    EXPECT_EQ(Fps_Count(), 1);
    clock.set_monotonic(5000 + 7000);
    EXPECT_EQ(Fps_Count(), 3) << "the calls of the last second once caught up";
}

// Times straddle 2^32 ms. From 0xFFFFFF00 to 2^32+0x10 is 272 ms, so there is no finished second
// yet. At 2^32+0x300, 1024 ms have passed, so the two earlier calls are reported.
TEST_F(FpsTest, SurvivesTheWrapOfThe32BitTick) {
    clock.set_monotonic(0xFFFFFF00ull);
    EXPECT_EQ(Fps_Count(), 0);
    clock.set_monotonic(0x100000000ull + 0x10);
    EXPECT_EQ(Fps_Count(), 0) << "only 272 ms have passed";
    clock.set_monotonic(0x100000000ull + 0x300);
    EXPECT_EQ(Fps_Count(), 2);
}

// Every title set goes through sink into a function-local static string, which last() reads back.
// The constructor clears that string, registers the sink and sets the caption; the destructor
// unregisters the sink and clears the caption.
struct TitleTest : ::testing::Test {
    static std::u16string& last() {
        static std::u16string t;
        return t;
    }
    static void sink(const char16_t* title, void*) { last() = title; }
    TitleTest() {
        last().clear();
        Main_SetTitleSink(&TitleTest::sink, nullptr);
        Main_SetCaption(u"rzKalidor");
    }
    ~TitleTest() override {
        Main_SetTitleSink(nullptr, nullptr);
        Main_SetCaption(nullptr);
    }
};

// The title is the caption and the part of the path after its last slash, in brackets. An empty
// path, a null path or a path ending in a slash shows '-', and surrogate pairs pass through
// unchanged.
TEST_F(TitleTest, ShowsTheCaptionAndTheFileName) {
    struct {
        const char16_t* path;
        const char16_t* title;
    } cases[] = {
        {u"/home/u/songs/a.rzkop", u"rzKalidor [a.rzkop]"},
        {u"a.rzkop", u"rzKalidor [a.rzkop]"},
        {u"", u"rzKalidor [-]"},
        {nullptr, u"rzKalidor [-]"},
        {u"/home/u/", u"rzKalidor [-]"},
        {u"/x/\u66F2.rzkop", u"rzKalidor [\u66F2.rzkop]"},
        // The bytes of a name that is not UTF-8, kept as U+DC00 + byte, show as U+FFFD.
        {u"/x/bad_\xDCFF\xDCFE_name.wav", u"rzKalidor [bad_\uFFFD\uFFFD_name.wav]"},
        {u"/x/\U0001F600\xDC80.wav", u"rzKalidor [\U0001F600\uFFFD.wav]"},
    };
    for (const auto& c : cases) {
        Main_SetTitle(c.path);
        EXPECT_EQ(last(), c.title);
    }
}

// The caption and " [" take 11 units, and the 243 n's bring the text to 254. The two whole pairs
// reach 258, so a 259th unit would be the high half of the third pair. The cut falls back to 258,
// leaving the last unit a low surrogate.
TEST_F(TitleTest, CutsAnOverlongTitleAtACharacterBoundary) {
    std::u16string name = u"/" + std::u16string(243, u'n') + u"\U0001F600\U0001F600\U0001F600.rzkop";
    Main_SetTitle(name.c_str());
    ASSERT_EQ(last().size(), 258u) << "259 units would split a pair";
    EXPECT_EQ(last().substr(0, 12), u"rzKalidor [n");
    EXPECT_TRUE(last().back() >= 0xDC00 && last().back() <= 0xDFFF);
}

// A notice (what became of the sound device) follows the file name until taken back, whatever
// the title shows meanwhile; setting it shows the title again with the last file name.
TEST_F(TitleTest, ANoticeFollowsTheFileNameUntilTakenBack) {
    // A null path marks a step that sets the notice; an empty notice takes the notice back.
    struct {
        const char16_t* path;   // null: the notice changes, not the file
        const char16_t* notice; // with a null path
        const char16_t* title;
    } steps[] = {
        {u"/s/a.rzkop", nullptr, u"rzKalidor [a.rzkop]"},
        {nullptr, u"(no sound)", u"rzKalidor [a.rzkop] (no sound)"},
        {u"/s/b.rzkop", nullptr, u"rzKalidor [b.rzkop] (no sound)"},
        {u"", nullptr, u"rzKalidor [-] (no sound)"},
        {nullptr, u"(back)", u"rzKalidor [-] (back)"},
        {u"c.rzkop", nullptr, u"rzKalidor [c.rzkop] (back)"},
        {nullptr, u"", u"rzKalidor [c.rzkop]"},
        {u"d.rzkop", nullptr, u"rzKalidor [d.rzkop]"},
    };
    for (const auto& s : steps) {
        if (s.path)
            Main_SetTitle(s.path);
        else
            Main_SetTitleNotice(s.notice);
        EXPECT_EQ(last(), s.title);
    }
    // Clears the notice so it does not follow the titles of later tests.
    Main_SetTitleNotice(nullptr);
}

// Activation and deactivation set and clear the flag that Main_IsActive reads.
TEST(MainWindow, ActiveFlagFollowsActivation) {
    Main_Activate();
    EXPECT_TRUE(Main_IsActive());
    Main_Deactivate();
    EXPECT_FALSE(Main_IsActive());
}

} // namespace
