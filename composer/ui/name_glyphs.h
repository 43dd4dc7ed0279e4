// Where the unit and voice names lie once rendered: ten names to a glyph surface, one 16-dot row
// each, so name i lies in surface first + i / 10 at row i mod 10. The lists put them from
// there, and so do the value track's voice labels and a dragged name's feedback.
#pragma once

#include <cstdint>

#include "framework/ui/dxdraw.h"

constexpr int if_names_per_surface = 10;
constexpr float if_name_row = 16.0f;
// The part of a row a name is put from, and the limit its rendering stops at.
constexpr float if_name_width = 112.0f;
constexpr float if_name_height = 14.0f;

inline int if_NameSurface(int first_surface, int index) {
    return first_surface + index / if_names_per_surface;
}

inline qoFRect if_NameCell(int index) {
    const float top = if_name_row * static_cast<float>(index % if_names_per_surface);
    return {0, top, if_name_width, top + if_name_height};
}

// Where a name is rendered into its row: from x, the row's full height.
inline qoFRect if_NameTextRect(int index, float x) {
    const float top = if_name_row * static_cast<float>(index % if_names_per_surface);
    return {x, top, if_name_width, top + if_name_row};
}

// The face the names are drawn in when the settings choose none the system has; the surfaces
// are made with it.
constexpr const char16_t* if_names_default_face = u"MS Gothic";

// The face for the names from the one the settings store: that one when it names an installed
// font, the default face for an empty name, "-" (no font chosen) or a font the system lacks,
// which would otherwise be drawn in whatever face the system substitutes.
const char16_t* if_Names_Face(const char16_t* stored);

// Makes the glyph surfaces of the unit names (30 to 39) and the voice names (40 to 49), each a
// blank 112 × 160 surface holding ten rows, with the face at height 12 in the colour given (a
// palette word, bytes red, green, blue, alpha). *image_failed tells a blank surface that could
// not be made from a font that could not; false for either.
bool if_Names_CreateSurfaces(qowDxDraw* draw, const char16_t* face, uint32_t rgba, bool* image_failed);

// The glyph surface the project's name is rendered into.
constexpr int if_NameLabel_surface = 2;

// Makes the name label's glyph surface: a blank 152 × 152 surface with the face at height
// 12 in the colour given, as the names'.
bool if_NameLabel_CreateSurface(qowDxDraw* draw, const char16_t* face, uint32_t rgba, bool* image_failed);
