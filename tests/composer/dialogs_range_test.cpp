// The dialogs over a range of the song, over a song of their own: the event-volume dialog's
// five modes, copying measures by kind with one undo step, the scope dialog's selection; the
// positions and counts that cannot be (negative, a paste ending past the clock range) refused.
#include <algorithm>
#include <cstring>
#include <functional>

#include "composer/undo.h"
#include "composer/ui/selection.h"
#include "composer/ui/tab.h"
#include "dialog_fixture.h"
#include "engine/master.h"

namespace {

using rztest::ended;
using rztest::Ev;
using rztest::events_of;
using rztest::text_of;
using rztest::type_into;

// Control ids in the range dialogs: the text of the target units, the mode heading and the amount
// field.
constexpr int kTargets = 1034, kHeading = 1104, kValue = 1130;
// Each position array lists the measure, beat and clock fields in that order, which is the order
// type_position and position use.
constexpr int kFrom[] = {1026, 1093, 1094};
constexpr int kTo[] = {1027, 1095, 1096};
// The paste position of the copy-measures dialog; only its measure field is typed below.
constexpr int kPaste[] = {1029, 1097, 1030};
constexpr int kTimes = 1129;
constexpr int kMeas = 4 * 480; // the default song: 4 beats of 480 clocks

class RangeDialogs : public rztest::DialogFixture {
  protected:
    // ids must point at three field ids ordered measure, beat, clock, as the kFrom, kTo and kPaste
    // arrays are.
    void type_position(rzpWindow* d, const int* ids, const char16_t* meas, const char16_t* beat,
                       const char16_t* clock) {
        type_into(d, ids[0], meas);
        type_into(d, ids[1], beat);
        type_into(d, ids[2], clock);
    }
    std::vector<std::u16string> position(rzpWindow* d, const int* ids) {
        return {text_of(d, ids[0]), text_of(d, ids[1]), text_of(d, ids[2])};
    }
    // The length passed is the byte count from strlen, so an empty name is set with length 0; a
    // false return from the setter fails the test at once.
    void name_unit(int index, const char* name) {
        ASSERT_TRUE(song()->unit_get_writable(index)->set_name(name, static_cast<int>(std::strlen(name))));
    }
};

// One event-volume mode: the number passed to Dialog_EventVolume, the heading expected in each
// language, and the event kind it should change.
struct ModeRow {
    int mode;
    const char16_t *english, *japanese;
    int kind;
    int32_t before, after; // the value of an event of that kind after adding 5
};

TEST_F(RangeDialogs, EachEventVolumeModeChangesItsKindUnderItsHeading) {
    const ModeRow rows[] = {
        {0, u"== Transpose ==", u"≪トランスポーズ≫", rznaEVENTKIND_KEY, 0x3C00, 0x3C00 + 5 * 256},
        {1, u"== Velocity ==", u"≪ベロシティ≫", rznaEVENTKIND_VELOCITY, 100, 105},
        {2, u"== Pan (time) ==", u"≪時間パン≫", rznaEVENTKIND_PAN_TIME, 64, 69},
        {3, u"== Pan (Volume) ==", u"≪音量パン≫", rznaEVENTKIND_PAN_VOLUME, 60, 65},
        {4, u"== Volume ==", u"≪ボリューム≫", rznaEVENTKIND_VOLUME, 90, 95},
    };
    // One unit and, for each mode, one event at clock 480, all inside the selection of measure 0
    // (clocks 0 to 1920).
    add_units(1);
    for (const ModeRow& r : rows)
        put({{480, 0, r.kind, r.before}});
    if_Selection_Set(0, kMeas);
    // The English pass adds 5, the Japanese one takes it away again.
    for (bool japanese : {false, true}) {
        // The language is set before the dialog opens, so the heading is read in that pass's
        // language.
        Localize_SetLanguage(japanese);
        for (const ModeRow& r : rows) {
            SCOPED_TRACE(r.mode);
            std::u16string heading;
            // The script is queued before the call that opens the dialog; clicking 1 accepts the
            // value, as the changed events below show.
            act("DLG_EVENTVOLUME", [&](rzpWindow* d) {
                heading = text_of(d, kHeading);
                rzp_control_set_int(rzp_dlg_item(d, kValue), japanese ? -5 : 5);
                rzp_dlg_user_click(d, 1);
            });
            Dialog_EventVolume(nullptr, r.mode);
            EXPECT_EQ(heading, japanese ? r.japanese : r.english);
        }
        // English is restored before the next pass so that every pass starts from the same
        // language.
        Localize_SetLanguage(false);
        std::vector<Ev> want;
        for (const ModeRow& r : rows)
            want.emplace_back(480, 0, r.kind, japanese ? r.before : r.after);
        // Both sides are sorted so that the order of the event list does not matter.
        std::sort(want.begin(), want.end());
        std::vector<Ev> got = events_of(list());
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, want) << (japanese ? "Japanese" : "English");
    }
}

TEST_F(RangeDialogs, TransposeMovesKeysByOctavesAndClampsThem) {
    add_units(1);
    // The event at kMeas + 10 lies outside the selection and keeps 0x3C00 through every step.
    put({{0, 0, rznaEVENTKIND_KEY, 0x3C00},
         {480, 0, rznaEVENTKIND_KEY, 0xBE00},
         {960, 0, rznaEVENTKIND_KEY, 0x0200},
         {kMeas + 10, 0, rznaEVENTKIND_KEY, 0x3C00}});
    if_Selection_Set(0, kMeas);
    const struct {
        int value;
        std::vector<int32_t> keys;
    } steps[] = {
        {12, {0x3C00 + 3072, 0xBFFF, 0x0200 + 3072, 0x3C00}},
        {-96, {0, 0xBFFF - 96 * 256, 0, 0x3C00}},
        {200, {96 * 256, 0xBFFF, 96 * 256, 0x3C00}}, // the field stops at 96
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.value);
        int shown = -1;
        act("DLG_EVENTVOLUME", [&](rzpWindow* d) {
            rzp_control_set_int(rzp_dlg_item(d, kValue), s.value);
            rzp_control_get_int(rzp_dlg_item(d, kValue), &shown);
            rzp_dlg_user_click(d, 1);
        });
        Dialog_EventVolume(nullptr, EVENTVOLUME_TRANSPOSE);
        std::vector<int32_t> keys;
        for (const Ev& e : events_of(list()))
            keys.push_back(std::get<3>(e));
        EXPECT_EQ(keys, s.keys);
    }
}

TEST_F(RangeDialogs, EventVolumeShowsTheSelectionAndTargetsAndEndsUnseenWithoutAUnit) {
    // No unit: ended at once, never shown, nothing asked.
    bool shown = false;
    // If the script ran, it would show that the dialog had opened.
    act("DLG_EVENTVOLUME", [&](rzpWindow*) { shown = true; });
    // With no unit, the box returns 0 without running the queued script.
    EXPECT_EQ(qoDialog_box(nullptr, "DLG_EVENTVOLUME", dlg_EventVolume, EVENTVOLUME_VOLUME), 0);
    EXPECT_FALSE(shown);

    add_units(3);
    name_unit(0, "bass");
    name_unit(1, "");
    name_unit(2, "lead");
    // Start 2430 is measure 1, beat 1, clock 30, shown as 1, 1, 3. End 5270 is measure 2, beat 2,
    // clock 470, shown as 2, 2, 47. The clock fields therefore show tens of clocks.
    if_Selection_Set(kMeas + 480 + 30, 2 * kMeas + 960 + 470);
    std::vector<std::u16string> from, to;
    std::u16string single, several, value;
    act("DLG_EVENTVOLUME", [&](rzpWindow* d) {
        from = position(d, kFrom);
        to = position(d, kTo);
        single = text_of(d, kTargets);
        value = text_of(d, kValue);
        // Button 2 closes the dialog without applying anything, so the song is left unchanged for
        // the next check.
        rzp_dlg_user_click(d, 2);
    });
    Dialog_EventVolume(nullptr, EVENTVOLUME_VOLUME);
    EXPECT_EQ(from, (std::vector<std::u16string>{u"1", u"1", u"3"}));
    EXPECT_EQ(to, (std::vector<std::u16string>{u"2", u"2", u"47"}));
    // Outside the unit tab the target text holds the single name "bass".
    EXPECT_EQ(single, u"bass");
    EXPECT_EQ(value, u"0");
    // On the unit tab every operated unit is a target, each on its own line.
    if_Tab_SetMode(1);
    song()->unit_get_writable(1)->set_operated(true);
    song()->unit_get_writable(2)->set_operated(true);
    act("DLG_EVENTVOLUME", [&](rzpWindow* d) {
        several = text_of(d, kTargets);
        rzp_dlg_user_click(d, 2);
    });
    Dialog_EventVolume(nullptr, EVENTVOLUME_VOLUME);
    // Every target name ends in CRLF; unit 1 has an empty name, so it gives the blank line between
    // bass and lead.
    EXPECT_EQ(several, u"bass\r\n\r\nlead\r\n");
}

// A kind box's control id and the event kinds it pastes, listed in ascending order to match the
// sorted result.
struct KindCase {
    int box;
    std::vector<int> kinds;
};

// Copying a measure of unit 0 holding one event of each kind to measure 2, with only one box
// set: the kinds that box stands for are pasted and nothing else.
TEST_F(RangeDialogs, EachKindBoxCopiesItsKinds) {
    const KindCase cases[] = {
        {1187, {rznaEVENTKIND_ON, rznaEVENTKIND_VELOCITY}},
        {1195, {rznaEVENTKIND_KEY}},
        {1197, {rznaEVENTKIND_PAN_TIME}},
        {1189, {rznaEVENTKIND_PAN_VOLUME}},
        {1190, {rznaEVENTKIND_VOLUME}},
        {1191, {rznaEVENTKIND_PORTAMENT}},
        {1192, {rznaEVENTKIND_VOICE_NO}},
        {1193, {rznaEVENTKIND_GROUP_NO}},
        {1194, {rznaEVENTKIND_TUNING}},
    };
    const int all_boxes[] = {1187, 1195, 1197, 1189, 1190, 1191, 1192, 1193, 1194};
    // Kinds are placed by raw number; the tuning event gets its own value and every other kind
    // gets 10.
    const std::vector<int> kinds = {1, 2, 3, 4, 5, 6, 12, 13, 14, 15};
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.box);
        // Each case is rebuilt on a fresh song, so pastes from earlier cases do not reach this
        // one.
        TearDown();
        SetUp();
        add_units(1);
        for (int k : kinds)
            put({{0, 0, k, k == rznaEVENTKIND_TUNING ? 0x3F800000 : 10}});
        if_Selection_Set(0, kMeas);
        act("DLG_COPYMEAS", [&](rzpWindow* d) {
            for (int box : all_boxes)
                rzp_control_set_check(rzp_dlg_item(d, box), box == c.box);
            // Pasting at measure 2 puts the copies at clock 2 * kMeas, which the filter below
            // selects.
            type_into(d, kPaste[0], u"2");
            rzp_dlg_user_click(d, 1);
        });
        Dialog_CopyMeas(nullptr);
        std::vector<int> pasted;
        for (const Ev& e : events_of(list()))
            if (std::get<0>(e) == 2 * kMeas) pasted.push_back(std::get<2>(e));
        std::sort(pasted.begin(), pasted.end());
        EXPECT_EQ(pasted, c.kinds);
    }
}

TEST_F(RangeDialogs, CopyMeasShowsItsDefaultsAndIsOneUndoStep) {
    add_units(1);
    name_unit(0, "bass");
    put({{0, 0, rznaEVENTKIND_ON, 240},
         {240, 0, rznaEVENTKIND_PAN_TIME, 10},
         {480, 0, rznaEVENTKIND_KEY, 0x4000}});
    const std::vector<Ev> before = events_of(list());
    if_Selection_Set(0, kMeas);
    std::vector<std::u16string> from, to, paste;
    std::u16string times, units;
    std::vector<bool> checked;
    act("DLG_COPYMEAS", [&](rzpWindow* d) {
        from = position(d, kFrom);
        to = position(d, kTo);
        paste = position(d, kPaste);
        times = text_of(d, kTimes);
        units = text_of(d, kTargets);
        for (int box : {1187, 1195, 1197, 1189, 1190, 1191, 1192, 1193, 1194})
            checked.push_back(rzp_control_get_check(rzp_dlg_item(d, box)));
        // Paste at measure 1, three times: the copies start at clocks 1920, 3840 and 5760.
        type_into(d, kPaste[0], u"1");
        type_into(d, kTimes, u"3");
        rzp_dlg_user_click(d, 1);
    });
    Dialog_CopyMeas(nullptr);
    EXPECT_EQ(from, (std::vector<std::u16string>{u"0", u"0", u"0"}));
    EXPECT_EQ(to, (std::vector<std::u16string>{u"1", u"0", u"0"}));
    EXPECT_EQ(paste, (std::vector<std::u16string>{u"0", u"0", u"0"}));
    EXPECT_EQ(times, u"1");
    EXPECT_EQ(units, u"bass");
    // By default every kind box is checked except the third one, 1197, which copies the time pan,
    // so the event at 240 is not copied.
    EXPECT_EQ(checked, (std::vector<bool>{true, true, false, true, true, true, true, true, true}));
    // Three copies without the time pan.
    std::vector<Ev> want = before;
    for (int i = 1; i <= 3; ++i) {
        want.emplace_back(i * kMeas, 0, rznaEVENTKIND_ON, 240);
        want.emplace_back(i * kMeas + 480, 0, rznaEVENTKIND_KEY, 0x4000);
    }
    std::sort(want.begin(), want.end());
    std::vector<Ev> got = events_of(list());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, want);
    EXPECT_TRUE(mark_.is_set());
    // A single undo restores the whole paste and leaves the history empty, which shows that the
    // three copies form one step.
    ASSERT_TRUE(Undo_Do(true));
    EXPECT_EQ(events_of(list()), before);
    EXPECT_TRUE(Undo_IsEmpty()) << "one step";
}

// Both dialogs over measure 1 (clocks 1920..3840) of a song whose events sit exactly at both
// ends of the range and at the song's last clock: undo gives back the song before each event
// for event, redo the song after it.
TEST_F(RangeDialogs, EditsWithEventsAtTheRangesEndsAreUndoneAndRedoneEventForEvent) {
    struct Case {
        const char* what;
        const char* dialog;
        std::function<void(rzpWindow*)> fill;
        std::function<void()> run;
    };
    // Mode 1 is the velocity mode, according to the rows in the first test.
    const Case cases[] = {
        {"event volume", "DLG_EVENTVOLUME",
         [](rzpWindow* d) { rzp_control_set_int(rzp_dlg_item(d, kValue), 7); },
         [] { Dialog_EventVolume(nullptr, 1); }},
        {"copy measures twice to the song's end", "DLG_COPYMEAS",
         [&](rzpWindow* d) {
             // Pasting at measure 2 twice writes measures 2 and 3; measure 3 already holds events
             // at its start, and the song's last event is at 4 * kMeas.
             type_into(d, kPaste[0], u"2");
             type_into(d, kTimes, u"2");
         },
         [] { Dialog_CopyMeas(nullptr); }},
    };
    add_units(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The events and the undo history are cleared for each case, so Cmd_Undo reverts only this
        // case's edit.
        list()->clear_events();
        Undo_Clear();
        put({{kMeas, 0, rznaEVENTKIND_VELOCITY, 50},
             {kMeas, 0, rznaEVENTKIND_ON, kMeas},
             {2 * kMeas, 0, rznaEVENTKIND_VELOCITY, 60},
             {3 * kMeas, 0, rznaEVENTKIND_VELOCITY, 70},
             {3 * kMeas, 0, rznaEVENTKIND_ON, kMeas},
             {4 * kMeas, 0, rznaEVENTKIND_VELOCITY, 80}});
        const std::vector<Ev> before = events_of(list());
        // Measure 1 exactly: its edges, 1920 and 3840, each hold events.
        if_Selection_Set(kMeas, 2 * kMeas);
        act(c.dialog, [&](rzpWindow* d) {
            c.fill(d);
            rzp_dlg_user_click(d, 1);
        });
        c.run();
        const std::vector<Ev> after = events_of(list());
        // A change must have happened, or the undo and redo checks below would pass without
        // testing anything.
        ASSERT_NE(after, before);
        ASSERT_TRUE(Cmd_Undo());
        EXPECT_EQ(events_of(list()), before) << "undo";
        ASSERT_TRUE(Cmd_Redo());
        EXPECT_EQ(events_of(list()), after) << "redo";
    }
}

// One refused input: the field that is typed into, the text typed, and the single message that
// should be shown.
struct RefusedCase {
    const char* what;
    int field;
    const char16_t* typed;
    const char16_t* told;
};

// Negative positions would become negative clocks (saved as huge deltas), and a paste past the
// clock range would wrap and write copies for minutes: both are told and the dialog stays.
TEST_F(RangeDialogs, CopyMeasRefusesPositionsAndCountsThatCannotBe) {
    const RefusedCase cases[] = {
        {"negative from", kFrom[0], u"-1", u"meas"},
        {"negative beat", kTo[1], u"-2", u"meas"},
        {"negative clock", kPaste[2], u"-5", u"meas"},
        {"no number", kPaste[0], u"x", u"meas"},
        {"empty", kFrom[2], u"", u"meas"},
        {"fraction", kTo[0], u"1.5", u"meas"},
        {"times 0", kTimes, u"0", u"copy time"},
        {"negative times", kTimes, u"-3", u"copy time"},
        {"times not a number", kTimes, u"many", u"copy time"},
        {"paste ending past the clocks", kTimes, u"1118482", u"copy time"},
        {"times past the int range", kTimes, u"99999999999", u"copy time"},
    };
    add_units(1);
    put({{0, 0, rznaEVENTKIND_ON, 240}});
    const std::vector<Ev> before = events_of(list());
    if_Selection_Set(0, kMeas);
    // Message boxes are answered with OK, which returns to the dialog that is still open.
    presenter.answer = qoID_OK;
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.what);
        bool open = false;
        std::u16string kept;
        act("DLG_COPYMEAS", [&](rzpWindow* d) {
            type_into(d, c.field, c.typed);
            rzp_dlg_user_click(d, 1);
            // The dialog is still open after OK, and the field keeps what was typed; button 2 then
            // closes it.
            open = !ended(d);
            kept = text_of(d, c.field);
            rzp_dlg_user_click(d, 2);
        });
        Dialog_CopyMeas(nullptr);
        EXPECT_TRUE(open);
        EXPECT_EQ(kept, c.typed);
        EXPECT_EQ(boxes(), std::vector<std::u16string>{c.told});
        // A refused input leaves the song's events untouched.
        EXPECT_EQ(events_of(list()), before);
    }
    // The largest paste that still ends inside the clock range is taken: 1118481 copies of a
    // measure end at 1118481 x 1920 = 2147483520.
    act("DLG_COPYMEAS", [&](rzpWindow* d) {
        type_into(d, kTimes, u"1118481");
        // The third box is already off by default, so after this loop no kind box is checked.
        for (int box : {1187, 1195, 1189, 1190, 1191, 1192, 1193, 1194})
            rzp_control_set_check(rzp_dlg_item(d, box), false);
        rzp_dlg_user_click(d, 1);
        // This count passes the check, and the dialog closes on the first OK.
        EXPECT_TRUE(ended(d));
    });
    Dialog_CopyMeas(nullptr);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(RangeDialogs, TheScopeDialogSetsAnOrderedSelection) {
    add_units(1);
    if_Selection_Set(480, 960);
    std::vector<std::u16string> from, to;
    act("DLG_SCOPE", [&](rzpWindow* d) {
        from = position(d, kFrom);
        to = position(d, kTo);
        // From is 3:2:10, which is 3 * 1920 + 960 + 100 = 6820 because the clock field counts
        // tens. To is 1:0:0, which is 1920, so from lies after to.
        type_position(d, kFrom, u"3", u"2", u"10");
        type_position(d, kTo, u"1", u"0", u"0");
        rzp_dlg_user_click(d, 1);
    });
    Dialog_Scope(nullptr);
    EXPECT_EQ(from, (std::vector<std::u16string>{u"0", u"1", u"0"}));
    // The earlier selection, 480 to 960, is shown as beat 1 to beat 2 of measure 0.
    EXPECT_EQ(to, (std::vector<std::u16string>{u"0", u"2", u"0"}));
    int32_t start = -1, end = -1;
    if_Selection_Get(&start, &end);
    // The two ends are swapped into order, so the selection runs from 1920 to 6820.
    EXPECT_EQ(start, kMeas);
    EXPECT_EQ(end, 3 * kMeas + 2 * 480 + 100);
    // A negative position is told and changes nothing.
    presenter.answer = qoID_OK;
    act("DLG_SCOPE", [&](rzpWindow* d) {
        // A negative measure in the to field is refused: the box "meas" is shown and the dialog
        // stays open until it is cancelled.
        type_into(d, kTo[0], u"-1");
        rzp_dlg_user_click(d, 1);
        EXPECT_FALSE(ended(d));
        rzp_dlg_user_click(d, 2);
    });
    Dialog_Scope(nullptr);
    EXPECT_EQ(boxes(), std::vector<std::u16string>{u"meas"});
    if_Selection_Get(&start, &end);
    // The start is still kMeas, so the refused entry did not touch the selection.
    EXPECT_EQ(start, kMeas);
}

} // namespace
