// PNG files as bottom-up bitmaps: the kinds the reader takes, the rows' order and padding, the
// colours out of premultiplied alpha, and what is refused.
#include <gtest/gtest.h>
#include <png.h>

#include <csetjmp>
#include <filesystem>
#include <vector>

#include "../framework/temp_dir.h"
#include "noise_designer/png_dib.h"

namespace {

namespace fs = std::filesystem;

// libpng's write callback: it appends the n bytes it is handed to the std::string given as the io
// pointer in png_set_write_fn, so a whole PNG file is built in memory before it is written to
// disk.
void append(png_structp png, png_bytep data, size_t n) {
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), n);
}
// libpng needs a flush callback, but a string has nothing to flush.
void no_flush(png_structp) {}

// One image to encode: width and height in dots, a libpng colour type, and the rows packed one
// after another. The palette and the tRNS alphas are written only when they are not empty.
struct Spec {
    int width, height, type;
    std::vector<uint8_t> rows; // packed, 8 bits a sample
    std::vector<png_color> palette;
    std::vector<png_byte> trns;
};

// libpng reports an error by jumping back to the setjmp here, and the function then returns false.
// The bit depth is always 8 and the rows are not interlaced.
bool write_into(const Spec& s, std::string* out, png_structp png, png_infop info,
                std::vector<png_bytep>* rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, out, append, no_flush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(s.width), static_cast<png_uint_32>(s.height), 8, s.type,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!s.palette.empty())
        png_set_PLTE(png, info, const_cast<png_colorp>(s.palette.data()), static_cast<int>(s.palette.size()));
    if (!s.trns.empty())
        png_set_tRNS(png, info, const_cast<png_bytep>(s.trns.data()), static_cast<int>(s.trns.size()),
                     nullptr);
    png_write_info(png, info);
    png_write_image(png, rows->data());
    png_write_end(png, nullptr);
    return true;
}

// The bytes per row come from the packed data and the height. For rgb(), 18 bytes over 2 rows
// gives 9 bytes per row. The structures are destroyed whether or not writing succeeded.
std::string make_png(const Spec& s) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<png_bytep> rows;
    const size_t row_bytes = s.rows.size() / static_cast<size_t>(s.height);
    for (int j = 0; j < s.height; ++j)
        rows.push_back(const_cast<png_bytep>(s.rows.data() + row_bytes * j));
    const bool ok = write_into(s, &out, png, info, &rows);
    png_destroy_write_struct(&png, &info);
    EXPECT_TRUE(ok);
    return out;
}

struct DibCase {
    const char* name;
    Spec spec;
    int bit_count;
    // The first and the last dot of the top row as stored: blue, green, red (, alpha).
    std::vector<uint8_t> top_first, top_last;
};

class PngDibKinds : public ::testing::TestWithParam<DibCase> {};

// The rows are stored bottom-up, so the top row is the last one, (h - 1) strides in. The stride is
// the row's bytes rounded up to four: rgb gives 3 × 3 = 9, so 12; palette gives 5 × 3 = 15, so 16;
// rgba gives 2 × 4 = 8, which stays 8.
TEST_P(PngDibKinds, RowsComeLastFirstPaddedToFourInBlueGreenRedOrder) {
    rztest::TempDir dir;
    const fs::path file = dir / "p.png";
    rztest::write_file(file, make_png(GetParam().spec));
    PngDib* dib = Png_LoadDib(nullptr, file.u16string().c_str());
    ASSERT_NE(dib, nullptr);
    const int w = GetParam().spec.width, h = GetParam().spec.height, bpp = GetParam().bit_count / 8;
    EXPECT_EQ(dib->width, w);
    EXPECT_EQ(dib->height, h);
    EXPECT_EQ(dib->bit_count, GetParam().bit_count);
    EXPECT_EQ(dib->stride, (w * bpp + 3) / 4 * 4);
    const uint8_t* top = dib->bits + static_cast<size_t>(h - 1) * dib->stride;
    EXPECT_EQ(std::vector<uint8_t>(top, top + bpp), GetParam().top_first);
    EXPECT_EQ(std::vector<uint8_t>(top + (w - 1) * bpp, top + w * bpp), GetParam().top_last);
    Png_FreeDib(dib);
}

Spec rgb() {
    // 3 × 2: the top row red, green, blue; the bottom row grey.
    return {3, 2, PNG_COLOR_TYPE_RGB, {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9, 9, 9, 9, 9, 9, 9}, {}, {}};
}
Spec rgba() {
    return {2, 1, PNG_COLOR_TYPE_RGB_ALPHA, {200, 100, 50, 128, 10, 20, 30, 255}, {}, {}};
}
// Five palette indices over two colours. The dib is expected at 24 bits, so the first dot is
// colour 0 reversed to {3, 2, 1} and the last is colour 1 reversed to {230, 240, 250}.
Spec palette() {
    return {5, 1, PNG_COLOR_TYPE_PALETTE, {0, 1, 1, 0, 1}, {{1, 2, 3}, {250, 240, 230}}, {}};
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, PngDibKinds,
    ::testing::Values(DibCase{"rgb", rgb(), 24, {0, 0, 255}, {255, 0, 0}},
                      // Taken back out of premultiplied alpha, within the rounding of the two steps.
                      DibCase{"rgba", rgba(), 32, {50, 100, 199, 128}, {30, 20, 10, 255}},
                      DibCase{"palette", palette(), 24, {3, 2, 1}, {230, 240, 250}}),
    [](const auto& info) { return std::string(info.param.name); });

// A grey image, a text file, a missing file and a null path must all give null. Png_FreeDib is
// also called with null, so this test fails by crashing if freeing null is not accepted.
TEST(PngDib, GreyFilesMissingFilesAndNonPngsAreRefused) {
    rztest::TempDir dir;
    rztest::write_file(dir / "grey.png", make_png({2, 2, PNG_COLOR_TYPE_GRAY, {0, 64, 128, 255}, {}, {}}));
    rztest::write_file(dir / "text.png", "not a png");
    for (const char* name : {"grey.png", "text.png", "missing.png"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Png_LoadDib(nullptr, (dir / name).u16string().c_str()), nullptr);
    }
    EXPECT_EQ(Png_LoadDib(nullptr, nullptr), nullptr);
    Png_FreeDib(nullptr);
}

} // namespace
