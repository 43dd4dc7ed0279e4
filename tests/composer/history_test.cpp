// The recent-file history: the list as the menu shows it, and its file.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "composer/history.h"
#include "framework/base/file2.h"
#include "framework/base/path.h"
#include "framework/platform/qt/app_window.h"
#include "framework/platform/qt/menu.h"
#include "framework/ui/main_window.h"
#include "staged_base.h"

namespace {

using rztest::StagedBase;

// The History submenu's only item in the bar; the empty history shows it disabled, and it has no
// path.
constexpr int k_placeholder = 40046;
// Entry ids by position: the first ten are 40047 to 40056, the next ten 40060 to 40069, so the
// eleventh entry's id is 40060.
const int k_ids[20] = {40047, 40048, 40049, 40050, 40051, 40052, 40053, 40054, 40055, 40056,
                       40060, 40061, 40062, 40063, 40064, 40065, 40066, 40067, 40068, 40069};

// Handles no message and returns 0, so the window does nothing of its own while the menu is
// tested.
intptr_t quiet_proc(rzpWindow*, uint32_t, uintptr_t, intptr_t, void*) {
    return 0;
}

// A window whose bar holds File > History, a bound history on it and the temp folder.
class History : public ::testing::Test {
  protected:
    void SetUp() override {
        window_ = qoMainWindow_create(quiet_proc, nullptr, 200, 100);
        ASSERT_TRUE(window_);
        // Level 0 is the bar, level 1 the File popup's items, and level 2 the History popup's
        // items.
        const rzpMenuItem items[] = {{0, rzpMENU_POPUP, 0, u"File"},
                                     {1, rzpMENU_ITEM, 40016, u"Load"},
                                     {1, rzpMENU_POPUP, 0, u"History"},
                                     {2, rzpMENU_ITEM, k_placeholder, u"="}};
        bar_ = rzp_menu_attach(window_, items, 4);
        ASSERT_TRUE(bar_);
        // File is the bar's sub 0, and History is File's sub 1, after Load at index 0.
        sub_ = rzp_menu_get_sub(rzp_menu_get_sub(bar_, 0), 1);
        ASSERT_TRUE(temp_.init(u"temp_rzk", true));
        // Binds the history to that submenu and the file "his-rzk" in the temp folder, with at
        // most 20 entries taking their ids from k_ids.
        ASSERT_TRUE(his_.set_menu(sub_, "his-rzk", 20, k_ids, k_placeholder, &temp_));
        // Empties the list so each test starts with no entries.
        his_.clear();
    }
    void TearDown() override {
        // Released before the window is destroyed, the reverse of SetUp's order.
        his_.release();
        qoMainWindow_destroy(window_);
    }

    // Menu texts as shown; a negative length from rzp_menu_get_text gives an empty text.
    std::vector<std::u16string> shown() const {
        std::vector<std::u16string> out;
        for (int i = 0; i < rzp_menu_count(sub_); ++i) {
            char16_t buf[600];
            const int n = rzp_menu_get_text(sub_, i, buf, 600);
            out.emplace_back(buf, static_cast<size_t>(n < 0 ? 0 : n));
        }
        return out;
    }
    std::vector<int> ids() const {
        std::vector<int> out;
        for (int i = 0; i < rzp_menu_count(sub_); ++i)
            out.push_back(rzp_menu_get_id(sub_, i));
        return out;
    }
    std::u16string path_of(int id) const {
        char16_t buf[qohis::k_path_units] = {};
        return his_.get_path(id, buf) ? std::u16string(buf) : u"<none>";
    }
    // Where save writes: the staged base's temp folder plus the name given to set_menu.
    std::filesystem::path file() const { return base_.temp() / "his-rzk"; }

    StagedBase base_;
    rzpWindow* window_ = nullptr;
    rzpMenu* bar_ = nullptr;
    rzpMenu* sub_ = nullptr;
    qoFile2 temp_;
    qohis his_;
};

TEST_F(History, AnEmptyHistoryShowsTheDisabledPlaceholderAndSavesOnlyItsFirstLine) {
    EXPECT_EQ(shown(), std::vector<std::u16string>{u"="});
    EXPECT_EQ(ids(), std::vector<int>{k_placeholder});
    EXPECT_EQ(path_of(k_placeholder), u"<none>");
    ASSERT_TRUE(his_.save());
    // Just the header line with CR LF; a file whose first line differs is refused by load (see
    // HistoryBadFile).
    EXPECT_EQ(rztest::read_file(file()), "path-his170121a\r\n");
}

TEST_F(History, AddingAgainMovesToTheTopAndCaseCounts) {
    // A, then B, then A again moves A to the top. Song and song are both kept, so matching is
    // case-sensitive. The list is newest first: song, Song, A, B.
    his_.add(u"/a/A.rzkop");
    his_.add(u"/a/B.rzkop");
    his_.add(u"/a/A.rzkop");
    his_.add(u"/a/Song.rzkop");
    his_.add(u"/a/song.rzkop");
    EXPECT_EQ(shown(), (std::vector<std::u16string>{u"/a/song.rzkop", u"/a/Song.rzkop", u"/a/A.rzkop",
                                                    u"/a/B.rzkop"}));
    // Ids follow positions, not entries.
    EXPECT_EQ(ids(), (std::vector<int>{40047, 40048, 40049, 40050}));
    EXPECT_EQ(path_of(40049), u"/a/A.rzkop");
}

TEST_F(History, TheTwentyFirstDropsTheOldestAndIdsFollowPositions) {
    // Adds /p/a to /p/u. The 21st add drops /p/a, the oldest, leaving u at 40047 and b at 40069.
    for (int i = 0; i < 21; ++i)
        his_.add((u"/p/" + std::u16string(1, static_cast<char16_t>(u'a' + i))).c_str());
    ASSERT_EQ(his_.count(), 20);
    EXPECT_EQ(path_of(40047), u"/p/u");
    EXPECT_EQ(path_of(40069), u"/p/b");
    EXPECT_EQ(ids()[10], 40060);
    // Removing the top entry shifts the rest up, so /p/t moves to 40047.
    his_.remove(40047);
    EXPECT_EQ(path_of(40047), u"/p/t");
    EXPECT_EQ(his_.count(), 19);
}

TEST_F(History, RemovingTheOnlyEntryLeavesThePlaceholder) {
    his_.add(u"/x.rzkop");
    his_.remove(40047);
    EXPECT_EQ(shown(), std::vector<std::u16string>{u"="});
    his_.add(u"/x.rzkop");
    // Removal by path is case-sensitive too: /X.rzkop matches nothing and the count stays 1.
    his_.remove_path(u"/X.rzkop");
    EXPECT_EQ(his_.count(), 1);
    his_.remove_path(u"/x.rzkop");
    EXPECT_EQ(ids(), std::vector<int>{k_placeholder});
}

TEST_F(History, AmpersandsAreShownDoubledButKeptWhole) {
    his_.add(u"/music/rock & roll.rzkop");
    // The menu doubles & so it is not read as a mnemonic mark; get_path still gives the path as
    // added.
    EXPECT_EQ(shown()[0], u"/music/rock && roll.rzkop");
    EXPECT_EQ(path_of(40047), u"/music/rock & roll.rzkop");
}

TEST_F(History, PathsRoundTripThroughTheFile) {
    // Commas, ampersands, edge spaces, non-ASCII, quotes and semicolons, each of which must come
    // back unchanged.
    const std::vector<std::u16string> paths{u"/a,b/c,d.rzkop", u"/and/&/&&.rzkop", u" /edge spaces/ x.rzkop ",
                                            u"/曲/ソング.rzkop", u"/q/\"quoted\";semi.rzkop"};
    // Added in reverse so the newest-first list matches the order of paths.
    for (auto it = paths.rbegin(); it != paths.rend(); ++it)
        his_.add(it->c_str());
    ASSERT_TRUE(his_.save());
    his_.clear();
    ASSERT_TRUE(his_.load());
    ASSERT_EQ(his_.count(), static_cast<int>(paths.size()));
    for (int k = 0; k < his_.count(); ++k)
        EXPECT_EQ(std::u16string(his_.entry(k)), paths[static_cast<size_t>(k)]);
    const std::string bytes = rztest::read_file(file());
    // rfind at 0 checks the file starts with the header and then the first path, comma kept as is
    // with no quoting.
    EXPECT_EQ(bytes.rfind("path-his170121a\r\n/a,b/c,d.rzkop\r\n", 0), 0u);
}

// A name that is not UTF-8 keeps its bytes: each byte that is no part of a UTF-8 character is
// the unit U+DC00 + byte in the list, and the byte itself in the file, both ways.
TEST_F(History, NamesThatAreNotUtf8KeepTheirBytesThroughTheFile) {
    struct Case {
        const char* what;
        std::u16string path;
        std::string bytes;
    } cases[] = {
        {"Latin-1", u"/f\xDCE9te/caf\xDCE9.rzkop", "/f\xe9te/caf\xe9.rzkop"},
        {"two bytes", u"/\xDCFF\xDCFE.rzkop", "/\xff\xfe.rzkop"},
        {"a cut UTF-8 character", u"/ソ\xDCE3\xDC82.rzkop", "/\xe3\x82\xbd\xe3\x82.rzkop"},
        {"beyond U+FFFF beside a byte", u"/\U0001F480\xDC80.rzkop", "/\xf0\x9f\x92\x80\x80.rzkop"},
    };
    // A unit U+DC00 + b is written as the single byte b, other units as UTF-8. For example, U+DCE9
    // becomes 0xE9, and ソ is E3 82 BD followed by a lone E3 82.
    std::string file_bytes = "path-his170121a\r\n";
    for (auto it = std::rbegin(cases); it != std::rend(cases); ++it)
        his_.add(it->path.c_str());
    for (const Case& c : cases)
        file_bytes += c.bytes + "\r\n";
    ASSERT_TRUE(his_.save());
    EXPECT_EQ(rztest::read_file(file()), file_bytes);
    // Read back, and read from a file written by another program.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        his_.clear();
        // The second pass writes the expected bytes itself, so load is checked on bytes that save
        // did not produce.
        if (pass == 1) rztest::write_file(file(), file_bytes);
        ASSERT_TRUE(his_.load());
        ASSERT_EQ(his_.count(), static_cast<int>(std::size(cases)));
        for (int k = 0; k < his_.count(); ++k)
            EXPECT_EQ(std::u16string(his_.entry(k)), cases[k].path) << cases[k].what;
    }
}

struct BadFile {
    const char* name;
    std::string bytes;
};

// Each param's bytes replace the history's file; load must fail, and the entry added before is
// gone too.
class HistoryBadFile : public History, public ::testing::WithParamInterface<BadFile> {};

TEST_P(HistoryBadFile, GivesAnEmptyHistory) {
    his_.add(u"/kept/before.rzkop");
    rztest::write_file(file(), GetParam().bytes);
    EXPECT_FALSE(his_.load());
    EXPECT_EQ(shown(), std::vector<std::u16string>{u"="});
}

// A header differing in its last character, and a file with no header at all; each name labels its
// instance.
INSTANTIATE_TEST_SUITE_P(Files, HistoryBadFile,
                         ::testing::Values(BadFile{"magic", "path-his170121b\r\n/a.rzkop\r\n"},
                                           BadFile{"empty", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(History, AnEmptyLineEndsTheListAndExtraLinesAreIgnored) {
    // /one.rzkop ends in a bare LF and still counts as a line. The empty CR LF line stops reading,
    // so /never.rzkop is not loaded.
    std::string bytes = "path-his170121a\r\n/one.rzkop\n/two.rzkop\r\n\r\n/never.rzkop\r\n";
    rztest::write_file(file(), bytes);
    ASSERT_TRUE(his_.load());
    EXPECT_EQ(shown(), (std::vector<std::u16string>{u"/one.rzkop", u"/two.rzkop"}));
    // Of 25 lines only the first 20 are kept in file order, so /f19 is last at 40069.
    std::string many = "path-his170121a\r\n";
    for (int i = 0; i < 25; ++i)
        many += "/f" + std::to_string(i) + "\r\n";
    rztest::write_file(file(), many);
    ASSERT_TRUE(his_.load());
    EXPECT_EQ(his_.count(), 20);
    EXPECT_EQ(path_of(40069), u"/f19");
}

// Twenty paths of 259 units that take three UTF-8 bytes each make the largest file the history
// writes; a larger one is refused before it is read (a sparse file of 2,000,000,000 bytes took
// seconds and gigabytes to read at start-up).
TEST_F(History, AFileLargerThanTheLargestItWritesIsRefusedUnread) {
    // qoPath_max units of U+3042, three UTF-8 bytes each; the first unit differs per path so all
    // 20 stay distinct.
    std::u16string longest(qoPath_max, u'\u3042');
    for (int i = 0; i < 20; ++i) {
        longest[0] = static_cast<char16_t>(u'\u3042' + i);
        his_.add(longest.c_str());
    }
    ASSERT_TRUE(his_.save());
    const std::string largest = rztest::read_file(file());
    // The header plus, for each of the 20 paths, qoPath_max * 3 bytes and CR LF.
    ASSERT_EQ(largest.size(), std::string("path-his170121a\r\n").size() + 20 * (qoPath_max * 3 + 2));
    struct Row {
        const char* name;
        std::function<void()> write;
        int count;
    } rows[] = {
        {"the largest it writes", [&] { rztest::write_file(file(), largest); }, 20},
        {"a byte more", [&] { rztest::write_file(file(), largest + "/"); }, 0},
        {"a sparse 2,000,000,000 bytes",
         [&] {
             rztest::write_file(file(), "path-his170121a\r\n/a.rzkop\r\n");
             std::filesystem::resize_file(file(), 2000000000);
         },
         0},
    };
    // Each row writes a file and then loads it. At the largest size all 20 load; one byte more, or
    // the sparse file, is refused and leaves zero entries.
    for (const Row& r : rows) {
        his_.clear();
        r.write();
        EXPECT_EQ(his_.load(), r.count > 0) << r.name;
        EXPECT_EQ(his_.count(), r.count) << r.name;
    }
}

// A qohis never bound with set_menu: add keeps nothing, and get_path, load and save all fail.
TEST(HistoryUnbound, DoesNothing) {
    qohis his;
    his.add(u"/a");
    char16_t buf[qohis::k_path_units];
    EXPECT_FALSE(his.get_path(40047, buf));
    EXPECT_FALSE(his.load());
    EXPECT_FALSE(his.save());
    EXPECT_EQ(his.count(), 0);
}

} // namespace
