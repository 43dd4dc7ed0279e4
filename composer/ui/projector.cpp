/*
 * Shows the projector panel through one PanelPlace, which loads and saves its place and flags,
 * follows the client rectangle, hit-tests and drags it; most of the exported functions only
 * forward to it. Initialisation hands Put to it as the panel's drawer and Action as its hit test.
 * Put copies the panel's background and the name label's surface, then draws three numbers read
 * from the song's master. Action runs inside the mouse dispatcher: a press while idle raises the
 * panel, tries the properties button and otherwise begins a gesture that drags the panel or waits
 * on the close box until the left button is released. The name label is rendered only by
 * if_NameLabel_Redraw, into its own surface that Put just copies.
 */
#include "composer/ui/projector.h"

#include "composer/app.h"
#include "composer/project.h"
#include "composer/ui/floating.h"
#include "composer/ui/interface.h"
#include "composer/ui/mouse.h"
#include "composer/ui/name_glyphs.h"
#include "composer/ui/panel_place.h"
#include "engine/master.h"
#include "engine/numeric.h"
#include "engine/service.h"
#include "engine/text.h"
#include "framework/ui/digits.h"
#include "framework/ui/input_state.h"
#include "framework/ui/sheet_cells.h"
#include "framework/ui/sheet_geometry_composer.h"

namespace {

constexpr float k_default_x = 252, k_default_y = 240;
constexpr const char* k_no_name = "-REZONA KALIDOR-";
constexpr qoFRect k_name_cell{0, 0, 152, 16};
constexpr qoFRect k_name_text{3, 3, 152, 16};
// The width in digits given to digits_put_int_clip for each of the three numbers Put draws.
constexpr int k_digits = 4;

// Panel modes of a press.
constexpr int k_mode_move = 0, k_mode_close = 1;

// Bits of the flags other than the visible one are kept as read and written back.
PanelPlace g_place{u"projector", if_Projector_width, if_Projector_height, k_default_x, k_default_y};

} // namespace

bool if_Projector_Initialize(qoFile2* temp) {
    g_place.init(temp, if_Projector_Put, if_Projector_Action);
    return true;
}

bool if_Projector_Save() {
    return g_place.save();
}

void if_Projector_Move(float x, float y) {
    g_place.move(x, y);
}

void if_Projector_GetPosition(float* x, float* y) {
    g_place.get(x, y);
}

void if_Projector_SetRect(const qoFRect* client) {
    g_place.set_client(client);
}

qoFRect if_Projector_GetRect() {
    return g_place.rect();
}

uint32_t if_Projector_GetFlags() {
    return g_place.flags();
}

bool if_Projector_IsHitClose(float x, float y) {
    return g_place.hide_at(qoGeo_projector_close, x, y);
}

bool if_Projector_ClickOption(float x, float y) {
    // A hidden panel's button area takes no presses.
    if (!if_Projector_IsVisible()) return false;
    const qoFRect r = g_place.at(qoGeo_projector_option);
    // Strict comparisons: a point on the button's border is not inside it.
    if (!(x > r.left && x < r.right && y > r.top && y < r.bottom)) return false;
    Project_EditProperties();
    input_reset();
    return true;
}

bool if_Projector_IsVisible() {
    return g_place.visible();
}

void if_Projector_Toggle() {
    g_place.toggle();
}

void if_Projector_Raise() {
    g_place.raise();
}

void if_Projector_Put() {
    qowDxDraw* draw = g_composer.draw;
    if (!draw || !if_Projector_IsVisible()) return;
    draw->put_in_view(g_place.x(), g_place.y(), &qoCell_rzk_projector_panel, if_surface_dialogs);
    draw->put_in_view(g_place.x() + qoGeo_projector_name.left, g_place.y() + qoGeo_projector_name.top,
                      &k_name_cell, if_NameLabel_surface);
    int beats = 0, beat_clock = 0, measures = 0;
    float tempo = 0;
    // Without a service all three values stay 0, and the panel shows zeros.
    if (g_composer.service) g_composer.service->master->get_all(&beats, &tempo, &beat_clock, &measures);
    const qoFPoint at[] = {qoGeo_projector_beats, qoGeo_projector_tempo, qoGeo_projector_measures};
    // The tempo is a float and is shown as a whole number through rzna_f2i.
    const int values[] = {beats, rzna_f2i(tempo), measures};
    const qoFRect panel = g_place.rect();
    for (int i = 0; i < 3; ++i)
        digits_put_int_clip(g_place.x() + at[i].x, g_place.y() + at[i].y, values[i], k_digits, &panel);
}

bool if_Projector_Action(float x, float y) {
    MouseDispatch& m = if_Mouse_State();
    // No gesture is running: this call decides whether the pointer is the panel's at all.
    if (m.idle()) {
        if (!g_place.takes(x, y)) return false;
        m.area = MOUSE_PROJECTOR;
        // Hovering only claims the area; no gesture begins without a left press.
        if (!input_left_pressed()) return true;
        if_Projector_Raise();
        // Checked before the gesture begins, so a press on the properties button never drags the
        // panel.
        if (if_Projector_ClickOption(x, y)) return true;
        m.begin(MOUSE_PROJECTOR, MousePhase::primary, x, y);
        // The hit test hides the panel at once; close mode only keeps the following moves from
        // dragging it.
        if (if_Projector_IsHitClose(x, y)) {
            m.panel_mode = k_mode_close;
        } else {
            m.panel_mode = k_mode_move;
            g_place.start_move(m);
        }
        return true;
    }
    // In close mode the moves are ignored until the release.
    if (m.panel_mode == k_mode_move) g_place.follow(m, x, y);
    // The release ends the gesture in either mode.
    if (!input_left_down()) if_Mouse_EndGesture();
    return true;
}

void if_Projector_CancelGesture() {
    const MouseDispatch& m = if_Mouse_State();
    // Only a move gesture has a place to go back to.
    if (m.panel_mode == k_mode_move) g_place.put_back(m);
}

void if_NameLabel_Redraw(const char16_t* face) {
    qowDxDraw* draw = g_composer.draw;
    if (!draw) return;
    const rznaService* service = g_composer.service;
    const char* name =
        service && service->text && service->text->has_name() ? service->text->get_name(nullptr) : k_no_name;
    // A null face keeps the surface's current font, which is how if_Projector_RedrawName calls it.
    if (face) draw->set_glyph_font(if_NameLabel_surface, face, 12, false);
    // The glyph cells and pixels are cleared first so nothing of a longer previous name is left
    // behind.
    draw->reset_glyph_cells(if_NameLabel_surface);
    draw->clear_surface(if_NameLabel_surface);
    draw->put_text(if_NameLabel_surface, name, &k_name_text, 1);
}
