// Edits whose events sit exactly at the ends of their range and at the song's last clock (the
// end of its last event): the undo entry of each must hold every event the edit moves or
// removes, so undo gives back the song before the edit event for event and redo the song after
// it. Also after the edited unit has moved.
#include <functional>

#include "composer/units.h"
#include "song_fixture.h"

namespace {

using rztest::Ev;
using rztest::events_of;

constexpr int ON = rznaEVENTKIND_ON, KEY = rznaEVENTKIND_KEY, VEL = rznaEVENTKIND_VELOCITY,
              VOL = rznaEVENTKIND_VOLUME;

// Each test runs with two units added, so units 0 and 1 exist.
class UndoEnds : public rztest::SongFixture {
  protected:
    void SetUp() override {
        SongFixture::SetUp();
        add_units(2);
    }
    // The keyboard roll (the current unit 0 alone), or the unit tab with unit 1 operated.
    void targets(bool both_units) {
        // Mode 1 with unit 1 operated takes in both units, and mode 2 with it not operated only
        // unit 0. The flag is set in both branches, because an earlier case may have left it on.
        if_Tab_SetMode(both_units ? 1 : 2);
        Unit_Select(0, true);
        service_->unit_get_writable(1)->set_operated(both_units);
    }
};

// One edit: the song put before it, which targets to use, the edit, which must return a positive
// count, and the events expected after it.
struct EndCase {
    const char* what;
    std::vector<Ev> song;
    bool both_units;
    std::function<int()> edit;
    std::vector<Ev> edited; // the song after the edit
};

TEST_F(UndoEnds, UndoAndRedoGiveBackEveryEventAtTheRangesEndsAndTheSongsLastClock) {
    // The cases treat a range's start as inclusive and its end as exclusive. Deleting 480 to 960
    // removes the velocity at 480, keeps the one at 960 and shifts it, the note at 960 and the
    // volume at 1440 down by 480. A note starting before the range is shortened (960 becomes 480
    // on the unit tab), while a 1920-long note starting at 0 is removed whole by deleting 0 to
    // 960.
    const std::vector<EndCase> cases = {
        {"delete past the song's end, a volume at its last clock",
         {{0, 0, ON, 480}, {480, 0, VOL, 100}},
         false,
         [] { return Edit_Delete(0, 960); },
         {}},
        {"delete inside a long note, a volume at its end",
         {{0, 0, ON, 1920}, {1920, 0, VOL, 100}},
         false,
         [] { return Edit_Delete(0, 960); },
         {{960, 0, VOL, 100}}},
        {"delete with events at both ends and the last clock",
         {{0, 0, ON, 480}, {480, 0, VEL, 50}, {960, 0, VEL, 60}, {960, 0, ON, 480}, {1440, 0, VOL, 90}},
         false,
         [] { return Edit_Delete(480, 960); },
         {{0, 0, ON, 480}, {480, 0, ON, 480}, {480, 0, VEL, 60}, {960, 0, VOL, 90}}},
        {"delete on the unit tab, each unit ending at the song's last clock",
         {{0, 0, ON, 960}, {960, 0, VOL, 100}, {0, 1, ON, 480}, {960, 1, VOL, 80}},
         true,
         [] { return Edit_Delete(480, 960); },
         {{0, 0, ON, 480}, {0, 1, ON, 480}, {480, 0, VOL, 100}, {480, 1, VOL, 80}}},
        {"cut up to a volume at the song's last clock",
         {{0, 0, ON, 480}, {480, 0, VOL, 100}},
         false,
         [] { return Edit_Cut(0, 480); },
         {{0, 0, VOL, 100}}},
        {"insert-paste of the note before a volume at the song's last clock",
         {{0, 0, ON, 480}, {480, 0, VOL, 100}},
         false,
         [] {
             Edit_Copy(0, 480, nullptr);
             // Inserting one copy of the 480-long span at 0 pushes everything from 0 on by 480, so
             // the volume moves from 480 to 960.
             return Edit_InsertPaste(0, 1);
         },
         {{0, 0, ON, 480}, {480, 0, ON, 480}, {960, 0, VOL, 100}}},
        {"insert-paste three times, on the unit tab",
         {{0, 0, ON, 480}, {480, 0, VOL, 100}, {0, 1, KEY, 0x5000}, {480, 1, VOL, 70}},
         true,
         [] {
             Edit_Copy(0, 480, nullptr);
             return Edit_InsertPaste(0, 3);
         },
         {{0, 0, ON, 480},
          {0, 1, KEY, 0x5000},
          {480, 0, ON, 480},
          {480, 1, KEY, 0x5000},
          {960, 0, ON, 480},
          {960, 1, KEY, 0x5000},
          {1440, 0, ON, 480},
          {1440, 1, KEY, 0x5000},
          {1920, 0, VOL, 100},
          {1920, 1, VOL, 70}}},
        {"insert-paste past the song's end",
         {{0, 0, VEL, 10}, {240, 0, VOL, 20}},
         false,
         [] {
             Edit_Copy(0, 480, nullptr);
             return Edit_InsertPaste(1920, 1);
         },
         {{0, 0, VEL, 10}, {240, 0, VOL, 20}, {1920, 0, VEL, 10}, {2160, 0, VOL, 20}}},
        {"clear with events at both ends",
         {{480, 0, VEL, 50}, {960, 0, VEL, 60}},
         false,
         [] { return Edit_Clear(480, 960); },
         {{960, 0, VEL, 60}}},
        {"paste over a span with events at both ends and the last clock",
         {{0, 0, VEL, 10}, {960, 0, VEL, 50}, {1440, 0, VEL, 60}},
         false,
         [] {
             Edit_Copy(0, 480, nullptr);
             // The paste replaces 960 up to 1440 with the copied velocity 10, and the velocity at
             // 1440, the span's exclusive end, stays.
             return Edit_Paste(960, 1, nullptr);
         },
         {{0, 0, VEL, 10}, {960, 0, VEL, 10}, {1440, 0, VEL, 60}}},
        {"event volume with events at both ends",
         {{480, 0, VEL, 50}, {960, 0, VEL, 60}},
         false,
         [] { return Edit_ApplyVolume(480, 960, VEL, 10); },
         {{480, 0, VEL, 60}, {960, 0, VEL, 60}}},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty song and an empty undo history, so the undo below can
        // only undo this case's edit.
        list()->clear_events();
        Undo_Clear();
        targets(c.both_units);
        put(c.song);
        const std::vector<Ev> before = events_of(list());
        ASSERT_GT(c.edit(), 0);
        const std::vector<Ev> after = events_of(list());
        // The edit's result is compared sorted, since the cases do not fix the order of events at
        // one clock. Undo and redo are compared unsorted against the lists read before and after,
        // so they must give back the exact order too.
        std::vector<Ev> sorted = after, want = c.edited;
        std::sort(sorted.begin(), sorted.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(sorted, want);
        ASSERT_TRUE(Cmd_Undo());
        EXPECT_EQ(events_of(list()), before) << "undo";
        ASSERT_TRUE(Cmd_Redo());
        EXPECT_EQ(events_of(list()), after) << "redo";
        // A second undo after the redo checks that the entry still restores every event after a
        // round trip.
        ASSERT_TRUE(Cmd_Undo());
        EXPECT_EQ(events_of(list()), before) << "undo after redo";
    }
}

TEST_F(UndoEnds, AnEditAtTheSongsEndIsUndoneOnItsUnitAfterTheUnitMoved) {
    struct Case {
        const char* what;
        std::function<int()> edit;
    };
    const Case cases[] = {
        {"delete", [] { return Edit_Delete(0, 960); }},
        {"insert-paste",
         [] {
             Edit_Copy(0, 480, nullptr);
             return Edit_InsertPaste(0, 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        list()->clear_events();
        Undo_Clear();
        targets(false);
        // Selecting unit 1 as well makes it the edited unit: the restored song below gets its note
        // and volume back, while unit 0's key stays as put.
        Unit_Select(1, true);
        // Unit 1's note ends at 480, the song's last clock, where its volume sits.
        put({{0, 0, KEY, 0x6000}, {0, 1, ON, 480}, {480, 1, VOL, 100}});
        ASSERT_GT(c.edit(), 0);
        // Unit 1 moves to the top: its events, and the entry's, follow it to unit 0.
        ASSERT_TRUE(Unit_Move(1, 0));
        ASSERT_TRUE(Cmd_Undo());
        std::vector<Ev> restored = events_of(list());
        std::sort(restored.begin(), restored.end());
        // After the move the note and volume belong to unit 0 and the key to unit 1. Undo restored
        // them there, not on the unit index the edit was made on.
        EXPECT_EQ(restored, (std::vector<Ev>{{0, 0, ON, 480}, {0, 1, KEY, 0x6000}, {480, 0, VOL, 100}}));
        // Back for the next case.
        ASSERT_TRUE(Unit_Move(0, 1));
    }
}

} // namespace
