/*
 * Keeps the event-kind selector: a list of kind rows with a scale beside it, shown in the
 * value-track area, and the toggle button in the bottom strip that shows or hides it. The layout
 * pass places both from the client rectangle. The hit test turns a point into a code that Action
 * applies, and the mouse handler holds a left press that Action accepted until it is released. On
 * the voice tab the list is not drawn and nothing is hit.
 */
#include <algorithm>

#include "composer/app.h"
#include "composer/ui/interface.h"
#include "composer/ui/mouse.h"
#include "composer/ui/tab.h"
#include "composer/ui/value_track.h"
#include "engine/evelist.h"
#include "engine/numeric.h"
#include "framework/ui/input_state.h"
#include "framework/ui/sheet_cells.h"
#include "framework/ui/sheet_geometry_composer.h"

namespace {

constexpr float k_list_width = 112.0f;
constexpr float k_list_height = 128.0f;
constexpr float k_button_width = 144.0f;

// The list's rows, top down, and the event kind each shows.
constexpr int k_event_kinds[if_KindSelect_kinds] = {
    rznaEVENTKIND_VELOCITY,  rznaEVENTKIND_PAN_VOLUME, rznaEVENTKIND_PAN_TIME, rznaEVENTKIND_VOLUME,
    rznaEVENTKIND_PORTAMENT, rznaEVENTKIND_VOICE_NO,   rznaEVENTKIND_GROUP_NO, rznaEVENTKIND_TUNING,
};
// The scale beside the list, per row: member of the scale family.
constexpr int k_scales[if_KindSelect_kinds] = {0, 1, 1, 0, 2, 3, 3, 3};

bool g_shown = false;
int g_kind = 0;
qoFRect g_list{0, 0, 0, 0};
qoFRect g_button{0, 0, 0, 0};

bool shows_track() {
    return g_shown && if_Tab_GetMode() != TAB_MODE_WOICES;
}

} // namespace

int if_KindSelect_EventKind(int index) {
    // Out-of-range indices take the nearest row: -3 gives the first row's kind and 20 the last
    // row's.
    return k_event_kinds[std::clamp(index, 0, if_KindSelect_kinds - 1)];
}

void if_KindSelect_SetRect(const qoFRect* client) {
    if (!client) return;
    // When shown, the list starts a value track's height above the client bottom and is 128 tall.
    // When hidden, it shrinks to a zero-height line at the top of the bottom strip.
    const float top = g_shown ? client->bottom - if_value_track : client->bottom - if_bar_side;
    g_list = {client->left, top, client->left + k_list_width, g_shown ? top + k_list_height : top};
}

qoFRect if_KindSelect_GetRect() {
    return g_list;
}

void if_KindSelect_SetButtonRect(const qoFRect* client) {
    if (!client) return;
    g_button = {client->left, client->bottom - if_bar_side, client->left + k_button_width, client->bottom};
}

qoFRect if_KindSelect_GetButtonRect() {
    return g_button;
}

// Both areas are taken strictly inside their bounds.
int if_KindSelect_HitTest(float x, float y) {
    if (if_Tab_GetMode() == TAB_MODE_WOICES) return if_KindSelect_nothing;
    const qoFRect& t = qoGeo_kind_toggle;
    if (x > g_button.left + t.left && x < g_button.left + t.right && y > g_button.top + t.top &&
        y < g_button.top + t.bottom)
        return if_KindSelect_toggle;
    const qoFRect first = qoGeo_kind_row(0);
    const float rows_bottom = qoGeo_kind_row(qoGeo_kind_rows - 1).bottom;
    // Rows are hit only while the list is shown. The code is the offset below the first row
    // divided by the first row's height, plus 1. With 16-dot rows, a point 40 dots down gives 40 /
    // 16 = 2, which is code 3, the third row.
    if (g_shown && x > g_list.left + first.left && x < g_list.left + first.right &&
        y > g_list.top + first.top && y < g_list.top + rows_bottom)
        return rzna_f2i(y - g_list.top - first.top) / static_cast<int>(first.bottom - first.top) + 1;
    return if_KindSelect_nothing;
}

bool if_KindSelect_Action(int code) {
    if (code == if_KindSelect_toggle) {
        g_shown = !g_shown;
        return true;
    }
    // Codes 1 to the kind count pick row code − 1. Any other code is refused, so the mouse handler
    // claims no press that missed.
    if (code >= 1 && code <= if_KindSelect_kinds) {
        g_kind = code - 1;
        return true;
    }
    return false;
}

// Only the row goes back to the first; whether the track is shown is left as it is.
void if_KindSelect_Reset() {
    g_kind = 0;
}

void if_KindSelect_SetKind(int index) {
    g_kind = std::clamp(index, 0, if_KindSelect_kinds - 1);
}

int if_KindSelect_GetKind() {
    return g_kind;
}

bool if_KindSelect_IsTrackShown() {
    return g_shown;
}

void if_KindSelect_ShowTrack(bool shown) {
    g_shown = shown;
}

void if_KindSelect_Put() {
    if (!shows_track()) return;
    qowDxDraw* draw = g_composer.draw;
    draw->put_in_view(g_list.left, g_list.top, &qoCell_rzk_kind_list, if_surface_tables);
    // The scale member comes from the row's entry in k_scales, so the pan rows share one member
    // and the voice, group and tuning rows another. It is drawn from the fields surface at the
    // list's right edge.
    const qoFRect scale = qoCell_member(qoCell_rzk_kind_scale, k_scales[g_kind]);
    draw->put_in_view(g_list.left + k_list_width, g_list.top, &scale, if_surface_fields);
    const qoFRect row = qoGeo_kind_row(g_kind);
    // The highlight is the g_kind-th cell of the row table, drawn over the selected row's place in
    // the list.
    const qoFRect highlight =
        qoCell_row(qoCell_rzk_kind_rows, row.bottom - row.top, row.bottom - row.top, g_kind);
    draw->put_in_view(g_list.left + row.left, g_list.top + row.top, &highlight, if_surface_tables);
}

void if_KindSelect_PutButton() {
    // The button's three looks one under another: hidden, shown, and the voice tab's.
    int look = g_shown ? 1 : 0;
    if (if_Tab_GetMode() == TAB_MODE_WOICES) look = 2;
    const qoFRect cell = qoCell_row(qoCell_rzk_kind_button, if_bar_side, if_bar_side, look);
    g_composer.draw->put_in_view(g_button.left, g_button.top, &cell, if_surface_tables);
}

bool if_Mouse_KindSelect(float x, float y) {
    MouseDispatch& m = if_Mouse_State();
    // During its gesture the handler holds the mouse until the left button is let go or the right
    // one is pressed; the choice was already made at the press.
    if (!m.idle()) {
        if (!input_left_down() || input_right_down()) if_Mouse_EndGesture();
        return true;
    }
    // Only a left press that Action accepted starts a gesture. Hover alone returns false and
    // leaves the area to the rest of the chain.
    if (!input_left_pressed() || !if_KindSelect_Action(if_KindSelect_HitTest(x, y))) return false;
    m.begin(MOUSE_KIND_SELECT, MousePhase::primary, x, y);
    return true;
}
