/*
 * Draws the unit field to the right of the name column: a background row for each unit, coloured
 * by whether the unit is an edit target, and a compact line of that unit's events.
 * if_UnitField_Initialize loads the colours from the palette, and if_UnitField_SetRect derives the
 * field from the client and the tab mode and hands it to scrl_unit. if_UnitField_PutRows and
 * if_UnitField_PutEvents then draw using scrl_unit's offset vertically and scrl_time's offset
 * horizontally, placing events through the ruler's clock-to-x mapping. It also works out where the
 * list and the views above the value track end.
 */
#include <algorithm>

#include "composer/app.h"
#include "composer/current.h"
#include "composer/ui/interface.h"
#include "composer/ui/ruler.h"
#include "composer/ui/tab.h"
#include "composer/ui/unit_list.h"
#include "composer/ui/value_track.h"
#include "engine/evelist.h"
#include "engine/numeric.h"
#include "engine/service.h"
#include "framework/ui/sheet_cells.h"

namespace {

// These are palette indices, turned into colours by if_UnitField_Initialize.
constexpr int k_colour_other_row = 112;
constexpr int k_colour_target_row = 113;
constexpr int k_colour_target_note = 18;
constexpr int k_colour_other_note = 16;
constexpr int k_colour_erase = 21;

// Must match the list top in unit_name.cpp so that the field's rows line up with the name rows.
constexpr float k_list_top = 96.0f;

qoFRect g_field{0, 0, 0, 0};
// All zero until if_UnitField_Initialize succeeds.
uint32_t g_other_row = 0, g_target_row = 0, g_target_note = 0, g_other_note = 0, g_erase = 0;

int unit_count() {
    // With no service there are no units, and so no rows.
    return g_composer.service ? g_composer.service->unit_num() : 0;
}

// One unit's events on its row, y the row's middle. Positions are 64-bit song dots until they
// are known to lie near the field: clocks come from files.
void put_unit_events(int unit, float y) {
    qowDxDraw* draw = g_composer.draw;
    const rznaEvent* events = nullptr;
    const int count = if_Ruler_GatherUnitEvents(unit, &events);
    // On this early return nothing is released; if_Ruler_ReleaseGather runs only after a positive
    // count.
    if (count <= 0) return;
    const bool target = Unit_IsTarget(unit);
    const int64_t left = rzna_f2i64(g_field.left), right = rzna_f2i64(g_field.right);
    // The screen x of song x 0: with a left edge of 200 and a time offset of 50 the origin is 150,
    // so song x 80 is drawn at 230.
    const int64_t origin = left - scrl_time.get_offset();
    const qoFRect start_cap = target ? qoCell_rzk_on_cap_target : qoCell_rzk_on_cap_other;
    // The end cap is the second member of the start cap's cell.
    const qoFRect end_cap = qoCell_member(start_cap, 1);
    const qoFRect mark = qoCell_member(qoCell_rzk_event_mark, target ? 0 : 1);
    const uint32_t note = target ? g_target_note : g_other_note;
    for (int i = 0; i < count; ++i) {
        const rznaEvent& e = events[i];
        const int64_t x = if_Ruler_SongXOfClock(e.clock) + origin;
        switch (e.kind) {
        case rznaEVENTKIND_ON: {
            // The end clock is summed in 64 bits, so a large clock plus a length cannot overflow.
            const int64_t end = if_Ruler_SongXOfClock(int64_t{e.clock} + e.value) + origin;
            // The bar is inset two dots inside each cap and clipped to the field: x 100 and end
            // 110 give 102 to 108, and a note under four dots long gets no bar.
            const int64_t x0 = std::max(x + 2, left), x1 = std::min(end - 2, right);
            if (x0 < x1) {
                const qoFRect bar{static_cast<float>(x0), y - 2, static_cast<float>(x1), y + 2};
                draw->fill_rect(&bar, note, &g_field);
            }
            // A cap that starts up to two dots left of the field is still put, so its visible part
            // shows.
            if (x >= left - 2 && x < right)
                draw->put(static_cast<float>(x), y - 8, &start_cap, if_surface_fields, &g_field);
            if (end < right && end >= left - 2)
                draw->put(static_cast<float>(end), y - 8, &end_cap, if_surface_fields, &g_field);
            break;
        }
        // Key and velocity events get no mark in the field.
        case rznaEVENTKIND_KEY:
        case rznaEVENTKIND_VELOCITY:
            break;
        default:
            // Every other kind gets a mark just below the row's middle.
            if (x > left - 2 && x < right)
                draw->put(static_cast<float>(x), y + 4, &mark, if_surface_fields, &g_field);
            break;
        }
    }
    if_Ruler_ReleaseGather();
}

} // namespace

bool if_UnitField_Initialize(const qoPalette* palette) {
    return if_GetColour(palette, k_colour_target_row, &g_target_row) &&
           if_GetColour(palette, k_colour_other_row, &g_other_row) &&
           if_GetColour(palette, k_colour_target_note, &g_target_note) &&
           if_GetColour(palette, k_colour_other_note, &g_other_note) &&
           if_GetColour(palette, k_colour_erase, &g_erase);
}

float if_ValueTrack_ViewsBottom(const qoFRect& client) {
    // With the track shown, the views end above the value track; otherwise they end above the time
    // bar.
    return if_KindSelect_IsTrackShown() ? client.bottom - if_value_track : client.bottom - if_bar_side;
}

float if_UnitList_Bottom(const qoFRect& client) {
    const float top = client.top + k_list_top;
    // The units tab reaches down to the views' bottom, the keyboard tab is one 16-dot row, and the
    // voices tab has zero height.
    if (if_Tab_GetMode() == TAB_MODE_UNITS) return if_ValueTrack_ViewsBottom(client);
    if (if_Tab_GetMode() == TAB_MODE_KEYBOARD) return top + if_UnitName_row;
    return top;
}

void if_UnitField_SetRect(const qoFRect* client) {
    if (!client) return;
    g_field = {client->left + if_left_column, client->top + k_list_top, client->right - if_bar_side,
               if_UnitList_Bottom(*client)};
    // scrl_unit takes the field as its rectangle, and so its visible height.
    scrl_unit.set_rect(&g_field);
}

qoFRect if_UnitField_GetRect() {
    return g_field;
}

void if_UnitField_PutRows(bool draw_bar) {
    qowDxDraw* draw = g_composer.draw;
    if (draw_bar)
        scrl_unit.put();
    else
        draw->put_in_view(g_field.right, g_field.top, &qoCell_rzk_unit_field_corner, if_surface_fields);
    // With no current unit, only the bar or the corner is drawn.
    if (Unit_GetCurrent() < 0) return;
    const int offset = scrl_unit.get_offset();
    const int n = unit_count();
    const int height = rzna_f2i(g_field.bottom - g_field.top);
    // With offset 20 and height 50, rows 1 through 4 are drawn, and the last is capped at n - 1.
    const int last = std::min(n - 1, (offset + height) / if_UnitName_row);
    for (int i = std::max(0, offset / if_UnitName_row); i <= last; ++i) {
        const float y = g_field.top + static_cast<float>(if_UnitName_row * i - offset);
        // Each row is clipped to the field, and its top is one dot down, which leaves a line
        // between rows.
        const qoFRect row{g_field.left, std::max(y + 1, g_field.top), g_field.right,
                          std::min(y + if_UnitName_row, g_field.bottom)};
        // Skips a row that clipping has left with no height.
        if (row.top >= row.bottom) continue;
        draw->fill_rect(&row, Unit_IsTarget(i) ? g_target_row : g_other_row, &g_field);
    }
}

void if_UnitField_PutEvents() {
    if (Unit_GetCurrent() < 0) return;
    const int height = rzna_f2i(g_field.bottom - g_field.top);
    if (height <= 0 || g_field.right <= g_field.left) return;
    const int offset = scrl_unit.get_offset();
    const int n = unit_count();
    // Rows at least partly in view: offset <= 16 i + 16 and offset + height > 16 i.
    const int first = std::max(0, (offset - 1) / if_UnitName_row);
    const int last = std::min(n - 1, (offset + height - 1) / if_UnitName_row);
    for (int i = first; i <= last; ++i) {
        // The row's middle: row 2 with offset 20 lies at top + 32 + 8 - 20, which is top + 20.
        const float y = g_field.top + static_cast<float>(if_UnitName_row * i + if_UnitName_row / 2 - offset);
        put_unit_events(i, y);
    }
}
