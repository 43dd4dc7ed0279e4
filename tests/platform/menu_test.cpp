// Menu templates: every file in the tree parses with unique ids and no shortcut; the built bar
// sends WM_COMMAND with the chosen id; the menu operations; the parser's refusals.
#include <gtest/gtest.h>

#include <QAction>
#include <QDirIterator>
#include <QFile>
#include <QMainWindow>
#include <QMenuBar>
#include <QVBoxLayout>
#include <QWidget>
#include <set>
#include <string>
#include <vector>

#include "built_paths.h"
#include "framework/ui/menu_template.h"
#include "framework/ui/win_messages.h"
#include "shell_support.h"

// The template table holding MENU_TEST. It has no MENU_NONE, so loading that name returns null.
extern const qoMenuTable rzmenus_test;

namespace {

using rztest::Message;

// Reads an item's text into a 260-unit buffer. A negative count becomes "<fail>", so a failed read
// cannot pass for the empty text of a separator.
std::u16string text_at(rzpMenu* m, int pos) {
    char16_t buf[260];
    int n = rzp_menu_get_text(m, pos, buf, 260);
    return n < 0 ? u"<fail>" : std::u16string(buf, static_cast<size_t>(n));
}

TEST(MenuFiles, EveryTemplateParsesWithUniqueIds) {
    int files = 0;
    // Scans the shipped resources and the test menus. Every MENU_*.txt found under either root, in
    // any subdirectory, must parse and counts as one file.
    for (const std::string& root :
         {std::string(RZ_SOURCE_DIR) + "/resources", std::string(RZ_SOURCE_DIR) + "/tests/platform/menus"}) {
        QDirIterator it(QString::fromStdString(root), {QStringLiteral("MENU_*.txt")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const QByteArray bytes = f.readAll();
            std::vector<qoMenuEntry> entries;
            int line = 0;
            // On a refusal, line holds the template line the parser stopped at, and it is reported
            // next to the path.
            ASSERT_TRUE(
                qoMenuTemplate_parse(bytes.constData(), static_cast<int>(bytes.size()), &entries, &line))
                << path.toStdString() << ":" << line;
            std::set<int> ids;
            for (const qoMenuEntry& e : entries) {
                // Only commands and check items carry ids that must be unique. Popups and
                // separators are skipped, so two separators in one file are no repeat.
                if (e.kind == rzpMENU_ITEM || e.kind == rzpMENU_CHECK) {
                    EXPECT_TRUE(ids.insert(e.id).second) << path.toStdString() << " repeats " << e.id;
                }
            }
            ++files;
        }
    }
    // A root that matched no file would let the loop pass without checking anything.
    EXPECT_GE(files, 1);
}

TEST(MenuFiles, TheParserRefusesWhatDoesNotNest) {
    struct Case {
        const char* text;
        bool ok;
        int line;
    } cases[] = {
        {"POPUP \"A\"\n  ITEM 1 \"x\"\n", true, 0},
        {"ITEM 1 \"x\"\n  ITEM 2 \"y\"\n", false, 2},               // deeper under a command
        {"POPUP \"A\"\n  ITEM 1 \"x\"\n ITEM 2 \"y\"\n", false, 3}, // matches no level
        {"POPUP \"A\"\n\tITEM 1 \"x\"\n", false, 2},                // tabs
        {"ITEM 0 \"x\"\n", false, 1},                               // ids start at 1
        {"ITEM 65536 \"x\"\n", false, 1},
        {"ITEM 5 x\n", false, 1},
        {"ITEM 5 \"x\n", false, 1},
        {"ITEM 5 \"x\" trailing\n", false, 1},
        {"MENU \"x\"\n", false, 1},
        {"# only a comment\r\n\r\n", true, 0},
        {"ITEM 5 \"a\\tb \\\"q\\\" \\\\\" # note\n", true, 0},
        {"ITEM 5 \"bad \\n escape\"\n", false, 1},
    };
    for (const Case& c : cases) {
        std::vector<qoMenuEntry> out;
        // line starts at -1 so each case shows that the parser writes it: 0 on success, otherwise
        // the line it refused. For example, a one-space indent under a POPUP whose item uses two
        // spaces matches no level and gives 3.
        int line = -1;
        EXPECT_EQ(qoMenuTemplate_parse(c.text, static_cast<int>(std::strlen(c.text)), &out, &line), c.ok)
            << c.text;
        EXPECT_EQ(line, c.line) << c.text;
    }
    std::vector<qoMenuEntry> out;
    // In the template, backslash-t, backslash-quote and backslash-backslash decode to a tab, a
    // quote and one backslash. A null line pointer is accepted.
    const char* t = "ITEM 5 \"a\\tb \\\"q\\\" \\\\\"";
    ASSERT_TRUE(qoMenuTemplate_parse(t, static_cast<int>(std::strlen(t)), &out, nullptr));
    EXPECT_EQ(out[0].text, u"a\tb \"q\" \\");
}

class Menu : public ::testing::Test {
  protected:
    void SetUp() override {
        // received() outlives each test, so it is emptied before the new window is set up.
        rztest::received().clear();
        // Handles are Qt objects' addresses under other types: this window handle is the
        // QMainWindow, and the bar handle is checked below to be its QMenuBar.
        win_ = reinterpret_cast<rzpWindow*>(&window_);
        rzp_window_set_sink(win_, rztest::recording_sink, nullptr);
        bar_ = qoMenu_load(win_, &rzmenus_test, "MENU_TEST");
        ASSERT_NE(bar_, nullptr);
    }
    QMainWindow window_;
    rzpWindow* win_ = nullptr;
    rzpMenu* bar_ = nullptr;
};

TEST_F(Menu, BuildsTheNestingWithIdsTextsAndNoShortcuts) {
    EXPECT_EQ(window_.menuBar(), reinterpret_cast<QMenuBar*>(bar_));
    EXPECT_EQ(rzp_menu_get(win_), bar_);
    ASSERT_EQ(rzp_menu_count(bar_), 3);
    EXPECT_EQ(text_at(bar_, 0), u"&File");
    EXPECT_TRUE(rzp_menu_is_popup(bar_, 0));
    // A popup has no command id and reads -1. Position 2 of the bar is a plain command with id
    // 40030.
    EXPECT_EQ(rzp_menu_get_id(bar_, 0), -1);
    EXPECT_EQ(rzp_menu_get_id(bar_, 2), 40030);
    rzpMenu* file = rzp_menu_get_sub(bar_, 0);
    ASSERT_EQ(rzp_menu_count(file), 5);
    // The tab and "Ctrl+O" stay in the item text; the bar registers no shortcut for them.
    EXPECT_EQ(text_at(file, 0), u"&Open...\tCtrl+O");
    EXPECT_TRUE(rzp_menu_is_separator(file, 2));
    // A separator reads id 0 and an empty text.
    EXPECT_EQ(rzp_menu_get_id(file, 2), 0);
    EXPECT_EQ(text_at(file, 2), u"");
    // File's position 3 is a popup whose position 1 is a further popup, whose first item is 40011.
    rzpMenu* deeper = rzp_menu_get_sub(rzp_menu_get_sub(file, 3), 1);
    ASSERT_NE(deeper, nullptr);
    EXPECT_EQ(rzp_menu_get_id(deeper, 0), 40011);
    EXPECT_FALSE(rzp_menu_has_shortcut(bar_)) << "\"\\tCtrl+O\" is only shown";
    EXPECT_EQ(qoMenu_load(win_, &rzmenus_test, "MENU_NONE"), nullptr);
}

TEST_F(Menu, AChosenItemSendsItsIdAsWmCommand) {
    for (int id : {40001, 40011, 40030, 40020}) {
        rztest::received().clear();
        ASSERT_TRUE(rzp_menu_choose(bar_, id));
        ASSERT_EQ(rztest::received().size(), 1u) << id;
        // One message per choice, carrying the id in wparam and 0 in lparam, however deep the item
        // is nested.
        EXPECT_EQ(rztest::received()[0], (Message{WM_COMMAND, static_cast<uintptr_t>(id), 0}));
    }
    // No item has id 49999, so choosing it is refused.
    EXPECT_FALSE(rzp_menu_choose(bar_, 49999));
}

TEST_F(Menu, CheckInsertRemoveDeleteAndSetText) {
    EXPECT_FALSE(rzp_menu_is_checked(bar_, 40020));
    EXPECT_TRUE(rzp_menu_check(bar_, 40020, true));
    EXPECT_TRUE(rzp_menu_is_checked(bar_, 40020));
    EXPECT_TRUE(rzp_menu_check(bar_, 40020, false));
    EXPECT_FALSE(rzp_menu_is_checked(bar_, 40020));
    // Id 1 names no item, so checking it fails.
    EXPECT_FALSE(rzp_menu_check(bar_, 1, true));

    rzpMenu* file = rzp_menu_get_sub(bar_, 0);
    ASSERT_TRUE(rzp_menu_insert(file, 1, 40100, u"Inserted"));
    ASSERT_TRUE(rzp_menu_insert(file, -1, 40101, u"Last"));
    // Id 0 with null text inserts a separator, as position 0 reads afterwards.
    ASSERT_TRUE(rzp_menu_insert(file, 0, 0, nullptr));
    // Position 99 lies beyond the items and is refused, while -1 appends.
    EXPECT_FALSE(rzp_menu_insert(file, 99, 1, u"x"));
    // The five template items plus three inserts make 8. The separator at 0 shifts Inserted from 1
    // to 2, and Last sits at 7.
    ASSERT_EQ(rzp_menu_count(file), 8);
    EXPECT_TRUE(rzp_menu_is_separator(file, 0));
    EXPECT_EQ(rzp_menu_get_id(file, 2), 40100);
    EXPECT_EQ(rzp_menu_get_id(file, 7), 40101);
    rztest::received().clear();
    rzp_menu_choose(bar_, 40100);
    ASSERT_EQ(rztest::received().size(), 1u) << "an inserted item commands the window too";
    EXPECT_EQ(rztest::received()[0].wparam, 40100u);

    EXPECT_TRUE(rzp_menu_set_text(file, 2, u"Renamed"));
    EXPECT_EQ(text_at(file, 2), u"Renamed");
    EXPECT_EQ(rzp_menu_get_id(file, 2), 40100) << "the id stays";
    EXPECT_TRUE(rzp_menu_set_text(bar_, 0, u"Fichier"));
    EXPECT_EQ(rzp_menu_get_sub(bar_, 0), file) << "a popup keeps its items";

    // rzp_menu_delete takes an id and searches nested popups. rzp_menu_remove below takes a
    // position in the menu it is given, here the bar's second popup, the one holding 40020.
    EXPECT_TRUE(rzp_menu_delete(bar_, 40011)) << "by id, at any depth";
    EXPECT_FALSE(rzp_menu_choose(bar_, 40011));
    EXPECT_TRUE(rzp_menu_remove(bar_, 1));
    EXPECT_EQ(rzp_menu_count(bar_), 2);
    EXPECT_FALSE(rzp_menu_choose(bar_, 40020)) << "the removed popup's items went with it";
    EXPECT_FALSE(rzp_menu_remove(bar_, 5));
}

TEST(MenuLetters, AltFindsTheMarkedLetterElseTheFirstItemThatStartsWithIt) {
    // The composer's bar as the words tables leave it, with items around it that tell the rules.
    const struct {
        const char16_t* bar[6];
        char16_t letter;
        int position;
    } cases[] = {
        {{u"File", u"Edit", u"Setting", u"etc"}, u'F', 0},
        {{u"File", u"Edit", u"Setting", u"etc"}, u'e', 1}, // first match in bar order
        {{u"File", u"Edit", u"Setting", u"etc"}, u'S', 2},
        {{u"File", u"Edit", u"Setting", u"etc"}, u'X', -1},
        {{u"File", u"Edit", u"Setting", u"etc"}, u'1', -1}, // letters only
        {{u"\u30D5\u30A1\u30A4\u30EB", u"\u7DE8\u96C6", u"\u8A2D\u5B9A"}, u'F', -1},
        {{u"\uFF26ile", u"\u00C9dit"}, u'F', -1}, // full-width and accented letters are not ASCII
        {{u"\u00C9dit", u"\uFF26ile"}, u'E', -1},
        {{u"&Help", u"Edit", u"x&Erase"}, u'E', 2}, // a mark wins over a first letter
        {{u"&Help", u"Edit", u"x&Erase"}, u'h', 0},
        {{u"E&xit", u"Edit"}, u'E', 1},  // a marked item answers to its mark alone
        {{u"&&Edit", u"E&&x"}, u'E', 1}, // "&&" is no mark
        {{u"&&Edit", u"E&&x"}, u'&', -1},
        {{u"", u" Edit", u"Edit"}, u'E', 2},
        {{u"Edit&"}, u'E', 0}, // a trailing '&' marks nothing
    };
    // Each case builds a fresh window and a bar of popups only, so every item is enabled and
    // visible.
    for (const auto& c : cases) {
        QMainWindow window;
        std::vector<rzpMenuItem> items;
        for (const char16_t* text : c.bar)
            if (text) items.push_back({0, rzpMENU_POPUP, 0, text});
        rzpMenu* bar = rzp_menu_attach(reinterpret_cast<rzpWindow*>(&window), items.data(),
                                       static_cast<int>(items.size()));
        ASSERT_NE(bar, nullptr);
        // The expected value is the bar position that answers to the letter, or -1 when none does.
        EXPECT_EQ(rzp_menu_find_by_letter(bar, c.letter), c.position)
            << QString::fromUtf16(c.bar[0]).toStdString() << " " << char(c.letter);
    }

    // A greyed, hidden or separator item never answers; the next match does.
    QMainWindow window;
    const rzpMenuItem items[] = {{0, rzpMENU_ITEM, 40001, u"Edit"},
                                 {0, rzpMENU_SEPARATOR, 0, nullptr},
                                 {0, rzpMENU_POPUP, 0, u"Effect"},
                                 {0, rzpMENU_ITEM, 40002, u"Erase"}};
    rzpMenu* bar = rzp_menu_attach(reinterpret_cast<rzpWindow*>(&window), items, 4);
    ASSERT_NE(bar, nullptr);
    // With every item enabled, Edit at position 0 answers first.
    EXPECT_EQ(rzp_menu_find_by_letter(bar, u'E'), 0);
    ASSERT_TRUE(rzp_menu_enable(bar, 40001, false));
    // Disabling 40001 passes the answer to Effect at 2. Hiding Effect's action then passes it to
    // Erase at 3, and the separator at 1 never answers.
    EXPECT_EQ(rzp_menu_find_by_letter(bar, u'E'), 2);
    reinterpret_cast<QMenuBar*>(bar)->actions().at(2)->setVisible(false);
    EXPECT_EQ(rzp_menu_find_by_letter(bar, u'E'), 3);
    // A null bar answers -1.
    EXPECT_EQ(rzp_menu_find_by_letter(nullptr, u'E'), -1);
}

TEST(MenuPlainWindow, APlainWindowHoldsTheBarInItsLayout) {
    QWidget w;
    // A plain QWidget has no menu bar of its own, so the loaded bar goes into its layout's menu
    // bar slot. The layout pointer is not used further.
    auto* layout = new QVBoxLayout(&w);
    (void)layout;
    auto* h = reinterpret_cast<rzpWindow*>(&w);
    rzpMenu* bar = qoMenu_load(h, &rzmenus_test, "MENU_TEST");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(w.layout()->menuBar(), reinterpret_cast<QWidget*>(bar));
    EXPECT_EQ(rzp_menu_get(h), bar);
    // Loading again swaps the bar, and the direct-child count stays 1, so the first bar is not
    // left behind as a child.
    rzpMenu* again = qoMenu_load(h, &rzmenus_test, "MENU_TEST");
    EXPECT_EQ(rzp_menu_get(h), again) << "a second bar replaces the first";
    EXPECT_EQ(w.findChildren<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
    const rzpMenuItem bad[] = {{1, rzpMENU_ITEM, 1, u"x"}};
    // This description is refused with null, and the bar already loaded stays in place.
    EXPECT_EQ(rzp_menu_attach(h, bad, 1), nullptr);
    EXPECT_EQ(rzp_menu_get(h), again) << "a bad description leaves the bar";
}

} // namespace
