// The envelope page through the panel set, driven with frames, a synthetic mouse and keys: points
// hit, added, deleted and dragged at the three zooms; the slot rules of a full envelope; the
// release knob; the keys; the zoom and back buttons; the map against levels computed here from
// the envelope's own rule, its grid words and scrolling; the time scale's labels.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/woice.h"
#include "panels_fixture.h"
#include "voice_editor/ui/envelope_page.h"

namespace {

using rztest::PanelScreen;
using EnvPoints = std::vector<std::pair<int32_t, int32_t>>;

// The map's place on screen: (24, 128)-(536, 384).
constexpr int kEnvLeft = 24;
// Level 0 sits on the map's bottom row. At two pixels a level, level 128 reaches y 128, the map's
// top.
constexpr int kEnvBottom = 384;

// The constructor opens the envelope page and runs a frame, so the page's panels exist before any
// test touches them.
struct EnvScreen : PanelScreen {
    EnvScreen() {
        doc().set_page(WoiceEdit::k_page_envelope);
        frame();
    }
    rzuiEnvelope& env() { return *set.envelope(); }
    // Every slot is first cleared to the free value {0, 0}, so no point from the default envelope
    // survives past the given ones. The redraw and frame make the map show the new points.
    void set_points(const EnvPoints& points) {
        rznaPoint* e = unit(0).envelope_points;
        for (int i = 0; i < rzuiEnvelope::k_slots; i++)
            e[i] = {0, 0};
        for (size_t i = 0; i < points.size(); i++)
            e[i] = {points[i].first, points[i].second};
        env().request_redraw();
        frame();
    }
    EnvPoints points(int count = rzuiEnvelope::k_slots) {
        EnvPoints out;
        for (int i = 0; i < count; i++)
            out.push_back({unit(0).envelope_points[i].x, unit(0).envelope_points[i].y});
        return out;
    }
    // Where a point of absolute time t and level y lies at zoom 1.0 without scrolling.
    static int sx(int t) { return kEnvLeft + t; }
    // For example, level 96 lies at 384 - 192 = 192.
    static int sy(int level) { return kEnvBottom - 2 * level; }
    void zoom(float z) {
        doc().set_envelope_zoom(z);
        frame();
    }
};

// The list is padded with free slots to the full slot count, so it compares equal to points() with
// its default count.
EnvPoints env_with(EnvPoints head) {
    head.resize(rzuiEnvelope::k_slots, {0, 0});
    return head;
}

// A point's x is a time step after the previous point, so inserting at 40 before a point at 100
// leaves that point with 60. Appending at 150 after points at 0 and 100 stores 50. Deleting point
// 0 moves its delta onto the next point, so that point keeps absolute time 100.
TEST(EnvelopeEditor, TheEdgeCasesOfPointsOnTheMap) {
    struct Case {
        const char* name;
        EnvPoints before;
        bool right; // a right click, else a left click
        int x, y;
        EnvPoints after;
    };
    const Case cases[] = {
        {"one point left: a right click does nothing",
         {{0, 96}},
         true,
         EnvScreen::sx(0),
         EnvScreen::sy(96),
         {{0, 96}}},
        {"deleting point 0 keeps the next at its time",
         {{0, 96}, {100, 64}},
         true,
         EnvScreen::sx(0),
         EnvScreen::sy(96),
         {{100, 64}}},
        {"a click at a point's time replaces its level",
         {{0, 96}},
         false,
         EnvScreen::sx(0),
         EnvScreen::sy(50),
         {{0, 50}}},
        {"a click before point 0 inserts there",
         {{100, 50}},
         false,
         EnvScreen::sx(40),
         EnvScreen::sy(10),
         {{40, 10}, {60, 50}}},
        {"a click beyond the last point appends",
         {{0, 96}, {100, 64}},
         false,
         EnvScreen::sx(150),
         EnvScreen::sy(20),
         {{0, 96}, {100, 64}, {50, 20}}},
        {"a click below the map's level 0 clamps",
         {{0, 96}},
         false,
         EnvScreen::sx(30),
         EnvScreen::sy(0) - 1,
         {{0, 96}, {30, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh screen for each case keeps the focus and drags of one case from reaching the
        // next.
        EnvScreen s;
        s.set_points(c.before);
        s.move(c.x, c.y);
        if (c.right) {
            s.right(true);
            s.right(false);
        } else {
            s.left(true);
            s.left(false);
        }
        EXPECT_EQ(s.points(), env_with(c.after));
    }
}

// Pressing on the baseline at the last point's time takes the next free slot. Dragging to time 100
// and level 42 therefore creates point 1 as {100, 42} and leaves the focus on envelope point 1.
TEST(EnvelopeEditor, TheEmptyBaselineAtTheLastPointGivesASlotToDragOut) {
    EnvScreen s;
    s.set_points({{0, 96}});
    s.drag(EnvScreen::sx(0), kEnvBottom - 1, EnvScreen::sx(100), EnvScreen::sy(42));
    EXPECT_EQ(s.points(3), (EnvPoints{{0, 96}, {100, 42}, {0, 0}}));
    int kind = 0, index = -1;
    kind = s.focus.get(&index);
    EXPECT_EQ(kind, rzuiPointFocus::k_envelope);
    EXPECT_EQ(index, 1);
}

// The tolerance is trunc(3 / zoom) steps in single precision: 3, 6 and 30 (29 in double).
TEST(EnvelopeEditor, TheHitToleranceFollowsTheZoom) {
    struct Case {
        float zoom;
        int dx;
        bool hit;
    };
    const Case cases[] = {{1.0f, -3, true}, {1.0f, 2, true}, {1.0f, 3, false}, {1.0f, -4, false},
                          {0.5f, -3, true}, {0.5f, 2, true}, {0.5f, 3, false}, {0.5f, -4, false},
                          {0.1f, -3, true}, {0.1f, 2, true}, {0.1f, 3, false}, {0.1f, -4, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.zoom << " " << c.dx);
        EnvScreen s;
        s.zoom(c.zoom);
        s.set_points({{0, 96}, {1000, 64}});
        const int x = kEnvLeft + rzna_f2i(1000 * c.zoom) + c.dx;
        rzuiCursor cursor;
        cursor.set_mouse(x, EnvScreen::sy(64), 0, 0);
        EXPECT_EQ(s.env().hit_point(cursor), c.hit ? 1 : -1);
    }
}

// Free is x and y both 0: a vertical step (x 0, y not 0) is a used point, and a full envelope
// refuses a new point instead of dropping its last.
TEST(EnvelopeEditor, AFullEnvelopeWithAVerticalStepLosesNothing) {
    // Slot 5 gets x 0 with level 5, so it is a vertical step and not a free slot; every other slot
    // after point 0 is {10, i}.
    EnvPoints full = {{0, 10}};
    for (int i = 1; i < rzuiEnvelope::k_slots; i++)
        full.push_back({i == 5 ? 0 : 10, i});
    EnvScreen s;
    s.set_points(full);
    // A click between points on a full envelope starts no drag and changes no slot.
    s.move(EnvScreen::sx(25), EnvScreen::sy(120));
    s.left(true);
    EXPECT_EQ(s.set.cursor()->action(), 0) << "no drag starts";
    s.left(false);
    EXPECT_EQ(s.points(), full);

    // 30 in use: a click past the last point takes the last slot.
    EnvPoints thirty(full.begin(), full.end() - 1);
    EnvScreen t;
    t.set_points(thirty);
    t.click(EnvScreen::sx(400), EnvScreen::sy(7));
    EnvPoints want = thirty;
    // With point 0 at 0 and slot 5 at 0, the 30 points in use end at 28 * 10 = 280. A click at
    // absolute 400 therefore stores a delta of 120.
    want.push_back({400 - 280, 7});
    EXPECT_EQ(t.points(), want);
}

// Deleting point 1 from deltas 0, 100 and 50 folds its 100 into the next point, which becomes 150.
// Indexes out of range, such as 31 and -1, are refused, and so is deleting the only point left.
TEST(EnvelopeEditor, DeletingNeedsASecondPointAndClosesTheGap) {
    EnvScreen s;
    s.set_points({{0, 96}, {100, 64}, {50, 32}});
    EXPECT_TRUE(s.env().delete_point(1));
    EXPECT_EQ(s.points(3), (EnvPoints{{0, 96}, {150, 32}, {0, 0}}));
    EXPECT_TRUE(s.env().delete_point(1));
    EXPECT_FALSE(s.env().delete_point(0)) << "one point left";
    EXPECT_FALSE(s.env().delete_point(31));
    EXPECT_FALSE(s.env().delete_point(-1));
    EXPECT_EQ(s.points(2), (EnvPoints{{0, 96}, {0, 0}}));
}

// A click focuses point 1, and the mouse then leaves the map before the keys are sent. Up and down
// change the level by 1, or by 4 with shift, and left and right change the delta the same way. Tab
// moves forward and stops at the last used point; shift-tab moves back and stops at 0.
TEST(EnvelopeEditor, ArrowKeysMoveTheFocusedPointAndTabSteps) {
    EnvScreen s;
    s.set_points({{0, 96}, {100, 64}, {50, 32}});
    s.click(EnvScreen::sx(100), EnvScreen::sy(64));
    s.move(600, 440);
    int index = -1;
    ASSERT_EQ(s.focus.get(&index), rzuiPointFocus::k_envelope);
    ASSERT_EQ(index, 1);
    struct Step {
        int vk;
        bool shift;
        std::pair<int32_t, int32_t> point;
    };
    const Step steps[] = {{VK_UP, false, {100, 65}},
                          {VK_UP, true, {100, 69}},
                          {VK_DOWN, false, {100, 68}},
                          {VK_LEFT, true, {96, 68}},
                          {VK_RIGHT, false, {97, 68}}};
    for (const Step& st : steps) {
        if (st.shift) s.key(VK_SHIFT, true);
        s.key(st.vk, true);
        s.key(st.vk, false);
        if (st.shift) s.key(VK_SHIFT, false);
        EXPECT_EQ(s.points(2)[1], st.point);
    }
    s.key(VK_TAB, true);
    s.key(VK_TAB, false);
    s.focus.get(&index);
    EXPECT_EQ(index, 2);
    s.key(VK_TAB, true);
    s.key(VK_TAB, false);
    s.focus.get(&index);
    EXPECT_EQ(index, 2) << "no point after the last";
    s.key(VK_SHIFT, true);
    for (int i = 0; i < 3; i++) {
        s.key(VK_TAB, true);
        s.key(VK_TAB, false);
    }
    s.key(VK_SHIFT, false);
    s.focus.get(&index);
    EXPECT_EQ(index, 0) << "back to the first and no further";
}

// The three zoom buttons sit 48 pixels apart from x 24. The release takes effect even after the
// mouse has moved off the button. The button at (260, 110) returns to the page showing both.
TEST(EnvelopeHeader, ZoomButtonsSetTheZoomAndTheBackButtonTheOverview) {
    EnvScreen s;
    const float zooms[] = {0.1f, 0.5f, 1.0f};
    for (int i = 0; i < 3; i++) {
        s.click(24 + 48 * i + 8, 112);
        EXPECT_EQ(s.doc().envelope_zoom(), zooms[i]);
    }
    // The release acts wherever the mouse is.
    s.move(24 + 8, 112);
    s.left(true);
    s.move(300, 300);
    s.left(false);
    EXPECT_EQ(s.doc().envelope_zoom(), 0.1f);
    s.click(260, 110);
    EXPECT_EQ(s.doc().page(), WoiceEdit::k_page_both);
}

// Drags move the knob relative to where they start. From value 1, +30 pixels adds 300 and gives
// 301. At 44100 that is 301 * 44.1, truncated to 13274 samples, and a release of 1 gives 44.
TEST(ReleaseTime, TheKnobSpansOneToAThousandAndARightClickGivesOne) {
    EnvScreen s;
    const rznaPoint& release = s.unit(0).envelope_points[WoiceEdit::k_release_index];
    // The knob of value v lies at 8 + 120 + v / 10, 412.
    s.drag(128, 412, 128 + 300, 412);
    EXPECT_EQ(release.x, 1000) << "clamped above";
    s.drag(128 + 100, 412, 128 + 50, 412);
    EXPECT_EQ(release.x, 500);
    s.drag(128 + 50, 412, 0, 412);
    EXPECT_EQ(release.x, 1) << "clamped below";
    s.drag(128, 412, 128 + 30, 412);
    EXPECT_EQ(release.x, 301);
    EXPECT_EQ(s.doc().woice()->get_instance(0)->release_samples, 301 * 441 / 10) << "the tables were rebuilt";
    s.move(128 + 30, 412);
    s.right(true);
    s.right(false);
    EXPECT_EQ(release.x, 1);
    EXPECT_EQ(s.doc().woice()->get_instance(0)->release_samples, 44);
}

// ---- the map ---------------------------------------------------------------------------------------

// The level at a time by the envelope's rule, written here from the rule alone.
int64_t env_model_level(const EnvPoints& head, int64_t time) {
    int n = 1;
    while (n < static_cast<int>(head.size()) && (head[n].first != 0 || head[n].second != 0))
        n++;
    int64_t rest = time;
    int k = 0;
    while (k < n && head[k].first <= rest) {
        rest -= head[k].first;
        k++;
    }
    if (k == n) return head[n - 1].second;
    if (k == 0) return rest * head[0].second / head[0].first;
    return rest * (head[k].second - head[k - 1].second) / head[k].first + head[k - 1].second;
}

// A column is major on each multiple of 100 and minor on each multiple of 25. A row is major at 63
// mod 64 and minor at 15 mod 16. Fill picks the word drawn on or below the level line.
uint32_t env_model_grid(int j, int r, bool fill) {
    if (j % 100 == 0 || r % 64 == 63) return fill ? 0xFF53A1E1 : 0xFF004380;
    if (j % 25 == 0 || r % 16 == 15) return fill ? 0xFF3A87D6 : 0xFF004373;
    return fill ? 0xFF226ECC : 0xFF004366;
}

// Each column covers a steps: 10 at zoom 0.1, 2 at 0.5 and 1 at 1.0. Column j shows time a *
// (scroll + j), and the grid column counts pixels, not steps. For example, at 0.5 with scroll 250,
// column 0 is time 500, level 128 - 40 = 88, so the fill starts at row 80.
TEST(EnvelopeMap, TheCompositeFollowsTheLevelsAtEachZoomAndScroll) {
    const EnvPoints head = {{50, 20}, {200, 128}, {400, 64}, {1000, 0}, {3000, 100}};
    for (float zoom : {0.1f, 0.5f, 1.0f})
        for (int32_t scroll : {0, 250}) {
            SCOPED_TRACE(testing::Message() << zoom << " " << scroll);
            EnvScreen s;
            s.zoom(zoom);
            s.set_points(head);
            s.env().scroll()->set_offset(scroll);
            s.env().request_redraw();
            s.frame();
            ASSERT_EQ(s.env().scroll()->get_offset(), scroll);
            const int a = zoom == 0.1f ? 10 : zoom == 0.5f ? 2 : 1;
            EXPECT_EQ(s.env().scroll()->get_total(), 1000 / a * 10);
            const uint32_t* picture = s.env().composite();
            int wrong = 0;
            for (int j = 0; j < 512; j++) {
                const int64_t d = env_model_level(head, int64_t{a} * (scroll + j));
                const int row = std::max<int>(0, 256 - static_cast<int>(d) * 2);
                const int p = (scroll + j) % 100;
                for (int y = 0; y < 256; y++)
                    if (picture[y * 512 + j] != env_model_grid(p, y, y >= row)) wrong++;
            }
            EXPECT_EQ(wrong, 0);
        }
}

// A single point of delta 0 holds level 64 from time 0, so every column fills from row 128 down.
// Row 191 is 63 mod 64 and takes the major fill word.
TEST(EnvelopeMap, GridWordsAtNamedCellsAndTheDrawnFrame) {
    EnvScreen s;
    s.set_points({{0, 64}});
    // Level 64 is row 128: back above, fill from it down.
    const uint32_t* picture = s.env().composite();
    struct Cell {
        int j, r;
        uint32_t word;
    };
    const Cell cells[] = {{0, 0, 0xFF004380},   {1, 63, 0xFF004380},   {25, 10, 0xFF004373},
                          {1, 15, 0xFF004373},  {1, 10, 0xFF004366},   {0, 200, 0xFF53A1E1},
                          {1, 191, 0xFF53A1E1}, {50, 200, 0xFF3A87D6}, {1, 143, 0xFF3A87D6},
                          {1, 200, 0xFF226ECC}, {1, 127, 0xFF004380},  {1, 128, 0xFF226ECC}};
    for (const Cell& c : cells)
        EXPECT_EQ(picture[c.r * 512 + c.j], c.word) << c.j << "," << c.r;
    // Map cell (1, 200) appears on screen at (25, 328).
    EXPECT_EQ(s.pixel(24 + 1, 128 + 200), rztest::texel_argb(0xFF226ECC)) << "the map is put at (24, 128)";
}

// Marks are 100 pixels apart at 1.0 and 0.1, and 250 apart at 0.5; labels are counted in tenths.
// With scroll 250 at 1.0, the first mark drawn is 3 at 24 + 300 - 250 = 74.
TEST(EnvelopeMap, TimeLabelsFollowTheZoomAndTheScroll) {
    struct Case {
        float zoom;
        int32_t scroll;
        std::vector<int> x;
        std::vector<int> tenths;
    };
    const Case cases[] = {
        {1.0f, 0, {24, 124, 224, 324, 424, 524}, {0, 1, 2, 3, 4, 5}},
        {0.5f, 0, {24, 274, 524, 774, 1024, 1274}, {0, 5, 10, 15, 20, 25}},
        {0.1f, 0, {24, 124, 224, 324, 424, 524}, {0, 10, 20, 30, 40, 50}},
        {1.0f, 250, {74, 174, 274, 374, 474, 574}, {3, 4, 5, 6, 7, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.zoom << " " << c.scroll);
        EnvScreen s;
        s.zoom(c.zoom);
        s.env().scroll()->set_offset(c.scroll);
        s.logged_frame();
        std::vector<int> marks, tenths;
        for (size_t i = 0; i < s.log.calls.size(); i++) {
            const rztest::PanelDrawCall& call = s.log.calls[i];
            // Only image calls using the time-mark cell count as marks. The following calls spell
            // the label, and the point between them matches no digit, so "1", ".", "5" read as 15.
            if (call.kind != 'p' || !rztest::same_rect(call.rect, qoCell_rzv_time_mark)) continue;
            marks.push_back(static_cast<int>(call.x));
            int value = 0;
            // The tens digit, the point and the units digit follow the mark.
            for (size_t k = i + 1; k < s.log.calls.size() && k <= i + 3; k++)
                for (int d = 0; d < 10; d++)
                    if (rztest::same_rect(s.log.calls[k].rect, qoCell_rzv_time_digit(d)))
                        value = value * 10 + d;
            tenths.push_back(value);
        }
        EXPECT_EQ(marks, c.x);
        EXPECT_EQ(tenths, c.tenths);
    }
}

} // namespace
