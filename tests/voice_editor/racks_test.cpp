// The overview's racks and work slots driven by the mouse through the panel set: slider drags
// and resets, the tuning's single-precision t, pan heard only after a rebuild, the mute switch,
// bringing unit B in, the clip mark, and storing and recalling whole voices in the slots.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "engine/woice.h"
#include "panels_fixture.h"

namespace rztest {
namespace {

// Knob centres of rack A at the default voice: volume 64, pan 64, tuning 0.
constexpr int k_rack_volume_x = 528, k_rack_volume_y = 100;
constexpr int k_rack_pan_x = 464, k_rack_pan_y = 140;
constexpr int k_rack_tuning_x = 464, k_rack_tuning_y = 172;
// Slot i's recall and store buttons.
constexpr int slot_x(int i) {
    // Slot buttons sit 24 dots apart from x 408, and the added 8 lands inside the button, whose
    // cell is drawn at slot_x(i) - 8; slot 3 gives 328 + 80 + 72 + 8 = 488.
    return 328 + 80 + 24 * i + 8;
}
constexpr int k_recall_y = 16, k_store_y = 32;

// t is the tuning's offset from 1 times 10000, rounded half away from zero: 1.0128f gives 128, and
// 0.99985f lies near -1.5 and gives -2, not -1; 1.00005f expects 0, so its single-precision
// difference falls short of the half.
TEST(VoiceRackTuning, TIsSinglePrecisionRoundedHalfAwayFromZero) {
    struct Case {
        float tuning;
        int t;
    };
    for (const Case& c : {Case{1.0f, 0}, Case{1.0128f, 128}, Case{0.9872f, -128}, Case{1.00005f, 0},
                          Case{1.00016f, 2}, Case{0.99985f, -2}, Case{1.5f, 5000}}) {
        EXPECT_EQ(rzuiTuning_to_t(c.tuning), c.t) << c.tuning;
    }
    EXPECT_EQ(rzuiTuning_to_t(std::numeric_limits<float>::quiet_NaN()), 0) << "NaN from a file shows 0";
    // Exact float equality: from_t must rebuild the same float that the literal 1.0128f holds, or
    // the next test's exact compare fails.
    EXPECT_EQ(rzuiTuning_from_t(128), 128.0f / 10000.0f + 1.0f);
}

TEST(VoiceRack, TheTuningKnobAtItsRightEndGivesOnePointZeroOneTwoEightAndShowsIt) {
    PanelScreen s;
    // A 100-dot drag to the right runs the tuning past its end, so it clamps at t 128.
    s.drag(k_rack_tuning_x, k_rack_tuning_y, k_rack_tuning_x + 100, k_rack_tuning_y);
    EXPECT_EQ(s.unit(0).tuning, 1.0128f);
    EXPECT_EQ(s.set.rack(0)->get_value(rzuiRackFull::k_tuning), 128);
    EXPECT_TRUE(s.title.is_set());
    s.logged_frame();
    // "128" printed at the tuning's text place (360, 120) of rack A.
    int digits = 0;
    // Digits are put from sheet surface 2, which the fixture binds for digits, at rack A's top 48
    // plus text row 120; three 8-dot cells inside 360..384 spell "128".
    for (const PanelDrawCall& c : s.log.calls)
        if (c.y == 48 + 120 && c.x >= 360 && c.x < 384 && c.surface == 2) digits++;
    EXPECT_EQ(digits, 3);
}

// Each case starts a left drag, checks that it moved the slider, and then presses right mid-drag;
// the slider returns to its default and the cursor's action drops to 0.
TEST(VoiceRack, RightClickingDuringADragResetsEachSlider) {
    struct Case {
        const char* name;
        int x, y, dx, slider;
        int wave_type, expected;
    };
    for (const Case& c : {Case{"volume coordinate", k_rack_volume_x, k_rack_volume_y, -40, 0, 0, 64},
                          Case{"volume overtone", 400 + 2 * 20, k_rack_volume_y, -10, 0, 1, 32},
                          Case{"pan", k_rack_pan_x, k_rack_pan_y, 30, 1, 0, 64},
                          Case{"tuning", k_rack_tuning_x, k_rack_tuning_y, 20, 2, 0, 0}}) {
        SCOPED_TRACE(c.name);
        PanelScreen s;
        // With an overtone wave and volume 20, the volume knob sits at 400 + 2 × 20 = 440, and its
        // reset value is 32 rather than the 64 of a coordinate wave.
        if (c.wave_type == 1) {
            WoiceEdit::reset_overtone_points(&s.unit(0), false);
            s.unit(0).wave_type = rznaWAVE_OVERTONE;
            s.unit(0).volume = 20;
        }
        s.move(c.x, c.y);
        s.left(true);
        s.move(c.x + c.dx, c.y);
        // Without this guard a drag that never moved the slider would pass the reset check
        // trivially.
        EXPECT_NE(s.set.rack(0)->get_value(c.slider), c.expected) << "the drag moved it";
        s.right(true);
        EXPECT_EQ(s.set.rack(0)->get_value(c.slider), c.expected);
        EXPECT_EQ(s.set.cursor()->action(), 0);
        s.left(false);
        s.right(false);
    }
}

// Volume moves 2 dots per step: +72 dots from 64 would give 100 and clamps at 64, and -528 dots
// clamps at 0; pan moves 1 dot per step, so +176 from 64 clamps at 128.
TEST(VoiceRack, DraggingPastEitherEndClampsAndFarMovesDoNotOverflow) {
    PanelScreen s;
    s.drag(k_rack_volume_x, k_rack_volume_y, 600, k_rack_volume_y);
    EXPECT_EQ(s.unit(0).volume, 64);
    s.drag(k_rack_volume_x, k_rack_volume_y, 0, k_rack_volume_y);
    EXPECT_EQ(s.unit(0).volume, 0);
    s.drag(k_rack_pan_x, k_rack_pan_y, 640, k_rack_pan_y);
    EXPECT_EQ(s.unit(0).pan, 128);
}

TEST(VoiceRack, APanDragRebuildsUnitAsFramesSoThePanIsHeard) {
    PanelScreen s;
    s.frame();
    const rznaVoiceInstance* in = s.doc().woice()->get_instance(0);
    ASSERT_GT(in->head_samples + in->body_samples, 0);
    // Each prepared frame takes 4 bytes, two 16-bit channels, so the copy covers head, body and
    // tail.
    const size_t bytes = static_cast<size_t>(in->head_samples + in->body_samples + in->tail_samples) * 4;
    const std::vector<uint8_t> before(in->samples, in->samples + bytes);
    s.drag(k_rack_pan_x, k_rack_pan_y, k_rack_pan_x - 64, k_rack_pan_y);
    EXPECT_EQ(s.unit(0).pan, 0);
    in = s.doc().woice()->get_instance(0);
    const std::vector<uint8_t> after(in->samples, in->samples + bytes);
    EXPECT_NE(before, after) << "hard left is baked into the prepared frames";
    // Hard left: every right sample is silent.
    bool right_silent = true;
    // Bytes 2 and 3 of each 4-byte frame hold the right channel's sample.
    for (size_t i = 2; i + 1 < after.size(); i += 4)
        if (after[i] != 0 || after[i + 1] != 0) right_silent = false;
    EXPECT_TRUE(right_silent);
    EXPECT_TRUE(s.title.is_set());
}

TEST(VoiceRack, MutingUnitAShowsTheSecondColumnAndSilencesItInTheNextNote) {
    PanelScreen s;
    // A click on rack A's mute switch sets the button to index 1, whose cell is drawn from the
    // sheet's second column at source left 224.
    s.click(530, 60);
    EXPECT_TRUE(s.doc().is_muted(0));
    EXPECT_EQ(s.set.rack(0)->button(rzuiRackFull::k_part_mute).index, 1);
    s.logged_frame();
    bool second_column = false;
    for (const PanelDrawCall& c : s.log.calls)
        if (c.x == 520 && c.y == 56 && c.rect.left == 224) second_column = true;
    EXPECT_TRUE(second_column);
    // The queue is drained first, so the note's order is the only one read back; unit A's velocity
    // is 0 while unit B keeps the default 104.
    s.drain();
    s.key('Z', true);
    const auto orders = s.orders();
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0].type, VoiceOrder::TYPE_NEW);
    EXPECT_EQ(orders[0].velocities[0], 0);
    EXPECT_EQ(orders[0].velocities[1], 104);
    s.key('Z', false);
}

TEST(VoiceRack, BringingUnitBInRebuildsItsSoundAndMarksTheTitle) {
    PanelScreen s;
    // Unit B drawn but left out: its prepared sound is silent.
    s.unit(1).wave_points[1] = {64, 64};
    s.unit(1).wave_points[2] = {192, -64};
    s.unit(1).wave_num = 3;
    ASSERT_TRUE(s.doc().ready_tone(44100));
    s.frame();
    EXPECT_EQ(s.unit(1).volume, 0);
    EXPECT_FALSE(s.set.wave_mini(1)->is_shown());
    auto sounding = [&] {
        const rznaVoiceInstance* in = s.doc().woice()->get_instance(1);
        const int frames = in->head_samples + in->body_samples + in->tail_samples;
        for (int i = 0; i < frames * 4; i++)
            if (in->samples[i] != 0) return true;
        return false;
    };
    EXPECT_FALSE(sounding());
    // The click on rack B's switch sets its volume to 32, selects unit 1 and rebuilds its sound.
    s.click(530, 200);
    EXPECT_EQ(s.unit(1).volume, 32);
    EXPECT_EQ(s.doc().unit_index(), 1);
    EXPECT_TRUE(s.title.is_set());
    EXPECT_TRUE(s.set.wave_mini(1)->is_shown());
    EXPECT_TRUE(sounding()) << "unit B's rebuilt frames sound";
}

TEST(VoiceRack, TheClipCellShowsForAUnitWhosePreparedSoundClipped) {
    PanelScreen s;
    // Loaded voices may carry volumes up to 128: every harmonic at full level clips.
    WoiceEdit::reset_overtone_points(&s.unit(0), false);
    s.unit(0).wave_type = rznaWAVE_OVERTONE;
    for (int i = 0; i < WoiceEdit::k_wave_points; i++)
        s.unit(0).wave_points[i].y = 128;
    s.unit(0).volume = 128;
    ASSERT_TRUE(s.doc().ready_tone(44100));
    ASSERT_TRUE(s.doc().woice()->get_instance(0)->clipped);
    s.logged_frame();
    int clip_marks = 0;
    for (const PanelDrawCall& c : s.log.calls)
        if (c.x == 328 && c.y == 96) {
            EXPECT_TRUE(same_rect(c.rect, qoCell_rzv_clip_mark(true)));
            clip_marks++;
        }
    EXPECT_EQ(clip_marks, 1);
    EXPECT_EQ(s.set.rack(0)->get_value(rzuiRackFull::k_volume), 128)
        << "shown as loaded, clamped only on edit";
}

TEST(VoiceRack, TheDrawingLogOfRackAMatchesItsTable) {
    PanelScreen s;
    s.logged_frame();
    std::vector<PanelDrawCall> rack;
    bool in_rack = false;
    // Calls are gathered from the rack panel's own put up to the 64×64 put of unit A's small wave;
    // only the first three are compared with the table.
    for (const PanelDrawCall& c : s.log.calls) {
        if (c.kind == 'p' && same_rect(c.rect, qoCell_rzv_rack_full)) in_rack = true;
        if (in_rack && c.kind == 'p' && same_rect(c.rect, {0, 0, 64, 64})) break; // unit A's small wave
        if (in_rack) rack.push_back(c);
    }
    struct Expected {
        float x, y;
        qoFRect cell;
    };
    const Expected expected[] = {
        {0, 48, qoCell_rzv_rack_full},
        {24, 56, qoCell_rzv_unit_label(0)},
        {400 + 128 - 8, 48 + 52 - 6, qoCell_rzv_knob_h(0)},
    };
    ASSERT_GE(rack.size(), 3u);
    for (size_t i = 0; i < 3; i++) {
        EXPECT_EQ(rack[i].x, expected[i].x) << i;
        EXPECT_EQ(rack[i].y, expected[i].y) << i;
        EXPECT_TRUE(same_rect(rack[i].rect, expected[i].cell)) << i;
    }
}

TEST(VoiceWorkSlots, StoreEditRecallGivesTheStoredVoiceAndRedrawsEveryMap) {
    PanelScreen s;
    s.frame();
    s.unit(0).volume = 40;
    s.click(slot_x(3), k_store_y);
    EXPECT_TRUE(s.set.work()->has_data(3));
    EXPECT_EQ(s.set.work()->marked(), 3);
    const DocShot stored = shot_of(s.doc());
    // An edit drops the marker.
    s.drag(400 + 80, k_rack_volume_y, 400 + 120, k_rack_volume_y);
    EXPECT_NE(shot_of(s.doc()), stored);
    EXPECT_EQ(s.set.work()->marked(), -1);
    s.frame();
    // After a drawn frame, no shown map may still be waiting for a redraw, so the flags checked
    // after the recall come from the recall alone.
    for (int i = 0; i < 6; i++)
        EXPECT_FALSE(s.set.map(i)->redraw_needed() && s.set.map(i)->is_shown()) << i;
    s.move(slot_x(3), k_recall_y);
    s.left(true);
    // The release is handled in a frame that does not draw, so the redraw flags that the recall
    // set on all six maps are still there to read.
    s.mouse.set_left(false);
    s.frame(false);
    EXPECT_EQ(shot_of(s.doc()), stored);
    for (int i = 0; i < 6; i++)
        EXPECT_TRUE(s.set.map(i)->redraw_needed()) << "map " << i;
    EXPECT_EQ(s.set.work()->marked(), -1) << "the recall's own change drops the marker in its frame";
}

TEST(VoiceWorkSlots, RecallingASlotNeverStoredLoadsTheDefaultVoice) {
    PanelScreen s;
    const DocShot defaults = shot_of(s.doc());
    s.unit(0).pan = 3;
    s.unit(1).volume = 50;
    // Recalling an empty slot loads the default voice and leaves the slot empty.
    s.click(slot_x(5), k_recall_y);
    EXPECT_EQ(shot_of(s.doc()), defaults);
    EXPECT_FALSE(s.set.work()->has_data(5));
}

TEST(VoiceWorkSlots, TheMarkedSlotDrawsItsThirdRowAndHeldButtonsStayPressed) {
    PanelScreen s;
    s.click(slot_x(2), k_store_y);
    s.logged_frame();
    bool marked = false;
    for (const PanelDrawCall& c : s.log.calls)
        if (c.x == slot_x(2) - 8 && c.y == 8 && same_rect(c.rect, qoCell_rzv_slot_recall(0, 32)))
            marked = true;
    EXPECT_TRUE(marked);
    s.move(slot_x(4), k_store_y);
    s.left(true);
    // After two frames with the store button held, its state reads 2; a right press then cancels,
    // and the left release stores nothing.
    s.frame();
    s.frame();
    EXPECT_EQ(s.set.work()->store_state(4), 2);
    s.right(true);
    EXPECT_EQ(s.set.cursor()->action(), 0) << "both buttons cancel";
    s.left(false);
    s.right(false);
    EXPECT_FALSE(s.set.work()->has_data(4));
}

} // namespace
} // namespace rztest
