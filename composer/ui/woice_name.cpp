/*
 * Draws the voice list's name column and keeps each voice's name rendered into glyph surfaces, so
 * that drawing only puts cells. SetRect places the column under the header and sizes scrl_woice at
 * 16 dots a voice. Put tiles the background at the scroll offset, then draws each visible row: its
 * frame, a highlight on the current voice, the rendered name and a two-digit number. RenderOne and
 * RenderAll fill the surfaces Put reads, so a name shows new text only after it is rendered again.
 * ScrollToCurrent depends on the client rectangle that SetRect keeps.
 */
#include <algorithm>

#include "composer/app.h"
#include "composer/current.h"
#include "composer/ui/interface.h"
#include "composer/ui/name_glyphs.h"
#include "composer/ui/tab.h"
#include "composer/ui/woice_list.h"
#include "engine/numeric.h"
#include "engine/service.h"
#include "engine/woice.h"
#include "framework/media/image.h"
#include "framework/ui/digits.h"
#include "framework/ui/sheet_cells.h"

namespace {

constexpr float k_list_top = 96.0f;
constexpr float k_row_left = 16.0f;
constexpr float k_number_left = 20.0f;
constexpr float k_name_left = 40.0f;
constexpr float k_text_left = 3.0f;
constexpr float k_text_spacing = 1.0f;
constexpr int k_number_digits = 2;
// The name surfaces run from 40 to 49. At ten rows each, that holds voices 0 to 99, and RenderAll
// clears all of them.
constexpr int k_last_surface = if_WoiceName_first_surface + 9;
// Rendered for a voice that has no name.
constexpr const char* k_no_name = "-REZONA WOICE-";

// The name colours by voice type (PCM, voice file, noise, Ogg Vorbis), as glyph colours: the
// palette's own words, bytes red, green, blue, alpha.
constexpr int k_type_colours[4] = {103, 105, 106, 104};
// Filled by Initialize in the order of k_type_colours. RenderOne indexes it by type minus
// rznaWOICE_PCM.
uint32_t g_type_rgba[4] = {};

qoFRect g_column{0, 0, 0, 0};
qoFRect g_client{0, 0, 0, 0};
// False until the first SetRect. Until then, ScrollToCurrent cannot lay the column or field out
// again.
bool g_has_client = false;

int woice_count() {
    return g_composer.service ? g_composer.service->woice_num() : 0;
}

} // namespace

// Returns false for a null palette or at the first colour the palette lacks; colours read before
// that stay set.
bool if_WoiceName_Initialize(const qoPalette* palette) {
    if (!palette) return false;
    for (int i = 0; i < 4; ++i)
        if (!palette->get_color(k_type_colours[i], &g_type_rgba[i])) return false;
    return true;
}

void if_WoiceName_SetRect(const qoFRect* client) {
    if (!client) return;
    g_client = *client;
    g_has_client = true;
    const float top = client->top + k_list_top;
    // Outside the voice tab the column is zero high, the same as the field.
    const float bottom = if_Tab_GetMode() == TAB_MODE_WOICES ? client->bottom - if_bar_side : top;
    g_column = {client->left, top, client->left + if_left_column, bottom};
    // The total is in dots: 12 voices give 192.
    scrl_woice.set_total(woice_count() * if_WoiceName_row);
}

qoFRect if_WoiceName_GetRect() {
    return g_column;
}

void if_WoiceName_Put() {
    qowDxDraw* draw = g_composer.draw;
    const int offset = scrl_woice.get_offset();
    tile_put_vertical(&g_column, &qoCell_rzk_name_column, 1, offset, if_surface_fields);
    const int current = Woice_GetCurrent();
    // Without a current voice, only the background is drawn.
    if (current < 0) return;
    const int n = woice_count();
    const float x = g_column.left + k_row_left;
    // The loop starts at the first row that can reach the view. With an offset of 40, it starts at
    // row 2, which sits at top − 8 and is clipped to the column. The loop stops at the first row
    // whose top reaches the bottom.
    for (int i = std::max(0, offset / if_WoiceName_row); i < n; ++i) {
        const float y = g_column.top + static_cast<float>(if_WoiceName_row * i - offset);
        if (y >= g_column.bottom) break;
        if (y <= g_column.top - if_WoiceName_row) continue;
        draw->put(x, y, &qoCell_rzk_woice_row, if_surface_fields, &g_column);
        if (i == current) draw->put(x, y, &qoCell_rzk_row_highlight, if_surface_fields, &g_column);
        const qoFRect name = if_NameCell(i);
        draw->put(g_column.left + k_name_left, y + 2, &name, if_NameSurface(if_WoiceName_first_surface, i),
                  &g_column);
        digits_put_int_clip(g_column.left + k_number_left, y + 4, i, k_number_digits, &g_column);
    }
}

void if_WoiceName_RenderOne(int woice) {
    qowDxDraw* draw = g_composer.draw;
    // Does nothing without a drawing object or for an index outside the voices.
    if (!draw || woice < 0 || woice >= woice_count()) return;
    const rznaWoice* w = g_composer.service->woice_get(woice);
    if (!w) return;
    const int surface = if_NameSurface(if_WoiceName_first_surface, woice);
    // The colour goes into the glyphs as they are rendered: one surface holds names of every type.
    const int type = w->get_type();
    // A type outside the four known ones keeps whatever glyph colour the surface last had.
    if (type >= rznaWOICE_PCM && type <= rznaWOICE_OGGV)
        draw->set_glyph_color(surface, g_type_rgba[type - rznaWOICE_PCM]);
    const char* name = w->has_name() ? w->get_name(nullptr) : k_no_name;
    const qoFRect rect = if_NameTextRect(woice, k_text_left);
    draw->put_text(surface, name, &rect, k_text_spacing);
}

void if_WoiceName_RenderAll(const char16_t* face) {
    qowDxDraw* draw = g_composer.draw;
    if (!draw) return;
    // Every name surface is reset and cleared before any name is drawn, so names of voices that
    // were removed vanish. The face changes only when one is given.
    for (int s = if_WoiceName_first_surface; s <= k_last_surface; ++s) {
        if (face) draw->set_glyph_font(s, face, 12, false);
        draw->reset_glyph_cells(s);
        draw->clear_surface(s);
    }
    const int n = woice_count();
    for (int i = 0; i < n; ++i)
        if_WoiceName_RenderOne(i);
}

bool if_WoiceName_GetPosition(int woice, float* x, float* y) {
    if (woice < 0 || woice >= woice_count()) return false;
    if (x) *x = g_column.left + k_row_left;
    // Uses the same y as Put, so a row scrolled out of view gives a position above or below the
    // column.
    if (y) *y = g_column.top + static_cast<float>(if_WoiceName_row * woice - scrl_woice.get_offset());
    return true;
}

void if_WoiceName_ScrollToCurrent() {
    // The layout runs first, so the height and scrl_woice's total match the current tab and voice
    // count.
    if (g_has_client) if_WoiceName_SetRect(&g_client);
    const int current = Woice_GetCurrent();
    if (current < 0) return;
    const int height = rzna_f2i(g_column.bottom - g_column.top);
    // With current voice 5 and a height of 160, the offset is 80 + 8 − 80 = 8. Row 5's centre, at
    // 88, then lands at 80, the middle of the view.
    scrl_woice.set_offset(current * if_WoiceName_row + if_WoiceName_row / 2 - height / 2);
    // The bar limits its offset when it is placed, not when it is set.
    if (g_has_client) if_WoiceField_SetRect(&g_client);
}
