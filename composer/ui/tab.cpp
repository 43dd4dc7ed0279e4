/*
 * Keeps the tab strip's state, which is the current mode, the keyboard option and the strip's
 * rectangle, and turns presses on the strip into actions. if_Tab_SetRect places the strip;
 * if_Tab_HitButton maps a point to a button code through the current mode's row of k_buttons, and
 * if_Tab_Action performs that code. if_Mouse_Tab joins the two for a left press and holds the
 * mouse until the press ends. The Select operations switch the mode, clear the keyboard option and
 * scroll the lists to the current voice or unit; if_Tab_Put draws the mode's tab picture and the
 * option overlay.
 */
#include "composer/ui/tab.h"

#include "composer/app.h"
#include "composer/current.h"
#include "composer/units.h"
#include "composer/voices.h"
#include "composer/ui/interface.h"
#include "composer/ui/mouse.h"
#include "composer/ui/roll.h"
#include "composer/ui/unit_list.h"
#include "composer/ui/woice_list.h"
#include "engine/service.h"
#include "framework/ui/input_state.h"
#include "framework/ui/sheet_cells.h"
#include "framework/ui/sheet_geometry_composer.h"

namespace {

// Both are offsets from the client's top: with a client top of 0 the strip spans y 48 to 96.
constexpr float k_tab_top = 48.0f;
constexpr float k_tab_height = 48.0f;

// Used as an index into k_buttons and the pictures of if_Tab_Put, so it must stay within 0 to 2;
// if_Tab_SetMode keeps it there.
int g_mode = TAB_MODE_WOICES;
// Drawn only in keyboard mode, and each Select operation clears it.
bool g_keyboard_option = false;
// Zero until if_Tab_SetRect runs; while left equals right, if_Tab_HitButton returns
// TAB_BUTTON_NONE for every point.
qoFRect g_rect{0, 0, 0, 0};

// The button places of the row, per mode (TAB_BUTTON_NONE where a mode has none).
constexpr int k_buttons[3][4] = {
    {TAB_BUTTON_ADD_WOICE, TAB_BUTTON_NONE, TAB_BUTTON_NONE, TAB_BUTTON_NONE},
    {TAB_BUTTON_ADD_UNIT, TAB_BUTTON_NONE, TAB_BUTTON_SOLO, TAB_BUTTON_ALL_PLAYED},
    {TAB_BUTTON_OPTION_OFF, TAB_BUTTON_OPTION_ON, TAB_BUTTON_PREVIOUS_UNIT, TAB_BUTTON_NEXT_UNIT},
};

// A half-open range measured from the strip's left edge: with left 0 and range {8, 40}, x 8 is
// inside and x 40 is not.
bool within(float x, const float (&range)[2]) {
    return x >= g_rect.left + range[0] && x < g_rect.left + range[1];
}

// Scrolls the name column after the step so that the new current unit's row is in view.
void step_unit(bool down) {
    Unit_StepCurrent(down);
    if_UnitName_ScrollToCurrent();
}

} // namespace

void if_Tab_SetRect(const qoFRect* client) {
    // A null client leaves the previous rectangle as it was.
    if (!client) return;
    g_rect = {client->left, client->top + k_tab_top, client->left + if_left_column,
              client->top + k_tab_top + k_tab_height};
}

qoFRect if_Tab_GetRect() {
    return g_rect;
}

int if_Tab_GetMode() {
    return g_mode;
}

void if_Tab_SetMode(int mode) {
    // An out-of-range mode is ignored; unlike the Select operations, this neither clears the
    // option nor scrolls anything.
    if (mode >= TAB_MODE_WOICES && mode <= TAB_MODE_KEYBOARD) g_mode = mode;
}

bool if_Tab_GetKeyboardOption() {
    return g_keyboard_option;
}

void if_Tab_SetKeyboardOption(bool on) {
    g_keyboard_option = on;
}

void if_Tab_SelectWoice() {
    g_mode = TAB_MODE_WOICES;
    g_keyboard_option = false;
    if_WoiceName_ScrollToCurrent();
}

void if_Tab_SelectUnit() {
    g_mode = TAB_MODE_UNITS;
    g_keyboard_option = false;
    if_UnitName_ScrollToCurrent();
}

void if_Tab_SelectKeyboard() {
    g_mode = TAB_MODE_KEYBOARD;
    g_keyboard_option = false;
    // The name column is laid out and scrolled first, then the roll is scrolled to the unit.
    if_UnitName_ScrollToCurrent();
    if_Roll_ScrollToUnit();
}

int if_Tab_HitButton(float x, float y) {
    const float ty = g_rect.top;
    // The tab row is tested before the button row; the tab of the current mode gives
    // TAB_BUTTON_NONE, so pressing it does nothing.
    if (x < g_rect.left || x >= g_rect.right) return TAB_BUTTON_NONE;
    if (y >= ty + qoGeo_tab_row_top && y < ty + qoGeo_tab_row_bottom) {
        if (g_mode != TAB_MODE_WOICES && within(x, qoGeo_tab_woices)) return TAB_BUTTON_WOICES;
        if (g_mode != TAB_MODE_UNITS && within(x, qoGeo_tab_units)) return TAB_BUTTON_UNITS;
        if (g_mode != TAB_MODE_KEYBOARD && within(x, qoGeo_tab_keyboard)) return TAB_BUTTON_KEYBOARD;
        return TAB_BUTTON_NONE;
    }
    if (y >= ty + qoGeo_tab_button_top && y < ty + qoGeo_tab_button_bottom) {
        // A place whose entry is TAB_BUTTON_NONE in this mode's row yields TAB_BUTTON_NONE.
        for (int i = 0; i < 4; ++i)
            if (within(x, qoGeo_tab_button[i])) return k_buttons[g_mode][i];
    }
    return TAB_BUTTON_NONE;
}

bool if_Tab_Action(int code) {
    rznaService* service = g_composer.service;
    switch (code) {
    case TAB_BUTTON_WOICES:
        if_Tab_SelectWoice();
        return true;
    case TAB_BUTTON_UNITS:
        if_Tab_SelectUnit();
        return true;
    case TAB_BUTTON_KEYBOARD:
        if_Tab_SelectKeyboard();
        return true;
    case TAB_BUTTON_ADD_WOICE:
        // Both add buttons are refused while a song plays; the key and mouse state is cleared
        // after each add.
        if (if_Mouse_IsPlaying()) return false;
        Woice_AddBySelect();
        input_reset();
        return true;
    case TAB_BUTTON_ADD_UNIT:
        if (if_Mouse_IsPlaying()) return false;
        Unit_Add();
        input_reset();
        return true;
    // The played flags are the one thing that changes while a song plays.
    case TAB_BUTTON_ALL_PLAYED:
        // With no service the press still counts as handled, but nothing changes.
        if (service) service->unit_set_operated_all(true);
        return true;
    case TAB_BUTTON_SOLO:
        if (service) service->unit_solo(Unit_GetCurrent());
        return true;
    case TAB_BUTTON_OPTION_OFF:
        g_keyboard_option = false;
        return true;
    case TAB_BUTTON_OPTION_ON:
        g_keyboard_option = true;
        return true;
    case TAB_BUTTON_PREVIOUS_UNIT:
        step_unit(false);
        return true;
    case TAB_BUTTON_NEXT_UNIT:
        step_unit(true);
        return true;
    default:
        return false;
    }
}

void if_Tab_Put() {
    qowDxDraw* draw = g_composer.draw;
    const qoFRect pictures[3] = {qoCell_rzk_tab_woices, qoCell_rzk_tab_units, qoCell_rzk_tab_keyboard};
    // Picks the picture by g_mode; the option overlay is put at the first button's place.
    draw->put_in_view(g_rect.left, g_rect.top, &pictures[g_mode], if_surface_tables);
    if (g_mode == TAB_MODE_KEYBOARD && g_keyboard_option)
        draw->put_in_view(g_rect.left + qoGeo_tab_button[0][0], g_rect.top + qoGeo_tab_button_top,
                          &qoCell_rzk_tab_option, if_surface_tables);
}

bool if_Mouse_Tab(float x, float y) {
    MouseDispatch& m = if_Mouse_State();
    // While a gesture is under way, every frame belongs to the tab area until the left button is
    // released or the right one is pressed.
    if (!m.idle()) {
        // The press was performed; the release (or the other button) ends the gesture.
        if (!input_left_down() || input_right_down()) if_Mouse_EndGesture();
        return true;
    }
    // Only a left press on a button that if_Tab_Action performs claims the mouse; anything else
    // returns false so the other areas can test it.
    if (!input_left_pressed()) return false;
    const int code = if_Tab_HitButton(x, y);
    if (!if_Tab_Action(code)) return false;
    // The add-unit dialog swallows the release; nothing is left to wait for.
    if (code == TAB_BUTTON_ADD_UNIT)
        m.area = MOUSE_TAB;
    else
        m.begin(MOUSE_TAB, MousePhase::primary, x, y);
    return true;
}
