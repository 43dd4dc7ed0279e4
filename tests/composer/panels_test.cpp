// The projector, copier and effector panels on the screen: placement and its clamps, hit tests
// with their bounds, the properties button, boxes and switches painted by a drag, the kind
// mask, effect rows opening their dialogs, close boxes, moves, and the floating-panel manager's
// order (registered, drawn back to front, hit front to back, raised).
#include <algorithm>
#include <set>

#include "composer/ui/floating.h"
#include "composer/ui/copier.h"
#include "composer/ui/effector.h"
#include "composer/ui/mouse.h"
#include "composer/ui/player_panel.h"
#include "composer/ui/projector.h"
#include "panels_fixture.h"

namespace rztest {
namespace {

// ---- the projector -------------------------------------------------------------------------------

TEST_F(PanelsTest, TheProjectorKeepsEightDotsInsideAndTheUpperLimitWins) {
    // Each case is a client size, a requested place and the place expected after clamping. The
    // projector is 208 x 116 and keeps 8 dots from every edge, so in 800 x 600 the largest place
    // is (800 - 216, 600 - 124) = (584, 476). When the client is too small, that upper limit is
    // applied after the lower one: at width 200 it gives 200 - 216 = -16 rather than 8. Huge
    // values in either direction clamp to the same bounds.
    const struct {
        float width, height, x, y, want_x, want_y;
    } cases[] = {
        {800, 600, 0, 0, 8, 8},
        {800, 600, 1000, 1000, 584, 476},
        {800, 600, 584, 476, 584, 476},
        {800, 600, 300, 200, 300, 200},
        {200, 600, 50, 50, -16, 50},
        {200, 100, 0, 0, -16, -24},
        {800, 600, -1e30f, 1e30f, 8, 476},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " at " << c.x << "," << c.y);
        const qoFRect client{0, 0, c.width, c.height};
        if_Projector_SetRect(&client);
        if_Projector_Move(c.x, c.y);
        EXPECT_EQ(position(k_projector).x, c.want_x);
        EXPECT_EQ(position(k_projector).y, c.want_y);
        // The rect follows the clamped position and keeps the fixed 208 x 116 size.
        EXPECT_TRUE(same(if_Projector_GetRect(), {c.want_x, c.want_y, c.want_x + 208, c.want_y + 116}));
    }
    // A smaller client places a panel that was inside the larger one.
    const qoFRect wide{0, 0, 800, 600}, narrow{0, 0, 400, 300};
    if_Projector_SetRect(&wide);
    if_Projector_Move(500, 400);
    // Shrinking the client re-clamps a panel that is already placed, with no move call: (500, 400)
    // becomes (184, 176).
    if_Projector_SetRect(&narrow);
    EXPECT_EQ(position(k_projector).x, 400 - 216);
    EXPECT_EQ(position(k_projector).y, 300 - 124);
}

// With the projector at (100, 100), the button opens only when the pointer is strictly inside 276
// < x < 292 and 188 < y < 204. The edges themselves are misses.
TEST_F(PanelsTest, ThePropertiesButtonTakesClicksStrictlyInside) {
    place(k_projector, 100, 100);
    const struct {
        float x, y;
        bool opens;
    } cases[] = {
        {276, 196, false}, {277, 196, true}, {291, 196, true}, {292, 196, false},
        {284, 188, false}, {284, 189, true}, {284, 203, true}, {284, 204, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        opened.clear();
        // A scripted answer is queued only when the dialog should open. A miss therefore leaves
        // opened empty, and no answer is left over for the next case.
        if (c.opens) script("DLG_PROJECT", 0);
        EXPECT_EQ(if_Projector_ClickOption(c.x, c.y), c.opens);
        EXPECT_EQ(opened.size(), c.opens ? 1u : 0u);
    }
    show(k_projector, false);
    EXPECT_FALSE(if_Projector_ClickOption(284, 196));
    EXPECT_TRUE(opened.empty());
}

// The user changes the tempo in the properties the button opened, or thinks better of it.
TEST_F(PanelsTest, APressOnThePropertiesButtonOpensThemAndLeavesNothingHeld) {
    // The control id of the tempo field in DLG_PROJECT, read and typed into by the script below.
    constexpr int k_tempo_field = 1011;
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok);
        place(k_projector, 100, 100);
        // The dialog must show "120", so the tempo is reset on each pass; the confirming pass
        // changes it to 90.
        song()->master->set_beat(4, 120.0f, 480);
        mark_.clear();
        opened.clear();
        std::u16string shown;
        // The callback records what the field showed and then types 90. Only an answer of 1 keeps
        // that edit.
        script("DLG_PROJECT", ok ? 1 : 0, [&](rzpWindow* d) {
            shown = text_of(d, k_tempo_field);
            ASSERT_TRUE(rzp_window_set_text(rzp_dlg_item(d, k_tempo_field), u"90"));
        });
        left_down(284, 196);
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0].name, "DLG_PROJECT");
        EXPECT_EQ(shown, u"120");
        EXPECT_EQ(song()->master->get_tempo(), ok ? 90.0f : 120.0f);
        // The fixture's mark is set only when the dialog was confirmed.
        EXPECT_EQ(mark_.is_set(), ok);
        EXPECT_TRUE(mouse().idle());
        EXPECT_TRUE(input_clear());
        // The release the dialog took never comes; the next frames move nothing.
        at(400, 300);
        EXPECT_EQ(position(k_projector).x, 100);
        EXPECT_EQ(position(k_projector).y, 100);
        // Releases the button so the next pass starts from rest.
        left_up(400, 300);
    }
}

// Each close box covers [w - 16, w) by [0, 16) from the panel's top left, where w is the panel
// width. For example, for the projector at (100, 100) that is offsets 192 to 207 inclusive; 191
// and 208 miss, and so does y offset 16.
TEST_F(PanelsTest, CloseBoxesIncludeTheirStartAndExcludeTheirEnd) {
    struct Case {
        const PanelOps* panel;
        float dx, dy;
        bool hides;
    };
    // Each panel at (100, 100); the close boxes are 16 dots square at the top right.
    const Case cases[] = {
        {&k_projector, 192, 0, true},  {&k_projector, 207, 15, true},  {&k_projector, 191, 5, false},
        {&k_projector, 208, 5, false}, {&k_projector, 200, 16, false}, {&k_copier, 104, 0, true},
        {&k_copier, 119, 15, true},    {&k_copier, 103, 5, false},     {&k_copier, 110, 16, false},
        {&k_effector, 256, 0, true},   {&k_effector, 271, 15, true},   {&k_effector, 255, 5, false},
        {&k_effector, 264, 16, false},
    };
    // Each panel's close test both reports the hit and hides the panel, so one lambda serves every
    // panel.
    auto hit = [](const PanelOps* p, float x, float y) {
        if (p == &k_projector) return if_Projector_IsHitClose(x, y);
        if (p == &k_copier) return if_Copier_HitClose(x, y);
        return if_Effector_HitClose(x, y);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.panel->name << " +" << c.dx << ",+" << c.dy);
        place(*c.panel, 100, 100);
        EXPECT_EQ(hit(c.panel, 100 + c.dx, 100 + c.dy), c.hides);
        EXPECT_EQ(c.panel->visible(), !c.hides);
        // A hidden panel's box hides nothing more.
        if (c.hides) {
            // A box that is already hidden takes no hit, so the second call returns false.
            EXPECT_FALSE(hit(c.panel, 100 + c.dx, 100 + c.dy));
        }
    }
}

TEST_F(PanelsTest, PressingACloseBoxHidesThePanelWhereverThePointerGoesUntilTheRelease) {
    const struct {
        const PanelOps* panel;
        float dx;
    } cases[] = {{&k_projector, 200}, {&k_copier, 110}, {&k_effector, 264}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.panel->name);
        // All three panels are hidden first, so only the panel under test can take the press.
        for (const PanelOps* p : {&k_projector, &k_copier, &k_effector})
            show(*p, false);
        place(*c.panel, 100, 100);
        // Offset y 8 lies within the 16-dot close box of each panel.
        left_down(100 + c.dx, 108);
        EXPECT_FALSE(c.panel->visible());
        at(300, 300);
        at(20, 500);
        left_up(20, 500);
        EXPECT_TRUE(mouse().idle());
        // The pointer was dragged away with the button held, but the position is unchanged: a
        // close-box press starts no move.
        EXPECT_EQ(position(*c.panel).x, 100);
        EXPECT_EQ(position(*c.panel).y, 100);
        EXPECT_FALSE(c.panel->visible());
    }
}

TEST_F(PanelsTest, APanelDraggedByItsBodyFollowsThePointerAndStaysInside) {
    const struct {
        const PanelOps* panel;
        float grab_dx, grab_dy;
    } cases[] = {{&k_projector, 40, 60}, {&k_copier, 60, 10}, {&k_effector, 20, 20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.panel->name);
        place(*c.panel, 100, 100);
        c.panel->move(100, 100);
        // The grab offset is kept for the whole drag. The pointer at 150 + grab_dx puts the panel
        // at x = 150.
        left_down(100 + c.grab_dx, 100 + c.grab_dy);
        EXPECT_FALSE(mouse().idle());
        at(150 + c.grab_dx, 130 + c.grab_dy);
        EXPECT_EQ(position(*c.panel).x, 150);
        EXPECT_EQ(position(*c.panel).y, 130);
        // Past the client's top left it stops 8 dots inside.
        at(c.grab_dx - 50, c.grab_dy - 50);
        EXPECT_EQ(position(*c.panel).x, 8);
        EXPECT_EQ(position(*c.panel).y, 8);
        // The release itself also moves the panel, to (120, 110).
        left_up(120 + c.grab_dx, 110 + c.grab_dy);
        EXPECT_TRUE(mouse().idle());
        EXPECT_EQ(position(*c.panel).x, 120);
        EXPECT_EQ(position(*c.panel).y, 110);
        show(*c.panel, false);
    }
}

TEST_F(PanelsTest, AHiddenPanelTakesNoPointerAndAShownOneTakesItWithoutAPress) {
    for (const PanelOps* p : {&k_projector, &k_copier, &k_effector}) {
        SCOPED_TRACE(p->name);
        for (const PanelOps* q : {&k_projector, &k_copier, &k_effector})
            show(*q, false);
        p->move(300, 300);
        // (320, 340) is offset (20, 40) from the panel's corner, which lies inside each of the
        // three panels.
        at(320, 340);
        EXPECT_NE(mouse().area, MOUSE_PROJECTOR);
        EXPECT_NE(mouse().area, MOUSE_COPIER);
        EXPECT_NE(mouse().area, MOUSE_EFFECTOR);
        show(*p);
        // Once the panel is shown, hovering alone claims the mouse area and leaves it idle, with
        // no press needed.
        at(320, 340);
        const MouseArea want = p == &k_projector ? MOUSE_PROJECTOR
                               : p == &k_copier  ? MOUSE_COPIER
                                                 : MOUSE_EFFECTOR;
        EXPECT_EQ(mouse().area, want);
        EXPECT_TRUE(mouse().idle());
    }
}

// ---- the copier ---------------------------------------------------------------------------------

// Client y of box i of the copier at (100, 100), a few dots into it.
float box_y(int i) {
    // Boxes are 12 dots tall and start 24 below the copier's top. For example, box 0 gives 129 and
    // box 8 gives 225.
    return 100 + 24 + 12.0f * static_cast<float>(i) + 5;
}

// From the cases, boxes 0 to 7 give kinds 1, 2, 3, 15, 5, 6, 12 and 13, and box 8 gives both 4 and
// 14. For example, boxes {0, 8} give {1, 4, 14}. Kinds 0 and 7 to 11 never appear.
TEST_F(PanelsTest, TheKindMaskHoldsTheKindsOfTheTickedBoxes) {
    const struct {
        std::set<int> boxes;
        std::set<int> kinds;
    } cases[] = {
        {{0, 1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 12, 13, 14, 15}},
        {{0, 8}, {1, 4, 14}},
        {{}, {}},
        {{3}, {15}},
        {{2}, {3}},
        {{6, 7}, {12, 13}},
        {{1, 4, 5}, {2, 5, 6}},
    };
    place(k_copier, 100, 100);
    for (const auto& c : cases) {
        if_Copier_CheckAll();
        // All boxes are ticked, and then every box outside the set is hit once. Each hit reports
        // the new state 0.
        for (int i = 0; i < if_Copier_boxes; ++i) {
            if (c.boxes.count(i)) continue;
            int state = -1;
            ASSERT_TRUE(if_Copier_HitBox(120, box_y(i), &state));
            EXPECT_EQ(state, 0);
        }
        const uint8_t* mask = if_Copier_GetKindMask();
        // The mask holds one byte per kind, 1 or 0, for kinds 0 to 15.
        for (int kind = 0; kind < 16; ++kind)
            EXPECT_EQ(mask[kind], c.kinds.count(kind) ? 1 : 0) << "kind " << kind;
    }
}

// Box squares span x 116 to 127 and are 12 dots tall from y 124. Box 8 ends at 231, so 232 and 123
// miss, as do x 115 and 128.
TEST_F(PanelsTest, CopierBoxesAreHitInsideTheirSquaresOnly) {
    place(k_copier, 100, 100);
    const struct {
        float x, y;
        int box;
    } cases[] = {
        {116, 124, 0}, {127, 135, 0}, {115, 130, -1}, {128, 130, -1},
        {120, 136, 1}, {120, 231, 8}, {120, 232, -1}, {120, 123, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        if_Copier_CheckAll();
        int state = -1;
        EXPECT_EQ(if_Copier_HitBox(c.x, c.y, &state), c.box >= 0);
        // Bit i of the flags is box i. A hit clears only the hit box's bit; a miss leaves all nine
        // bits set.
        for (int i = 0; i < if_Copier_boxes; ++i)
            EXPECT_EQ((if_Copier_GetFlags() >> i) & 1u, i == c.box ? 0u : 1u) << "box " << i;
    }
    show(k_copier, false);
    EXPECT_FALSE(if_Copier_HitBox(120, box_y(0), nullptr));
    // A hidden copier takes neither a hit nor a paint.
    EXPECT_FALSE(if_Copier_PaintBox(120, box_y(0), 0));
}

// Pressing box 2 unticks it, and dragging over boxes 3 to 6 paints them unticked too. The result
// is bits 2 to 6 cleared, which is 0x1F << 2.
TEST_F(PanelsTest, ADragFromABoxPaintsTheOthersWithItsNewState) {
    place(k_copier, 100, 100);
    if_Copier_CheckAll();
    left_down(120, box_y(2));
    for (int i = 3; i <= 6; ++i)
        at(120, box_y(i));
    // Off the boxes nothing more is painted, and the panel does not move.
    at(300, box_y(8));
    left_up(300, box_y(8));
    EXPECT_EQ(if_Copier_GetFlags() & 0x1FF, 0x1FFu & ~(0x1Fu << 2));
    EXPECT_EQ(position(k_copier).x, 100);
    // Pressing an unticked box ticks it, and the drag ticks those it passes.
    left_down(120, box_y(4));
    at(120, box_y(5));
    at(120, box_y(3));
    left_up(120, box_y(3));
    EXPECT_EQ(if_Copier_GetFlags() & 0x1FF, 0x1FFu & ~(1u << 2) & ~(1u << 6));
}

TEST_F(PanelsTest, TheCopierIsPlacedInsideTheClient) {
    const qoFRect client{0, 0, 640, 480};
    // The copier is 120 x 140 and keeps 8 dots from the edges. In a 640 x 480 client the largest
    // place is (512, 332), and (2, 3) clamps to (8, 8).
    if_Copier_SetRect(&client);
    const struct {
        float x, y, want_x, want_y;
    } cases[] = {{600, 400, 512, 332}, {2, 3, 8, 8}, {100, 200, 100, 200}};
    for (const auto& c : cases) {
        if_Copier_Move(c.x, c.y);
        EXPECT_EQ(position(k_copier).x, c.want_x);
        EXPECT_EQ(position(k_copier).y, c.want_y);
        EXPECT_TRUE(same(if_Copier_GetRect(), {c.want_x, c.want_y, c.want_x + 120, c.want_y + 140}));
    }
}

// ---- the effector -------------------------------------------------------------------------------

// Client y of row r of the effector at (100, 100), a few dots into it.
float row_at(int r) {
    // Rows 1 to 4 are 16 tall from offset 32, and rows 5 and 6 start at offset 108. For example,
    // row 1 gives 137, row 4 gives 185 and row 6 gives 229.
    return 100 + (r <= 4 ? 32 + 16.0f * static_cast<float>(r - 1) : 108 + 16.0f * static_cast<float>(r - 5)) +
           5;
}

// Rows take x offsets 72 to 255 and switches take x offsets 56 to 71. Rows 1 to 4 fill y offsets
// 32 to 95 and rows 5 and 6 fill 108 to 139. The gap from 96 to 107 belongs to no row, so (200,
// 196) gives 0.
TEST_F(PanelsTest, EffectorRowsAndSwitchesLieInTheirBands) {
    place(k_effector, 100, 100);
    const struct {
        float x, y;
        int row, switch_row;
    } cases[] = {
        {172, 132, 1, 0}, {355, 147, 1, 0}, {356, 140, 0, 0}, {171, 140, 0, 1}, {156, 140, 0, 1},
        {155, 140, 0, 0}, {200, 131, 0, 0}, {200, 148, 2, 0}, {200, 195, 4, 0}, {200, 196, 0, 0},
        {200, 207, 0, 0}, {200, 208, 5, 0}, {160, 239, 0, 6}, {200, 240, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(if_Effector_RowAt(c.x, c.y), c.row);
        EXPECT_EQ(if_Effector_SwitchRowAt(c.x, c.y), c.switch_row);
    }
    // A hidden effector reports no row and no switch.
    show(k_effector, false);
    EXPECT_EQ(if_Effector_RowAt(200, row_at(1)), 0);
    EXPECT_EQ(if_Effector_SwitchRowAt(160, row_at(1)), 0);
}

// Each row's dialog shows its effect's setting (delay frequency 4.0, overdrive cut 50.0) or a
// new one's (3.3, 90.0); cancelled, it changes nothing.
TEST_F(PanelsTest, ARowOpensItsEffectsDialogOrOneForANewEffect) {
    // The control ids of the delay frequency field and the overdrive cut field in their dialogs.
    constexpr int k_freq_field = 1025, k_cut_field = 1140;
    // One delay with frequency 4.0, so row 1 shows its setting and rows 2 to 4 are new slots.
    ASSERT_TRUE(song()->delay_add(0, 4.0f, 33.0f, 1));
    place(k_effector, 100, 100);
    const struct {
        int row;
        bool overdrive_exists;
        const char* dialog;
        const char16_t* shown;
    } cases[] = {
        {1, false, "DLG_DELAY", u"4.0"},      {2, false, "DLG_DELAY", u"3.3"},
        {3, false, "DLG_DELAY", u"3.3"},      {4, false, "DLG_DELAY", u"3.3"},
        {5, false, "DLG_OVERDRIVE", u"90.0"}, {6, false, "DLG_OVERDRIVE", u"90.0"},
        {5, true, "DLG_OVERDRIVE", u"50.0"},  {6, true, "DLG_OVERDRIVE", u"90.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        // The overdrive is added once, at the first case that needs it, and kept for the rest.
        // This is why the cases with an existing overdrive come last.
        if (c.overdrive_exists && song()->overdrive_num() == 0) {
            ASSERT_TRUE(song()->overdrive_add(50, 2, 0));
        }
        opened.clear();
        std::u16string shown;
        const int field = std::string(c.dialog) == "DLG_DELAY" ? k_freq_field : k_cut_field;
        // An answer of 0 cancels the dialog, after the callback has read the field the case
        // checks.
        script(c.dialog, 0, [&](rzpWindow* d) { shown = text_of(d, field); });
        left_down(200, row_at(c.row));
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0].name, c.dialog);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(song()->delay_num(), 1);
        EXPECT_FALSE(mark_.is_set());
        // The dialog took the release: nothing is held and no drag runs.
        EXPECT_TRUE(input_clear());
        EXPECT_TRUE(mouse().idle());
        at(260, 300);
        EXPECT_EQ(position(k_effector).x, 100);
        left_up(260, 300);
    }
    // Outside the rows nothing opens.
    opened.clear();
    // row_at(4) + 12 is y offset 97, in the gap between rows 4 and 5.
    EXPECT_FALSE(if_Effector_Click(200, row_at(4) + 12));
    EXPECT_TRUE(opened.empty());
}

// With one delay, row 3 is a new delay's: confirmed, the song has two, the first kept.
TEST_F(PanelsTest, ANewEffectsRowConfirmedAddsThatEffect) {
    ASSERT_TRUE(song()->delay_add(0, 4.0f, 33.0f, 1));
    place(k_effector, 100, 100);
    script("DLG_DELAY", 1);
    // Row 3 is the first empty delay slot. Once confirmed, the new delay goes to index 1 with the
    // default 3.3.
    left_down(200, row_at(3));
    left_up(200, row_at(3));
    ASSERT_EQ(song()->delay_num(), 2);
    EXPECT_EQ(song()->delay_get(0)->get_freq(), 4.0f);
    EXPECT_EQ(song()->delay_get(1)->get_freq(), 3.3f);
    EXPECT_TRUE(mark_.is_set());
    script("DLG_OVERDRIVE", 1);
    // With no overdrive present, row 6 is a new overdrive's row, and confirming it adds one.
    left_down(200, row_at(6));
    left_up(200, row_at(6));
    EXPECT_EQ(song()->overdrive_num(), 1);
    EXPECT_TRUE(input_clear());
    EXPECT_TRUE(mouse().idle());
}

TEST_F(PanelsTest, APressOnASwitchFlipsItsEffectAndTheDragPaintsTheOthers) {
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(song()->delay_add(0, 4.0f, 33.0f, i));
    ASSERT_TRUE(song()->overdrive_add(90, 2, 0));
    place(k_effector, 100, 100);
    auto played = [&] {
        std::string s;
        for (int i = 0; i < song()->delay_num(); ++i)
            s += song()->delay_get(i)->is_played() ? '1' : '0';
        s += '/';
        s += song()->overdrive_get(0)->is_played() ? '1' : '0';
        return s;
    };
    EXPECT_EQ(played(), "111/1");
    // The press flips delay 0 off. That new state, off, is then painted onto each existing effect
    // the drag passes.
    left_down(160, row_at(1));
    EXPECT_EQ(played(), "011/1");
    at(160, row_at(2));
    at(160, row_at(3));
    // The empty fourth slot and the overdrive row: only existing effects are painted.
    at(160, row_at(4));
    at(160, row_at(5));
    left_up(160, row_at(5));
    // Rows 2, 3 and 5 were painted off, and the empty row 4 was skipped, giving "000/0".
    EXPECT_EQ(played(), "000/0");
    EXPECT_EQ(position(k_effector).x, 100);
    // Pressing again turns it back on; the right button ends the painting.
    left_down(160, row_at(2));
    EXPECT_EQ(played(), "010/0");
    // The right button ends the painting and leaves the mouse idle. After input_reset, passing row
    // 3 changes nothing.
    right_down(160, row_at(2));
    EXPECT_TRUE(mouse().idle());
    input_reset();
    at(160, row_at(3));
    EXPECT_EQ(played(), "010/0");
    // A switch of an empty slot moves the panel.
    left_down(160, row_at(4));
    at(180, row_at(4) + 10);
    left_up(180, row_at(4) + 10);
    EXPECT_EQ(position(k_effector).x, 120);
    EXPECT_EQ(position(k_effector).y, 110);
}

TEST_F(PanelsTest, WhileASongPlaysTheSwitchesChangeNothingTheAudioThreadReads) {
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(song()->delay_add(0, 4.0f, 33.0f, i));
    ASSERT_TRUE(song()->overdrive_add(90, 2, 0));
    place(k_effector, 100, 100);
    start_playing();
    for (const int row : {1, 2, 5}) {
        SCOPED_TRACE(row);
        left_down(160, row_at(row));
        // Row 5 drags onto row 1 and the others onto the next row, so every drag crosses another
        // existing effect's switch.
        at(160, row_at(row == 5 ? 1 : row + 1));
        at(190, row_at(row) + 30);
        left_up(190, row_at(row) + 30);
        EXPECT_TRUE(song()->delay_get(0)->is_played());
        EXPECT_TRUE(song()->delay_get(1)->is_played());
        EXPECT_TRUE(song()->overdrive_get(0)->is_played());
        // Nor does the press on a switch become a move.
        EXPECT_EQ(position(k_effector).x, 100);
        EXPECT_EQ(position(k_effector).y, 100);
    }
    bool state = false;
    // During playback the switch reports no hit, and painting leaves delay 0 playing.
    EXPECT_FALSE(if_Effector_HitSwitch(160, row_at(1), &state));
    if_Effector_PaintSwitch(160, row_at(1), false);
    EXPECT_TRUE(song()->delay_get(0)->is_played());
}

TEST_F(PanelsTest, TheHoveredRowIsForgottenAtEachFrameUnlessThePointerIsOnIt) {
    place(k_effector, 100, 100);
    at(200, row_at(2));
    EXPECT_EQ(if_Effector_GetHoveredRow(), 2);
    at(200, row_at(6));
    EXPECT_EQ(if_Effector_GetHoveredRow(), 6);
    at(600, 580);
    EXPECT_EQ(if_Effector_GetHoveredRow(), 0);
    // x 160 is offset 60, in the switch column, which is no row.
    at(160, row_at(2)); // on the switch: no row
    EXPECT_EQ(if_Effector_GetHoveredRow(), 0);
}

// ---- the floating-panel manager -------------------------------------------------------------------

TEST_F(PanelsTest, ThePanelsRegisterInOrderAndAShownOneComesToTheFront) {
    // The four panels take the slots in this order; a fifth registration into the full table
    // returns nullptr.
    const FloatingPut order[] = {if_Copier_Put, if_Player_Put, if_Projector_Put, if_Effector_Put};
    for (int i = 0; i < if_Floating_slots; ++i) {
        ASSERT_NE(if_Floating_Slot(i), nullptr);
        EXPECT_EQ(if_Floating_Slot(i)->put, order[i]) << i;
    }
    // Full: a fifth fails.
    EXPECT_EQ(if_Floating_Register(if_Copier_Put, if_Copier_Action), nullptr);
    // Showing the projector (slot 2) gives the order 2, 0, 1, 3.
    show(k_projector, false);
    // Showing the projector moves it from slot 2 to slot 0, and the panels before it shift down
    // one slot, keeping their order.
    show(k_projector);
    const FloatingPut raised[] = {if_Projector_Put, if_Copier_Put, if_Player_Put, if_Effector_Put};
    for (int i = 0; i < if_Floating_slots; ++i)
        EXPECT_EQ(if_Floating_Slot(i)->put, raised[i]) << i;
    // Hiding does not move it back.
    show(k_projector, false);
    // Hiding leaves the projector at the front.
    EXPECT_EQ(if_Floating_Slot(0)->put, if_Projector_Put);
}

TEST_F(PanelsTest, OverlappingPanelsGiveAPressToTheFrontOneWhichThenComesToTheFront) {
    // The copier (front) over the effector at the same place.
    place(k_effector, 100, 100);
    place(k_copier, 100, 100);
    // The copier is raised until it holds slot 0, so it is on top of the effector.
    while (if_Floating_Slot(0)->put != if_Copier_Put)
        if_Copier_Raise();
    at(150, 110);
    EXPECT_EQ(mouse().area, MOUSE_COPIER);
    // Beside the copier only the effector lies there.
    left_down(300, 110);
    EXPECT_EQ(mouse().area, MOUSE_EFFECTOR);
    EXPECT_EQ(if_Floating_Slot(0)->put, if_Effector_Put);
    left_up(300, 110);
    at(150, 110);
    // The effector now holds slot 0, so it takes the point that the copier took before.
    EXPECT_EQ(mouse().area, MOUSE_EFFECTOR);
}

} // namespace
} // namespace rztest
