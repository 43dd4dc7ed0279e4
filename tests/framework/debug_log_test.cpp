/*
 * Tests the debug log. Once started with a folder pair under RZ_BASE_DIR, it appends each entry as
 * one line, "HHMMSS,text", to a file named YYYYMMDD.dbg after the local day. The fixture installs
 * a manual clock set to 12:34:56 on 2021-12-14, so stamps and file names are predictable. TearDown
 * releases the log, the clock and debugger output before restoring the environment. The tests
 * cover cutting lines at a byte limit, wide text, two writing threads, an unwritable file, handing
 * out the day's file, log ages taken from file names, deleting old logs, and echoing to stderr.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <latch>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "framework/base/clock.h"
#include "framework/base/debug_log.h"
#include "framework/base/debug_output.h"
#include "framework/base/desc.h"
#include "framework/base/text.h"
#include "local_time.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

using rztest::read_file;

// Splits on line feeds. A trailing piece without one gets "<no line feed>" appended, so an entry
// missing its terminator fails every comparison instead of passing unnoticed.
std::vector<std::string> lines_of(const std::string& s) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < s.size()) {
        const size_t nl = s.find('\n', at);
        if (nl == std::string::npos) {
            out.push_back(s.substr(at) + "<no line feed>");
            break;
        }
        out.push_back(s.substr(at, nl - at));
        at = nl + 1;
    }
    return out;
}

// Returns an owned UTF-8 copy and frees the converted buffer; if conversion gave nothing, the
// result is empty.
std::string utf8_of(const char16_t* w) {
    char* s = nullptr;
    EXPECT_TRUE(qoText_wide_to_utf8(w, &s, nullptr));
    std::string r = s ? s : "";
    std::free(s);
    return r;
}

// Turns a folder path into UTF-16 for calls that take a folder directly rather than a name under
// the base folder.
std::u16string u16_path(const fs::path& p) {
    char16_t* w = nullptr;
    EXPECT_TRUE(qoText_utf8_to_wide(p.c_str(), &w));
    std::u16string s = w ? w : u"";
    std::free(w);
    return s;
}

class DebugLog : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/rz-log-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        logs_ = root_ / "temp_rzk" / "debuglog";
        const char* old = std::getenv("RZ_BASE_DIR");
        had_ = old != nullptr;
        if (old) old_ = old;
        setenv("RZ_BASE_DIR", root_.c_str(), 1);
        // The wall time is set before the clock is installed and the log released, so every test's
        // first stamp reads 123456 on day 20211214.
        set_local(2021, 12, 14, 12, 34, 56);
        qoClock_set(&clock_);
        qoDebugLog_release();
    }
    // Debugger output is switched off here too, so a test that stops midway cannot leave echoing
    // on for the next one.
    void TearDown() override {
        qoDebugLog_release();
        qoClock_set(nullptr);
        qoDebug_set_output_enabled(false);
        if (had_)
            setenv("RZ_BASE_DIR", old_.c_str(), 1);
        else
            unsetenv("RZ_BASE_DIR");
        fs::remove_all(root_);
    }
    void set_local(int y, int mo, int d, int h, int mi, int s) {
        const qoLocalTime t = rztest::local_time(y, mo, d, h, mi, s);
        int64_t w = 0;
        ASSERT_TRUE(qoClock_from_local(t, &w));
        clock_.set_wall(w);
    }
    // Starts the log in temp_rzk/debuglog under the root, which is the folder logs_ names.
    void start() { ASSERT_TRUE(qoDebugLog_init(u"temp_rzk", u"debuglog")); }
    std::string log(const char* day) { return read_file(logs_ / (std::string(day) + ".dbg")); }

    qoManualClock clock_;
    fs::path root_, logs_;
    bool had_ = false;
    std::string old_;
};

TEST_F(DebugLog, AppendsOneStampedLinePerEntryToTheFileOfTheDay) {
    // An entry before start is dropped, and no folder is created for it.
    qoDebugLog_printf("before %d", 1);
    EXPECT_FALSE(fs::exists(root_ / "temp_rzk")) << "an inactive log writes nothing";
    start();
    EXPECT_TRUE(qoDebugLog_is_active());
    EXPECT_FALSE(qoDebugLog_init(u"temp_rzk", u"debuglog")) << "already active";
    qoDebugLog_printf("version %d.", 940);
    set_local(2021, 12, 14, 12, 35, 0);
    qoDebugLog_printf("%s", "*OK*");
    // Each line is the wall time as HHMMSS, a comma, the formatted text and a line feed. The
    // second stamp follows the clock moved to 12:35:00.
    EXPECT_EQ(log("20211214"), "123456,version 940.\n123500,*OK*\n");
    qoDebugLog_release();
    EXPECT_FALSE(qoDebugLog_is_active());
    qoDebugLog_printf("after");
    start();
    qoDebugLog_printf("again");
    EXPECT_EQ(log("20211214"), "123456,version 940.\n123500,*OK*\n123500,again\n")
        << "appended, never truncated";
}

// The day is read from the clock at each entry, not fixed at start, so the file changes between
// 23:59:59 and 00:00:00.
TEST_F(DebugLog, EntriesEitherSideOfMidnightGoToTheFilesOfTheirOwnDays) {
    start();
    set_local(2021, 12, 13, 23, 59, 59);
    qoDebugLog_printf("last");
    set_local(2021, 12, 14, 0, 0, 0);
    qoDebugLog_printf("first");
    EXPECT_EQ(log("20211213"), "235959,last\n");
    EXPECT_EQ(log("20211214"), "000000,first\n");
}

TEST_F(DebugLog, CutsLongTextsAtACharacterBoundaryAndKeepsTheLineFeed) {
    start();
    const std::string x250(250, 'x'), x249(249, 'x'), x251(251, 'x');
    struct Case {
        std::string text;
        std::string kept;
    };
    // With the 7-byte stamp, at most 251 bytes of text are kept, so 600 bytes become 251. A
    // two-byte character that would start at byte 251 is dropped whole rather than split.
    const Case cases[] = {
        {std::string(600, 'y'), std::string(251, 'y')},
        {x251, x251},
        {x251 + "z", x251},
        {x249 + "\x82\xA0", x249 + "\x82\xA0"}, // a two-byte character ending on the limit
        {x250 + "\x82\xA0", x250},              // one that would pass it is left out whole
        {x250 + "\x82", x250 + "\x82"},         // a lead byte before the end is one byte
    };
    for (const Case& c : cases)
        qoDebugLog_printf("%s", c.text.c_str());
    const auto lines = lines_of(log("20211214"));
    ASSERT_EQ(lines.size(), std::size(cases));
    for (size_t i = 0; i < lines.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lines[i], "123456," + cases[i].kept);
        // Stamp, text and line feed: 7 + 251 + 1 = 259 bytes at most.
        EXPECT_LE(lines[i].size() + 1, 259u);
    }
}

TEST_F(DebugLog, WideEntriesAreWrittenAsUtf8AfterTheirPrefix) {
    start();
    qoDebugLog_put_wide("inv-menu-local:", u"\u30e1\u30cb\u30e5\u30fc");
    // An empty or null text writes no line at all, while a null prefix writes the text alone,
    // which leaves three lines below.
    qoDebugLog_put_wide("empty:", u"");
    qoDebugLog_put_wide(nullptr, u"no prefix");
    qoDebugLog_put_wide("null text:", nullptr);
    // 84 three-byte characters are 252 bytes; with a 10-byte prefix only 80 fit in 251.
    const std::u16string kana(84, u'\u30a2');
    qoDebugLog_put_wide("0123456789", kana.c_str());
    std::string kana80;
    for (int i = 0; i < 80; i++)
        kana80 += "\xE3\x82\xA2";
    const auto lines = lines_of(log("20211214"));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "123456,inv-menu-local:\xE3\x83\xA1\xE3\x83\x8B\xE3\x83\xA5\xE3\x83\xBC");
    EXPECT_EQ(lines[1], "123456,no prefix");
    EXPECT_EQ(lines[2], "123456,0123456789" + kana80);
}

// The size limit applies to the converted text before any cutting. 511 bytes is written and then
// cut to the line limit; 512 or more drops the entry whole, and later entries still go through.
TEST_F(DebugLog, WideTextsOfFiveHundredAndTwelveUtf8BytesOrMoreWriteNothing) {
    start();
    // 170 three-byte characters are 510 bytes.
    const std::u16string kana(170, u'\u30a2');
    qoDebugLog_put_wide("a:", (kana + u"x").c_str());  // 511 bytes: written, cut to the line
    qoDebugLog_put_wide("b:", (kana + u"xy").c_str()); // 512 bytes: nothing
    qoDebugLog_put_wide("c:", (kana + kana).c_str());  // 1020 bytes: nothing
    qoDebugLog_put_wide("d:", u"after");
    const auto lines = lines_of(log("20211214"));
    ASSERT_EQ(lines.size(), 2u);
    // Only the start of the cut line is checked: the stamp, the prefix and the first character's
    // UTF-8 bytes.
    EXPECT_EQ(lines[0].rfind("123456,a:\xE3\x82\xA2", 0), 0u);
    EXPECT_EQ(lines[1], "123456,d:after");
}

// The latch releases both writers together so their entries can interleave. Each line must still
// come out whole, with each writer's numbers in increasing order.
TEST_F(DebugLog, TwoThreadsWriteWholeLinesInTheirOwnOrder) {
    start();
    constexpr int kEntries = 1000;
    std::latch go(2);
    auto writer = [&](char who) {
        go.arrive_and_wait();
        for (int i = 0; i < kEntries; i++)
            qoDebugLog_printf("%c-%d", who, i);
    };
    std::thread a(writer, 'A'), b(writer, 'B');
    a.join();
    b.join();
    const auto lines = lines_of(log("20211214"));
    ASSERT_EQ(lines.size(), 2u * kEntries);
    // Every line whole: "123456,A-17", the numbers of each writer in its own order.
    int next[2] = {0, 0};
    for (const auto& line : lines) {
        // The shortest good line, "123456,A-0", has 10 characters, so 9 or fewer means a torn
        // line.
        ASSERT_GT(line.size(), 9u) << line;
        ASSERT_EQ(line.compare(0, 7, "123456,"), 0) << line;
        ASSERT_TRUE((line[7] == 'A' || line[7] == 'B') && line[8] == '-') << line;
        const int who = line[7] == 'A' ? 0 : 1;
        const std::string number = line.substr(9);
        ASSERT_EQ(number.find_first_not_of("0123456789"), std::string::npos) << line;
        EXPECT_EQ(number, std::to_string(next[who]++)) << line;
    }
    EXPECT_EQ(next[0], kEntries);
    EXPECT_EQ(next[1], kEntries);
}

// A FIFO at the day's path makes that one entry fail at once. The log stays active, and the next
// day's entry is written normally.
TEST_F(DebugLog, AnEntryThatCannotBeWrittenIsLostAlone) {
    start();
    fs::create_directories(logs_);
    ASSERT_EQ(mkfifo((logs_ / "20211214.dbg").c_str(), 0600), 0);
    qoDebugLog_printf("lost"); // a FIFO in place of the file: refused, never waited on
    set_local(2021, 12, 15, 1, 2, 3);
    qoDebugLog_printf("kept");
    EXPECT_EQ(log("20211215"), "010203,kept\n");
}

// Handing out the day's file fails while the log is inactive or with no day name. The handle's
// size is taken when it opens, 11 for "123456,one\n", and its writes are appended without a stamp.
TEST_F(DebugLog, OpenTodayHandsOutAnAppendingHandleSizedAtOpening) {
    qoDesc* d = nullptr;
    EXPECT_FALSE(qoDebugLog_open_today(&d, u"20211214")) << "inactive";
    start();
    EXPECT_FALSE(qoDebugLog_open_today(&d, nullptr));
    qoDebugLog_printf("one");
    ASSERT_TRUE(qoDebugLog_open_today(&d, u"20211214"));
    int size = -1;
    ASSERT_TRUE(d->get_size(&size));
    EXPECT_EQ(size, 11);
    EXPECT_TRUE(d->write_text("two\n"));
    EXPECT_TRUE(d->close_and_delete());
    EXPECT_EQ(log("20211214"), "123456,one\ntwo\n");

    char16_t* path = nullptr;
    ASSERT_TRUE(qoDebugLog_get_today_path(&path));
    EXPECT_EQ(utf8_of(path), (logs_ / "20211214.dbg").string());
    std::free(path);
    qoDebugLog_release();
    // After release there is no day path to give.
    EXPECT_FALSE(qoDebugLog_get_today_path(&path));
}

// At noon on 2021-12-14, the 13th is 1 day old, November 14 is 30 and a year back is 365.
// Tomorrow's name gives 0, two days ahead gives -1, and so does a malformed, empty or null name.
TEST_F(DebugLog, AgeInDaysComesFromTheNameOfTheFile) {
    set_local(2021, 12, 14, 12, 0, 0);
    struct Case {
        const char16_t* name;
        int days;
    };
    const Case cases[] = {
        {u"20211213.dbg", 1},   {u"20211214.dbg", 0},  {u"20211114.dbg", 30}, {u"20201214.dbg", 365},
        {u"20211215.dbg", 0},   {u"20211216.dbg", -1}, {u"20211213.txt", 1},  {u"2021121.dbg", -1},
        {u"20211213.dbgx", -1}, {u"2021121x.dbg", -1}, {u"x0211213.dbg", -1}, {u"", -1},
        {nullptr, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? utf8_of(c.name) : "(null)");
        EXPECT_EQ(qoDebugLog_age_days(c.name), c.days);
    }
    // Ages count calendar days, not elapsed hours: the 13th is a day old at midnight on the 14th,
    // and 0 one second earlier.
    set_local(2021, 12, 14, 0, 0, 0);
    EXPECT_EQ(qoDebugLog_age_days(u"20211213.dbg"), 1) << "exactly one day at midnight";
    set_local(2021, 12, 13, 23, 59, 59);
    EXPECT_EQ(qoDebugLog_age_days(u"20211213.dbg"), 0);
}

// With 7 days on the 14th, the files of the 1st (13 days old) and the 7th (exactly 7) go, while
// the 8th (6 days) stays. Non-date names, other extensions and files in sub-folders are kept.
TEST_F(DebugLog, DeleteOldRemovesOnlyOldLogsOfTheLogFolder) {
    EXPECT_EQ(qoDebugLog_delete_old(7), -1) << "inactive";
    start();
    fs::create_directories(logs_ / "sub");
    for (const char* name : {"20211201.dbg", "20211207.dbg", "20211208.dbg", "20211214.dbg", "notes.dbg",
                             "20211101.txt", "sub/20211101.dbg"})
        std::ofstream(logs_ / name) << "x";
    EXPECT_EQ(qoDebugLog_delete_old(7), 2);
    for (const char* gone : {"20211201.dbg", "20211207.dbg"})
        EXPECT_FALSE(fs::exists(logs_ / gone)) << gone;
    for (const char* kept : {"20211208.dbg", "20211214.dbg", "notes.dbg", "20211101.txt", "sub/20211101.dbg"})
        EXPECT_TRUE(fs::exists(logs_ / kept)) << kept;

    // The folder is given directly, and the count of deleted files comes back in age.count. With
    // -5 days, today's file and the 8th go too, since ages 0 and 6 both reach it, giving 2.
    qoDebugLogAge age;
    age.days = -5; // not a log's name is never deleted, whatever the age asked
    ASSERT_TRUE(qoDebugLog_delete_old_in(u16_path(logs_).c_str(), &age));
    EXPECT_EQ(age.count, 2);
    EXPECT_TRUE(fs::exists(logs_ / "notes.dbg"));
    EXPECT_FALSE(fs::exists(logs_ / "20211214.dbg"));
}

// Debugger output goes to stderr and carries only the bare text and a line feed, with no stamp;
// the wide entry appears as its prefix followed by UTF-8 bytes. Once switched off, entries reach
// only the file.
TEST_F(DebugLog, SendsTheBareTextToTheDebuggerOutputWhenSwitchedOn) {
    start();
    qoDebug_set_output_enabled(true);
    testing::internal::CaptureStderr();
    qoDebugLog_printf("seen %d", 7);
    qoDebugLog_put_wide("pre:", u"\u00e9");
    qoDebug_set_output_enabled(false);
    qoDebugLog_printf("unseen");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "seen 7\npre:\xC3\xA9\n");
}

} // namespace
