// Where the views lie: every rectangle of the tabs, the unit and voice lists, the value track and
// the kind list per client size, tab and track state; which tab button and which kind row a
// point hits, on both sides of each edge; and where the lists scroll to show the current row.
#include <functional>

#include "views_fixture.h"
#include "composer/ui/tab.h"
#include "composer/ui/unit_list.h"
#include "composer/ui/value_track.h"
#include "composer/ui/woice_list.h"

namespace rztest {
namespace {

// One row of the layout table. At 640 × 480 in the units tab with the track shown, for example,
// the unit list ends at 336 = 480 - 16 - 128, and the value track and the kind list fill 336 to
// 464.
struct ViewsLayoutCase {
    int width, height, mode;
    bool track;
    // The bottoms of the unit list and the voice list, the value track's top, the kind list's
    // top and bottom: the rest follows from the client size.
    float units_bottom, woices_bottom, track_top, list_top, list_bottom;
};

TEST_F(ViewsTest, EveryRectangleOfTheViewsFollowsTheClientModeAndTrack) {
    // The table's pattern per client bottom b: tab 0 leaves the unit list empty at 96 and runs the
    // voice list to b - 16; tab 1 swaps them; tab 2 gives the unit list one 16-dot row (96 to 112)
    // and the voice list none. With the track shown, the kind list starts 128 dots above b - 16.
    // The value track starts there too in tabs 1 and 2, but keeps zero height at b - 16 in tab 0.
    const ViewsLayoutCase cases[] = {
        {472, 296, 0, false, 96, 280, 280, 280, 280},  {472, 296, 0, true, 96, 280, 280, 152, 280},
        {472, 296, 1, false, 280, 96, 280, 280, 280},  {472, 296, 1, true, 152, 96, 152, 152, 280},
        {472, 296, 2, false, 112, 96, 280, 280, 280},  {472, 296, 2, true, 112, 96, 152, 152, 280},
        {640, 480, 0, false, 96, 464, 464, 464, 464},  {640, 480, 0, true, 96, 464, 464, 336, 464},
        {640, 480, 1, false, 464, 96, 464, 464, 464},  {640, 480, 1, true, 336, 96, 336, 336, 464},
        {640, 480, 2, false, 112, 96, 464, 464, 464},  {640, 480, 2, true, 112, 96, 336, 336, 464},
        {1280, 800, 0, false, 96, 784, 784, 784, 784}, {1280, 800, 0, true, 96, 784, 784, 656, 784},
        {1280, 800, 1, false, 784, 96, 784, 784, 784}, {1280, 800, 1, true, 656, 96, 656, 656, 784},
        {1280, 800, 2, false, 112, 96, 784, 784, 784}, {1280, 800, 2, true, 112, 96, 656, 656, 784},
    };
    // The drawer is opened once at 640 × 480. Each case then lays the views out again through
    // if_Interface_SetRects only, so sizes other than the drawer's are checked as well.
    open_views(640, 480, 2, false);
    for (const ViewsLayoutCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.width << "x" << c.height << " mode " << c.mode << " track " << c.track);
        if_Tab_SetMode(c.mode);
        if_KindSelect_ShowTrack(c.track);
        // r and b are the client's right and bottom edges. The fields stop 16 dots short of r,
        // leaving room for the lists' bars.
        const float r = static_cast<float>(c.width), b = static_cast<float>(c.height);
        if_Interface_SetRects(0, 0, r, b);
        EXPECT_TRUE(same(if_Tab_GetRect(), {0, 48, 144, 96}));
        EXPECT_TRUE(same(if_WoiceHeader_GetRect(), {144, 48, r - 16, 96}));
        EXPECT_TRUE(same(if_UnitName_GetRect(), {0, 96, 144, c.units_bottom}));
        EXPECT_TRUE(same(if_UnitField_GetRect(), {144, 96, r - 16, c.units_bottom}));
        EXPECT_TRUE(same(if_WoiceName_GetRect(), {0, 96, 144, c.woices_bottom}));
        EXPECT_TRUE(same(if_WoiceField_GetRect(), {144, 96, r - 16, c.woices_bottom}));
        EXPECT_TRUE(same(if_ValueTrack_GetRect(), {144, c.track_top, r - 16, b - 16}));
        EXPECT_TRUE(same(if_KindSelect_GetRect(), {0, c.list_top, 112, c.list_bottom}));
        EXPECT_TRUE(same(if_KindSelect_GetButtonRect(), {0, b - 16, 144, b}));
        // The lists' bars along their right edges, in the tab that shows them.
        if (c.mode == 1) {
            EXPECT_TRUE(same(scrl_unit.get_back_rect(), {r - 16, 96, r, 112}));
            // The forward arrow is the last 16 dots above the list's bottom: at 640 × 480 in tab 1
            // without the track, y 448 to 464.
            EXPECT_TRUE(same(scrl_unit.get_forward_rect(), {r - 16, c.units_bottom - 16, r, c.units_bottom}));
        }
        if (c.mode == 0) {
            EXPECT_TRUE(same(scrl_woice.get_back_rect(), {r - 16, 96, r, 112}));
            EXPECT_TRUE(
                same(scrl_woice.get_forward_rect(), {r - 16, c.woices_bottom - 16, r, c.woices_bottom}));
            // The voice field's sideways bar runs under the field, its back arrow at the field's
            // left edge x 144.
            EXPECT_TRUE(
                same(scrl_woice_h.get_back_rect(), {144, c.woices_bottom, 160, c.woices_bottom + 16}));
        }
    }
}

TEST_F(ViewsTest, TheListsBarsCountSixteenDotsARow) {
    empty_song(12, 4);
    open_views(640, 480, 1, false);
    // Twelve units, sixteen dots each: 192.
    EXPECT_EQ(scrl_unit.get_total(), 12 * 16);
    ASSERT_TRUE(service_->unit_add());
    // The bar's total is read after layout runs again, which is where the added row shows up: 13 ×
    // 16 = 208.
    layout();
    EXPECT_EQ(scrl_unit.get_total(), 13 * 16);
    EXPECT_EQ(scrl_woice.get_total(), 0);
    // Nothing lies beside the voice field: its sideways bar is as long as the field.
    if_Tab_SetMode(0);
    layout();
    // 640 - 16 - 144 = 480, the voice field's width.
    EXPECT_EQ(scrl_woice_h.get_total(), 640 - 16 - 144);
}

// The tab rectangle lies at (0, 48): the tab row from y 48 to 64, the buttons from y 72 to 88.
TEST_F(ViewsTest, ATabButtonIsHitInsideItsEdgesOnly) {
    struct Case {
        int mode;
        float x, y;
        int code;
    };
    // Code 21 is no hit. In the tab row, x 0 to 44 answers 0, 44 to 83 answers 1 and 83 to 144
    // answers 2, each side of an edge tried. The button row uses different codes per tab: 5 in tab
    // 0; 10, 15 and 14 in tab 1; 16, 17, 19 and 20 in tab 2.
    const Case cases[] = {
        // The tab row: the other tabs, never the current one, nothing above or below the row.
        {0, 0, 48, 21},
        {0, 43.9f, 63, 21},
        {0, 44, 48, 1},
        {0, 82.9f, 63.9f, 1},
        {0, 83, 48, 2},
        {0, 143.9f, 50, 2},
        {0, 144, 50, 21},
        {0, 50, 47.9f, 21},
        {0, 50, 64, 21},
        {1, 0, 48, 0},
        {1, 43.9f, 63, 0},
        {1, 44, 48, 21},
        {1, 83, 48, 2},
        {2, 0, 48, 0},
        {2, 44, 48, 1},
        {2, 83, 48, 21},
        {2, 143, 48, 21},
        // The button row of each tab.
        {0, 16, 72, 5},
        {0, 15.9f, 72, 21},
        {0, 31.9f, 87.9f, 5},
        {0, 32, 72, 21},
        {0, 16, 71.9f, 21},
        {0, 16, 88, 21},
        {0, 40, 72, 21},
        {0, 88, 72, 21},
        {0, 112, 72, 21},
        {1, 16, 72, 10},
        {1, 31.9f, 80, 10},
        {1, 40, 80, 21},
        {1, 87.9f, 80, 21},
        {1, 88, 80, 15},
        {1, 103.9f, 80, 15},
        {1, 104, 80, 21},
        {1, 111.9f, 80, 21},
        {1, 112, 80, 14},
        {1, 127.9f, 80, 14},
        {1, 128, 80, 21},
        {2, 16, 72, 16},
        {2, 31.9f, 72, 16},
        {2, 32, 72, 21},
        {2, 39.9f, 72, 21},
        {2, 40, 72, 17},
        {2, 55.9f, 72, 17},
        {2, 56, 72, 21},
        {2, 88, 72, 19},
        {2, 103.9f, 72, 19},
        {2, 112, 72, 20},
        {2, 127.9f, 87.9f, 20},
        {2, 128, 72, 21},
        {2, 112, 88, 21},
        {2, 100, 68, 21},
    };
    open_views(640, 480, 0, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " at " << c.x << ", " << c.y);
        if_Tab_SetMode(c.mode);
        EXPECT_EQ(if_Tab_HitButton(c.x, c.y), c.code);
    }
}

// At 640 × 480 with the track shown the list lies at (0, 336), its button at (0, 464).
TEST_F(ViewsTest, AKindRowOrTheToggleIsHitStrictlyInside) {
    struct Case {
        int mode;
        bool track;
        float x, y;
        int code;
    };
    // Code 9 is no hit. Kind rows lie strictly inside x 24 to 112 and y 344 to 440, one code per
    // 12 dots counted from 1: y 381 gives (381 - 344) / 12 = 3.08, so code 4. The toggle answers 0
    // strictly inside x 16 to 32 and y 466 to 478, even with the track hidden, but not in tab 0.
    const Case cases[] = {
        {1, true, 50, 344.5f, 1},    {1, true, 50, 344, 9},       {1, true, 24, 350, 9},
        {1, true, 24.5f, 350, 1},    {1, true, 111.5f, 350, 1},   {1, true, 112, 350, 9},
        {1, true, 50, 355.9f, 1},    {1, true, 50, 356, 2},       {1, true, 50, 381, 4},
        {1, true, 50, 439.9f, 8},    {1, true, 50, 440, 9},       {2, true, 60, 400, 5},
        {1, false, 50, 381, 9},      {1, true, 16.5f, 466.5f, 0}, {1, true, 16, 470, 9},
        {1, true, 31.9f, 477.9f, 0}, {1, true, 32, 470, 9},       {1, true, 20, 466, 9},
        {1, true, 20, 478, 9},       {1, false, 20, 470, 0},      {2, false, 20, 470, 0},
        {0, true, 20, 470, 9},       {0, true, 50, 381, 9},
    };
    open_views(640, 480, 1, true);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "mode " << c.mode << " track " << c.track << " at " << c.x << ", " << c.y);
        if_Tab_SetMode(c.mode);
        if_KindSelect_ShowTrack(c.track);
        // The kind list's rectangle depends on the tab and the track state, so the views are laid
        // out again before each hit test.
        layout();
        EXPECT_EQ(if_KindSelect_HitTest(c.x, c.y), c.code);
    }
}

TEST_F(ViewsTest, ScrollingToTheCurrentRowCentresItWithinTheList) {
    struct Case {
        int mode;
        int units, current;
        int offset;
    };
    // The unit column is 368 dots high in the units tab at 640 × 480, one row in the keyboard tab.
    const Case cases[] = {
        {1, 50, 30, 30 * 16 + 8 - 184}, {1, 50, 49, 50 * 16 - 368}, {1, 50, 0, 0}, {1, 10, 9, 0},
        {2, 50, 30, 30 * 16},           {2, 50, 49, 49 * 16},       {2, 3, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "mode " << c.mode << " units " << c.units << " current " << c.current);
        empty_song(c.units, 4);
        open_views(640, 480, c.mode, false);
        Unit_Select(c.current, false);
        if_UnitName_ScrollToCurrent();
        EXPECT_EQ(scrl_unit.get_offset(), c.offset);
        float x = 0, y = 0;
        ASSERT_TRUE(if_UnitName_GetPosition(c.current, &x, &y));
        EXPECT_EQ(x, 16);
        // x stays 16 in every case; y is the row's top in the list, shifted by the offset and
        // placed below the list's top at 96.
        EXPECT_EQ(y, 96 + 16 * c.current - c.offset);
        if_Interface_Release();
    }
    // After the loop the song still has the last case's 3 units, so unit 3 is one past the end.
    EXPECT_FALSE(if_UnitName_GetPosition(3, nullptr, nullptr));
    EXPECT_FALSE(if_UnitName_GetPosition(-1, nullptr, nullptr));
}

TEST_F(ViewsTest, TheVoiceListScrollsToTheCurrentVoiceAndAnswersOnlyForVoices) {
    // Forty PCM mates make forty voices, numbered 0 to 39; 40 is the first number past them.
    ProjectBuilder p = ProjectBuilder::project(5).master_v5(480, 4, 120.0f);
    for (int i = 0; i < 40; ++i)
        p.mate_pcm(0x6000, 0, 1, 8, 11025, 1.0f, pcm_bytes(1, 8, 16));
    load(p.end().bytes());
    open_views(640, 480, 0, false);
    Woice_SetCurrent(20);
    if_WoiceName_ScrollToCurrent();
    // 368 dots of column: row 20 centred.
    EXPECT_EQ(scrl_woice.get_offset(), 20 * 16 + 8 - 184);
    float x = 0, y = 0;
    ASSERT_TRUE(if_WoiceName_GetPosition(20, &x, &y));
    EXPECT_EQ(x, 16);
    // Row 20 at 96 + 320 - 144 = 272, which is the column's middle less half a row.
    EXPECT_EQ(y, 96 + 184 - 8);
    Woice_SetCurrent(39);
    if_WoiceName_ScrollToCurrent();
    // Voice 39 cannot be centred; the offset is held at 640 - 368 = 272, the largest offset that
    // still fills the column.
    EXPECT_EQ(scrl_woice.get_offset(), 40 * 16 - 368);
    for (const int bad : {-1, 40, 1000})
        EXPECT_FALSE(if_WoiceName_GetPosition(bad, &x, &y)) << bad;
    Woice_SetCurrent(0);
}

} // namespace
} // namespace rztest

namespace rztest {
namespace {

// The first call of the log that matches, -1 for none.
template <typename P> int index_of(const std::vector<DrawCall>& calls, P p, int from = 0) {
    // The scan begins at from, so a caller can resume just past an earlier match.
    for (size_t i = static_cast<size_t>(from); i < calls.size(); ++i)
        if (p(calls[i])) return static_cast<int>(i);
    return -1;
}

// Checks that the frame draws these calls in the given order, not that they are adjacent: other
// calls may fall between two steps.
TEST_F(ViewsTest, AFrameDrawsTheViewsInTheirPlacesOfTheOrder) {
    empty_song(3, 8);
    events().add_event(0, 0, rznaEVENTKIND_ON, 480);
    Unit_Select(0, false);
    open_views(640, 480, 0, true);
    // put_of matches a put of one cell from one surface, fill_of a fill of one rectangle in one
    // palette entry, and any_fill a fill of an entry anywhere.
    auto put_of = [](int surface, qoFRect cell) {
        return [=](const DrawCall& c) { return c.kind == 'p' && c.surface == surface && same(c.rect, cell); };
    };
    auto fill_of = [](int entry, qoFRect rect) {
        return [=](const DrawCall& c) {
            return c.kind == 'f' && entry_of(c.argb) == entry && same(c.rect, rect);
        };
    };
    auto any_fill = [](int entry) {
        return [=](const DrawCall& c) { return c.kind == 'f' && entry_of(c.argb) == entry; };
    };
    const qoFRect column{368, 0, 512, 160};
    const qoFRect tab_units{0, 136, 144, 184};
    struct Case {
        int mode;
        std::vector<std::function<bool(const DrawCall&)>> steps;
    };
    const qoFRect woice_field{144, 96, 624, 464};
    // In tab 0, fill_of(102, woice_field) is listed twice. Because each search starts after the
    // previous match, the voice field must be filled with entry 102 twice in one frame.
    const std::vector<Case> cases = {
        {0,
         {put_of(52, {176, 88, 184, 136}), fill_of(102, woice_field), put_of(52, qoCell_scroll_h_track),
          put_of(3, column), fill_of(102, woice_field), put_of(52, {0, 432, 144, 448}),
          put_of(52, {0, 88, 144, 136}), put_of(52, {200, 400, 216, 416})}},
        {1,
         {fill_of(102, {144, 48, 624, 464}), put_of(3, {0, 192, 240, 320}), put_of(52, qoCell_scroll_h_track),
          put_of(3, column), any_fill(113), put_of(3, {0, 480, 2, 496}), put_of(52, {0, 272, 112, 400}),
          put_of(52, {0, 416, 144, 432}), put_of(52, tab_units), put_of(52, {200, 272, 216, 400})}},
        {2,
         {put_of(3, {0, 192, 240, 320}), any_fill(96), put_of(3, column), put_of(3, {496, 272, 512, 288}),
          put_of(3, {0, 480, 2, 496}), put_of(52, {0, 272, 112, 400}), put_of(52, {0, 184, 144, 232})}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        if_Tab_SetMode(c.mode);
        frame();
        int at = 0;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "step " << i);
            // Searches only past the previous match. A step that is found only earlier in the log,
            // or not at all, stops this tab's case at the ASSERT, and the trace names its step.
            const int found = index_of(log_.calls, c.steps[i], at);
            ASSERT_GE(found, 0);
            at = found + 1;
        }
    }
}

} // namespace
} // namespace rztest
