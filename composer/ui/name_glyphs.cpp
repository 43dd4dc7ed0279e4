/*
 * Builds the glyph surfaces that the unit, voice and project names are rendered into. Each builder
 * makes a blank surface of a fixed size in a slot, then attaches a glyph font to that same slot,
 * so the blank surface must come first. Both builders share one font description made by font_of.
 * if_Names_Face picks the face they are given from the stored setting.
 */
#include "composer/ui/name_glyphs.h"

#include "composer/ui/unit_list.h"
#include "composer/ui/woice_list.h"
#include "framework/platform/qt/kit_fonts.h"
#include "framework/ui/glyph.h"

namespace {

constexpr int k_surfaces_per_list = 10;
constexpr int k_surface_width = 112;
constexpr int k_surface_height = 160;
// Characters a surface records: ten names of at most 16 bytes with room to spare.
constexpr int k_cells = 1024;
// The name label's side.
constexpr int k_label_side = 152;

// Copies the face up to one unit short of the face buffer and always terminates it, so a longer
// name is cut short rather than running past the buffer.
qowGlyphFontDesc font_of(const char16_t* face, uint32_t rgba) {
    qowGlyphFontDesc font;
    font.cell_width = 32;
    font.cell_height = 32;
    font.mode = 1;
    int n = 0;
    for (; face[n] && n < qowGlyphFont_face_units - 1; ++n)
        font.face[n] = face[n];
    font.face[n] = 0;
    font.height = 12;
    font.colour = rgba;
    return font;
}

} // namespace

const char16_t* if_Names_Face(const char16_t* stored) {
    // A null, empty or lone "-" setting skips the installed-font check altogether.
    if (!stored || !stored[0] || (stored[0] == u'-' && !stored[1])) return if_names_default_face;
    return rzp_font_installed(stored) ? stored : if_names_default_face;
}

bool if_Names_CreateSurfaces(qowDxDraw* draw, const char16_t* face, uint32_t rgba, bool* image_failed) {
    if (image_failed) *image_failed = false;
    if (!draw || !face) return false;
    const qowGlyphFontDesc font = font_of(face, rgba);
    bool ok = true;
    for (const int first : {if_UnitName_first_surface, if_WoiceName_first_surface}) {
        for (int i = first; i < first + k_surfaces_per_list; ++i) {
            // A failed blank surface is recorded but the loop goes on, so the other slots are
            // still made; a failed glyph surface returns at once.
            if (!draw->create_blank_surface(k_surface_width, k_surface_height, 0, i)) {
                if (image_failed) *image_failed = true;
                ok = false;
            }
            if (!draw->create_glyph_surface(i, &font, k_cells, false)) return false;
        }
    }
    return ok;
}

bool if_NameLabel_CreateSurface(qowDxDraw* draw, const char16_t* face, uint32_t rgba, bool* image_failed) {
    if (image_failed) *image_failed = false;
    if (!draw || !face) return false;
    const qowGlyphFontDesc font = font_of(face, rgba);
    bool ok = true;
    if (!draw->create_blank_surface(k_label_side, k_label_side, 0, if_NameLabel_surface)) {
        if (image_failed) *image_failed = true;
        ok = false;
    }
    return draw->create_glyph_surface(if_NameLabel_surface, &font, k_cells, false) && ok;
}
