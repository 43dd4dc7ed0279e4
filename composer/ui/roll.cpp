/*
 * Lays out and draws the keyboard tab: the plate strip, the column of keys with octave digits and
 * pressed marks, the roll's striped rows and every unit's notes as bars. The SetRect functions
 * derive each rectangle from the client; the key column and the roll get a height only in tab mode
 * 2 and are zero-height otherwise. At each drawing set_draw_state copies the scroll offsets and
 * the roll's edges into g_ds, then put_unit turns the notes the ruler gathers for a unit into bars
 * through put_bar, which clips each bar to the roll. The other units are drawn first and the
 * current unit last, on top of them. Pressed keys are a bitset of 88 rows in 11 bytes, row 0 being
 * the top row of the roll.
 */
#include "composer/ui/roll.h"

#include <algorithm>

#include "composer/app.h"
#include "composer/current.h"
#include "composer/ui/interface.h"
#include "composer/ui/ruler.h"
#include "composer/ui/tab.h"
#include "composer/ui/value_track.h"
#include "engine/evelist.h"
#include "engine/numeric.h"
#include "engine/service.h"
#include "engine/unit.h"
#include "framework/ui/digits.h"
#include "framework/ui/dxdraw.h"
#include "framework/ui/sheet_cells.h"

namespace {

constexpr int k_colour_white_row = 96;
constexpr int k_colour_black_row = 97;
constexpr int k_current_colours[3] = {18, 17, 16}; // key-change mark, note bar, key line
// The other units use a single colour for key-change marks and note bars alike.
constexpr int k_other_colours[3] = {119, 119, 120};

constexpr float k_roll_top = 120.0f;
constexpr float k_plate_strip = 472.0f; // the widget strip right of the plate

qoFRect g_plate{0, 0, 0, 0};
qoFRect g_keys{0, 0, 0, 0};
qoFRect g_roll{0, 0, 0, 0};
qoFRect g_last_client{0, 0, 0, 0};
// 11 bytes of 8 bits make the 88 rows; row r is bit 0x80 >> (r % 8) of byte r / 8.
uint8_t g_pressed[11] = {};
// Centring asked for before the roll had a height waits for its first layout.
bool g_center_pending = false;
// Filled by if_Roll_Init from the palette, index for index with k_current_colours and
// k_other_colours.
uint32_t g_current_argb[3] = {}, g_other_argb[3] = {};
uint32_t g_white_argb = 0, g_black_argb = 0;

// What one drawing reads again and again.
struct DrawState {
    int64_t offset_x = 0, offset_y = 0, right_edge = 0;
    int64_t left = 0, top = 0, right = 0, bottom = 0;
};
DrawState g_ds;

bool is_black_row(int row) {
    // The double modulo keeps negative rows in 0..11: row -1 gives 11, and so is a black row.
    const int r = ((row % 12) + 12) % 12;
    return r == 2 || r == 4 || r == 6 || r == 9 || r == 11;
}

float bottom_of(const qoFRect& client) {
    // The roll and key column end above the value track when it is shown, else above the bottom
    // bar.
    return if_KindSelect_IsTrackShown() ? client.bottom - if_value_track : client.bottom - if_bar_side;
}

// A bar in roll coordinates (x in song dots, y in roll dots); index 0 and 1 are 8 dots taller
// than the rectangle, index 2 two. Clipped to the roll here, so the drawer only blits.
void put_bar(int64_t left, int64_t right, int64_t top, int64_t bottom, const uint32_t* colours, int index) {
    const DrawState& d = g_ds;
    const int64_t margin = index == 2 ? 1 : 4;
    // From song dots and roll dots to client coordinates: subtract the scroll offsets, add the
    // roll's corner.
    int64_t x0 = left - d.offset_x + d.left, x1 = right - d.offset_x + d.left;
    int64_t y0 = top - d.offset_y + d.top - margin, y1 = bottom - d.offset_y + d.top + margin;
    x0 = std::max(x0, d.left);
    x1 = std::min(x1, d.right);
    y0 = std::max(y0, d.top);
    y1 = std::min(y1, d.bottom);
    // A bar wholly below the roll still shows as a one-dot line on its bottom edge, and one wholly
    // above on its top edge, rather than vanishing.
    if (y0 >= d.bottom) y0 = d.bottom - 1;
    if (y1 <= d.top) y1 = d.top + 1;
    // An inverted rectangle draws nothing: the walk relies on it.
    if (x0 >= x1 || y0 >= y1) return;
    const qoFRect r{static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1),
                    static_cast<float>(y1)};
    g_composer.draw->fill_rect(&r, colours[index], &g_roll);
}

int64_t song_x(int64_t clock) {
    return if_Ruler_SongXOfClock(clock);
}

void put_unit(int unit, bool current) {
    const rznaService* s = g_composer.service;
    if (!s || unit < 0 || unit >= s->unit_num()) return;
    const rznaUnit* u = s->unit_get(unit);
    // Another unit is drawn only while it is operated; the current one always.
    if (!u || (!u->is_operated() && !current)) return;
    const uint32_t* colours = current ? g_current_argb : g_other_argb;
    const rznaEvent* events = nullptr;
    const int count = if_Ruler_GatherNotes(unit, &events);
    // Until the first key event the notes lie on the default row.
    int64_t key_y = if_Roll_default_y;
    // run is where the next bar begins and note_end where the note being drawn ends, both in song
    // dots, starting at the view's left edge; mode 1 is inside a note, 2 the thin key line between
    // notes.
    int64_t run = g_ds.offset_x, note_end = g_ds.offset_x;
    int mode = 2;
    for (int i = 0; i < count; ++i) {
        const rznaEvent& e = events[i];
        const int64_t ex = song_x(e.clock);
        // The event lies at or past the end of the last note: that note's bar is closed at its end
        // and the drawing goes back to a key line.
        if (ex >= note_end) {
            put_bar(run, note_end, key_y, key_y, colours, mode);
            run = std::max(run, note_end);
            mode = 2;
        }
        // Other units get only the stretches inside a note; the key line between notes is the
        // current unit's alone.
        if (current || mode == 1) put_bar(run, ex, key_y, key_y, colours, mode);
        run = std::max(run, ex);
        if (e.kind == rznaEVENTKIND_ON) {
            mode = 1;
            // The note's end is its clock plus its length: with a beat width of 48 and 480 clocks
            // a beat, a note at clock 960 lasting 480 ends at song x 144.
            note_end = song_x(int64_t{e.clock} + e.value);
        } else if (e.kind == rznaEVENTKIND_KEY) {
            const int64_t y = if_Roll_KeyToY(e.value);
            if (current) {
                // A 2-dot-wide vertical line joins the old row to the new one, then a tall mark
                // (index 0) sits on the new row.
                put_bar(ex, ex + 2, std::min(key_y, y), std::max(key_y, y), colours, 2);
                put_bar(ex, ex + 2, y, y, colours, 0);
                // The next stretch starts after the mark so it does not overdraw it.
                run = ex + 2;
            } else {
                run = ex;
            }
            key_y = y;
        }
    }
    const int64_t right = g_ds.right_edge;
    // A note that ends inside the view is closed at its end, and the current unit's key line runs
    // on to the edge; a note still sounding at the edge is drawn up to it.
    if (right >= note_end) {
        put_bar(run, note_end, key_y, key_y, colours, mode);
        if (current) {
            run = std::max(run, note_end);
            put_bar(run, right, key_y, key_y, colours, 2);
        }
    } else {
        put_bar(run, right, key_y, key_y, colours, mode);
    }
    // A gather that returned no events has already cleared the ruler's busy flag, so only a
    // non-empty one is released.
    if (count > 0) if_Ruler_ReleaseGather();
}

void set_draw_state() {
    g_ds.offset_x = scrl_time.get_offset();
    g_ds.offset_y = scrl_keyboard.get_offset();
    g_ds.left = rzna_f2i64(g_roll.left);
    g_ds.top = rzna_f2i64(g_roll.top);
    g_ds.right = rzna_f2i64(g_roll.right);
    g_ds.bottom = rzna_f2i64(g_roll.bottom);
    // The song x of the roll's right edge.
    g_ds.right_edge = g_ds.offset_x + rzna_f2i64(g_roll.right - g_roll.left);
}

} // namespace

// A key's row is its whole semitone: the fraction of a detuned key is dropped (0x6080 lies on
// the row of 0x6000, 0x5F80 on the row below).
int32_t if_Roll_KeyToY(int32_t key) {
    // Worked through: 0x8700 / 256 = 135 and 0x6000 / 256 = 96, so key 0x6000 is row 39 and y = 39
    // * 16 + 8 = 632, if_Roll_default_y; 0x5F80 / 256 truncates to 95, row 40.
    const int64_t row = int64_t{if_Roll_top_key / 256} - key / 256;
    // The row is computed in 64 bits and saturated so that any key value gives a valid y.
    return rzna_sat32(row * if_Roll_row_height + if_Roll_row_height / 2);
}

void if_Plate_SetRect(const qoFRect* client) {
    if (!client) return;
    // The plate spans the client's width less the widget strip, its right edge clamped at 0, and
    // is as tall as the top bar.
    g_plate = {client->left, client->top, std::max(0.0f, client->right - k_plate_strip),
               client->top + if_top_bar};
}

qoFRect if_Plate_GetRect() {
    return g_plate;
}

void if_Plate_Draw() {
    tile_put_horizontal(&g_plate, &qoCell_rzk_plate, 1, 0, if_surface_fields);
}

void if_Keys_SetRect(const qoFRect* client) {
    if (!client) return;
    g_keys = {client->left, client->top + k_roll_top, client->left + if_left_column, 0};
    // Outside tab mode 2 the bottom equals the top and the column has no height.
    g_keys.bottom = if_Tab_GetMode() == 2 ? bottom_of(*client) : g_keys.top;
}

qoFRect if_Keys_GetRect() {
    return g_keys;
}

void if_Keys_Clear() {
    std::fill(std::begin(g_pressed), std::end(g_pressed), uint8_t{0});
}

void if_Keys_SetPressed(int key_index, bool on) {
    if (key_index < 0 || key_index >= if_Roll_rows) return;
    // Key indices count from the bottom and rows from the top: key 0 is row 87, bit 0x01 of byte
    // 10.
    const int row = if_Roll_rows - 1 - key_index;
    const uint8_t bit = static_cast<uint8_t>(0x80 >> (row % 8));
    if (on)
        g_pressed[row / 8] |= bit;
    else
        g_pressed[row / 8] &= static_cast<uint8_t>(~bit);
}

bool if_Keys_IsPressed(int key_index) {
    if (key_index < 0 || key_index >= if_Roll_rows) return false;
    const int row = if_Roll_rows - 1 - key_index;
    return (g_pressed[row / 8] & (0x80 >> (row % 8))) != 0;
}

void if_Keys_Draw() {
    qowDxDraw* draw = g_composer.draw;
    const int v = scrl_keyboard.get_offset();
    tile_put_vertical(&g_keys, &qoCell_rzk_key_octave, 1, v, if_surface_fields);
    for (int b = 0; b <= 8; ++b) {
        // Each octave is 12 rows of 16 dots, 192 dots; its digit (7 - b) is drawn only near the
        // column's visible span and clipped to it.
        const float y = static_cast<float>(b * 192 - v) + g_keys.top + 4;
        if (g_keys.top - 12 <= y && y <= g_keys.bottom + 4)
            digits_put_int_clip(g_keys.left + 32, y, 7 - b, 2, &g_keys);
    }
    for (int r = 0; r < if_Roll_rows; ++r) {
        if (!(g_pressed[r / 8] & (0x80 >> (r % 8)))) continue;
        // The 16 by 16 mark is picked by the row's place in its octave.
        const qoFRect cell = qoCell_row(qoCell_rzk_keys_pressed, 16, 16, r % 12);
        draw->put(g_keys.left + 56, static_cast<float>(r * 16 - v) + g_keys.top, &cell, if_surface_fields,
                  &g_keys);
    }
    // 624 is the top of row 39 (39 * 16), the row of key 0x6000.
    if (Unit_GetCurrent() >= 0)
        draw->put(g_keys.left + 128, static_cast<float>(624 - v) + g_keys.top, &qoCell_rzk_current_key_mark,
                  if_surface_fields, &g_keys);
}

bool if_Roll_Init(const qoPalette* palette) {
    for (int i = 0; i < 3; ++i) {
        // Any colour missing from the palette fails the whole initialisation.
        if (!if_GetColour(palette, k_current_colours[i], &g_current_argb[i]) ||
            !if_GetColour(palette, k_other_colours[i], &g_other_argb[i]))
            return false;
    }
    if (!if_GetColour(palette, k_colour_white_row, &g_white_argb) ||
        !if_GetColour(palette, k_colour_black_row, &g_black_argb))
        return false;
    // The roll has no height yet at initialisation, so this only marks the centring pending.
    if_Roll_CenterDefault();
    return true;
}

void if_Roll_SetRect(const qoFRect* client) {
    // Kept so that a call with null can lay the roll out again.
    if (client) g_last_client = *client;
    const qoFRect& c = g_last_client;
    g_roll = {c.left + if_left_column, c.top + k_roll_top, c.right - if_bar_side, 0};
    g_roll.bottom = if_Tab_GetMode() == 2 ? bottom_of(c) : g_roll.top;
    scrl_keyboard.set_rect(&g_roll);
    // A pending centring is carried out at the first layout that gives the roll a height.
    if (g_center_pending && g_roll.bottom > g_roll.top) if_Roll_CenterDefault();
}

qoFRect if_Roll_GetRect() {
    return g_roll;
}

// At initialisation and when the first project loads the roll has not been laid out: the
// default row is centred at its first layout instead of being put at the roll's top.
void if_Roll_CenterDefault() {
    // Example: with a roll 400 dots high the offset becomes 632 - 200 = 432, putting key 0x6000's
    // row in the middle; the offset never goes below 0.
    g_center_pending = !(g_roll.bottom > g_roll.top);
    scrl_keyboard.set_offset(std::max(0, if_Roll_default_y - rzna_f2i(g_roll.bottom - g_roll.top) / 2));
}

void if_Roll_ScrollToUnit() {
    const int current = Unit_GetCurrent();
    if (current < 0) return;
    // Lays the roll out again so that its height is current before it is used for centring.
    if_Roll_SetRect(nullptr);
    const rznaEvent* events = nullptr;
    const int count = if_Ruler_GatherNotes(current, &events);
    // A gather of no events has already released itself, so returning here needs no release.
    if (count <= 0) return;
    int32_t y = if_Roll_default_y;
    // The first key event among the gathered ones decides the row to centre; without one the
    // default row is used.
    for (int i = 0; i < count; ++i) {
        if (events[i].kind == rznaEVENTKIND_KEY) {
            y = if_Roll_KeyToY(events[i].value);
            break;
        }
    }
    scrl_keyboard.set_offset(y - rzna_f2i(g_roll.bottom - g_roll.top) / 2);
    if_Ruler_ReleaseGather();
}

void if_Roll_DrawBack() {
    const int v = scrl_keyboard.get_offset();
    const int height = rzna_f2i(g_roll.bottom - g_roll.top);
    const int top = rzna_f2i(g_roll.top), bottom = rzna_f2i(g_roll.bottom);
    // Every row from the first partly visible one to the last is filled; starting at +1 leaves the
    // first dot of each 16-dot row unfilled.
    for (int r = v / 16; r <= (v + height) / 16; ++r) {
        const int y0 = std::max(r * 16 + top - v + 1, top);
        const int y1 = std::min(r * 16 + top - v + 16, bottom);
        if (y0 >= y1) continue;
        const qoFRect rect{g_roll.left, static_cast<float>(y0), g_roll.right, static_cast<float>(y1)};
        g_composer.draw->fill_rect(&rect, is_black_row(r) ? g_black_argb : g_white_argb, &g_roll);
    }
    // The scroll bar is put after the rows so they do not cover it.
    scrl_keyboard.put();
}

void if_Roll_Draw() {
    const int current = Unit_GetCurrent();
    // Without a current unit no notes are drawn, not even the other units'.
    if (current < 0) return;
    set_draw_state();
    const int units = g_composer.service ? g_composer.service->unit_num() : 0;
    // Other units first, so the current unit's bars end up on top.
    for (int u = 0; u < units; ++u)
        if (u != current) put_unit(u, false);
    put_unit(current, true);
}
