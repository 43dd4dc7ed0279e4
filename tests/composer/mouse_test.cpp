// The mouse dispatcher and the mouse edits, driven as the window drives them: which area takes
// the pointer per view mode and play state, the grid range drag and its cancel, auto-scroll,
// the events each edit leaves and its undo step, the key column's glide, the play range and
// selection bars.
#include <algorithm>

#include "mouse_fixture.h"
#include "composer/ui/group_popup.h"
#include "composer/ui/keypad.h"
#include "composer/ui/mouse.h"
#include "composer/ui/player_panel.h"
#include "composer/ui/popups.h"
#include "composer/ui/selection.h"
#include "composer/ui/tab.h"
#include "composer/ui/value_track.h"
#include "queued_orders.h"

namespace {

using rztest::Ev;

using rztest::sorted_unit;

// The mouse fixture with both views scrolled back to 0, so client_x of a song dot is its client x,
// and roll row r starts at y 120 + 16 r.
class Mouse : public rztest::MouseFixture {
  protected:
    void SetUp() override {
        MouseFixture::SetUp();
        // row_y's mapping relies on the keyboard offset being 0; any other offset would shift
        // every row.
        scrl_keyboard.set_offset(0);
        scrl_time.set_offset(0);
    }
    // The roll's row r (key 0x8700 - 256 r), a few dots into it.
    static float row_y(int row) { return 120.0f + 16.0f * static_cast<float>(row) + 5; }
};

// ---- hit chain ------------------------------------------------------------------------------

TEST_F(Mouse, TheHitChainGivesEachAreaItsStateAndPlaybackLeavesOnlyTheNonEditingAreas) {
    // The track is shown so that the value track case has an area; each case is checked in four
    // passes.
    if_KindSelect_ShowTrack(true);
    // press marks areas tested with a left press instead of a hover. The four expected areas are
    // for mode 2 stopped, mode 2 playing, mode 1 and mode 0.
    struct Case {
        const char* where;
        float x, y;
        bool press;
        MouseArea mode2, mode2_playing, mode1, mode0;
    };
    // Mode 2 lays out: play range 58..74, selection 75..89, the unit strip 96..112, keys and roll
    // from 120 to the track at 456, the player panel at (496, 384) to (656, 456) over the roll.
    const Case cases[] = {
        {"panel over the roll", 500, 400, false, MOUSE_PLAYER, MOUSE_PLAYER, MOUSE_PLAYER, MOUSE_PLAYER},
        {"roll", 300, 200, false, MOUSE_ROLL, MOUSE_NONE, MOUSE_NONE, MOUSE_NONE},
        {"key column", 50, 200, false, MOUSE_KEYS, MOUSE_KEYS, MOUSE_NONE, MOUSE_NONE},
        {"time bar's back arrow", 150, 590, true, MOUSE_SCROLL_TIME, MOUSE_SCROLL_TIME, MOUSE_SCROLL_TIME,
         MOUSE_NONE},
        {"play range bar", 300, 66, false, MOUSE_PLAY_RANGE, MOUSE_NONE, MOUSE_PLAY_RANGE, MOUSE_NONE},
        {"selection bar", 300, 80, false, MOUSE_SELECTION, MOUSE_NONE, MOUSE_SELECTION, MOUSE_NONE},
        {"unit field, first row", 300, 100, false, MOUSE_UNIT_FIELD, MOUSE_NONE, MOUSE_UNIT_FIELD,
         MOUSE_NONE},
        {"unit field below its last row (mode 1)", 300, 300, false, MOUSE_ROLL, MOUSE_NONE, MOUSE_NONE,
         MOUSE_NONE},
        {"value track", 300, 500, false, MOUSE_VALUE_TRACK, MOUSE_NONE, MOUSE_VALUE_TRACK, MOUSE_NONE},
    };
    const int modes[3] = {2, 1, 0};
    for (const Case& c : cases) {
        for (int pass = 0; pass < 4; ++pass) {
            // Passes 0 and 1 use mode 2, pass 2 uses mode 1 and pass 3 uses mode 0; only pass 1 is
            // playing.
            const int mode = pass == 3 ? 0 : modes[pass == 0 || pass == 1 ? 0 : 1];
            const bool playing = pass == 1;
            const MouseArea expected = pass == 0   ? c.mode2
                                       : pass == 1 ? c.mode2_playing
                                       : pass == 2 ? c.mode1
                                                   : c.mode0;
            if_Tab_SetMode(mode);
            layout();
            // The override sets the play state the dispatcher sees: 1 playing, 0 stopped.
            if_Mouse_SetPlayingOverride(playing ? 1 : 0);
            if (c.press) {
                left_down(c.x, c.y);
            } else {
                at(c.x, c.y);
            }
            EXPECT_EQ(mouse().area, expected) << c.where << ", mode " << mode << (playing ? ", playing" : "");
            // Let go: a bar answers once more on the frame it is released.
            input_reset();
            at(0, 0);
            at(0, 0);
            // The next case must start from an idle dispatcher; ASSERT stops here rather than let
            // a held state spoil every later case.
            ASSERT_TRUE(mouse().idle());
        }
    }
}

// A click on the player panel's body reaches the panel and writes no event. In mode 1 the unit
// list holds the two units' rows, 96..128, so a click at y 300 lies below it: no area takes it,
// and it leaves no event and no undo step.
TEST_F(Mouse, APressOnThePanelOverTheRollGoesToThePanelAndBelowTheLastUnitNothingIsTaken) {
    const auto before = rztest::events_of(list());
    left_click(520, 420); // the panel's body: a move of nothing
    EXPECT_EQ(rztest::events_of(list()), before);
    if_Tab_SetMode(1);
    layout();
    left_click(300, 300); // the unit list has rows 96..128
    EXPECT_EQ(mouse().area, MOUSE_NONE);
    EXPECT_EQ(rztest::events_of(list()), before);
    EXPECT_TRUE(Undo_IsEmpty());
}

// ---- range drag -----------------------------------------------------------------------------

TEST_F(Mouse, TheRangeDragCoversCellsAndBothButtonsCancel) {
    // Each Ev is {clock, unit, kind, value}. A cell is 120 clocks, so cells 2..5 span clocks
    // 240..720. That range gives a kind-1 note of length 480, a kind-2 key and a kind-4 value of
    // 104, all at the range's start.
    struct Case {
        const char* what;
        int press_cell, release_cell;
        bool cancel;
        std::vector<Ev> expected; // unit 0 after the drag, row 10: key 0x7D00
    };
    // Leftward, from cell 5 to cell 2, the range runs from cell 2's start at 240 to cell 5's end
    // at 720, the same as the rightward drag.
    const Case cases[] = {
        {"a click covers one grid cell",
         2,
         2,
         false,
         {{240, 0, 1, 120}, {240, 0, 2, 0x7D00}, {240, 0, 4, 104}}},
        {"a rightward drag ends with the pointer's cell",
         2,
         5,
         false,
         {{240, 0, 1, 480}, {240, 0, 2, 0x7D00}, {240, 0, 4, 104}}},
        {"a leftward drag runs from the pointer's cell to the pressed cell's end",
         5,
         2,
         false,
         {{240, 0, 1, 480}, {240, 0, 2, 0x7D00}, {240, 0, 4, 104}}},
        {"both buttons cancel", 2, 5, true, {}},
    };
    // Each case starts from an empty list and history and presses at row 10, key 0x7D00.
    for (const Case& c : cases) {
        list()->clear_events();
        Undo_Clear();
        left_down(cell_x(c.press_cell), row_y(10));
        at(cell_x(c.release_cell), row_y(10));
        // A right press while the left is held cancels: the dispatcher is idle at once, and after
        // both buttons are let go nothing is written and the history stays empty.
        if (c.cancel) {
            right_down(cell_x(c.release_cell), row_y(10));
            EXPECT_TRUE(mouse().idle()) << c.what;
            input_reset();
            at(cell_x(c.release_cell), row_y(10));
        } else {
            left_up(cell_x(c.release_cell), row_y(10));
        }
        EXPECT_EQ(sorted_unit(list(), 0), c.expected) << c.what;
        EXPECT_EQ(Undo_IsEmpty(), c.cancel) << c.what;
    }
}

// Cell 5 is song dots 60..72, and row 3's feedback line sits at its middle, 120 + 48 + 8 = 176.
// The pressed cell stays covered: dragging to cell 7 moves the right edge to 96, and dragging to
// cell 1 moves the left edge to 12 with the right edge back at 72.
TEST_F(Mouse, TheFeedbackFollowsTheDragAndStaysInsideTheRoll) {
    left_down(cell_x(5), row_y(3));
    const qoFRect roll = if_Roll_GetRect();
    EXPECT_EQ(mouse().feedback.left, client_x(60));
    EXPECT_EQ(mouse().feedback.right, client_x(72));
    EXPECT_EQ(mouse().feedback.top, 120.0f + 3 * 16 + 8);
    at(cell_x(7), row_y(3));
    EXPECT_EQ(mouse().feedback.left, client_x(60));
    EXPECT_EQ(mouse().feedback.right, client_x(96));
    at(cell_x(1), row_y(3));
    EXPECT_EQ(mouse().feedback.left, client_x(12));
    EXPECT_EQ(mouse().feedback.right, client_x(72));
    // Left of the roll the feedback stops at its edge (and the view would scroll, but it is at 0).
    at(20, row_y(3));
    // x 20 lies in the key column, left of the roll, so the left edge is clamped to the roll's
    // edge.
    EXPECT_EQ(mouse().feedback.left, roll.left);
    EXPECT_EQ(mouse().feedback.right, client_x(72));
    // The drawn feedback: the note colour, grown 4 dots, inside the roll.
    at(cell_x(7), row_y(3));
    // A forced frame is drawn first without the log; only the calls of the second forced frame are
    // examined.
    if_Interface_Proc(nullptr, true);
    log_.calls.clear();
    draw_->set_log(&log_);
    if_Interface_Proc(nullptr, true);
    draw_->set_log(nullptr);
    bool drawn = false;
    for (const rztest::DrawCall& c : log_.calls) {
        // The feedback is found as a fill of entry 18 starting at dot 60; it is 8 dots tall, 4 on
        // either side of 176.
        if (c.kind != 'f' || rztest::entry_of(c.argb) != 18 || c.rect.left != client_x(60)) continue;
        EXPECT_EQ(c.rect.right, client_x(96));
        EXPECT_EQ(c.rect.top, 120.0f + 3 * 16 + 8 - 4);
        EXPECT_EQ(c.rect.bottom, 120.0f + 3 * 16 + 8 + 4);
        drawn = true;
    }
    EXPECT_TRUE(drawn);
    left_up(cell_x(7), row_y(3));
}

// x 790 is past the roll's right edge at 784 (800 - 16). The first frame there scrolls by one
// step, and after that every third frame does, so frames 1, 4 and 7 of the seven scroll.
TEST_F(Mouse, ADragPastTheRightEdgeScrollsOneStepEveryThirdFrameAndReleasesThere) {
    left_down(cell_x(2), row_y(10));
    const int32_t start = scrl_time.get_offset();
    std::vector<int32_t> offsets;
    for (int i = 0; i < 7; ++i) {
        at(790, row_y(10));
        offsets.push_back(scrl_time.get_offset());
    }
    // The step size is taken from the first frame rather than assumed.
    const int32_t step = offsets[0] - start;
    EXPECT_GT(step, 0);
    EXPECT_EQ(offsets, (std::vector<int32_t>{start + step, start + step, start + step, start + 2 * step,
                                             start + 2 * step, start + 2 * step, start + 3 * step}));
    // Back inside: no more scrolling.
    at(400, row_y(10));
    at(400, row_y(10));
    at(400, row_y(10));
    at(400, row_y(10));
    EXPECT_EQ(scrl_time.get_offset(), start + 3 * step);
    // Released outside the roll: the grid cell under the pointer, beyond the view.
    left_up(790, row_y(10));
    // if_Mouse_GridCell gives the song dot where the cell under x starts. The cell ends 12 dots
    // later and a dot is 10 clocks, so the note from 240 has length (end_cell + 12) * 10 - 240.
    const int32_t end_cell = if_Mouse_GridCell(790);
    const auto notes = sorted_unit(list(), 0);
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(notes[0], (Ev{240, 0, 1, (end_cell + 12) * 10 - 240}));
}

// The cell is the song dot under x, (x - left column) + scroll, rounded down to a multiple of 12.
// For example, dot 11 gives 0 and dot 23 gives 12; with scroll 100, dot 0 gives 96 and dot 8 gives
// 108.
TEST_F(Mouse, AGridCellIsTheCellThePointerLiesIn) {
    const struct {
        int scroll;
        float x;
        int32_t cell;
    } cases[] = {{0, client_x(0), 0},   {0, client_x(11), 0},   {0, client_x(12), 12},
                 {0, client_x(23), 12}, {100, client_x(0), 96}, {100, client_x(8), 108}};
    for (const auto& c : cases) {
        scrl_time.set_offset(c.scroll);
        EXPECT_EQ(if_Mouse_GridCell(c.x), c.cell) << c.scroll << " " << c.x;
    }
}

// ---- edits ----------------------------------------------------------------------------------

TEST_F(Mouse, RollEditsLeaveTheseEvents) {
    // before is put into the list, erase presses the right button instead of the left, and
    // key_only sets the keyboard option. after lists unit 0's events, while unit 1's events from
    // before are expected unchanged; undo_step says whether the edit leaves one.
    struct Case {
        const char* what;
        std::vector<Ev> before;
        bool erase, key_only;
        std::vector<Ev> after;
        bool undo_step;
    };
    // Row 10 (key 0x7D00), cells 2..3 (clocks 240..480).
    const Case cases[] = {
        {"draw replaces the unit's events in the range",
         {{240, 0, 2, 0x6000}, {300, 0, 1, 30}, {360, 0, 4, 50}, {360, 1, 4, 50}, {600, 0, 2, 0x5000}},
         false,
         false,
         {{240, 0, 1, 240}, {240, 0, 2, 0x7D00}, {240, 0, 4, 104}, {600, 0, 2, 0x5000}},
         true},
        {"erase takes keys, notes and velocities",
         {{240, 0, 2, 0x6000}, {300, 0, 1, 30}, {360, 0, 4, 50}, {360, 0, 5, 50}, {600, 0, 2, 0x5000}},
         true,
         false,
         {{360, 0, 5, 50}, {600, 0, 2, 0x5000}},
         true},
        {"key only draw sets the keys and adds one at the start",
         {{300, 0, 2, 0x6000}, {300, 0, 1, 30}},
         false,
         true,
         {{240, 0, 2, 0x7D00}, {300, 0, 1, 30}, {300, 0, 2, 0x7D00}},
         true},
        {"key only erase leaves notes",
         {{300, 0, 2, 0x6000}, {300, 0, 1, 30}},
         true,
         true,
         {{300, 0, 1, 30}},
         true},
        {"an empty erase leaves no undo step",
         {{600, 0, 2, 0x5000}},
         true,
         false,
         {{600, 0, 2, 0x5000}},
         false},
    };
    // In the first case the draw over 240..480 removes unit 0's key at 240, note at 300 and value
    // at 360, but keeps the key at 600 and unit 1's event at 360. It then writes a 240-clock note,
    // key 0x7D00 and value 104 at 240.
    for (const Case& c : cases) {
        list()->clear_events();
        Undo_Clear();
        put(c.before);
        Undo_Push(false); // a redo entry that a change must clear
        if_Tab_SetKeyboardOption(c.key_only);
        if (c.erase) {
            right_down(cell_x(2), row_y(10));
            at(cell_x(3), row_y(10));
            right_up(cell_x(3), row_y(10));
        } else {
            left_down(cell_x(2), row_y(10));
            at(cell_x(3), row_y(10));
            left_up(cell_x(3), row_y(10));
        }
        // Both lists are sorted, so only the set of events counts, not their order in the list.
        std::vector<Ev> all = rztest::events_of(list());
        std::sort(all.begin(), all.end());
        EXPECT_EQ(all, [&] {
            std::vector<Ev> e = c.after;
            for (const Ev& b : c.before)
                if (std::get<1>(b) == 1) e.push_back(b);
            std::sort(e.begin(), e.end());
            return e;
        }()) << c.what;
        EXPECT_EQ(!Undo_IsEmpty(), c.undo_step) << c.what;
        // The redo entry pushed before the edit survives only when the edit changed nothing.
        EXPECT_EQ(Redo_IsEmpty(), c.undo_step) << c.what;
        if (c.undo_step) {
            // Undo gives back exactly the events that were put in.
            ASSERT_TRUE(Cmd_Undo());
            std::vector<Ev> restored = rztest::events_of(list()), before = c.before;
            std::sort(restored.begin(), restored.end());
            std::sort(before.begin(), before.end());
            EXPECT_EQ(restored, before) << c.what;
        }
    }
}

// Each edit over cells 2..3 (clocks 240..480, or the pressed cell 240..360 on the value track)
// with events exactly at both ends of its range and at the song's last clock: undo gives back
// the song before it event for event, redo the song after it.
TEST_F(Mouse, EditsWithEventsAtTheirRangesEndsAreUndoneAndRedoneEventForEvent) {
    // Each area is pressed at cell 2: the roll at row 10, the unit strip at y 100, and the value
    // track at y 484 with the kind selected by track_index.
    enum class Area { roll, unit_row, track };
    struct Case {
        const char* what;
        Area area;
        bool right;
        int track_index; // the value track's kind index
        std::vector<Ev> before;
    };
    const float track_y = 484;
    const Case cases[] = {
        {"roll draw",
         Area::roll,
         false,
         0,
         {{240, 0, 2, 0x6000}, {240, 0, 1, 240}, {480, 0, 1, 120}, {480, 0, 2, 0x5000}, {600, 0, 5, 9}}},
        {"roll erase",
         Area::roll,
         true,
         0,
         {{0, 0, 1, 960}, {240, 0, 2, 0x6000}, {480, 0, 2, 0x5000}, {480, 0, 4, 80}, {960, 0, 5, 9}}},
        {"unit row draw",
         Area::unit_row,
         false,
         0,
         {{120, 0, 1, 240}, {240, 0, 4, 70}, {480, 0, 1, 120}, {480, 0, 4, 60}, {600, 0, 5, 9}}},
        {"unit row erase",
         Area::unit_row,
         true,
         0,
         {{240, 0, 1, 240}, {240, 0, 2, 0x6000}, {480, 0, 1, 240}, {720, 0, 5, 9}}},
        {"value track velocity",
         Area::track,
         false,
         0,
         {{240, 0, 4, 50}, {360, 0, 4, 60}, {360, 0, 1, 120}, {480, 0, 5, 9}}},
        {"value track volume erase",
         Area::track,
         true,
         3,
         {{240, 0, 5, 50}, {360, 0, 5, 60}, {360, 0, 1, 120}, {480, 0, 5, 9}}},
        {"value track portamento",
         Area::track,
         false,
         4,
         {{120, 0, 6, 240}, {240, 0, 6, 60}, {360, 0, 6, 120}, {480, 0, 5, 9}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        list()->clear_events();
        Undo_Clear();
        // The track is shown only for track cases, and the view is laid out again, since showing
        // the track changes the roll's height.
        if_KindSelect_ShowTrack(c.area == Area::track);
        if_KindSelect_SetKind(c.track_index);
        layout();
        put(c.before);
        const std::vector<Ev> before = rztest::events_of(list());
        const float y = c.area == Area::roll ? row_y(10) : c.area == Area::unit_row ? 100.0f : track_y;
        // Track edits are pressed and released on the same cell, covering 240..360; the others
        // drag to cell 3, covering 240..480.
        const float end_x = c.area == Area::track ? cell_x(2) : cell_x(3);
        if (c.right) {
            right_down(cell_x(2), y);
            at(end_x, y);
            right_up(end_x, y);
        } else {
            left_down(cell_x(2), y);
            at(end_x, y);
            left_up(end_x, y);
        }
        const std::vector<Ev> after = rztest::events_of(list());
        // An edit that changed nothing would let the undo and redo checks pass without testing
        // anything.
        ASSERT_NE(after, before) << "the edit changed the song";
        ASSERT_TRUE(Cmd_Undo());
        // Compared unsorted: undo must restore the events in the list's own order as well.
        EXPECT_EQ(rztest::events_of(list()), before) << "undo";
        ASSERT_TRUE(Cmd_Redo());
        EXPECT_EQ(rztest::events_of(list()), after) << "redo";
    }
    if_KindSelect_ShowTrack(false);
    layout();
}

// A measure is 4 beats of 480 clocks, 1920 clocks. A note from 2400 lies in the second measure, so
// the song grows to 2 measures.
TEST_F(Mouse, DrawingPastTheSongsEndGrowsTheSong) {
    song()->master->set_meas_num(1);
    left_click(cell_x(20), row_y(10)); // clocks 2400..2520: beat 6 of a 4-beat song
    EXPECT_EQ(song()->master->get_meas_num(), 2);
}

TEST_F(Mouse, NothingIsEditedWhilePlayingNorForAUnitThatWentAway) {
    // While the play state reads as playing, a click in the roll writes nothing.
    if_Mouse_SetPlayingOverride(1);
    left_click(cell_x(2), row_y(10));
    EXPECT_TRUE(list()->get_first() == nullptr);
    if_Mouse_SetPlayingOverride(-1);

    // The bracket refuses on its own too (a keypad's enter reaches it without the hit chain).
    if_Mouse_SetPlayingOverride(1);
    // Called directly while playing, the edit returns -1.
    EXPECT_EQ(if_MouseEdit_Run(
                  0, 0, 10, [](void*, int) { return 1; }, nullptr),
              -1);
    if_Mouse_SetPlayingOverride(-1);

    // The units are removed while the left button is held. At the release there is no unit to
    // write to, so nothing is written and no undo step is left.
    left_down(cell_x(2), row_y(10));
    Unit_Select(0, true);
    ASSERT_TRUE(song()->unit_remove(1));
    ASSERT_TRUE(song()->unit_remove(0));
    left_up(cell_x(2), row_y(10));
    EXPECT_TRUE(list()->get_first() == nullptr);
    EXPECT_TRUE(Undo_IsEmpty());
    // With both units removed, the edit returns -2.
    EXPECT_EQ(if_MouseEdit_Run(
                  0, 0, 10, [](void*, int) { return 1; }, nullptr),
              -2);
}

// A left click on the unit strip replaces the note and value in cell 2 (240..360) with a 120-clock
// note and value 104 at 240, while the key at 240 stays 0x6000. A right click erases all three.
TEST_F(Mouse, UnitRowsDrawNotesWithoutKeysAndEraseAll) {
    put({{240, 0, 2, 0x6000}, {300, 0, 1, 30}, {300, 0, 4, 50}});
    left_click(cell_x(2), 100); // the unit strip holds unit 0
    EXPECT_EQ(sorted_unit(list(), 0),
              (std::vector<Ev>{{240, 0, 1, 120}, {240, 0, 2, 0x6000}, {240, 0, 4, 104}}));
    right_down(cell_x(2), 100);
    right_up(cell_x(2), 100);
    EXPECT_EQ(sorted_unit(list(), 0), std::vector<Ev>{});
}

// Track kind indices 0..7 write event kinds 4, 3, 15, 5, 6, 12, 13 and 14. The value 100 comes
// from y 484: 584 - 484 = 100.
TEST_F(Mouse, ValueTrackEditsPerKindAndButton) {
    if_KindSelect_ShowTrack(true);
    layout();
    // Track 456..584; y 484 snaps to 484 (value 100) with the step of 2, to 488 (96) with Ctrl.
    const float y = 484;
    struct Case {
        int index;
        bool right;
        std::vector<Ev> before, after;
        bool undo_step;
    };
    // A left press of kinds 0..3 and every right press cover the pressed cell (240..360); a left
    // press of kinds 4..7 only its start.
    const Case cases[] = {
        {0, false, {{300, 0, 4, 50}, {600, 0, 4, 50}}, {{300, 0, 4, 100}, {600, 0, 4, 50}}, true},
        {0, true, {{300, 0, 4, 50}}, {{300, 0, 4, 100}}, true},
        {0, false, {}, {}, false},
        {1, false, {{300, 0, 3, 10}}, {{240, 0, 3, 100}, {300, 0, 3, 100}}, true},
        {1, true, {{300, 0, 3, 10}, {600, 0, 3, 10}}, {{600, 0, 3, 10}}, true},
        {2, false, {{300, 0, 15, 10}}, {{240, 0, 15, 100}, {300, 0, 15, 100}}, true},
        {2, true, {{300, 0, 15, 10}}, {}, true},
        {3, false, {}, {{240, 0, 5, 100}}, true},
        {3, true, {{300, 0, 5, 10}}, {}, true},
        {4, false, {}, {{240, 0, 6, 0}}, true},
        {4, true, {{240, 0, 6, 10}, {300, 0, 6, 10}, {600, 0, 6, 10}}, {{600, 0, 6, 10}}, true},
        {5, false, {}, {{240, 0, 12, 0}}, true},
        {5, true, {{240, 0, 12, 1}}, {}, true},
        {6, false, {}, {{240, 0, 13, 0}}, true},
        {6, true, {{240, 0, 13, 2}}, {}, true},
        {7, false, {{240, 0, 14, 5}}, {{240, 0, 14, 5}}, false},
        {7, true, {{240, 0, 14, 5}}, {}, true},
    };
    // Without voices the chooser does not open and nothing is written.
    if_KindSelect_SetKind(5);
    // With index 5 and no voices, a left click opens no chooser and writes nothing.
    left_click(cell_x(2), y);
    EXPECT_FALSE(if_WoiceChooser_IsOpen());
    EXPECT_TRUE(rztest::events_of(list()).empty());
    EXPECT_TRUE(Undo_IsEmpty());
    // A click without moving chooses what lies under the press: voice 0 and group 0.
    add_wav_woices({"a", "b", "c"});
    // Each case presses and releases once on cell 2 at y 484. Index 0 with either button sets kind
    // 4 inside the cell to 100, and a left press with none there writes nothing. Index 1 left adds
    // 100 at 240 and rewrites 300. Index 4 left adds 0 at 240. Index 7 left writes nothing and
    // leaves no undo step.
    for (const Case& c : cases) {
        list()->clear_events();
        Undo_Clear();
        // The keypad opened by index 7's left press is closed before each case.
        if_TuneKeypad_Reset();
        put(c.before);
        if_KindSelect_SetKind(c.index);
        if (c.right) {
            right_down(cell_x(2), y);
            right_up(cell_x(2), y);
        } else {
            left_down(cell_x(2), y);
            left_up(cell_x(2), y);
        }
        EXPECT_EQ(sorted_unit(list(), 0), c.after) << "index " << c.index << (c.right ? " right" : " left");
        EXPECT_EQ(!Undo_IsEmpty(), c.undo_step) << "index " << c.index << (c.right ? " right" : " left");
        // After the release, the chooser and the group popup are closed, even for indices 5 and 6,
        // whose click wrote 0.
        EXPECT_FALSE(if_WoiceChooser_IsOpen());
        EXPECT_FALSE(if_GroupPopup_IsOpen());
    }
    // The left press of the tuning kind opens the keypad above the release, for the unit and
    // the cell's start.
    list()->clear_events();
    if_TuneKeypad_Reset();
    if_KindSelect_SetKind(7);
    left_click(cell_x(2), y);
    ASSERT_TRUE(if_TuneKeypad_IsOpen());
    // The keypad is 88 by 96 dots, centred on the release point.
    EXPECT_TRUE(rztest::same(if_TuneKeypad_GetRect(), {cell_x(2) - 44, y - 48, cell_x(2) + 44, y + 48}));
    // The voice chooser and the group popup open at the cell's start and give the row the
    // pointer is released on: two rows (of 16 dots) up.
    if_TuneKeypad_Reset();
    for (const int index : {5, 6}) {
        SCOPED_TRACE(index);
        list()->clear_events();
        if_KindSelect_SetKind(index);
        left_down(cell_x(2), y);
        ASSERT_EQ(index == 5 ? if_WoiceChooser_IsOpen() : if_GroupPopup_IsOpen(), true);
        // 40 dots up from the press is two whole 16-dot rows, so row 2 is chosen and written at
        // 240 with kind 12 or 13.
        at(cell_x(2), y - 40);
        left_up(cell_x(2), y - 40);
        EXPECT_EQ(sorted_unit(list(), 0), (std::vector<Ev>{{240, 0, index == 5 ? 12 : 13, 2}}));
    }
}

// Index 3 writes kind 5. The value is 584, the track's bottom, less the snapped y, kept within
// 0..128.
TEST_F(Mouse, ValueTrackSnapsAndKeepsToItsLimits) {
    if_KindSelect_ShowTrack(true);
    layout();
    if_KindSelect_SetKind(3);
    const struct {
        const char* what;
        bool ctrl;
        float press_y, release_y;
        int value;
    } cases[] = {
        {"step of 2", false, 484, 484, 100},
        {"Ctrl: step of 8", true, 484, 484, 96},
        {"odd dot rounds to the nearer step", false, 485, 485, 98},
        {"top of the track", false, 456, 456, 128},
        {"dragged above the track", false, 500, 300, 128},
        {"dragged below the track", false, 500, 700, 0},
        {"Ctrl, dragged below the track", true, 500, 700, 0},
    };
    // Snapping counts from the track's top, 456. y 484 is 28 dots down, already on a step of 2
    // (value 100). With Ctrl's step of 8, the tie between 24 and 32 goes to 32: y 488, value 96. y
    // 485 is 29 down, a tie between 28 and 30 that goes to 30: y 486, value 98.
    for (const auto& c : cases) {
        list()->clear_events();
        // The Ctrl state is set by a key message before the press, and released after each case so
        // the next one starts without it.
        key(VK_CONTROL, c.ctrl);
        left_down(cell_x(2), c.press_y);
        at(cell_x(2), c.release_y);
        left_up(cell_x(2), c.release_y);
        key(VK_CONTROL, false);
        const auto events = sorted_unit(list(), 0);
        ASSERT_EQ(events.size(), 1u) << c.what;
        EXPECT_EQ(std::get<3>(events[0]), c.value) << c.what;
    }
}

// ---- key column -----------------------------------------------------------------------------

TEST_F(Mouse, AGlideOverTheKeyColumnIsOnePreviewRetunedPerRowAndStoppedOnRelease) {
    add_wav_woices({"a"});
    // The orders queued so far are taken away, so only the glide's orders are counted.
    rztest::take_queued_orders(*player_);
    // Row 10 presses key 87 - 10 = 77.
    left_down(50, row_y(10));
    EXPECT_TRUE(if_Keys_IsPressed(87 - 10));
    // Moving within a row changes nothing; entering rows 11 and 12 retunes the same preview.
    at(50, row_y(10) + 4);
    at(50, row_y(11));
    at(50, row_y(11) + 2);
    at(50, row_y(12));
    // Exactly one key is held during the glide: the current row's.
    int pressed = 0;
    for (int k = 0; k < 88; ++k)
        pressed += if_Keys_IsPressed(k) ? 1 : 0;
    EXPECT_EQ(pressed, 1);
    EXPECT_TRUE(if_Keys_IsPressed(87 - 12));
    left_up(50, row_y(12));
    const std::vector<VoiceOrder> seen = rztest::queued_orders(*player_);
    // One preview makes four orders: a new voice, one frequency change per row entered, and a stop
    // on release, all with the first order's id.
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].type, VoiceOrder::TYPE_NEW);
    EXPECT_EQ(seen[1].type, VoiceOrder::TYPE_FREQUENCY);
    EXPECT_EQ(seen[2].type, VoiceOrder::TYPE_FREQUENCY);
    EXPECT_EQ(seen[3].type, VoiceOrder::TYPE_STOP);
    for (size_t i = 1; i < seen.size(); ++i)
        EXPECT_EQ(seen[i].id, seen[0].id) << i;
    // Each frequency is the relative one of key 0x2700 less 256 per row.
    EXPECT_EQ(seen[0].frequency, frequency_->get_relative(0x2700 - 10 * 256));
    EXPECT_EQ(seen[1].frequency, frequency_->get_relative(0x2700 - 11 * 256));
    EXPECT_EQ(seen[2].frequency, frequency_->get_relative(0x2700 - 12 * 256));
    EXPECT_FALSE(if_Keys_IsPressed(87 - 12));
    // Playing the key column writes no event.
    EXPECT_TRUE(rztest::events_of(list()).empty());
}

// ---- play range and selection bars ----------------------------------------------------------

TEST_F(Mouse, PlayRangeBarSetsAndTogglesMarksAndOpensTheMeasurePopup) {
    // A measure is 4 x 48 = 192 dots; the right half of measure 3 sets the end at 4 (the view
    // scrolled by two measures).
    at(0, 0); // the bar learns the song's length
    scrl_time.set_offset(2 * 192);
    // Song dot 384 + 342 = 726 = 3 * 192 + 150, which lies in the right half of measure 3. A
    // second click there clears the end mark to -1.
    const float right_half_3 = client_x(192 + 150);
    left_click(right_half_3, 66);
    EXPECT_EQ(if_PlayRange_GetEnd(), 4);
    left_click(right_half_3, 66);
    EXPECT_EQ(if_PlayRange_GetEnd(), -1);
    scrl_time.set_offset(0);
    // Unscrolled, dot 202 is 10 dots into measure 1, which becomes the start mark.
    left_click(client_x(1 * 192 + 10), 66);
    EXPECT_EQ(if_PlayRange_GetStartMark(), 1);
    // Both buttons end the drag with no change.
    left_down(client_x(2 * 192 + 10), 66);
    right_down(client_x(2 * 192 + 10), 66);
    input_reset();
    at(client_x(2 * 192 + 10), 66);
    // The cancelled drag in measure 2 leaves the start mark at 1.
    EXPECT_EQ(if_PlayRange_GetStartMark(), 1);
    // Past the song.
    song()->master->set_meas_num(2);
    // The song is now 384 dots long: dot 389 is past it and no area takes the pointer, while dot
    // 379 is inside.
    at(client_x(2 * 192 + 5), 66);
    EXPECT_EQ(mouse().area, MOUSE_NONE);
    at(client_x(2 * 192 - 5), 66);
    EXPECT_EQ(mouse().area, MOUSE_PLAY_RANGE);
    // The right button opens the measure popup on its release, centred where the pointer is,
    // remembering the measure there.
    right_down(client_x(300), 66);
    EXPECT_FALSE(if_MeasMenu_IsOpen());
    right_up(client_x(310), 67);
    ASSERT_TRUE(if_MeasMenu_IsOpen());
    // The popup is 88 dots wide, centred on the release x, with its top at the release y and a
    // height of 80.
    EXPECT_TRUE(rztest::same(if_MeasMenu_GetRect(), {client_x(310) - 44, 67, client_x(310) + 44, 67 + 80}));
    // The remembered measure is the fractional song position at the release: 310 / 192.
    EXPECT_FLOAT_EQ(if_MeasMenu_GetPosition(), 310.0f / 192.0f);
}

// A left drag from cell 5 to cell 2 selects 240..720, the same span the roll's range takes, and
// the release opens no popup.
TEST_F(Mouse, SelectionBarDragsARangeAndAClickEmptiesItAndOpensTheEditPopup) {
    left_down(cell_x(5), 80);
    at(cell_x(2), 80);
    left_up(cell_x(2), 80);
    int32_t start = -1, end = -1;
    if_Selection_Get(&start, &end);
    EXPECT_EQ(start, 240);
    EXPECT_EQ(end, 720);
    EXPECT_FALSE(if_EditMenu_IsOpen());

    // A click in cell 4 empties the selection at that cell's start, 480, and opens the edit popup,
    // marked empty, just below the selection bar.
    left_click(cell_x(4), 80);
    if_Selection_Get(&start, &end);
    EXPECT_EQ(start, 480);
    EXPECT_EQ(end, 480);
    ASSERT_TRUE(if_EditMenu_IsOpen());
    EXPECT_TRUE(if_EditMenu_IsEmpty());
    EXPECT_EQ(if_EditMenu_GetRect().top, if_Selection_GetRect().bottom);
    if_EditMenu_Close();

    // A right drag opens the popup with its left edge 44 dots left of the release and does not
    // change the selection.
    right_down(cell_x(1), 80);
    at(cell_x(6), 80);
    right_up(cell_x(6), 80);
    ASSERT_TRUE(if_EditMenu_IsOpen());
    EXPECT_EQ(if_EditMenu_GetRect().left, cell_x(6) - 44);
    if_Selection_Get(&start, &end);
    EXPECT_EQ(start, 480); // a right drag leaves the selection
}

} // namespace
