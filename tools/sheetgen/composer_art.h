// The composer's sheets and colour table, in our own look: included by sheetgen.cpp only, inside
// its drawing namespace, so the composer's art stays in this one block. Cells are found by name
// in the cell table (framework/ui/sheet_cells_composer.h); the composite pictures put their
// buttons where framework/ui/sheet_geometry_composer.h says the views hit-test them.
#pragma once

#include "framework/ui/sheet_geometry_composer.h"

// ---- the colour table's composer entries -------------------------------------------------------

constexpr uint32_t rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    // The components are packed from the low byte up: r, then g, b and a, so rgba(0xFF, 0xFF,
    // 0xFF, 0x18) gives 0x18FFFFFF. Nothing masks them, so each component is kept within 0..255 by
    // the callers.
    return r | g << 8 | b << 16 | a << 24;
}

// The entries the composer's views read; the row stripes (96, 97) and unit rows (112, 113) are
// translucent so the grid drawn before them shows; everything else, text included, is opaque.
bool composer_colour(int i, uint32_t* out) {
    // One entry pairs a colour-table index with the colour that index gets. The table is scanned
    // in order, so the order of the entries does not matter, and if an index appeared twice the
    // first entry would win.
    struct Entry {
        int index;
        uint32_t colour;
    };
    // Built once, on the first call. Indices not listed here are not the composer's and get no
    // colour from this function.
    static const Entry entries[] = {
        {16, rgb(0xB0, 0x68, 0x28)},         // the current unit's key line and connectors
        {17, rgb(0xF8, 0xA8, 0x48)},         // its note bars
        {18, rgb(0xFF, 0xE8, 0x90)},         // key-change marks, notes of target units
        {19, rgb(0x28, 0x2C, 0x34)},         // the play range bar past the song
        {20, rgb(0x44, 0x4C, 0x5C)},         // the song on the play range bar
        {21, rgb(0x58, 0x98, 0xD8)},         // the play range
        {96, rgba(0xFF, 0xFF, 0xFF, 0x18)},  // white-key rows
        {97, rgba(0x00, 0x00, 0x00, 0x48)},  // black-key rows
        {98, rgb(0x34, 0x3A, 0x46)},         //
        {99, rgb(0x98, 0xA4, 0xB8)},         // measure lines
        {100, rgb(0x5C, 0x66, 0x78)},        // beat lines, the ruler's base line
        {101, rgb(0x3C, 0x44, 0x54)},        // grid ticks, measure-number boxes
        {102, rgb(0x1C, 0x20, 0x28)},        // the time area's background
        {103, rgb(0x70, 0xC0, 0xF0)},        // PCM voice names
        {104, rgb(0xF0, 0xD0, 0x70)},        // Ogg Vorbis voice names
        {105, rgb(0xA0, 0xF0, 0xA0)},        // voice-file names
        {106, rgb(0xF0, 0xA0, 0xC0)},        // noise names
        {107, rgb(0xE0, 0xE8, 0xF0)},        // unit and voice name text
        {110, rgb(0x60, 0xC0, 0x90)},        // value track lines
        {111, rgb(0xA0, 0xF0, 0xC0)},        // value points, portamento
        {112, rgba(0xFF, 0xFF, 0xFF, 0x10)}, // unit rows
        {113, rgba(0x58, 0x98, 0xD8, 0x48)}, // rows of target units
        {119, rgb(0x6C, 0x78, 0x8C)},        // other units' notes
        {120, rgb(0x48, 0x50, 0x60)},        // other units' key lines
        {126, rgb(0x24, 0x28, 0x30)},        // the selection bar
        {127, rgb(0x58, 0x98, 0xD8)},        // the selection
    };
    // A linear scan. The first entry whose index equals i writes its colour to *out and ends the
    // search.
    for (const Entry& e : entries)
        if (e.index == i) {
            *out = e.colour;
            return true;
        }
    // An index with no entry leaves *out untouched.
    return false;
}

// The composer's inks: entries of the colour table the art paints with (all opaque).
constexpr int k_line = 101, k_back = 102, k_beat = 100, k_light = 99, k_panel = 98, k_note = 17, k_mark = 18,
              k_range = 21, k_name = 107, k_value = 110, k_point = 111;
// Neutral ramp entries, grey v/255 at entry 128 + v/2.
constexpr int grey(int v) {
    // The ramp is halved, so two neighbouring values share an entry. Both grey(0xD8) and
    // grey(0xD9) give 128 + 108 = 236. grey(0) is entry 128 and grey(0xFF) is entry 255.
    return 128 + v / 2;
}

// ---- capitals and signs for the labels ----------------------------------------------------------

const Glyph capitals[] = {
    {'A', {"01110", "10001", "10001", "11111", "10001", "10001", "10001"}},
    {'B', {"11110", "10001", "10001", "11110", "10001", "10001", "11110"}},
    {'C', {"01110", "10001", "10000", "10000", "10000", "10001", "01110"}},
    {'D', {"11110", "10001", "10001", "10001", "10001", "10001", "11110"}},
    {'E', {"11111", "10000", "10000", "11110", "10000", "10000", "11111"}},
    {'F', {"11111", "10000", "10000", "11110", "10000", "10000", "10000"}},
    {'G', {"01110", "10001", "10000", "10111", "10001", "10001", "01111"}},
    {'H', {"10001", "10001", "10001", "11111", "10001", "10001", "10001"}},
    {'I', {"01110", "00100", "00100", "00100", "00100", "00100", "01110"}},
    {'J', {"00111", "00010", "00010", "00010", "00010", "10010", "01100"}},
    {'L', {"10000", "10000", "10000", "10000", "10000", "10000", "11111"}},
    {'M', {"10001", "11011", "10101", "10101", "10001", "10001", "10001"}},
    {'O', {"01110", "10001", "10001", "10001", "10001", "10001", "01110"}},
    {'P', {"11110", "10001", "10001", "11110", "10000", "10000", "10000"}},
    {'Q', {"01110", "10001", "10001", "10001", "10101", "10010", "01101"}},
    {'R', {"11110", "10001", "10001", "11110", "10100", "10010", "10001"}},
    {'S', {"01111", "10000", "10000", "01110", "00001", "00001", "11110"}},
    {'T', {"11111", "00100", "00100", "00100", "00100", "00100", "00100"}},
    {'U', {"10001", "10001", "10001", "10001", "10001", "10001", "01110"}},
    {'W', {"10001", "10001", "10001", "10101", "10101", "10101", "01010"}},
    {'X', {"10001", "10001", "01010", "00100", "01010", "10001", "10001"}},
    {'Y', {"10001", "10001", "01010", "00100", "00100", "00100", "00100"}},
    {'Z', {"11111", "00001", "00010", "00100", "01000", "10000", "11111"}},
    {'%', {"11001", "11010", "00010", "00100", "01000", "01011", "10011"}},
    {'+', {"00000", "00100", "00100", "11111", "00100", "00100", "00000"}},
    {'/', {"00001", "00010", "00010", "00100", "01000", "01000", "10000"}},
    {'<', {"00010", "00100", "01000", "10000", "01000", "00100", "00010"}},
    {'>', {"01000", "00100", "00010", "00001", "00010", "00100", "01000"}},
};

// The capitals table is searched first, so a character it holds is drawn with this look even if
// find_glyph knows the character too.
const Glyph* label_glyph(char c) {
    for (const Glyph& g : capitals)
        if (g.c == c) return &g;
    // Every other character (digits, for instance) falls back to find_glyph. label skips a null
    // result.
    return find_glyph(c);
}

// A label in capitals, digits and signs, 6 dots a character.
void label(Canvas& cv, int x, int y, const char* s, int ink) {
    // x moves on by 6 for every character, whether or not it has a glyph. A character with no
    // glyph leaves a blank cell, so "NO REP" keeps the gap where its space is. An empty string
    // draws nothing.
    for (; *s; s++, x += 6) {
        const Glyph* g = label_glyph(*s);
        if (!g) continue;
        // A glyph is 7 rows of 5 characters. A '1' puts a dot at (x + c, y + r). Any other
        // character is left unpainted, so the background shows through.
        for (int r = 0; r < 7; r++)
            for (int c = 0; c < 5; c++)
                if (g->rows[r][c] == '1') cv.dot(x + c, y + r, ink);
    }
}

// ---- shapes ------------------------------------------------------------------------------------

void frame_box(Canvas& cv, int x0, int y0, int x1, int y1, int ink) {
    // The frame is four one-dot bands, and box spans end at x1 and y1. As a result the lines lie
    // along rows y0 and y1 - 1 and columns x0 and x1 - 1, and the corners are painted twice.
    cv.box(x0, y0, x1, y0 + 1, ink);
    cv.box(x0, y1 - 1, x1, y1, ink);
    cv.box(x0, y0, x0 + 1, y1, ink);
    cv.box(x1 - 1, y0, x1, y1, ink);
}

// A panel: face, a lighter rim, a title bar with its title and a close box at its right.
void panel(Canvas& cv, const char* title, int close_left) {
    // The face is painted first because everything after it paints over it. Drawing it later would
    // hide the rim, the bar and the title.
    cv.box(0, 0, cv.cw, cv.ch, k_panel);
    frame_box(cv, 0, 0, cv.cw, cv.ch, k_beat);
    // The title bar starts one dot in and stops at row 15, so the rim still shows around it.
    cv.box(1, 1, cv.cw - 1, 16, k_line);
    // Glyphs are 7 rows high, so a title at row 5 ends at row 11, inside the 16-row bar.
    label(cv, 6, 5, title, k_name);
    // A negative close_left means the panel has no close box. The keypad passes -1.
    if (close_left >= 0) {
        // The close box covers columns close_left + 3 to close_left + 12 and rows 3 to 12. The X,
        // starting at close_left + 5, fills 5 of its 8 inner columns.
        frame_box(cv, close_left + 3, 3, close_left + 13, 13, k_light);
        label(cv, close_left + 5, 5, "X", k_light);
    }
}

// The float rectangle is truncated toward zero, so fractional edges move left or up.
void button_at(Canvas& cv, const qoFRect& r, const char* text, int face, int ink) {
    const int x0 = static_cast<int>(r.left), y0 = static_cast<int>(r.top);
    const int x1 = static_cast<int>(r.right), y1 = static_cast<int>(r.bottom);
    // The face is painted first, then the frame over its border.
    cv.box(x0, y0, x1, y1, face);
    frame_box(cv, x0, y0, x1, y1, k_beat);
    // A null text gives a bare button. The player's play button and the scale panel's buttons pass
    // null and draw their own marks.
    if (text) {
        // The drawn width of a string is 6 dots per character minus the trailing gap, so "OK" is
        // 11 dots wide.
        const int w = static_cast<int>(std::strlen(text)) * 6 - 1;
        // Centring a 24 × 16 key labelled "OK": x0 + (24 - 11) / 2 = x0 + 6, and y0 + (16 - 7) / 2
        // = y0 + 4. A text wider than the button gets a negative offset and starts left of it.
        label(cv, x0 + (x1 - x0 - w) / 2, y0 + (y1 - y0 - 7) / 2, text, ink);
    }
}

// A small tick, 10 × 8, from (x, y).
void tick_at(Canvas& cv, int x, int y, int ink) {
    // The short stroke is four 1 × 2 steps going down and right from (x, y + 3). The long stroke
    // is six steps going up and right from (x + 4, y + 6) to (x + 9, y + 1). Together they cover
    // columns x to x + 9 and rows y + 1 to y + 8.
    for (int i = 0; i < 4; i++)
        cv.box(x + i, y + 3 + i, x + i + 1, y + 5 + i, ink);
    for (int i = 0; i < 6; i++)
        cv.box(x + 4 + i, y + 6 - i, x + 5 + i, y + 8 - i, ink);
}

// Only the frame is drawn, in k_light. The tick that marks the box as on comes from the separate
// check cells.
void check_box(Canvas& cv, const qoFRect& r) {
    frame_box(cv, static_cast<int>(r.left), static_cast<int>(r.top), static_cast<int>(r.right),
              static_cast<int>(r.bottom), k_light);
}

// A tick inside a w × h cell.
void tick(Canvas& cv, int ink) {
    // This tick scales with the cell. In a 16 × 16 cell i runs 0..7: the first stroke covers
    // columns 2..5 and rows 8..11, and the second covers columns 8..11, rising from row 13 to row
    // 6.
    const int w = cv.cw, h = cv.ch;
    for (int i = 0; i < w / 2; i++) {
        cv.dot(2 + i / 2, h / 2 + i / 2, ink);
        cv.dot(w / 2 + i / 2, h - 3 - i, ink);
    }
    cv.box(2, 2, 3, 3, ink);
}

// One octave of keys: white keys light with a line under each, black key rows with their black
// part from the left, as a piano seen from the side.
void key_octave(Canvas& cv) {
    // Twelve rows of 16 dots each, so one octave is 192 dots high, with row 0 at the top.
    for (int row = 0; row < 12; row++) {
        const int y = row * 16;
        // Every row is first painted as a white key, so a black row overlays only its left part
        // and the rest still reads as white.
        cv.box(0, y, cv.cw, y + 16, grey(0xD8));
        if (qoGeo_key_is_black(row)) {
            // The black part is qoGeo_black_key_width wide and spans rows y + 2 to y + 13, leaving
            // a 2-dot margin above and below.
            cv.box(0, y + 2, static_cast<int>(qoGeo_black_key_width), y + 14, grey(0x28));
            // A 2-dot lighter strip at the black part's right end.
            cv.box(static_cast<int>(qoGeo_black_key_width) - 2, y + 2,
                   static_cast<int>(qoGeo_black_key_width), y + 14, grey(0x50));
        }
        // A white key's edge lies between the rows that are both white.
        if (!qoGeo_key_is_black(row) && !qoGeo_key_is_black(row + 1))
            cv.box(0, y + 15, cv.cw, y + 16, grey(0x90));
    }
    // The mark column is painted last, so it covers the right 16 columns of every row.
    cv.box(cv.cw - 16, 0, cv.cw, cv.ch, grey(0x60)); // the mark column
    // A one-dot darker line just left of the mark column separates it from the keys.
    cv.box(cv.cw - 17, 0, cv.cw - 16, cv.ch, grey(0x40));
}

// The pressed look for all twelve rows of an octave.
void keys_pressed(Canvas& cv) {
    for (int row = 0; row < 12; row++) {
        const int y = row * 16;
        const bool black = qoGeo_key_is_black(row);
        // A black key's bar is 56 dots shorter than qoGeo_black_key_width. A white key's bar spans
        // the whole cell.
        const int width = black ? static_cast<int>(qoGeo_black_key_width) - 56 : cv.cw;
        cv.box(0, y + 2, width, y + 14, k_note);
        // Only white keys get a 2-dot k_mark strip at the right end of their bar.
        if (!black) cv.box(width - 2, y + 2, width, y + 14, k_mark);
    }
}

// Every caller passes row_left and row_top of 8, so the first item sits at (12, 12) and each
// further item 16 dots lower.
void popup_body(Canvas& cv, const char* const* items, int count, int row_left, int row_top) {
    cv.box(0, 0, cv.cw, cv.ch, k_panel);
    frame_box(cv, 0, 0, cv.cw, cv.ch, k_light);
    // count must not exceed the length of items. Each call below passes its own array's length.
    for (int i = 0; i < count; i++)
        label(cv, row_left + 4, row_top + 16 * i + 4, items[i], k_name);
}

// Highlight rows: a frame around each row of a series.
void highlight_rows(Canvas& cv, int rows, int step, int height) {
    // One frame every step dots, each frame height dots tall. When step equals height the frames
    // touch, as in the 16-dot and 12-dot series below.
    for (int i = 0; i < rows; i++)
        frame_box(cv, 0, step * i, cv.cw, step * i + height, k_mark);
}

// A list popup of value rows from y 20, with marks of the rows cut from it.
void value_list(Canvas& cv, const char* title, const char* const* rows, int count) {
    // The popup's face and rim, as in popup_body, but with the title in k_light at (4, 6).
    cv.box(0, 0, cv.cw, cv.ch, k_panel);
    frame_box(cv, 0, 0, cv.cw, cv.ch, k_light);
    label(cv, 4, 6, title, k_light);
    // The value rows start at y 20, one every 16 dots.
    for (int i = 0; i < count; i++) {
        // Each row holds its mark, which the scale panel shows cut from here: 24 × 8 at (8, 4).
        cv.box(8, 20 + 16 * i + 4, 32, 20 + 16 * i + 12, k_line);
        // Each value is placed over its 24-dot mark at x = 8 + (24 - 6n) / 2 + 1 for n characters.
        // So "1" starts at 18, "48" at 15 and "192" at 12.
        label(cv, 8 + (24 - static_cast<int>(std::strlen(rows[i])) * 6) / 2 + 1, 20 + 16 * i + 5, rows[i],
              k_name);
    }
}

// ---- the cells ---------------------------------------------------------------------------------

bool composer_cell(Canvas& cv, const std::string& name, int member) {
    static const char* const edit_items[] = {"COPY", "CUT", "CLEAR", "DELETE", "VOLUME", "SCOPE"};
    static const char* const paste_items[] = {"PASTE", "INSERT", "", "", "", ""};
    static const char* const meas_items[] = {"REPEAT", "LAST", "NO REP", "NO LAST"};
    static const char* const unit_items[] = {"SETTINGS", "REMOVE"};
    static const char* const woice_items[] = {"RELOAD", "SETTINGS", "REMOVE", "EXPORT"};
    // Ten divisions and four zooms, the counts the two value_list calls pass.
    static const char* const divisions[] = {"1", "2", "3", "4", "6", "8", "12", "16", "24", "48"};
    static const char* const zooms[] = {"24", "48", "96", "192"};
    static const char* const kinds[] = {"VELOCITY", "PAN VOL", "PAN TIME", "VOLUME",
                                        "PORTA",    "VOICE",   "GROUP",    "TUNING"};
    static const char* const copier_kinds[] = {"ON VEL", "KEY",   "PAN VOL", "PAN TIME", "VOLUME",
                                               "PORTA",  "VOICE", "GROUP",   "TUNING"};
    // The name is compared with each cell name in turn, and the first match draws. member is read
    // only by kind_scale and event_mark.
    if (name == "key_octave") {
        key_octave(cv);
    } else if (name == "keys_pressed") {
        keys_pressed(cv);
    } else if (name == "plate") {
        // The plate's face, a lighter top line and a darker bottom line.
        cv.box(0, 0, cv.cw, cv.ch, k_line);
        cv.box(0, 0, cv.cw, 1, k_beat);
        cv.box(0, cv.ch - 1, cv.cw, cv.ch, k_panel);
        // A dotted row at y 40, one dot every 8 columns from x 4.
        for (int x = 4; x < cv.cw; x += 8)
            cv.dot(x, 40, k_beat);
    } else if (name == "track_back") {
        cv.box(0, 0, cv.cw, cv.ch, k_back);
        // A grid line every 16 rows, starting at row 0.
        for (int y = 0; y < cv.ch; y += 16)
            cv.box(0, y, cv.cw, y + 1, k_line);
    } else if (name == "kind_scale") {
        // Indexed by member, so kind_scale takes member 0 to 3 only.
        static const char* const top[] = {"128", "128", "1", "1"};
        cv.box(0, 0, cv.cw, cv.ch, k_line);
        cv.box(cv.cw - 2, 0, cv.cw, cv.ch, k_beat);
        for (int y = 0; y < cv.ch; y += 16)
            cv.box(cv.cw - 6, y, cv.cw - 2, y + 1, k_light);
        label(cv, 2, 2, top[member], k_light);
        // At ch - 9, the 7-row "0" ends 2 dots above the cell's bottom.
        label(cv, 2, cv.ch - 9, "0", k_light);
    } else if (name == "name_column") {
        cv.box(0, 0, cv.cw, cv.ch, k_back);
        cv.box(cv.cw - 1, 0, cv.cw, cv.ch, k_line);
    } else if (name == "roll_gap_strip" || name == "roll_gap_corner" || name == "unit_field_corner") {
        cv.box(0, 0, cv.cw, cv.ch, k_line);
        cv.box(0, 0, cv.cw, 1, k_beat);
    } else if (name == "unit_row_other" || name == "unit_row_target" || name == "woice_row") {
        // Only a target unit's row gets the lighter grey face and a k_range left edge. The other
        // unit rows and the woice row share the panel look.
        const bool target = name == "unit_row_target";
        cv.box(0, 0, cv.cw, cv.ch, target ? grey(0x50) : k_panel);
        cv.box(0, cv.ch - 1, cv.cw, cv.ch, k_line);
        cv.box(0, 0, 1, cv.ch, target ? k_range : k_beat);
    } else if (name == "unit_mute_other" || name == "unit_mute_target") {
        cv.box(0, 0, cv.cw, cv.ch, name == "unit_mute_target" ? grey(0x50) : k_panel);
        // A 10 × 10 mute box at (3, 3), drawn over either face.
        frame_box(cv, 3, 3, 13, 13, k_beat);
    } else if (name == "unit_played") {
        tick(cv, k_mark);
    } else if (name == "insert_bar") {
        // A 2-dot line across the cell at rows 7 and 8, with a 2 × 8 cap at its left end.
        cv.box(0, 7, cv.cw, 9, k_mark);
        cv.box(0, 4, 2, 12, k_mark);
    } else if (name == "row_highlight") {
        // The first 16 columns stay clear: the mute column shows through.
        frame_box(cv, 16, 0, cv.cw, cv.ch, k_mark);
    } else if (name == "woice_label" || name == "tuning_label" || name == "group_row" ||
               name == "group_row_chosen") {
        // Only the chosen group row gets k_range. The other three names share the panel face and
        // the light frame.
        cv.box(0, 0, cv.cw, cv.ch, name == "group_row_chosen" ? k_range : k_panel);
        frame_box(cv, 0, 0, cv.cw, cv.ch, k_light);
    } else if (name == "current_key_mark") {
        // Column 4 + k spans rows 8 - k to 8 + k, so the shape widens from a single dot at x 4 to
        // 11 rows at x 9.
        for (int k = 0; k < 6; k++)
            cv.box(4 + k, 8 - k, 5 + k, 9 + k, k_note);
    } else if (name == "woice_type") {
        static const char* const types[] = {"PCM", "PTV", "NOI", "OGG"};
        // These are the colour table's voice-name entries: PCM takes 103, the voice file 105,
        // noise 106 and Ogg 104, matching their comments in composer_colour.
        static const int inks[] = {103, 105, 106, 104};
        for (int i = 0; i < 4; i++) {
            cv.box(0, 16 * i, cv.cw, 16 * i + 16, k_back);
            label(cv, 7, 16 * i + 4, types[i], inks[i]);
        }
    } else if (name == "woice_rate") {
        static const char* const rates[] = {"11025", "22050", "44100", "48000", "24000", "32000", "8000"};
        // Seven 16-dot rows, one per rate, in the order of rates.
        for (int i = 0; i < 7; i++) {
            cv.box(0, 16 * i, cv.cw, 16 * i + 16, k_back);
            label(cv, 2, 16 * i + 4, rates[i], k_name);
        }
    } else if (name == "woice_bits" || name == "woice_channels" || name == "woice_voices") {
        static const char* const bits[] = {"8B", "16B"};
        static const char* const channels[] = {"MO", "ST"};
        static const char* const voices[] = {"1", "2"};
        // Picks the two labels for the requested cell. Each of the three cells is two rows of 16
        // dots.
        const char* const* texts = name == "woice_bits" ? bits : name == "woice_channels" ? channels : voices;
        for (int i = 0; i < 2; i++) {
            cv.box(0, 16 * i, cv.cw, 16 * i + 16, k_back);
            label(cv, 2, 16 * i + 4, texts[i], k_name);
        }
    } else if (name == "woice_samples") {
        cv.box(0, 0, cv.cw, cv.ch, k_back);
        label(cv, 2, 4, "SMP", k_name);
    } else if (name == "woice_rate_other") {
        cv.box(2, 2, 6, 6, k_mark);
    } else if (name == "on_cap_target" || name == "on_cap_other") {
        // The other unit's cap uses entry 16, the current unit's key-line colour, rather than one
        // of the named inks.
        cv.box(0, 4, 2, 12, name == "on_cap_target" ? k_mark : 16);
    } else if (name == "range_caret") {
        cv.box(1, 0, 3, 16, k_mark);
    } else if (name == "velocity_mark") {
        // Drawn as the two portamento caps: see portament_cap.
        cv.box(0, 4, 4, 12, k_point);
    } else if (name == "portament_cap") {
        cv.box(0, 4, 2, 12, k_point);
    } else if (name == "portament_zero") {
        cv.box(1, 6, 3, 10, k_point);
        cv.box(0, 7, 4, 9, k_point);
    } else if (name == "song_start" || name == "repeat_mark" || name == "range_start" ||
               name == "drag_start") {
        // The range and drag starts are drawn in k_mark. The song's start and its repeat mark are
        // drawn in k_light.
        const int ink = name == "range_start" || name == "drag_start" ? k_mark : k_light;
        cv.box(0, 0, 2, cv.ch, ink);
        // The range and drag starts pass an empty string, so they get the bar and the flag without
        // a label.
        label(cv, 4, 0, name == "song_start" ? "TOP" : name == "repeat_mark" ? "REP" : "", ink);
        // A flag from the bar: rows 2 to 5 with widths 4, 3, 2 and 1, pointing right.
        for (int k = 0; k < 4; k++)
            cv.box(2, k + 2, 2 + (4 - k), k + 3, ink);
    } else if (name == "last_mark" || name == "range_end" || name == "drag_end") {
        // This mirrors the start marks: the bar is at the right edge and the flag points left.
        const int ink = name == "last_mark" ? k_light : k_mark;
        cv.box(cv.cw - 2, 0, cv.cw, cv.ch, ink);
        // "END" is 17 dots wide, so starting at cw - 26 it ends at cw - 10, clear of the flag at
        // cw - 6 to cw - 3.
        if (name == "last_mark") label(cv, cv.cw - 26, 0, "END", ink);
        for (int k = 0; k < 4; k++)
            cv.box(cv.cw - 2 - (4 - k), k + 2, cv.cw - 2, k + 3, ink);
    } else if (name == "event_mark") {
        // member 0 gets k_mark. Any other member gets entry 16.
        cv.box(0, 0, 2, 2, member == 0 ? k_mark : 16);
    } else if (name == "edit_popup") {
        // The edit popup lists all six items. The empty variant below offers only three.
        popup_body(cv, edit_items, 6, 8, 8);
    } else if (name == "edit_popup_empty") {
        static const char* const empty_items[] = {"PASTE", "INSERT", "SCOPE"};
        popup_body(cv, empty_items, 3, 8, 8);
    } else if (name == "meas_popup") {
        popup_body(cv, meas_items, 4, 8, 8);
    } else if (name == "unit_popup") {
        popup_body(cv, unit_items, 2, 8, 8);
    } else if (name == "woice_popup") {
        popup_body(cv, woice_items, 4, 8, 8);
    } else if (name == "edit_rows" || name == "paste_rows" || name == "meas_rows" || name == "woice_rows" ||
               name == "unit_rows") {
        (void)paste_items;
        // One frame per full 16-dot row the cell holds, so a 96-dot cell gets 6 frames. A partial
        // row at the bottom gets none.
        highlight_rows(cv, cv.ch / 16, 16, 16);
    } else if (name == "unit_popup_tab" || name == "woice_popup_tab") {
        // Drawn above the popup or below it, so it joins the popup and the name either way.
        cv.box(10, 0, 14, cv.ch, k_light);
        cv.box(8, 0, 16, 2, k_light);
        cv.box(8, cv.ch - 2, 16, cv.ch, k_light);
    } else if (name == "keypad") {
        static const char* const keys[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "C", "OK"};
        // The keypad's panel has no title and no close box.
        panel(cv, "", -1);
        // The entry field, covering (8, 8) to (80, 20).
        cv.box(8, 8, 80, 20, k_back);
        for (int k = 0; k < 12; k++) {
            // Every key is 24 × 16 from its qoGeo_keypad_key corner. keys[k] must follow the same
            // order as that table.
            const qoFRect r{qoGeo_keypad_key[k].x, qoGeo_keypad_key[k].y, qoGeo_keypad_key[k].x + 24,
                            qoGeo_keypad_key[k].y + 16};
            button_at(cv, r, keys[k], button_plain, k_name);
        }
    } else if (name == "keypad_pressed") {
        static const char* const keys[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "C", "OK"};
        for (int k = 0; k < 12; k++) {
            // The pressed rectangles are moved 88 dots left before drawing. Their face is k_range
            // instead of the plain face.
            qoFRect r = qoGeo_keypad_pressed(k);
            r.left -= 88;
            r.right -= 88;
            button_at(cv, r, keys[k], k_range, k_name);
        }
    } else if (name == "player_panel") {
        // The close box goes where qoGeo_player_close says the view takes the press.
        panel(cv, "PLAYER", static_cast<int>(qoGeo_player_close.left));
        // Each check box is 12 dots wide from 2 dots inside its geometry rectangle and as tall as
        // that rectangle. The same pattern is used for follow and mute.
        check_box(cv, {qoGeo_player_loop.left + 2, qoGeo_player_loop.top, qoGeo_player_loop.left + 14,
                       qoGeo_player_loop.bottom});
        check_box(cv, {qoGeo_player_follow.left + 2, qoGeo_player_follow.top, qoGeo_player_follow.left + 14,
                       qoGeo_player_follow.bottom});
        check_box(cv, {qoGeo_player_mute.left + 2, qoGeo_player_mute.top, qoGeo_player_mute.left + 14,
                       qoGeo_player_mute.bottom});
        // The three labels sit 16 dots apart, matching the check boxes' rows.
        label(cv, 36, 21, "LOOP", k_name);
        label(cv, 36, 37, "FOLLOW", k_name);
        label(cv, 36, 53, "MUTE", k_name);
        cv.box(static_cast<int>(qoGeo_player_volume.left), static_cast<int>(qoGeo_player_volume.top),
               static_cast<int>(qoGeo_player_volume.right), static_cast<int>(qoGeo_player_volume.bottom),
               k_back);
        // A bare button at the play position. The play_button cell draws its states separately.
        button_at(cv, qoGeo_player_play, nullptr, button_plain, k_name);
    } else if (name == "play_button") {
        // Four states stacked 16 dots apart: the play button up and down, then "ST" up and down.
        // States 1 and 3 are the pressed ones, and "ST" is drawn in k_note.
        for (int s = 0; s < 4; s++) {
            const bool down = s == 1 || s == 3;
            button_at(cv, {0, 16.0f * s, 32, 16.0f * s + 16}, s < 2 ? ">" : "ST",
                      down ? button_pressed : button_plain, s >= 2 ? k_note : k_name);
        }
    } else if (name == "player_check" || name == "copier_check" || name == "effector_check") {
        tick(cv, k_mark);
    } else if (name == "volume_knob") {
        cv.box(0, 0, cv.cw, cv.ch, k_light);
    } else if (name == "volume_bar") {
        cv.box(0, 0, cv.cw, cv.ch, k_range);
        cv.box(0, 0, cv.cw, 1, k_light);
    } else if (name == "copier_panel") {
        // The copier panel: one check box per kind, with copier_kinds[i] beside box i at x 34, 3
        // dots below the box's top.
        panel(cv, "COPIER", static_cast<int>(qoGeo_copier_close.left));
        for (int i = 0; i < qoGeo_copier_boxes; i++) {
            check_box(cv, qoGeo_copier_box(i));
            label(cv, 34, static_cast<int>(qoGeo_copier_box(i).top) + 3, copier_kinds[i], k_name);
        }
    } else if (name == "effector_panel") {
        panel(cv, "EFFECTOR", static_cast<int>(qoGeo_effector_close.left));
        label(cv, 6, 22, "DELAY", k_light);
        label(cv, 6, 98, "OVERDRIVE", k_light);
        // Six rows: rows 0 to 3 under the delay title and rows 4 and 5 under the overdrive title,
        // 16 dots apart within each group.
        for (int i = 0; i < 6; i++) {
            const int top = i < 4 ? static_cast<int>(qoGeo_effector_delay_top) + 16 * i
                                  : static_cast<int>(qoGeo_effector_overdrive_top) + 16 * (i - 4);
            // The value field is inset by one dot above and below the 16-dot row.
            cv.box(static_cast<int>(qoGeo_effector_text_left), top + 1,
                   static_cast<int>(qoGeo_effector_text_right), top + 15, k_back);
            check_box(cv, {qoGeo_effector_switch_left + 2, static_cast<float>(top + 2),
                           qoGeo_effector_switch_left + 14, static_cast<float>(top + 14)});
            // The row's letter sits at x 18, between the edge and the switch.
            label(cv, 6 + 12, top + 4, i < 4 ? "D" : "O", k_light);
        }
    } else if (name == "effector_highlight") {
        frame_box(cv, 0, 0, cv.cw, cv.ch, k_mark);
    } else if (name == "time_unit") {
        // The three units are stacked 8 rows apart, so the 7-row glyphs leave a one-dot gap
        // between them.
        static const char* const units[] = {"BT", "MS", "SEC"};
        cv.box(0, 0, cv.cw, cv.ch, k_back);
        for (int i = 0; i < 3; i++)
            label(cv, 1, 8 * i, units[i], k_name);
    } else if (name == "hz_label" || name == "percent_label" || name == "amp_label") {
        cv.box(0, 0, cv.cw, cv.ch, k_back);
        // One of the three unit labels on the field's background.
        label(cv, 1, 0, name == "hz_label" ? "HZ" : name == "percent_label" ? "%" : "AMP", k_name);
    } else if (name == "projector_panel") {
        panel(cv, "PROJECT", static_cast<int>(qoGeo_projector_close.left));
        button_at(cv, qoGeo_projector_option, "P", button_plain, k_name);
        // The name field stops 18 dots short of its geometry's right edge.
        cv.box(static_cast<int>(qoGeo_projector_name.left), static_cast<int>(qoGeo_projector_name.top),
               static_cast<int>(qoGeo_projector_name.right) - 18,
               static_cast<int>(qoGeo_projector_name.bottom), k_back);
        // The field labels sit 20 to 24 dots apart down the left side.
        label(cv, 6, 28, "NAME", k_light);
        label(cv, 6, 52, "BEAT", k_light);
        label(cv, 6, 72, "TEMPO", k_light);
        label(cv, 6, 92, "MEAS", k_light);
    } else if (name == "switch_bar" || name == "switch_dark") {
        // The dark variant moves every button 16 dots left and draws it with a grey(0x20) face and
        // arrow_dim text. The bar itself gets k_back with no bottom line.
        const bool dark = name == "switch_dark";
        if (!dark) {
            cv.box(0, 0, cv.cw, cv.ch, k_line);
            cv.box(0, cv.ch - 1, cv.cw, cv.ch, k_beat);
        } else {
            cv.box(0, 0, cv.cw, cv.ch, k_back);
        }
        // buttons and names must stay in the same order, since index i pairs them.
        const qoFRect buttons[] = {qoGeo_switch_player, qoGeo_switch_projector, qoGeo_switch_effector,
                                   qoGeo_switch_copier_face};
        static const char* const names[] = {"PLAYER", "PROJECT", "EFFECTOR", "COPIER"};
        for (int i = 0; i < 4; i++) {
            qoFRect r = buttons[i];
            if (dark) {
                r.left -= 16;
                r.right -= 16;
            }
            button_at(cv, r, names[i], dark ? grey(0x20) : button_plain, dark ? arrow_dim : k_name);
        }
    } else if (name == "emblem") {
        cv.box(0, 0, cv.cw, cv.ch, logo_back);
        label(cv, 10, 8, "RZKALIDOR", logo_accent);
    } else if (name == "comment_button") {
        cv.box(0, 0, cv.cw, cv.ch, k_line);
        // The strip's face first, then the button where qoGeo_comment_button places it.
        button_at(cv, qoGeo_comment_button, "COMMENT", button_plain, k_name);
    } else if (name == "comment_mark") {
        // A 4 × 8 bar in k_note.
        cv.box(2, 8, 6, 16, k_note);
    } else if (name == "scale_left" || name == "scale_right") {
        // The panel's halves: the left one (zoom) is drawn first at the origin.
        cv.box(0, 0, cv.cw, cv.ch, k_line);
        const bool left = name == "scale_left";
        // The right half is put 112 dots right of the panel's origin.
        auto in_half = [left](qoFRect r) {
            // The left half uses its rectangles unchanged. Only the right half's rectangles are
            // moved into the cell.
            if (!left) {
                r.left -= 112;
                r.right -= 112;
            }
            return r;
        };
        // Each half takes its own value field and button: zoom on the left, division on the right.
        const qoFRect value = in_half(left ? qoGeo_scale_zoom_value : qoGeo_scale_division_value);
        const qoFRect button = in_half(left ? qoGeo_scale_zoom_button : qoGeo_scale_division_button);
        label(cv, 4, 8, left ? "ZOOM" : "DIV", k_light);
        cv.box(static_cast<int>(value.left), static_cast<int>(value.top), static_cast<int>(value.right),
               static_cast<int>(value.bottom), k_back);
        frame_box(cv, static_cast<int>(value.left), static_cast<int>(value.top),
                  static_cast<int>(value.right), static_cast<int>(value.bottom), k_beat);
        // A bare button whose mark is the triangle drawn below it.
        button_at(cv, button, nullptr, button_plain, k_name);
        // A small triangle pointing down: the button opens a list.
        const int cx = static_cast<int>(button.left + button.right) / 2,
                  cy = static_cast<int>(button.top) + 6;
        // Four rows narrowing from 8 dots (cx - 4 to cx + 3) to 2 dots, centred on the button.
        for (int k = 0; k < 4; k++)
            cv.box(cx - 4 + k, cy + k, cx + 4 - k, cy + k + 1, k_name);
    } else if (name == "division_popup") {
        // All ten divisions and all four zooms get a row in their list.
        value_list(cv, "DIV", divisions, 10);
    } else if (name == "zoom_popup") {
        value_list(cv, "ZOOM", zooms, 4);
    } else if (name == "division_mark" || name == "zoom_mark") {
        // Cut from the list's rows, drawn there.
    } else if (name == "division_rows" || name == "zoom_rows") {
        highlight_rows(cv, cv.ch / 16, 16, 16);
    } else if (name == "tab_woices" || name == "tab_units" || name == "tab_keyboard") {
        // mode picks both which tab is lit and which row of buttons is drawn.
        const int mode = name == "tab_woices" ? 0 : name == "tab_units" ? 1 : 2;
        // Each range is a left and right pair, taken as a float array.
        const float* ranges[] = {qoGeo_tab_woices, qoGeo_tab_units, qoGeo_tab_keyboard};
        static const char* const tabs[] = {"VOICE", "UNIT", "KEY"};
        cv.box(0, 0, cv.cw, cv.ch, k_panel);
        // The current tab gets the k_range face. The others get the plain face.
        for (int t = 0; t < 3; t++)
            button_at(cv, {ranges[t][0], qoGeo_tab_row_top, ranges[t][1], qoGeo_tab_row_bottom}, tabs[t],
                      t == mode ? k_range : button_plain, k_name);
        // The buttons of each tab at the places the strip hit-tests, empty places left blank.
        static const char* const buttons[3][4] = {
            {"+", nullptr, nullptr, nullptr}, {"+", nullptr, "S", "A"}, {"-", "+", "<", ">"}};
        // A null entry leaves that position blank, so the voice tab shows only "+".
        for (int i = 0; i < 4; i++)
            if (buttons[mode][i])
                button_at(cv,
                          {qoGeo_tab_button[i][0], qoGeo_tab_button_top, qoGeo_tab_button[i][1],
                           qoGeo_tab_button_bottom},
                          buttons[mode][i], button_plain, k_name);
    } else if (name == "tab_option") {
        // Drawn over the first two buttons while the option is on: the first dark, the second lit.
        const float left = qoGeo_tab_button[0][0];
        // The coordinates are measured from the first button's left edge, because the cell is
        // placed there.
        cv.box(0, 0, static_cast<int>(qoGeo_tab_button[0][1] - left), 16, k_range);
        cv.box(static_cast<int>(qoGeo_tab_button[1][0] - left), 0,
               static_cast<int>(qoGeo_tab_button[1][1] - left), 16, k_note);
    } else if (name == "corner_time" || name == "corner_track" || name == "corner_bottom") {
        // The three corner cells share one look.
        cv.box(0, 0, cv.cw, cv.ch, k_line);
        frame_box(cv, 0, 0, cv.cw, cv.ch, k_beat);
    } else if (name == "woice_header") {
        // Two 8-dot side bands and a bottom line between them.
        cv.box(0, 0, cv.cw, cv.ch, k_line);
        cv.box(0, 0, 8, cv.ch, k_beat);
        cv.box(cv.cw - 8, 0, cv.cw, cv.ch, k_beat);
        cv.box(8, cv.ch - 1, cv.cw - 8, cv.ch, k_beat);
    } else if (name == "kind_list") {
        cv.box(0, 0, cv.cw, cv.ch, k_panel);
        frame_box(cv, 0, 0, cv.cw, cv.ch, k_beat);
        // Each kind's label sits 2 dots right of and 3 dots below its hit-test row. kinds must
        // hold at least qoGeo_kind_rows entries.
        for (int i = 0; i < qoGeo_kind_rows; i++)
            label(cv, static_cast<int>(qoGeo_kind_row(i).left) + 2,
                  static_cast<int>(qoGeo_kind_row(i).top) + 3, kinds[i], k_name);
    } else if (name == "kind_rows") {
        // One 12-dot frame per kind row, touching, to match the list's row pitch.
        highlight_rows(cv, qoGeo_kind_rows, 12, 12);
    } else if (name == "kind_button") {
        // Hidden, shown, and the voice tab's (no toggle): the toggle is the box the button takes
        // presses in; the label beside it says what the box does.
        static const char* const looks[] = {"SHOW VALUES", "HIDE VALUES", ""};
        // The toggle rectangle is reused in each 16-dot state row by adding 16 * i to its top and
        // bottom.
        const qoFRect& t = qoGeo_kind_toggle;
        for (int i = 0; i < 3; i++) {
            // The third state gets the background colour and no toggle, only the top line.
            cv.box(0, 16 * i, cv.cw, 16 * i + 16, i == 2 ? k_back : k_line);
            cv.box(0, 16 * i, cv.cw, 16 * i + 1, k_beat);
            if (i == 2) continue;
            frame_box(cv, static_cast<int>(t.left), 16 * i + static_cast<int>(t.top),
                      static_cast<int>(t.right), 16 * i + static_cast<int>(t.bottom), k_light);
            // The tick appears only in the shown state, 3 dots in from the toggle's left edge and
            // 2 dots down.
            if (i == 1)
                tick_at(cv, static_cast<int>(t.left) + 3, 16 * i + static_cast<int>(t.top) + 2, k_mark);
            // The label starts 4 dots right of the toggle.
            label(cv, static_cast<int>(t.right) + 4, 16 * i + 5, looks[i], k_name);
        }
    } else {
        // An unknown name draws nothing and reports false.
        return false;
    }
    return true;
}
