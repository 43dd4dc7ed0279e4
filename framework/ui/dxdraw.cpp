/*
 * A software sprite renderer: PNG sheets and solid blocks are kept as premultiplied ARGB images in
 * a fixed table of slots, and each frame copies or blends rectangles of them into a back-buffer
 * image that the draw target presents. init must succeed before anything else. begin_frame opens a
 * scene, put and the fills draw only inside one, and end_frame presents it. Each slot keeps what
 * it was made from, either file and folder names or size and colour, so reset_device can rebuild
 * the back buffer and every slot at a new scale. A failed present marks the device lost, and the
 * next begin_frame resets and restores before drawing.
 */
#include "framework/ui/dxdraw.h"

#include <cassert>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/numeric.h"
#include "framework/base/desc.h"
#include "framework/base/file2.h"
#include "framework/base/text.h"
#include "framework/platform/qt/glyph_raster.h"
#include "framework/ui/glyph.h"
#include "framework/ui/system_screen.h"

// The drawer belongs to the thread that made it; every call from another is a bug in the caller.
#define RZ_DRAW_THREAD() assert(main_thread())

namespace {

// c × (255 − a) / 255 rounded, for the red-blue and the alpha-green pairs at once.
inline uint32_t blend_over(uint32_t src, uint32_t dst) {
    // Premultiplied source over destination: result = src + dst × (255 − a) / 255, done per byte
    // pair inside one 32-bit word.
    const uint32_t a = src >> 24;
    if (a == 255) return src;
    // A fully transparent black texel leaves the destination untouched. A zero-alpha texel with
    // colour still adds that colour onto it.
    if (a == 0 && src == 0) return dst;
    const uint32_t inv = 255 - a;
    uint32_t rb = (dst & 0x00FF00FFu) * inv + 0x00800080u;
    // Adding the high byte back before shifting divides by 255 with rounding. For a = 128 and a
    // destination channel of 200: 200 × 127 + 128 = 25528, plus 99 gives 25627, and shifting right
    // by 8 gives 100.
    rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    uint32_t ag = ((dst >> 8) & 0x00FF00FFu) * inv + 0x00800080u;
    ag = (ag + ((ag >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
    return src + rb + ag;
}

// A dot of a PNG sheet (bytes R, G, B, A, already premultiplied) as a texel.
inline uint32_t rgba_to_argb(uint32_t rgba) {
    // Keeps the alpha and green bytes and swaps the lowest byte with the third, so R, G, B, A in
    // memory becomes an ARGB word.
    return (rgba & 0xFF00FF00u) | ((rgba & 0xFFu) << 16) | ((rgba >> 16) & 0xFFu);
}

bool side_ok(int64_t side) {
    return side >= 1 && side <= qowDxDraw_max_side;
}

// Dots from ceil(a) up to ceil(b) − 1: the dots whose centres a fill covers.
inline int first_dot(float v) {
    return rzna_f2i(std::ceil(v));
}

} // namespace

uint32_t qowDxDraw_argb(float a, float r, float g, float b) {
    // Each channel is scaled from 0..1 to 0..255 and masked to one byte.
    auto c = [](float v) { return static_cast<uint32_t>(rzna_f2i(v * 255.0f)) & 0xFFu; };
    return c(a) << 24 | c(r) << 16 | c(g) << 8 | c(b);
}

uint32_t qowDxDraw_premultiply(uint32_t argb) {
    const uint32_t a = argb >> 24;
    if (a == 255) return argb;
    if (a == 0) return 0;
    // Each colour channel becomes c × a / 255 rounded: 200 at alpha 128 gives (25600 + 127) / 255
    // = 100.
    auto m = [a](uint32_t c) { return (c * a + 127) / 255; };
    return a << 24 | m((argb >> 16) & 0xFF) << 16 | m((argb >> 8) & 0xFF) << 8 | m(argb & 0xFF);
}

qowDxDraw::qowDxDraw(const qoFile2* image_folder)
    : folder_(image_folder), owner_(std::this_thread::get_id()) {}

qowDxDraw::~qowDxDraw() {
    release();
}

bool qowDxDraw::make_back_buffer() {
    // Fullscreen uses the screen size recorded by set_fullscreen. Windowed mode uses the size
    // given to set_windowed, or the target's client size when either side of that is not positive.
    int w = fullscreen_ ? full_width_ : windowed_width_;
    int h = fullscreen_ ? full_height_ : windowed_height_;
    if (!fullscreen_ && (w <= 0 || h <= 0) && target_) target_->get_client_size(&w, &h);
    // A minimised or not yet shown window still gets a buffer to draw into.
    if (w < 1) w = 1;
    if (h < 1) h = 1;
    // The new image is built before the old one is destroyed, so on failure the previous back
    // buffer stays in use.
    if (w > qowDxDraw_max_side || h > qowDxDraw_max_side) return false;
    rzpImage* back = rzpImage_create(w, h);
    if (!back) return false;
    // The back buffer is opaque: what the system gave was black.
    uint32_t* bits = rzpImage_bits(back);
    const int stride = rzpImage_stride(back);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            bits[static_cast<size_t>(y) * stride + x] = 0xFF000000u;
    rzpImage_destroy(back_);
    back_ = back;
    return true;
}

bool qowDxDraw::init(rzpDrawTarget* target) {
    RZ_DRAW_THREAD();
    // A second init on a ready drawer is refused; release clears ready_, so init can run again
    // after it.
    if (ready_ || !target) return false;
    table_ = new (std::nothrow) qowDxDrawSurface[qowDxDraw_surface_count];
    if (!table_) return false;
    target_ = target;
    fullscreen_ = 0;
    windowed_width_ = windowed_height_ = 0;
    // On failure the table and target are undone, leaving the drawer as unready as before.
    if (!make_back_buffer()) {
        delete[] table_;
        table_ = nullptr;
        target_ = nullptr;
        return false;
    }
    ready_ = 1;
    device_lost_ = 0;
    return true;
}

// Also runs from the destructor. It frees every slot, the back buffer and the hint font, and
// clears the scene flags, so draws after it find no scene.
void qowDxDraw::release() {
    if (table_) {
        for (int i = 0; i < qowDxDraw_surface_count; i++)
            release_slot(&table_[i]);
        delete[] table_;
        table_ = nullptr;
    }
    rzpImage_destroy(back_);
    back_ = nullptr;
    rzpGlyphRasterizer_destroy(hint_font_);
    hint_font_ = nullptr;
    target_ = nullptr;
    ready_ = 0;
    in_scene_ = batch_open_ = 0;
}

bool qowDxDraw::set_palette(const qoPalette* palette) {
    // Only the pointer is kept, and release does not free it. PNG loads made later use this
    // palette.
    if (!palette || palette->get_count() <= 0) return false;
    palette_ = palette;
    return true;
}

bool qowDxDraw::set_windowed(float scale, int client_width, int client_height) {
    RZ_DRAW_THREAD();
    if (!ready_) return false;
    // Only 0 or 1 is accepted. 0 keeps the current scale; any other scale reloads every surface if
    // it differs from the current one.
    if (scale != 0.0f && scale != 1.0f) return false;
    fullscreen_ = 0;
    windowed_width_ = client_width;
    windowed_height_ = client_height;
    const bool changed = scale != 0.0f && scale != scale_;
    if (scale != 0.0f) scale_ = scale;
    return reset_device(changed);
}

bool qowDxDraw::set_fullscreen(float scale) {
    RZ_DRAW_THREAD();
    // Already being fullscreen is a failure, not a no-op.
    if (!ready_ || fullscreen_) return false;
    if (scale != 0.0f && scale != 1.0f) return false;
    fullscreen_ = 1;
    // If the screen size cannot be read, the back buffer falls back to 1 × 1.
    if (!qoScreen_get_size(&full_width_, &full_height_)) full_width_ = full_height_ = 0;
    // The number of frames the window-mode hint is drawn for; end_frame counts it down.
    mode_hint_ = 180;
    const bool changed = scale != 0.0f && scale != scale_;
    if (scale != 0.0f) scale_ = scale;
    return reset_device(changed);
}

bool qowDxDraw::reset_device(bool restore) {
    RZ_DRAW_THREAD();
    if (!ready_) return false;
    if (!make_back_buffer()) return false;
    // The hint's font follows the scale; it is made again when next needed.
    rzpGlyphRasterizer_destroy(hint_font_);
    hint_font_ = nullptr;
    // restore reloads every slot at the current scale; without it the slots keep their textures as
    // they are.
    if (restore && !restore_surfaces()) return false;
    device_lost_ = 0;
    return true;
}

bool qowDxDraw::reset(bool restore) {
    return ready_ ? reset_device(restore) : false;
}

void qowDxDraw::get_view_origin(float* x, float* y) const {
    if (x) *x = origin_x_;
    if (y) *y = origin_y_;
}

void qowDxDraw::get_view_rect(qoFRect* out) const {
    if (out) *out = view_rect_;
}

void qowDxDraw::set_text_color(float a, float r, float g, float b) {
    text_colour_ = qowDxDraw_argb(a, r, g, b);
}

// ---- surfaces -------------------------------------------------------------------------------

bool qowDxDraw::slot_ok(int index) const {
    // True only for an occupied slot. get_surface below answers any in-range slot, even an empty
    // one.
    return table_ && index >= 0 && index < qowDxDraw_surface_count && table_[index].texture;
}

const qowDxDrawSurface* qowDxDraw::get_surface(int index) const {
    return table_ && index >= 0 && index < qowDxDraw_surface_count ? &table_[index] : nullptr;
}

int qowDxDraw::pick_slot(int index) const {
    if (!table_ || index >= qowDxDraw_surface_count) return -1;
    // A non-negative index is used as given. A negative one asks for the first empty slot from 1
    // up, so slot 0 is only ever used by asking for it.
    if (index >= 0) return index;
    for (int i = 1; i < qowDxDraw_surface_count; i++)
        if (!table_[i].texture) return i;
    return -1;
}

void qowDxDraw::release_slot(qowDxDrawSurface* s) {
    rzpImage_destroy(s->texture);
    std::free(s->file);
    std::free(s->folder);
    if (s->glyph_font) {
        s->glyph_font->release();
        delete s->glyph_font;
    }
    delete[] s->cells;
    *s = qowDxDrawSurface();
}

bool qowDxDraw::release_surface(int index) {
    RZ_DRAW_THREAD();
    if (!table_ || index < 0 || index >= qowDxDraw_surface_count) return false;
    release_slot(&table_[index]);
    return true;
}

int qowDxDraw::load_png_into(int slot, const char16_t* folder, const char16_t* name, float own_scale,
                             bool unscaled) {
    qowDxDrawSurface* s = &table_[slot];
    if (!folder_ || !name) return 0;
    // An own scale of 0 counts as 1. A total factor below 1, or NaN, refuses the load, because
    // dots are only ever repeated, never dropped.
    const float factor = (unscaled ? 1.0f : scale_) * (own_scale == 0.0f ? 1.0f : own_scale);
    if (!(factor >= 1.0f)) return 0;
    qoDesc* desc = nullptr;
    if (!folder_->open_r(&desc, folder, name, u"png")) return 0;
    qoImage image;
    const bool read = image.read_png(desc, 0, 0, palette_);
    delete desc;
    int iw = 0, ih = 0;
    if (!read || !image.get_size(&iw, &ih)) return 0;
    // The texture has the image's size times the factor. With a factor of 2, a 40 × 30 sheet
    // becomes 80 × 60, with each dot copied into a 2 × 2 block.
    const int64_t tw = rzna_f2i64(static_cast<double>(iw) * factor);
    const int64_t th = rzna_f2i64(static_cast<double>(ih) * factor);
    if (!side_ok(tw) || !side_ok(th)) return 0;
    rzpImage* tex = rzpImage_create(static_cast<int>(tw), static_cast<int>(th));
    if (!tex) return 0;
    uint32_t* bits = rzpImage_bits(tex);
    const int stride = rzpImage_stride(tex);
    const int n = rzna_f2i(factor);
    const uint32_t* dots = image.get_dots();
    const int ds = image.get_stride() / 4; // bytes to dots
    for (int y = 0; y < ih; y++)
        for (int ry = 0; ry < n; ry++) {
            const int64_t ty = static_cast<int64_t>(y) * n + ry;
            // The bounds checks keep the repeated blocks inside the texture when n × size exceeds
            // the rounded texture size.
            if (ty >= th) break;
            uint32_t* row = bits + static_cast<size_t>(ty) * stride;
            for (int x = 0; x < iw; x++) {
                const uint32_t texel = rgba_to_argb(dots[static_cast<size_t>(y) * ds + x]);
                for (int rx = 0; rx < n; rx++) {
                    const int64_t tx = static_cast<int64_t>(x) * n + rx;
                    if (tx < tw) row[tx] = texel;
                }
            }
        }
    char16_t* file = nullptr;
    char16_t* sub = nullptr;
    // The names are kept so restore_surfaces can load the same file again. A null folder is stored
    // as null.
    if (!qoWide_dup(&file, name) || (folder && !qoWide_dup(&sub, folder))) {
        std::free(file);
        rzpImage_destroy(tex);
        return 0;
    }
    // The slot is only filled once everything has succeeded, so a failed load leaves it empty.
    s->texture = tex;
    s->kind = unscaled ? (qowDxDraw_kind_png | qowDxDraw_kind_unscaled) : qowDxDraw_kind_png;
    s->file = file;
    s->folder = sub;
    s->width = iw;
    s->height = ih;
    s->own_scale = own_scale;
    return 1;
}

int qowDxDraw::load_surface_png(const char16_t* folder, const char16_t* name, int index, float own_scale,
                                bool unscaled) {
    RZ_DRAW_THREAD();
    const int slot = pick_slot(index);
    if (slot < 0) return 0;
    // The slot is emptied first, so loading into an occupied slot replaces it. The answer is the
    // slot used, or 0 when nothing was loaded.
    release_slot(&table_[slot]);
    if (!load_png_into(slot, folder, name, own_scale, unscaled)) {
        release_slot(&table_[slot]);
        return 0;
    }
    return slot;
}

int qowDxDraw::load_surface(const char16_t* folder, const char16_t* name, int index) {
    return load_surface_png(folder, name, index, 1.0f, false);
}

int qowDxDraw::load_surface_scaled(const char16_t* folder, const char16_t* name, int index, float own_scale) {
    return load_surface_png(folder, name, index, own_scale, false);
}

int qowDxDraw::blank_into(int slot, int width, int height, uint32_t argb) {
    if (!side_ok(width) || !side_ok(height)) return 0;
    rzpImage* tex = rzpImage_create(width, height);
    if (!tex) return 0;
    // The colour blends as the system blended a straight texel: premultiplied once here.
    const uint32_t texel = qowDxDraw_premultiply(argb);
    uint32_t* bits = rzpImage_bits(tex);
    const int stride = rzpImage_stride(tex);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            bits[static_cast<size_t>(y) * stride + x] = texel;
    qowDxDrawSurface* s = &table_[slot];
    s->texture = tex;
    s->kind = qowDxDraw_kind_blank;
    s->width = width;
    s->height = height;
    s->own_scale = 1.0f;
    // The straight colour is kept so restore_surfaces can rebuild the block.
    s->colour = argb;
    return 1;
}

int qowDxDraw::create_blank_surface(int width, int height, uint32_t argb, int index) {
    RZ_DRAW_THREAD();
    const int slot = pick_slot(index);
    if (slot < 0) return 0;
    release_slot(&table_[slot]);
    if (!blank_into(slot, width, height, argb)) {
        release_slot(&table_[slot]);
        return 0;
    }
    return slot;
}

bool qowDxDraw::write_texels(int index, const uint32_t* rgba, int width, int height) {
    RZ_DRAW_THREAD();
    if (!slot_ok(index) || !rgba || !side_ok(width) || !side_ok(height)) return false;
    const qowDxDrawSurface& s = table_[index];
    rzpImage* tex = s.texture;
    const float own = s.own_scale == 0.0f ? 1.0f : s.own_scale;
    int64_t w = rzna_f2i64(static_cast<double>(s.width) * own);
    int64_t h = rzna_f2i64(static_cast<double>(s.height) * own);
    // Copies only the overlap of three sizes: the surface's size at its own scale, the given width
    // and height, and the texture itself. The source rows are width texels apart.
    if (w > width) w = width;
    if (h > height) h = height;
    if (w > rzpImage_width(tex)) w = rzpImage_width(tex);
    if (h > rzpImage_height(tex)) h = rzpImage_height(tex);
    uint32_t* bits = rzpImage_bits(tex);
    const int stride = rzpImage_stride(tex);
    for (int64_t y = 0; y < h; y++) {
        const uint32_t* from = rgba + y * width;
        uint32_t* to = bits + y * stride;
        // Maps upload opaque rows at frame rate: a row whose every texel is opaque needs no
        // premultiplying, and the plain swizzle loop becomes vector code.
        uint32_t alpha = 0xFF000000u;
        for (int64_t x = 0; x < w; x++) {
            const uint32_t argb = rgba_to_argb(from[x]);
            to[x] = argb;
            // ANDing every texel keeps the alpha byte at 0xFF only if the whole row is opaque.
            alpha &= argb;
        }
        if (alpha != 0xFF000000u)
            for (int64_t x = 0; x < w; x++)
                to[x] = qowDxDraw_premultiply(to[x]);
    }
    return true;
}

bool qowDxDraw::clear_surface(int index) {
    RZ_DRAW_THREAD();
    if (!slot_ok(index)) return false;
    rzpImage* tex = table_[index].texture;
    const int h = rzpImage_height(tex);
    // Every texel becomes zero, which is transparent black.
    std::memset(rzpImage_bits(tex), 0, static_cast<size_t>(rzpImage_stride(tex)) * 4 * h);
    return true;
}

bool qowDxDraw::get_surface_size(int index, int* width, int* height) const {
    if (!slot_ok(index)) return false;
    if (width) *width = table_[index].width;
    if (height) *height = table_[index].height;
    return true;
}

bool qowDxDraw::get_surface_scaled_size(int index, int* width, int* height) const {
    if (!slot_ok(index)) return false;
    const float own = table_[index].own_scale == 0.0f ? 1.0f : table_[index].own_scale;
    // Answers the size at the surface's own scale only; the drawer's scale is not included.
    if (width) *width = rzna_f2i(table_[index].width * own);
    if (height) *height = rzna_f2i(table_[index].height * own);
    return true;
}

bool qowDxDraw::restore_surfaces() {
    RZ_DRAW_THREAD();
    if (!table_) return false;
    // Stops at the first slot that fails, leaving later slots as they were.
    for (int i = 0; i < qowDxDraw_surface_count; i++) {
        qowDxDrawSurface* s = &table_[i];
        if (!s->texture) continue;
        if (s->kind & 2) {
            rzpImage_destroy(s->texture);
            s->texture = nullptr;
            if (!blank_into(i, s->width, s->height, s->colour)) return false;
        } else {
            // The names move out of the slot while it is loaded again into the same place.
            char16_t* file = s->file;
            char16_t* folder = s->folder;
            const float own = s->own_scale;
            const bool unscaled = (s->kind & qowDxDraw_kind_unscaled) != 0;
            s->file = s->folder = nullptr;
            rzpImage_destroy(s->texture);
            s->texture = nullptr;
            const int ok = load_png_into(i, folder, file, own, unscaled);
            std::free(file);
            std::free(folder);
            if (!ok) return false;
        }
        // Glyph cells live in the texture just rebuilt, so each cell with a code is drawn into it
        // again at the font's new scale.
        if (s->glyph_font) {
            s->glyph_font->set_scale(scale_);
            for (int c = 0; c < s->cell_count; c++) {
                if (!s->cells[c].code) continue;
                const qoFPoint at{s->cells[c].x, s->cells[c].y};
                glyph_to_texture(i, s->cells[c].code, &at, nullptr);
            }
        }
    }
    return true;
}

// ---- frame ----------------------------------------------------------------------------------

void qowDxDraw::set_view(float left, float top, float right, float bottom, float origin_x, float origin_y) {
    view_width_ = right - left;
    view_height_ = bottom - top;
    // A negative origin_x centres the view in the back buffer in unscaled units: a 640-wide buffer
    // at scale 1 and a 320-wide view give an origin of 160.
    if (origin_x < 0) {
        const float bw = static_cast<float>(rzpImage_width(back_));
        const float bh = static_cast<float>(rzpImage_height(back_));
        origin_x = (bw / scale_ - view_width_) / 2;
        origin_y = (bh / scale_ - view_height_) / 2;
    }
    origin_x_ = origin_x;
    origin_y_ = origin_y;
    // The view rectangle already contains the origin; put clips to it by default.
    view_rect_ = {left + origin_x, top + origin_y, right + origin_x, bottom + origin_y};
}

bool qowDxDraw::begin_frame(bool* was_reset) {
    RZ_DRAW_THREAD();
    // Cleared first, so a begin_frame that fails blocks every draw until the next successful one.
    in_scene_ = 0;
    if (was_reset) *was_reset = false;
    if (!ready_ || !back_) return false;
    if (device_lost_) {
        if (!reset_device(true)) return false;
        if (was_reset) *was_reset = true;
    }
    in_scene_ = 1;
    // Only fullscreen frames are cleared, to one opaque colour. Windowed frames start with the
    // previous frame's dots.
    if (fullscreen_) fill_back(0, 0, rzpImage_width(back_), rzpImage_height(back_), 0xFF202020u);
    frame_count_++;
    return true;
}

bool qowDxDraw::end_frame() {
    RZ_DRAW_THREAD();
    // The countdown runs even when no scene is open, so the hint's lifetime is counted in
    // end_frame calls.
    if (fullscreen_ && mode_hint_ > 0) {
        mode_hint_--;
        if (in_scene_) put_mode_hint();
    }
    if (!in_scene_) return false;
    batch_open_ = 0;
    in_scene_ = 0;
    // A failed present marks the device lost; the next begin_frame resets the device and restores
    // every surface.
    if (!target_ || !target_->present(back_)) {
        device_lost_ = 1;
        return false;
    }
    return true;
}

// The hint in the top-left corner, unclipped, in the text colour: grey levels blended over the
// frame as the system's antialiased font drew them.
void qowDxDraw::put_mode_hint() {
    if (!hint_font_) hint_font_ = rzpGlyphRasterizer_create(u"MS UI Gothic", rzna_f2i(scale_ * 11.0f), false);
    if (!hint_font_) return;
    const char* text = "[ Alt + Enter ] Window Mode.";
    const int bw = rzpImage_width(back_), bh = rzpImage_height(back_);
    uint32_t* bits = rzpImage_bits(back_);
    const int stride = rzpImage_stride(back_);
    const int baseline = 4 + rzpGlyphRasterizer_ascent(hint_font_);
    uint8_t buffer[64 * 64];
    int pen = 4;
    for (const char* c = text; *c; c++) {
        const uint32_t code = static_cast<uint8_t>(*c);
        rzpGlyphBox box;
        const int bytes =
            rzpGlyphRasterizer_outline(hint_font_, code, rzpGlyph_gray65, &box, buffer, sizeof buffer);
        // A glyph that does not fit the 64 × 64 buffer is skipped, but the pen still moves past
        // it.
        if (bytes > 0 && bytes <= static_cast<int>(sizeof buffer)) {
            // Rows of the grey map are padded to a multiple of 4 bytes: a glyph 5 wide uses rows
            // of 8.
            const int row = (box.black_width + 3) / 4 * 4;
            for (int y = 0; y < box.black_height; y++)
                for (int x = 0; x < box.black_width; x++) {
                    const int level = buffer[y * row + x];
                    const int dx = pen + box.origin_x + x, dy = baseline - box.origin_y + y;
                    if (!level || dx < 0 || dy < 0 || dx >= bw || dy >= bh) continue;
                    // The levels run 0..64, and the alpha is the text alpha scaled by them with
                    // rounding: alpha 255 at level 32 gives (8160 + 32) / 64 = 128.
                    const uint32_t a = ((text_colour_ >> 24) * static_cast<uint32_t>(level) + 32) / 64;
                    const uint32_t ink = qowDxDraw_premultiply((a << 24) | (text_colour_ & 0xFFFFFFu));
                    uint32_t* d = &bits[static_cast<size_t>(dy) * stride + dx];
                    *d = blend_over(ink, *d);
                }
        }
        pen += rzpGlyphRasterizer_advance(hint_font_, code);
    }
}

// ---- drawing --------------------------------------------------------------------------------

void qowDxDraw::fill_back(int x0, int y0, int x1, int y1, uint32_t premultiplied) {
    const int bw = rzpImage_width(back_), bh = rzpImage_height(back_);
    if (x0 < 0) x0 = 0;
    if (y0 < 0) y0 = 0;
    if (x1 > bw) x1 = bw;
    if (y1 > bh) y1 = bh;
    // Corners are clamped to the buffer, and an empty or inverted span draws nothing.
    if (x0 >= x1 || y0 >= y1) return;
    uint32_t* bits = rzpImage_bits(back_);
    const int stride = rzpImage_stride(back_);
    const uint32_t a = premultiplied >> 24;
    for (int y = y0; y < y1; y++) {
        uint32_t* row = bits + static_cast<size_t>(y) * stride;
        if (a == 255) {
            for (int x = x0; x < x1; x++)
                row[x] = premultiplied;
        } else if (a != 0) {
            for (int x = x0; x < x1; x++)
                row[x] = blend_over(premultiplied, row[x]);
        }
    }
}

void qowDxDraw::put(float x, float y, const qoFRect* source, int index, const qoFRect* clip) {
    RZ_DRAW_THREAD();
    if (!source) return;
    const qoFRect c = clip ? *clip : view_rect_;
    // The log sees every call with the clip in use, even calls that draw nothing.
    if (log_) log_->on_put(x, y, *source, index, c);
    if (!slot_ok(index) || !in_scene_) return;
    const qowDxDrawSurface& s = table_[index];
    // Position and source are multiplied by the drawer's scale unless the surface was loaded
    // unscaled. The clip is always multiplied by the scale.
    const float f = (s.kind & qowDxDraw_kind_unscaled) ? 1.0f : scale_;
    x *= f;
    y *= f;
    float sl = source->left * f, st = source->top * f, sr = source->right * f, sb = source->bottom * f;
    const float cl = c.left * scale_, ct = c.top * scale_, cr = c.right * scale_, cb = c.bottom * scale_;
    const float w = sr - sl, h = sb - st;
    // A clip edge on the right or bottom shortens the source. One on the left or top moves both
    // the source start and the position in by the same amount.
    if (cr < x + w) sr = sl + (cr - x);
    if (x < cl) {
        sl += cl - x;
        x = cl;
    }
    if (cb < y + h) sb = st + (cb - y);
    if (y < ct) {
        st += ct - y;
        y = ct;
    }
    if (!(sr - sl > 0) || !(sb - st > 0)) return;
    batch_open_ = 1;
    // The source in whole texels, kept inside the texture, and the destination inside the
    // back buffer; in 64 bits, as positions far off the screen saturate.
    int64_t il = rzna_f2i(sl), it = rzna_f2i(st), ir = rzna_f2i(sr), ib = rzna_f2i(sb);
    // Rounds the position to the nearest dot, with exact halves going down: 3.5 gives 3 and 3.6
    // gives 4.
    int64_t px = rzna_f2i(std::ceil(x - 0.5f)), py = rzna_f2i(std::ceil(y - 0.5f));
    const int64_t tw = rzpImage_width(s.texture), th = rzpImage_height(s.texture);
    const int64_t bw = rzpImage_width(back_), bh = rzpImage_height(back_);
    // A source starting before the texture shifts the destination right by the same count; a
    // destination left of the buffer moves the source start right.
    if (il < 0) {
        px -= il;
        il = 0;
    }
    if (it < 0) {
        py -= it;
        it = 0;
    }
    if (ir > tw) ir = tw;
    if (ib > th) ib = th;
    if (px < 0) {
        il -= px;
        px = 0;
    }
    if (py < 0) {
        it -= py;
        py = 0;
    }
    if (px + (ir - il) > bw) ir = il + (bw - px);
    if (py + (ib - it) > bh) ib = it + (bh - py);
    if (ir <= il || ib <= it) return;
    const uint32_t* src = rzpImage_bits(s.texture);
    const int ss = rzpImage_stride(s.texture);
    uint32_t* dst = rzpImage_bits(back_);
    const int ds = rzpImage_stride(back_);
    const int64_t n = ir - il;
    for (int64_t row = 0; row < ib - it; row++) {
        const uint32_t* sp = src + (it + row) * ss + il;
        uint32_t* dp = dst + (py + row) * ds + px;
        // Sheets are mostly opaque backgrounds: a run of texels with no see-through one is a plain
        // copy, which is what blending it would give.
        int64_t i = 0;
        while (i < n) {
            int64_t j = i;
            // Finds the longest run of opaque texels from i; if there is none, one texel is
            // blended and the scan goes on.
            while (j < n && (sp[j] >> 24) == 0xFFu)
                j++;
            if (j > i) {
                std::memcpy(dp + i, sp + i, static_cast<size_t>(j - i) * sizeof(uint32_t));
                i = j;
                continue;
            }
            dp[i] = blend_over(sp[i], dp[i]);
            i++;
        }
    }
}

void qowDxDraw::put_in_view(float x, float y, const qoFRect* source, int index) {
    // put adds no origin itself, so view coordinates get it here.
    put(origin_x_ + x, origin_y_ + y, source, index, &view_rect_);
}

void qowDxDraw::fill_rect(const qoFRect* rect, uint32_t argb, const qoFRect* clip) {
    RZ_DRAW_THREAD();
    if (!rect) return;
    const qoFRect c = clip ? *clip : view_rect_;
    if (log_) log_->on_fill(*rect, argb, c);
    if (!in_scene_) return;
    // The rectangle is moved by the origin, but the clip is not, because the view rectangle
    // already holds the origin.
    float l = rect->left + origin_x_, t = rect->top + origin_y_;
    float r = rect->right + origin_x_, b = rect->bottom + origin_y_;
    if (l < c.left) l = c.left;
    if (t < c.top) t = c.top;
    if (r > c.right) r = c.right;
    if (b > c.bottom) b = c.bottom;
    batch_open_ = 0;
    // A rectangle turned inside out by the clip has no inside.
    if (!(l < r) || !(t < b)) return;
    // Each edge is scaled and rounded up to a dot index. A fill from 1.5 to 3.5 covers dots 2 and
    // 3.
    fill_back(first_dot(l * scale_), first_dot(t * scale_), first_dot(r * scale_), first_dot(b * scale_),
              qowDxDraw_premultiply(argb));
}

void qowDxDraw::fill_rect_in_view(const qoFRect* rect, uint32_t argb) {
    fill_rect(rect, argb, &view_rect_);
}

void qowDxDraw::fill_rect_clip_f(const qoFRect* rect, float a, float r, float g, float b,
                                 const qoFRect* clip) {
    fill_rect(rect, qowDxDraw_argb(a, r, g, b), clip);
}

void qowDxDraw::fill_rect_f(const qoFRect* rect, float a, float r, float g, float b) {
    fill_rect(rect, qowDxDraw_argb(a, r, g, b), &view_rect_);
}

void qowDxDraw::fill_view(float a, float r, float g, float b) {
    // The view rectangle already holds the origin; the fill adds it once more, so the view's
    // own rectangle is given.
    const qoFRect view{view_rect_.left - origin_x_, view_rect_.top - origin_y_, view_rect_.right - origin_x_,
                       view_rect_.bottom - origin_y_};
    fill_rect(&view, qowDxDraw_argb(a, r, g, b), &view_rect_);
}
