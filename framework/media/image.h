// qoImage: the framework's in-memory picture of 32-bit dots with premultiplied alpha, read from
// and written to PNG through libpng; qoPalette: a small array of 32-bit colours.
//
// A dot word is R + G*256 + B*65536 + A*16777216, so its bytes in memory are red, green, blue,
// alpha. Each change of an image takes a new stamp from one process-wide counter, so a user of
// the image (the drawer, which turns images into textures) sees that it changed; stamps start
// at 1, so a new image's 0 never matches a changed one.
//
// Images hold at most 2^31 - 1 bytes of dots; PNG headers are held to 16384 dots a side, and
// a PNG whose rows could not come out of its compressed bytes is refused before anything is
// allocated.
#pragma once

#include <cstddef>
#include <cstdint>

class qoDesc;

struct qoRect {
    int32_t left, top, right, bottom; // right and bottom exclusive
};

class qoPalette {
  public:
    qoPalette() = default;
    ~qoPalette() { release(); }
    qoPalette(const qoPalette&) = delete;
    qoPalette& operator=(const qoPalette&) = delete;

    void release();
    // Room for count colours, all zero. When the capacity already reaches the count the used
    // count stays; otherwise the array is replaced and the used count becomes 0.
    bool alloc(int count);
    // Index within the capacity; alpha 255; the used count grows to index + 1.
    bool set_rgb(int index, uint8_t r, uint8_t g, uint8_t b);
    // Index within the used count.
    bool set_alpha(int index, uint8_t a);
    // Each output may be null; false outside the used entries.
    bool get_color(int index, uint32_t* colour) const;
    bool get_rgba(int index, uint8_t* r, uint8_t* g, uint8_t* b, uint8_t* a) const;
    int get_count() const { return colours_ ? used_ : 0; }
    int get_capacity() const { return capacity_; }
    bool copy(const qoPalette* other);
    // The first used entry equal to the colour, else the colour appended when there is room;
    // -1 otherwise.
    int find_or_add(uint32_t colour);

  private:
    uint32_t* colours_ = nullptr;
    int used_ = 0;
    int capacity_ = 0;
};

class qoImage {
  public:
    qoImage() = default;
    ~qoImage();
    qoImage(const qoImage&) = delete;
    qoImage& operator=(const qoImage&) = delete;

    // Frees dots, name and palette; takes a new stamp.
    void release();
    // width × height zeroed dots; sizes must be positive.
    bool create(int width, int height);

    bool is_ready() const { return dots_ != nullptr; }
    uint32_t* get_dots() { return dots_; }
    const uint32_t* get_dots() const { return dots_; }
    int get_stride() const { return dots_ ? stride_ : 0; }
    bool get_size(int* width, int* height) const;
    int32_t get_stamp() const { return stamp_; }
    const qoPalette* get_palette() const { return palette_; }
    bool get_name(const char16_t** name) const;
    bool set_name(const char16_t* name);

    void touch();
    bool clear();
    // The rectangle is clipped to the image.
    bool fill_rect(const qoRect& rect, uint32_t colour);
    // Nothing to do when the other holds dots of the same stamp; otherwise becomes a copy of
    // its sizes, dots and name and takes its stamp.
    bool copy_from(const qoImage* other);

    // A new block (malloc'ed, the caller's) of int(width × factor) × int(height × factor) dots.
    bool make_scaled(uint32_t** dots, int* width, int* height, float factor) const;
    bool scale(float factor);

    // Draws a rectangle of the source at (x, y): mode 0 copy, 1 keyed (alpha 0 skipped), 2
    // add, 3 alpha; other modes draw nothing. The rectangle is clipped to this image and must
    // then lie inside the source.
    bool blit(const qoImage* source, const qoRect& source_rect, int x, int y, int mode);

    // Reads a PNG at (x, y): into an empty image, which is created just large enough; into
    // one that holds dots, which must take it whole ("png large" recorded otherwise). A
    // palette PNG replaces this image's palette by its own and looks its indices up in the
    // given palette, or in its own when none is given.
    bool read_png(qoDesc* desc, int x, int y, const qoPalette* palette);
    // RGBA, 8 bits a channel, the dots as stored (premultiplied).
    bool write_png(qoDesc* desc) const;

  private:
    friend struct qoPngReadJob;
    bool replace_palette(qoPalette* palette);

    int32_t stamp_ = 0;
    uint32_t* dots_ = nullptr;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t stride_ = 0;
    int32_t bits_ = 0;
    qoPalette* palette_ = nullptr;
    char16_t* name_ = nullptr;
};

// Nearest enlargement by a whole factor (every dot and row repeated), or every second dot of
// every second row for 0.5; other factors fail. dst holds int(width × factor) ×
// int(height × factor) dots.
bool qoImage_scale_dots(uint32_t* dst, const uint32_t* src, int width, int height, float factor);

// The sides of a scaled image; false for a factor other than 0.5 or a whole number of 1 or
// more, or a result past 2^31 - 1 bytes.
bool qoImage_scaled_size(int width, int height, float factor, int* out_width, int* out_height);

// libpng's data functions over a qoDesc: a short read or failed write is a libpng error.
struct png_struct_def;
void qoPng_read_callback(png_struct_def* png, unsigned char* data, size_t length);
void qoPng_write_callback(png_struct_def* png, unsigned char* data, size_t length);
void qoPng_flush_callback(png_struct_def* png);
