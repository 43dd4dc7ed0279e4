/*
 * Keeps the grid division and zoom as indexes into the tables in scale.h, loads and saves them as
 * two little-endian 32-bit integers, and pushes every change into the time axis through
 * if_Ruler_SetZoom, passing 0 for whichever value stays. if_Scale_SetRect sets the panel origin
 * g_x, g_y, and every hit test and popup position is measured from it, so it must run before
 * drawing or hit testing. The two popups share one ListPopup struct for hit testing, hovering and
 * drawing. list_state drives either popup from the mouse dispatcher and applies a chosen row
 * through the matching index setter, which ignores rows outside its table.
 */
#include "composer/ui/scale.h"

#include <algorithm>

#include "composer/app.h"
#include "composer/ui/interface.h"
#include "composer/ui/mouse.h"
#include "composer/ui/ruler.h"
#include "composer/ui/top_bar.h"
#include "engine/bytes_le.h"
#include "framework/base/desc.h"
#include "framework/base/file2.h"
#include "framework/base/tool_io.h"
#include "framework/ui/input_state.h"
#include "framework/ui/sheet_cells.h"
#include "framework/ui/sheet_geometry_composer.h"

namespace {

// k_offset and k_row place the panel from the client rect in if_Scale_SetRect; the panel's right
// half is drawn k_half dots right of its left half.
constexpr float k_offset = 136, k_row = 24, k_half = 112;
// Where the popups open, from the panel's origin.
constexpr float k_list_left = 152, k_zoom_left = 40;

// The shown code keeps both indexes inside their tables: they start at in-range defaults, Load
// replaces out-of-range values, the setters reject them and StepZoom stops at the ends.
int g_division = if_Scale_default_division, g_zoom = if_Scale_default_zoom;
// Null means the settings folder; if that is null too, Load keeps the defaults and Save returns
// false.
qoFile2* g_folder = nullptr;
float g_x = 0, g_y = 0;

qoFile2* folder() {
    return g_folder ? g_folder : GetSettingsFolder();
}

// r is given relative to the panel origin, and its right and bottom edges are excluded.
bool inside(const qoFRect& r, float x, float y) {
    return x >= g_x + r.left && x < g_x + r.right && y >= g_y + r.top && y < g_y + r.bottom;
}

// A list popup: division or zoom.
struct ListPopup {
    // rows is the number of choosable rows, body is the whole popup image, and highlights is the
    // strip of highlight cells indexed by the hovered row.
    int rows;
    float width, height;
    qoFRect body;
    qoFRect highlights;
    bool open = false;
    float left = 0, top = 0;
    int hovered = -1;

    qoFRect rect() const {
        return open ? qoFRect{left, top, left + width, top + height} : qoFRect{0, 0, 0, 0};
    }
    bool is_hit(float x, float y) const {
        return open && x >= left && x < left + width && y >= top && y < top + height;
    }
    // The title holds no row: tested before dividing, as a truncated division would give 0.
    int hit_row(float x, float y) {
        hovered = -1;
        if (!is_hit(x, y) || y < top + qoGeo_list_row_top) return -1;
        const int row = static_cast<int>((y - top - qoGeo_list_row_top) / qoGeo_popup_row);
        // A point inside the popup but below the last row gives row >= rows, so hovered stays -1
        // and the call returns -1.
        if (row < rows) hovered = row;
        return hovered;
    }
    void open_at(float x, float y) {
        open = true;
        left = x;
        top = y;
        hovered = -1;
    }
    // The highlight is placed at the same title offset and row height that hit_row divides by, so
    // it lines up with the row the pointer is over.
    void put() const {
        qowDxDraw* draw = g_composer.draw;
        if (!draw || !open) return;
        draw->put_in_view(left, top, &body, if_surface_tables);
        if (hovered < 0) return;
        const qoFRect cell = qoCell_row(highlights, qoGeo_popup_row, qoGeo_popup_row, hovered);
        draw->put_in_view(left, top + qoGeo_list_row_top + qoGeo_popup_row * static_cast<float>(hovered),
                          &cell, if_surface_tables);
    }
};

// Aggregate order is rows, width, height, body, highlights; the remaining fields take their
// defaults, so both popups start closed.
ListPopup g_list{if_Scale_divisions, if_ListMenu_width, if_ListMenu_height, qoCell_rzk_division_popup,
                 qoCell_rzk_division_rows};
ListPopup g_zoom_popup{if_Scale_zooms, if_ZoomPopup_width, if_ZoomPopup_height, qoCell_rzk_zoom_popup,
                       qoCell_rzk_zoom_rows};

// State 5 or 6: the popup takes the pointer while it lies inside, closes when it leaves, and
// chooses the row under a left release.
bool list_state(ListPopup& p, MouseArea area, float x, float y, void (*choose)(int)) {
    // Returning false lets the dispatcher try its other areas.
    if (!p.open) return false;
    // Leaving the popup closes it without choosing anything.
    if (!p.is_hit(x, y)) {
        p.open = false;
        return false;
    }
    if_Mouse_State().area = area;
    // Both buttons call the choice off, as they call off a drag.
    if (input_left_down() && input_right_down()) {
        p.open = false;
        return true;
    }
    // Besides giving the row, hit_row refreshes hovered, which put draws.
    const int row = p.hit_row(x, y);
    if (input_left_released()) {
        // A release over the title or below the rows passes -1, which both setters ignore, and the
        // popup still closes.
        choose(row);
        p.open = false;
    }
    return true;
}

} // namespace

void if_Scale_SetFolder(qoFile2* temp) {
    g_folder = temp;
}

// Defaults are set first, so a missing or short file leaves them in place. The zoom is read only
// when the division was read, and whole becomes true only when all 8 bytes arrived. The file is
// closed whatever the reads returned.
bool if_Scale_Load() {
    g_division = if_Scale_default_division;
    g_zoom = if_Scale_default_zoom;
    bool whole = false;
    qoFile2* f = folder();
    qoDesc* d = nullptr;
    if (f && f->open_r(&d, nullptr, u"scales", u"bin")) {
        uint8_t b[4];
        if (d->read(b, 1, 4)) {
            g_division = le32s(b);
            if (d->read(b, 1, 4)) {
                g_zoom = le32s(b);
                whole = true;
            }
        }
        d->close_and_delete();
    }
    // A stored division of 12 is outside the 10-entry table, so it becomes index 3, which is 4
    // divisions per beat.
    if (g_division < 0 || g_division >= if_Scale_divisions) g_division = if_Scale_default_division;
    if (g_zoom < 0 || g_zoom >= if_Scale_zooms) g_zoom = if_Scale_default_zoom;
    // Both values are nonzero, so the ruler takes both.
    if_Ruler_SetZoom(if_Scale_zoom_table[g_zoom], if_Scale_division_table[g_division]);
    return whole;
}

bool if_Scale_Save() {
    qoFile2* f = folder();
    qoDesc* d = nullptr;
    if (!f || !f->open_w(&d, nullptr, u"scales", u"bin")) return false;
    uint8_t b[8];
    // The bytes are written in the order Load reads them: division, then zoom.
    put_le32(b, static_cast<uint32_t>(g_division));
    put_le32(b + 4, static_cast<uint32_t>(g_zoom));
    if (!d->write(b, 1, 8)) {
        // After a failed write the descriptor is abandoned and deleted instead of closed.
        d->abandon();
        delete d;
        return false;
    }
    return d->close_and_delete();
}

void if_Scale_SetRect(const qoFRect* client) {
    if (!client) return;
    // When the client is narrower than the top bar's strip, the max clamps the strip start to 0,
    // which puts the panel at x 136.
    g_x = std::max(0.0f, client->right - if_TopBar_strip_width) + k_offset;
    g_y = client->top + k_row;
}

void if_Scale_GetPosition(float* x, float* y) {
    if (x) *x = g_x;
    if (y) *y = g_y;
}

void if_Scale_Put() {
    qowDxDraw* draw = g_composer.draw;
    if (!draw) return;
    draw->put_in_view(g_x, g_y, &qoCell_rzk_scale_left, if_surface_tables);
    draw->put_in_view(g_x + k_half, g_y, &qoCell_rzk_scale_right, if_surface_tables);
    // The mark shows the current index by drawing the row of the mark image that matches it.
    const qoFRect zoom = qoCell_row(qoCell_rzk_zoom_mark, 8, qoGeo_popup_row, g_zoom);
    draw->put_in_view(g_x + qoGeo_scale_zoom_mark.x, g_y + qoGeo_scale_zoom_mark.y, &zoom, if_surface_tables);
    const qoFRect division = qoCell_row(qoCell_rzk_division_mark, 8, qoGeo_popup_row, g_division);
    draw->put_in_view(g_x + qoGeo_scale_division_mark.x, g_y + qoGeo_scale_division_mark.y, &division,
                      if_surface_tables);
}

bool if_Scale_IsHitZoom(float x, float y) {
    return inside(qoGeo_scale_zoom_button, x, y);
}

bool if_Scale_IsHitDivide(float x, float y) {
    return inside(qoGeo_scale_division_button, x, y);
}

void if_Scale_SetDivideIndex(int index) {
    if (index < 0 || index >= if_Scale_divisions) return;
    g_division = index;
    // Beat width 0 makes the ruler keep its current zoom.
    if_Ruler_SetZoom(0, if_Scale_division_table[index]);
}

void if_Scale_SetZoomIndex(int index) {
    if (index < 0 || index >= if_Scale_zooms) return;
    g_zoom = index;
    if_Ruler_SetZoom(if_Scale_zoom_table[index], 0);
}

int if_Scale_GetDivideIndex() {
    return g_division;
}

int if_Scale_GetZoomIndex() {
    return g_zoom;
}

// At either end the index stays put, but SetZoom is still called with the same width. For example,
// index 3 stepped in stays at 192.
void if_Scale_StepZoom(bool in) {
    if (in && g_zoom < if_Scale_zooms - 1) ++g_zoom;
    if (!in && g_zoom > 0) --g_zoom;
    if_Ruler_SetZoom(if_Scale_zoom_table[g_zoom], 0);
}

// ---- the division list and the zoom list -------------------------------------------------------

void if_ListMenu_Open() {
    // The division list opens k_list_left dots right of the panel origin, and the zoom list opens
    // k_zoom_left dots right of it, both at the panel's top.
    g_list.open_at(g_x + k_list_left, g_y);
}

void if_ListMenu_Close() {
    g_list.open = false;
}

void if_ListMenu_Hide() {
    g_list.open = false;
}

bool if_ListMenu_IsOpen() {
    return g_list.open;
}

qoFRect if_ListMenu_GetRect() {
    return g_list.rect();
}

bool if_ListMenu_IsHit(float x, float y) {
    return g_list.is_hit(x, y);
}

int if_ListMenu_HitRow(float x, float y) {
    return g_list.hit_row(x, y);
}

int if_ListMenu_GetHovered() {
    return g_list.hovered;
}

void if_ListMenu_Draw() {
    g_list.put();
}

void if_ZoomPopup_Open() {
    g_zoom_popup.open_at(g_x + k_zoom_left, g_y);
}

void if_ZoomPopup_Reset() {
    g_zoom_popup.open = false;
}

void if_ZoomPopup_Close() {
    g_zoom_popup.open = false;
}

bool if_ZoomPopup_IsOpen() {
    return g_zoom_popup.open;
}

qoFRect if_ZoomPopup_GetRect() {
    return g_zoom_popup.rect();
}

bool if_ZoomPopup_IsHit(float x, float y) {
    return g_zoom_popup.is_hit(x, y);
}

int if_ZoomPopup_HitRow(float x, float y) {
    return g_zoom_popup.hit_row(x, y);
}

int if_ZoomPopup_GetHovered() {
    return g_zoom_popup.hovered;
}

void if_ZoomPopup_Put() {
    g_zoom_popup.put();
}

bool if_Mouse_ListMenu(float x, float y) {
    return list_state(g_list, MOUSE_LIST_MENU, x, y, if_Scale_SetDivideIndex);
}

bool if_Mouse_ZoomPopup(float x, float y) {
    return list_state(g_zoom_popup, MOUSE_ZOOM_POPUP, x, y, if_Scale_SetZoomIndex);
}

// Only a left press acts. A press on neither button returns false and leaves the mouse area
// unchanged.
bool if_Mouse_ScaleButtons(float x, float y) {
    if (!input_left_pressed()) return false;
    if (if_Scale_IsHitZoom(x, y))
        if_ZoomPopup_Open();
    else if (if_Scale_IsHitDivide(x, y))
        if_ListMenu_Open();
    else
        return false;
    if_Mouse_State().area = MOUSE_SCALE_BUTTONS;
    return true;
}
