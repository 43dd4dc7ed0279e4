// Pictures the drawer composes into and the places it shows them. An rzpImage is a block of
// premultiplied ARGB32 words (0xAARRGGBB, alpha multiplied in) with rows of a fixed stride;
// the drawer writes its words itself and the platform only allocates, shows and saves them.
#pragma once

#include <cstdint>

struct rzpImage;

// A new picture of width × height transparent black words; null for sizes below 1, past
// 16384 a side, or when memory runs out.
rzpImage* rzpImage_create(int width, int height);
void rzpImage_destroy(rzpImage* image);
int rzpImage_width(const rzpImage* image);
int rzpImage_height(const rzpImage* image);
// Words per row (at least the width).
int rzpImage_stride(const rzpImage* image);
uint32_t* rzpImage_bits(rzpImage* image);
const uint32_t* rzpImage_bits(const rzpImage* image);
// The word at (x, y); 0 outside the picture or for a null one.
uint32_t rzpImage_pixel(const rzpImage* image, int x, int y);
// Saves the picture as an RGBA PNG (straight alpha) at a UTF-8 path.
bool rzpImage_write_png(const rzpImage* image, const char* path);

// Where the drawer presents its frames: the main window or an offscreen stand-in. Both keep a
// copy of the last presented frame, which is what a window repaints from.
class rzpDrawTarget {
  public:
    // The client area in dots.
    virtual bool get_client_size(int* width, int* height) const = 0;
    // Copies the picture as the new last frame and asks for it to be shown.
    virtual bool present(const rzpImage* image) = 0;
    // The last presented frame, or null before the first.
    virtual const rzpImage* get_presented() const = 0;
    virtual int get_present_count() const = 0;
    // Saves the last presented frame as PNG; false before the first.
    bool write_png(const char* path) const { return rzpImage_write_png(get_presented(), path); }

  protected:
    ~rzpDrawTarget() = default;
};

// An offscreen target of a client size; the size may change as a window's would.
rzpDrawTarget* rzpOffscreenTarget_create(int width, int height);
bool rzpOffscreenTarget_resize(rzpDrawTarget* target, int width, int height);
void rzpOffscreenTarget_destroy(rzpDrawTarget* target);
