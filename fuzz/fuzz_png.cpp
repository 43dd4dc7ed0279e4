// PNG sheets read into images, as the drawer reads them. The first four bytes place the file
// and steer the blits; the rest is the file. A file read into an empty image must read the
// same into a 64 × 64 one that holds it; blits between the two stay inside both; a written
// image reads back with the same sides and its dots premultiplied once more (opaque ones
// unchanged).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "framework/base/desc.h"
#include "framework/media/image.h"
#include "fuzz/support/fuzz_check.h"

namespace {

bool read_png(qoImage& img, const uint8_t* p, size_t n, int x, int y) {
    qoDesc d;
    if (!d.set_memory_r(p, static_cast<int>(n))) return false;
    return img.read_png(&d, x, y, nullptr);
}

void check_write(const qoImage& img) {
    char* buf = nullptr;
    size_t len = 0;
    FILE* f = open_memstream(&buf, &len);
    CHECK(f);
    qoDesc out;
    CHECK(out.set_file_w(f));
    CHECK(img.write_png(&out));
    CHECK(out.close());
    qoImage back;
    CHECK(read_png(back, reinterpret_cast<const uint8_t*>(buf), len, 0, 0));
    std::free(buf);
    int w = 0, h = 0, bw = 0, bh = 0;
    CHECK(img.get_size(&w, &h) && back.get_size(&bw, &bh));
    CHECK(w == bw && h == bh);
    const uint32_t* a = img.get_dots();
    const uint32_t* b = back.get_dots();
    // The dots went out as stored and came back premultiplied once more.
    for (int64_t k = 0; k < static_cast<int64_t>(w) * h; k++) {
        const uint32_t alpha = a[k] >> 24;
        const float f = static_cast<float>(alpha) / 255.0f;
        uint32_t want = alpha << 24;
        for (int c = 0; c < 3; c++)
            want |= static_cast<uint32_t>(static_cast<float>((a[k] >> (8 * c)) & 0xFF) * f) << (8 * c);
        CHECK(b[k] == want);
        if (alpha == 255) CHECK(a[k] == b[k]);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 5) return 0;
    const int x = data[0] & 15, y = data[1] & 15;
    const uint8_t steer = data[2], steer2 = data[3];
    const uint8_t* png = data + 4;
    const size_t n = size - 4;

    qoImage loose;
    const bool read = read_png(loose, png, n, x, y);
    int w = 0, h = 0;
    if (read) {
        CHECK(loose.get_size(&w, &h) && w > x && h > y && loose.get_stamp() != 0);
        // Nothing left of or above the file's rectangle was written.
        for (int j = 0; j < h; j++)
            for (int i = 0; i < w; i++)
                if (i < x || j < y) CHECK(loose.get_dots()[static_cast<int64_t>(j) * w + i] == 0);
    }

    qoImage target;
    CHECK(target.create(64, 64));
    const bool fits = read_png(target, png, n, x, y);
    if (read && w <= 64 && h <= 64) {
        CHECK(fits);
        for (int j = y; j < h; j++)
            CHECK(std::memcmp(target.get_dots() + j * 64 + x,
                              loose.get_dots() + static_cast<int64_t>(j) * w + x,
                              static_cast<size_t>(w - x) * 4) == 0);
    }
    if (!read) CHECK(!fits);

    if (read && static_cast<int64_t>(w) * h <= 256 * 256) check_write(loose);
    if (read) {
        // Blits both ways, rectangles and places from the steering bytes, some outside.
        const qoRect rect = {(steer & 7) - 2, (steer >> 3 & 7) - 2, (steer2 & 15) * 5, (steer2 >> 4) * 5};
        for (int mode = 0; mode < 5; mode++) {
            target.blit(&loose, rect, (steer2 & 7) * 9 - 10, (steer >> 5) * 9 - 10, mode);
            loose.blit(&target, rect, (steer >> 6) - 1, (steer2 >> 5) - 1, mode);
            loose.blit(&loose, rect, (steer & 3) - 1, (steer2 & 3) - 1, mode);
        }
        if (static_cast<int64_t>(w) * h <= 256 * 256) check_write(loose);
    }
    return 0;
}
