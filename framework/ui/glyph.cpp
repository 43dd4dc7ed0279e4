/*
 * Turns character codes into coloured cell pictures and copies them into the drawer's glyph
 * surfaces. qowGlyphFont owns a rasterizer, a scratch buffer sized from the cell in init, and one
 * reusable cell picture; render_glyph fills that picture from the buffer and returns where it sits
 * relative to the pen. qowDxDraw keeps one font and a fixed array of cells per surface slot.
 * put_text splits text into codes, put_glyph asks the font for each one, glyph_to_texture copies
 * it into the surface texture, and the cell is then recorded. create_glyph_surface must run before
 * any put on that slot.
 */
#include "framework/ui/glyph.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/numeric.h"
#include "framework/base/text.h"
#include "framework/platform/qt/glyph_raster.h"
#include "framework/ui/dxdraw.h"

namespace {

// The Unicode code point of a character code: UTF-16 when wide, else a Shift-JIS code (a lead
// byte × 256 + its trail, or one byte) read through the process's code page.
bool code_point(int code, bool wide, uint32_t* out) {
    // Codes outside 1..0xFFFF are refused in both modes; in wide mode a lone surrogate half names
    // no character.
    if (code <= 0 || code > 0xFFFF) return false;
    if (wide) {
        if (code >= 0xD800 && code <= 0xDFFF) return false;
        *out = static_cast<uint32_t>(code);
        return true;
    }
    char bytes[2];
    int n = 0;
    // A code above 0xFF is a lead byte followed by its trail; the lead goes first, as it does in
    // the text.
    if (code > 0xFF) bytes[n++] = static_cast<char>(code >> 8);
    bytes[n++] = static_cast<char>(code & 0xFF);
    char16_t* w = nullptr;
    int len = 0;
    if (!qoText_acp_to_wide_n(bytes, n, &w, &len) || len < 1) {
        std::free(w);
        return false;
    }
    uint32_t cp = w[0];
    // A converted pair becomes one code point, e.g. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200
    // = 0x1F600.
    if (cp >= 0xD800 && cp <= 0xDBFF && len >= 2 && w[1] >= 0xDC00 && w[1] <= 0xDFFF)
        cp = 0x10000 + ((cp - 0xD800) << 10) + (w[1] - 0xDC00);
    std::free(w);
    *out = cp;
    return true;
}

} // namespace

bool qowGlyphFont::face_ok(const char16_t* face) {
    if (!face) return false;
    // The face must end within the 64 units of the descriptor's array, so that create_font can
    // copy it with its terminator.
    for (int i = 0; i < qowGlyphFont_face_units; i++)
        if (!face[i]) return true;
    return false;
}

bool qowGlyphFont::make_cell_image(float scale) {
    // The picture is the cell times the scale, e.g. a 16×24 cell at scale 2 gives 32×48; the old
    // picture is replaced only after the new one is made.
    const int64_t w = rzna_f2i64(static_cast<double>(desc_.cell_width) * scale);
    const int64_t h = rzna_f2i64(static_cast<double>(desc_.cell_height) * scale);
    if (w < 1 || h < 1 || w > qowDxDraw_max_side || h > qowDxDraw_max_side) return false;
    auto* image = new (std::nothrow) qoImage;
    if (!image) return false;
    if (!image->create(static_cast<int>(w), static_cast<int>(h))) {
        delete image;
        return false;
    }
    delete cell_image_;
    cell_image_ = image;
    return true;
}

bool qowGlyphFont::init(float scale, const qowGlyphFontDesc* desc) {
    if (ready_ || !desc || !desc->cell_width || !desc->cell_height) return false;
    if (desc->mode != 1 && desc->mode != 2) return false;
    if (!face_ok(desc->face)) return false;
    if (desc->cell_width > qowDxDraw_max_side || desc->cell_height > qowDxDraw_max_side) return false;
    desc_ = *desc;
    font_ = rzpGlyphRasterizer_create(desc->face, desc->height, desc->bold != 0);
    // Mode 1 needs one bit a dot with rows padded to 32 bits, mode 2 four bytes a dot. For a 40×20
    // cell that is 20 × 2 × 4 = 160 bytes, or 40 × 20 × 4 = 3200 bytes. The INT32_MAX check keeps
    // buffer_size_ exact.
    const int64_t bytes = desc->mode == 1
                              ? static_cast<int64_t>(desc->cell_height) * ((desc->cell_width + 31) / 32) * 4
                              : static_cast<int64_t>(desc->cell_width) * desc->cell_height * 4;
    if (font_ && bytes <= INT32_MAX) {
        buffer_ = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(bytes), 1));
        buffer_size_ = static_cast<int32_t>(bytes);
    }
    // Any failure releases whatever was made, so the font is never half ready.
    if (!font_ || !buffer_ || !make_cell_image(scale)) {
        release();
        return false;
    }
    scale_ = scale;
    ready_ = 1;
    return true;
}

void qowGlyphFont::release() {
    delete cell_image_;
    cell_image_ = nullptr;
    std::free(buffer_);
    buffer_ = nullptr;
    buffer_size_ = 0;
    rzpGlyphRasterizer_destroy(font_);
    font_ = nullptr;
    ready_ = 0;
}

bool qowGlyphFont::create_font(const char16_t* face, int height, bool bold) {
    if (!ready_ || !face_ok(face)) return false;
    rzpGlyphRasterizer* font = rzpGlyphRasterizer_create(face, height, bold);
    if (!font) return false;
    // The new rasterizer is made before the old one goes, so a failed call leaves the font as it
    // was.
    rzpGlyphRasterizer_destroy(font_);
    font_ = font;
    // The array is zeroed first so no units of a longer old face remain after the new terminator.
    std::memset(desc_.face, 0, sizeof desc_.face);
    for (int i = 0; face[i]; i++)
        desc_.face[i] = face[i];
    desc_.height = height;
    desc_.bold = bold ? 1 : 0;
    return true;
}

bool qowGlyphFont::set_color(uint32_t colour) {
    if (!ready_ || !font_ || !buffer_ || !cell_image_) return false;
    desc_.colour = colour;
    return true;
}

bool qowGlyphFont::set_scale(float scale) {
    if (!ready_) return false;
    // A font without cell sizes or a buffer has no picture to rebuild, so the call succeeds
    // without changing anything.
    if (!desc_.cell_width || !desc_.cell_height || !buffer_) return true;
    if (!make_cell_image(scale)) return false;
    scale_ = scale;
    return true;
}

int qowGlyphFont::get_ascent() const {
    return rzpGlyphRasterizer_ascent(font_);
}

bool qowGlyphFont::render_glyph(int code, bool wide, const qoImage** image, qoRect* rect) {
    if (!ready_ || !font_ || !buffer_ || !image || !rect || !cell_image_) return false;
    uint32_t cp = 0;
    if (!code_point(code, wide, &cp)) return false;
    const int format = desc_.mode == 1 ? rzpGlyph_bitmap : rzpGlyph_gray65;
    rzpGlyphBox box;
    // The first call, with no buffer, asks how many bytes the outline needs; anything larger than
    // the buffer made in init is refused before the second call writes it.
    const int need = rzpGlyphRasterizer_outline(font_, cp, format, &box, nullptr, 0);
    if (need < 0 || need > buffer_size_) return false;
    if (rzpGlyphRasterizer_outline(font_, cp, format, &box, buffer_, buffer_size_) < 0) return false;
    // The black box must fit the unscaled cell; the dot loops below rely on that.
    if (box.black_width > static_cast<int>(desc_.cell_width) ||
        box.black_height > static_cast<int>(desc_.cell_height))
        return false;

    cell_image_->clear();
    uint32_t* dots = cell_image_->get_dots();
    int iw = 0, ih = 0;
    cell_image_->get_size(&iw, &ih);
    const int stride = cell_image_->get_stride() / 4; // bytes to dots
    // The low three bytes of the colour become the red, green and blue of the 0xAARRGGBB word, and
    // the top byte its alpha.
    const uint8_t c0 = desc_.colour & 0xFF, c1 = (desc_.colour >> 8) & 0xFF, c2 = (desc_.colour >> 16) & 0xFF;
    const uint8_t ca = desc_.colour >> 24;
    // Mode 1's word is the colour itself; stored premultiplied, it blends as the system blended
    // the straight one.
    const uint32_t ink = qowDxDraw_premultiply(static_cast<uint32_t>(ca) << 24 | c0 << 16 | c1 << 8 | c2);
    // Bitmap rows are padded to 4 bytes of bits and grey rows to 4 bytes of levels, e.g. a black
    // width of 10 gives 4 and 12 bytes.
    const int row =
        format == rzpGlyph_bitmap ? (box.black_width + 31) / 32 * 4 : (box.black_width + 3) / 4 * 4;
    auto word = [&](int sx, int sy) -> uint32_t {
        const uint8_t* r = buffer_ + static_cast<size_t>(sy) * row;
        if (format == rzpGlyph_bitmap) return (r[sx >> 3] & (0x80 >> (sx & 7))) ? ink : 0;
        // Grey levels 0..64 become alpha 0..255, e.g. 13 gives 51, and each channel is
        // premultiplied by hand. The colour's own alpha is not used here.
        const uint32_t a = static_cast<uint32_t>(r[sx]) * 255 / 65;
        if (!a) return 0;
        return a << 24 | (c0 * a / 255) << 16 | (c1 * a / 255) << 8 | (c2 * a / 255);
    };
    // From scale 1 up, each source dot becomes an n×n block; writes past the cell picture are
    // dropped.
    if (scale_ >= 1.0f) {
        const int n = rzna_f2i(scale_);
        for (int sy = 0; sy < box.black_height; sy++)
            for (int sx = 0; sx < box.black_width; sx++) {
                const uint32_t w = word(sx, sy);
                if (!w) continue;
                for (int dy = 0; dy < n; dy++)
                    for (int dx = 0; dx < n; dx++) {
                        const int x = sx * n + dx, y = sy * n + dy;
                        if (x < iw && y < ih) dots[static_cast<size_t>(y) * stride + x] = w;
                    }
            }
    } else {
        // Below scale 1, every step-th dot is kept, e.g. scale 0.5 gives step 2; a scale of 0 or
        // below keeps every dot.
        const int step = scale_ > 0.0f ? rzna_f2i(1.0f / scale_) : 1;
        for (int sy = 0, y = 0; sy < box.black_height && y < ih; sy += step, y++)
            for (int sx = 0, x = 0; sx < box.black_width && x < iw; sx += step, x++)
                dots[static_cast<size_t>(y) * stride + x] = word(sx, sy);
    }
    const int ascent = rzpGlyphRasterizer_ascent(font_);
    // The rectangle is in scaled pixels relative to the pen, e.g. origin (1, 12) with ascent 14 at
    // scale 2 gives left 2 and top 4.
    rect->left = rzna_f2i(box.origin_x * scale_);
    rect->top = rzna_f2i((ascent - box.origin_y) * scale_);
    rect->right = rect->left + rzna_f2i(box.black_width * scale_);
    rect->bottom = rect->top + rzna_f2i(box.black_height * scale_);
    *image = cell_image_;
    return true;
}

// ---- the drawer's glyph surfaces ------------------------------------------------------------

bool qowDxDraw::create_glyph_surface(int index, const qowGlyphFontDesc* desc, int capacity, bool wide) {
    // The slot is checked here by range alone, so any slot from 0 up can become a glyph surface.
    if (!table_ || index < 0 || index >= qowDxDraw_surface_count || !desc || capacity < 0) return false;
    qowDxDrawSurface* s = &table_[index];
    auto* font = new (std::nothrow) qowGlyphFont;
    if (!font) return false;
    if (!font->init(scale_, desc)) {
        delete font;
        return false;
    }
    // Capacity 0 still allocates one cell so that the pointer is set, but put_glyph refuses every
    // put on such a surface.
    auto* cells = new (std::nothrow) qowGlyphCell[capacity > 0 ? capacity : 1]();
    if (!cells) {
        delete font;
        return false;
    }
    // The old font and cells are freed only once the new ones exist, so a failed call keeps the
    // surface as it was.
    if (s->glyph_font) delete s->glyph_font;
    delete[] s->cells;
    s->glyph_font = font;
    s->cells = cells;
    s->cell_capacity = capacity;
    s->cell_count = 0;
    s->wide = wide ? 1 : 0;
    return true;
}

bool qowDxDraw::set_glyph_font(int index, const char16_t* face, int height, bool bold) {
    if (!table_ || index < 0 || index >= qowDxDraw_surface_count || !table_[index].glyph_font) return false;
    return table_[index].glyph_font->create_font(face, height, bold);
}

bool qowDxDraw::set_glyph_color(int index, uint32_t colour) {
    if (!table_ || index < 0 || index >= qowDxDraw_surface_count || !table_[index].glyph_font) return false;
    return table_[index].glyph_font->set_color(colour);
}

bool qowDxDraw::reset_glyph_cells(int index) {
    if (!table_ || index < 0 || index >= qowDxDraw_surface_count) return false;
    // The recorded cells are forgotten, while what they put in the texture stays.
    table_[index].cell_count = 0;
    return true;
}

bool qowDxDraw::glyph_to_texture(int index, int code, const qoFPoint* position, qoFPoint* advance) {
    qowDxDrawSurface* s = &table_[index];
    const qoImage* image = nullptr;
    qoRect r{};
    if (!s->glyph_font || !s->glyph_font->render_glyph(code, s->wide != 0, &image, &r)) return false;
    // The glyph's scaled rectangle is shifted by the pen position times the drawer's scale to give
    // texture pixels.
    const int left = rzna_f2i(r.left + position->x * scale_);
    const int right = rzna_f2i(r.right + position->x * scale_);
    const int top = rzna_f2i(r.top + position->y * scale_);
    const int bottom = rzna_f2i(r.bottom + position->y * scale_);
    // Only the part inside the texture is written; the cell is recorded all the same.
    const int tw = rzpImage_width(s->texture), th = rzpImage_height(s->texture);
    int iw = 0, ih = 0;
    image->get_size(&iw, &ih);
    const uint32_t* src = image->get_dots();
    const int ss = image->get_stride() / 4;
    uint32_t* dst = rzpImage_bits(s->texture);
    const int ds = rzpImage_stride(s->texture);
    for (int y = top; y < bottom; y++) {
        const int sy = y - top;
        if (y < 0 || y >= th || sy >= ih) continue;
        for (int x = left; x < right; x++) {
            const int sx = x - left;
            if (x < 0 || x >= tw || sx >= iw) continue;
            dst[static_cast<size_t>(y) * ds + x] = src[static_cast<size_t>(sy) * ss + sx];
        }
    }
    // The advance is the glyph rectangle's right and bottom edges, in scaled pixels measured from
    // the pen.
    if (advance) *advance = {static_cast<float>(r.right), static_cast<float>(r.bottom)};
    return true;
}

bool qowDxDraw::put_glyph(int index, int code, const qoFPoint* position, qoFPoint* advance) {
    if (!slot_ok(index) || !position) return false;
    qowDxDrawSurface* s = &table_[index];
    if (!s->cells || s->cell_count >= s->cell_capacity) return false;
    if (!glyph_to_texture(index, code, position, advance)) return false;
    // The cell is recorded only after the glyph has been drawn, so that the list can be replayed
    // onto a rebuilt surface.
    s->cells[s->cell_count++] = {position->x, position->y, code};
    return true;
}

bool qowDxDraw::put_text(int index, const char* text, const qoFRect* rect, float spacing) {
    if (!text || !rect) return false;
    float x = rect->left;
    const size_t n = std::strlen(text);
    size_t i = 0;
    while (i < n) {
        const uint8_t b = static_cast<uint8_t>(text[i]);
        int code = b;
        // A Shift-JIS lead byte joins the next byte into a two-byte code; a lead byte at the end
        // of the text fails the call.
        bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
        if (lead) {
            if (i + 1 >= n) return false;
            code = b * 256 + static_cast<uint8_t>(text[i + 1]);
        }
        // A pen already at or past the right edge stops the text with false; glyphs put before
        // that stay in the surface.
        if (x >= rect->right) return false;
        qoFPoint at{x, rect->top};
        qoFPoint adv{0, 0};
        if (!put_glyph(index, code, &at, &adv)) return false;
        // The pen moves by spacing times the drawer's scale plus the glyph's right edge, e.g. 2 ×
        // 1 + 10 gives 12.
        x = x + spacing * scale_ + adv.x;
        i += lead ? 2 : 1;
    }
    return true;
}
