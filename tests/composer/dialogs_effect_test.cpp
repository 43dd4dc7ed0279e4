// The delay and overdrive dialogs and their commands over a song of their own: what a new one
// shows, each check keeping the dialog open with its text, deleting, the fifth delay, editing
// and preparing, and an overdrive's limits as the project reader takes them back.
#include <cstdio>

#include "dialog_fixture.h"
#include "engine/delay.h"
#include "engine/overdrive.h"

namespace {

using rztest::ended;
using rztest::text_of;
using rztest::type_into;

// Control numbers of the delay and overdrive templates; kGroup (1120) and kDelete (1000) are the
// same numbers in both dialogs, so the delay and overdrive cases below share them.
constexpr int kGroup = 1120, kDelete = 1000;
constexpr int kUnit = 1083, kFreq = 1025, kRateBox = 1077;
constexpr int kCut = 1140, kAmp = 1145;

class EffectDialogs : public rztest::DialogFixture {};

TEST_F(EffectDialogs, ANewDelayShowsItsDefaults) {
    std::u16string freq, rate, group;
    std::vector<std::u16string> units;
    int unit = -1;
    // The script is queued before the call that opens the dialog. It reads the new dialog's
    // fields, then presses button 2 (Cancel), so nothing is added.
    act("DLG_DELAY", [&](rzpWindow* d) {
        freq = text_of(d, kFreq);
        rate = text_of(d, kRateBox);
        group = text_of(d, kGroup);
        units = rztest::combo_items(d, kUnit);
        unit = rzp_combo_selection(rzp_dlg_item(d, kUnit));
        rzp_dlg_user_click(d, 2);
    });
    // -1 asks for a new delay; the call still returns true on Cancel, while the song keeps no
    // delay and is not marked changed.
    EXPECT_TRUE(Dialog_Delay(-1));
    EXPECT_EQ(freq, u"3.3");
    EXPECT_EQ(rate, u"33");
    EXPECT_EQ(group, u"0");
    // The list order fixes the unit indexes used below: 0 is beat, 1 is meas, 2 is second.
    EXPECT_EQ(units, (std::vector<std::u16string>{u"beat", u"meas", u"second"}));
    EXPECT_EQ(unit, 0);
    EXPECT_EQ(song()->delay_num(), 0) << "cancelled";
    EXPECT_FALSE(mark_.is_set());
}

struct DelayCase {
    const char16_t *freq, *rate, *group;
    // A null told means the case must be accepted; only then are want_freq, want_rate and
    // want_group compared.
    const char16_t* told; // null: accepted
    float want_freq, want_rate;
    int want_group;
};

// The checks run in order (frequency, rate, group) and the first that fails is told; the
// dialog then stays open with what was typed. Numbers are made positive; a field without a
// number fails its own check.
TEST_F(EffectDialogs, DelayChecksKeepTheDialogOpenWithItsText) {
    // Examples traced: "101" for both frequency and rate with group "7" reports only the
    // frequency; "-50" and "-20" are taken as 50 and 20; " 3 " with spaces is group 3, while "1.5"
    // and "x" fail the group check.
    const DelayCase cases[] = {
        {u"101", u"33", u"0", u"Delay Frequency (0 - 100)", 0, 0, 0},
        {u"3.3", u"101", u"0", u"Delay Rate (0 - 100)", 0, 0, 0},
        {u"3.3", u"33", u"7", u"group", 0, 0, 0},
        {u"3.3", u"33", u"-1", u"group", 0, 0, 0},
        {u"101", u"101", u"7", u"Delay Frequency (0 - 100)", 0, 0, 0},
        {u"abc", u"33", u"0", u"Delay Frequency (0 - 100)", 0, 0, 0},
        {u"3.3", u"", u"0", u"Delay Rate (0 - 100)", 0, 0, 0},
        {u"3.3", u"33", u"x", u"group", 0, 0, 0},
        {u"3.3", u"33", u"1.5", u"group", 0, 0, 0},
        {u"100", u"100", u"6", nullptr, 100.0f, 100.0f, 6},
        {u"-50", u"-20", u"2", nullptr, 50.0f, 20.0f, 2},
        {u"0", u"0", u" 3 ", nullptr, 0.0f, 0.0f, 3},
    };
    // Each warning box is answered with OK, so the check's message returns and the dialog stays
    // open for the script to read.
    presenter.answer = qoID_OK;
    for (const DelayCase& c : cases) {
        SCOPED_TRACE(rztest::narrow(c.freq) + " " + rztest::narrow(c.rate) + " " + rztest::narrow(c.group));
        DelayRequest r;
        bool open = false;
        std::u16string kept[3];
        // Button 1 is OK. Whether the dialog ended is read right after the click; the three texts
        // are compared only when a check kept it open.
        act("DLG_DELAY", [&](rzpWindow* d) {
            type_into(d, kFreq, c.freq);
            type_into(d, kRateBox, c.rate);
            type_into(d, kGroup, c.group);
            rzp_dlg_user_click(d, 1);
            open = !ended(d);
            kept[0] = text_of(d, kFreq);
            kept[1] = text_of(d, kRateBox);
            kept[2] = text_of(d, kGroup);
            // Cancelling the still-open dialog makes qoDialog_box return 0 instead of waiting for
            // another press.
            if (open) rzp_dlg_user_click(d, 2);
        });
        // The procedure runs directly with the request's address as its parameter, so accepted
        // values land in r and the song is not touched.
        const intptr_t result = qoDialog_box(nullptr, "DLG_DELAY", dlg_Delay, reinterpret_cast<intptr_t>(&r));
        // Each case expects exactly its own message, so the boxes are read once per case.
        const std::vector<std::u16string> told = boxes();
        if (c.told) {
            EXPECT_TRUE(open);
            EXPECT_EQ(told, std::vector<std::u16string>{c.told});
            EXPECT_EQ(kept[0], c.freq);
            EXPECT_EQ(kept[1], c.rate);
            EXPECT_EQ(kept[2], c.group);
            EXPECT_EQ(result, 0);
        } else {
            EXPECT_FALSE(open);
            EXPECT_TRUE(told.empty());
            EXPECT_EQ(result, 1);
            EXPECT_EQ(r.freq, c.want_freq);
            EXPECT_EQ(r.rate, c.want_rate);
            EXPECT_EQ(r.group, c.want_group);
            // An accepted OK is never a delete request.
            EXPECT_FALSE(r.del);
        }
    }
    // The first warning shown is checked for its caption and warning icon style.
    ASSERT_FALSE(presenter.shown.empty());
    EXPECT_EQ(presenter.shown[0].caption, u"error");
    EXPECT_EQ(presenter.shown[0].style, static_cast<unsigned>(qoMB_ICONWARNING));
}

TEST_F(EffectDialogs, DelayCommandsAddEditDeleteAndStopAtFour) {
    // add types only the frequency and picks a unit, leaving rate and group at their defaults,
    // then presses OK.
    auto add = [&](const char16_t* freq, int unit) {
        act("DLG_DELAY", [=](rzpWindow* d) {
            type_into(d, kFreq, freq);
            rzp_dlg_user_select(d, kUnit, unit);
            rzp_dlg_user_click(d, 1);
        });
        return Dialog_Delay(-1);
    };
    // Delete on a new one adds nothing, yet the song counts as changed.
    act("DLG_DELAY", [](rzpWindow* d) { rzp_dlg_user_click(d, kDelete); });
    EXPECT_TRUE(Dialog_Delay(-1));
    EXPECT_EQ(song()->delay_num(), 0);
    EXPECT_TRUE(mark_.is_set());
    // Cleared so the next check sees only the changes made by the adds.
    mark_.clear();

    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(add(u"2", i % 3)) << i;
    ASSERT_EQ(song()->delay_num(), 4);
    EXPECT_TRUE(mark_.is_set());
    // Each added delay is prepared: its ring is made for the song's tempo.
    for (int i = 0; i < 4; ++i)
        EXPECT_GT(song()->delay_get(i)->get_ring_len(), 0) << i;
    EXPECT_EQ(song()->delay_get(1)->get_time_unit(), 1);
    // A fifth fails without a word.
    EXPECT_FALSE(add(u"2", 0));
    EXPECT_EQ(song()->delay_num(), 4);
    EXPECT_TRUE(boxes().empty());

    // Editing shows the delay's own values and sets and prepares it.
    std::u16string shown_freq;
    int shown_unit = -1;
    // Ring length prepared for frequency 2, kept to compare after the edit.
    const int before = song()->delay_get(2)->get_ring_len();
    act("DLG_DELAY", [&](rzpWindow* d) {
        shown_freq = text_of(d, kFreq);
        shown_unit = rzp_combo_selection(rzp_dlg_item(d, kUnit));
        // Only frequency and group are typed; the unit stays at second.
        type_into(d, kFreq, u"4");
        type_into(d, kGroup, u"5");
        rzp_dlg_user_click(d, 1);
    });
    // Cleared after queuing the script but before the call, because act only queues it.
    mark_.clear();
    ASSERT_TRUE(Dialog_Delay(2));
    // A frequency of 2 is shown with one decimal as "2.0".
    EXPECT_EQ(shown_freq, u"2.0");
    EXPECT_EQ(shown_unit, 2);
    const rznaDelay* edited = song()->delay_get(2);
    EXPECT_EQ(edited->get_freq(), 4.0f);
    EXPECT_EQ(edited->get_group(), 5);
    // Doubling the frequency from 2 to 4 must give exactly half the ring length under integer
    // division.
    EXPECT_EQ(edited->get_ring_len(), before / 2) << "a period half as long";
    EXPECT_TRUE(mark_.is_set());

    // Delete removes that one.
    act("DLG_DELAY", [](rzpWindow* d) { rzp_dlg_user_click(d, kDelete); });
    // Deleting delay 0 shifts the rest down, so the delay edited at index 2 is now at index 1.
    ASSERT_TRUE(Dialog_Delay(0));
    EXPECT_EQ(song()->delay_num(), 3);
    EXPECT_EQ(song()->delay_get(1)->get_freq(), 4.0f);
}

struct OverdriveCase {
    const char16_t *cut, *amp, *group;
    // The heading word of the one message expected, or null when the values must be accepted.
    const char16_t* told;
};

TEST_F(EffectDialogs, OverdriveLimitsAreTheReadersInSinglePrecision) {
    // The bounds traced from these cases: cut 50 and 99.9 pass while 49.9 and 99.95 fail; amp 0.1
    // and 8 pass while 0.05 and 8.1 fail; "nan" fails Cut; when all three fields are bad, only Cut
    // is reported.
    const OverdriveCase cases[] = {
        {u"99.95", u"2", u"0", u"Cut"},   {u"49.9", u"2", u"0", u"Cut"},  {u"90", u"0.05", u"0", u"Amp"},
        {u"90", u"8.1", u"0", u"Amp"},    {u"90", u"2", u"-1", u"Group"}, {u"90", u"2", u"7", u"Group"},
        {u"nan", u"2", u"0", u"Cut"},     {u"90", u"", u"0", u"Amp"},     {u"99.95", u"0.05", u"-1", u"Cut"},
        {u"99.9", u"0.1", u"6", nullptr}, {u"50", u"8", u"0", nullptr},   {u"99.9", u"8.0", u"3", nullptr},
    };
    presenter.answer = qoID_OK;
    std::vector<OverdriveRequest> accepted;
    for (const OverdriveCase& c : cases) {
        SCOPED_TRACE(rztest::narrow(c.cut) + " " + rztest::narrow(c.amp) + " " + rztest::narrow(c.group));
        OverdriveRequest r;
        bool open = false;
        std::u16string kept;
        act("DLG_OVERDRIVE", [&](rzpWindow* d) {
            type_into(d, kCut, c.cut);
            type_into(d, kAmp, c.amp);
            type_into(d, kGroup, c.group);
            rzp_dlg_user_click(d, 1);
            open = !ended(d);
            // The cut text must survive both an accepted and a refused OK unchanged.
            kept = text_of(d, kCut);
            if (open) rzp_dlg_user_click(d, 2);
        });
        qoDialog_box(nullptr, "DLG_OVERDRIVE", dlg_OverDrive, reinterpret_cast<intptr_t>(&r));
        const std::vector<std::u16string> told = boxes();
        EXPECT_EQ(open, c.told != nullptr);
        EXPECT_EQ(told, c.told ? std::vector<std::u16string>{c.told} : std::vector<std::u16string>{});
        EXPECT_EQ(kept, c.cut);
        // Three cases are accepted and collected here.
        if (!c.told) accepted.push_back(r);
    }
    // What was taken is added, saved and read back as it was.
    for (const OverdriveRequest& r : accepted) {
        // With a maximum of two overdrives, the third accepted request (99.9, 8.0) is never added.
        if (song()->overdrive_num() == song()->overdrive_max()) break;
        ASSERT_TRUE(song()->overdrive_add(r.cut, r.amp, r.group));
    }
    ASSERT_EQ(song()->overdrive_num(), 2);
    // read_project takes a FILE*, so the saved bytes are written to a temporary file and rewound
    // before reading.
    const std::string bytes = saved();
    rznaService reloaded(io_read, io_write, io_seek, io_pos);
    // A separate service reads the project, so the values come only from the saved bytes.
    ASSERT_EQ(reloaded.init_for_edit(1000), 0);
    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::rewind(f);
    EXPECT_EQ(reloaded.read_project(f), 0);
    std::fclose(f);
    ASSERT_EQ(reloaded.overdrive_num(), 2);
    // Exact float equality: the reader must take back the same single-precision limits the dialog
    // accepted.
    EXPECT_EQ(reloaded.overdrive_get(0)->get_cut(), 99.9f);
    EXPECT_EQ(reloaded.overdrive_get(0)->get_amp(), 0.1f);
    EXPECT_EQ(reloaded.overdrive_get(1)->get_cut(), 50.0f);
}

TEST_F(EffectDialogs, OverdriveCommandsAddEditAndDelete) {
    std::u16string cut, amp, group;
    // A new overdrive shows 90.0, 2.0 and group 0; only the group is changed, to 4, before OK.
    act("DLG_OVERDRIVE", [&](rzpWindow* d) {
        cut = text_of(d, kCut);
        amp = text_of(d, kAmp);
        group = text_of(d, kGroup);
        type_into(d, kGroup, u"4");
        rzp_dlg_user_click(d, 1);
    });
    ASSERT_TRUE(Dialog_Overdrive(-1));
    EXPECT_EQ(cut, u"90.0");
    EXPECT_EQ(amp, u"2.0");
    EXPECT_EQ(group, u"0");
    ASSERT_EQ(song()->overdrive_num(), 1);
    EXPECT_EQ(song()->overdrive_get(0)->get_group(), 4);
    EXPECT_TRUE(mark_.is_set());
    // top is set when the overdrive is prepared, so a positive value shows that the add prepared
    // it.
    const int top = song()->overdrive_get(0)->get_top();
    EXPECT_GT(top, 0) << "prepared";

    act("DLG_OVERDRIVE", [&](rzpWindow* d) {
        type_into(d, kCut, u"50");
        rzp_dlg_user_click(d, 1);
    });
    ASSERT_TRUE(Dialog_Overdrive(0));
    EXPECT_EQ(song()->overdrive_get(0)->get_cut(), 50.0f);
    // Moving cut from 90 to 50 must change top, so editing prepares the overdrive again.
    EXPECT_NE(song()->overdrive_get(0)->get_top(), top) << "prepared again";

    // One script is queued for each of the two add calls that follow.
    act("DLG_OVERDRIVE", [](rzpWindow* d) { rzp_dlg_user_click(d, 1); });
    act("DLG_OVERDRIVE", [](rzpWindow* d) { rzp_dlg_user_click(d, 1); });
    // The second overdrive is added; the third call is refused.
    EXPECT_TRUE(Dialog_Overdrive(-1));
    EXPECT_FALSE(Dialog_Overdrive(-1)) << "two at most";
    EXPECT_EQ(song()->overdrive_num(), 2);

    mark_.clear();
    // Delete on overdrive 0 leaves one and marks the song changed.
    act("DLG_OVERDRIVE", [](rzpWindow* d) { rzp_dlg_user_click(d, kDelete); });
    ASSERT_TRUE(Dialog_Overdrive(0));
    EXPECT_EQ(song()->overdrive_num(), 1);
    EXPECT_TRUE(mark_.is_set());
}

} // namespace
