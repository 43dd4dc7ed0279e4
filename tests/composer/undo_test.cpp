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

constexpr int ON = rznaEVENTKIND_ON, KEY = rznaEVENTKIND_KEY, VEL = rznaEVENTKIND_VELOCITY,
              VOICE = rznaEVENTKIND_VOICE_NO;

using Undo = rztest::SongFixture;

TEST_F(Undo, AFullRingKeepsTheLastHundredEdits) {
    add_units(1);
    put({{0, 0, VEL, 0}});
    for (int i = 1; i <= k_undo_ring_size + 1; ++i)
        ASSERT_EQ(Edit_ApplyVolume(0, 1, VEL, 1), 1) << i;
    EXPECT_EQ(unit_events(list(), 0), (std::vector<Ev>{{0, 0, VEL, 101}}));
    for (int i = 0; i < k_undo_ring_size; ++i)
        ASSERT_TRUE(Undo_Do(true)) << i;
    EXPECT_EQ(unit_events(list(), 0), (std::vector<Ev>{{0, 0, VEL, 1}})) << "the oldest edit was overwritten";
    EXPECT_TRUE(Undo_IsEmpty());
    EXPECT_TRUE(Undo_Do(true)) << "the 101st undo does nothing";
    EXPECT_EQ(unit_events(list(), 0), (std::vector<Ev>{{0, 0, VEL, 1}}));
    for (int i = 0; i < k_undo_ring_size; ++i)
        ASSERT_TRUE(Undo_Do(false)) << i;
    EXPECT_EQ(unit_events(list(), 0), (std::vector<Ev>{{0, 0, VEL, 101}}));
}

TEST_F(Undo, ANoteDragIsUndoneAndRedone) {
    add_units(2);
    put({{0, 0, KEY, 0x6000}, {480, 0, ON, 480}, {600, 1, ON, 960}});
    const std::string before = saved();
    // The mouse records the span of both places, then moves the note.
    Undo_SetRange(480, 1920);
    Undo_MarkUnit(0);
    ASSERT_TRUE(Undo_Push(true));
    ASSERT_EQ(list()->delete_kind_range(480, 481, 0, ON), 1);
    ASSERT_TRUE(list()->add_event(1440, 0, ON, 480));
    Redo_Clear();
    const std::string dragged = saved();
    EXPECT_TRUE(Cmd_Undo());
    EXPECT_EQ(unit_events(list(), 0), (std::vector<Ev>{{0, 0, KEY, 0x6000}, {480, 0, ON, 480}}));
    EXPECT_EQ(saved(), before);
    EXPECT_TRUE(Cmd_Redo());
    EXPECT_EQ(unit_events(list(), 0), (std::vector<Ev>{{0, 0, KEY, 0x6000}, {1440, 0, ON, 480}}));
    EXPECT_EQ(unit_events(list(), 1), (std::vector<Ev>{{600, 1, ON, 960}}));
    EXPECT_EQ(saved(), dragged);
}

TEST_F(Undo, AnEditAfterUndoEmptiesRedoUnlessItChangedNothing) {
    add_units(1);
    put({{0, 0, VEL, 50}, {960, 0, VEL, 60}});
    ASSERT_EQ(Edit_Clear(0, 480), 1);
    ASSERT_TRUE(Undo_Do(true));
    EXPECT_FALSE(Redo_IsEmpty());
    EXPECT_EQ(Edit_Clear(2000, 3000), 0);
    EXPECT_FALSE(Redo_IsEmpty()) << "nothing changed";
    EXPECT_EQ(Edit_Clear(960, 961), 1);
    EXPECT_TRUE(Redo_IsEmpty());
    EXPECT_TRUE(Undo_Do(false)) << "an empty redo ring answers true";
    EXPECT_EQ(unit_events(list(), 0), (std::vector<Ev>{{0, 0, VEL, 50}}));
}

TEST_F(Undo, WithNothingRecordedUndoAndRedoAnswerTrueAndChangeNothing) {
    add_units(1);
    put({{0, 0, VEL, 50}});
    const std::string before = saved();
    EXPECT_TRUE(Undo_Do(true));
    EXPECT_TRUE(Undo_Do(false));
    EXPECT_TRUE(Cmd_Undo());
    EXPECT_EQ(saved(), before);
    EXPECT_EQ(Undo_GetPos(), 0);
    EXPECT_EQ(Redo_GetPos(), 0);
}

struct MoveCase {
    const char* what;
    bool others_have_events; // false: the move renumbers no event of the song at all
};

TEST_F(Undo, EntriesFollowAMovedUnitEvenWhenItsEventsWereDeletedFirst) {
    for (const MoveCase& c :
         {MoveCase{"others have events", true}, MoveCase{"only unit 3 had events", false}}) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        add_units(5);
        const std::vector<Ev> unit3 = {{0, 3, KEY, 0x5000}, {240, 3, ON, 480}, {960, 3, VEL, 90}};
        put(unit3);
        if (c.others_have_events) put({{0, 0, ON, 100}, {480, 2, ON, 100}, {0, 4, VEL, 7}});
        Unit_Select(3, true);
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
            EXPECT_EQ(unit_events(list(), 1), (std::vector<Ev>{{0, 1, ON, 100}}));
            EXPECT_EQ(unit_events(list(), 3), (std::vector<Ev>{{480, 3, ON, 100}}));
            EXPECT_EQ(unit_events(list(), 4), (std::vector<Ev>{{0, 4, VEL, 7}}));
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
    put({{0, 0, VOICE, 2}, {0, 1, VOICE, 1}});
    Unit_Select(0, true);
    ASSERT_EQ(Edit_Clear(0, 480), 1) << "unit 0's choice of c goes into the history";
    ASSERT_TRUE(Woice_Move(2, 0));
    EXPECT_EQ(woice_name(0), "c");
    EXPECT_EQ(unit_events(list(), 1), (std::vector<Ev>{{0, 1, VOICE, 2}}));
    // a (now 1) has no voice-number event: removing it keeps the history.
    answer_yes_no(true);
    ASSERT_TRUE(Woice_Remove(1));
    EXPECT_FALSE(Undo_IsEmpty());
    EXPECT_EQ(unit_events(list(), 1), (std::vector<Ev>{{0, 1, VOICE, 1}}));
    ASSERT_TRUE(Undo_Do(true));
    EXPECT_EQ(unit_events(list(), 0), (std::vector<Ev>{{0, 0, VOICE, 0}})) << "voice c again";
    EXPECT_EQ(woice_name(0), "c");

    // Removing a voice only the history still names drops those records.
    ASSERT_EQ(Edit_Clear(0, 480), 1);
    ASSERT_TRUE(Undo_Do(true));
    ASSERT_TRUE(Undo_Do(false));
    answer_yes_no(true);
    ASSERT_TRUE(Woice_Remove(0));
    ASSERT_TRUE(Undo_Do(true));
    EXPECT_TRUE(unit_events(list(), 0).empty()) << "the removed voice's choice is not restored";
    EXPECT_EQ(unit_events(list(), 1), (std::vector<Ev>{{0, 1, VOICE, 0}}));
}

TEST_F(Undo, AnEntryTakesWhatTheRangeCountCounts) {
    add_units(4);
    std::mt19937 rng(7);
    for (int i = 0; i < 400; ++i) {
        const int unit = static_cast<int>(rng() % 4);
        const int clock = static_cast<int>(rng() % 4000);
        const int kind = std::vector<int>{ON, KEY, VEL, rznaEVENTKIND_PORTAMENT}[rng() % 4];
        const int value = kind == KEY ? 0x6000 : static_cast<int>(rng() % 700);
        list()->add_event(clock, unit, kind, value);
    }
    for (int round = 0; round < 300; ++round) {
        int start = static_cast<int>(rng() % 4200) - 100;
        int end =
            round % 10 == 0 ? start - static_cast<int>(rng() % 50) : start + static_cast<int>(rng() % 1500);
        if (round % 7 == 0) end = start;
        Undo_SetRange(start, end);
        int want = 0;
        for (int u = 0; u < 4; ++u) {
            if (rng() % 2) continue;
            Undo_MarkUnit(u);
            want += list()->count_range(start, end, u);
        }
        ASSERT_TRUE(Undo_Push(true));
        ASSERT_EQ(std::max(Undo_NewestCount(true), 0), want) << start << ".." << end;
        Undo_Cancel();
    }
}

} // namespace
