// The top bar's widgets and the scale panel: where the strip puts them, the panel switch bar's
// exclusive bounds and darkened buttons, the comment button's dialog (playback stopped first,
// the title marked only when confirmed, nothing left held), the zoom and division buttons with
// their list popups chosen on the release, and the zoom's steps.
#include "composer/ui/ruler.h"
#include "composer/ui/copier.h"
#include "composer/ui/effector.h"
#include "composer/ui/floating.h"
#include "composer/ui/mouse.h"
#include "composer/ui/player_panel.h"
#include "composer/ui/projector.h"
#include "composer/ui/scale.h"
#include "composer/ui/top_bar.h"
#include "engine/text.h"
#include "framework/ui/sheet_cells.h"
#include "panels_fixture.h"

namespace rztest {
namespace {

// ---- where the strip puts the widgets -------------------------------------------------------------

TEST_F(ScreenTest, TheStripIsAnchoredToTheClientsRightEdge) {
    // Each width opens a client of that width, and the expected base is the width minus 472, so
    // the strip is 472 dots wide and hugs the right edge: 640 gives 168, 1280 gives 808, and at
    // 472 it starts at the left edge.
    empty_song(1, 4);
    const struct {
        int width;
        float base;
    } cases[] = {{640, 168}, {800, 328}, {472, 0}, {1280, 808}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        open(c.width, 480);
        frame();
        // Finds the first image draw on surface 52 cut from the given cell and reports whether it
        // landed at (x, y). A cell never drawn counts as misplaced, and a later draw of the same
        // cell is not looked at.
        auto put_at = [&](int surface, const qoFRect& cell, float x, float y) {
            for (const DrawCall& d : log_.calls)
                if (d.kind == 'p' && d.surface == surface && same(d.rect, cell)) return d.x == x && d.y == y;
            return false;
        };
        EXPECT_TRUE(put_at(52, qoCell_rzk_switch_bar, c.base, 0));
        EXPECT_TRUE(put_at(52, qoCell_rzk_comment_button, c.base, 24));
        // The scale panel's two halves sit 112 dots apart and the emblem another 112 past the
        // right half, all on the strip's second row at y 24.
        EXPECT_TRUE(put_at(52, qoCell_rzk_scale_left, c.base + 136, 24));
        EXPECT_TRUE(put_at(52, qoCell_rzk_scale_right, c.base + 248, 24));
        EXPECT_TRUE(put_at(52, qoCell_rzk_emblem, c.base + 360, 24));
        float x = 0, y = 0;
        if_Comment_GetPosition(&x, &y);
        EXPECT_EQ(x, c.base);
        EXPECT_EQ(y, 24);
        if_Scale_GetPosition(&x, &y);
        EXPECT_EQ(x, c.base + 136);
        EXPECT_EQ(y, 24);
        // The switch bar's bounds run from the base to the client's right edge and cover rows 0 to
        // 24, the band its image is drawn in.
        EXPECT_TRUE(same(if_PanelSwitch_GetRect(), {c.base, 0, static_cast<float>(c.width), 24}));
        if_Interface_Release();
    }
}

// At 640 dots the base is 168. Each darkened button is drawn at the base plus its cell's left, on
// row 0, over the button of a hidden panel.
TEST_F(ScreenTest, HiddenPanelsButtonsAreDarkenedAndTheCommentMarkShowsAComment) {
    empty_song(1, 4);
    open(640, 480);
    // The player is shown, the others hidden (their defaults).
    if (!if_Player_IsVisible()) if_Player_Toggle();
    frame();
    std::vector<DrawCall> dark, marks;
    for (const DrawCall& d : log_.calls) {
        // Any piece cut from image rows 24 to 48 counts as a darkened button, so with only the
        // player shown there must be exactly three.
        if (d.kind == 'p' && d.surface == 52 && d.rect.top == 24 && d.rect.bottom == 48) dark.push_back(d);
        if (d.kind == 'p' && d.surface == 52 && same(d.rect, qoCell_rzk_comment_mark)) marks.push_back(d);
    }
    ASSERT_EQ(dark.size(), 3u);
    // The projector's, effector's and copier's cells, left to right. The player's cell, 16 to 104,
    // appears only once the player is hidden too.
    const qoFRect cells[] = {{112, 24, 208, 48}, {216, 24, 320, 48}, {328, 24, 448, 48}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(same(dark[i].rect, cells[i])) << i;
        EXPECT_EQ(dark[i].x, 168 + cells[i].left) << i;
        EXPECT_EQ(dark[i].y, 0) << i;
    }
    EXPECT_TRUE(marks.empty());
    // A five-byte comment makes the mark appear. Hiding the player as well leaves all four buttons
    // darkened.
    ASSERT_TRUE(service_->text->set_comment("words", 5));
    if_Player_Toggle();
    frame();
    // marks is not cleared, because the first frame drew none, so the single entry expected below
    // comes from this frame.
    dark.clear();
    for (const DrawCall& d : log_.calls) {
        if (d.kind == 'p' && d.surface == 52 && d.rect.top == 24 && d.rect.bottom == 48) dark.push_back(d);
        if (d.kind == 'p' && d.surface == 52 && same(d.rect, qoCell_rzk_comment_mark)) marks.push_back(d);
    }
    EXPECT_EQ(dark.size(), 4u);
    // Darkened cells come in bar order, so the player's is first.
    EXPECT_TRUE(same(dark[0].rect, {16, 24, 104, 48}));
    ASSERT_EQ(marks.size(), 1u);
    // The mark lands 24 dots right of the base, on row 24, the comment button's row.
    EXPECT_EQ(marks[0].x, 168 + 24);
    EXPECT_EQ(marks[0].y, 24);
}

// At 640 dots the scale panel's origin is 168 + 136 = 304. Each mark is a 24 by 8 piece cut from
// list rows 16 dots apart, so division index 9 cuts rows 240 to 248. The zoom mark is drawn 48
// dots into the panel, the division mark 160, both at y 32.
TEST_F(ScreenTest, TheScalePanelShowsItsMarksCutFromTheListRows) {
    empty_song(1, 4);
    open(640, 480);
    // The first rows of both lists, the division list's last row 9 with the zoom's last row 3, and
    // one pair between.
    for (const auto& [division, zoom] : {std::pair{0, 0}, {9, 3}, {5, 2}}) {
        SCOPED_TRACE(testing::Message() << division << "/" << zoom);
        if_Scale_SetDivideIndex(division);
        if_Scale_SetZoomIndex(zoom);
        frame();
        bool zoom_mark = false, division_mark = false;
        const float z = 16.0f * static_cast<float>(zoom), d = 16.0f * static_cast<float>(division);
        for (const DrawCall& c : log_.calls) {
            if (c.kind != 'p' || c.surface != 52) continue;
            // A mark counts only if both its cut and its place match. A match in any draw call of
            // the frame keeps the flag set.
            zoom_mark =
                zoom_mark || (same(c.rect, {408, 96 + z, 432, 104 + z}) && c.x == 304 + 48 && c.y == 32);
            division_mark =
                division_mark || (same(c.rect, {296, 96 + d, 320, 104 + d}) && c.x == 304 + 160 && c.y == 32);
        }
        EXPECT_TRUE(zoom_mark);
        EXPECT_TRUE(division_mark);
    }
}

// ---- the panel switch bar ---------------------------------------------------------------------------

TEST_F(PanelsTest, SwitchButtonsTakeClicksStrictlyInsideTheirBounds) {
    // The strip's base at 800 dots is 328.
    const struct {
        // Each case names the panel whose visibility a click at (x, y) must flip, or nullptr where
        // the click must hit no button. The buttons' cells run 16-104, 112-208, 216-320 and
        // 328-448 from the base, with the clickable band between rows 4 and 20. Every edge is
        // excluded: 17 and 103 hit the player, while 16, 104, row 4 and row 20 miss.
        const char* what;
        float x, y;
        bool (*visible)();
    } cases[] = {
        {"player's left", 328 + 16, 12, nullptr},
        {"player", 328 + 17, 12, if_Player_IsVisible},
        {"player", 328 + 103, 12, if_Player_IsVisible},
        {"player's right", 328 + 104, 12, nullptr},
        {"top", 328 + 50, 4, nullptr},
        {"below the top", 328 + 50, 5, if_Player_IsVisible},
        {"above the bottom", 328 + 50, 19, if_Player_IsVisible},
        {"bottom", 328 + 50, 20, nullptr},
        {"projector", 328 + 113, 12, if_Projector_IsVisible},
        {"projector's right", 328 + 208, 12, nullptr},
        {"effector", 328 + 217, 12, if_Effector_IsVisible},
        {"effector's right", 328 + 319, 12, if_Effector_IsVisible},
        {"copier", 328 + 329, 12, if_Copier_IsVisible},
        {"copier's right", 328 + 448, 12, nullptr},
        {"between", 328 + 108, 12, nullptr},
    };
    bool (*const all[])() = {if_Player_IsVisible, if_Projector_IsVisible, if_Effector_IsVisible,
                             if_Copier_IsVisible};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.what << " " << c.x << "," << c.y);
        // Every panel's visibility is taken before the click, so the check can require that only
        // the hit panel flipped.
        bool before[4];
        for (int i = 0; i < 4; ++i)
            before[i] = all[i]();
        EXPECT_EQ(if_PanelSwitch_Click(c.x, c.y), c.visible != nullptr);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(all[i](), all[i] == c.visible ? !before[i] : before[i]) << i;
    }
}

TEST_F(PanelsTest, APressOnASwitchButtonTogglesItsPanelOnceAndBringsItToTheFront) {
    // The copier is hidden first, so the press must show it.
    show(k_copier, false);
    left_down(328 + 400, 12);
    EXPECT_TRUE(if_Copier_IsVisible());
    // The press is handled at once: the mouse records the switch-bar area but is left idle.
    EXPECT_EQ(mouse().area, MOUSE_PANEL_SWITCH);
    EXPECT_TRUE(mouse().idle());
    // Showing the panel puts it in front, so slot 0 now holds the copier's put function.
    EXPECT_EQ(if_Floating_Slot(0)->put, if_Copier_Put);
    at(328 + 400, 12);
    // Moving and releasing on the same button does not toggle a second time. Only the next full
    // click hides the copier again.
    left_up(328 + 400, 12);
    EXPECT_TRUE(if_Copier_IsVisible());
    left_click(328 + 400, 12);
    EXPECT_FALSE(if_Copier_IsVisible());
}

// ---- the scale panel --------------------------------------------------------------------------------

TEST_F(PanelsTest, ZoomStepsStopAtTheTablesEnds) {
    // Each case sets the zoom index, steps once in or out and expects the new index. The index
    // stays within 0 to 3: 3 stepped in stays 3, 0 stepped out stays 0, and 1 stepped in goes to
    // 2.
    const struct {
        int from;
        bool in;
        int to;
    } cases[] = {{3, true, 3}, {0, false, 0}, {1, true, 2}, {1, false, 0}, {2, true, 3}, {3, false, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << (c.in ? " in" : " out"));
        if_Scale_SetZoomIndex(c.from);
        if_Scale_StepZoom(c.in);
        EXPECT_EQ(if_Scale_GetZoomIndex(), c.to);
        // The ruler's beat width follows the index through the zoom table on every step, the
        // clamped ones included.
        EXPECT_EQ(if_Ruler_GetBeatWidth(), if_Scale_zoom_table[c.to]);
    }
    // Negative indexes change nothing.
    if_Scale_SetZoomIndex(-1);
    if_Scale_SetDivideIndex(-1);
    // The last case left zoom at 2, and the division index still holds its starting 3, so both
    // negative sets were ignored.
    EXPECT_EQ(if_Scale_GetZoomIndex(), 2);
    EXPECT_EQ(if_Scale_GetDivideIndex(), 3);
}

// The scale panel's origin at 800 dots: (464, 24). The zoom list opens at (504, 24), the
// division list at (616, 24); their rows start 20 dots down.
constexpr float k_zoom_button_x = 464 + 88, k_division_button_x = 464 + 200, k_button_y = 36;
constexpr float zoom_row_y(int r) {
    // Row r's y is the list top 24, its 20-dot title, 16 dots per row and 5 dots into the row: row
    // 2 is 24 + 20 + 32 + 5 = 81.
    return 24 + 20 + 16.0f * static_cast<float>(r) + 5;
}

TEST_F(PanelsTest, TheButtonsOpenTheirListsUnderThePressAndTheReleaseChooses) {
    left_down(k_zoom_button_x, k_button_y);
    ASSERT_TRUE(if_ZoomPopup_IsOpen());
    // The zoom list is 84 dots tall, a 20-dot title and four 16-dot rows. The division list below
    // is 180 tall, the title and ten rows.
    EXPECT_TRUE(same(if_ZoomPopup_GetRect(), {504, 24, 560, 108}));
    at(530, zoom_row_y(2));
    EXPECT_EQ(if_ZoomPopup_GetHovered(), 2);
    EXPECT_EQ(if_Scale_GetZoomIndex(), 1) << "nothing is chosen while the button is held";
    left_up(530, zoom_row_y(2));
    EXPECT_FALSE(if_ZoomPopup_IsOpen());
    // The release over row 2 chooses it and closes the list. Zoom index 2 gives a beat width of
    // 96.
    EXPECT_EQ(if_Scale_GetZoomIndex(), 2);
    EXPECT_EQ(if_Ruler_GetBeatWidth(), 96);

    left_down(k_division_button_x, k_button_y);
    ASSERT_TRUE(if_ListMenu_IsOpen());
    EXPECT_TRUE(same(if_ListMenu_GetRect(), {616, 24, 672, 204}));
    // Row 5 of the division list is at 24 + 20 + 80 + 5 = 129. Index 5 makes the ruler use 8
    // divisions.
    at(640, 24 + 20 + 5 * 16 + 5);
    left_up(640, 24 + 20 + 5 * 16 + 5);
    EXPECT_EQ(if_Scale_GetDivideIndex(), 5);
    EXPECT_EQ(if_Ruler_GetDivisions(), 8);
}

TEST_F(PanelsTest, TheListsTitleChoosesNothingAndLeavingTheListClosesIt) {
    // Released on the button, which lies in the list's title: nothing is chosen.
    left_down(k_division_button_x, k_button_y);
    ASSERT_TRUE(if_ListMenu_IsOpen());
    // The button at y 36 lies inside the 20-dot title that starts at 24, so no row is hovered.
    EXPECT_EQ(if_ListMenu_GetHovered(), -1);
    left_up(k_division_button_x, k_button_y);
    EXPECT_FALSE(if_ListMenu_IsOpen());
    // 3 is the division index's starting value, untouched by the release over the title.
    EXPECT_EQ(if_Scale_GetDivideIndex(), 3);
    // The title's rows hold no row: 19 dots down is not row 0, 20 is.
    if_ListMenu_Open();
    // The rows lie between y 44 and 204, 16 dots each: 24 + 179 = 203 is 159 dots into the rows,
    // row 9, and 204 is the bottom edge, outside. x 615 lies left of the list and 672 is its right
    // edge, both outside.
    EXPECT_EQ(if_ListMenu_HitRow(620, 24 + 19), -1);
    EXPECT_EQ(if_ListMenu_HitRow(620, 24 + 4), -1);
    EXPECT_EQ(if_ListMenu_HitRow(620, 24 + 20), 0);
    EXPECT_EQ(if_ListMenu_HitRow(620, 24 + 179), 9);
    EXPECT_EQ(if_ListMenu_HitRow(620, 24 + 180), -1);
    EXPECT_EQ(if_ListMenu_HitRow(615, 24 + 30), -1);
    EXPECT_EQ(if_ListMenu_HitRow(672, 24 + 30), -1);
    if_ListMenu_Close();
    // Dragged out of the list it closes, and the release outside chooses nothing.
    left_down(k_zoom_button_x, k_button_y);
    at(530, zoom_row_y(3));
    // Moving to x 480, left of the popup's 504 edge, closes it before any release. Going back over
    // row 3 and releasing then chooses nothing.
    at(480, zoom_row_y(3));
    EXPECT_FALSE(if_ZoomPopup_IsOpen());
    left_up(530, zoom_row_y(3));
    EXPECT_EQ(if_Scale_GetZoomIndex(), 1);
    // Both buttons call the choice off.
    left_down(k_zoom_button_x, k_button_y);
    at(530, zoom_row_y(0));
    // A right press while the left is held closes the list. Releasing both afterwards over row 0
    // still leaves zoom at 1.
    right_down(530, zoom_row_y(0));
    EXPECT_FALSE(if_ZoomPopup_IsOpen());
    left_up(530, zoom_row_y(0));
    right_up(530, zoom_row_y(0));
    EXPECT_EQ(if_Scale_GetZoomIndex(), 1);
}

// ---- the comment button -------------------------------------------------------------------------------

// The comment button at 800 dots: strictly inside (344, 28) - (440, 44).
constexpr float k_comment_x = 390, k_comment_y = 36;

TEST_F(PanelsTest, TheCommentButtonTakesClicksStrictlyInside) {
    // Each edge of the button misses, and one dot inside each edge hits.
    const struct {
        float x, y;
        bool takes;
    } cases[] = {{344, 36, false}, {345, 36, true}, {439, 36, true}, {440, 36, false},
                 {390, 28, false}, {390, 29, true}, {390, 43, true}, {390, 44, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        opened.clear();
        // The dialog is scripted only where the click must open it, answering 0. opened records
        // each opened dialog and is cleared per case.
        if (c.takes) script("DLG_COMMENT", 0);
        EXPECT_EQ(if_Comment_Click(c.x, c.y), c.takes);
        EXPECT_EQ(opened.size(), c.takes ? 1u : 0u);
    }
}

// The user types a comment into the dialog the button opened and confirms or cancels it.
TEST_F(PanelsTest, AConfirmedCommentMarksTheTitleACancelledOneDoesNotAndNothingIsLeftHeld) {
    // The field the scripted dialog reads and types into.
    constexpr int k_comment_field = 1127;
    ASSERT_TRUE(song()->text->set_comment("old", 3));
    // Cancel first, then confirm. The comment is reset to "old" at the end of each round, so both
    // rounds start the same.
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok);
        mark_.clear();
        opened.clear();
        std::u16string shown;
        // The callback runs while the dialog is open. It records the text the dialog came up with
        // and types a new one, which only the confirming answer 1 keeps.
        script("DLG_COMMENT", ok ? 1 : 0, [&](rzpWindow* d) {
            shown = text_of(d, k_comment_field);
            type_into(d, k_comment_field, u"night walk");
        });
        // The dialog opens and is answered during the press itself, so everything below is settled
        // when left_down returns.
        left_down(k_comment_x, k_comment_y);
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(shown, u"old");
        int len = 0;
        const char* comment = song()->text->get_comment(&len);
        EXPECT_EQ(std::string(comment, static_cast<size_t>(len)), ok ? "night walk" : "old");
        // mark_ is cleared per round, so only the confirmed round may set the title mark.
        EXPECT_EQ(mark_.is_set(), ok);
        // Nothing may stay held after a modal dialog on a press: input is clear and the mouse
        // idle, so the later move and release do not open it again.
        EXPECT_TRUE(input_clear());
        EXPECT_TRUE(mouse().idle());
        at(k_comment_x, k_comment_y);
        EXPECT_EQ(opened.size(), 1u) << "the press opened it once";
        left_up(k_comment_x, k_comment_y);
        ASSERT_TRUE(song()->text->set_comment("old", 3));
    }
}

TEST_F(PanelsTest, TheCommentButtonStopsPlaybackBeforeItsDialog) {
    start_playing();
    ASSERT_TRUE(player_->is_playing());
    bool playing_in_dialog = true;
    // The state is read inside the dialog, so it shows whether playback ran while the dialog was
    // up, not afterwards.
    script("DLG_COMMENT", 1, [&](rzpWindow*) { playing_in_dialog = player_->is_playing(); });
    left_down(k_comment_x, k_comment_y);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_FALSE(playing_in_dialog);
    // Answered 1, the dialog confirms, so the title is marked as in the confirmed round above.
    EXPECT_TRUE(mark_.is_set());
    EXPECT_TRUE(input_clear());
}

TEST_F(PanelsTest, ACommentButtonWhosePlaybackWillNotStopOpensNoDialog) {
    start_playing();
    // The device is never stepped: the song does not end within the polls.
    Player_SetSleep([](int) {});
    // The answer for the timeout message box that is shown instead of the dialog.
    presenter.answers.push_back(qoID_OK);
    left_down(k_comment_x, k_comment_y);
    EXPECT_TRUE(opened.empty());
    ASSERT_EQ(presenter.shown.size(), 1u);
    EXPECT_EQ(presenter.shown[0].text, u"stopping timeout.");
    // No dialog means no comment change, so the title mark stays clear.
    EXPECT_FALSE(mark_.is_set());
    EXPECT_TRUE(input_clear());
    EXPECT_TRUE(mouse().idle());
    // Putting step_while_waiting back lets later waits step the device again.
    Player_SetSleep(step_while_waiting);
}

} // namespace
} // namespace rztest
