// qowGlyphFont: characters rasterised into a cell picture, one at a time, for the drawer's glyph
// surfaces (the composer's unit and voice names). The drawer records every character it puts
// so a rebuilt surface can be drawn again.
#pragma once

#include <cstdint>

#include "framework/media/image.h"

struct rzpGlyphRasterizer;

// Filled by the caller and copied into the font.
struct qowGlyphFontDesc {
    uint32_t cell_width = 0;
    uint32_t cell_height = 0;
    uint32_t mode = 1;      // 1 one bit a dot, 2 65 grey levels
    char16_t face[64] = {}; // with its terminator
    int32_t height = 0;     // the system's logical height: positive the cell, negative the em
    uint32_t colour = 0;    // bytes in memory red, green, blue, alpha
    uint8_t bold = 0;
};

constexpr int qowGlyphFont_face_units = 64;

class qowGlyphFont {
  public:
    qowGlyphFont() = default;
    ~qowGlyphFont() { release(); }
    qowGlyphFont(const qowGlyphFont&) = delete;
    qowGlyphFont& operator=(const qowGlyphFont&) = delete;

    bool init(float scale, const qowGlyphFontDesc* desc);
    void release();
    bool is_ready() const { return ready_ != 0; }
    bool create_font(const char16_t* face, int height, bool bold);
    bool set_color(uint32_t colour);
    bool set_scale(float scale);
    // The character drawn at the cell picture's top-left corner, and where it goes relative to
    // the pen's cell: (origin x, ascent − origin y) × scale, its black box × scale.
    bool render_glyph(int code, bool wide, const qoImage** image, qoRect* rect);

    const qowGlyphFontDesc& get_desc() const { return desc_; }
    float get_scale() const { return scale_; }
    int get_ascent() const;

  private:
    bool make_cell_image(float scale);
    static bool face_ok(const char16_t* face);

    uint8_t ready_ = 0;
    qowGlyphFontDesc desc_;
    float scale_ = 1.0f;
    rzpGlyphRasterizer* font_ = nullptr;
    uint8_t* buffer_ = nullptr;
    int32_t buffer_size_ = 0;
    qoImage* cell_image_ = nullptr;
};
