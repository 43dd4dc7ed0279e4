/*
 * Lays out, draws and hit-tests the top bar's right-hand strip, which holds the panel switch bar,
 * the comment button and the emblem. Each SetRect goes through strip(), which sets the shared
 * g_base and g_top; the switch bar sits on the strip's top row, while the comment button and the
 * emblem sit one row lower at offsets 0 and 360. k_buttons pairs each switch's bounds with its
 * panel's visibility query and toggle, so drawing and clicking use the same table. Clicks use
 * strict bounds, so a point on a button's edge misses.
 */
#include "composer/ui/top_bar.h"

#include <algorithm>

#include "composer/app.h"
#include "composer/dialogs/dialogs.h"
#include "composer/ui/copier.h"
#include "composer/ui/effector.h"
#include "composer/ui/interface.h"
#include "composer/ui/mouse.h"
#include "composer/ui/player_panel.h"
#include "composer/ui/projector.h"
#include "engine/service.h"
#include "engine/text.h"
#include "framework/platform/qt/app_window.h"
#include "framework/ui/input_state.h"
#include "framework/ui/sheet_cells.h"
#include "framework/ui/sheet_geometry_composer.h"
#include "framework/ui/window_helpers.h"

namespace {

// One row is 24 dots: the switch bar fills the first row and the comment and emblem sit in the
// second.
constexpr float k_row = 24;
constexpr float k_comment_offset = 0, k_emblem_offset = 360;

// The strip's left edge and top.
float g_base = 0, g_top = 0;
// Set only by if_PanelSwitch_SetRect; it runs from g_base to the client's right edge and is one
// row high.
qoFRect g_switch{0, 0, 0, 0};

struct SwitchButton {
    const qoFRect* bounds;
    bool (*visible)();
    void (*toggle)();
};
// The table order is the drawing order and the hit order; the first button that contains the point
// wins.
const SwitchButton k_buttons[] = {
    {&qoGeo_switch_player, if_Player_IsVisible, if_Player_Toggle},
    {&qoGeo_switch_projector, if_Projector_IsVisible, if_Projector_Toggle},
    {&qoGeo_switch_effector, if_Effector_IsVisible, if_Effector_Toggle},
    {&qoGeo_switch_copier, if_Copier_IsVisible, if_Copier_Toggle},
};

void strip(const qoFRect* client) {
    if (!client) return;
    // Clamped at 0 for a client narrower than the strip: with client right 300, the base is 0
    // rather than -172.
    g_base = std::max(0.0f, client->right - if_TopBar_strip_width);
    g_top = client->top;
}

// The bounds of r are offsets from (ox, oy), and every edge is excluded.
bool strictly_inside(const qoFRect& r, float ox, float oy, float x, float y) {
    return x > ox + r.left && x < ox + r.right && y > oy + r.top && y < oy + r.bottom;
}

} // namespace

void if_Comment_SetRect(const qoFRect* client) {
    strip(client);
}

void if_Comment_GetPosition(float* x, float* y) {
    if (x) *x = g_base + k_comment_offset;
    if (y) *y = g_top + k_row;
}

void if_Comment_Put() {
    qowDxDraw* draw = g_composer.draw;
    if (!draw) return;
    const float x = g_base + k_comment_offset, y = g_top + k_row;
    draw->put_in_view(x, y, &qoCell_rzk_comment_button, if_surface_tables);
    const rznaService* s = g_composer.service;
    // The mark is drawn only when the service and its text exist and a comment is set.
    if (s && s->text && s->text->has_comment())
        draw->put_in_view(x + qoGeo_comment_mark_left, y, &qoCell_rzk_comment_mark, if_surface_tables);
}

bool if_Comment_Click(float x, float y) {
    // The button's bounds are measured from the second row's origin, the same point from which
    // if_Comment_Put draws it.
    if (!strictly_inside(qoGeo_comment_button, g_base + k_comment_offset, g_top + k_row, x, y)) return false;
    // The dialog changes the song: it waits for playback to end (nothing more when it does not)
    // and marks the title when the comment was changed.
    Dialog_Comment(g_composer.window);
    input_reset();
    // The mark beside the button may have changed while the dialog had the screen.
    if (g_composer.window) rzpAppWindow_invalidate(g_composer.window);
    return true;
}

void if_Emblem_SetRect(const qoFRect* client) {
    strip(client);
}

void if_Emblem_Put() {
    if (qowDxDraw* draw = g_composer.draw)
        draw->put_in_view(g_base + k_emblem_offset, g_top + k_row, &qoCell_rzk_emblem, if_surface_tables);
}

void if_PanelSwitch_SetRect(const qoFRect* client) {
    strip(client);
    // With a null client, strip() returns early and the switch rectangle also keeps its old value.
    if (client) g_switch = {g_base, g_top, client->right, g_top + k_row};
}

qoFRect if_PanelSwitch_GetRect() {
    return g_switch;
}

void if_PanelSwitch_Put() {
    qowDxDraw* draw = g_composer.draw;
    if (!draw) return;
    draw->put_in_view(g_base, g_top, &qoCell_rzk_switch_bar, if_surface_tables);
    // A hidden panel's button is darkened: the same x in the row below the bar.
    for (const SwitchButton& b : k_buttons) {
        if (b.visible()) continue;
        // Keeps the button's horizontal extent but takes its top and bottom from the dark cell,
        // which puts the darkened picture over the bar's top row.
        const qoFRect dark{b.bounds->left, qoCell_rzk_switch_dark.top, b.bounds->right,
                           qoCell_rzk_switch_dark.bottom};
        draw->put_in_view(g_base + b.bounds->left, g_top, &dark, if_surface_tables);
    }
}

bool if_PanelSwitch_Click(float x, float y) {
    for (const SwitchButton& b : k_buttons) {
        if (!strictly_inside(*b.bounds, g_base, g_top, x, y)) continue;
        // Only one panel is toggled per click.
        b.toggle();
        return true;
    }
    return false;
}

bool if_Mouse_PanelSwitch(float x, float y) {
    if (!input_left_pressed() || !if_PanelSwitch_Click(x, y)) return false;
    // The area is recorded only after a toggle; the comment button records none.
    if_Mouse_State().area = MOUSE_PANEL_SWITCH;
    return true;
}

bool if_Mouse_Comment(float x, float y) {
    // Evaluation stops at the first false, so a click is tested only on a left press.
    return input_left_pressed() && if_Comment_Click(x, y);
}
