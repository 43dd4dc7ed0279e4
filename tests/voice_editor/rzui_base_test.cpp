// The widget base and the map base: layout records against the client rectangle, the panels'
// places at two window heights, the cursor controller and the mouse record, the map buffers,
// the slider and button records, and the small numbers and time labels as drawing-log puts.
#include <gtest/gtest.h>

#include <cmath>

#include "framework/ui/sheet_cells.h"
#include "panels_fixture.h"
#include "voice_editor/ui/map.h"
#include "voice_editor/ui/page_panels.h"

namespace rztest {
namespace {

// One layout record (its flags and the four numbers a, b, c and d) and the rectangle it must give
// against the client rectangle below.
struct RzuiLayoutCase {
    int32_t flags, a, b, c, d;
    qoFRect expected;
};

// From the expected rectangles: 0x01 puts left at client.left+a and 0x04 puts right at
// client.right-a; 0x08 puts right at client.right-b, while 0x02 makes b a width from the left.
// With client {10,20,110,220}, 0x01|0x02 and a=5, b=30 give left 15 and right 45. 0x10, 0x20, 0x40
// and 0x80 do the same for top and bottom with c and d. A pair the code does not know, such as
// 0x01 alone or all four bits, keeps the previous rectangle's two edges.
TEST(VoiceRzuiLayout, EveryFlagPairAndAnUnknownCombinationKeepsItsPair) {
    const qoFRect client{10, 20, 110, 220};
    const qoFRect previous{1, 2, 3, 4};
    const RzuiLayoutCase cases[] = {
        {0x01 | 0x08 | 0x10 | 0x40, 5, 6, 7, 8, {15, 27, 104, 212}},
        {0x01 | 0x02 | 0x10 | 0x80, 5, 30, 7, 40, {15, 27, 45, 67}},
        {0x04 | 0x08 | 0x20 | 0x40, 30, 6, 40, 8, {74, 172, 104, 212}},
        // Unknown horizontal pair (0x01 alone), known vertical pair.
        {0x01 | 0x10 | 0x80, 5, 30, 7, 40, {1, 27, 3, 67}},
        // Known horizontal pair, unknown vertical pairs (none, and all four).
        {0x01 | 0x02, 5, 30, 7, 40, {15, 2, 45, 4}},
        {0x01 | 0x02 | 0xF0, 5, 30, 7, 40, {15, 2, 45, 4}},
        {0x0F | 0x10 | 0x40, 5, 30, 7, 8, {1, 27, 3, 212}},
    };
    for (const RzuiLayoutCase& c : cases) {
        // The flags in hex name the failing case in the output.
        SCOPED_TRACE(testing::Message() << std::hex << c.flags);
        // The record's fields go in the order flags, a, b, c, d, as in the cases table.
        const qoFRect r = rzui_layout_rect({c.flags, c.a, c.b, c.c, c.d}, client, previous);
        EXPECT_TRUE(same_rect(r, c.expected)) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    }
}

// Where one panel must lie after a frame, in a window of height 464 and in one of height 900.
struct RzuiPlaceCase {
    const char* name;
    int index; // creation order from 0
    qoFRect at464, at900;
};

// Only panels that reach the window's bottom move with its height. The organ's bottom is the
// height less 48 (416 or 852), the velocity panel takes the last 48 rows, and the overtones panel
// runs to the bottom at 900 but stops at 464 in the shorter window.
TEST(VoiceRzuiLayout, ThePanelsLieWhereTheOverviewPutsThemAtTwoHeights) {
    const RzuiPlaceCase cases[] = {
        {"header", 0, {0, 0, 328, 48}, {0, 0, 328, 48}},
        {"work slots", 1, {328, 0, 560, 48}, {328, 0, 560, 48}},
        {"organ", 2, {560, 0, 640, 416}, {560, 0, 640, 852}},
        {"velocity", 3, {560, 416, 656, 464}, {560, 852, 656, 900}},
        {"rack A", 4, {0, 48, 576, 192}, {0, 48, 576, 192}},
        {"small wave A", 5, {16, 80, 80, 144}, {16, 80, 80, 144}},
        {"small envelope A", 6, {120, 80, 268, 144}, {120, 80, 268, 144}},
        {"rack B", 7, {0, 192, 576, 336}, {0, 192, 576, 336}},
        {"small wave B", 8, {16, 224, 80, 288}, {16, 224, 80, 288}},
        {"small envelope B", 9, {120, 224, 268, 288}, {120, 224, 268, 288}},
        {"short rack", 10, {0, 48, 576, 104}, {0, 48, 576, 104}},
        {"wave editor", 11, {24, 128, 536, 384}, {24, 128, 536, 384}},
        {"overtones", 13, {8, 400, 352, 464}, {8, 400, 352, 900}},
        {"release time", 17, {8, 400, 240, 424}, {8, 400, 240, 424}},
    };
    for (int height : {464, 900}) {
        // The window is 656 wide in both runs; frame() lays the panels out before their rectangles
        // are read.
        PanelScreen s(656, height);
        s.frame();
        // Each index in the table is taken as creation order, so the count must be right before
        // those indices mean anything.
        ASSERT_EQ(s.set.panel_count(), 18);
        for (const RzuiPlaceCase& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << " at height " << height);
            const qoFRect& r = s.set.panel(c.index)->rect();
            EXPECT_TRUE(same_rect(r, height == 464 ? c.at464 : c.at900))
                << r.left << "," << r.top << "," << r.right << "," << r.bottom;
        }
        // The organ's scroll bar lies right of it, to the window's edge.
        const qoFRect& bar = s.set.organ()->scroll()->get_back_rect();
        EXPECT_EQ(bar.left, 640);
        EXPECT_EQ(bar.right, 656);
    }
}

// A panel that counts its draws and its free-mouse calls. act3 answers true, so that dispatch of
// action 3 can be told apart from an action with no handler.
class RzuiProbePanel : public rzui {
  public:
    void draw(rzuiCursor*) override { ++draws; }
    // The comma operator counts the call, then returns true.
    bool act_free(rzuiCursor*) override { return ++frees, true; }
    bool act3(rzuiCursor*) override { return true; }
    int draws = 0, frees = 0;
};

// The record gives a left edge plus a width of 20 and a top edge plus a height of 20 in a 100×100
// client, so the panel is {10,10,30,30}. Hit tests take 10 and 29 and refuse 9 and 30: left and
// top are inside, right and bottom are not.
TEST(VoiceRzuiBase, InitPartsHitTestAndDispatch) {
    RzuiProbePanel p;
    rzuiCursor c;
    // set_shown answers false while the panel has no record.
    EXPECT_FALSE(p.set_shown(true)) << "not initialised";
    ASSERT_TRUE(p.init({0x01 | 0x02 | 0x10 | 0x80, 10, 20, 10, 20}, 2));
    EXPECT_FALSE(p.init({0, 0, 0, 0, 0}, 1)) << "twice";
    // init was given two parts, so only indices 0 and 1 take a state; 2 and -1 are refused.
    EXPECT_TRUE(p.set_part_state(1, 2));
    EXPECT_FALSE(p.set_part_state(2, 1));
    EXPECT_FALSE(p.set_part_state(-1, 1));
    p.layout({0, 0, 100, 100});
    // The state set to 2 above reads back as 0 after layout.
    EXPECT_EQ(p.part_state(1), 0) << "layout clears the parts";
    ASSERT_TRUE(c.init());
    EXPECT_FALSE(c.init());
    c.set_mouse(10, 10, 0, 0);
    EXPECT_FALSE(p.hit_test(&c)) << "hidden";
    EXPECT_FALSE(p.dispatch(&c)) << "hidden";
    p.draw_if_shown(&c);
    EXPECT_EQ(p.draws, 0);
    p.set_shown(true);
    for (auto [x, y, in] :
         {std::tuple{10, 10, true}, {29, 29, true}, {30, 10, false}, {10, 30, false}, {9, 10, false}}) {
        c.set_mouse(x, y, 0, 0);
        EXPECT_EQ(p.hit_test(&c), in) << x << "," << y;
    }
    // With no action begun, dispatch goes to act_free, which the counter shows.
    EXPECT_TRUE(p.dispatch(&c));
    EXPECT_EQ(p.frees, 1);
    // Action 3 with parameter 7 makes this panel the owner, and dispatch then calls act3.
    c.begin_action(&p, 3, 7);
    EXPECT_TRUE(p.dispatch(&c)) << "action 3";
    c.begin_action(&p, 9, 0);
    EXPECT_FALSE(p.dispatch(&c)) << "an unknown action";
}

// The press position is the mouse's place when begin_action ran (5,6), not its place a frame later
// (50,60).
TEST(VoiceRzuiCursor, ActionsPressPositionWaitForReleaseAndAutoscroll) {
    RzuiProbePanel p;
    ASSERT_TRUE(p.init({0, 0, 0, 0, 0}, 0));
    p.set_shown(true);
    rzuiCursor c;
    int a = -1;
    EXPECT_FALSE(c.action(&a)) << "not initialised";
    ASSERT_TRUE(c.init());
    c.set_mouse(5, 6, rzuiCursor::k_left, rzuiCursor::k_left);
    c.begin_action(&p, 3, 11);
    c.set_mouse(50, 60, rzuiCursor::k_left, 0);
    int px = 0, py = 0;
    c.press_position(&px, &py);
    EXPECT_EQ(px, 5);
    EXPECT_EQ(py, 6);
    EXPECT_EQ(c.param(), 11);
    EXPECT_TRUE(c.continue_action());
    EXPECT_EQ(c.action(), 3);
    // After wait_release the action is 8 while any button is down, right as well as left. It
    // becomes 0, with no owner, once every button is up.
    c.wait_release();
    c.set_mouse(0, 0, rzuiCursor::k_right, 0);
    c.continue_action();
    EXPECT_EQ(c.action(), 8) << "the right button is still down";
    c.set_mouse(0, 0, 0, 0);
    c.continue_action();
    EXPECT_EQ(c.action(), 0);
    EXPECT_EQ(c.owner(), nullptr);

    // Outside the range: a step at once, then one every sixth frame; inside clears the wait.
    qoScroll scroll;
    // The offset is 400 out of a total of 704, and each step is 8.
    scroll.set_total(704);
    scroll.set_steps(8, 8);
    const qoFRect bar_rect{0, 0, 80, 100};
    scroll.set_rect(&bar_rect);
    scroll.set_offset(400);
    std::vector<int> offsets;
    // At -5, below the range 0–100, the first call steps at once to 392. The next steps come on
    // the seventh call (384) and the thirteenth (376), so one step every sixth call.
    for (int i = 0; i < 13; i++) {
        c.autoscroll(0, 100, -5, &scroll);
        offsets.push_back(scroll.get_offset());
    }
    EXPECT_EQ(offsets, (std::vector<int>{392, 392, 392, 392, 392, 392, 384, 384, 384, 384, 384, 384, 376}));
    // At 50, inside the range, no step comes and the wait count drops to 0.
    c.autoscroll(0, 100, 50, &scroll);
    EXPECT_EQ(c.autoscroll_wait(), 0);
    // At 100, the high end counts as outside: the offset goes forward from 376 to 384.
    c.autoscroll(0, 100, 100, &scroll);
    EXPECT_EQ(scroll.get_offset(), 384) << "at the high end it steps forward";
}

// The panel was never shown, so continue_action ends the drag and the action goes to 0.
TEST(VoiceRzuiCursor, ADragWhosePanelWasHiddenEnds) {
    RzuiProbePanel p;
    ASSERT_TRUE(p.init({0, 0, 0, 0, 0}, 0));
    rzuiCursor c;
    ASSERT_TRUE(c.init());
    c.begin_action(&p, 3, 0);
    c.continue_action();
    EXPECT_EQ(c.action(), 0);
}

TEST(VoiceMouseState, EdgesAndTheCaptureFollowEveryButton) {
    // The nullptr is the state's only constructor argument here; capture and the edges below need
    // nothing from it.
    MouseState m(nullptr);
    // Capture begins at the button change itself, before any frame.
    m.set_left(true);
    EXPECT_TRUE(m.is_captured());
    m.frame();
    EXPECT_EQ(m.pressed(), MouseState::k_left);
    m.set_right(true);
    // pressed() holds only the buttons that went down since the last frame, so the left, still
    // down, is not in it; held() shows both.
    m.frame();
    EXPECT_EQ(m.pressed(), MouseState::k_right);
    EXPECT_EQ(m.held(), MouseState::k_left | MouseState::k_right);
    // Letting the left go while the right is held lets the capture go.
    m.set_left(false);
    EXPECT_FALSE(m.is_captured());
    m.frame();
    EXPECT_EQ(m.released(), MouseState::k_left);
    EXPECT_EQ(m.held(), MouseState::k_right);
    // update_cursor reads the place recorded by input_cursor_record.
    input_cursor_record(33, 44);
    m.update_cursor();
    EXPECT_EQ(m.x(), 33);
    EXPECT_EQ(m.y(), 44);
}

// A map that counts its redraws; draw does nothing.
class RzuiProbeMap : public rzuiMap {
  public:
    void draw(rzuiCursor*) override {}
    bool redraw_map() override { return ++redraws, true; }
    int redraws = 0;
};

// alloc_buffers refuses a zero width and a 100000×100000 map. It works once: a second call fails
// and leaves the buffer pointer, its pixels, the surface (3) and the width (4) as they were.
TEST(VoiceRzuiMap, BuffersAreMadeOnceAndTheGuardedCallsSkipAHiddenMap) {
    RzuiProbeMap m;
    EXPECT_FALSE(m.alloc_buffers(0, 10, 3));
    EXPECT_FALSE(m.alloc_buffers(100000, 100000, 3)) << "larger than a buffer can be";
    ASSERT_TRUE(m.alloc_buffers(4, 2, 3));
    const uint32_t* kept = m.composite();
    m.fill_picture()[0] = 0xFF112233u;
    EXPECT_FALSE(m.alloc_buffers(8, 8, 4));
    EXPECT_EQ(m.composite(), kept);
    EXPECT_EQ(m.fill_picture()[0], 0xFF112233u);
    EXPECT_EQ(m.surface(), 3);
    EXPECT_EQ(m.map_width(), 4);
    ASSERT_TRUE(m.init({0, 0, 0, 0, 0}, 0));
    // While the map is hidden, the guarded calls answer true and never reach redraw_map.
    EXPECT_TRUE(m.redraw_if_shown());
    EXPECT_TRUE(m.move_point_if_shown(0, 1, 1));
    EXPECT_TRUE(m.step_point_if_shown(false));
    EXPECT_EQ(m.redraws, 0);
    m.set_shown(true);
    EXPECT_TRUE(m.redraw_if_shown());
    EXPECT_EQ(m.redraws, 1);
    // Once the map is shown, the base class's point calls answer false.
    EXPECT_FALSE(m.move_point_if_shown(0, 1, 1)) << "the base moves no point";
    EXPECT_FALSE(m.step_point_if_shown(true));
}

// A panel with a rectangle, for the records.
struct RzuiRecordPanel : RzuiProbePanel {
    // The rectangle becomes a left+width and top+height record, so {100,50,500,150} gives
    // {100,400,50,100}. Laid out in a 1000×1000 client with its corner at 0, the panel lies on r.
    explicit RzuiRecordPanel(qoFRect r) {
        init({0x01 | 0x02 | 0x10 | 0x80, static_cast<int32_t>(r.left), static_cast<int32_t>(r.right - r.left),
              static_cast<int32_t>(r.top), static_cast<int32_t>(r.bottom - r.top)},
             0);
        layout({0, 0, 1000, 1000});
    }
};

TEST(VoiceRzuiSlider, ValueAtAndTheKnobBoxEdgesAtFourScales) {
    RzuiRecordPanel panel({100, 50, 500, 150});
    rzuiCursor c;
    c.init();
    for (float scale : {0.5f, 1.0f, 2.0f, 10.0f}) {
        SCOPED_TRACE(scale);
        // Orientation 0 is horizontal; the slider's zero lies at panel.left+40 = 140, on the line
        // panel.top+20 = 70.
        const rzuiSlider s{0, scale, 40, 20, 0, 0};
        // A value is (x - 140) × scale, truncated toward zero. At scale 0.5, x 150 gives 5 and x
        // 139 gives trunc(-0.5) = 0.
        EXPECT_EQ(s.value_at(panel, 140, 0), 0);
        EXPECT_EQ(s.value_at(panel, 150, 0), static_cast<int>(std::trunc(scale * 10)));
        EXPECT_EQ(s.value_at(panel, 139, 0), static_cast<int>(std::trunc(scale * -1)));
        const int value = 20;
        // The knob's centre is the zero's x plus value/scale. At scale 2 that is 140 + 10 = 150;
        // at scale 10 it is 142.
        const int cx = static_cast<int>(std::trunc(100 + 40 + value / scale)), cy = 70;
        struct Probe {
            int dx, dy;
            bool hit;
        };
        // The knob box runs from -8 to +7 across and from -6 to +5 down, both ends inclusive.
        for (const Probe& p : {Probe{-8, -6, true}, Probe{7, 5, true}, Probe{8, 0, false},
                               Probe{-9, 0, false}, Probe{0, 6, false}, Probe{0, -7, false}}) {
            c.set_mouse(cx + p.dx, cy + p.dy, 0, 0);
            EXPECT_EQ(s.knob_hit(panel, value, c), p.hit) << p.dx << "," << p.dy;
        }
    }
    // Orientation 1 is vertical. y 60 lies 10 above the line at 70, so at scale 2 the value is 20.
    const rzuiSlider up{1, 2.0f, 40, 20, 0, 0};
    EXPECT_EQ(up.value_at(panel, 0, 60), 20) << "vertical values grow upwards";
}

TEST(VoiceRzuiButton, HitEdgesAndTheSourceCellByStateAndColumn) {
    RzuiRecordPanel panel({100, 50, 500, 150});
    rzuiCursor c;
    c.init();
    // The button lies at (120,58) in the panel. The first field picks the column: set_index(0)
    // moves the source 24 to the left.
    rzuiButton b{1, 20, 8, &qoCell_rzv_mute_button}; // 24 × 16
    // The hits cover x 120 to 143 and y 58 to 73: the 24×16 cell, with its right and bottom edges
    // outside.
    for (auto [x, y, hit] : {std::tuple{120, 58, true},
                             {143, 73, true},
                             {144, 58, false},
                             {120, 74, false},
                             {119, 58, false},
                             {120, 57, false}}) {
        c.set_mouse(x, y, 0, 0);
        EXPECT_EQ(b.hit(panel, c), hit) << x << "," << y;
    }
    // The state picks the row, 16 per state: state 2 starts at y 32.
    EXPECT_TRUE(same_rect(b.source(0), {224, 0, 248, 16}));
    EXPECT_TRUE(same_rect(b.source(2), {224, 32, 248, 48}));
    b.set_index(0);
    EXPECT_TRUE(same_rect(b.source(1), {200, 16, 224, 32}));
}

class VoiceSmallNumbers : public testing::Test {
  protected:
    // The puts one call made, on a frame of the screen.
    template <typename F> std::vector<PanelDrawCall> puts(F f) {
        s.draw->set_view(0, 0, 656, 464, 0, 0);
        EXPECT_TRUE(s.draw->begin_frame());
        s.log.calls.clear();
        s.draw->set_log(&s.log);
        f();
        s.draw->set_log(nullptr);
        s.draw->end_frame();
        return s.log.calls;
    }
    PanelScreen s;
};

// One expected put: its x and the sheet cell it copies.
struct TinyPut {
    float x;
    qoFRect cell;
};

// Every put must also come from surface 2.
void expect_tiny_puts(const std::vector<PanelDrawCall>& calls, const std::vector<TinyPut>& expected) {
    ASSERT_EQ(calls.size(), expected.size());
    for (size_t i = 0; i < calls.size(); i++) {
        EXPECT_EQ(calls[i].x, expected[i].x) << i;
        EXPECT_TRUE(same_rect(calls[i].rect, expected[i].cell)) << i << ": " << calls[i].rect.left;
        EXPECT_EQ(calls[i].surface, 2);
    }
}

TEST_F(VoiceSmallNumbers, TinyDigitsClampBlankLeadingZerosAndPlaceTheMinus) {
    const qoFRect clip{0, 0, 300, 300};
    // 12345 is clamped to 9999. The four places lie 4 apart, at x, x+4, x+8 and x+12.
    expect_tiny_puts(puts([&] { TinyDigits_Put(100, 10, 12345, &clip); }), {{100, qoCell_rzv_tiny_digit(9)},
                                                                            {104, qoCell_rzv_tiny_digit(9)},
                                                                            {108, qoCell_rzv_tiny_digit(9)},
                                                                            {112, qoCell_rzv_tiny_digit(9)}});
    // Leading zeros are not drawn. The minus goes 4 left of the first digit drawn, and after the
    // digits in the log.
    expect_tiny_puts(puts([&] { TinyDigits_Put(100, 10, -5, &clip); }),
                     {{112, qoCell_rzv_tiny_digit(5)}, {108, qoCell_rzv_tiny_minus}});
    // Zero still draws one digit, in the last place.
    expect_tiny_puts(puts([&] { TinyDigits_Put(100, 10, 0, &clip); }), {{112, qoCell_rzv_tiny_digit(0)}});
    expect_tiny_puts(puts([&] { TinyDigits_Put(100, 10, 1005, &clip); }), {{100, qoCell_rzv_tiny_digit(1)},
                                                                           {104, qoCell_rzv_tiny_digit(0)},
                                                                           {108, qoCell_rzv_tiny_digit(0)},
                                                                           {112, qoCell_rzv_tiny_digit(5)}});
    // -20000 is clamped to -9999, so the minus lands at 96, left of the four places.
    expect_tiny_puts(puts([&] { TinyDigits_Put(100, 10, -20000, &clip); }), {{100, qoCell_rzv_tiny_digit(9)},
                                                                             {104, qoCell_rzv_tiny_digit(9)},
                                                                             {108, qoCell_rzv_tiny_digit(9)},
                                                                             {112, qoCell_rzv_tiny_digit(9)},
                                                                             {96, qoCell_rzv_tiny_minus}});
    const auto unclipped = puts([&] { TinyDigits_PutUnclipped(100, 10, 7); });
    ASSERT_EQ(unclipped.size(), 1u);
    // Without a clip, the put is clipped to the view set in puts: 656×464.
    EXPECT_TRUE(same_rect(unclipped[0].clip, {0, 0, 656, 464})) << "the view clips";
}

TEST_F(VoiceSmallNumbers, TimeLabelsShowSecondsWithOneDecimalWithinZeroAndNinePointNine) {
    const qoFRect clip{0, 0, 300, 300};
    // 130 lies above the top and shows 9.9; -3 below the bottom shows 0.0. The mark, the units
    // digit, the point and the tenths digit lie 4 apart from x.
    expect_tiny_puts(puts([&] { TimeLabel_Put(50, 10, 130, &clip); }), {{50, qoCell_rzv_time_mark},
                                                                        {54, qoCell_rzv_time_digit(9)},
                                                                        {58, qoCell_rzv_time_point},
                                                                        {62, qoCell_rzv_time_digit(9)}});
    expect_tiny_puts(puts([&] { TimeLabel_Put(50, 10, -3, &clip); }), {{50, qoCell_rzv_time_mark},
                                                                       {54, qoCell_rzv_time_digit(0)},
                                                                       {58, qoCell_rzv_time_point},
                                                                       {62, qoCell_rzv_time_digit(0)}});
}

TEST_F(VoiceSmallNumbers, ASliderOfAThousandPrintsNineHundredNinetyNine) {
    RzuiRecordPanel panel({100, 50, 500, 150});
    // This slider draws its number 200 right of the panel's left edge, at x 300.
    const rzuiSlider slider{0, 10.0f, 40, 20, 200, 30};
    // The last argument picks the knob cell, here knob_h(1). The knob is put at 140 + 1000/10 - 8
    // = 232 and 70 - 6 = 64.
    const auto calls = puts([&] { slider.draw(panel, 1000, 1); });
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_TRUE(same_rect(calls[0].rect, qoCell_rzv_knob_h(1)));
    EXPECT_EQ(calls[0].x, 100 + 40 + 100 - 8);
    EXPECT_EQ(calls[0].y, 50 + 20 - 6);
    // 1000 is clamped to 999. Its three digits are 8 apart from x 300, each clipped to the panel's
    // rectangle.
    for (int i = 1; i < 4; i++) {
        EXPECT_TRUE(same_rect(calls[i].rect, qoCell_digit(9))) << i;
        EXPECT_EQ(calls[i].x, 300 + 8 * (i - 1));
        EXPECT_TRUE(same_rect(calls[i].clip, panel.rect()));
    }
}

} // namespace
} // namespace rztest
