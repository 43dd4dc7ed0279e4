// The edit history: a full ring, a note drag, redo emptied by a later edit, entries that
// follow moved units and voices (also when the unit's events were deleted before the move) and
// removed voices, undo with nothing recorded, and entries that take exactly what the event
// list's range count counts.
#include <random>

#include "composer/units.h"
#include "song_fixture.h"

namespace {

using rztest::Ev;
using rztest::events_of;
using rztest::unit_events;

// Short names for the event kinds these tests put; VOICE values are voice indexes, which the voice
// test below sees renumbered when voices move or are removed.
constexpr int UNDO_ON = rznaEVENTKIND_ON, UNDO_KEY = rznaEVENTKIND_KEY, UNDO_VEL = rznaEVENTKIND_VELOCITY,
              VOICE = rznaEVENTKIND_VOICE_NO;

using Undo = rztest::SongFixture;

TEST_F(Undo, AFullRingKeepsTheLastHundredEdits) {
    add_units(1);
    put({{0, 0, UNDO_VEL, 0}});
    // k_undo_ring_size + 1 edits each add 1 to the velocity at clock 0, so the value ends at 101;
    // with room for 100 entries the first entry (0 to 1) is overwritten.
    for (int i = 1; i <= k_undo_ring_size + 1; ++i)
        ASSERT_EQ(Edit_ApplyVolume(0, 1, UNDO_VEL, 1), 1) << i;
    EXPECT_EQ(unit_events(list(), 0), (std::vector<Ev>{{0, 0, UNDO_VEL, 101}}));
    // Undoing every kept entry stops at 1, not 0, because the entry that would restore 0 is gone.
    for (int i = 0; i < k_undo_ring_size; ++i)
        ASSERT_TRUE(Undo_Do(true)) << i;
    EXPECT_EQ(unit_events(list(), 0), (std::vector<Ev>{{0, 0, UNDO_VEL, 1}}))
        << "the oldest edit was overwritten";
    EXPECT_TRUE(Undo_IsEmpty());
    EXPECT_TRUE(Undo_Do(true)) << "the 101st undo does nothing";
    EXPECT_EQ(unit_events(list(), 0), (std::vector<Ev>{{0, 0, UNDO_VEL, 1}}));
    // The undone entries all wait in the redo ring, so redoing each one climbs back to 101.
    for (int i = 0; i < k_undo_ring_size; ++i)
        ASSERT_TRUE(Undo_Do(false)) << i;
    EXPECT_EQ(unit_events(list(), 0), (std::vector<Ev>{{0, 0, UNDO_VEL, 101}}));
}

// Unit 1's note at 600 lies inside the recorded span, but its unit is not marked, so undo and redo
// must leave it where it is; saved() compares the whole song, not just unit 0.
TEST_F(Undo, ANoteDragIsUndoneAndRedone) {
    add_units(2);
    put({{0, 0, UNDO_KEY, 0x6000}, {480, 0, UNDO_ON, 480}, {600, 1, UNDO_ON, 960}});
    const std::string before = saved();
    // The mouse records the span of both places, then moves the note.
    Undo_SetRange(480, 1920);
    Undo_MarkUnit(0);
    // Pushed before the events change, the entry holds unit 0's events of the span as they were;
    // undo puts that copy back in place of the span, which also removes the note at 1440.
    ASSERT_TRUE(Undo_Push(true));
    ASSERT_EQ(list()->delete_kind_range(480, 481, 0, UNDO_ON), 1);
    ASSERT_TRUE(list()->add_event(1440, 0, UNDO_ON, 480));
    // A fresh edit empties the redo ring, as the clear in the next test shows the editing commands
    // do.
    Redo_Clear();
    const std::string dragged = saved();
    EXPECT_TRUE(Cmd_Undo());
    EXPECT_EQ(unit_events(list(), 0), (std::vector<Ev>{{0, 0, UNDO_KEY, 0x6000}, {480, 0, UNDO_ON, 480}}));
    EXPECT_EQ(saved(), before);
    EXPECT_TRUE(Cmd_Redo());
    EXPECT_EQ(unit_events(list(), 0), (std::vector<Ev>{{0, 0, UNDO_KEY, 0x6000}, {1440, 0, UNDO_ON, 480}}));
    EXPECT_EQ(unit_events(list(), 1), (std::vector<Ev>{{600, 1, UNDO_ON, 960}}));
    EXPECT_EQ(saved(), dragged);
}

TEST_F(Undo, AnEditAfterUndoEmptiesRedoUnlessItChangedNothing) {
    add_units(1);
    put({{0, 0, UNDO_VEL, 50}, {960, 0, UNDO_VEL, 60}});
    // Edit_Clear answers how many events it removed: 1 for the velocity at 0 here, 0 for the empty
    // range 2000..3000 below, 1 for the event at 960.
    ASSERT_EQ(Edit_Clear(0, 480), 1);
    ASSERT_TRUE(Undo_Do(true));
    EXPECT_FALSE(Redo_IsEmpty());
    EXPECT_EQ(Edit_Clear(2000, 3000), 0);
    EXPECT_FALSE(Redo_IsEmpty()) << "nothing changed";
    EXPECT_EQ(Edit_Clear(960, 961), 1);
    // A clear that removed something empties redo, so the undone clear of clock 0 can no longer
    // come back.
    EXPECT_TRUE(Redo_IsEmpty());
    EXPECT_TRUE(Undo_Do(false)) << "an empty redo ring answers true";
    EXPECT_EQ(unit_events(list(), 0), (std::vector<Ev>{{0, 0, UNDO_VEL, 50}}));
}

TEST_F(Undo, WithNothingRecordedUndoAndRedoAnswerTrueAndChangeNothing) {
    add_units(1);
    put({{0, 0, UNDO_VEL, 50}});
    const std::string before = saved();
    EXPECT_TRUE(Undo_Do(true));
    EXPECT_TRUE(Undo_Do(false));
    EXPECT_TRUE(Cmd_Undo());
    EXPECT_EQ(saved(), before);
    EXPECT_EQ(Undo_GetPos(), 0);
    EXPECT_EQ(Redo_GetPos(), 0);
}

// Fills the pool with unit 1's velocity events, leaving room records free.
void fill_pool(rznaEvelist* list, int room) {
    // Velocity events go on unit 1 from clock 100000 in steps of 10, away from the clocks the
    // tests edit, until count_all reaches capacity minus room; deleting unit 1's velocities in
    // 100000..200000 frees them again.
    for (int clock = 100000; list->count_all() < list->get_capacity() - room; clock += 10)
        ASSERT_TRUE(list->add_event(clock, 1, UNDO_VEL, 1));
}

TEST_F(Undo, AStepThatFindsNoRoomChangesNothingKeepsItsEntryAndSaysSo) {
    struct Case {
        const char* what;
        bool undo;        // the step taken: undo, or redo after an undo
        int room;         // records left free when the step is taken
        bool done;        // the step can be taken
        int records_kept; // records of the entry still waiting (undo or redo ring)
    };
    // The edit clears unit 0's three events: its undo puts three back (the redo takes them
    // out again). A roll drawing adds three: its redo puts them back.
    const Case cases[] = {
        {"undo with the pool full", true, 0, false, 3},
        {"undo with room for two of three", true, 2, false, 3},
        {"undo with room for all three", true, 3, true, -1},
        {"redo with the pool full", false, 0, false, 3},
        {"redo with room for two of three", false, 2, false, 3},
        {"redo with room for all three", false, 3, true, -1},
    };
    // Each case rebuilds the fixture with TearDown and SetUp, so the song, the pool and both rings
    // start fresh.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        ASSERT_TRUE(list()->allocate(64));
        add_units(2);
        presenter.answer = qoID_OK;
        if (c.undo) {
            put({{0, 0, UNDO_KEY, 0x6000}, {0, 0, UNDO_ON, 240}, {0, 0, UNDO_VEL, 90}});
            // All three events sit at clock 0 on unit 0, so the clear takes all three into its
            // entry and its undo needs three free records.
            ASSERT_EQ(Edit_Clear(0, 480), 3);
        } else {
            // A note drawn as the roll draws it: the entry of the empty range, then the events.
            Undo_SetRange(0, 480);
            Undo_MarkUnit(0);
            ASSERT_TRUE(Undo_Push(true));
            put({{0, 0, UNDO_KEY, 0x6000}, {0, 0, UNDO_ON, 240}, {0, 0, UNDO_VEL, 90}});
            Redo_Clear();
            // The undo deletes the three events, so the redo now waiting must add three records
            // back.
            ASSERT_TRUE(Cmd_Undo());
            ASSERT_EQ(Redo_IsEmpty(), false);
        }
        fill_pool(list(), c.room);
        const std::string before = saved();
        // Message boxes shown so far, to see whether the step adds one.
        const size_t boxes = presenter.shown.size();
        // The step needs three records: with room 0 or 2 it fails whole, restoring none of them,
        // and with room 3 it succeeds.
        EXPECT_EQ(c.undo ? Cmd_Undo() : Cmd_Redo(), c.done);
        if (c.done) {
            EXPECT_EQ(
                unit_events(list(), 0),
                (std::vector<Ev>{{0, 0, UNDO_KEY, 0x6000}, {0, 0, UNDO_ON, 240}, {0, 0, UNDO_VEL, 90}}));
            EXPECT_EQ(presenter.shown.size(), boxes);
            continue;
        }
        EXPECT_EQ(saved(), before) << "the song is as it was";
        // Undo_NewestCount(c.undo) reads the newest entry of the ring the step takes from; its
        // three records are still there.
        EXPECT_EQ(Undo_NewestCount(c.undo), c.records_kept) << "the step waits to be taken again";
        // A failed undo leaves the redo ring empty and a failed redo leaves the undo ring empty.
        EXPECT_EQ(c.undo ? Redo_IsEmpty() : Undo_IsEmpty(), true) << "nothing was pushed for it";
        ASSERT_EQ(presenter.shown.size(), boxes + 1) << "the user is told";
        EXPECT_EQ(presenter.shown.back().text, k_undo_no_room_text);
        // With room made, the same step is taken.
        ASSERT_EQ(list()->delete_kind_range(100000, 200000, 1, UNDO_VEL) > 0, true);
        EXPECT_TRUE(c.undo ? Cmd_Undo() : Cmd_Redo());
        EXPECT_EQ(unit_events(list(), 0),
                  (std::vector<Ev>{{0, 0, UNDO_KEY, 0x6000}, {0, 0, UNDO_ON, 240}, {0, 0, UNDO_VEL, 90}}));
    }
}

TEST_F(Undo, AFullPoolStillUndoesAnEditThatChangedValuesInPlace) {
    ASSERT_TRUE(list()->allocate(32));
    add_units(2);
    put({{0, 0, UNDO_VEL, 50}, {240, 0, UNDO_VEL, 60}, {240, 0, UNDO_ON, 480}});
    // The edit adds 10 to the two velocities in 0..480 (50 to 60, 60 to 70) and leaves the ON
    // event; with the pool then full, undo and redo still succeed and show no message box.
    ASSERT_EQ(Edit_ApplyVolume(0, 480, UNDO_VEL, 10), 2);
    fill_pool(list(), 0);
    EXPECT_TRUE(Cmd_Undo());
    EXPECT_EQ(unit_events(list(), 0),
              (std::vector<Ev>{{0, 0, UNDO_VEL, 50}, {240, 0, UNDO_ON, 480}, {240, 0, UNDO_VEL, 60}}));
    EXPECT_TRUE(Cmd_Redo());
    EXPECT_EQ(unit_events(list(), 0),
              (std::vector<Ev>{{0, 0, UNDO_VEL, 60}, {240, 0, UNDO_ON, 480}, {240, 0, UNDO_VEL, 70}}));
    EXPECT_TRUE(presenter.shown.empty());
}

struct MoveCase {
    const char* what;
    bool others_have_events; // false: the move renumbers no event of the song at all
};

// Unit 3 moves to index 0, so units 0, 1 and 2 become 1, 2 and 3 and unit 4 stays: the undone
// clear must land on unit 0, unit 0's note on 1 and unit 2's note on 3.
TEST_F(Undo, EntriesFollowAMovedUnitEvenWhenItsEventsWereDeletedFirst) {
    for (const MoveCase& c :
         {MoveCase{"others have events", true}, MoveCase{"only unit 3 had events", false}}) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        add_units(5);
        const std::vector<Ev> unit3 = {
            {0, 3, UNDO_KEY, 0x5000}, {240, 3, UNDO_ON, 480}, {960, 3, UNDO_VEL, 90}};
        put(unit3);
        if (c.others_have_events) put({{0, 0, UNDO_ON, 100}, {480, 2, UNDO_ON, 100}, {0, 4, UNDO_VEL, 7}});
        Unit_Select(3, true);
        // Selecting unit 3 makes it the only target, so the clear of 0..1920 takes its three
        // events and none of the others in range.
        ASSERT_EQ(Edit_Clear(0, 1920), 3);
        EXPECT_TRUE(Unit_Move(3, 0));
        EXPECT_EQ(Unit_GetCurrent(), 0);
        EXPECT_FALSE(Undo_IsEmpty()) << "a move keeps the history";
        ASSERT_TRUE(Undo_Do(true));
        std::vector<Ev> want;
        for (const Ev& e : unit3)
            want.push_back({std::get<0>(e), 0, std::get<2>(e), std::get<3>(e)});
        EXPECT_EQ(unit_events(list(), 0), want) << "back on the unit's new index";
        if (c.others_have_events) {
            EXPECT_EQ(unit_events(list(), 1), (std::vector<Ev>{{0, 1, UNDO_ON, 100}}));
            EXPECT_EQ(unit_events(list(), 3), (std::vector<Ev>{{480, 3, UNDO_ON, 100}}));
            EXPECT_EQ(unit_events(list(), 4), (std::vector<Ev>{{0, 4, UNDO_VEL, 7}}));
        } else {
            EXPECT_TRUE(unit_events(list(), 3).empty()) << "not on the unit now at index 3";
        }
        ASSERT_TRUE(Undo_Do(false));
        EXPECT_TRUE(unit_events(list(), 0).empty());
    }
}

TEST_F(Undo, VoiceNumbersFollowAMovedAndARemovedVoice) {
    add_units(2);
    add_wav_woices({"a", "b", "c"});
    // Voices a, b and c are 0, 1 and 2: unit 0 chooses c, unit 1 chooses b.
    put({{0, 0, VOICE, 2}, {0, 1, VOICE, 1}});
    Unit_Select(0, true);
    ASSERT_EQ(Edit_Clear(0, 480), 1) << "unit 0's choice of c goes into the history";
    // The move gives c, a, b, so unit 1's choice of b becomes 2 and the history's c becomes 0.
    ASSERT_TRUE(Woice_Move(2, 0));
    EXPECT_EQ(woice_name(0), "c");
    EXPECT_EQ(unit_events(list(), 1), (std::vector<Ev>{{0, 1, VOICE, 2}}));
    // a (now 1) has no voice-number event: removing it keeps the history.
    answer_yes_no(true);
    // Removing a (index 1) shifts b from 2 to 1.
    ASSERT_TRUE(Woice_Remove(1));
    EXPECT_FALSE(Undo_IsEmpty());
    EXPECT_EQ(unit_events(list(), 1), (std::vector<Ev>{{0, 1, VOICE, 1}}));
    ASSERT_TRUE(Undo_Do(true));
    EXPECT_EQ(unit_events(list(), 0), (std::vector<Ev>{{0, 0, VOICE, 0}})) << "voice c again";
    EXPECT_EQ(woice_name(0), "c");

    // Removing a voice only the history still names drops those records.
    ASSERT_EQ(Edit_Clear(0, 480), 1);
    // Undo then redo leaves unit 0 without its choice of c, now number 0, while the history still
    // names it.
    ASSERT_TRUE(Undo_Do(true));
    ASSERT_TRUE(Undo_Do(false));
    answer_yes_no(true);
    ASSERT_TRUE(Woice_Remove(0));
    ASSERT_TRUE(Undo_Do(true));
    EXPECT_TRUE(unit_events(list(), 0).empty()) << "the removed voice's choice is not restored";
    // Unit 1's b moves down from 1 to 0 once c at 0 is removed.
    EXPECT_EQ(unit_events(list(), 1), (std::vector<Ev>{{0, 1, VOICE, 0}}));
}

TEST_F(Undo, AnEntryTakesWhatTheRangeCountCounts) {
    add_units(4);
    // A fixed seed makes the 400 events and 300 ranges the same on every run.
    std::mt19937 rng(7);
    for (int i = 0; i < 400; ++i) {
        const int unit = static_cast<int>(rng() % 4);
        const int clock = static_cast<int>(rng() % 4000);
        const int kind = std::vector<int>{UNDO_ON, UNDO_KEY, UNDO_VEL, rznaEVENTKIND_PORTAMENT}[rng() % 4];
        const int value = kind == UNDO_KEY ? 0x6000 : static_cast<int>(rng() % 700);
        list()->add_event(clock, unit, kind, value);
    }
    for (int round = 0; round < 300; ++round) {
        int start = static_cast<int>(rng() % 4200) - 100;
        // Every 10th range ends before it starts and every 7th is empty (round 0 is both and ends
        // empty); starts run from -100 to 4099, past both ends of the 0..3999 clocks.
        int end =
            round % 10 == 0 ? start - static_cast<int>(rng() % 50) : start + static_cast<int>(rng() % 1500);
        if (round % 7 == 0) end = start;
        Undo_SetRange(start, end);
        int want = 0;
        for (int u = 0; u < 4; ++u) {
            // About half the units are marked; want sums count_range over the marked ones only.
            if (rng() % 2) continue;
            Undo_MarkUnit(u);
            want += list()->count_range(start, end, u);
        }
        ASSERT_TRUE(Undo_Push(true));
        // A negative answer is compared as 0, so only a positive count has to match want exactly.
        ASSERT_EQ(std::max(Undo_NewestCount(true), 0), want) << start << ".." << end;
        Undo_Cancel();
    }
}

} // namespace
