// The channel and rate combo boxes of the quality dialogs on an offscreen dialog: the lists,
// the selection made from stored values and the values read back, and a dialog the user drives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/base/message_presenter.h"
#include "framework/ui/device_config.h"
#include "framework/ui/win_messages.h"
#include "scripted_dialogs.h"
#include "shell_support.h"

namespace {

// The item numbers of the channel and rate combo boxes in DLG_QUALITYTEST, looked up with
// rzp_dlg_item; the test at 168 passes 4000 and 4001 as numbers the dialog has no items for.
constexpr int channel_id = 1026;
constexpr int rate_id = 1027;

// Answers 0 to every message and does nothing else, so the combos hold only what the test's own
// calls put into them.
intptr_t idle_proc(rzpWindow*, uint32_t, uintptr_t, intptr_t) {
    return 0;
}

class QualityCombos : public ::testing::Test {
  protected:
    // The kittest table is added before the build because the dialog is built from it by name; a
    // null result stops the test here.
    void SetUp() override {
        ASSERT_TRUE(rzp_dialog_add_table(&rzdialogs_kittest));
        dlg_ = rzp_dialog_build("DLG_QUALITYTEST", nullptr, idle_proc, 0);
        ASSERT_NE(dlg_, nullptr);
    }
    void TearDown() override {
        // dlg_ stays null when SetUp's build assertion failed, so only a built dialog is
        // destroyed; the table is removed so the next SetUp adds it afresh.
        if (dlg_) rzp_dialog_destroy(dlg_);
        rzp_dialog_remove_table(&rzdialogs_kittest);
    }
    // Reads every item's text into a 32-unit buffer and builds each string up to its terminator;
    // the longest entry, "11025Hz", is 7 units.
    std::vector<std::u16string> entries(int id) {
        std::vector<std::u16string> out;
        rzpWindow* c = rzp_dlg_item(dlg_, id);
        for (int i = 0; i < rzp_combo_count(c); i++) {
            char16_t buf[32];
            EXPECT_GE(rzp_combo_get_text(c, i, buf, 32), 0);
            out.emplace_back(buf);
        }
        return out;
    }
    // -1 means no item is selected, as the first test shows for freshly filled lists.
    int selection(int id) { return rzp_combo_selection(rzp_dlg_item(dlg_, id)); }
    rzpWindow* dlg_ = nullptr;
};

TEST_F(QualityCombos, ListsInTheirFixedOrderInBothLanguages) {
    quality_combos_fill(dlg_, channel_id, rate_id, false);
    EXPECT_EQ(entries(channel_id), (std::vector<std::u16string>{u"mono", u"stereo"}));
    EXPECT_EQ(entries(rate_id),
              (std::vector<std::u16string>{u"11025Hz", u"22050Hz", u"44100Hz", u"48000Hz"}));
    // Filling does not select anything.
    EXPECT_EQ(selection(channel_id), -1);
    EXPECT_EQ(selection(rate_id), -1);
    // Both lists are reset so that the Japanese fill's entries are compared on their own rather
    // than after the English ones.
    rzp_combo_reset(rzp_dlg_item(dlg_, channel_id));
    rzp_combo_reset(rzp_dlg_item(dlg_, rate_id));
    quality_combos_fill(dlg_, channel_id, rate_id, true);
    EXPECT_EQ(entries(channel_id), (std::vector<std::u16string>{u"モノラル", u"ステレオ"}));
    EXPECT_EQ(entries(rate_id),
              (std::vector<std::u16string>{u"11025Hz", u"22050Hz", u"44100Hz", u"48000Hz"}));
}

TEST_F(QualityCombos, StoredValuesSelectAndReadBack) {
    quality_combos_fill(dlg_, channel_id, rate_id, false);
    struct Case {
        int channels, rate;
        int channel_index, rate_index;
        int channels_read, rate_read;
    };
    // Channels other than 1 or 2 select mono, index 0, and read back as 1; a rate missing from the
    // list selects index 2 and reads back as 44100. For example, {3, 96000} gives indexes 0 and 2
    // and reads back 1 and 44100.
    const Case cases[] = {
        {1, 11025, 0, 0, 1, 11025}, {2, 22050, 1, 1, 2, 22050}, {2, 44100, 1, 2, 2, 44100},
        {1, 48000, 0, 3, 1, 48000}, {0, 8000, 0, 2, 1, 44100}, // neither 1 nor 2: mono
        {3, 96000, 0, 2, 1, 44100}, {2, 0, 1, 2, 2, 44100},     {-2, -11025, 0, 2, 1, 44100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels, " << c.rate);
        quality_combos_select(dlg_, channel_id, c.channels, rate_id, c.rate);
        EXPECT_EQ(selection(channel_id), c.channel_index);
        EXPECT_EQ(selection(rate_id), c.rate_index);
        // Starting at -1 shows whether the read wrote the outputs at all.
        int channels = -1, rate = -1;
        quality_combos_read(dlg_, channel_id, &channels, rate_id, &rate);
        EXPECT_EQ(channels, c.channels_read);
        EXPECT_EQ(rate, c.rate_read);
    }
}

// With nothing selected the read falls back to stereo, which differs from select's mono fallback
// for unknown channel counts.
TEST_F(QualityCombos, NoSelectionReadsAsStereoAt44100) {
    quality_combos_fill(dlg_, channel_id, rate_id, false);
    quality_combos_select(dlg_, channel_id, 1, rate_id, 11025);
    // A valid selection is made first and then cleared, so the fallback comes from the read and
    // not from an unfilled list.
    rzp_combo_select(rzp_dlg_item(dlg_, channel_id), -1);
    rzp_combo_select(rzp_dlg_item(dlg_, rate_id), -1);
    int channels = -1, rate = -1;
    quality_combos_read(dlg_, channel_id, &channels, rate_id, &rate);
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(rate, 44100);
    // Nothing filled, or numbers the dialog lacks: the same.
    channels = rate = -1;
    quality_combos_read(dlg_, 4000, &channels, 4001, &rate);
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(rate, 44100);
}

// A quality dialog as the programs write one: filled and selected at its start, read on OK.
struct Quality {
    int channels, rate;
};

// On WM_INITDIALOG, lparam carries the Quality pointer given to qoDialog_box; it is kept as the
// dialog's user data so that the OK branch can find it later.
intptr_t quality_proc(rzpWindow* dialog, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    if (message == WM_INITDIALOG) {
        auto* q = reinterpret_cast<Quality*>(lparam);
        rzp_dlg_set_user(dialog, q);
        quality_combos_fill(dialog, channel_id, rate_id, false);
        quality_combos_select(dialog, channel_id, q->channels, rate_id, q->rate);
    } else if (message == WM_COMMAND) {
        // The low 16 bits of wparam hold the item number, just as rztest::command puts the code in
        // the high bits.
        const int id = static_cast<int>(wparam & 0xFFFF);
        if (id == IDOK) {
            auto* q = static_cast<Quality*>(rzp_dlg_get_user(dialog));
            // Only OK writes the selection back; cancel ends with 0 and leaves q as it was.
            quality_combos_read(dialog, channel_id, &q->channels, rate_id, &q->rate);
            rzp_dlg_end(dialog, 1);
        } else if (id == IDCANCEL) {
            rzp_dlg_end(dialog, 0);
        }
    }
    return 0;
}

// With q at {2, 32000}, the first showing selects stereo (index 1) and 44100 (index 2); the user
// picks mono and 48000 and presses OK, so q becomes {1, 48000}. The second showing starts at {0,
// 3}, changes the rate and then leaves with Esc.
TEST_F(QualityCombos, TheUsersChoiceComesBackOnOk) {
    rztest::ScriptedPresenter p;
    p.driver = rztest::run_dialog_script;
    std::vector<std::pair<int, int>> shown;
    // Records both selections as each dialog first reaches the script, that is, after
    // WM_INITDIALOG has selected them.
    auto note = [&shown](rzpWindow* d) {
        shown.emplace_back(rzp_combo_selection(rzp_dlg_item(d, channel_id)),
                           rzp_combo_selection(rzp_dlg_item(d, rate_id)));
    };
    p.dialog_acts.push_back({"DLG_QUALITYTEST", [&note](rzpWindow* d) {
                                 note(d);
                                 rzp_dlg_user_select(d, channel_id, 0);
                                 rzp_dlg_user_select(d, rate_id, 3);
                                 rzp_dlg_user_click(d, IDOK);
                             }});
    p.dialog_acts.push_back({"DLG_QUALITYTEST", [&note](rzpWindow* d) {
                                 note(d);
                                 rzp_dlg_user_select(d, rate_id, 0);
                                 rzp_dlg_user_key(d, VK_ESCAPE);
                             }});
    qoMessage_set_presenter(&p);
    Quality q{2, 32000}; // a rate the list lacks shows 44100
    EXPECT_EQ(qoDialog_box(nullptr, "DLG_QUALITYTEST", quality_proc, reinterpret_cast<intptr_t>(&q)), 1);
    EXPECT_EQ(q.channels, 1);
    EXPECT_EQ(q.rate, 48000);
    EXPECT_EQ(qoDialog_box(nullptr, "DLG_QUALITYTEST", quality_proc, reinterpret_cast<intptr_t>(&q)), 0);
    EXPECT_EQ(q.channels, 1) << "cancel keeps the values";
    EXPECT_EQ(q.rate, 48000);
    // p is a local, so it is removed before the test ends and no later message box reaches it.
    qoMessage_set_presenter(nullptr);
    EXPECT_EQ(shown, (std::vector<std::pair<int, int>>{{1, 2}, {0, 3}}));
}

} // namespace
