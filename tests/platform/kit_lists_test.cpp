// The dialog kit's tab bar and row list: the program's own changes are silent, the user's hand
// sends one notice per change, a click on the selected row is a click, and a double click
// is no extra click.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <vector>

#include "framework/platform/qt/dialog_kit.h"
#include "framework/platform/qt/kit_lists.h"
#include "framework/ui/win_messages.h"

// The dialog table that holds DLG_LISTSTEST. SetUp adds it before creating the dialog, and
// TearDown removes it only after the dialog is destroyed.
extern const rzpDialogTable rzdialogs_kittest;

namespace {

constexpr int k_tabs = 2001;
constexpr int k_list = 2002;

// Every WM_COMMAND the dialog procedure receives, stored as (control id, notice code) pairs in
// arrival order. SetUp clears it, and so does each step of the click test, so a comparison sees
// only the notices its own action caused.
std::vector<std::pair<int, uint32_t>> g_notices;

intptr_t lists_proc(rzpWindow*, uint32_t message, uintptr_t wparam, intptr_t) {
    // Splits wparam as WM_COMMAND packs it: the low 16 bits hold the control id and the bits above
    // hold the notice code. For example, 2002 | (code << 16) is recorded as {2002, code}.
    if (message == WM_COMMAND)
        g_notices.push_back({static_cast<int>(wparam & 0xFFFF), static_cast<uint32_t>(wparam >> 16)});
    return 0;
}

class KitLists : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(rzp_dialog_add_table(&rzdialogs_kittest));
        g_notices.clear();
        dlg_ = rzp_dialog_create("DLG_LISTSTEST", nullptr, lists_proc, 0);
        ASSERT_NE(dlg_, nullptr);
    }
    void TearDown() override {
        if (dlg_) rzp_dialog_destroy(dlg_);
        rzp_dialog_remove_table(&rzdialogs_kittest);
    }
    std::u16string cell(int row, int column) {
        char16_t buf[64];
        const int n = rzp_rows_get_text(dlg_, k_list, row, column, buf, 64);
        return n < 0 ? u"<none>" : std::u16string(buf, static_cast<size_t>(n));
    }
    rzpWindow* dlg_ = nullptr;
};

using Notices = std::vector<std::pair<int, uint32_t>>;

TEST_F(KitLists, TabsNotifyOnlyTheUsersChange) {
    const char16_t* none[] = {u"/no/such/icon.png"};
    // The image file does not exist, so setting the images fails. The tabs added next still carry
    // image index 0, as read back below.
    EXPECT_FALSE(rzp_tabs_set_images(dlg_, k_tabs, none, 1));
    for (const char16_t* t : {u"one", u"two", u"three"})
        EXPECT_GE(rzp_tabs_add(dlg_, k_tabs, t, 0), 0);
    EXPECT_EQ(rzp_tabs_count(dlg_, k_tabs), 3);
    EXPECT_EQ(rzp_tabs_get_image(dlg_, k_tabs, 1), 0);
    // -1 is accepted as an image index and reads back unchanged.
    EXPECT_TRUE(rzp_tabs_set_image(dlg_, k_tabs, 1, -1));
    EXPECT_EQ(rzp_tabs_get_image(dlg_, k_tabs, 1), -1);
    EXPECT_TRUE(rzp_tabs_select(dlg_, k_tabs, 2));
    EXPECT_EQ(rzp_tabs_selection(dlg_, k_tabs), 2);
    // Adding tabs, setting images and selecting from code sent no notice at all.
    EXPECT_TRUE(g_notices.empty());
    // A user's choice of tab 0 moves the selection away from 2 and sends exactly one
    // rzpTABS_SELCHANGE from the tab control.
    ASSERT_TRUE(rzp_dlg_user_tab(dlg_, k_tabs, 0));
    EXPECT_EQ(rzp_tabs_selection(dlg_, k_tabs), 0);
    EXPECT_EQ(g_notices, (Notices{{k_tabs, rzpTABS_SELCHANGE}}));
    // The current tab again: no change, no notice.
    ASSERT_TRUE(rzp_dlg_user_tab(dlg_, k_tabs, 0));
    EXPECT_EQ(g_notices.size(), 1u);
    // Index 3 is one past the three tabs and -1 names no tab, so both are refused.
    EXPECT_FALSE(rzp_dlg_user_tab(dlg_, k_tabs, 3));
    EXPECT_FALSE(rzp_tabs_select(dlg_, k_tabs, -1));
}

TEST_F(KitLists, RowsInsertAtTheTopWithSubItemsAndClearSilently) {
    ASSERT_TRUE(rzp_rows_add_column(dlg_, k_list, u"n", 30, true));
    ASSERT_TRUE(rzp_rows_add_column(dlg_, k_list, u"name", 100, false));
    for (const char16_t* t : {u"0", u"1", u"2"}) {
        // Each insert at row 0 pushes the earlier rows down. After "0", "1" and "2", the top row
        // reads "2" and row 2 reads "0".
        ASSERT_EQ(rzp_rows_insert(dlg_, k_list, 0, t), 0);
        ASSERT_TRUE(rzp_rows_set_text(dlg_, k_list, 0, 1, t));
    }
    EXPECT_EQ(rzp_rows_count(dlg_, k_list), 3);
    EXPECT_EQ(cell(0, 0), u"2");
    EXPECT_EQ(cell(2, 1), u"0");
    // Only columns 0 and 1 exist, so column 2 is refused.
    EXPECT_FALSE(rzp_rows_set_text(dlg_, k_list, 0, 2, u"x"));
    EXPECT_EQ(rzp_rows_column_width(dlg_, k_list, 0), 30);
    EXPECT_TRUE(rzp_rows_column_right_aligned(dlg_, k_list, 0));
    EXPECT_FALSE(rzp_rows_column_right_aligned(dlg_, k_list, 1));
    // The selection stays on its row when a row comes on top.
    ASSERT_TRUE(rzp_rows_select(dlg_, k_list, 1));
    ASSERT_EQ(rzp_rows_insert(dlg_, k_list, 0, u"3"), 0);
    // The selected row 1 became row 2 when a row was inserted above it.
    EXPECT_EQ(rzp_rows_selected(dlg_, k_list), 2);
    ASSERT_TRUE(rzp_rows_clear(dlg_, k_list));
    EXPECT_EQ(rzp_rows_count(dlg_, k_list), 0);
    // Clearing also drops the selection to -1. Nothing done from code in this test sent a notice.
    EXPECT_EQ(rzp_rows_selected(dlg_, k_list), -1);
    EXPECT_TRUE(g_notices.empty());
}

TEST_F(KitLists, ClicksChangesAndDoubleClicks) {
    ASSERT_TRUE(rzp_rows_add_column(dlg_, k_list, u"n", 60, false));
    for (const char16_t* t : {u"a", u"b", u"c"})
        ASSERT_GE(rzp_rows_insert(dlg_, k_list, -1, t), 0);
    QCoreApplication::processEvents();
    // Each step is one user action with the notices it must send and the row selected afterwards.
    // The steps run in order, each starting from the selection the previous step left.
    struct Step {
        const char* what;
        int row;    // -1: a key
        bool twice; // a double click
        int key;
        Notices expected;
        int selected;
    };
    // Row 1 is clicked once to select it, then again for a plain click. A double click sends what
    // a single click would (a selection change or a click), then rzpROWS_DBLCLK, and no second
    // click. Key up moves from row 2 to 1 and key down back to 2. Key down on row 2, the last of
    // a, b, c, changes nothing and sends nothing.
    const Step steps[] = {
        {"click a row", 1, false, 0, {{k_list, rzpROWS_SELCHANGE}}, 1},
        {"click it again", 1, false, 0, {{k_list, rzpROWS_CLICK}}, 1},
        {"double click another", 2, true, 0, {{k_list, rzpROWS_SELCHANGE}, {k_list, rzpROWS_DBLCLK}}, 2},
        {"double click the selected", 2, true, 0, {{k_list, rzpROWS_CLICK}, {k_list, rzpROWS_DBLCLK}}, 2},
        {"key up", -1, false, 0x26, {{k_list, rzpROWS_SELCHANGE}}, 1},
        {"key down", -1, false, 0x28, {{k_list, rzpROWS_SELCHANGE}}, 2},
        {"key down at the end", -1, false, 0x28, {}, 2},
    };
    for (const Step& s : steps) {
        g_notices.clear();
        if (s.row < 0)
            ASSERT_TRUE(rzp_dlg_user_row_key(dlg_, k_list, s.key)) << s.what;
        else if (s.twice)
            ASSERT_TRUE(rzp_dlg_user_row_double_click(dlg_, k_list, s.row)) << s.what;
        else
            ASSERT_TRUE(rzp_dlg_user_row_click(dlg_, k_list, s.row)) << s.what;
        EXPECT_EQ(g_notices, s.expected) << s.what;
        EXPECT_EQ(rzp_rows_selected(dlg_, k_list), s.selected) << s.what;
    }
    // Row 3 is past the three rows a, b, c, so the click is refused.
    EXPECT_FALSE(rzp_dlg_user_row_click(dlg_, k_list, 3));
}

} // namespace
