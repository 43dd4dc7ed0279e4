/*
 * Keeps the copier panel's place, visibility and ticks in one PanelPlace, whose flag bits 0 to 8
 * are the nine boxes. The mouse dispatcher calls if_Copier_Action on each pointer event. On a
 * press it picks a mode (paint boxes, close, or move) and then drives that mode until the left
 * button is released. GetKindMask turns the ticked bits into a byte per event kind through
 * k_box_kinds, and Put draws the ticks over the panel.
 */
#include "composer/ui/copier.h"

#include <cstring>

#include "composer/app.h"
#include "composer/ui/floating.h"
#include "composer/ui/interface.h"
#include "composer/ui/mouse.h"
#include "composer/ui/panel_place.h"
#include "engine/evelist.h"
#include "framework/ui/input_state.h"
#include "framework/ui/sheet_cells.h"
#include "framework/ui/sheet_geometry_composer.h"

namespace {

constexpr float k_default_x = 496, k_default_y = 240;
// Bits 0 to 8 set, 511 in all; CheckAll ORs them in, so it leaves any higher flag bits as they
// were.
constexpr uint32_t k_all_boxes = (1u << if_Copier_boxes) - 1;

// The event kinds each box stands for, top to bottom; 0 ends a box's list.
constexpr int k_box_kinds[if_Copier_boxes][2] = {
    {rznaEVENTKIND_ON, rznaEVENTKIND_VELOCITY},
    {rznaEVENTKIND_KEY, 0},
    {rznaEVENTKIND_PAN_VOLUME, 0},
    {rznaEVENTKIND_PAN_TIME, 0},
    {rznaEVENTKIND_VOLUME, 0},
    {rznaEVENTKIND_PORTAMENT, 0},
    {rznaEVENTKIND_VOICE_NO, 0},
    {rznaEVENTKIND_GROUP_NO, 0},
    {rznaEVENTKIND_TUNING, 0},
};

// Panel modes of a press.
constexpr int k_mode_move = 0, k_mode_paint = 1, k_mode_close = 2;

PanelPlace g_place{u"copier", if_Copier_width, if_Copier_height, k_default_x, k_default_y};
// Rebuilt on each GetKindMask call, so a pointer returned earlier sees the newer contents.
uint8_t g_mask[16] = {};

// The box under the point of the visible panel, -1 for none.
int box_at(float x, float y) {
    if (!if_Copier_IsVisible()) return -1;
    for (int i = 0; i < if_Copier_boxes; ++i)
        if (if_Panel_Inside(g_place.at(qoGeo_copier_box(i)), x, y)) return i;
    return -1;
}

} // namespace

bool if_Copier_Init(qoFile2* temp) {
    g_place.init(temp, if_Copier_Put, if_Copier_Action);
    if_Copier_CheckAll();
    return true;
}

bool if_Copier_Save() {
    return g_place.save();
}

void if_Copier_SetRect(const qoFRect* client) {
    g_place.set_client(client);
}

void if_Copier_Move(float x, float y) {
    g_place.move(x, y);
}

qoFRect if_Copier_GetRect() {
    return g_place.rect();
}

void if_Copier_GetPosition(float* x, float* y) {
    g_place.get(x, y);
}

uint32_t if_Copier_GetFlags() {
    return g_place.flags();
}

bool if_Copier_IsVisible() {
    return g_place.visible();
}

void if_Copier_Toggle() {
    g_place.toggle();
}

void if_Copier_Raise() {
    g_place.raise();
}

void if_Copier_CheckAll() {
    g_place.set_flags(g_place.flags() | k_all_boxes);
}

const uint8_t* if_Copier_GetKindMask() {
    std::memset(g_mask, 0, sizeof g_mask);
    for (int i = 0; i < if_Copier_boxes; ++i) {
        if (!(g_place.flags() & (1u << i))) continue;
        // Box 0 sets both ON and VELOCITY; the 0 that ends a shorter list is skipped, so byte 0 is
        // never set.
        for (const int kind : k_box_kinds[i])
            if (kind) g_mask[kind] = 1;
    }
    return g_mask;
}

bool if_Copier_HitBox(float x, float y, int* state) {
    const int box = box_at(x, y);
    if (box < 0) return false;
    // XOR flips only this box: with all boxes ticked (511) and box 3 hit, the flags become 503 and
    // the state sent out is 0.
    g_place.set_flags(g_place.flags() ^ (1u << box));
    if (state) *state = (g_place.flags() >> box) & 1u;
    return true;
}

bool if_Copier_PaintBox(float x, float y, int state) {
    const int box = box_at(x, y);
    if (box < 0) return false;
    const uint32_t bit = 1u << box;
    // Sets the bit rather than flipping it, so passing over a box twice in one stroke still leaves
    // it in the state of the press.
    g_place.set_flags(state ? g_place.flags() | bit : g_place.flags() & ~bit);
    return true;
}

bool if_Copier_HitClose(float x, float y) {
    return g_place.hide_at(qoGeo_copier_close, x, y);
}

void if_Copier_Put() {
    qowDxDraw* draw = g_composer.draw;
    if (!draw || !if_Copier_IsVisible()) return;
    draw->put_in_view(g_place.x(), g_place.y(), &qoCell_rzk_copier_panel, if_surface_dialogs);
    for (int i = 0; i < if_Copier_boxes; ++i) {
        if (!(g_place.flags() & (1u << i))) continue;
        const qoFRect box = g_place.at(qoGeo_copier_box(i));
        draw->put_in_view(box.left, box.top, &qoCell_rzk_copier_check, if_surface_dialogs);
    }
}

bool if_Copier_Action(float x, float y) {
    MouseDispatch& m = if_Mouse_State();
    if (m.idle()) {
        if (!g_place.takes(x, y)) return false;
        m.area = MOUSE_COPIER;
        if (!input_left_pressed()) return true;
        if_Copier_Raise();
        m.begin(MOUSE_COPIER, MousePhase::primary, x, y);
        int state = 0;
        // Boxes are tested before the close box, and a press anywhere else on the panel drags it.
        if (if_Copier_HitBox(x, y, &state)) {
            m.panel_mode = k_mode_paint;
            // The hit box's new state becomes the paint value for the rest of the stroke.
            m.paint_value = state != 0;
        } else if (if_Copier_HitClose(x, y)) {
            m.panel_mode = k_mode_close;
        } else {
            m.panel_mode = k_mode_move;
            g_place.start_move(m);
        }
        return true;
    }
    // After the press, a move follows the pointer and paint applies the press's state while the
    // button is held. Release ends the gesture in every mode; close needs nothing more, since
    // hide_at acted on the press.
    if (m.panel_mode == k_mode_move) g_place.follow(m, x, y);
    if (m.panel_mode == k_mode_paint && input_left_down()) if_Copier_PaintBox(x, y, m.paint_value ? 1 : 0);
    if (!input_left_down()) if_Mouse_EndGesture();
    return true;
}

void if_Copier_CancelGesture() {
    const MouseDispatch& m = if_Mouse_State();
    // Only a move is undone; boxes that were painted keep their state.
    if (m.panel_mode == k_mode_move) g_place.put_back(m);
}
