/*
 * Lays out and draws the unit name column. if_UnitName_SetRect keeps the client for later layouts,
 * derives the column (one left column wide, from 96 dots below the top down to if_UnitList_Bottom)
 * and sets scrl_unit's total to 16 dots per unit. Names are rendered into glyph surfaces by
 * if_UnitName_RenderOne and if_UnitName_RenderAll, and if_UnitName_Put puts each visible unit's
 * row picture, mute and played marks, highlight and name cell from there.
 * if_UnitName_ScrollToCurrent lays the column out again and centres the current unit, then lays
 * out the field, which shares scrl_unit so that rows line up.
 */
#include <algorithm>

#include "composer/app.h"
#include "composer/current.h"
#include "composer/ui/interface.h"
#include "composer/ui/name_glyphs.h"
#include "composer/ui/player_panel.h"
#include "composer/ui/tab.h"
#include "composer/ui/unit_list.h"
#include "composer/ui/value_track.h"
#include "engine/numeric.h"
#include "engine/service.h"
#include "engine/unit.h"
#include "framework/ui/digits.h"
#include "framework/ui/sheet_cells.h"

namespace {

// The same list top as the unit field's, so the two stay level.
constexpr float k_list_top = 96.0f;
// The column's first 16 dots are no part of a row; the played switch follows, then the name.
constexpr float k_row_left = 16.0f;
constexpr float k_name_left = 32.0f;
// Where each name's text starts inside its glyph row, and the spacing between its characters.
constexpr float k_text_left = 4.0f;
constexpr float k_text_spacing = 1.0f;
// if_UnitName_RenderAll resets surfaces 30 through 39, ten in all.
constexpr int k_last_surface = if_UnitName_first_surface + 9;
// The text rendered for a unit that has no name.
constexpr const char* k_no_name = "-REZONA UNIT-";

qoFRect g_column{0, 0, 0, 0};
qoFRect g_client{0, 0, 0, 0};
// False until the first if_UnitName_SetRect; until then if_UnitName_ScrollToCurrent lays nothing
// out.
bool g_has_client = false;

rznaService* song() {
    return g_composer.service;
}

int unit_count() {
    return song() ? song()->unit_num() : 0;
}

} // namespace

void if_UnitName_SetRect(const qoFRect* client) {
    if (!client) return;
    g_client = *client;
    g_has_client = true;
    g_column = {client->left, client->top + k_list_top, client->left + if_left_column,
                if_UnitList_Bottom(*client)};
    // With 5 units the total is 80 dots.
    scrl_unit.set_total(unit_count() * if_UnitName_row);
}

qoFRect if_UnitName_GetRect() {
    return g_column;
}

void if_UnitName_Put() {
    qowDxDraw* draw = g_composer.draw;
    const int offset = scrl_unit.get_offset();
    // The background is tiled at the same offset as the rows, so it scrolls with them.
    tile_put_vertical(&g_column, &qoCell_rzk_name_column, 1, offset, if_surface_fields);
    const int current = Unit_GetCurrent();
    // With no current unit, only the background is drawn.
    if (current < 0) return;
    // Read once per frame; the mute and played pictures appear only while the player's unit mute
    // is on.
    const bool mute = if_Player_IsUnitMute();
    const int n = unit_count();
    const float x = g_column.left + k_row_left;
    for (int i = std::max(0, offset / if_UnitName_row); i < n; ++i) {
        const float y = g_column.top + static_cast<float>(if_UnitName_row * i - offset);
        // Rows lie in increasing y, so the first row at or below the column's bottom ends the
        // loop, and rows wholly above its top are skipped.
        if (y >= g_column.bottom) break;
        if (y <= g_column.top - if_UnitName_row) continue;
        // Only the played check guards against a null unit.
        const rznaUnit* unit = song()->unit_get(i);
        const bool target = Unit_IsTarget(i);
        draw->put(x, y, target ? &qoCell_rzk_unit_row_target : &qoCell_rzk_unit_row_other, if_surface_fields,
                  &g_column);
        if (mute) {
            draw->put(x, y, target ? &qoCell_rzk_unit_mute_target : &qoCell_rzk_unit_mute_other,
                      if_surface_fields, &g_column);
            if (unit && unit->is_played())
                draw->put(x, y, &qoCell_rzk_unit_played, if_surface_fields, &g_column);
        }
        if (i == current) draw->put(x, y, &qoCell_rzk_row_highlight, if_surface_fields, &g_column);
        const qoFRect name = if_NameCell(i);
        draw->put(g_column.left + k_name_left, y + 2, &name, if_NameSurface(if_UnitName_first_surface, i),
                  &g_column);
    }
}

void if_UnitName_RenderOne(int unit) {
    qowDxDraw* draw = g_composer.draw;
    // Requires a draw object and an existing unit index.
    if (!draw || unit < 0 || unit >= unit_count()) return;
    const rznaUnit* u = song()->unit_get(unit);
    if (!u) return;
    const char* name = u->has_name() ? u->get_name(nullptr) : k_no_name;
    const qoFRect rect = if_NameTextRect(unit, k_text_left);
    draw->put_text(if_NameSurface(if_UnitName_first_surface, unit), name, &rect, k_text_spacing);
}

void if_UnitName_RenderAll(const char16_t* face) {
    qowDxDraw* draw = g_composer.draw;
    if (!draw) return;
    for (int s = if_UnitName_first_surface; s <= k_last_surface; ++s) {
        // The font changes only when a face is given; every surface is cleared before rendering
        // again, so a removed unit's name does not remain.
        if (face) draw->set_glyph_font(s, face, 12, false);
        draw->reset_glyph_cells(s);
        draw->clear_surface(s);
    }
    const int n = unit_count();
    for (int i = 0; i < n; ++i)
        if_UnitName_RenderOne(i);
}

void if_UnitName_SetOperatedRange(int a, int b) {
    rznaService* s = song();
    if (!s) return;
    const int n = unit_count();
    // The range is clamped to 0 and n - 1: a = 5, b = 2 with 4 units sets units 2 and 3. Flags are
    // only set, never cleared.
    for (int i = std::max(0, std::min(a, b)); i <= std::max(a, b) && i < n; ++i)
        if (rznaUnit* u = s->unit_get_writable(i)) u->set_operated(true);
}

bool if_UnitName_GetPosition(int unit, float* x, float* y) {
    if (unit < 0 || unit >= unit_count()) return false;
    if (x) *x = g_column.left + k_row_left;
    // The y is not clipped and may lie outside the column when the row is scrolled away.
    if (y) *y = g_column.top + static_cast<float>(if_UnitName_row * unit - scrl_unit.get_offset());
    return true;
}

void if_UnitName_ScrollToCurrent() {
    // Laying the column out first brings its height and scrl_unit's total up to date.
    if (g_has_client) if_UnitName_SetRect(&g_client);
    const int current = Unit_GetCurrent();
    if (current < 0) return;
    const int height = rzna_f2i(g_column.bottom - g_column.top);
    // Centres the row's middle: unit 3 in a 64-dot column gives 48 + 8 - 32, an offset of 24,
    // which can be negative near the top.
    scrl_unit.set_offset(current * if_UnitName_row + if_UnitName_row / 2 - height / 2);
    // The bar limits its offset when it is placed, not when it is set.
    if (g_has_client) if_UnitField_SetRect(&g_client);
}
