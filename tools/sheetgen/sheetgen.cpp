/*
 * Draws every image sheet listed in qoSheets from code and writes each one as a PNG file.
 * render_inks clears a canvas of one-byte ink numbers, then visits each member of every
 * qoSheetCells entry on that sheet, points the canvas at that member's rectangle and lets
 * draw_cell pick the art by sheet and cell name. The colour-table sheet instead shows its own
 * entries. sheetgen_palette turns ink numbers into packed colours; it is built once and shared by
 * every output. Palette sheets are encoded with the ink numbers as PNG indices and other sheets as
 * RGBA, both into memory through libpng, before sheetgen_run writes them under OUT_DIR, with an
 * outlined debug copy on request.
 */
#include "sheetgen.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <png.h>

#include "framework/ui/sheet_cells.h"

namespace {

// ---- inks: the first entries of the colour table, so palette sheets can hold them ----------

constexpr uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) {
    // Packs red into the low byte, green into bits 8–15 and blue into bits 16–23, with full alpha
    // on top, so rgb(0x10, 0x18, 0x20) gives 0xFF201810.
    return r | g << 8 | b << 16 | 0xFF000000u;
}

// Each value is an index into the palette that sheetgen_palette builds, so an ink number can be
// stored as one byte and written unchanged as a PNG palette index.
enum Ink : int {
    clear = 0,
    text,
    shadow,
    track,
    track_line,
    thumb_ready,
    thumb_edge,
    thumb_pressed,
    button_plain,
    button_ready,
    button_pressed,
    arrow,
    arrow_dim,
    logo_back,
    logo_accent,
    logo_text,
    ink_count
};

// Indexed by Ink. Entry 0 has zero alpha, so clear dots stay transparent; any entry left out of
// the list would be zero-initialised as well.
constexpr uint32_t ink_colours[ink_count] = {
    0x00000000u,           rgb(0xE8, 0xF0, 0xF8), rgb(0x10, 0x18, 0x20), rgb(0x30, 0x36, 0x40),
    rgb(0x22, 0x26, 0x2E), rgb(0x70, 0x80, 0x98), rgb(0xA8, 0xB8, 0xD0), rgb(0x90, 0xA8, 0xC8),
    rgb(0x40, 0x46, 0x50), rgb(0x58, 0x62, 0x72), rgb(0x78, 0x88, 0xA0), rgb(0xE0, 0xE8, 0xF0),
    rgb(0x80, 0x88, 0x90), rgb(0x18, 0x20, 0x38), rgb(0xF0, 0xA0, 0x30), rgb(0xF8, 0xF8, 0xF8),
};

// ---- a built-in 5 × 7 font for the few texts the sheets hold ----------------------------------

struct Glyph {
    char c;
    // Seven rows from top to bottom, each five characters wide, where '1' marks an inked dot and
    // any other character is left blank.
    const char* rows[7];
};

const Glyph font[] = {
    {'0', {"01110", "10001", "10011", "10101", "11001", "10001", "01110"}},
    {'1', {"00100", "01100", "00100", "00100", "00100", "00100", "01110"}},
    {'2', {"01110", "10001", "00001", "00010", "00100", "01000", "11111"}},
    {'3', {"11110", "00001", "00001", "01110", "00001", "00001", "11110"}},
    {'4', {"00010", "00110", "01010", "10010", "11111", "00010", "00010"}},
    {'5', {"11111", "10000", "11110", "00001", "00001", "10001", "01110"}},
    {'6', {"00110", "01000", "10000", "11110", "10001", "10001", "01110"}},
    {'7', {"11111", "00001", "00010", "00100", "01000", "01000", "01000"}},
    {'8', {"01110", "10001", "10001", "01110", "10001", "10001", "01110"}},
    {'9', {"01110", "10001", "10001", "01111", "00001", "00010", "01100"}},
    {'-', {"00000", "00000", "00000", "11111", "00000", "00000", "00000"}},
    {'.', {"00000", "00000", "00000", "00000", "00000", "01100", "01100"}},
    {'f', {"00110", "01001", "01000", "11100", "01000", "01000", "01000"}},
    {'p', {"00000", "00000", "11110", "10001", "11110", "10000", "10000"}},
    {'s', {"00000", "00000", "01111", "10000", "01110", "00001", "11110"}},
    {'r', {"00000", "00000", "10110", "11001", "10000", "10000", "10000"}},
    {'z', {"00000", "00000", "11111", "00010", "00100", "01000", "11111"}},
    {'K', {"10001", "10010", "10100", "11000", "10100", "10010", "10001"}},
    {'a', {"00000", "00000", "01110", "00001", "01111", "10001", "01111"}},
    {'l', {"01100", "00100", "00100", "00100", "00100", "00100", "01110"}},
    {'i', {"00100", "00000", "01100", "00100", "00100", "00100", "01110"}},
    {'d', {"00001", "00001", "01101", "10011", "10001", "10001", "01111"}},
    {'o', {"00000", "00000", "01110", "10001", "10001", "10001", "01110"}},
    {'V', {"10001", "10001", "10001", "10001", "10001", "01010", "00100"}},
    {'c', {"00000", "00000", "01110", "10000", "10000", "10001", "01110"}},
    {'e', {"00000", "00000", "01110", "10001", "11111", "10000", "01110"}},
    {'N', {"10001", "11001", "10101", "10011", "10001", "10001", "10001"}},
};

// Linear search of the font that returns the first glyph for the character, or null when the font
// has none.
const Glyph* find_glyph(char c) {
    for (const Glyph& g : font)
        if (g.c == c) return &g;
    return nullptr;
}

// ---- the canvas and its primitives -------------------------------------------------------------

struct Canvas {
    // Sheet size in dots, copied from the qoSheets entry by render_inks.
    int width = 0, height = 0;
    // One byte per dot in row-major order, so dot (x, y) of the sheet lives at y * width + x.
    std::vector<uint8_t> ink; // ink numbers
    // The cell being drawn: primitives take cell coordinates and never leave it.
    int ox = 0, oy = 0, cw = 0, ch = 0;

    // Coordinates are relative to the current cell and are clipped to its cw × ch size, so shapes
    // may spill past the edges without touching neighbouring cells; the write relies on
    // render_inks having checked that the cell lies inside the sheet.
    void dot(int x, int y, int i) {
        if (x < 0 || y < 0 || x >= cw || y >= ch) return;
        ink[static_cast<size_t>(oy + y) * width + ox + x] = static_cast<uint8_t>(i);
    }
    // Fills the half-open rectangle [x0, x1) × [y0, y1); each dot goes through dot, so the parts
    // outside the cell are dropped.
    void box(int x0, int y0, int x1, int y1, int i) {
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++)
                dot(x, y, i);
    }
    // Each glyph takes a 6-dot advance (5 dots of glyph plus one gap), and a shade of 0 means no
    // shadow.
    void text(int x, int y, const char* s, int i, int shade) {
        for (; *s; s++, x += 6) {
            const Glyph* g = find_glyph(*s);
            // Characters missing from the font draw nothing but still take up their 6-dot advance.
            if (!g) continue;
            for (int r = 0; r < 7; r++)
                for (int c = 0; c < 5; c++)
                    if (g->rows[r][c] == '1') {
                        // The shadow sits one dot right and one dot down from each inked dot.
                        if (shade) dot(x + c + 1, y + r + 1, shade);
                        dot(x + c, y + r, i);
                    }
            // The ink goes over every shadow, its own included.
            for (int r = 0; r < 7; r++)
                for (int c = 0; c < 5; c++)
                    if (g->rows[r][c] == '1') dot(x + c, y + r, i);
        }
    }
};

// A button face with its four corners cut away.
void button(Canvas& cv, int face) {
    // The four corner dots are set back to clear, so the corners stay transparent.
    cv.box(0, 0, cv.cw, cv.ch, face);
    cv.dot(0, 0, clear);
    cv.dot(cv.cw - 1, 0, clear);
    cv.dot(0, cv.ch - 1, clear);
    cv.dot(cv.cw - 1, cv.ch - 1, clear);
}

// A triangle pointing left (dir 0), right (1), up (2) or down (3), in a 16 × 16 cell.
void triangle(Canvas& cv, int dir, int i) {
    // Row k has 2k + 1 dots centred on 8 and placed at distance 5 + k, so for dir 0 the tip is the
    // single dot (5, 8) and the base is x = 9 spanning y 4 to 12.
    for (int k = 0; k < 5; k++)
        for (int s = -k; s <= k; s++) {
            const int along = 5 + k, across = 8 + s;
            switch (dir) {
            case 0:
                cv.dot(along, across, i);
                break;
            case 1:
                // Mirroring with 15 - along puts the right-pointing tip at x = 10 and its base at
                // x = 6.
                cv.dot(15 - along, across, i);
                break;
            case 2:
                cv.dot(across, along, i);
                break;
            default:
                cv.dot(across, 15 - along, i);
                break;
            }
        }
}

#include "sheetgen_rzn.inc"
#include "sheetgen_rzv.inc"

// Look 0 is plain, 1 is ready, and any other value is pressed.
int button_face(int look) {
    return look == 0 ? button_plain : look == 1 ? button_ready : button_pressed;
}

void draw_scroll(Canvas& cv, const std::string& name, int member) {
    // Only names beginning "scroll_v_" are vertical; every other scroll name is drawn
    // horizontally.
    const bool vertical = name.compare(0, 9, "scroll_v_") == 0;
    // The member index is used as the look unless the name itself says otherwise; "_pressed" is
    // checked last, so it wins when a name holds both words.
    int look = member;
    if (name.find("_ready") != std::string::npos) look = 1;
    if (name.find("_pressed") != std::string::npos) look = 2;
    // The track fills the whole cell and gets a one-dot line along each long edge: the left and
    // right columns when vertical, the top and bottom rows when horizontal.
    if (name.find("track") != std::string::npos) {
        cv.box(0, 0, cv.cw, cv.ch, track);
        if (vertical) {
            cv.box(0, 0, 1, cv.ch, track_line);
            cv.box(cv.cw - 1, 0, cv.cw, cv.ch, track_line);
        } else {
            cv.box(0, 0, cv.cw, 1, track_line);
            cv.box(0, cv.ch - 1, cv.cw, cv.ch, track_line);
        }
        return;
    }
    if (name.find("thumb") != std::string::npos) {
        // Any look other than pressed draws the ready body. The body spans dots 2 to 13 across the
        // bar, with a one-dot edge at each side, and runs the full length of the cell.
        const int body = look == 2 ? thumb_pressed : thumb_ready;
        if (vertical) {
            cv.box(2, 0, 14, cv.ch, body);
            cv.box(2, 0, 3, cv.ch, thumb_edge);
            cv.box(13, 0, 14, cv.ch, thumb_edge);
        } else {
            cv.box(0, 2, cv.cw, 14, body);
            cv.box(0, 2, cv.cw, 3, thumb_edge);
            cv.box(0, 13, cv.cw, 14, thumb_edge);
        }
        return;
    }
    button(cv, button_face(look));
    const bool back = name.find("back") != std::string::npos;
    // Names containing "back" point up or left and the rest point down or right; look 0 draws the
    // arrow in the dim ink.
    const int dir = vertical ? (back ? 2 : 3) : (back ? 0 : 1);
    triangle(cv, dir, look == 0 ? arrow_dim : arrow);
}

// ---- the composer's art, in its own block ------------------------------------------------------

#include "composer_art.h"

// The composer and rzv sheets first offer each cell to their own drawing code, and a true result
// ends the call. Otherwise the shared names below are tried, and any name they do not match goes
// to rzn_draw_cell.
void draw_cell(Canvas& cv, int sheet, const qoSheetCell& cell, int member) {
    const std::string name = cell.name;
    if (sheet == qoSheetId_rzk_fields || sheet == qoSheetId_rzk_menus || sheet == qoSheetId_rzk_dialogs ||
        sheet == qoSheetId_rzk_tables) {
        if (composer_cell(cv, name, member)) return;
    }
    if (sheet == qoSheetId_rzv_parts || sheet == qoSheetId_rzv_icon) {
        if (rzv_draw_cell(cv, name, member)) return;
    }
    if (name == "digit") {
        // Member d of the digit cell draws the character '0' + d, so member 3 shows "3".
        const char s[2] = {static_cast<char>('0' + member), 0};
        cv.text(1, 0, s, text, shadow);
    } else if (name == "minus") {
        cv.text(1, 0, "-", text, shadow);
    } else if (name == "point") {
        cv.text(1, 0, ".", text, shadow);
    } else if (name == "fps_label") {
        cv.text(3, 0, "fps", text, shadow);
    } else if (name == "logo") {
        const char* title = sheet == qoSheetId_rzk_logo   ? "rzKalidor"
                            : sheet == qoSheetId_rzv_logo ? "rzVoice"
                                                          : "rzNoise";
        cv.box(0, 0, cv.cw, cv.ch, logo_back);
        cv.box(2, 13, cv.cw - 2, 14, logo_accent);
        cv.box(2, 2, 4, 11, logo_accent);
        cv.box(cv.cw - 4, 2, cv.cw - 2, 11, logo_accent);
        // The last glyph needs no trailing gap, so a 7-letter title is 41 dots wide and starts at
        // (cw - 41) / 2 to be centred.
        const int w = static_cast<int>(std::strlen(title)) * 6 - 1;
        cv.text((cv.cw - w) / 2, 3, title, logo_text, 0);
    } else if (name.compare(0, 7, "scroll_") == 0) {
        draw_scroll(cv, name, member);
    } else {
        // Names matched by none of the cases above end up here, whatever the sheet.
        rzn_draw_cell(cv, name);
    }
}

// The colour table shows its own entries, one dot each.
void draw_colors(Canvas& cv) {
    // Dot i in row-major order gets ink i, stopping at whichever is smaller: the sheet's dot count
    // or the palette size. It writes cv.ink directly, so no cell clipping applies.
    for (int i = 0; i < cv.width * cv.height && i < qoColors_entries; i++)
        cv.ink[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
}

bool render_inks(int sheet, Canvas* cv, std::string* error) {
    // Rejects an out-of-range id before qoSheets is indexed.
    if (sheet < 0 || sheet >= qoSheetId_count) {
        if (error) *error = "no such sheet";
        return false;
    }
    const qoSheet& s = qoSheets[sheet];
    cv->width = s.width;
    cv->height = s.height;
    // Every dot starts as clear, so anything a cell does not paint stays transparent.
    cv->ink.assign(static_cast<size_t>(s.width) * s.height, clear);
    if (sheet == qoSheetId_colors) {
        draw_colors(*cv);
        return true;
    }
    for (const qoSheetCell& c : qoSheetCells) {
        if (c.sheet != sheet) continue;
        for (int d = 0; d < c.count; d++) {
            // Float rectangle edges are truncated to whole dots, and the right and bottom edges
            // are exclusive.
            const qoFRect r = qoSheetCell_rect(c, d);
            cv->ox = static_cast<int>(r.left);
            cv->oy = static_cast<int>(r.top);
            cv->cw = static_cast<int>(r.right - r.left);
            cv->ch = static_cast<int>(r.bottom - r.top);
            // dot trusts that the cell lies inside the sheet, so the first member that falls
            // outside stops the whole render with an error that names the cell.
            if (cv->ox < 0 || cv->oy < 0 || cv->ox + cv->cw > s.width || cv->oy + cv->ch > s.height) {
                if (error) *error = std::string("cell outside its sheet: ") + c.name;
                return false;
            }
            // Cells are drawn in table order, so a later cell overwrites any earlier cell it
            // overlaps.
            draw_cell(*cv, sheet, c, d);
        }
    }
    return true;
}

// ---- PNG at fixed settings ------------------------------------------------------------------

void append(png_structp png, png_bytep data, size_t n) {
    // libpng write callback: the io pointer is the output vector passed to png_set_write_fn, and
    // each chunk of encoded bytes is appended to its end.
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}
// Output goes to memory, so there is nothing to flush.
void no_flush(png_structp) {}

bool write_png(const qoSheet& s, const std::vector<uint8_t>& rows, bool palette, std::vector<uint8_t>* out,
               png_structp png, png_infop info) {
    // On an encoding error libpng jumps back to this point and the function returns false; the
    // caller still owns and destroys the png and info structures.
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, out, append, no_flush);
    png_set_compression_level(png, 9);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_IHDR(png, info, static_cast<png_uint_32>(s.width), static_cast<png_uint_32>(s.height), 8,
                 palette ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color plte[qoColors_entries];
    png_byte trns[qoColors_entries];
    int trns_count = 0;
    if (palette) {
        const std::vector<uint32_t>& p = sheetgen_palette();
        for (int i = 0; i < qoColors_entries; i++) {
            plte[i] = {static_cast<png_byte>(p[i] & 0xFF), static_cast<png_byte>((p[i] >> 8) & 0xFF),
                       static_cast<png_byte>((p[i] >> 16) & 0xFF)};
            trns[i] = static_cast<png_byte>(p[i] >> 24);
            // The tRNS list only needs to reach the last entry that is not fully opaque; if only
            // entry 0 has alpha below 255, the count is 1. When every entry is opaque, no tRNS
            // chunk is written.
            if (trns[i] != 255) trns_count = i + 1;
        }
        png_set_PLTE(png, info, plte, qoColors_entries);
        if (trns_count) png_set_tRNS(png, info, trns, trns_count, nullptr);
    }
    png_write_info(png, info);
    // A palette row holds one index byte per dot, and an RGBA row holds four bytes per dot.
    const size_t row_bytes = static_cast<size_t>(s.width) * (palette ? 1 : 4);
    for (int y = 0; y < s.height; y++)
        png_write_row(png, rows.data() + row_bytes * static_cast<size_t>(y));
    png_write_end(png, nullptr);
    return true;
}

} // namespace

const std::vector<uint32_t>& sheetgen_palette() {
    // Built on the first call and reused afterwards, so every render and encode maps ink numbers
    // through the same table.
    static const std::vector<uint32_t> palette = [] {
        std::vector<uint32_t> p(qoColors_entries);
        for (int i = 0; i < qoColors_entries; i++) {
            if (i < ink_count) {
                p[i] = ink_colours[i];
                continue;
            }
            // A true result from composer_colour means it has filled entry i.
            if (composer_colour(i, &p[i])) continue;
            // The rest a neutral ramp, opaque: entry 128 + v / 2 is grey v for the art.
            const uint32_t v = i >= 128 ? static_cast<uint32_t>((i - 128) * 2) : static_cast<uint32_t>(i * 2);
            p[i] = rgb(v, v, v);
        }
        return p;
    }();
    return palette;
}

// A null dots pointer fails without setting error; render failures leave their own message. Each
// ink number is replaced by its packed palette colour.
bool sheetgen_render(int sheet, std::vector<uint32_t>* dots, std::string* error) {
    Canvas cv;
    if (!dots || !render_inks(sheet, &cv, error)) return false;
    const std::vector<uint32_t>& p = sheetgen_palette();
    dots->resize(cv.ink.size());
    for (size_t i = 0; i < cv.ink.size(); i++)
        (*dots)[i] = p[cv.ink[i]];
    return true;
}

bool sheetgen_encode(int sheet, std::vector<uint8_t>* png_bytes, std::string* error) {
    Canvas cv;
    if (!png_bytes || !render_inks(sheet, &cv, error)) return false;
    const qoSheet& s = qoSheets[sheet];
    const bool palette = s.format == qoSheet_palette;
    std::vector<uint8_t> rows;
    if (palette) {
        // For palette sheets the ink numbers already are the PNG indices, so they are used
        // unchanged.
        rows = cv.ink;
    } else {
        const std::vector<uint32_t>& p = sheetgen_palette();
        rows.resize(cv.ink.size() * 4);
        // Bytes are written in R, G, B, A order, matching how rgb packs the channels from low byte
        // to high.
        for (size_t i = 0; i < cv.ink.size(); i++) {
            const uint32_t c = p[cv.ink[i]];
            rows[i * 4 + 0] = c & 0xFF;
            rows[i * 4 + 1] = (c >> 8) & 0xFF;
            rows[i * 4 + 2] = (c >> 16) & 0xFF;
            rows[i * 4 + 3] = c >> 24;
        }
    }
    png_bytes->clear();
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Short-circuiting means write_png runs only once both libpng structures exist.
    const bool ok = png && info && write_png(s, rows, palette, png_bytes, png, info);
    // Destroyed on both the success and the failure path, including after an error jump inside
    // write_png.
    png_destroy_write_struct(&png, &info);
    if (!ok && error) *error = std::string("PNG not written: ") + s.file;
    return ok;
}

// Renders the sheet to colours, lightens nothing but replaces transparent dots with an opaque dark
// colour, draws a one-dot outline round each cell member and encodes the result as RGBA.
bool sheetgen_debug_image(int sheet, std::vector<uint8_t>* png_bytes, std::string* error) {
    std::vector<uint32_t> dots;
    if (!png_bytes || !sheetgen_render(sheet, &dots, error)) return false;
    const qoSheet& s = qoSheets[sheet];
    // Empty dots dark, so the outlines and the art both show.
    for (uint32_t& d : dots)
        if ((d >> 24) == 0) d = 0xFF302020u;
    auto outline = [&](int x, int y) {
        if (x >= 0 && y >= 0 && x < s.width && y < s.height)
            dots[static_cast<size_t>(y) * s.width + x] = 0xFFFF00FFu;
    };
    for (const qoSheetCell& c : qoSheetCells) {
        if (c.sheet != sheet) continue;
        for (int d = 0; d < c.count; d++) {
            const qoFRect r = qoSheetCell_rect(c, d);
            const int l = static_cast<int>(r.left), t = static_cast<int>(r.top);
            // The right and bottom edges are exclusive, so the outline's last column and row sit
            // one dot inside them.
            const int rr = static_cast<int>(r.right) - 1, b = static_cast<int>(r.bottom) - 1;
            for (int x = l; x <= rr; x++) {
                outline(x, t);
                outline(x, b);
            }
            for (int y = t; y <= b; y++) {
                outline(l, y);
                outline(rr, y);
            }
        }
    }
    std::vector<uint8_t> rows(dots.size() * 4);
    for (size_t i = 0; i < dots.size(); i++)
        for (int k = 0; k < 4; k++)
            rows[i * 4 + static_cast<size_t>(k)] = static_cast<uint8_t>(dots[i] >> (8 * k));
    png_bytes->clear();
    // A copy of the sheet forced to RGBA, since the debug image is never written as a palette
    // image whatever the sheet's format.
    const qoSheet plain{s.folder, s.file, s.width, s.height, qoSheet_rgba};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    const bool ok = png && info && write_png(plain, rows, false, png_bytes, png, info);
    png_destroy_write_struct(&png, &info);
    if (!ok && error) *error = std::string("debug PNG not written: ") + s.file;
    return ok;
}

int sheetgen_run(int argc, const char* const* argv, std::string* out, std::string* err) {
    // Accepts exactly OUT_DIR, or OUT_DIR followed by "--debug"; anything else prints the usage
    // line and returns 2.
    const bool debug = argc == 3 && std::string(argv[2]) == "--debug";
    if (argc != 2 && !debug) {
        *err = "usage: sheetgen OUT_DIR [--debug]\n";
        return 2;
    }
    const std::filesystem::path root = argv[1];
    for (int sheet = 0; sheet < qoSheetId_count; sheet++) {
        std::string error;
        std::vector<uint8_t> bytes;
        // The first failing sheet stops the run with status 1, and files already written for
        // earlier sheets are left in place.
        if (!sheetgen_encode(sheet, &bytes, &error)) {
            *err += error + "\n";
            return 1;
        }
        const std::filesystem::path dir = root / qoSheets[sheet].folder / "img";
        std::error_code ec;
        // A failure here is not checked directly; it shows up when the temporary file cannot be
        // written.
        std::filesystem::create_directories(dir, ec);
        const std::filesystem::path file = dir / qoSheets[sheet].file;
        // The PNG is written to a ".tmp" file beside the target and then renamed, so a failed
        // write never leaves a partial file under the final name.
        const std::filesystem::path temp = dir / (std::string(qoSheets[sheet].file) + ".tmp");
        {
            std::ofstream f(temp, std::ios::binary | std::ios::trunc);
            f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            f.flush();
            if (!f) {
                std::filesystem::remove(temp, ec);
                *err += "cannot write " + file.string() + "\n";
                return 1;
            }
        }
        // A failed rename removes the temporary file and reports the final path.
        std::filesystem::rename(temp, file, ec);
        if (ec) {
            std::filesystem::remove(temp, ec);
            *err += "cannot write " + file.string() + "\n";
            return 1;
        }
        *out += file.string() + "\n";
        // Each debug image is rendered again from scratch, independently of the bytes just
        // written.
        if (debug) {
            // The sheet with every cell outlined, to look at: OUT_DIR/debug/<folder>-<file>.
            std::vector<uint8_t> shown;
            if (!sheetgen_debug_image(sheet, &shown, &error)) {
                *err += error + "\n";
                return 1;
            }
            const std::filesystem::path ddir = root / "debug";
            std::filesystem::create_directories(ddir, ec);
            const std::filesystem::path dfile =
                ddir / (std::string(qoSheets[sheet].folder) + "-" + qoSheets[sheet].file);
            // Debug images are written straight to their final name, without the temporary file
            // and rename.
            std::ofstream f(dfile, std::ios::binary | std::ios::trunc);
            f.write(reinterpret_cast<const char*>(shown.data()), static_cast<std::streamsize>(shown.size()));
            if (!f) {
                *err += "cannot write " + dfile.string() + "\n";
                return 1;
            }
        }
    }
    return 0;
}
