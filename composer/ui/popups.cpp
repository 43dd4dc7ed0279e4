/*
 * Four popup menus (measure, edit, unit and voice) live here as file-level Menu values that share
 * one struct. Opening a menu records an anchor, which if_Panel_Place then moves into the last
 * client rect. hit_item sets the hovered code that draw highlights. The if_Mouse_* handlers pass
 * pointer input through menu_state, which closes a menu once the pointer leaves it and its margin,
 * and on a left press closes it and then performs the item under the pointer. The measure items
 * change the song's repeat and last measures, at the position taken when the popup opened.
 */
#include "composer/ui/popups.h"

#include "composer/app.h"
#include "composer/dialogs/dialogs.h"
#include "composer/edit.h"
#include "composer/ui/copier.h"
#include "composer/ui/interface.h"
#include "composer/ui/mouse.h"
#include "composer/ui/panel_place.h"
#include "composer/ui/player_panel.h"
#include "composer/ui/ruler.h"
#include "composer/ui/selection.h"
#include "composer/units.h"
#include "composer/voices.h"
#include "engine/master.h"
#include "engine/numeric.h"
#include "engine/service.h"
#include "framework/ui/input_state.h"
#include "framework/ui/sheet_cells.h"
#include "framework/ui/sheet_geometry_composer.h"
#include "framework/ui/window_helpers.h"

namespace {

// The margin toward where a popup was opened that still counts as the popup's own.
constexpr float k_margin = 16;
// A unit or voice popup points at its name with a tab this high.
constexpr float k_tab = 16;
// hit_item tests x against this width from the row's left edge, so a pointer inside the body but
// right of the rows hits no item.
constexpr float k_edit_item_width = 72, k_name_item_width = 112;

// hit_item and draw both use 0 for "no item", so an item whose code is 0 could never be hovered or
// performed.
struct Item {
    int code;
    qoFRect highlight;
};

inline constexpr qoFRect row_of(const qoFRect& cell, int i) {
    return qoCell_row(cell, qoGeo_popup_row, qoGeo_popup_row, i);
}

constexpr Item k_meas_items[] = {{1, row_of(qoCell_rzk_meas_rows, 0)},
                                 {2, row_of(qoCell_rzk_meas_rows, 1)},
                                 {3, row_of(qoCell_rzk_meas_rows, 2)},
                                 {4, row_of(qoCell_rzk_meas_rows, 3)}};
constexpr Item k_edit_items[] = {{EDITMENU_COPY, row_of(qoCell_rzk_edit_rows, 0)},
                                 {EDITMENU_CUT, row_of(qoCell_rzk_edit_rows, 1)},
                                 {EDITMENU_CLEAR, row_of(qoCell_rzk_edit_rows, 2)},
                                 {EDITMENU_DELETE, row_of(qoCell_rzk_edit_rows, 3)},
                                 {EDITMENU_EVENT_VOLUME, row_of(qoCell_rzk_edit_rows, 4)},
                                 {EDITMENU_SCOPE, row_of(qoCell_rzk_edit_rows, 5)}};
// The scope entry takes its highlight sprite from the sixth edit row, but it is drawn at this
// list's third row position, because draw places highlight i by its index here.
constexpr Item k_paste_items[] = {{EDITMENU_PASTE, row_of(qoCell_rzk_paste_rows, 0)},
                                  {EDITMENU_INSERT_PASTE, row_of(qoCell_rzk_paste_rows, 1)},
                                  {EDITMENU_SCOPE, row_of(qoCell_rzk_edit_rows, 5)}};
constexpr Item k_unit_items[] = {{1, row_of(qoCell_rzk_unit_rows, 0)}, {2, row_of(qoCell_rzk_unit_rows, 1)}};
constexpr Item k_woice_items[] = {{1, row_of(qoCell_rzk_woice_rows, 0)},
                                  {2, row_of(qoCell_rzk_woice_rows, 1)},
                                  {3, row_of(qoCell_rzk_woice_rows, 2)},
                                  {4, row_of(qoCell_rzk_woice_rows, 3)}};

// The first six members are the layout; only the edit popup changes them, swapping body, height,
// items and count on each open. The members after them are per-open state.
struct Menu {
    const qoFRect* body;
    const qoFRect* tab; // unit and voice popups
    float width, height, item_width;
    const Item* items;
    int count;

    bool open = false;
    float left = 0, top = 0;
    int hovered = 0;
    qoFRect client{0, 0, 0, 0};
    qoFRect rect{0, 0, 0, 0};
    bool upward = false;
    int target = 0;

    // if_Panel_Place may shift left and top so the popup fits inside client; rect is rebuilt from
    // the adjusted corner.
    void clamp() {
        if_Panel_Place(&left, &top, width, height, client);
        rect = {left, top, left + width, top + height};
    }
    // A null client keeps the previous one; a closed menu reports an empty rect.
    void set_rect(const qoFRect* c) {
        if (c) client = *c;
        if (open)
            clamp();
        else
            rect = {0, 0, 0, 0};
    }
    void open_at(float x, float y) {
        open = true;
        hovered = 0;
        left = x;
        top = y;
        clamp();
    }
    // Opened for a name at (x, y): below it, or above it when there is no room below.
    void open_for_name(float x, float y, int index) {
        // Example before clamping: height 80, y 500 and a limit (client bottom minus margin) of
        // 590 give 500 + 80 + 16 = 596, which reaches the limit. The popup opens upward with top
        // 420, and its tab is drawn from 500, touching the name.
        upward = y + height + k_tab >= client.bottom - if_Panel_margin;
        target = index;
        open_at(x, upward ? y - height : y + k_tab);
    }
    void close() {
        open = false;
        hovered = 0;
    }
    // hovered is cleared first, so a miss also removes the highlight. Rows are qoGeo_popup_row
    // tall from qoGeo_popup_row_top. If those were 20 and 8, y = top + 50 would fall in row 2 (48
    // to 68) and return items[2].code.
    int hit_item(float x, float y) {
        hovered = 0;
        if (!open) return 0;
        const float x0 = left + qoGeo_popup_row_left;
        if (x < x0 || x >= x0 + item_width) return 0;
        for (int i = 0; i < count; ++i) {
            const float t = top + qoGeo_popup_row_top + qoGeo_popup_row * static_cast<float>(i);
            if (y >= t && y < t + qoGeo_popup_row) return hovered = items[i].code;
        }
        return 0;
    }
    // Inside, or in the margin on the side it was opened from: above it, or below it when it
    // opened upward.
    bool takes(float x, float y) const {
        // Example for a downward popup with top 100: y from 84 up to 100 + height is taken. This
        // lets the pointer cross from the name to the popup without closing it.
        if (!open || x < left || x >= left + width) return false;
        const float y0 = upward ? top : top - k_margin;
        const float y1 = upward ? top + height + k_margin : top + height;
        return y >= y0 && y < y1;
    }
    void draw() const {
        qowDxDraw* d = g_composer.draw;
        if (!d || !open) return;
        d->put_in_view(left, top, body, if_surface_menus);
        if (tab) d->put_in_view(left, upward ? top + height : top - k_tab, tab, if_surface_menus);
        for (int i = 0; i < count; ++i) {
            // Only the hovered item is highlighted, and a hovered value of 0 draws none.
            if (items[i].code != hovered || !hovered) continue;
            d->put_in_view(left + qoGeo_popup_row_left,
                           top + qoGeo_popup_row_top + qoGeo_popup_row * static_cast<float>(i),
                           &items[i].highlight, if_surface_menus);
        }
    }
};

// Each count must match the length of its item array, because hit_item and draw index items up to
// count.
Menu g_meas{&qoCell_rzk_meas_popup, nullptr, if_MeasMenu_width, if_MeasMenu_height, k_edit_item_width,
            k_meas_items,           4};
Menu g_edit{&qoCell_rzk_edit_popup, nullptr, if_EditMenu_width, if_EditMenu_height, k_edit_item_width,
            k_edit_items,           6};
Menu g_unit{&qoCell_rzk_unit_popup,
            &qoCell_rzk_unit_popup_tab,
            if_UnitMenu_width,
            if_UnitMenu_height,
            k_name_item_width,
            k_unit_items,
            2};
Menu g_woice{&qoCell_rzk_woice_popup,
             &qoCell_rzk_woice_popup_tab,
             if_WoiceMenu_width,
             if_WoiceMenu_height,
             k_name_item_width,
             k_woice_items,
             4};
// Set at each edit-popup open from the selection; it chooses between the paste layout and the edit
// layout.
bool g_edit_empty = false;
// The fractional measure under the pointer when the measure popup opened.
float g_meas_position = 0;

rznaService* song() {
    return g_composer.service;
}

void mark_modified() {
    if (g_composer.title_mark) g_composer.title_mark->set();
}

// A measure is beats per measure times beat width, in dots. For example, 4 × 24 = 96, and 240 dots
// from the bar's left plus scroll gives 2.5. The result is 0 when there is no song or the width is
// not positive; the product is taken in 64 bits.
float measure_at(float x) {
    const rznaService* s = song();
    const int64_t width = int64_t{s ? s->master->get_beat_num() : 0} * if_Ruler_GetBeatWidth();
    if (width <= 0) return 0;
    const double dots = static_cast<double>(x) - if_PlayRange_GetRect().left + scrl_time.get_offset();
    return static_cast<float>(dots / static_cast<double>(width));
}

void do_meas_item(int item) {
    rznaService* s = song();
    if (!s || item < 1 || item > 4) return;
    const int measure = rzna_f2i(g_meas_position);
    switch (item) {
    case 1:
        s->master->set_repeat_meas(measure);
        break;
    case 2:
        // The last measure is set one past the clicked measure. The sum is taken in 64 bits and
        // passed through rzna_sat32, so INT32_MAX + 1 is not computed in 32 bits.
        s->master->set_last_meas(rzna_sat32(int64_t{measure} + 1));
        break;
    case 3:
        s->master->set_repeat_meas(0);
        break;
    default:
        s->master->set_last_meas(0);
        break;
    }
    mark_modified();
}

void do_edit_item(int item, bool playing) {
    int32_t start = 0, end = 0;
    if_Selection_Get(&start, &end);
    // Copying only reads the song, and the two dialogs stop playback themselves; the rest
    // would change what the audio thread is rendering.
    if (playing && item != EDITMENU_COPY && item != EDITMENU_EVENT_VOLUME && item != EDITMENU_SCOPE) return;
    // Edit items run on the current selection range; paste and insert-paste use only its start.
    switch (item) {
    case EDITMENU_COPY:
        Edit_Copy(start, end, if_Copier_GetKindMask());
        break;
    case EDITMENU_CUT:
        Edit_Cut(start, end);
        if_Copier_CheckAll();
        break;
    case EDITMENU_CLEAR:
        Edit_Clear(start, end);
        break;
    case EDITMENU_DELETE:
        Edit_Delete(start, end);
        break;
    case EDITMENU_PASTE:
        Edit_Paste(start, 1, if_Copier_GetKindMask());
        break;
    case EDITMENU_INSERT_PASTE:
        Edit_InsertPaste(start, 1);
        break;
    case EDITMENU_EVENT_VOLUME:
        Dialog_EventVolume(g_composer.window, EVENTVOLUME_TRANSPOSE);
        input_reset();
        break;
    case EDITMENU_SCOPE:
        Dialog_Scope(g_composer.window);
        input_reset();
        break;
    default:
        break;
    }
}

// States 1 to 4: the popup takes the pointer over it and its margin; a left press performs the
// item under it (after the popup has closed: a dialog an item opens runs frames of its own).
bool menu_state(Menu& menu, MouseArea area, float x, float y, void (*perform)(int item, int target)) {
    // false means the menu is closed or has just closed because the pointer left it, so the caller
    // can offer the event to other handlers. true means the menu took the pointer, pressed or not.
    if (!menu.open) return false;
    if (!menu.takes(x, y)) {
        menu.close();
        return false;
    }
    if_Mouse_State().area = area;
    // The item is read before close, because close clears hovered.
    const int item = menu.hit_item(x, y);
    if (!input_left_pressed()) return true;
    const int target = menu.target;
    menu.close();
    if (item) perform(item, target);
    return true;
}

} // namespace

// The measure is taken from the pointer x before any centring, so it is the clicked measure, not
// the one under the popup's left edge.
void if_MeasMenu_Open(float x, float y, bool centred) {
    g_meas_position = measure_at(x);
    g_meas.open_at(centred ? x - if_MeasMenu_width / 2 : x, y);
}

// Only the open flag changes: rect, hovered and position stay as they were until the next set_rect
// or open.
void if_MeasMenu_SetVisible(bool open) {
    g_meas.open = open;
}

void if_MeasMenu_Close() {
    g_meas.close();
}

void if_MeasMenu_SetRect(const qoFRect* client) {
    g_meas.set_rect(client);
}

qoFRect if_MeasMenu_GetRect() {
    return g_meas.rect;
}

bool if_MeasMenu_IsOpen() {
    return g_meas.open;
}

float if_MeasMenu_GetPosition() {
    return g_meas_position;
}

int if_MeasMenu_HitItem(float x, float y) {
    return g_meas.hit_item(x, y);
}

void if_MeasMenu_Draw() {
    g_meas.draw();
}

void if_EditMenu_Open(float x, float y, bool centred) {
    int32_t start = 0, end = 0;
    if_Selection_Get(&start, &end);
    g_edit_empty = start == end;
    // The layout is swapped before open_at, so clamp fits the height of the layout actually shown.
    // An empty selection gets the shorter three-item paste layout.
    g_edit.body = g_edit_empty ? &qoCell_rzk_edit_popup_empty : &qoCell_rzk_edit_popup;
    g_edit.height = g_edit_empty ? if_EditMenu_height_empty : if_EditMenu_height;
    g_edit.items = g_edit_empty ? k_paste_items : k_edit_items;
    g_edit.count = g_edit_empty ? 3 : 6;
    g_edit.open_at(centred ? x - if_EditMenu_width / 2 : x, y);
}

void if_EditMenu_SetVisible(bool open) {
    g_edit.open = open;
}

void if_EditMenu_Close() {
    g_edit.close();
}

void if_EditMenu_SetRect(const qoFRect* client) {
    g_edit.set_rect(client);
}

qoFRect if_EditMenu_GetRect() {
    return g_edit.rect;
}

bool if_EditMenu_IsOpen() {
    return g_edit.open;
}

bool if_EditMenu_IsEmpty() {
    return g_edit_empty;
}

int if_EditMenu_HitItem(float x, float y) {
    return g_edit.hit_item(x, y);
}

void if_EditMenu_Draw() {
    g_edit.draw();
}

void if_UnitMenu_Open(float x, float y, int unit) {
    g_unit.open_for_name(x, y, unit);
}

void if_UnitMenu_Close() {
    g_unit.close();
}

// Same as close: the unit popup has no visibility switch of its own.
void if_UnitMenu_Hide() {
    g_unit.close();
}

void if_UnitMenu_SetRect(const qoFRect* client) {
    g_unit.set_rect(client);
}

qoFRect if_UnitMenu_GetRect() {
    return g_unit.rect;
}

bool if_UnitMenu_IsOpen() {
    return g_unit.open;
}

bool if_UnitMenu_IsUpward() {
    return g_unit.upward;
}

int if_UnitMenu_GetUnit() {
    return g_unit.target;
}

int if_UnitMenu_HitItem(float x, float y) {
    return g_unit.hit_item(x, y);
}

void if_UnitMenu_Draw() {
    g_unit.draw();
}

void if_WoiceMenu_Open(float x, float y, int woice) {
    g_woice.open_for_name(x, y, woice);
}

void if_WoiceMenu_SetVisible(bool open) {
    g_woice.open = open;
}

void if_WoiceMenu_Close() {
    g_woice.close();
}

void if_WoiceMenu_SetRect(const qoFRect* client) {
    g_woice.set_rect(client);
}

qoFRect if_WoiceMenu_GetRect() {
    return g_woice.rect;
}

bool if_WoiceMenu_IsOpen() {
    return g_woice.open;
}

bool if_WoiceMenu_IsUpward() {
    return g_woice.upward;
}

int if_WoiceMenu_GetWoice() {
    return g_woice.target;
}

int if_WoiceMenu_HitItem(float x, float y) {
    return g_woice.hit_item(x, y);
}

void if_WoiceMenu_Draw() {
    g_woice.draw();
}

bool if_Mouse_MeasMenu(float x, float y) {
    return menu_state(g_meas, MOUSE_MEAS_MENU, x, y, [](int item, int) {
        // The song's measures are not changed under the audio thread.
        if (!if_Mouse_IsPlaying()) do_meas_item(item);
    });
}

bool if_Mouse_EditMenu(float x, float y) {
    return menu_state(g_edit, MOUSE_EDIT_MENU, x, y,
                      [](int item, int) { do_edit_item(item, if_Mouse_IsPlaying()); });
}

bool if_Mouse_UnitMenu(float x, float y) {
    // The unit index recorded when the popup opened is used, not any unit under the pointer at the
    // time of the press.
    return menu_state(g_unit, MOUSE_UNIT_MENU, x, y, [](int item, int unit) {
        if (item == 1) Unit_Config(unit);
        if (item == 2) Unit_Remove(unit);
    });
}

bool if_Mouse_WoiceMenu(float x, float y) {
    // Items 1 to 4 act on the voice index recorded at open; other codes do nothing.
    return menu_state(g_woice, MOUSE_WOICE_MENU, x, y, [](int item, int woice) {
        if (item == 1) Woice_Reload(woice);
        if (item == 2) Woice_Config(woice);
        if (item == 3) Woice_Remove(woice);
        if (item == 4) Woice_Export(woice);
    });
}
