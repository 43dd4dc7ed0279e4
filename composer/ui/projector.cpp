#include "composer/ui/projector.h"

#include "composer/app.h"
#include "composer/project.h"
#include "composer/ui/floating.h"
#include "composer/ui/interface.h"
#include "composer/ui/mouse.h"
#include "composer/ui/name_glyphs.h"
#include "composer/ui/panel_status.h"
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
constexpr int k_digits = 4;

// Panel modes of a press.
constexpr int k_mode_move = 0, k_mode_close = 1;

float g_x = k_default_x, g_y = k_default_y;
// Bits other than the visible one are kept as read and written back.
uint32_t g_flags = 0;
qoFRect g_client{0, 0, 0, 0};
qoFRect g_rect{0, 0, 0, 0};
qoFile2* g_folder = nullptr;
FloatingPanel* g_slot = nullptr;

void place() {
    if_Panel_Place(&g_x, &g_y, if_Projector_width, if_Projector_height, g_client);
    g_rect = {g_x, g_y, g_x + if_Projector_width, g_y + if_Projector_height};
}

qoFRect at_panel(const qoFRect& r) {
    return {g_x + r.left, g_y + r.top, g_x + r.right, g_y + r.bottom};
}

} // namespace

bool if_Projector_Initialize(qoFile2* temp) {
    g_folder = temp;
    PanelStatus s{k_default_x, k_default_y, 0};
    if_PanelStatus_Load(temp, u"projector", &s);
    g_x = s.x;
    g_y = s.y;
    g_flags = s.flags;
    g_slot = if_Floating_Register(if_Projector_Put, if_Projector_Action);
    return true;
}

bool if_Projector_Save() {
    return if_PanelStatus_Save(g_folder, u"projector", {g_x, g_y, g_flags});
}

void if_Projector_Move(float x, float y) {
    g_x = x;
    g_y = y;
    place();
}

void if_Projector_GetPosition(float* x, float* y) {
    if (x) *x = g_x;
    if (y) *y = g_y;
}

void if_Projector_SetRect(const qoFRect* client) {
    if (client) g_client = *client;
    place();
}

qoFRect if_Projector_GetRect() {
    return g_rect;
}

uint32_t if_Projector_GetFlags() {
    return g_flags;
}

bool if_Projector_IsHitClose(float x, float y) {
    if (!if_Projector_IsVisible() || !if_Panel_Inside(at_panel(qoGeo_projector_close), x, y)) return false;
    g_flags &= ~if_Panel_visible;
    return true;
}

bool if_Projector_ClickOption(float x, float y) {
    if (!if_Projector_IsVisible()) return false;
    const qoFRect r = at_panel(qoGeo_projector_option);
    if (!(x > r.left && x < r.right && y > r.top && y < r.bottom)) return false;
    Project_EditProperties();
    input_reset();
    return true;
}

bool if_Projector_IsVisible() {
    return (g_flags & if_Panel_visible) != 0;
}

void if_Projector_Toggle() {
    g_flags ^= if_Panel_visible;
    if (if_Projector_IsVisible()) if_Projector_Raise();
}

void if_Projector_Raise() {
    if_Floating_Raise(g_slot);
}

void if_Projector_Put() {
    qowDxDraw* draw = g_composer.draw;
    if (!draw || !if_Projector_IsVisible()) return;
    draw->put_in_view(g_x, g_y, &qoCell_rzk_projector_panel, if_surface_dialogs);
    draw->put_in_view(g_x + qoGeo_projector_name.left, g_y + qoGeo_projector_name.top, &k_name_cell,
                      if_NameLabel_surface);
    int beats = 0, beat_clock = 0, measures = 0;
    float tempo = 0;
    if (g_composer.service) g_composer.service->master->get_all(&beats, &tempo, &beat_clock, &measures);
    const qoFPoint at[] = {qoGeo_projector_beats, qoGeo_projector_tempo, qoGeo_projector_measures};
    const int values[] = {beats, rzna_f2i(tempo), measures};
    for (int i = 0; i < 3; ++i)
        digits_put_int_clip(g_x + at[i].x, g_y + at[i].y, values[i], k_digits, &g_rect);
}

bool if_Projector_Action(float x, float y) {
    MouseDispatch& m = if_Mouse_State();
    if (m.idle()) {
        if (!if_Projector_IsVisible() || !if_Panel_Inside(g_rect, x, y)) return false;
        m.area = MOUSE_PROJECTOR;
        if (!input_left_pressed()) return true;
        if_Projector_Raise();
        if (if_Projector_ClickOption(x, y)) return true;
        m.begin(MOUSE_PROJECTOR, MousePhase::primary, x, y);
        if (if_Projector_IsHitClose(x, y)) {
            m.panel_mode = k_mode_close;
        } else {
            m.panel_mode = k_mode_move;
            m.panel_at_press = {g_x, g_y};
        }
        return true;
    }
    if (m.panel_mode == k_mode_move)
        if_Projector_Move(m.panel_at_press.x + x - m.press.x, m.panel_at_press.y + y - m.press.y);
    if (!input_left_down()) if_Mouse_EndGesture();
    return true;
}

void if_Projector_CancelGesture() {
    const MouseDispatch& m = if_Mouse_State();
    if (m.panel_mode == k_mode_move) if_Projector_Move(m.panel_at_press.x, m.panel_at_press.y);
}

void if_NameLabel_Redraw(const char16_t* face) {
    qowDxDraw* draw = g_composer.draw;
    if (!draw) return;
    const rznaService* service = g_composer.service;
    const char* name =
        service && service->text && service->text->has_name() ? service->text->get_name(nullptr) : k_no_name;
    if (face) draw->set_glyph_font(if_NameLabel_surface, face, 12, false);
    draw->reset_glyph_cells(if_NameLabel_surface);
    draw->clear_surface(if_NameLabel_surface);
    draw->put_text(if_NameLabel_surface, name, &k_name_text, 1);
}
