/*
 * Keeps the effector panel's place in a PanelPlace, and draws and edits the song's delays and
 * overdrives row by row. Rows 1 to 4 stand for delay slots 0 to 3, and rows 5 and 6 for overdrive
 * slots 0 and 1. Every accessor turns a row into a slot by the same subtraction, after row_exists
 * has checked it. Action is the way in: while idle it takes the press, sets the hover, raises the
 * panel and either opens a dialog or starts a gesture. The gesture's sub-state then picks how the
 * later drag frames go, until the left button is let go.
 */
#include "composer/ui/effector.h"

#include "composer/app.h"
#include "composer/dialogs/dialogs.h"
#include "composer/ui/floating.h"
#include "composer/ui/interface.h"
#include "composer/ui/mouse.h"
#include "composer/ui/panel_place.h"
#include "engine/delay.h"
#include "engine/overdrive.h"
#include "engine/service.h"
#include "framework/ui/digits.h"
#include "framework/ui/input_state.h"
#include "framework/ui/sheet_cells.h"
#include "framework/ui/sheet_geometry_composer.h"

namespace {

// The place a panel gets when its status file is missing, short or cannot be placed.
constexpr float k_default_x = 252, k_default_y = 368;
// Six rows, numbered 1 to 6, so that 0 can mean no row everywhere in this file.
constexpr int k_rows = if_Effector_delay_rows + if_Effector_overdrive_rows;

// Sub-states of a press.
constexpr int k_move = 1, k_close = 2, k_paint = 3, k_still = 4;

// Init, save, move, visibility, raising and hiding all go through this record, keyed "effector".
PanelPlace g_place{u"effector", if_Effector_width, if_Effector_height, k_default_x, k_default_y};
// The row Put highlights; HitItem sets it, and 0 draws no highlight.
int g_hovered = 0;

// Null when no song service exists; every caller checks for that before reading.
rznaService* song() {
    return g_composer.service;
}

// The top of row r (1 to 6) in client dots.
float row_top(int row) {
    if (row <= if_Effector_delay_rows)
        return g_place.y() + qoGeo_effector_delay_top + qoGeo_effector_row * static_cast<float>(row - 1);
    return g_place.y() + qoGeo_effector_overdrive_top +
           qoGeo_effector_row * static_cast<float>(row - if_Effector_delay_rows - 1);
}

// The row whose band from left to right holds the point, 0 none.
int row_in(float x, float y, float left, float right) {
    if (!if_Effector_IsVisible() || x < g_place.x() + left || x >= g_place.x() + right) return 0;
    for (int r = 1; r <= k_rows; ++r)
        if (y >= row_top(r) && y < row_top(r) + qoGeo_effector_row) return r;
    return 0;
}

bool is_delay_row(int row) {
    return row <= if_Effector_delay_rows;
}

// Whether the slot of the row holds an effect.
bool row_exists(int row) {
    const rznaService* s = song();
    // The check row < 1 turns the "no row" value 0 into false, so callers can pass a hit test's
    // result straight in. Example: row 6 exists only when overdrive_num() is at least 2.
    if (!s || row < 1) return false;
    return is_delay_row(row) ? row - 1 < s->delay_num()
                             : row - 1 - if_Effector_delay_rows < s->overdrive_num();
}

bool row_played(int row) {
    rznaService* s = song();
    // row_exists also fails for a null service, so s is not read unless a song is there.
    if (!row_exists(row)) return false;
    return is_delay_row(row) ? s->delay_get(row - 1)->is_played()
                             : s->overdrive_get(row - 1 - if_Effector_delay_rows)->is_played();
}

void set_played(int row, bool on) {
    rznaService* s = song();
    if (!row_exists(row)) return;
    if (is_delay_row(row))
        s->delay_get(row - 1)->set_played(on);
    else
        s->overdrive_get(row - 1 - if_Effector_delay_rows)->set_played(on);
}

// i is the delay slot, shown in row i + 1. The check mark sits at the row's top and the text 4
// dots lower.
void put_delay(qowDxDraw* draw, const rznaDelay& d, int i) {
    const float t = row_top(i + 1), u = t + 4;
    if (d.is_played()) draw->put_in_view(g_place.x() + 56, t, &qoCell_rzk_effector_check, if_surface_dialogs);
    digits_put_int(g_place.x() + 84, u, d.get_group(), 2);
    // A time unit outside the known range is drawn as cell 0, so the strip is never indexed past
    // its end.
    const int unit = d.get_time_unit() >= 0 && d.get_time_unit() < rznaDELAYUNIT_NUM ? d.get_time_unit() : 0;
    const qoFRect unit_cell = qoCell_row(qoCell_rzk_time_unit, 8, 8, unit);
    draw->put_in_view(g_place.x() + 116, u, &unit_cell, if_surface_dialogs);
    digits_put_float_width(g_place.x() + 156, u, d.get_freq(), 3, 1);
    draw->put_in_view(g_place.x() + 196, u, &qoCell_rzk_hz_label, if_surface_dialogs);
    digits_put_float_width(g_place.x() + 212, u, d.get_rate(), 3, 0);
    draw->put_in_view(g_place.x() + 236, u, &qoCell_rzk_percent_label, if_surface_dialogs);
}

// j is the overdrive slot, shown in row delay_rows + j + 1; with 4 delay rows, slot 1 is row 6.
void put_overdrive(qowDxDraw* draw, const rznaOverDrive& o, int j) {
    const float t = row_top(if_Effector_delay_rows + j + 1), u = t + 4;
    if (o.is_played()) draw->put_in_view(g_place.x() + 56, t, &qoCell_rzk_effector_check, if_surface_dialogs);
    digits_put_int(g_place.x() + 84, u, o.get_group(), 2);
    digits_put_float_width(g_place.x() + 116, u, o.get_cut(), 2, 1);
    draw->put_in_view(g_place.x() + 148, u, &qoCell_rzk_percent_label, if_surface_dialogs);
    draw->put_in_view(g_place.x() + 164, u, &qoCell_rzk_amp_label, if_surface_dialogs);
    digits_put_float_width(g_place.x() + 188, u, o.get_amp(), 1, 1);
}

} // namespace

bool if_Effector_Init(qoFile2* temp) {
    // The place registers Put and Action, which is how the panel is drawn and hit-tested among the
    // floating panels.
    g_place.init(temp, if_Effector_Put, if_Effector_Action);
    g_hovered = 0;
    return true;
}

bool if_Effector_Save() {
    return g_place.save();
}

void if_Effector_SetRect(const qoFRect* client) {
    g_place.set_client(client);
}

void if_Effector_Move(float x, float y) {
    g_place.move(x, y);
}

qoFRect if_Effector_GetRect() {
    return g_place.rect();
}

void if_Effector_GetPosition(float* x, float* y) {
    g_place.get(x, y);
}

uint32_t if_Effector_GetFlags() {
    return g_place.flags();
}

bool if_Effector_IsVisible() {
    return g_place.visible();
}

void if_Effector_Toggle() {
    g_place.toggle();
}

void if_Effector_Raise() {
    g_place.raise();
}

void if_Effector_HitItem(float x, float y) {
    g_hovered = if_Effector_RowAt(x, y);
}

int if_Effector_GetHoveredRow() {
    return g_hovered;
}

int if_Effector_RowAt(float x, float y) {
    // The switch band runs from switch_left to text_left and the text band from text_left to
    // text_right. The two bands meet without overlapping, so a point is in at most one of them.
    return row_in(x, y, qoGeo_effector_text_left, qoGeo_effector_text_right);
}

int if_Effector_SwitchRowAt(float x, float y) {
    return row_in(x, y, qoGeo_effector_switch_left, qoGeo_effector_text_left);
}

bool if_Effector_Click(float x, float y) {
    const int row = if_Effector_RowAt(x, y);
    if (!row) return false;
    // Example: row 5 gives overdrive slot 0. A slot with no effect passes -1, which asks the
    // dialog for a new effect.
    const int slot = is_delay_row(row) ? row - 1 : row - 1 - if_Effector_delay_rows;
    const int index = row_exists(row) ? slot : -1;
    if (is_delay_row(row))
        Dialog_Delay(index);
    else
        Dialog_Overdrive(index);
    // Clears the key and mouse state after the dialog, so the press that opened it is not carried
    // into a panel gesture.
    input_reset();
    return true;
}

bool if_Effector_HitSwitch(float x, float y, bool* state) {
    const int row = if_Effector_SwitchRowAt(x, y);
    if (!row_exists(row) || if_Mouse_IsPlaying()) return false;
    // The new value goes out through state, so a drag can write that same value to every switch it
    // crosses.
    const bool on = !row_played(row);
    set_played(row, on);
    if (state) *state = on;
    return true;
}

void if_Effector_PaintSwitch(float x, float y, bool state) {
    if (if_Mouse_IsPlaying()) return;
    // A point off every switch gives row 0, and set_played ignores row 0 and empty slots alike.
    set_played(if_Effector_SwitchRowAt(x, y), state);
}

bool if_Effector_HitClose(float x, float y) {
    return g_place.hide_at(qoGeo_effector_close, x, y);
}

void if_Effector_Put() {
    qowDxDraw* draw = g_composer.draw;
    if (!draw || !if_Effector_IsVisible()) return;
    draw->put_in_view(g_place.x(), g_place.y(), &qoCell_rzk_effector_panel, if_surface_dialogs);
    if (g_hovered)
        draw->put_in_view(g_place.x() + qoGeo_effector_text_left, row_top(g_hovered),
                          &qoCell_rzk_effector_highlight, if_surface_dialogs);
    const rznaService* s = song();
    if (!s) return;
    // At most 4 delays and 2 overdrives are shown, however many the song holds.
    for (int i = 0; i < s->delay_num() && i < if_Effector_delay_rows; ++i)
        put_delay(draw, *s->delay_get(i), i);
    for (int j = 0; j < s->overdrive_num() && j < if_Effector_overdrive_rows; ++j)
        put_overdrive(draw, *s->overdrive_get(j), j);
}

bool if_Effector_Action(float x, float y) {
    MouseDispatch& m = if_Mouse_State();
    if (m.idle()) {
        if (!g_place.takes(x, y)) return false;
        m.area = MOUSE_EFFECTOR;
        if_Effector_HitItem(x, y);
        // Without a left press the panel only takes the pointer and updates the hover.
        if (!input_left_pressed()) return true;
        if_Effector_Raise();
        // A press on a row's text opens the dialog and starts no gesture.
        if (if_Effector_Click(x, y)) return true;
        m.begin(MOUSE_EFFECTOR, MousePhase::primary, x, y);
        bool state = false;
        if (if_Effector_HitClose(x, y)) {
            m.panel_mode = k_close;
        } else if (if_Effector_HitSwitch(x, y, &state)) {
            m.panel_mode = k_paint;
            m.paint_value = state;
        } else if (row_exists(if_Effector_SwitchRowAt(x, y))) {
            // While a song plays a switch does nothing, and the press does not move the panel.
            m.panel_mode = k_still;
        } else {
            m.panel_mode = k_move;
            g_place.start_move(m);
        }
        return true;
    }
    // The sub-state chosen at the press decides every later frame of the gesture.
    switch (m.panel_mode) {
    case k_move:
        g_place.follow(m, x, y);
        if (!input_left_down()) if_Mouse_EndGesture();
        break;
    case k_paint:
        // A right press also ends the painting. Switches already painted keep their new value.
        if (!input_left_down() || input_right_down()) {
            if_Mouse_EndGesture();
            break;
        }
        if_Effector_PaintSwitch(x, y, m.paint_value);
        break;
    // The close and still sub-states only wait for the release; the close box already hid the
    // panel when it was pressed.
    default:
        if (!input_left_down()) if_Mouse_EndGesture();
        break;
    }
    return true;
}

void if_Effector_CancelGesture() {
    const MouseDispatch& m = if_Mouse_State();
    // Only a move has anything to undo; switches changed by painting stay as they are.
    if (m.panel_mode == k_move) g_place.put_back(m);
}
