// The tabs and the kind list under the mouse, as the window drives them: the tabs switch views
// (not the current one), the keyboard tab brings the current unit's notes into the roll, the add
// buttons are refused while a song plays and the played flags are not, the unit buttons step and
// scroll, and the kind list picks a kind and shows or hides the track (not in the voice tab).
#include <cstring>

#include "composer/dialogs/dialogs.h"
#include "composer/ui/tab.h"
#include "composer/ui/unit_list.h"
#include "composer/ui/value_track.h"
#include "composer/ui/mouse.h"
#include "engine/unit.h"
#include "mouse_fixture.h"

namespace rztest {
namespace {

// 800 × 600: the tabs at (0, 48), their buttons from y 72 to 88.
constexpr float k_views_tab_y = 56, k_views_button_y = 80;

class ViewsMouse : public MouseFixture {
  protected:
    void SetUp() override {
        MouseFixture::SetUp();
        presenter.driver = [this](void*, const char* name, qoDialogProc, intptr_t param,
                                  const ScriptedPresenter::DialogAct&) -> intptr_t {
            if (std::strcmp(name, "DLG_ADDUNIT") != 0) return 0;
            auto* r = reinterpret_cast<AddUnitRequest*>(param);
            std::strcpy(r->name, "added");
            ++units_added;
            return 1;
        };
    }
    void TearDown() override {
        if_Tab_SetMode(2);
        MouseFixture::TearDown();
    }
    bool played(int unit) { return song()->unit_get(unit)->is_played(); }
    int units_added = 0;
};

TEST_F(ViewsMouse, TheOtherTabsSwitchTheViewTheCurrentOneDoesNothing) {
    struct Case {
        int from;
        float x;
        int to;
    };
    const Case cases[] = {
        {2, 20, 0},  {2, 60, 1}, {2, 100, 2}, {1, 20, 0},  {1, 60, 1},
        {1, 100, 2}, {0, 20, 0}, {0, 60, 1},  {0, 100, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " to " << c.to);
        if_Tab_SetMode(c.from);
        if_Tab_SetKeyboardOption(true);
        left_down(c.x, k_views_tab_y);
        EXPECT_EQ(if_Tab_GetMode(), c.to);
        // A switch ends the keyboard option; the current tab is not pressed at all.
        EXPECT_EQ(if_Tab_GetKeyboardOption(), c.from == c.to);
        EXPECT_EQ(mouse().area == MOUSE_TAB, c.from != c.to);
        left_up(c.x, k_views_tab_y);
        EXPECT_TRUE(mouse().idle());
    }
}

TEST_F(ViewsMouse, TheKeyboardTabBringsTheCurrentUnitsFirstKeyIntoTheRoll) {
    put({{0, 1, rznaEVENTKIND_KEY, 0x5000}, {0, 1, rznaEVENTKIND_ON, 480}});
    Unit_Select(1, false);
    if_Tab_SetMode(1);
    left_click(100, k_views_tab_y);
    ASSERT_EQ(if_Tab_GetMode(), 2);
    // Key 0x5000 lies on row 55 (y 888) of a roll 464 dots high: centred.
    EXPECT_EQ(scrl_keyboard.get_offset(), 888 - 232);
}

TEST_F(ViewsMouse, TheAddButtonsAreRefusedWhileASongPlays) {
    struct Case {
        int mode;
        bool playing;
        bool taken;
        int added;
    };
    for (const Case c : {Case{1, true, false, 0}, Case{1, false, true, 1}, Case{0, true, false, 0}}) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " playing " << c.playing);
        if_Tab_SetMode(c.mode);
        if_Mouse_SetPlayingOverride(c.playing ? 1 : 0);
        const int units = song()->unit_num();
        units_added = 0;
        if (c.added) presenter.dialog_acts.push_back({"DLG_ADDUNIT", {}});
        left_down(20, k_views_button_y);
        EXPECT_EQ(mouse().area == MOUSE_TAB, c.taken);
        EXPECT_EQ(song()->unit_num(), units + c.added);
        EXPECT_EQ(units_added, c.added);
        left_up(20, k_views_button_y);
        EXPECT_TRUE(mouse().idle());
    }
    if_Mouse_SetPlayingOverride(0);
    // The added unit is the current one, its row in view.
    if_Tab_SetMode(1);
    EXPECT_EQ(Unit_GetCurrent(), 2);
    float x = 0, y = 0;
    ASSERT_TRUE(if_UnitName_GetPosition(2, &x, &y));
    EXPECT_EQ(y, 96 + 32);
    // The voice tab's button while nothing plays takes the press (the dialog is the commands').
    if_Tab_SetMode(0);
    left_down(20, k_views_button_y);
    EXPECT_EQ(mouse().area, MOUSE_TAB);
    left_up(20, k_views_button_y);
}

TEST_F(ViewsMouse, ThePlayedFlagsChangeWhileASongPlays) {
    add_units(2); // four units
    if_Tab_SetMode(1);
    Unit_Select(2, false);
    if_Mouse_SetPlayingOverride(1);
    left_click(96, k_views_button_y); // only the current unit played
    for (int u = 0; u < 4; ++u)
        EXPECT_EQ(played(u), u == 2) << u;
    left_click(120, k_views_button_y); // every unit played and operated
    for (int u = 0; u < 4; ++u) {
        EXPECT_TRUE(played(u)) << u;
        EXPECT_TRUE(song()->unit_get(u)->is_operated()) << u;
    }
    if_Mouse_SetPlayingOverride(0);
}

TEST_F(ViewsMouse, TheKeyboardOptionButtonsShowTheirState) {
    if_Tab_SetMode(2);
    left_click(48, k_views_button_y);
    EXPECT_TRUE(if_Tab_GetKeyboardOption());
    at(300, 300); // over the roll: the frame draws
    const qoFRect option{16, 232, 56, 248};
    int shown = 0;
    for (const DrawCall& c : log_.calls)
        if (c.kind == 'p' && c.surface == 52 && same(c.rect, option)) {
            EXPECT_EQ(c.x, 16);
            EXPECT_EQ(c.y, 72);
            ++shown;
        }
    EXPECT_EQ(shown, 1);
    left_click(24, k_views_button_y);
    EXPECT_FALSE(if_Tab_GetKeyboardOption());
}

TEST_F(ViewsMouse, TheUnitButtonsStepTheCurrentUnitAndScrollTheStripToIt) {
    add_units(3); // five units
    if_Tab_SetMode(2);
    Unit_Select(0, false);
    struct Step {
        float x;
        int current;
    };
    for (const Step s : {Step{120, 1}, Step{120, 2}, Step{96, 1}, Step{120, 2}, Step{120, 3}, Step{120, 4},
                         Step{120, 4}, Step{96, 3}}) {
        left_click(s.x, k_views_button_y);
        EXPECT_EQ(Unit_GetCurrent(), s.current);
        // The strip is one row: the current unit's.
        EXPECT_EQ(scrl_unit.get_offset(), 16 * s.current);
    }
}

TEST_F(ViewsMouse, TheKindListPicksAKindAndItsButtonShowsOrHidesTheTrack) {
    if_Tab_SetMode(1);
    if_KindSelect_ShowTrack(true);
    layout();
    const float list_top = 600 - 144;
    left_down(50, list_top + 8 + 12 * 3 + 1);
    EXPECT_EQ(if_KindSelect_GetKind(), 3);
    EXPECT_EQ(mouse().area, MOUSE_KIND_SELECT);
    left_up(50, list_top + 8 + 12 * 3 + 1);
    EXPECT_TRUE(mouse().idle());
    left_click(24, 600 - 8);
    EXPECT_FALSE(if_KindSelect_IsTrackShown());
    // Hidden: the list takes nothing, the button shows it again.
    left_click(50, list_top + 8 + 12 * 5 + 1);
    EXPECT_EQ(if_KindSelect_GetKind(), 3);
    left_click(24, 600 - 8);
    EXPECT_TRUE(if_KindSelect_IsTrackShown());
    // In the voice tab neither reacts.
    if_Tab_SetMode(0);
    left_click(24, 600 - 8);
    EXPECT_TRUE(if_KindSelect_IsTrackShown());
    left_click(50, list_top + 8 + 12 * 5 + 1);
    EXPECT_EQ(if_KindSelect_GetKind(), 3);
}

} // namespace
} // namespace rztest
