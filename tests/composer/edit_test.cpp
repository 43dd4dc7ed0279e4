// Range edits over a song of two units whose notes cross both edges of the range: what each
// edit changes on the keyboard-roll tab (the current unit alone) and the unit tab (the current
// and the operated units), that each is undone and redone to the same saved bytes, the
// clipboard's contents, pastes and insert-pastes, a full pool, and a playing song left alone.
#include <functional>

#include "song_fixture.h"
#include "composer/ui/tab.h"

namespace {

using rztest::Ev;
using rztest::events_of;
using rztest::unit_events;

// Short names for the three event kinds in the song; KEY also indexes the 16-byte kind masks that
// the copy and paste tests pass.
constexpr int ON = rznaEVENTKIND_ON, KEY = rznaEVENTKIND_KEY, VEL = rznaEVENTKIND_VELOCITY;

// Range [480, 1440): unit 0's first note reaches into it, its second out of it; unit 1 has a
// note inside and one exactly at the end.
const std::vector<Ev> k_song = {
    {0, 0, ON, 960},   {480, 0, KEY, 0xB800},  {960, 0, ON, 960},  {1440, 0, VEL, 100},
    {480, 1, ON, 480}, {1200, 1, KEY, 0x5000}, {1440, 1, ON, 240},
};
// The song split by unit. This is what unit_events must return for a unit an edit leaves alone,
// and what every undo must give back.
const std::vector<Ev> k_u0 = {{0, 0, ON, 960}, {480, 0, KEY, 0xB800}, {960, 0, ON, 960}, {1440, 0, VEL, 100}};
// Unit 1's note at 1440 starts exactly at the range end, so clears and deletes over [480, 1440)
// keep it; a delete moves it back to 480.
const std::vector<Ev> k_u1 = {{480, 1, ON, 480}, {1200, 1, KEY, 0x5000}, {1440, 1, ON, 240}};

// Adds two units and then writes k_song, so each test starts with events on units 0 and 1.
class Edit : public rztest::SongFixture {
  protected:
    void SetUp() override {
        SongFixture::SetUp();
        add_units(2);
        put(k_song);
    }
    // The unit tab with unit 1 operated beside the current unit 0, or the keyboard roll.
    void targets(int tab, bool unit1_operated) {
        // Going by the case names, mode 1 is the unit tab and mode 2 the keyboard roll. The roll
        // edits only the current unit, so unit1_operated matters only on mode 1.
        if_Tab_SetMode(tab);
        Unit_Select(0, true);
        // Set on every call, so a case passing false clears what an earlier case set.
        service_->unit_get_writable(1)->set_operated(unit1_operated);
    }
};

// One row of the table: a name for the trace, the targets, the edit (which returns how many events
// it changed), and the events expected on each unit afterwards.
struct EditCase {
    const char* what;
    int tab;
    bool unit1_operated;
    std::function<int()> edit;
    int count;
    std::vector<Ev> u0, u1;
};

TEST_F(Edit, EachEditChangesItsTargetsAndIsUndoneAndRedoneToTheSameBytes) {
    // Counts are events removed, cut short or moved. On the unit tab, clearing [480, 1440) cuts
    // unit 0's first note from 960 to 480 and removes its key and second note (3), then removes
    // unit 1's note and key (2), giving 5. Deleting also moves unit 0's velocity and unit 1's note
    // at 1440 back by 960, giving 7. The first case passes the range reversed and gets the forward
    // result.
    const std::vector<EditCase> cases = {
        {"clear, reversed range, roll",
         2,
         true,
         [] { return Edit_Clear(1440, 480); },
         3,
         {{0, 0, ON, 480}, {1440, 0, VEL, 100}},
         k_u1},
        {"clear, unit tab",
         1,
         true,
         [] { return Edit_Clear(480, 1440); },
         5,
         {{0, 0, ON, 480}, {1440, 0, VEL, 100}},
         {{1440, 1, ON, 240}}},
        {"clear, unit tab without operated units",
         1,
         false,
         [] { return Edit_Clear(480, 1440); },
         3,
         {{0, 0, ON, 480}, {1440, 0, VEL, 100}},
         k_u1},
        {"delete closes the gap, unit tab",
         1,
         true,
         [] { return Edit_Delete(480, 1440); },
         7,
         {{0, 0, ON, 480}, {480, 0, VEL, 100}},
         {{480, 1, ON, 240}}},
        {"delete, roll",
         2,
         true,
         [] { return Edit_Delete(480, 1440); },
         4,
         {{0, 0, ON, 480}, {480, 0, VEL, 100}},
         k_u1},
        {"cut", 2, false, [] { return Edit_Cut(480, 1440); }, 4, {{0, 0, ON, 480}, {480, 0, VEL, 100}}, k_u1},
        {"key +3072 stops at 0xBFFF",
         2,
         false,
         [] { return Edit_ApplyVolume(0, 2000, KEY, 3072); },
         1,
         {{0, 0, ON, 960}, {480, 0, KEY, 0xBFFF}, {960, 0, ON, 960}, {1440, 0, VEL, 100}},
         k_u1},
        {"velocity -200 stops at 0, unit tab",
         1,
         true,
         [] { return Edit_ApplyVolume(0, 2000, VEL, -200); },
         1,
         {{0, 0, ON, 960}, {480, 0, KEY, 0xB800}, {960, 0, ON, 960}, {1440, 0, VEL, 0}},
         k_u1},
        {"nothing of the kind in range", 1, true,
         [] { return Edit_ApplyVolume(0, 2000, rznaEVENTKIND_PAN_VOLUME, 9); }, 0, k_u0, k_u1},
        {"clear of an empty range", 1, true, [] { return Edit_Clear(3000, 4000); }, 0, k_u0, k_u1},
    };
    // Taken once before the loop. Every case ends by undoing back to these bytes, so all cases
    // start from the same song.
    const std::string before = saved();
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.what);
        targets(c.tab, c.unit1_operated);
        // Emptied after the targets are set, so the history holds only this case's edit and one
        // undo steps back past it alone.
        Undo_Clear();
        // Volume edits add to each event of the kind in range and clamp. 0xB800 + 3072 is 0xC400,
        // kept at 0xBFFF; velocity 100 - 200 is kept at 0. Each of these changes one event. An
        // absent kind or an empty range changes none.
        EXPECT_EQ(c.edit(), c.count);
        EXPECT_EQ(unit_events(list(), 0), c.u0);
        EXPECT_EQ(unit_events(list(), 1), c.u1);
        EXPECT_EQ(Undo_IsEmpty(), c.count == 0) << "an edit that changed nothing leaves no entry";
        // Kept so the redo can be checked against both the events and the saved bytes the edit
        // produced.
        const std::vector<Ev> edited = events_of(list());
        const std::string after = saved();
        EXPECT_TRUE(Undo_Do(true));
        EXPECT_EQ(unit_events(list(), 0), k_u0);
        EXPECT_EQ(unit_events(list(), 1), k_u1);
        // Comparing saved bytes as well as events catches changes that events_of does not show.
        EXPECT_EQ(saved(), before);
        EXPECT_TRUE(Undo_Do(false));
        EXPECT_EQ(events_of(list()), edited);
        EXPECT_EQ(saved(), after);
        // Back to the song for the next case.
        EXPECT_TRUE(Undo_Do(true));
        // An assertion, because a song not back at the start would make every later case fail for
        // the wrong reason.
        ASSERT_EQ(saved(), before);
    }
}

TEST_F(Edit, CopyTakesTheTargetsEventsStartingInTheRangeWithLengthsClipped) {
    targets(2, true);
    // On the roll only unit 0 is copied. The KEY at 480 and the note at 960 start in range; the
    // note at 0 starts before it and is left out. Times become relative to 480, so 960 becomes
    // 480, and the 960-long note is clipped to 1440 - 960 = 480.
    EXPECT_EQ(Edit_Copy(480, 1440, nullptr), 2);
    EXPECT_EQ(events_of(Clipboard_Get()), (std::vector<Ev>{{0, 0, KEY, 0xB800}, {480, 0, ON, 480}}))
        << "the note reaching in is not copied, the one reaching out is cut at the end";
    // The clipboard length is the range span, 1440 - 480.
    EXPECT_EQ(Clipboard_GetLength(), 960);
    EXPECT_TRUE(Clipboard_IsSingle());

    targets(1, true);
    // The unit tab with unit 1 operated copies both units, again from a reversed range. Unit 1's
    // note at 480 and key at 1200 become 0 and 720. Its note at 1440 starts at the end and is left
    // out.
    EXPECT_EQ(Edit_Copy(1440, 480, nullptr), 4);
    EXPECT_EQ(
        events_of(Clipboard_Get()),
        (std::vector<Ev>{{0, 0, KEY, 0xB800}, {0, 1, ON, 480}, {480, 0, ON, 480}, {720, 1, KEY, 0x5000}}));
    // A clipboard holding events of two units is not single; the tests below show this limits
    // where it pastes.
    EXPECT_FALSE(Clipboard_IsSingle());

    // A mask indexed by event kind: a non-zero entry selects that kind, while nullptr selects
    // every kind.
    uint8_t keys_only[16] = {};
    keys_only[KEY] = 1;
    EXPECT_EQ(Edit_Copy(480, 1440, keys_only), 2);
    EXPECT_EQ(events_of(Clipboard_Get()), (std::vector<Ev>{{0, 0, KEY, 0xB800}, {720, 1, KEY, 0x5000}}));
    EXPECT_TRUE(Undo_IsEmpty()) << "a copy changes no event";
}

TEST_F(Edit, PasteWritesBackToBackCopiesOverTheirSpanAndGrowsTheMeasures) {
    targets(2, false);
    ASSERT_EQ(Edit_Copy(480, 1440, nullptr), 2);
    // A single-unit clipboard pastes onto whichever unit is current, not the one it came from.
    Unit_Select(1, true);
    // Three back-to-back copies of the 960-long clipboard start at 1920, 2880 and 3840, each
    // adding two events.
    EXPECT_EQ(Edit_Paste(1920, 3, nullptr), 6) << "the single clipboard goes to the current unit";
    EXPECT_EQ(unit_events(list(), 0), k_u0);
    std::vector<Ev> u1 = k_u1;
    for (int i = 0; i < 3; ++i) {
        u1.push_back({1920 + 960 * i, 1, KEY, 0xB800});
        u1.push_back({2400 + 960 * i, 1, ON, 480});
    }
    EXPECT_EQ(unit_events(list(), 1), u1);
    // The last copy ends at 1920 + 3 * 960 = 4800.
    EXPECT_EQ(service_->master->get_meas_num(), 3) << "4800 clocks need three measures";
    EXPECT_FALSE(Undo_IsEmpty());
    EXPECT_EQ(Edit_Paste(0, 0, nullptr), 0) << "times 0";

    // The pasted kinds are first removed over the whole span; other kinds stay.
    ASSERT_TRUE(Undo_Do(true));
    // The undo above put the song back to k_u0 and k_u1 before this paste onto unit 0.
    Unit_Select(0, true);
    uint8_t keys_only[16] = {};
    keys_only[KEY] = 1;
    // Keys only, three times from 0, so over [0, 2880). The original KEY at 480 is removed first,
    // then keys are written at 0, 960 and 1920, while notes and velocity stay. One removal plus
    // three additions gives 4.
    EXPECT_EQ(Edit_Paste(0, 3, keys_only), 4);
    EXPECT_EQ(unit_events(list(), 0), (std::vector<Ev>{{0, 0, KEY, 0xB800},
                                                       {0, 0, ON, 960},
                                                       {960, 0, KEY, 0xB800},
                                                       {960, 0, ON, 960},
                                                       {1440, 0, VEL, 100},
                                                       {1920, 0, KEY, 0xB800}}));
}

TEST_F(Edit, AClipboardOfSeveralUnitsPastesOnlyOnTheUnitTab) {
    targets(1, true);
    ASSERT_EQ(Edit_Copy(480, 1440, nullptr), 4);
    const std::string before = saved();
    // Modes 0 and 2 both refuse a multi-unit clipboard. Paste and insert-paste return 0, leave the
    // saved bytes alone and add no history entry.
    for (int tab : {0, 2}) {
        if_Tab_SetMode(tab);
        EXPECT_EQ(Edit_Paste(1920, 1, nullptr), 0) << tab;
        EXPECT_EQ(Edit_InsertPaste(1920, 1), 0) << tab;
        EXPECT_EQ(saved(), before);
        EXPECT_TRUE(Undo_IsEmpty());
    }
    if_Tab_SetMode(1);
    // Each copied unit's events go back to the same unit, shifted to start at 1920. Unit 0's
    // clipped note lands at 1920 + 480, and unit 1's key at 1920 + 720.
    EXPECT_EQ(Edit_Paste(1920, 1, nullptr), 4) << "each target gets its own unit's events";
    EXPECT_EQ(unit_events(list(), 0).back(), (Ev{2400, 0, ON, 480}));
    EXPECT_EQ(unit_events(list(), 1).back(), (Ev{2640, 1, KEY, 0x5000}));
}

TEST_F(Edit, InsertPasteMovesLaterEventsOutOfTheWayAndGrowsTheMeasures) {
    targets(2, false);
    ASSERT_EQ(Edit_Copy(480, 1440, nullptr), 2);
    ASSERT_EQ(service_->master->get_meas_num(), 1);
    // Moves every target event at or after 0 later by the clipboard's 960, so 0, 480, 960 and 1440
    // become 960 to 2400. It then writes the two copied events: four moved plus two added is 6.
    EXPECT_EQ(Edit_InsertPaste(0, 1), 6);
    EXPECT_EQ(unit_events(list(), 0), (std::vector<Ev>{{0, 0, KEY, 0xB800},
                                                       {480, 0, ON, 480},
                                                       {960, 0, ON, 960},
                                                       {1440, 0, KEY, 0xB800},
                                                       {1920, 0, ON, 960},
                                                       {2400, 0, VEL, 100}}));
    EXPECT_EQ(unit_events(list(), 1), k_u1) << "only the targets move";
    EXPECT_EQ(service_->master->get_meas_num(), 2);
    // Undo keeps events only: the measures stay grown.
    const std::string after = saved();
    // A redo after the undo must reproduce the grown song byte for byte, measures included.
    ASSERT_TRUE(Undo_Do(true));
    EXPECT_EQ(unit_events(list(), 0), k_u0);
    ASSERT_TRUE(Undo_Do(false));
    EXPECT_EQ(saved(), after);
}

TEST_F(Edit, AFullPoolLeavesTheAdditionsThatFailedUncounted) {
    // A separate service whose event pool holds one record more than k_song, so only one of the
    // six events the paste would add fits.
    rznaService small(io_read, io_write, io_seek, io_pos);
    ASSERT_EQ(small.init_for_edit(static_cast<int>(k_song.size()) + 1), 0);
    ASSERT_TRUE(small.unit_add());
    ASSERT_TRUE(small.unit_add());
    for (const Ev& e : k_song)
        ASSERT_TRUE(small.evelist->add_event(std::get<0>(e), std::get<1>(e), std::get<2>(e), std::get<3>(e)));
    // The Edit_ functions act on g_composer.service, so it points at the small service here and is
    // pointed back at the end.
    g_composer.service = &small;
    targets(2, false);
    ASSERT_EQ(Edit_Copy(480, 1440, nullptr), 2);
    Unit_Select(1, true);
    EXPECT_EQ(Edit_Paste(1920, 3, nullptr), 1) << "one record was free";
    EXPECT_EQ(small.evelist->count_all(), static_cast<int>(k_song.size()) + 1);
    // Undo removes only the one event that was actually added.
    ASSERT_TRUE(Undo_Do(true));
    EXPECT_EQ(small.evelist->count_all(), static_cast<int>(k_song.size()));
    // Emptied while the small service, a local, still exists, and before the fixture's service is
    // put back.
    Undo_Clear();
    g_composer.service = service_;
}

TEST_F(Edit, WhileASongPlaysNoEditChangesAnything) {
    targets(1, true);
    ASSERT_EQ(Edit_Copy(480, 1440, nullptr), 4);
    // Kept to show that the refused cut below leaves the clipboard as this copy made it.
    const std::vector<Ev> clipboard = events_of(Clipboard_Get());
    start_playing();
    const std::string before = saved();
    const std::vector<std::pair<const char*, std::function<int()>>> edits = {
        {"cut", [] { return Edit_Cut(0, 1440); }},
        {"clear", [] { return Edit_Clear(0, 1440); }},
        {"delete", [] { return Edit_Delete(0, 1440); }},
        {"volume", [] { return Edit_ApplyVolume(0, 1440, VEL, 5); }},
        {"paste", [] { return Edit_Paste(1920, 2, nullptr); }},
        {"insert-paste", [] { return Edit_InsertPaste(0, 2); }},
    };
    for (const auto& e : edits) {
        EXPECT_EQ(e.second(), 0) << e.first;
        EXPECT_EQ(saved(), before) << e.first;
        EXPECT_TRUE(Undo_IsEmpty()) << e.first;
    }
    EXPECT_EQ(events_of(Clipboard_Get()), clipboard) << "a refused cut copies nothing either";
    EXPECT_EQ(Edit_Copy(480, 1440, nullptr), 4) << "copying reads the song only";
}

} // namespace
