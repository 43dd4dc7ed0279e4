/*
 * Reads a PNG through qoImage into a PngDib that Png_LoadDib allocates together with its bits, and
 * Png_FreeDib releases both. Rows are reversed to bottom-up and each colour is unpremultiplied and
 * then passed through a gamma table. A dot takes 24 bits when every dot has alpha 255 and 32 bits
 * otherwise.
 */
#include "noise_designer/png_dib.h"

#include <cmath>
#include <cstdlib>
#include <new>

#include "framework/base/desc.h"
#include "framework/media/image.h"

namespace {

constexpr double k_screen_gamma = 2.2;
constexpr double k_file_gamma = 0.45455;

// 255 × (v / 255)^(1 / (file gamma × screen gamma)), rounded.
struct GammaTable {
    uint8_t v[256];
    GammaTable() {
        // 0.45455 × 2.2 is about 1.00001, so the exponent is nearly 1 and the table nearly the
        // identity: 128 maps to 128.
        const double exponent = 1.0 / (k_file_gamma * k_screen_gamma);
        for (int i = 0; i < 256; ++i)
            v[i] = static_cast<uint8_t>(std::lround(255.0 * std::pow(i / 255.0, exponent)));
    }
};

const uint8_t* gamma_table() {
    // Built once on first use; C++11 makes the initialisation of a local static thread-safe.
    static const GammaTable table;
    return table.v;
}

// Divides the premultiplication out with rounding: c 64 at a 128 gives (16320 + 64) / 128 = 128.
// Alpha 0 gives 0, and when c exceeds a the result is capped at 255.
uint8_t unpremultiply(uint32_t c, uint32_t a) {
    if (a == 0) return 0;
    const uint32_t v = (c * 255 + a / 2) / a;
    return static_cast<uint8_t>(v > 255 ? 255 : v);
}

} // namespace

PngDib* Png_LoadDib(rzpWindow*, const char16_t* path) {
    if (!path) return nullptr;
    qoDesc desc;
    if (!desc.open_file_r(path)) return nullptr;
    qoImage image;
    if (!image.read_png(&desc, 0, 0, nullptr)) return nullptr;
    int w = 0, h = 0;
    if (!image.get_size(&w, &h) || w <= 0 || h <= 0) return nullptr;
    const uint32_t* dots = image.get_dots();
    // get_stride counts bytes, and each dot is 4 bytes.
    const int dot_stride = image.get_stride() / 4;
    bool opaque = true;
    for (int y = 0; y < h && opaque; ++y)
        for (int x = 0; x < w; ++x)
            if ((dots[static_cast<size_t>(y) * dot_stride + x] >> 24) != 255) {
                opaque = false;
                break;
            }
    const int bytes_per_dot = opaque ? 3 : 4;
    // Each row is padded to 4 bytes: a width of 3 at 3 bytes a dot is 9 bytes, rounded up to 12.
    const int64_t stride = (int64_t{w} * bytes_per_dot + 3) / 4 * 4;
    // An image whose bitmap would pass INT32_MAX bytes is refused, because stride is kept as
    // int32_t and the size goes to calloc.
    if (stride * h > INT32_MAX) return nullptr;
    PngDib* dib = new (std::nothrow) PngDib{w, h, bytes_per_dot * 8, static_cast<int32_t>(stride), nullptr};
    if (!dib) return nullptr;
    dib->bits = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(stride * h), 1));
    if (!dib->bits) {
        delete dib;
        return nullptr;
    }
    const uint8_t* g = gamma_table();
    for (int y = 0; y < h; ++y) {
        const uint32_t* src = dots + static_cast<size_t>(y) * dot_stride;
        // Source row y is written to bitmap row h − 1 − y, which makes the bitmap bottom-up.
        uint8_t* row = dib->bits + static_cast<size_t>(h - 1 - y) * static_cast<size_t>(stride);
        for (int x = 0; x < w; ++x) {
            const uint32_t d = src[x];
            const uint32_t a = d >> 24;
            uint8_t* out = row + static_cast<size_t>(x) * bytes_per_dot;
            out[0] = g[unpremultiply((d >> 16) & 0xFF, a)];
            out[1] = g[unpremultiply((d >> 8) & 0xFF, a)];
            out[2] = g[unpremultiply(d & 0xFF, a)];
            if (bytes_per_dot == 4) out[3] = static_cast<uint8_t>(a);
        }
    }
    return dib;
}

void Png_FreeDib(PngDib* dib) {
    if (!dib) return;
    std::free(dib->bits);
    delete dib;
}
