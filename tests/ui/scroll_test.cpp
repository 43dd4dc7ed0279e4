// The scroll bar: its geometry, the mouse handling frame by frame, and what it asks the drawer
// to draw (the log of puts, in order).
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "framework/ui/digits.h"
#include "framework/ui/scroll.h"
#include "framework/ui/sheet_cells.h"
#include "ui_fixture.h"

using namespace rzui_test;

namespace {

// Fixture for the scroll bar tests, drawing through sheet 3 of the shared drawer. Each test builds
// its own bar and places it with the helper below.
class Scroll : public BoundSheetTest<3> {
  protected:
    // SetUp leaves a frame open, and this frame has to end before the base TearDown unbinds the
    // digits from the drawer.
    void TearDown() override {
        draw_->end_frame();
        BoundSheetTest::TearDown();
    }

    // A bar serving (0, 0, 200, 100) horizontally or (0, 0, 100, 200) vertically.
    void place(qoScroll* bar, bool vertical, int32_t total, float length = 200) {
        // The bar is bound first and given its total before the rectangle. The placement then
        // clamps the offset against the total it already knows.
        bar->bind(draw_.get(), sheet, vertical);
        bar->set_total(total);
        // The scrolling length runs along one axis and the thickness of 100 along the other. Later
        // checks show the bar's 16-unit strip lying just past that far edge, at 100..116.
        const qoFRect r = vertical ? qoFRect{0, 0, 100, length} : qoFRect{0, 0, length, 100};
        bar->set_rect(&r);
    }
    // A point inside a rectangle, one unit in from its top-left corner.
    static float in_x(const qoFRect& r) { return r.left + 1; }
    // One unit in from the corner, so the point falls inside the rectangle and not on its edge.
    static float in_y(const qoFRect& r) { return r.top + 1; }
};

TEST_F(Scroll, GeometryFollowsOffsetAndTotalInBothOrientations) {
    for (bool vertical : {false, true}) {
        SCOPED_TRACE(vertical ? "vertical" : "horizontal");
        qoScroll bar;
        // The track is 200 minus two 16-unit arrows, so 168 units long. Nothing has moved the
        // offset yet, so the thumb starts at the back arrow.
        place(&bar, vertical, 1000);
        // 200 × 168 / 1000 = 33 units long, 1 unit wider at each end.
        const qoFRect& t0 = bar.get_thumb_rect();
        EXPECT_EQ(vertical ? t0.bottom - t0.top : t0.right - t0.left, 35);
        // Moving the offset raises the changed flag.
        bar.set_offset(400);
        EXPECT_TRUE(bar.is_changed());
        const qoFRect r = vertical ? qoFRect{0, 0, 100, 200} : qoFRect{0, 0, 200, 100};
        // A placement clears the changed flag when it leaves the offset where it was.
        bar.set_rect(&r);
        EXPECT_FALSE(bar.is_changed()) << "the placement starts afresh and did not move it";
        const qoFRect& t = bar.get_thumb_rect();
        // 400 × 168 / 1000 = 67 units after the back arrow, minus one.
        EXPECT_EQ(vertical ? t.top : t.left, 16 + 67 - 1);
        // Across the bar, the thumb fills the strip from 100 to 116.
        EXPECT_EQ(vertical ? t.left : t.top, 100);
        EXPECT_EQ(vertical ? t.right : t.bottom, 116);
        const qoFRect& b = bar.get_back_rect();
        const qoFRect& f = bar.get_forward_rect();
        // Each arrow is 16 units long. The back arrow covers 0..16 at the start and the forward
        // arrow covers 184..200 at the end.
        if (vertical) {
            EXPECT_EQ(b.left, 100);
            EXPECT_EQ(b.top, 0);
            EXPECT_EQ(f.top, 184);
            EXPECT_EQ(f.bottom, 200);
        } else {
            EXPECT_EQ(b.top, 100);
            EXPECT_EQ(b.left, 0);
            EXPECT_EQ(f.left, 184);
            EXPECT_EQ(f.right, 200);
        }
        // Maximum offset 800.
        bar.set_offset(5000);
        // set_offset keeps a value past the end. Only the next placement cuts it down.
        EXPECT_EQ(bar.get_offset(), 5000) << "no upper clamp until the next placement";
        bar.set_rect(&r);
        // The placement clamps to total minus view: 1000 − 200 = 800. Because that moved the
        // offset, the changed flag is raised.
        EXPECT_EQ(bar.get_offset(), 800);
        EXPECT_TRUE(bar.is_changed());
        // Placing again with nothing to clamp clears the flag.
        bar.set_rect(&r);
        EXPECT_FALSE(bar.is_changed());
        // The lower clamp works at once, inside set_offset: −5 becomes 0 and counts as a change.
        bar.set_offset(-5);
        EXPECT_EQ(bar.get_offset(), 0);
        EXPECT_TRUE(bar.is_changed());
    }
}

TEST_F(Scroll, TotalsOutOfRangeLeaveNothingToScroll) {
    // Each of these is either negative or above the default limit of 300000, and each is stored as
    // a total of 0.
    for (int32_t total : {300001, -1, -300000, INT32_MIN, INT32_MAX}) {
        SCOPED_TRACE(total);
        qoScroll bar;
        place(&bar, false, total);
        EXPECT_EQ(bar.get_total(), 0);
        bar.set_offset(50);
        // A queued wheel and a press on the forward arrow should both find nothing to move, and
        // the update answers false.
        bar.set_wheel(3);
        EXPECT_FALSE(bar.update(in_x(bar.get_forward_rect()), in_y(bar.get_forward_rect()), true, true));
        // With nothing to scroll, the offset of 50 set before the update does not survive it.
        EXPECT_EQ(bar.get_offset(), 0);
        EXPECT_EQ(bar.get_look(), qoScroll::look_plain);
        log_.calls.clear();
        bar.put();
        // No put may use the source row that the test message ties to the thumb.
        for (const LoggedCall& c : log_.calls)
            EXPECT_NE(c.rect.top, 464) << "a thumb was drawn";
    }
    // The limit itself is in range, and set_total keeps it even on a bar that was never bound or
    // placed.
    qoScroll bar;
    bar.set_total(300000);
    EXPECT_EQ(bar.get_total(), 300000);
}

TEST_F(Scroll, ALiftedLimitTakesLongTotalsWhileOtherBarsKeepTheirs) {
    qoScroll lifted, plain;
    // The limit is raised before place(), so the set_total inside place() sees it.
    lifted.set_limit(INT32_MAX);
    // Raising the limit on one bar leaves the default of 300000 on every other bar.
    EXPECT_EQ(plain.get_limit(), 300000);
    place(&lifted, false, INT32_MAX);
    place(&plain, false, 300001);
    EXPECT_EQ(lifted.get_total(), INT32_MAX);
    EXPECT_EQ(plain.get_total(), 0);
    // The far end, by thumb and forward arrow: nothing wraps at 32 bits.
    lifted.update(0, 0, false, false);
    // The thumb is copied by value, because the updates below move it.
    const qoFRect thumb = lifted.get_thumb_rect();
    // So long a content leaves a thumb of 2 units: its first inner one.
    EXPECT_TRUE(lifted.update(thumb.left + 1, thumb.top + 1, true, true));
    // Dragging 10000 units past the end clamps to INT32_MAX − 200, the last start that still fills
    // the view. The offset never wraps negative.
    EXPECT_TRUE(lifted.update(thumb.left + 1 + 10000, thumb.top + 1, true, false));
    EXPECT_EQ(lifted.get_offset(), INT32_MAX - 200);
    // Releasing the drag still answers true.
    EXPECT_TRUE(lifted.update(0, 0, false, false));
    const qoFRect fwd = lifted.get_forward_rect();
    // A press on the forward arrow at the far end leaves the offset unchanged.
    EXPECT_TRUE(lifted.update(in_x(fwd), in_y(fwd), true, true));
    EXPECT_EQ(lifted.get_offset(), INT32_MAX - 200);
    // The return is the step count times the step size, here 1 × 16. It is not the distance moved,
    // which is zero at the end.
    EXPECT_EQ(lifted.move_steps(200, 1), 16);
    EXPECT_EQ(lifted.get_offset(), INT32_MAX - 200);
}

TEST_F(Scroll, ShortViewIgnoresMouseAndWheel) {
    // A length of 32 leaves room for the two arrows and no track. 20 and 0 are shorter still.
    for (float length : {32.0f, 20.0f, 0.0f}) {
        SCOPED_TRACE(length);
        qoScroll bar;
        place(&bar, false, 1000, length);
        bar.set_offset(10);
        // Even the idle-to-ready update is ignored here, and so is the offset it would touch.
        bar.update(0, 0, false, false);
        EXPECT_EQ(bar.get_offset(), 10) << "nothing happens at all";
        bar.set_wheel(2);
        // The presses land at the start, the end and the middle of the bar.
        for (float x : {1.0f, length - 1, length / 2}) {
            EXPECT_FALSE(bar.update(x, 101, true, true));
            EXPECT_EQ(bar.get_offset(), 10);
        }
        // None of these presses takes the bar out of idle.
        EXPECT_EQ(bar.get_state(), qoScroll::idle);
    }
}

TEST_F(Scroll, HoldingAnArrowRepeatsFromTheTwentyFirstFrameEveryThird) {
    for (bool forward : {true, false}) {
        SCOPED_TRACE(forward ? "forward" : "back");
        qoScroll bar;
        place(&bar, true, 1000);
        // Each direction starts at the opposite end, so its five 16-unit steps (80 in all) have
        // room before a clamp.
        bar.set_offset(forward ? 0 : 800);
        const qoFRect r{0, 0, 100, 200};
        // The placement takes up the offset set just before it.
        bar.set_rect(&r);
        EXPECT_FALSE(bar.update(0, 0, false, false)); // idle to ready
        const qoFRect& arrow = forward ? bar.get_forward_rect() : bar.get_back_rect();
        std::vector<int> steps;
        // The fourth argument is true only on frame 0, the press itself. Every later frame is the
        // button held.
        for (int frame = 0; frame <= 30; frame++) {
            const int32_t before = bar.get_offset();
            EXPECT_TRUE(bar.update(in_x(arrow), in_y(arrow), true, frame == 0));
            if (bar.get_offset() != before) {
                EXPECT_EQ(bar.get_offset() - before, forward ? 16 : -16);
                steps.push_back(frame);
            }
        }
        // One step comes on the press. Frames 1 to 20 do nothing, and from frame 21 the bar steps
        // every third frame.
        EXPECT_EQ(steps, (std::vector<int>{0, 21, 24, 27, 30}));
        EXPECT_EQ(bar.get_look(), qoScroll::look_pressed);
        // Leaving the arrow ends the hold.
        EXPECT_TRUE(bar.update(50, 50, true, false));
        EXPECT_EQ(bar.get_state(), qoScroll::ready);
        // The release answers false, and the look is then ready, not pressed.
        EXPECT_FALSE(bar.update(50, 50, false, false));
        EXPECT_EQ(bar.get_look(), qoScroll::look_ready);
    }
}

TEST_F(Scroll, ThumbDragOnALongBarClampsPastTheEndWithoutOverflow) {
    // 300000 × 20000 does not fit 32 bits.
    qoScroll bar;
    bar.bind(draw_.get(), sheet, false);
    bar.set_total(300000);
    // The track is 7200 − 32 = 7168 units long.
    const qoFRect r{0, 0, 7200, 100};
    bar.set_rect(&r);
    bar.update(0, 0, false, false);
    const qoFRect thumb = bar.get_thumb_rect();
    // The grip point is two units in from the thumb's left edge.
    const float x0 = thumb.left + 2, y = thumb.top + 1;
    EXPECT_TRUE(bar.update(x0, y, true, true));
    EXPECT_EQ(bar.get_state(), qoScroll::thumb_drag);
    bar.set_wheel(5);
    EXPECT_TRUE(bar.update(x0 + 100, y, true, false));
    // 100 units of drag map to 300000 × 100 / 7168 = 4185. The queued 5 wheel steps add nothing.
    EXPECT_EQ(bar.get_offset(), 300000 * 100 / 7168) << "wheel steps during a drag are dropped";
    EXPECT_TRUE(bar.update(x0 + 5000, y, true, false));
    // 5000 units map to 300000 × 5000 / 7168 = 209263.
    EXPECT_EQ(bar.get_offset(), 300000 * int64_t{5000} / 7168);
    EXPECT_TRUE(bar.update(x0 + 20000, y, true, false));
    // 20000 units would map past the end. The result clamps to 300000 − 7200 = 292800.
    EXPECT_EQ(bar.get_offset(), 300000 - 7200);
    // A drag far before the start clamps to 0.
    EXPECT_TRUE(bar.update(x0 - 20000, y, true, false));
    EXPECT_EQ(bar.get_offset(), 0);
    // Releasing the button while away from the bar still answers true and ends the drag.
    EXPECT_TRUE(bar.update(x0 + 20000, y, false, false));
    EXPECT_EQ(bar.get_state(), qoScroll::ready);
}

TEST_F(Scroll, PageClicksAndWheelSteps) {
    qoScroll bar;
    place(&bar, false, 1000);
    // The step is 10 and the page is 150. At offset 400, one page back gives 250 and one page
    // forward gives 550.
    bar.set_steps(10, 150);
    bar.set_offset(400);
    const qoFRect r{0, 0, 200, 100};
    bar.set_rect(&r);
    bar.update(0, 0, false, false);
    const qoFRect& t = bar.get_thumb_rect(); // 82 .. 117
    struct Case {
        float x, y;
        int32_t offset;
        bool answer;
    };
    // The strip spans y 100..116 and the track spans x 16..184. The thumb's own right edge already
    // counts as after the thumb, and x 200 lies past the forward arrow.
    const Case cases[] = {
        {t.left - 0.5f, 101, 250, true}, // just before the thumb: back a page
        {20, 115, 250, true},            // before it
        {t.right, 101, 550, true},       // after it
        {183, 101, 550, true},           // the last track unit
        {100, 99, 400, false},           // above the bar
        {100, 116, 400, false},          // below it
        {200, 101, 400, false},          // past the forward arrow
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        // Each case starts again from offset 400.
        bar.set_offset(400);
        EXPECT_EQ(bar.update(c.x, c.y, true, true), c.answer);
        EXPECT_EQ(bar.get_offset(), c.offset);
        // A page click does not repeat; the release lets go.
        EXPECT_EQ(bar.update(c.x, c.y, true, false), c.answer);
        EXPECT_EQ(bar.get_offset(), c.offset);
        // The release answers false and leaves the bar ready.
        EXPECT_FALSE(bar.update(c.x, c.y, false, false));
        EXPECT_EQ(bar.get_state(), qoScroll::ready);
    }
    bar.set_offset(400);
    // −3 wheel steps × 10 = −30, so 400 becomes 370.
    bar.set_wheel(-3);
    bar.update(0, 0, false, false);
    EXPECT_EQ(bar.get_offset(), 370);
    // 1000 steps × 10 would overshoot, and the offset clamps at 800.
    bar.set_wheel(1000);
    bar.update(0, 0, false, false);
    EXPECT_EQ(bar.get_offset(), 800);
    bar.update(0, 0, false, false);
    EXPECT_EQ(bar.get_offset(), 800) << "the wheel steps were used up";
    // The return is −100 × 10 = −1000 even though the offset only reaches 0.
    EXPECT_EQ(bar.move_steps(200, -100), -1000);
    EXPECT_EQ(bar.get_offset(), 0);
    EXPECT_EQ(bar.move_steps(200, 3), 30);
    EXPECT_EQ(bar.get_offset(), 30);
}

// Compares all four edges exactly. Every expected coordinate is a whole number.
bool same(const qoFRect& a, const qoFRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST_F(Scroll, DrawsTrackThumbAndArrowsWithTheCellsOfItsLook) {
    struct Expected {
        float x, y;
        qoFRect source, clip;
    };
    // This is the drawer's 400 × 300 view from SetUp. The arrows are clipped only to it.
    const qoFRect view{0, 0, 400, 300};
    for (bool vertical : {false, true}) {
        for (int look : {0, 1, 2}) {
            SCOPED_TRACE(testing::Message() << (vertical ? "vertical" : "horizontal") << " look " << look);
            qoScroll bar;
            place(&bar, vertical, 1000);
            bar.set_offset(400);
            const qoFRect r = vertical ? qoFRect{0, 0, 100, 200} : qoFRect{0, 0, 200, 100};
            bar.set_rect(&r);
            // Look 1 comes from the idle-to-ready update, and look 2 from a press on the forward
            // arrow.
            if (look >= 1) bar.update(0, 0, false, false);
            if (look == 2) {
                const qoFRect f = bar.get_forward_rect();
                bar.update(in_x(f), in_y(f), true, true);
            }
            ASSERT_EQ(bar.get_look(), look);
            // At offset 400 the thumb is drawn without its end units; the forward click of look 2
            // moves the offset, and the thumb follows at the next placement.
            const float start = 16 + 67;
            std::vector<Expected> want;
            // The expected puts come in order: track, then thumb (look 0 draws none), then back
            // arrow, then forward arrow. The track and thumb are clipped to their own spans.
            if (vertical) {
                want.push_back({100, 16, qoCell_scroll_v_track, {100, 16, 116, 184}});
                if (look)
                    want.push_back({100, start, qoCell_scroll_v_thumb(look), {100, start, 116, start + 33}});
                want.push_back({100, 0, qoCell_scroll_v_back(look), view});
                want.push_back({100, 184, qoCell_scroll_v_forward(look), view});
            } else {
                want.push_back({16, 100, qoCell_scroll_h_track, {16, 100, 184, 116}});
                if (look)
                    want.push_back({start, 100, qoCell_scroll_h_thumb(look), {start, 100, start + 33, 116}});
                want.push_back({0, 100, qoCell_scroll_h_back(look), view});
                want.push_back({184, 100, qoCell_scroll_h_forward(look), view});
            }
            log_.calls.clear();
            bar.put();
            ASSERT_EQ(log_.calls.size(), want.size());
            for (size_t i = 0; i < want.size(); i++) {
                SCOPED_TRACE(i);
                const LoggedCall& c = log_.calls[i];
                EXPECT_EQ(c.kind, 'p');
                // Every put takes its cells from the sheet the fixture bound.
                EXPECT_EQ(c.index, sheet);
                EXPECT_EQ(c.x, want[i].x);
                EXPECT_EQ(c.y, want[i].y);
                EXPECT_TRUE(same(c.rect, want[i].source)) << c.rect.left << "," << c.rect.top;
                EXPECT_TRUE(same(c.clip, want[i].clip))
                    << c.clip.left << "," << c.clip.top << "," << c.clip.right;
            }
        }
    }
}

TEST_F(Scroll, ThinThumbKeepsOneUnit) {
    // 200 × 168 / 300000 = 0: the thumb still draws one unit.
    qoScroll bar;
    place(&bar, false, 300000);
    bar.update(0, 0, false, false);
    log_.calls.clear();
    bar.put();
    // There are four puts: track, thumb, back arrow and forward arrow. The thumb is at index 1.
    ASSERT_EQ(log_.calls.size(), 4u);
    // At offset 0 the one-unit thumb sits at the track start, so it is clipped to 16..17.
    EXPECT_EQ(log_.calls[1].clip.left, 16);
    EXPECT_EQ(log_.calls[1].clip.right, 17);
}

} // namespace
