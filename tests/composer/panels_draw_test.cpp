// What the panels and popups draw, from the drawing log: each panel's picture at its place with
// the cells of its state (ticked boxes, the effects' rows, the project's numbers and name), the
// popups' bodies and highlights, and the frame's order: the top bar, the panels back to front,
// then the popups.
#include <algorithm>

#include "composer/ui/copier.h"
#include "composer/ui/effector.h"
#include "composer/ui/group_popup.h"
#include "composer/ui/keypad.h"
#include "composer/ui/name_glyphs.h"
#include "composer/ui/popups.h"
#include "composer/ui/projector.h"
#include "composer/ui/scale.h"
#include "composer/ui/mouse.h"
#include "composer/ui/player_panel.h"
#include "composer/ui/selection.h"
#include "engine/delay.h"
#include "engine/service.h"
#include "framework/ui/input_state.h"
#include "framework/ui/sheet_geometry_composer.h"
#include "framework/ui/win_messages.h"
#include "views_fixture.h"

namespace rztest {
namespace {

class PanelsDraw : public ViewsTest {
  protected:
    void SetUp() override {
        ViewsTest::SetUp();
        open_views(1280, 800, 2, false);
    }
    // A song of two PCM voices, one delay (a measure, 2.5 Hz, 40 %, group 3, not played) and one
    // overdrive (cut 85.5 %, amplification 1.5, group 6), 7 measures of 3 beats at 137.8 BPM.
    void effects_song() {
        ProjectBuilder b = ProjectBuilder::project(5).master_v5(480, 3, 137.8f);
        b.delay(1, 3, 40.0f, 2.5f);
        b.overdrive(6, 85.5f, 1.5f);
        b.mate_pcm(0x6000, 0, 1, 16, 44100, 1.0f, pcm_bytes(1, 16, 100));
        b.mate_pcm(0x6000, 0, 1, 16, 44100, 1.0f, pcm_bytes(1, 16, 100));
        b.num_unit(1);
        b.event_v5({{7 * 1440 - 1, 0, rznaEVENTKIND_VELOCITY, 100}});
        load(b.end().bytes());
        service_->delay_get(0)->set_played(false);
        ASSERT_EQ(service_->master->get_meas_num(), 7);
    }
    // The panel's puts, relative to its place.
    std::vector<Put> puts_at(float x, float y, int surface) const {
        std::vector<Put> out;
        for (Put p : puts_from(surface)) {
            p.x -= x;
            p.y -= y;
            out.push_back(p);
        }
        return out;
    }
    static void show(bool (*visible)(), void (*toggle)()) {
        if (!visible()) toggle();
    }
    // The numbers the digit cells spell, other cells of the sheet left out.
    std::vector<std::string> numbers() const {
        std::vector<std::string> out;
        for (std::string run : digit_runs()) {
            run.erase(std::remove(run.begin(), run.end(), '?'), run.end());
            if (!run.empty()) out.push_back(run);
        }
        return out;
    }
    bool has(const Put& p) const {
        const std::vector<Put> all = puts();
        return std::find(all.begin(), all.end(), p) != all.end();
    }
};

TEST_F(PanelsDraw, TheProjectorShowsTheNameLabelAndTheSongsNumbers) {
    effects_song();
    show(if_Projector_IsVisible, if_Projector_Toggle);
    if_Projector_Move(300, 200);
    logged([] { if_Projector_Put(); });
    EXPECT_TRUE(has({300, 200, 22, qoCell_rzk_projector_panel}));
    EXPECT_TRUE(has({300 + 74, 200 + 24, if_NameLabel_surface, {0, 0, 152, 16}}));
    // Beats per measure, the tempo cut to an integer, the measures: four digits each.
    EXPECT_EQ(numbers(), (std::vector<std::string>{"3", "137", "7"}));
    const std::vector<Put> digits = puts_from(22);
    ASSERT_FALSE(digits.empty());
    float right[3] = {0, 0, 0};
    float tops[3] = {0, 0, 0};
    int row = -1;
    float last_y = -1;
    for (const Put& p : digits) {
        if (same(p.cell, qoCell_rzk_projector_panel)) continue;
        if (p.y != last_y) ++row;
        last_y = p.y;
        right[row] = p.x + 8;
        tops[row] = p.y;
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(tops[i], 200.0f + (i == 0 ? 52 : i == 1 ? 72 : 92)) << i;
    // Four positions from x + 68, right-aligned.
    EXPECT_EQ(right[0], right[1]);
    EXPECT_EQ(right[1], right[2]);
    // Hidden, it draws nothing.
    if_Projector_Toggle();
    logged([] { if_Projector_Put(); });
    EXPECT_TRUE(log_.calls.empty());
}

TEST_F(PanelsDraw, TheCopierTicksTheBoxesOfItsKinds) {
    show(if_Copier_IsVisible, if_Copier_Toggle);
    if_Copier_Move(100, 120);
    if_Copier_CheckAll();
    ASSERT_TRUE(if_Copier_HitBox(120, 120 + 24 + 12 * 3 + 4, nullptr));
    logged([] { if_Copier_Put(); });
    const std::vector<Put> p = puts_at(100, 120, 22);
    ASSERT_EQ(p.size(), 9u);
    EXPECT_EQ(p[0], (Put{0, 0, 22, qoCell_rzk_copier_panel}));
    int shown = 0;
    for (int i = 0; i < 9; ++i) {
        const Put tick{16, 24.0f + 12 * static_cast<float>(i), 22, qoCell_rzk_copier_check};
        const bool found = std::find(p.begin(), p.end(), tick) != p.end();
        EXPECT_EQ(found, i != 3) << i;
        shown += found ? 1 : 0;
    }
    EXPECT_EQ(shown, 8);
}

TEST_F(PanelsDraw, TheEffectorShowsEachEffectsRowAndTheHoveredOne) {
    effects_song();
    show(if_Effector_IsVisible, if_Effector_Toggle);
    if_Effector_Move(200, 300);
    if_Effector_HitItem(200 + 100, 300 + 108 + 16 + 3); // the second overdrive row
    logged([] { if_Effector_Put(); });
    const std::vector<Put> p = puts_at(200, 300, 22);
    auto contains = [&](const Put& want) { return std::find(p.begin(), p.end(), want) != p.end(); };
    EXPECT_EQ(p.front(), (Put{0, 0, 22, qoCell_rzk_effector_panel}));
    EXPECT_TRUE(contains({72, 124, 22, qoCell_rzk_effector_highlight}));
    // The delay is not played: no tick on row 1; the overdrive is.
    EXPECT_FALSE(contains({56, 32, 22, qoCell_rzk_effector_check}));
    EXPECT_TRUE(contains({56, 108, 22, qoCell_rzk_effector_check}));
    // The delay's time unit (a measure: the second of the stacked cells), Hz and percent.
    EXPECT_TRUE(contains({116, 36, 22, {240, 176, 272, 184}}));
    EXPECT_TRUE(contains({196, 36, 22, qoCell_rzk_hz_label}));
    EXPECT_TRUE(contains({236, 36, 22, qoCell_rzk_percent_label}));
    EXPECT_TRUE(contains({148, 112, 22, qoCell_rzk_percent_label}));
    EXPECT_TRUE(contains({164, 112, 22, qoCell_rzk_amp_label}));
    // Group, frequency and rate; group, cut and amplification.
    EXPECT_EQ(numbers(), (std::vector<std::string>{"3", "2.5", "40", "6", "85.5", "1.5"}));
    // No other rows: nothing drawn for the three empty delay slots.
    for (const Put& q : p)
        EXPECT_TRUE(q.y < 48 || q.y >= 108) << q;
}

TEST_F(PanelsDraw, MenusDrawTheirBodyAndTheHoveredItemsHighlight) {
    struct Case {
        const char* what;
        void (*open)();
        int (*hit)(float, float);
        void (*draw)();
        qoFRect body, highlight;
        float item_y; // the hovered row's top, from the popup's top
    };
    const Case cases[] = {
        {"measure",
         [] { if_MeasMenu_Open(400, 300, false); },
         if_MeasMenu_HitItem,
         if_MeasMenu_Draw,
         qoCell_rzk_meas_popup,
         {96, 296, 168, 312},
         40},
        {"unit",
         [] { if_UnitMenu_Open(400, 284, 0); },
         if_UnitMenu_HitItem,
         if_UnitMenu_Draw,
         qoCell_rzk_unit_popup,
         {392, 152, 504, 168},
         24},
        {"voice",
         [] { if_WoiceMenu_Open(400, 284, 0); },
         if_WoiceMenu_HitItem,
         if_WoiceMenu_Draw,
         qoCell_rzk_woice_popup,
         {392, 56, 504, 72},
         56},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.open();
        layout();
        EXPECT_NE(c.hit(400 + 10, 300 + c.item_y + 3), 0);
        logged(c.draw);
        EXPECT_TRUE(has({400, 300, 4, c.body}));
        EXPECT_TRUE(has({408, 300 + c.item_y, 4, c.highlight}));
        // Off the items nothing is lit.
        c.hit(400 + 2, 300 + c.item_y + 3);
        logged(c.draw);
        EXPECT_EQ(puts().size(), std::string(c.what) == "measure" ? 1u : 2u);
    }
}

TEST_F(PanelsDraw, TheListsLightTheHoveredRowBelowTheirTitle) {
    if_ZoomPopup_Open();
    if_ListMenu_Open();
    float sx = 0, sy = 0;
    if_Scale_GetPosition(&sx, &sy);
    EXPECT_EQ(if_ZoomPopup_HitRow(sx + 40 + 5, sy + 20 + 3 * 16 + 2), 3);
    EXPECT_EQ(if_ListMenu_HitRow(sx + 152 + 5, sy + 20 + 9 * 16 + 2), 9);
    logged([] {
        if_ZoomPopup_Put();
        if_ListMenu_Draw();
    });
    EXPECT_EQ(puts(), (std::vector<Put>{{sx + 40, sy, 52, qoCell_rzk_zoom_popup},
                                        {sx + 40, sy + 20 + 48, 52, {456, 140, 512, 156}},
                                        {sx + 152, sy, 52, qoCell_rzk_division_popup},
                                        {sx + 152, sy + 20 + 144, 52, {344, 236, 400, 252}}}));
    // In the title: nothing lit.
    EXPECT_EQ(if_ZoomPopup_HitRow(sx + 40 + 5, sy + 19), -1);
    logged([] { if_ZoomPopup_Put(); });
    EXPECT_EQ(puts().size(), 1u);
    if_ZoomPopup_Close();
    if_ListMenu_Close();
}

TEST_F(PanelsDraw, AFrameDrawsTheTopBarThePanelsBackToFrontThenThePopups) {
    effects_song();
    show(if_Copier_IsVisible, if_Copier_Toggle);
    show(if_Player_IsVisible, if_Player_Toggle);
    show(if_Projector_IsVisible, if_Projector_Toggle);
    show(if_Effector_IsVisible, if_Effector_Toggle);
    // Back to front: copier (raised last), effector, projector, player.
    if_Player_Raise();
    if_Projector_Raise();
    if_Effector_Raise();
    if_Copier_Raise();
    if_MeasMenu_Open(300, 200, false);
    if_Selection_Set(0, 480);
    if_EditMenu_Open(400, 200, false);
    if_UnitMenu_Open(500, 200, 0);
    if_WoiceMenu_Open(600, 200, 0);
    if_ZoomPopup_Open();
    if_ListMenu_Open();
    if_WoiceChooser_Open(700, 600);
    if_GroupPopup_Open(900, 600);
    if_TuneKeypad_Open(1100, 600, 0, 0);
    // A frame whose key changes the view leaves the mouse alone: no popup is closed by a
    // pointer outside it before the frame draws.
    input_window_message(nullptr, WM_KEYDOWN, 0x72); // F3, the keyboard tab it shows already
    frame();
    input_window_message(nullptr, WM_KEYUP, 0x72);
    const struct {
        const char* what;
        int surface;
        qoFRect cell;
    } order[] = {
        {"plate", 3, qoCell_rzk_plate},
        {"comment", 52, qoCell_rzk_comment_button},
        {"emblem", 52, qoCell_rzk_emblem},
        {"switch bar", 52, qoCell_rzk_switch_bar},
        {"scale", 52, qoCell_rzk_scale_left},
        {"tabs", 52, qoCell_rzk_tab_keyboard},
        {"bottom corner", 52, qoCell_rzk_corner_bottom},
        {"player", 22, qoCell_rzk_player_panel},
        {"projector", 22, qoCell_rzk_projector_panel},
        {"effector", 22, qoCell_rzk_effector_panel},
        {"copier", 22, qoCell_rzk_copier_panel},
        {"measure popup", 4, qoCell_rzk_meas_popup},
        {"edit popup", 4, qoCell_rzk_edit_popup},
        {"unit popup", 4, qoCell_rzk_unit_popup},
        {"voice popup", 4, qoCell_rzk_woice_popup},
        {"zoom list", 52, qoCell_rzk_zoom_popup},
        {"division list", 52, qoCell_rzk_division_popup},
        {"voice chooser", 3, qoCell_rzk_woice_row},
        {"group popup", 3, qoCell_rzk_group_row},
        {"keypad", 22, qoCell_rzk_keypad},
        {"frame rate", 22, qoCell_fps_label},
    };
    const std::vector<Put> all = puts();
    int last = -1;
    for (const auto& step : order) {
        SCOPED_TRACE(step.what);
        int at = -1;
        for (size_t i = 0; i < all.size() && at < 0; ++i)
            if (all[i].surface == step.surface && same(all[i].cell, step.cell)) at = static_cast<int>(i);
        ASSERT_GE(at, 0);
        EXPECT_LT(last, at);
        last = at;
    }
    if_WoiceChooser_Close();
    if_GroupPopup_Close(600);
}

} // namespace
} // namespace rztest
