/*
 * Holds RGBA dot images (one uint32 per dot, red in the low byte), their optional colour palettes,
 * and PNG reading and writing through libpng. Each change to an image's dots takes a fresh stamp
 * from a process-wide counter. copy_from carries the stamp over, so a copy left unchanged shares
 * its source's stamp, which lets a repeated copy be skipped. PNG work runs in job structs:
 * read_png sets libpng up, and png_read_run holds the setjmp target and reads the header and rows.
 * prepare sizes the image and buffers, and convert, run after the jump target's function has
 * returned, turns the rows into premultiplied dots. The caller frees whatever a job holds, whether
 * libpng failed or not.
 */
#include "framework/media/image.h"

#include <atomic>
#include <climits>
#include <cmath>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <new>

#include <png.h>

#include "framework/base/desc.h"
#include "framework/base/first_error.h"
#include "framework/base/text.h"

namespace {

// dots_fit keeps width × height × 4 at or below this.
constexpr int64_t k_max_bytes = INT32_MAX;
// Passed to png_set_user_limits, so wider or taller PNGs are refused while the header is read.
constexpr png_uint_32 k_png_side_limit = 16384;
// Our images keep their dots alone: the largest chunk they use is a 768-byte palette, and the
// image data is streamed row by row, outside this limit. libpng reads any other chunk it knows
// (text, suggested palettes, colour profiles) whole into memory it allocates and zeroes first,
// so a 41-byte file that claims 704 MB for one took that much; a chunk, or its decompressed
// text, beyond 1 MiB now fails the read.
constexpr png_alloc_size_t k_png_chunk_limit = png_alloc_size_t{1} << 20;
// The chunks libpng would read whole that nothing of ours uses. Discarded, they are skipped in
// small reads: the suggested palette is allocated at its claimed size whatever the limit above.
constexpr png_byte k_png_unused_chunks[] = "iCCP\0iTXt\0sPLT\0tEXt\0zTXt\0eXIf\0pCAL\0sCAL";
// Each name is four letters plus a NUL, the last being the literal's terminator: 40 bytes / 5 = 8
// names.
constexpr int k_png_unused_chunk_count = static_cast<int>(sizeof(k_png_unused_chunks) / 5);
// Deflate yields at most 1032 bytes per compressed byte (a 258-byte match in two bits); a PNG
// claiming more rows than its bytes could hold is refused before its rows are allocated.
constexpr int64_t k_deflate_max_ratio = 1032;
// Added to the ratio bound in prepare: with 100 bytes left in the stream, rows of up to 100 × 1032
// + 65536 = 168736 bytes pass.
constexpr int64_t k_deflate_slack = 65536;

std::atomic<int32_t> g_next_stamp{1};

int32_t new_stamp() {
    // Relaxed ordering is enough because only the distinctness of the value is used.
    int32_t s = g_next_stamp.fetch_add(1, std::memory_order_relaxed);
    // After a wrap 0 is skipped: it is the stamp of an image that never changed.
    while (s == 0)
        s = g_next_stamp.fetch_add(1, std::memory_order_relaxed);
    return s;
}

// Dots of a width × height image fit the limit.
bool dots_fit(int64_t width, int64_t height) {
    // Dividing instead of multiplying keeps the check free of overflow: width 16384 allows a
    // height of up to 536870911 / 16384 = 32767.
    return width > 0 && height > 0 && width <= INT32_MAX / 4 && height <= k_max_bytes / 4 / width;
}

inline uint32_t make_dot(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    // Red goes in bits 0-7, green in 8-15, blue in 16-23 and alpha in 24-31; channel(dot, i) reads
    // byte i back.
    return r | (g << 8) | (b << 16) | (a << 24);
}
inline uint32_t channel(uint32_t dot, int i) {
    return (dot >> (8 * i)) & 0xFF;
}

} // namespace

// ---- palette ------------------------------------------------------------------------------

void qoPalette::release() {
    std::free(colours_);
    colours_ = nullptr;
    used_ = 0;
    capacity_ = 0;
}

bool qoPalette::alloc(int count) {
    // Zero is recorded as an error, while a negative count fails quietly.
    if (count == 0) {
        qoError_set("** qoMEM-z **");
        return false;
    }
    if (count < 0) return false;
    // A large enough buffer is reused and zeroed instead of reallocated, and capacity keeps its
    // larger value.
    if (colours_ && capacity_ >= count) {
        std::memset(colours_, 0, static_cast<size_t>(capacity_) * sizeof(uint32_t));
        return true;
    }
    uint32_t* p = static_cast<uint32_t*>(std::calloc(static_cast<size_t>(count), sizeof(uint32_t)));
    if (!p) {
        qoError_set("** qoMEM **");
        return false;
    }
    // The old buffer is freed only once the new one exists, so a failed allocation leaves the
    // palette as it was.
    std::free(colours_);
    colours_ = p;
    capacity_ = count;
    used_ = 0;
    return true;
}

bool qoPalette::set_rgb(int index, uint8_t r, uint8_t g, uint8_t b) {
    if (!colours_ || index < 0 || index >= capacity_) return false;
    colours_[index] = make_dot(r, g, b, 255);
    // used_ is the highest index set plus one, so setting index 5 on a fresh palette makes entries
    // 0-4 readable as zero.
    if (used_ < index + 1) used_ = index + 1;
    return true;
}

bool qoPalette::set_alpha(int index, uint8_t a) {
    if (!colours_ || index < 0 || index >= used_) return false;
    // Only the top byte changes; the RGB set earlier stays.
    colours_[index] = (colours_[index] & 0x00FFFFFFu) | (static_cast<uint32_t>(a) << 24);
    return true;
}

bool qoPalette::get_color(int index, uint32_t* colour) const {
    if (!colours_ || index < 0 || index >= used_) return false;
    if (colour) *colour = colours_[index];
    return true;
}

bool qoPalette::get_rgba(int index, uint8_t* r, uint8_t* g, uint8_t* b, uint8_t* a) const {
    uint32_t c = 0;
    if (!get_color(index, &c)) return false;
    if (r) *r = static_cast<uint8_t>(channel(c, 0));
    if (g) *g = static_cast<uint8_t>(channel(c, 1));
    if (b) *b = static_cast<uint8_t>(channel(c, 2));
    if (a) *a = static_cast<uint8_t>(channel(c, 3));
    return true;
}

bool qoPalette::copy(const qoPalette* other) {
    if (!other || !other->colours_ || other->used_ < 1) return false;
    if (other == this) return true;
    if (colours_ && capacity_ >= other->used_) {
        std::memset(colours_, 0, static_cast<size_t>(capacity_) * sizeof(uint32_t));
    } else {
        uint32_t* p =
            static_cast<uint32_t*>(std::calloc(static_cast<size_t>(other->used_), sizeof(uint32_t)));
        if (!p) {
            qoError_set("** qoMEM **");
            return false;
        }
        std::free(colours_);
        colours_ = p;
        capacity_ = other->used_;
    }
    // Only the used entries are copied; the rest of a reused buffer stays zero.
    std::memcpy(colours_, other->colours_, static_cast<size_t>(other->used_) * sizeof(uint32_t));
    used_ = other->used_;
    return true;
}

int qoPalette::find_or_add(uint32_t colour) {
    if (!colours_) return -1;
    // Linear search: the first matching entry wins, so a later duplicate is never returned.
    for (int i = 0; i < used_; i++)
        if (colours_[i] == colour) return i;
    // Answers -1 when full; the palette never grows here.
    if (used_ >= capacity_) return -1;
    colours_[used_] = colour;
    return used_++;
}

// ---- image --------------------------------------------------------------------------------

qoImage::~qoImage() {
    // The palette is owned; replace_palette deletes the one it replaces.
    std::free(dots_);
    std::free(name_);
    delete palette_;
}

void qoImage::release() {
    std::free(dots_);
    std::free(name_);
    delete palette_;
    dots_ = nullptr;
    name_ = nullptr;
    palette_ = nullptr;
    width_ = height_ = stride_ = bits_ = 0;
    // Even an emptied image takes a new stamp, so copies made earlier no longer match it.
    stamp_ = new_stamp();
}

bool qoImage::create(int width, int height) {
    // A refused size leaves the image as it was.
    if (!dots_fit(width, height)) return false;
    // release also drops the name and palette, so create gives a blank image with neither.
    release();
    // calloc gives transparent black; dots_fit has already bounded the product.
    dots_ = static_cast<uint32_t*>(std::calloc(static_cast<size_t>(width) * static_cast<size_t>(height), 4));
    if (!dots_) {
        qoError_set("** qoMEM **");
        return false;
    }
    width_ = width;
    height_ = height;
    // The stride is in bytes, 4 per dot.
    stride_ = width * 4;
    bits_ = 8;
    stamp_ = new_stamp();
    return true;
}

bool qoImage::get_size(int* width, int* height) const {
    if (!dots_) return false;
    if (width) *width = width_;
    if (height) *height = height_;
    return true;
}

bool qoImage::get_name(const char16_t** name) const {
    if (!name || !name_) return false;
    *name = name_;
    return true;
}

bool qoImage::set_name(const char16_t* name) {
    char16_t* copy = nullptr;
    // Null clears the name; after a failed copy the old name stays.
    if (name && !qoWide_dup(&copy, name)) return false;
    std::free(name_);
    name_ = copy;
    return true;
}

void qoImage::touch() {
    stamp_ = new_stamp();
}

bool qoImage::clear() {
    if (!dots_) return false;
    std::memset(dots_, 0, static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4);
    stamp_ = new_stamp();
    return true;
}

bool qoImage::fill_rect(const qoRect& rect, uint32_t colour) {
    if (!dots_) return false;
    // The rectangle is clipped to the image, with right and bottom exclusive. An empty or outside
    // rectangle changes no dot, yet still takes a new stamp and answers true.
    const int left = rect.left < 0 ? 0 : rect.left;
    const int top = rect.top < 0 ? 0 : rect.top;
    const int right = rect.right > width_ ? width_ : rect.right;
    const int bottom = rect.bottom > height_ ? height_ : rect.bottom;
    for (int y = top; y < bottom; y++) {
        uint32_t* row = dots_ + static_cast<int64_t>(y) * width_;
        for (int x = left; x < right; x++)
            row[x] = colour;
    }
    stamp_ = new_stamp();
    return true;
}

bool qoImage::copy_from(const qoImage* other) {
    if (!other) return false;
    if (other == this) return true;
    // A copy carries its source's stamp, so if this image was copied from other and neither has
    // changed since, nothing is done.
    if (other->dots_ && other->stamp_ == stamp_) return true;
    // The new dots and name are made before anything is released, so a failure leaves this image
    // untouched.
    uint32_t* dots = nullptr;
    char16_t* name = nullptr;
    if (other->dots_) {
        const size_t bytes = static_cast<size_t>(other->width_) * static_cast<size_t>(other->height_) * 4;
        dots = static_cast<uint32_t*>(std::malloc(bytes));
        if (!dots) {
            qoError_set("** qoMEM **");
            return false;
        }
        std::memcpy(dots, other->dots_, bytes);
    }
    if (other->name_ && !qoWide_dup(&name, other->name_)) {
        std::free(dots);
        return false;
    }
    // release drops this image's palette, and the source's palette is not copied, so the result
    // has none.
    release();
    dots_ = dots;
    name_ = name;
    width_ = other->width_;
    height_ = other->height_;
    stride_ = other->stride_;
    bits_ = other->bits_;
    stamp_ = other->stamp_;
    return true;
}

bool qoImage_scaled_size(int width, int height, float factor, int* out_width, int* out_height) {
    if (width <= 0 || height <= 0 || !std::isfinite(factor)) return false;
    int64_t w, h;
    // Halving rounds down: 5×3 gives 2×1, and 1×1 gives 0×0, which make_scaled refuses.
    if (factor == 0.5f) {
        w = width / 2;
        h = height / 2;
    } else if (factor >= 1.0f && factor <= static_cast<float>(INT32_MAX / 2) &&
               factor == std::floor(factor)) {
        // Only whole factors from 1 up reach here; 2.5 or 0.25 fail.
        const int64_t n = static_cast<int64_t>(factor);
        w = width * n;
        h = height * n;
        // Only enlargements are checked, since halving can only shrink.
        if (!dots_fit(w, h)) return false;
    } else {
        return false;
    }
    if (out_width) *out_width = static_cast<int>(w);
    if (out_height) *out_height = static_cast<int>(h);
    return true;
}

bool qoImage_scale_dots(uint32_t* dst, const uint32_t* src, int width, int height, float factor) {
    int ow = 0, oh = 0;
    if (!dst || !src || !qoImage_scaled_size(width, height, factor, &ow, &oh)) return false;
    if (factor == 0.5f) {
        // Halving keeps the top-left dot of each 2×2 block; an odd last row or column is dropped.
        for (int j = 0; j < oh; j++) {
            const uint32_t* s = src + static_cast<int64_t>(2 * j) * width;
            uint32_t* d = dst + static_cast<int64_t>(j) * ow;
            for (int i = 0; i < ow; i++)
                d[i] = s[2 * i];
        }
        return true;
    }
    const int n = static_cast<int>(factor);
    // Each source row is widened by repeating every dot n times into the first of its n output
    // rows, and that row is then copied to the other n − 1. With n = 2, dots A B become A A B B on
    // two rows.
    for (int j = 0; j < height; j++) {
        const uint32_t* s = src + static_cast<int64_t>(j) * width;
        uint32_t* first = dst + static_cast<int64_t>(j) * n * ow;
        for (int i = 0; i < width; i++)
            for (int k = 0; k < n; k++)
                first[static_cast<int64_t>(i) * n + k] = s[i];
        for (int k = 1; k < n; k++)
            std::memcpy(first + static_cast<int64_t>(k) * ow, first, static_cast<size_t>(ow) * 4);
    }
    return true;
}

bool qoImage::make_scaled(uint32_t** dots, int* width, int* height, float factor) const {
    if (!dots || !width || !height || !dots_) return false;
    int ow = 0, oh = 0;
    if (!qoImage_scaled_size(width_, height_, factor, &ow, &oh)) return false;
    // A halved side of 1 dot gives 0, which is recorded as an error.
    if (ow == 0 || oh == 0) {
        qoError_set("** qoMEM-z **");
        return false;
    }
    uint32_t* p = static_cast<uint32_t*>(std::malloc(static_cast<size_t>(ow) * static_cast<size_t>(oh) * 4));
    if (!p) {
        qoError_set("** qoMEM **");
        return false;
    }
    qoImage_scale_dots(p, dots_, width_, height_, factor);
    *dots = p;
    *width = ow;
    *height = oh;
    return true;
}

bool qoImage::scale(float factor) {
    uint32_t* p = nullptr;
    int w = 0, h = 0;
    if (!make_scaled(&p, &w, &h, factor)) return false;
    // On failure the image is unchanged. The name, palette and bits stay; the stride follows the
    // new width.
    std::free(dots_);
    dots_ = p;
    width_ = w;
    height_ = h;
    stride_ = w * 4;
    stamp_ = new_stamp();
    return true;
}

bool qoImage::blit(const qoImage* source, const qoRect& source_rect, int x, int y, int mode) {
    if (!source || !dots_ || !source->dots_) return false;
    // A destination start past the right or bottom edge fails, while a negative x or y is clipped
    // below.
    if (x >= width_ || y >= height_) return false;
    int64_t left = source_rect.left, top = source_rect.top, right = source_rect.right,
            bottom = source_rect.bottom;
    int64_t dx = x, dy = y;
    // A negative x moves the read start right: x = −3 with source left 10 reads from column 13
    // into column 0.
    if (dx < 0) {
        left -= dx;
        dx = 0;
    }
    if (dy < 0) {
        top -= dy;
        dy = 0;
    }
    // Trims the width to what fits between dx and the right edge.
    if (dx + (right - left) > width_) right = left + (width_ - dx);
    if (dy + (bottom - top) > height_) bottom = top + (height_ - dy);
    // With nothing left to copy, the call answers false without a new stamp.
    if (right <= left || bottom <= top) return false;
    // What is left to read must lie in the source: the caller's rectangle is not trusted.
    if (left < 0 || top < 0 || right > source->width_ || bottom > source->height_) return false;

    const int w = static_cast<int>(right - left);
    const int h = static_cast<int>(bottom - top);
    const int64_t sw = source->width_, dw = width_;
    const uint32_t* src = source->dots_;
    uint32_t* dst = dots_;
    // Onto itself, walk so that every source dot is read before it is overwritten.
    const bool backward = source == this && (dy * dw + dx) > (top * sw + left);
    for (int jj = 0; jj < h; jj++) {
        const int j = backward ? h - 1 - jj : jj;
        const uint32_t* s = src + (top + j) * sw + left;
        uint32_t* d = dst + (dy + j) * dw + dx;
        // Mode 0 copies rows as they are, alpha included; memmove handles overlap within a row.
        if (mode == 0) {
            std::memmove(d, s, static_cast<size_t>(w) * 4);
            continue;
        }
        for (int ii = 0; ii < w; ii++) {
            const int i = backward ? w - 1 - ii : ii;
            const uint32_t sv = s[i];
            const uint32_t sa = channel(sv, 3);
            switch (mode) {
            case 1:
                // Mode 1 copies whole the dots whose alpha is non-zero.
                if (sa != 0) d[i] = sv;
                break;
            case 2: {
                // Mode 2 adds the source colour weighted by its alpha, clamps at 255 and keeps the
                // destination alpha. A destination 200 plus a source 100 at alpha 255 gives 255.
                uint32_t out = d[i] & 0xFF000000u;
                for (int c = 0; c < 3; c++) {
                    uint32_t v = channel(d[i], c) + channel(sv, c) * sa / 255;
                    if (v > 255) v = 255;
                    out |= v << (8 * c);
                }
                d[i] = out;
                break;
            }
            case 3: {
                // Mode 3 keeps the destination alpha unless the source is opaque; it blends dc +
                // sa·(sc − dc)/255. With dc 100, sc 200 and sa 128: 100 + 12800/255 = 150.
                if (sa == 255) {
                    d[i] = sv;
                } else if (sa != 0) {
                    uint32_t out = d[i] & 0xFF000000u;
                    for (int c = 0; c < 3; c++) {
                        const int dc = static_cast<int>(channel(d[i], c));
                        const int sc = static_cast<int>(channel(sv, c));
                        const int v = dc + static_cast<int>(sa) * (sc - dc) / 255;
                        out |= static_cast<uint32_t>(v) << (8 * c);
                    }
                    d[i] = out;
                }
                break;
            }
            // Any other mode changes no dot, yet still answers true with a new stamp.
            default:
                break;
            }
        }
    }
    stamp_ = new_stamp();
    return true;
}

bool qoImage::replace_palette(qoPalette* palette) {
    // Takes ownership of palette and deletes the old one; null leaves the image without one. The
    // stamp is unchanged.
    delete palette_;
    palette_ = palette;
    return true;
}

// ---- PNG ----------------------------------------------------------------------------------

void qoPng_read_callback(png_struct_def* png, unsigned char* data, size_t length) {
    // The I/O pointer is the qoDesc that png_read_run gave png_set_read_fn.
    qoDesc* desc = static_cast<qoDesc*>(png_get_io_ptr(png));
    // One element of the whole length: a memory handle copies it in one step.
    if (!desc || length > static_cast<size_t>(INT32_MAX) ||
        (length > 0 && !desc->read(data, static_cast<int>(length), 1)))
        png_error(png, "short read");
}

void qoPng_write_callback(png_struct_def* png, unsigned char* data, size_t length) {
    qoDesc* desc = static_cast<qoDesc*>(png_get_io_ptr(png));
    // The write goes as length elements of one byte, the reverse of the read's split.
    if (!desc || length > static_cast<size_t>(INT32_MAX) ||
        (length > 0 && !desc->write(data, 1, static_cast<int>(length))))
        png_error(png, "write failed");
}

void qoPng_flush_callback(png_struct_def*) {}

namespace {

// libpng reports errors here; the jump lands in the one function that set it up. Nothing is
// printed: a bad file is an ordinary failed read.
[[noreturn]] void png_quiet_error(png_structp png, png_const_charp) {
    // Jumps to the setjmp in png_read_run or png_write_run, whichever is running; the message is
    // dropped.
    png_longjmp(png, 1);
}
void png_quiet_warning(png_structp, png_const_charp) {}

} // namespace

// Everything a PNG read owns, kept outside the function that holds the jump target, so that a
// libpng error leaves nothing to unwind and the caller frees it all.
struct qoPngReadJob {
    qoImage* image = nullptr;
    qoDesc* desc = nullptr;
    // Where the PNG's top-left dot lands in the image.
    int x = 0, y = 0;
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_uint_32 width = 0, height = 0;
    int depth = 0, type = 0;
    // Bytes in one decoded row: width × channels.
    size_t row_bytes = 0;
    // One block holding all rows, with rows pointing into it; read_png frees both.
    uint8_t* pixels = nullptr;
    png_bytep* rows = nullptr;
    // Set only once png_read_end has returned.
    bool decoded = false;

    // Sizes the image and takes the file's palette; false when the PNG cannot be read here.
    bool prepare();
    bool convert(const qoPalette* given);
};

bool qoPngReadJob::prepare() {
    // Only 8-bit depth is taken, so 16-bit files and 1-, 2- or 4-bit palette files fail.
    if (depth != 8) return false;
    int channels;
    switch (type) {
    case PNG_COLOR_TYPE_RGB:
        channels = 3;
        break;
    case PNG_COLOR_TYPE_PALETTE:
        channels = 1;
        break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        channels = 4;
        break;
    default:
        return false; // grey and grey with alpha
    }
    row_bytes = static_cast<size_t>(width) * static_cast<size_t>(channels);
    int size = 0, pos = 0;
    if (!desc->get_size(&size) || !desc->get_pos(&pos)) return false;
    // The bytes left in the stream bound the decoded size. With 1000 bytes left, rows of up to
    // 1000 × 1032 + 65536 = 1097536 bytes pass, so a 1000×1000 RGB image of 3000000 bytes is
    // refused before any allocation.
    const int64_t left = static_cast<int64_t>(size) - pos;
    if (static_cast<int64_t>(row_bytes) * height > left * k_deflate_max_ratio + k_deflate_slack) return false;

    const int64_t right = static_cast<int64_t>(x) + width;
    const int64_t bottom = static_cast<int64_t>(y) + height;
    // Into an existing image the PNG must fit whole at (x, y); the image is never resized.
    if (image->dots_) {
        if (right > image->width_ || bottom > image->height_) {
            qoError_set("png large");
            return false;
        }
    } else {
        // The image is made just large enough; its name and palette stay.
        if (!dots_fit(right, bottom)) return false;
        uint32_t* dots =
            static_cast<uint32_t*>(std::calloc(static_cast<size_t>(right) * static_cast<size_t>(bottom), 4));
        if (!dots) {
            qoError_set("** qoMEM **");
            return false;
        }
        image->dots_ = dots;
        // dots_fit guarantees these fit in int32.
        image->width_ = static_cast<int32_t>(right);
        image->height_ = static_cast<int32_t>(bottom);
        image->stride_ = image->width_ * 4;
        image->bits_ = 8;
        image->stamp_ = new_stamp();
    }

    // A palette file's colours replace the image's palette, even when it is drawn into an existing
    // image.
    if (type == PNG_COLOR_TYPE_PALETTE) {
        png_colorp plte = nullptr;
        int count = 0;
        if (!png_get_PLTE(png, info, &plte, &count) || count < 1) return false;
        qoPalette* palette = new (std::nothrow) qoPalette;
        if (!palette || !palette->alloc(count)) {
            delete palette;
            return false;
        }
        // set_rgb gives each entry alpha 255; tRNS values then lower the first entries.
        for (int i = 0; i < count; i++)
            palette->set_rgb(i, plte[i].red, plte[i].green, plte[i].blue);
        png_bytep alpha = nullptr;
        int alpha_count = 0;
        png_color_16p ignored = nullptr;
        if (png_get_tRNS(png, info, &alpha, &alpha_count, &ignored) && alpha) {
            // Entries beyond the palette have no colour to go with: they are ignored.
            for (int i = 0; i < alpha_count && i < count; i++)
                palette->set_alpha(i, alpha[i]);
        }
        // Ownership passes to the image.
        image->replace_palette(palette);
    }

    // Bounded by the ratio check above. If either allocation fails, read_png still frees both.
    pixels = static_cast<uint8_t*>(std::malloc(row_bytes * height));
    rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height));
    if (!pixels || !rows) {
        qoError_set("** qoMEM **");
        return false;
    }
    for (png_uint_32 j = 0; j < height; j++)
        rows[j] = pixels + row_bytes * j;
    return true;
}

namespace {

// int(c × (a / 255)) in single precision, the premultiplication of RGBA files, for every
// alpha and channel byte: the same products, looked up instead of computed per dot.
const uint8_t* premultiplied_table() {
    static const struct Table {
        uint8_t v[256][256];
        Table() {
            for (int a = 0; a < 256; a++) {
                const float f = static_cast<float>(a) / 255.0f;
                for (int c = 0; c < 256; c++)
                    v[a][c] = static_cast<uint8_t>(static_cast<float>(c) * f);
            }
        }
    } table;
    // A 64 KiB table indexed [alpha][channel], built once on first use. Alpha 255 gives a factor
    // of 1 and leaves the channel as it is; alpha 0 gives 0.
    return &table.v[0][0];
}

} // namespace

bool qoPngReadJob::convert(const qoPalette* given) {
    // A given palette takes precedence over the image's own.
    const qoPalette* palette = given ? given : image->palette_;
    const int64_t stride = image->width_;
    const uint8_t* premul = type == PNG_COLOR_TYPE_RGB_ALPHA ? premultiplied_table() : nullptr;
    for (png_uint_32 j = 0; j < height; j++) {
        const uint8_t* s = rows[j];
        uint32_t* d = image->dots_ + (static_cast<int64_t>(y) + j) * stride + x;
        if (type == PNG_COLOR_TYPE_RGB) {
            for (png_uint_32 i = 0; i < width; i++, s += 3)
                d[i] = make_dot(s[0], s[1], s[2], 255);
        } else if (type == PNG_COLOR_TYPE_PALETTE) {
            for (png_uint_32 i = 0; i < width; i++) {
                uint32_t c = 0;
                // An index beyond the palette's used entries stops the conversion with false; rows
                // already converted stay in the image.
                if (!palette || !palette->get_color(s[i], &c)) return false;
                const uint32_t a = channel(c, 3);
                // Palette colours are premultiplied with integer division: red 200 at alpha 128
                // gives 200 × 128 / 255 = 100.
                d[i] = make_dot(channel(c, 0) * a / 255, channel(c, 1) * a / 255, channel(c, 2) * a / 255, a);
            }
        } else {
            for (png_uint_32 i = 0; i < width; i++, s += 4) {
                const uint8_t* row = premul + 256 * s[3];
                d[i] = make_dot(row[s[0]], row[s[1]], row[s[2]], s[3]);
            }
        }
    }
    return true;
}

namespace {

// The one function that holds libpng's jump target. No object with a destructor lives here,
// and every local that changes after setjmp lives in the job, so nothing is lost or left
// undefined by the jump.
void png_read_run(qoPngReadJob* job) {
    // setjmp must come before any libpng call that can fail. On error, control returns here with
    // decoded false, and the job's allocations are left for the caller.
    if (setjmp(png_jmpbuf(job->png))) {
        job->decoded = false;
        return;
    }
    png_set_read_fn(job->png, job->desc, qoPng_read_callback);
    // Set before png_read_info so the header is checked against them.
    png_set_user_limits(job->png, k_png_side_limit, k_png_side_limit);
    png_set_chunk_malloc_max(job->png, k_png_chunk_limit);
    // The listed chunks are skipped rather than read whole.
    png_set_keep_unknown_chunks(job->png, PNG_HANDLE_CHUNK_NEVER, k_png_unused_chunks,
                                k_png_unused_chunk_count);
    png_read_info(job->png, job->info);
    int interlace = 0;
    png_get_IHDR(job->png, job->info, &job->width, &job->height, &job->depth, &job->type, &interlace, nullptr,
                 nullptr);
    // A refused file returns with decoded still false.
    if (!job->prepare()) return;
    // Interlaced files come out as whole rows, since png_read_image runs every pass.
    png_set_interlace_handling(job->png);
    png_read_update_info(job->png, job->info);
    png_read_image(job->png, job->rows);
    png_read_end(job->png, nullptr);
    job->decoded = true;
}

struct PngWriteJob {
    const uint32_t* dots = nullptr;
    int width = 0, height = 0;
    qoDesc* desc = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_bytep* rows = nullptr;
    bool written = false;
};

void png_write_run(PngWriteJob* job) {
    if (setjmp(png_jmpbuf(job->png))) {
        job->written = false;
        return;
    }
    png_set_write_fn(job->png, job->desc, qoPng_write_callback, qoPng_flush_callback);
    // Always written as 8-bit RGBA with no interlace.
    png_set_IHDR(job->png, job->info, static_cast<png_uint_32>(job->width),
                 static_cast<png_uint_32>(job->height), 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(job->png, job->info);
    // The dots go out as their memory bytes; with red in the low byte, on a little-endian machine
    // each dot's bytes are R, G, B, A.
    png_write_image(job->png, job->rows);
    png_write_end(job->png, nullptr);
    job->written = true;
}

} // namespace

bool qoImage::read_png(qoDesc* desc, int x, int y, const qoPalette* palette) {
    if (!desc || x < 0 || y < 0) return false;
    qoPngReadJob job;
    job.image = this;
    job.desc = desc;
    job.x = x;
    job.y = y;
    job.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, png_quiet_error, png_quiet_warning);
    if (job.png) job.info = png_create_info_struct(job.png);
    // Without a png or info struct the job stays undecoded and the read fails.
    if (job.png && job.info) png_read_run(&job);
    // convert runs after png_read_run has returned, outside the function that holds the jump
    // target.
    const bool ok = job.decoded && job.convert(palette);
    // Null tells libpng to skip structs that were never made.
    png_destroy_read_struct(job.png ? &job.png : nullptr, job.info ? &job.info : nullptr, nullptr);
    std::free(job.rows);
    std::free(job.pixels);
    // A failure renews no stamp, though prepare may already have created dots or replaced the
    // palette.
    if (ok) stamp_ = new_stamp();
    return ok;
}

bool qoImage::write_png(qoDesc* desc) const {
    if (!desc) return false;
    if (!dots_ || height_ < 1) {
        qoError_set("** qoMEM-z **");
        return false;
    }
    PngWriteJob job;
    job.dots = dots_;
    job.width = width_;
    job.height = height_;
    job.desc = desc;
    // One pointer per row into the image's own dots; nothing is copied.
    job.rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * static_cast<size_t>(height_)));
    if (!job.rows) {
        qoError_set("** qoMEM **");
        return false;
    }
    // libpng takes row pointers that are not const; it only reads them when writing.
    for (int j = 0; j < height_; j++)
        job.rows[j] =
            reinterpret_cast<png_bytep>(const_cast<uint32_t*>(dots_ + static_cast<int64_t>(j) * width_));
    job.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_quiet_error, png_quiet_warning);
    if (job.png) job.info = png_create_info_struct(job.png);
    if (job.png && job.info) png_write_run(&job);
    png_destroy_write_struct(job.png ? &job.png : nullptr, job.info ? &job.info : nullptr);
    std::free(job.rows);
    // True only if png_write_end returned without a jump.
    return job.written;
}
