// qowDxDraw: the drawer every view draws with. A table of 64 numbered surfaces (image sheets,
// one-colour blank surfaces, glyph surfaces), sprite puts and rectangle fills blended in call
// order into an opaque back buffer of the client size, and the frame bracket that presents it
// to the window (or an offscreen target). Coordinates, views, origins and clips are floats as
// the views compute them; pixels are premultiplied 0xAARRGGBB words. Main thread only.
#pragma once

#include <cstdint>
#include <thread>

#include "framework/media/image.h"
#include "framework/platform/qt/draw_image.h"

class qoFile2;
struct rzpGlyphRasterizer;
class qowGlyphFont;
struct qowGlyphFontDesc;

// A rectangle in view units: left and top inside, right and bottom outside.
struct qoFRect {
    float left, top, right, bottom;
};
struct qoFPoint {
    float x, y;
};

// One character put into a glyph surface: where, and which code, so it can be put again.
struct qowGlyphCell {
    float x, y;
    int32_t code;
};

constexpr int qowDxDraw_surface_count = 64;
constexpr uint32_t qowDxDraw_kind_png = 1;
constexpr uint32_t qowDxDraw_kind_blank = 3;
constexpr uint32_t qowDxDraw_kind_unscaled = 4;

struct qowDxDrawSurface {
    uint32_t kind = 0;
    char16_t* file = nullptr;
    char16_t* folder = nullptr;
    rzpImage* texture = nullptr;   // premultiplied 0xAARRGGBB texels
    int32_t width = 0, height = 0; // nominal
    float own_scale = 0.0f;
    uint32_t colour = 0; // blank surfaces, 0xAARRGGBB
    qowGlyphFont* glyph_font = nullptr;
    qowGlyphCell* cells = nullptr;
    int32_t cell_capacity = 0;
    int32_t cell_count = 0;
    uint8_t wide = 0;
};

// What the drawer was asked to draw, in call order, as given (before clipping): the digits,
// tiles and views are tested against it.
class qowDxDrawLog {
  public:
    virtual void on_put(float x, float y, const qoFRect& source, int index, const qoFRect& clip) = 0;
    virtual void on_fill(const qoFRect& rect, uint32_t argb, const qoFRect& clip) = 0;

  protected:
    ~qowDxDrawLog() = default;
};

class qowDxDraw {
  public:
    explicit qowDxDraw(const qoFile2* image_folder);
    ~qowDxDraw();
    qowDxDraw(const qowDxDraw&) = delete;
    qowDxDraw& operator=(const qowDxDraw&) = delete;

    // Binds the drawer to where it presents (the main window's target or an offscreen one) and
    // makes the back buffer of its client size. Refused when ready.
    bool init(rzpDrawTarget* target);
    void release();
    bool is_ready() const { return ready_ != 0; }
    bool set_palette(const qoPalette* palette);

    // Scale 0 keeps the drawer's; only scale 1 is offered.
    bool set_windowed(float scale, int client_width, int client_height);
    bool set_fullscreen(float scale);
    bool is_fullscreen() const { return fullscreen_ != 0; }
    bool reset_device(bool restore);
    bool restore_surfaces();
    bool reset(bool restore);
    bool device_ok() const { return ready_ && !device_lost_; }
    // The next frame rebuilds everything, as after a lost device.
    void mark_device_lost() { device_lost_ = 1; }

    float get_scale() const { return scale_; }
    void get_view_origin(float* x, float* y) const;
    void get_view_rect(qoFRect* out) const;
    uint32_t get_frame_count() const { return frame_count_; }
    void show_mode_hint() { mode_hint_ = 180; }
    void set_text_color(float a, float r, float g, float b);

    // Surfaces. Creation at a negative index takes the first free slot from 1 up; answers the
    // slot, 0 on failure (the slot is then empty).
    int load_surface_png(const char16_t* folder, const char16_t* name, int index, float own_scale,
                         bool unscaled);
    int load_surface(const char16_t* folder, const char16_t* name, int index);
    int load_surface_scaled(const char16_t* folder, const char16_t* name, int index, float own_scale);
    int create_blank_surface(int width, int height, uint32_t argb, int index);
    // Straight RGBA words (bytes R, G, B, A), rows of the given width.
    bool write_texels(int index, const uint32_t* rgba, int width, int height);
    bool clear_surface(int index);
    bool release_surface(int index);
    bool get_surface_size(int index, int* width, int* height) const;
    bool get_surface_scaled_size(int index, int* width, int* height) const;
    const qowDxDrawSurface* get_surface(int index) const;

    // Frame.
    void set_view(float left, float top, float right, float bottom, float origin_x, float origin_y);
    bool begin_frame(bool* was_reset = nullptr);
    bool end_frame();
    bool in_scene() const { return in_scene_ != 0; }
    bool is_batch_open() const { return batch_open_ != 0; }

    // Drawing, between begin_frame and end_frame.
    void put(float x, float y, const qoFRect* source, int index, const qoFRect* clip);
    void put_in_view(float x, float y, const qoFRect* source, int index);
    void fill_rect(const qoFRect* rect, uint32_t argb, const qoFRect* clip);
    void fill_rect_in_view(const qoFRect* rect, uint32_t argb);
    void fill_rect_clip_f(const qoFRect* rect, float a, float r, float g, float b, const qoFRect* clip);
    void fill_rect_f(const qoFRect* rect, float a, float r, float g, float b);
    void fill_view(float a, float r, float g, float b);

    // Glyph surfaces.
    bool create_glyph_surface(int index, const qowGlyphFontDesc* desc, int capacity, bool wide);
    bool set_glyph_font(int index, const char16_t* face, int height, bool bold);
    bool set_glyph_color(int index, uint32_t colour);
    bool reset_glyph_cells(int index);
    bool put_glyph(int index, int code, const qoFPoint* position, qoFPoint* advance);
    bool put_text(int index, const char* text, const qoFRect* rect, float spacing);

    rzpDrawTarget* get_target() const { return target_; }
    const rzpImage* get_back_buffer() const { return back_; }
    void set_log(qowDxDrawLog* log) { log_ = log; }

  private:
    bool slot_ok(int index) const;
    int pick_slot(int index) const;
    void release_slot(qowDxDrawSurface* s);
    bool make_back_buffer();
    int load_png_into(int slot, const char16_t* folder, const char16_t* name, float own_scale, bool unscaled);
    int blank_into(int slot, int width, int height, uint32_t argb);
    bool glyph_to_texture(int index, int code, const qoFPoint* position, qoFPoint* advance);
    void fill_back(int x0, int y0, int x1, int y1, uint32_t premultiplied);
    void put_mode_hint();
    bool main_thread() const { return std::this_thread::get_id() == owner_; }

    const qoFile2* folder_;
    std::thread::id owner_;
    float scale_ = 1.0f;
    uint8_t ready_ = 0, fullscreen_ = 0, device_lost_ = 0;
    int32_t mode_hint_ = 180;
    float view_width_ = 0, view_height_ = 0;
    qoFRect view_rect_{0, 0, 0, 0};
    float origin_x_ = 0, origin_y_ = 0;
    uint8_t in_scene_ = 0, batch_open_ = 0;
    uint32_t text_colour_ = 0xFFFFFFFFu;
    // Back-buffer sizes of the two modes; 0 takes the target's client size.
    int windowed_width_ = 0, windowed_height_ = 0;
    int full_width_ = 0, full_height_ = 0;
    qowDxDrawSurface* table_ = nullptr;
    const qoPalette* palette_ = nullptr;
    uint32_t frame_count_ = 0;
    rzpDrawTarget* target_ = nullptr;
    rzpImage* back_ = nullptr;
    qowDxDrawLog* log_ = nullptr;
    rzpGlyphRasterizer* hint_font_ = nullptr; // made when first needed, with the GUI up
};

// The largest side of a texture or back buffer.
constexpr int qowDxDraw_max_side = 16384;

// 0xAARRGGBB of four components in 0..1, each as the integer part of component × 255.
uint32_t qowDxDraw_argb(float a, float r, float g, float b);
// The premultiplied form of a straight 0xAARRGGBB word.
uint32_t qowDxDraw_premultiply(uint32_t argb);
