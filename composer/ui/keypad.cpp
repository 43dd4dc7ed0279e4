/*
 * Keeps the tuning keypad in file globals: whether it is open, its corner, the pressed key, up to
 * six digits, and the unit and clock the event goes to. The dispatcher presses a key on a left
 * press and acts on it at the release. Enter turns the digits into a factor, writes one tuning
 * event and closes the keypad. SetRect re-clamps the keypad on each layout pass, and Put draws it.
 */
#include "composer/ui/keypad.h"

#include <algorithm>

#include "composer/app.h"
#include "composer/ui/edit_mouse.h"
#include "composer/ui/interface.h"
#include "composer/ui/mouse.h"
#include "engine/evelist.h"
#include "engine/service.h"
#include "framework/ui/input_state.h"
#include "framework/ui/sheet_cells.h"
#include "framework/ui/sheet_geometry_composer.h"

namespace {

// The keypad keeps below the pointer's row this far from the client's bottom.
constexpr float k_bottom_room = 16;
// Each digit cell advances the entry this far; the point drawn after the first digit takes one
// more step.
constexpr float k_digit_step = 8;

bool g_open = false;
float g_x = 0, g_y = 0;
int g_pressed = if_TuneKeypad_none;
// Only the first g_count entries count; entry 0 is the digit before the point.
int g_digits[if_TuneKeypad_digits] = {};
int g_count = 0;
int g_unit = 0;
int32_t g_clock = 0;
qoFRect g_client{0, 0, 0, 0};
qoFRect g_rect{0, 0, 0, 0};

// No lower limit: a keypad opened near the top or left may reach past the edge.
void limit() {
    g_x = std::min(g_x, g_client.right - if_TuneKeypad_width);
    g_y = std::min(g_y, g_client.bottom - if_TuneKeypad_height - k_bottom_room);
}

// Returns the first key whose hit rectangle, offset by the keypad's corner, holds the point, with
// left and top edges inclusive; a point between keys gives none.
int key_at(float x, float y) {
    for (int k = 0; k < qoGeo_keypad_keys; ++k) {
        const qoFRect r = qoGeo_keypad_hit(k);
        if (x >= g_x + r.left && x < g_x + r.right && y >= g_y + r.top && y < g_y + r.bottom) return k;
    }
    return if_TuneKeypad_none;
}

// The edit callback: user points at the factor, and the event goes in at the keypad's own clock
// for the unit handed in; returns 1 when the event list took it, else 0.
int add_tuning(void* user, int unit) {
    const float value = *static_cast<const float*>(user);
    return g_composer.service->evelist->add_event_float(g_clock, unit, rznaEVENTKIND_TUNING, value) ? 1 : 0;
}

// The entered factor goes into the song as one undoable edit; refused while a song plays.
void enter() {
    float value = 0;
    int unit = 0;
    int32_t clock = 0;
    if (if_TuneKeypad_GetValue(&value, &unit, &clock) && g_composer.service)
        if_MouseEdit_Run(unit, clock, clock + 1, add_tuning, &value);
    // The keypad closes even when nothing was written, so enter on an empty entry just dismisses
    // it.
    if_TuneKeypad_Close();
}

} // namespace

void if_TuneKeypad_Reset() {
    g_open = false;
    g_count = 0;
    g_pressed = if_TuneKeypad_none;
}

void if_TuneKeypad_Open(float x, float y, int unit, int32_t clock) {
    g_open = true;
    g_count = 0;
    g_pressed = if_TuneKeypad_none;
    // Centred on the point before clamping: a point at (200, 300) puts the corner at (156, 252).
    g_x = x - if_TuneKeypad_width / 2;
    g_y = y - if_TuneKeypad_height / 2;
    limit();
    g_unit = unit;
    g_clock = clock;
}

void if_TuneKeypad_SetRect(const qoFRect* client) {
    // A null client keeps the last one; an open keypad is pulled back inside a client that shrank.
    if (client) g_client = *client;
    if (!g_open) {
        g_rect = {0, 0, 0, 0};
        return;
    }
    limit();
    g_rect = {g_x, g_y, g_x + if_TuneKeypad_width, g_y + if_TuneKeypad_height};
}

void if_TuneKeypad_Close() {
    g_open = false;
}

qoFRect if_TuneKeypad_GetRect() {
    return g_rect;
}

bool if_TuneKeypad_IsOpen() {
    return g_open;
}

bool if_TuneKeypad_IsHit(float x, float y) {
    return g_open && x >= g_x && x < g_x + if_TuneKeypad_width && y >= g_y && y < g_y + if_TuneKeypad_height;
}

bool if_TuneKeypad_Press(float x, float y) {
    if (!g_open) return false;
    g_pressed = key_at(x, y);
    return g_pressed != if_TuneKeypad_none;
}

int if_TuneKeypad_GetPressed() {
    return g_pressed;
}

bool if_TuneKeypad_Release() {
    // Enter leaves g_pressed set, so the key stays drawn pressed until the keypad closes.
    if (g_pressed == if_TuneKeypad_enter) return true;
    if (g_pressed >= 0 && g_pressed <= 9 && g_count < if_TuneKeypad_digits) g_digits[g_count++] = g_pressed;
    if (g_pressed == if_TuneKeypad_clear) g_count = 0;
    g_pressed = if_TuneKeypad_none;
    return false;
}

void if_TuneKeypad_ClearPress() {
    g_pressed = if_TuneKeypad_none;
}

bool if_TuneKeypad_GetValue(float* value, int* unit, int32_t* clock) {
    float v = 0, weight = 1;
    if (g_open) {
        // Digit i weighs 10^-i, so digits 1, 2, 5 give 1 + 0.2 + 0.05 = 1.25; a closed keypad sums
        // nothing and yields 0.
        for (int i = 0; i < g_count; ++i) {
            v += static_cast<float>(g_digits[i]) * weight;
            weight /= 10;
        }
    }
    if (v > if_TuneKeypad_max) v = if_TuneKeypad_max;
    // The value is written even when the result is false; unit and clock are written only when it
    // is true.
    if (value) *value = v;
    if (!(v > 0)) return false;
    if (unit) *unit = g_unit;
    if (clock) *clock = g_clock;
    return true;
}

void if_TuneKeypad_Put() {
    qowDxDraw* draw = g_composer.draw;
    if (!draw || !g_open) return;
    draw->put_in_view(g_x, g_y, &qoCell_rzk_keypad, if_surface_dialogs);
    if (g_pressed >= 0 && g_pressed < qoGeo_keypad_keys) {
        const qoFRect cell = qoGeo_keypad_pressed(g_pressed);
        draw->put_in_view(g_x + qoGeo_keypad_key[g_pressed].x, g_y + qoGeo_keypad_key[g_pressed].y, &cell,
                          if_surface_dialogs);
    }
    float x = g_x + qoGeo_keypad_entry.x;
    const float y = g_y + qoGeo_keypad_entry.y;
    for (int i = 0; i < g_count; ++i) {
        const qoFRect digit = qoCell_digit(g_digits[i]);
        draw->put_in_view(x, y, &digit, if_surface_dialogs);
        x += k_digit_step;
        // For digits 1, 2, 5 the cells land at x, x + 16 and x + 24, with the point at x + 8.
        if (i == 0) {
            draw->put_in_view(x, y, &qoCell_point, if_surface_dialogs);
            x += k_digit_step;
        }
    }
}

bool if_Mouse_TuneKeypad(float x, float y) {
    MouseDispatch& m = if_Mouse_State();
    // While idle, a closed keypad lets the chain go on, and so does a point outside it, which also
    // closes it. Inside, the keypad claims the mouse even when the press misses every key.
    if (m.idle()) {
        if (!g_open) return false;
        if (!if_TuneKeypad_IsHit(x, y)) {
            if_TuneKeypad_Close();
            return false;
        }
        m.area = MOUSE_TUNE_KEYPAD;
        if (input_left_pressed() && if_TuneKeypad_Press(x, y))
            m.begin(MOUSE_TUNE_KEYPAD, MousePhase::primary, x, y);
        return true;
    }
    if (input_left_down()) return true;
    // The gesture ends before the release is acted on; an enter release commits the entry and
    // closes the keypad.
    if_Mouse_EndGesture();
    if (if_TuneKeypad_Release()) enter();
    return true;
}
