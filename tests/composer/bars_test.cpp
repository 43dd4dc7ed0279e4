// What the selection bar, the play range bar and the drag feedback draw, read from the drawer's
// log; and the selection's clocks as measures, beats and clocks.
#include "mouse_fixture.h"
#include "composer/ui/mouse.h"
#include "composer/ui/player_panel.h"
#include "composer/ui/selection.h"
#include "composer/ui/value_track.h"

namespace {

// Each test draws one frame through drawn() and reads it back from the log: fills() picks filled
// rectangles by palette entry, puts() picks sprite copies, both in the order they were drawn.
class Bars : public rztest::MouseFixture {
  protected:
    void SetUp() override {
        MouseFixture::SetUp();
        at(0, 0); // the time bar learns the song's length
        // With the time scroll at zero, clock positions map straight to client_x(dot), which the
        // expected rectangles below rely on.
        scrl_time.set_offset(0);
    }
    // The log is cleared first and attached only between begin_frame and end_frame, so it holds
    // just what f drew; a failed begin_frame returns from drawn, not from the test.
    template <typename F> void drawn(F f) {
        log_.calls.clear();
        draw_->set_view(0, 0, k_width, k_height, 0, 0);
        ASSERT_TRUE(draw_->begin_frame());
        draw_->set_log(&log_);
        f();
        draw_->set_log(nullptr);
        draw_->end_frame();
    }
    // entry_of maps each fill's colour to its palette index, so a test can name an area by its
    // entry instead of by its colour.
    std::vector<rztest::DrawCall> fills(int entry) const {
        std::vector<rztest::DrawCall> out;
        for (const rztest::DrawCall& c : log_.calls)
            if (c.kind == 'f' && rztest::entry_of(c.argb) == entry) out.push_back(c);
        return out;
    }
    std::vector<rztest::DrawCall> puts() const {
        std::vector<rztest::DrawCall> out;
        for (const rztest::DrawCall& c : log_.calls)
            if (c.kind == 'p') out.push_back(c);
        return out;
    }
};

// Ten clocks make one dot here: 480..960 spans dots 48 to 96 whichever end is set first; an empty
// selection becomes a two-dot mark, taller than the band (78..86 against 80..84).
TEST_F(Bars, TheSelectionIsAFillBetweenItsClocksOrATwoDotMarkWhenEmpty) {
    const qoFRect bar = if_Selection_GetRect();
    EXPECT_EQ(bar.top, 75.0f);
    EXPECT_EQ(bar.bottom, 89.0f);
    const struct {
        int32_t a, b;
        float left, right, top, bottom;
    } cases[] = {
        {960, 480, client_x(48), client_x(96), 80, 84}, // stored in order
        {480, 480, client_x(48), client_x(50), 78, 86}, // empty: a mark
        {0, 100000, client_x(0), bar.right, 80, 84},    // cut at the bar's right
    };
    for (const auto& c : cases) {
        if_Selection_Set(c.a, c.b);
        drawn([] { if_Selection_Put(); });
        // Entry 126 is filled once per frame whatever the selection, so only entry 127 shows the
        // selection itself.
        ASSERT_EQ(fills(126).size(), 1u);
        const auto sel = fills(127);
        ASSERT_EQ(sel.size(), 1u) << c.a << " " << c.b;
        EXPECT_EQ(sel[0].rect.left, c.left);
        EXPECT_EQ(sel[0].rect.right, c.right);
        EXPECT_EQ(sel[0].rect.top, c.top);
        EXPECT_EQ(sel[0].rect.bottom, c.bottom);
    }
    // Scrolled past it: nothing of the selection is drawn.
    if_Selection_Set(0, 480);
    scrl_time.set_offset(200);
    drawn([] { if_Selection_Put(); });
    EXPECT_TRUE(fills(127).empty());
}

// At 480 clocks a beat and 4 beats a measure, clock 480 is measure 0 beat 1 and 960 is beat 2;
// 4*480*3+480+7 is measure 3 beat 1 clock 7.
TEST_F(Bars, TheSelectionInMeasuresBeatsAndClocksAndSelectAll) {
    if_Selection_Set(960, 480);
    int32_t sm = -1, sb = -1, sc = -1, em = -1, eb = -1, ec = -1;
    if_Selection_GetMeasBeatClock(&sm, &sb, &sc, &em, &eb, &ec);
    EXPECT_EQ((std::vector<int32_t>{sm, sb, sc, em, eb, ec}), (std::vector<int32_t>{0, 1, 0, 0, 2, 0}));
    if_Selection_Set(4 * 480 * 3 + 480 + 7, 0);
    if_Selection_GetMeasBeatClock(&sm, &sb, &sc, &em, &eb, &ec);
    EXPECT_EQ((std::vector<int32_t>{em, eb, ec}), (std::vector<int32_t>{3, 1, 7}));
    if_Selection_SelectAll();
    int32_t start = -1, end = -1;
    if_Selection_Get(&start, &end);
    EXPECT_EQ(start, 0);
    // Select-all runs from 0 to 8 measures of 4 beats of 480 clocks.
    EXPECT_EQ(end, 8 * 4 * 480);
}

TEST_F(Bars, ThePlayRangeBarShowsTheSongItsRangeAndItsMarks) {
    const qoFRect bar = if_PlayRange_GetRect();
    EXPECT_EQ(bar.top, 58.0f);
    EXPECT_EQ(bar.bottom, 74.0f);
    // 3 measures of 4 beats of 480 clocks at 10 clocks a dot give 576 dots, so entry 20 covers the
    // song and entry 19 the rest of the bar.
    song()->master->set_meas_num(3); // 576 dots, less than the bar
    song()->master->set_repeat_meas(1);
    song()->master->set_last_meas(2);
    if_PlayRange_SetStart(1, false);
    if_PlayRange_SetEnd(2, false);
    drawn([] { if_PlayRange_Put(); });
    const auto song_fill = fills(20), after = fills(19), range = fills(21);
    ASSERT_EQ(song_fill.size(), 1u);
    EXPECT_EQ(song_fill[0].rect.left, client_x(0));
    EXPECT_EQ(song_fill[0].rect.right, client_x(576));
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].rect.left, client_x(576));
    EXPECT_EQ(after[0].rect.right, bar.right);
    ASSERT_EQ(range.size(), 1u);
    // Measures 1 and 2 fall at dots 192 and 384; the range is a thin strip from 69 to 72 inside
    // the bar.
    EXPECT_EQ(range[0].rect.left, client_x(192));
    EXPECT_EQ(range[0].rect.right, client_x(384));
    EXPECT_EQ(range[0].rect.top, 69.0f);
    EXPECT_EQ(range[0].rect.bottom, 72.0f);
    const auto p = puts();
    ASSERT_EQ(p.size(), 5u);
    const struct {
        float x, y, cell_left, cell_top;
    } want[] = {{client_x(0), 58, 16, 480},
                {client_x(192), 66, 16, 496},
                {client_x(384) - 40, 66, 56, 496},
                {client_x(192), 58, 16, 488},
                {client_x(384) - 40, 58, 56, 480}};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(p[i].x, want[i].x) << i;
        EXPECT_EQ(p[i].y, want[i].y) << i;
        EXPECT_EQ(p[i].rect.left, want[i].cell_left) << i;
        EXPECT_EQ(p[i].rect.top, want[i].cell_top) << i;
        EXPECT_EQ(p[i].surface, if_surface_fields) << i;
        EXPECT_TRUE(rztest::same(p[i].clip, bar)) << i;
    }
}

TEST_F(Bars, DragFeedbackTakesEachAreasColourAndTheEraseColour) {
    if_KindSelect_ShowTrack(true);
    layout();
    const struct {
        const char* what;
        float y;
        bool right;
        int entry;
        float grow;
    } cases[] = {
        {"roll draw", 200, false, 18, 4},  {"roll erase", 200, true, 21, 4},
        {"unit row", 100, false, 18, 4},   {"value track", 484, false, 111, 1},
        {"value erase", 484, true, 21, 1}, {"selection", 80, false, 127, 4},
    };
    // A drag from cell 2 to cell 4 fills dots 24 to 60. The fill's height is twice the area's grow
    // value, and a right-button drag in the roll or value track takes entry 21 instead of the
    // area's own colour.
    for (const auto& c : cases) {
        if (c.right)
            right_down(cell_x(2), c.y);
        else
            left_down(cell_x(2), c.y);
        at(cell_x(4), c.y);
        drawn([] { if_Mouse_DrawDrag(); });
        const auto f = fills(c.entry);
        ASSERT_EQ(f.size(), 1u) << c.what;
        EXPECT_EQ(f[0].rect.left, client_x(24)) << c.what;
        EXPECT_EQ(f[0].rect.right, client_x(60)) << c.what;
        EXPECT_EQ(f[0].rect.bottom - f[0].rect.top, 2 * c.grow) << c.what;
        // The input is reset and the mouse moved away so the next case starts with no drag held.
        input_reset();
        at(0, 0);
        at(0, 0);
    }
    // Hovering shows the caret at the cell's start.
    at(cell_x(2), 200);
    drawn([] { if_Mouse_DrawDrag(); });
    const auto p = puts();
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].x, client_x(24));
    EXPECT_EQ(p[0].rect.left, 4.0f);
    EXPECT_EQ(p[0].rect.top, 480.0f);
}

} // namespace
