#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <limits>
#include <string>
#include <thread>
#include <sys/stat.h>
#include <vector>

#include "framework/base/first_error.h"
#include "framework/base/message_presenter.h"
#include "framework/base/system.h"
#include "scripted_presenter.h"
#include "tests/support/eventually.h"

namespace {

TEST(Sleep, ZeroNegativeAndNaNReturnAtOnce) {
    // A sleep that took these as huge unsigned counts would hang the suite.
    const float cases[] = {0.0f,
                           -0.0f,
                           -1.0f,
                           -std::numeric_limits<float>::infinity(),
                           std::numeric_limits<float>::quiet_NaN(),
                           0.0004f};
    for (float s : cases) {
        const auto start = std::chrono::steady_clock::now();
        qoSleep_seconds(s);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << s;
    }
}

TEST(Sleep, APositiveTimeSleepsAtLeastThatLong) {
    const auto start = std::chrono::steady_clock::now();
    // Whole milliseconds, truncated: 0.03f is a little under 30 ms.
    qoSleep_seconds(0.03f);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(29));
}

TEST(Locale, NamesMapToTheirLocaleIds) {
    struct Case {
        const char* name;
        int lcid;
    };
    const Case cases[] = {
        {"ja_JP.UTF-8", 1041},
        {"ja_JP", 1041},
        {"ja", 1041},
        {"es_ES.UTF-8", 3082},
        {"es_MX", 2058},
        {"es_AR@euro", 11274},
        {"es_PR.UTF-8", 20490},
        {"de_DE.UTF-8", 1031},
        {"de_CH", 2055},
        {"de_AT.UTF-8@euro", 3079},
        {"de_LI", 5127},
        {"it_IT.UTF-8", 1040},
        {"en_US.UTF-8", 1033},
        {"C", 1033},
        {"C.UTF-8", 1033},
        {"POSIX", 1033},
        {"", 1033},
        {nullptr, 1033},
        {"xx_YY", 1033},
        {"es_CU.UTF-8", 3082},
        {"de_BE", 1031},
        {"a_very_long_language_name_that_does_not_fit", 1033},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        EXPECT_EQ(qoLocale_name_to_lcid(c.name), c.lcid);
    }
}

TEST(Locale, LocaleIdsGiveTheInterfaceLanguage) {
    struct Case {
        int lcid;
        int lang;
    };
    const Case cases[] = {
        {1041, 1}, {1034, 2}, {2058, 2}, {3082, 2}, {11274, 2}, {20490, 2}, {1031, 3},  {2055, 3},
        {3079, 3}, {4103, 3}, {5127, 3}, {1040, 0}, {1033, 0},  {0, 0},     {21514, 0}, {6151, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lcid);
        EXPECT_EQ(qoLang_from_lcid(c.lcid), c.lang);
    }
}

class UserLocale : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* v : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
            const char* old = std::getenv(v);
            saved_.push_back({v, old ? std::string(old) : std::string(), old != nullptr});
        }
    }
    void TearDown() override {
        for (const Saved& s : saved_) {
            if (s.was_set)
                setenv(s.name, s.value.c_str(), 1);
            else
                unsetenv(s.name);
        }
    }
    static void put(const char* name, const char* value) {
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    struct Saved {
        const char* name;
        std::string value;
        bool was_set;
    };
    std::vector<Saved> saved_;
};

TEST_F(UserLocale, TheFirstSetOfLcAllLcMessagesAndLangDecides) {
    struct Case {
        const char* lc_all;
        const char* lc_messages;
        const char* lang;
        int expected;
    };
    const Case cases[] = {
        {nullptr, nullptr, "ja_JP.UTF-8", 1},
        {nullptr, "de_DE.UTF-8", "ja_JP.UTF-8", 3},
        {"es_ES.UTF-8", "de_DE.UTF-8", "ja_JP.UTF-8", 2},
        {"", "", "de_AT", 3},
        {"C", nullptr, "ja_JP.UTF-8", 0},
        {nullptr, nullptr, "it_IT.UTF-8", 0},
        {nullptr, nullptr, nullptr, 0},
    };
    for (const Case& c : cases) {
        put("LC_ALL", c.lc_all);
        put("LC_MESSAGES", c.lc_messages);
        put("LANG", c.lang);
        EXPECT_EQ(qoLang_from_user_locale(), c.expected);
        EXPECT_EQ(qoLang_from_user_locale_fwd(), c.expected);
    }
}

} // namespace

namespace {

using rztest::ScriptedPresenter;

class ErrorBox : public ::testing::Test {
  protected:
    void SetUp() override {
        qoError_release();
        presenter_.answer = qoID_OK;
        qoMessage_set_presenter(&presenter_);
    }
    void TearDown() override {
        qoMessage_set_presenter(nullptr);
        qoError_release();
    }
    ScriptedPresenter presenter_;
};

TEST_F(ErrorBox, ShowsTheRecordedTextConvertedFromTheSystemCodePage) {
    ASSERT_TRUE(qoError_init());
    ASSERT_TRUE(qoError_set("rmv:/a/\x82\xA0"));
    presenter_.answer = qoID_OK;
    EXPECT_EQ(qoError_show_box(u"rzKalidor"), qoID_OK);
    ASSERT_EQ(presenter_.shown.size(), 1u);
    EXPECT_EQ(presenter_.shown[0].text, u"rmv:/a/\u3042");
    EXPECT_EQ(presenter_.shown[0].caption, u"rzKalidor");
    EXPECT_EQ(presenter_.shown[0].style, static_cast<unsigned>(qoMB_ICONERROR));
    EXPECT_EQ(presenter_.shown[0].owner, nullptr);
}

TEST_F(ErrorBox, SaysUnknownErrorWhenNothingIsRecorded) {
    qoError_show_box(u"c"); // no buffer at all
    ASSERT_TRUE(qoError_init());
    qoError_show_box(u"c"); // a buffer, nothing recorded
    ASSERT_TRUE(qoError_set("x"));
    qoError_reset();
    qoError_show_box(u"c"); // reset: the text reads "no error" but nothing is recorded
    ASSERT_EQ(presenter_.shown.size(), 3u);
    for (const auto& s : presenter_.shown)
        EXPECT_EQ(s.text, u"unknown error.");
}

TEST_F(ErrorBox, ShowsNothingWithoutAPresenter) {
    qoMessage_set_presenter(nullptr);
    EXPECT_EQ(qoError_show_box(u"c"), qoID_NONE);
    EXPECT_TRUE(presenter_.shown.empty());
}

} // namespace

namespace {

namespace fs = std::filesystem;

// A handler that writes how many arguments it got and the first one, byte for byte.
class ShellOpen : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/rz-shell-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        out_ = dir_ / "args";
        script_ = dir_ / "opener";
        std::ofstream(script_) << "#!/bin/sh\nprintf '%s\\n' \"$#\" > '" << out_.string()
                               << "'\nprintf '%s' \"$1\" >> '" << out_.string() << "'\n";
        fs::permissions(script_, fs::perms::owner_all);
        qoShell_set_open_program(script_.c_str(), true);
    }
    void TearDown() override {
        qoShell_set_open_program(nullptr, false);
        fs::remove_all(dir_);
    }
    std::string seen() {
        std::ifstream in(out_, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    fs::path dir_, out_, script_;
};

TEST_F(ShellOpen, HandsTheTargetOverAsOneArgumentWithoutAShell) {
    struct Case {
        const char16_t* target;
        const char* argument; // UTF-8
    };
    const Case cases[] = {
        {u"/tmp/a b/c d.txt", "/tmp/a b/c d.txt"},
        {u"https://example.com/?q=1&r=$(touch pwned)", "https://example.com/?q=1&r=$(touch pwned)"},
        {u"x; rm -rf ~ `id` | cat", "x; rm -rf ~ `id` | cat"},
        {u"a\"b'c\\d", "a\"b'c\\d"},
        {u"line\nbreak", "line\nbreak"},
        {u"\u65e5\u672c.txt", "\xE6\x97\xA5\xE6\x9C\xAC.txt"},
        {u"--help", "./--help"},
        {u"-x.wav", "./-x.wav"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        fs::remove(out_);
        EXPECT_GT(qoShell_open(nullptr, c.target), 32);
        EXPECT_EQ(seen(), std::string("1\n") + c.argument);
    }
    EXPECT_FALSE(fs::exists(dir_ / "pwned"));
    EXPECT_FALSE(fs::exists("pwned"));
}

TEST_F(ShellOpen, FailsWithoutATargetOrAHandler) {
    EXPECT_LE(qoShell_open(nullptr, nullptr), 32);
    EXPECT_LE(qoShell_open(nullptr, u""), 32);
    EXPECT_FALSE(fs::exists(out_)) << "nothing was started";
    const fs::path missing = dir_ / "no-such-opener";
    qoShell_set_open_program(missing.c_str(), true);
    EXPECT_LE(qoShell_open(nullptr, u"/tmp/x"), 32);
    qoShell_set_open_program("rz-no-such-opener-in-path", false);
    EXPECT_LE(qoShell_open(nullptr, u"/tmp/x"), 32);
}

TEST_F(ShellOpen, DoesNotWaitForTheHandlerByDefault) {
    // The handler waits on a FIFO until the test lets it go; a waiting open would hang here.
    const fs::path fifo = dir_ / "gate";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const fs::path blocker = dir_ / "blocker";
    std::ofstream(blocker) << "#!/bin/sh\nread line < '" << fifo.string() << "'\nprintf '%s' \"$line\" > '"
                           << out_.string() << "'\n";
    fs::permissions(blocker, fs::perms::owner_all);
    qoShell_set_open_program(blocker.c_str(), false);
    EXPECT_GT(qoShell_open(nullptr, u"/tmp/x"), 32) << "answered while the handler still waits";
    std::ofstream(fifo) << "go\n"; // opens once the handler reads, then lets it end
    // The handler did run: it passes on what it read once let go.
    rztest::eventually([&] { return seen() == "go"; }, 10000);
    EXPECT_EQ(seen(), "go");
}

} // namespace
