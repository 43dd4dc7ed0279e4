// Glyph outlines rasterised the way the glyph surfaces (framework/ui/glyph.h) read them:
// the font's ascent, each glyph's black box and origin, and its bitmap in rows aligned to 32
// bits, either one bit a dot or 65 grey levels (0..64) a byte.
#pragma once

#include <cstdint>

struct rzpGlyphRasterizer;

// What one glyph occupies. The origin is the black box's top-left corner from the pen: x to
// the right, y upwards from the baseline.
struct rzpGlyphBox {
    int black_width = 0;
    int black_height = 0;
    int origin_x = 0;
    int origin_y = 0;
};

constexpr int rzpGlyph_bitmap = 1; // one bit a dot, set for ink; rows of (width + 31) / 32 × 4 bytes
constexpr int rzpGlyph_gray65 = 2; // a byte a dot, 0..64; rows of the width raised to a multiple of 4

// A font by face name and logical height: a positive height is the cell (ascent + descent),
// a negative one the em; 0 takes 12 dots of em. "MS Gothic" and "MS UI Gothic" are served by
// IPAGothic. Null when no application object exists or nothing could be made.
rzpGlyphRasterizer* rzpGlyphRasterizer_create(const char16_t* face, int height, bool bold);
void rzpGlyphRasterizer_destroy(rzpGlyphRasterizer* raster);
// The ascent in whole dots.
int rzpGlyphRasterizer_ascent(const rzpGlyphRasterizer* raster);

// How far the pen moves after the character, in whole dots; 0 when the font lacks it.
int rzpGlyphRasterizer_advance(const rzpGlyphRasterizer* raster, uint32_t code);

// One character (a Unicode code point): the bytes its bitmap needs in the format; with a buffer
// of at least that size the bitmap is written too. A character without ink is a 1 × 1 empty box
// at the pen. -1 when the font has no glyph for it.
int rzpGlyphRasterizer_outline(rzpGlyphRasterizer* raster, uint32_t code, int format, rzpGlyphBox* box,
                               uint8_t* buffer, int buffer_size);
