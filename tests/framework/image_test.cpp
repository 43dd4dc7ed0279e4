/*
 * Tests qoImage's PNG reading and writing, sizing, stamps, blits and scaling, and qoPalette,
 * against PNG bytes built in memory with libpng. A PngSpec holds packed rows and optional PLTE and
 * tRNS data; make_png hands it to write_png_bytes, which streams libpng's output into a byte
 * vector through append, and read_into wraps those bytes in a memory qoDesc for read_png.
 * find_chunk, chunk_crc and fix_crc let a test edit a chunk in place and restore its CRC, so only
 * the intended damage is left in a file. Dots are 32-bit values with red in the low byte and alpha
 * in the high byte, as dot packs them.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <png.h>
#include <sys/resource.h>

#include "error_capture.h"
#include "framework/base/desc.h"
#include "framework/media/image.h"
#include "temp_dir.h"

using rztest::TempDir;
using rztest::u16;

namespace {

// ---- PNG fixtures, written with libpng here --------------------------------------------------

struct PngSpec {
    // Sides of the image written to IHDR; one dot by default.
    int width = 1, height = 1;
    // Bits per sample, passed to IHDR unchanged, so depths the reader refuses can still be
    // written.
    int depth = 8;
    // A libpng colour type constant; RGBA unless a test asks for another.
    int type = PNG_COLOR_TYPE_RGB_ALPHA;
    // Chooses Adam7 interlacing over none in IHDR.
    bool interlaced = false;
    std::vector<uint8_t> rows; // height rows of packed samples, as libpng takes them
    // Written as a PLTE chunk only when not empty.
    std::vector<png_color> palette;
    // Written as a tRNS chunk only when not empty; for a palette it gives the alpha of the leading
    // entries, and entries past its size count as opaque under the PNG rules.
    std::vector<uint8_t> trns;
};

// libpng's write callback: appends each block it emits to the vector that png_set_write_fn
// registered as the I/O pointer.
void append(png_structp png, png_bytep data, size_t n) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}
// The output is a vector in memory, so a flush has nothing to do.
void no_flush(png_structp) {}

// The one place the fixture writer can be jumped back to.
bool write_png_bytes(const PngSpec* s, std::vector<uint8_t>* out, png_structp png, png_infop info,
                     std::vector<png_bytep>* rows) {
    // libpng reports write errors by a longjmp to this buffer, which makes the call return false;
    // make_png still owns png and info and destroys them either way.
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, out, append, no_flush);
    // Width and height are cast to libpng's unsigned type; compression and filtering stay at their
    // defaults.
    png_set_IHDR(png, info, static_cast<png_uint_32>(s->width), static_cast<png_uint_32>(s->height), s->depth,
                 s->type, s->interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!s->palette.empty())
        png_set_PLTE(png, info, const_cast<png_colorp>(s->palette.data()),
                     static_cast<int>(s->palette.size()));
    if (!s->trns.empty())
        png_set_tRNS(png, info, const_cast<png_bytep>(s->trns.data()), static_cast<int>(s->trns.size()),
                     nullptr);
    // Indices past the palette are written on purpose by some fixtures.
    png_set_check_for_invalid_index(png, 0);
    // libpng needs the header first, then the rows, then the end; png_write_image runs the
    // interlace passes itself when Adam7 is set.
    png_write_info(png, info);
    png_write_image(png, rows->data());
    png_write_end(png, nullptr);
    return true;
}

// Builds one PNG file from a spec; on a write error it returns whatever bytes were produced and
// fails the calling test.
std::vector<uint8_t> make_png(const PngSpec& s) {
    std::vector<uint8_t> out;
    // With no error callbacks given, libpng's default handler takes the longjmp into
    // write_png_bytes.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // Every row is taken as the same length, the total over the height: 6 bytes for the 2 × 1 RGB
    // spec below, 3 dots of 8 bits each for a 3-wide palette.
    const size_t row_bytes = s.rows.size() / static_cast<size_t>(s.height);
    std::vector<png_bytep> rows;
    for (int j = 0; j < s.height; j++)
        rows.push_back(const_cast<png_bytep>(s.rows.data() + row_bytes * j));
    const bool ok = write_png_bytes(&s, &out, png, info, &rows);
    // Frees both structs whether the write succeeded or jumped out.
    png_destroy_write_struct(&png, &info);
    EXPECT_TRUE(ok) << "fixture not written";
    return out;
}

// A width × height RGBA PNG whose dot (i, j) is rgba(i, j).
template <typename F> std::vector<uint8_t> rgba_png(int w, int h, F rgba, bool interlaced = false) {
    PngSpec s;
    s.width = w;
    s.height = h;
    s.interlaced = interlaced;
    for (int j = 0; j < h; j++)
        for (int i = 0; i < w; i++) {
            const uint32_t c = rgba(i, j);
            for (int k = 0; k < 4; k++)
                s.rows.push_back(static_cast<uint8_t>(c >> (8 * k)));
        }
    return make_png(s);
}

// Packs red into bits 0–7, green 8–15, blue 16–23 and alpha 24–31.
uint32_t dot(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    return r | (g << 8) | (b << 16) | (a << 24);
}

// A dot that tells its place apart from any other, opaque.
uint32_t place(int i, int j) {
    // Red and green wrap at 256 but stay distinct for every position a test uses; (9, 9) gives red
    // 64 and green 101.
    return dot(static_cast<uint32_t>(i * 7 + 1) & 0xFF, static_cast<uint32_t>(j * 11 + 2) & 0xFF, 0x55, 255);
}

// An empty vector is refused before set_memory_r, so no reader is ever made over no bytes.
bool read_into(qoImage& img, const std::vector<uint8_t>& png, int x, int y,
               const qoPalette* palette = nullptr) {
    qoDesc d;
    if (png.empty() || !d.set_memory_r(png.data(), static_cast<int>(png.size()))) return false;
    return img.read_png(&d, x, y, palette);
}

// Reads dot (i, j) at row-major index j × width + i, with no bounds check; it relies on rows being
// packed with no gap, which the stride checks below confirm.
uint32_t at(const qoImage& img, int i, int j) {
    int w = 0;
    img.get_size(&w, nullptr);
    return img.get_dots()[static_cast<size_t>(j) * w + i];
}

// The CRC-32 of PNG chunks (polynomial EDB88320, reflected).
uint32_t chunk_crc(const uint8_t* p, size_t n) {
    // Bitwise CRC-32: start from all ones, and in each step the mask 0 − (c & 1) is all ones only
    // when the low bit is set, so the polynomial is XORed in just then; the result is inverted at
    // the end.
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; i++) {
        c ^= p[i];
        for (int k = 0; k < 8; k++)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

// Overwrites a chunk's CRC after its bytes were changed.
void fix_crc(std::vector<uint8_t>& png, size_t chunk_at) {
    // A chunk starts with its data length, big-endian.
    const uint32_t len =
        (png[chunk_at] << 24) | (png[chunk_at + 1] << 16) | (png[chunk_at + 2] << 8) | png[chunk_at + 3];
    // The CRC covers the four type bytes and the data, but not the length field, so it starts 4
    // bytes into the chunk.
    const uint32_t crc = chunk_crc(png.data() + chunk_at + 4, len + 4);
    for (int k = 0; k < 4; k++)
        png[chunk_at + 8 + len + k] = static_cast<uint8_t>(crc >> (24 - 8 * k));
}

// Walks chunk by chunk from just past the 8-byte signature; each chunk takes 12 bytes of length,
// type and CRC plus its data. Returns npos when no chunk has that type, and can return a chunk
// whose data is cut short by the end of the file.
size_t find_chunk(const std::vector<uint8_t>& png, const char* type) {
    for (size_t p = 8; p + 8 <= png.size();) {
        const uint32_t len = (png[p] << 24) | (png[p + 1] << 16) | (png[p + 2] << 8) | png[p + 3];
        if (std::memcmp(&png[p + 4], type, 4) == 0) return p;
        p += 12 + len;
    }
    return std::string::npos;
}

// ---- reading ------------------------------------------------------------------------------

TEST(ImagePng, ReadsEachColourTypeIntoPremultipliedDots) {
    PngSpec rgb;
    rgb.width = 2;
    rgb.type = PNG_COLOR_TYPE_RGB;
    // Two 8-bit RGB dots with no alpha, 3 bytes each.
    rgb.rows = {10, 20, 30, 200, 100, 50};

    PngSpec pal;
    pal.width = 4;
    pal.type = PNG_COLOR_TYPE_PALETTE;
    pal.palette = {{255, 0, 0}, {10, 200, 30}, {200, 100, 50}, {1, 2, 3}};
    pal.trns = {0, 255, 128}; // the last entry has none
    pal.rows = {0, 1, 2, 3};

    // The expected dots are premultiplied: 200, 100, 50 at alpha 128 gives 200 × 128 / 255 = 100,
    // then 50 and 25; alpha 0 zeroes the colour; full white at alpha 1 gives 1, 1, 1; palette
    // entry 3 has no tRNS byte and stays opaque.
    struct {
        const char* name;
        std::vector<uint8_t> png;
        std::vector<uint32_t> want;
    } cases[] = {
        {"RGBA",
         rgba_png(4, 1,
                  [](int i, int) {
                      const uint32_t d[] = {dot(200, 100, 50, 128), dot(9, 8, 7, 0), dot(9, 8, 7, 255),
                                            dot(255, 255, 255, 1)};
                      return d[i];
                  }),
         {dot(100, 50, 25, 128), dot(0, 0, 0, 0), dot(9, 8, 7, 255), dot(1, 1, 1, 1)}},
        {"RGB", make_png(rgb), {dot(10, 20, 30, 255), dot(200, 100, 50, 255)}},
        {"palette with tRNS",
         make_png(pal),
         {dot(0, 0, 0, 0), dot(10, 200, 30, 255), dot(100, 50, 25, 128), dot(1, 2, 3, 255)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qoImage img;
        // Each case reads into a new image at (0, 0), so the image takes the file's size.
        ASSERT_TRUE(read_into(img, c.png, 0, 0));
        int w = 0, h = 0;
        ASSERT_TRUE(img.get_size(&w, &h));
        ASSERT_EQ(w, static_cast<int>(c.want.size()));
        ASSERT_EQ(h, 1);
        // The stride is in bytes, 4 per dot.
        EXPECT_EQ(img.get_stride(), w * 4);
        for (int i = 0; i < w; i++)
            EXPECT_EQ(at(img, i, 0), c.want[i]) << "dot " << i;
    }
}

TEST(ImagePng, PaletteFilesReplaceTheImagesPalette) {
    PngSpec s;
    s.width = 3;
    s.type = PNG_COLOR_TYPE_PALETTE;
    s.palette = {{1, 2, 3}, {40, 50, 60}, {70, 80, 90}};
    // Only entry 0 gets an alpha (77); entries 1 and 2 are opaque.
    s.trns = {77};
    s.rows = {2, 1, 0};
    qoImage img;
    ASSERT_TRUE(read_into(img, make_png(s), 0, 0));
    const qoPalette* p = img.get_palette();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->get_count(), 3);
    uint8_t r = 0, g = 0, b = 0, a = 0;
    ASSERT_TRUE(p->get_rgba(0, &r, &g, &b, &a));
    EXPECT_EQ((std::vector<int>{r, g, b, a}), (std::vector<int>{1, 2, 3, 77}))
        << "colours stay unpremultiplied";
    uint32_t c = 0;
    ASSERT_TRUE(p->get_color(2, &c));
    // Entry 2 has no tRNS byte, so its packed colour carries alpha 255.
    EXPECT_EQ(c, dot(70, 80, 90, 255));

    // A given palette is looked up instead; the image still takes the file's.
    qoPalette given;
    ASSERT_TRUE(given.alloc(3));
    given.set_rgb(0, 9, 9, 9);
    given.set_rgb(1, 8, 8, 8);
    given.set_rgb(2, 7, 7, 7);
    qoImage other;
    ASSERT_TRUE(read_into(other, make_png(s), 0, 0, &given));
    // Row {2, 1, 0}: dot 0 uses index 2, which in the given palette is 7, 7, 7.
    EXPECT_EQ(at(other, 0, 0), dot(7, 7, 7, 255));
    EXPECT_EQ(at(other, 2, 0), dot(9, 9, 9, 255));
    ASSERT_NE(other.get_palette(), nullptr);
    EXPECT_EQ(other.get_palette()->get_count(), 3);

    // An index past the used entries fails the read: the file's or the given palette's.
    PngSpec wide = s;
    // Index 3 is past the file's 3 entries.
    wide.rows = {0, 3, 1};
    qoImage bad;
    EXPECT_FALSE(read_into(bad, make_png(wide), 0, 0));
    qoPalette two;
    // Capacity 8, but setting only index 1 makes 2 entries used, as ImagePalette shows.
    ASSERT_TRUE(two.alloc(8));
    two.set_rgb(1, 1, 1, 1);
    EXPECT_FALSE(read_into(bad, make_png(s), 0, 0, &two))
        << "index 2 is past the given palette's 2 used entries";
}

TEST(ImagePng, RefusesOtherDepthsAndGreyTypes) {
    auto plain = [](int type, int depth, int channels) {
        PngSpec s;
        s.width = 4;
        s.height = 2;
        s.type = type;
        s.depth = depth;
        // Row bytes are 4 dots × channels × depth / 8, times 2 rows: 64 for 16-bit RGBA, 32 a row.
        // For the 4-bit palette the sum is 4, and the extra 2 gives 6, so each of the 3-byte rows
        // covers the 2 bytes that four 4-bit samples need. Every byte is 1, an index inside the
        // 2-entry palette.
        s.rows.assign(static_cast<size_t>(4 * channels * depth / 8 * 2 + (depth < 8 ? 2 : 0)), 1);
        if (type == PNG_COLOR_TYPE_PALETTE) s.palette = {{1, 1, 1}, {2, 2, 2}};
        return make_png(s);
    };
    struct {
        const char* name;
        std::vector<uint8_t> png;
    } cases[] = {
        {"16-bit RGBA", plain(PNG_COLOR_TYPE_RGB_ALPHA, 16, 4)},
        {"16-bit RGB", plain(PNG_COLOR_TYPE_RGB, 16, 3)},
        {"4-bit palette", plain(PNG_COLOR_TYPE_PALETTE, 4, 1)},
        {"grey", plain(PNG_COLOR_TYPE_GRAY, 8, 1)},
        {"grey with alpha", plain(PNG_COLOR_TYPE_GRAY_ALPHA, 8, 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty vector would mean the fixture failed, not the reader.
        ASSERT_FALSE(c.png.empty());
        qoImage img;
        EXPECT_FALSE(read_into(img, c.png, 0, 0));
    }
}

TEST(ImagePng, InterlacedFilesReadLikePlainOnes) {
    auto f = [](int i, int j) {
        // Red reaches only 12 × 13 = 156 and green 8 × 17 = 136, so nothing wraps; alpha 255
        // leaves both unchanged by premultiplying.
        return dot(static_cast<uint32_t>(i * 13), static_cast<uint32_t>(j * 17), 3, 255);
    };
    qoImage plain, interlaced;
    ASSERT_TRUE(read_into(plain, rgba_png(13, 9, f), 0, 0));
    ASSERT_TRUE(read_into(interlaced, rgba_png(13, 9, f, true), 0, 0));
    // Compares all 13 × 9 dots as bytes, so interlacing must change no dot at all.
    ASSERT_EQ(0, std::memcmp(plain.get_dots(), interlaced.get_dots(), 13 * 9 * 4));
    EXPECT_EQ(at(interlaced, 12, 8), f(12, 8));
}

TEST(ImagePng, ReadsAtAPositionIntoAnEmptyOrALargeEnoughImage) {
    // Captures the first error reported, for the text check below.
    rztest::FirstErrorBuffer errors;
    const auto png = rgba_png(10, 10, place);
    qoImage img;
    // Read into an empty image at (5, 5), the image grows to 15 × 15 with the 5-dot margin zeroed.
    ASSERT_TRUE(read_into(img, png, 5, 5));
    int w = 0, h = 0;
    ASSERT_TRUE(img.get_size(&w, &h));
    EXPECT_EQ(w, 15);
    EXPECT_EQ(h, 15);
    // Checks the top 5 rows and the left 5 columns at once by swapping the two indices.
    for (int k = 0; k < 15; k++)
        for (int m = 0; m < 5; m++) {
            EXPECT_EQ(at(img, k, m), 0u);
            EXPECT_EQ(at(img, m, k), 0u);
        }
    EXPECT_EQ(at(img, 5, 5), place(0, 0));
    EXPECT_EQ(at(img, 14, 14), place(9, 9));

    const int32_t stamp = img.get_stamp();
    // At (8, 8) the 10 × 10 file would need 18 × 18, more than the 15 × 15 image has.
    EXPECT_FALSE(read_into(img, png, 8, 8));
    EXPECT_EQ(errors.text(), "png large");
    EXPECT_EQ(img.get_stamp(), stamp) << "a refused read is no change";
    // Clears the captured error so later failures are not hidden behind this one.
    errors.reset();
    ASSERT_TRUE(read_into(img, png, 0, 0)) << "into an image that holds it";
    EXPECT_NE(img.get_stamp(), stamp);
    EXPECT_EQ(at(img, 0, 0), place(0, 0));
    EXPECT_EQ(at(img, 14, 14), place(9, 9)) << "dots outside the file's rectangle stay";

    qoImage neg;
    // A negative position is refused before anything is allocated, so the image stays not ready.
    EXPECT_FALSE(read_into(neg, png, -1, 0));
    EXPECT_FALSE(read_into(neg, png, 0, -3));
    EXPECT_FALSE(neg.is_ready());
    // INT_MAX − 5 plus a width of 10 would pass the largest int.
    EXPECT_FALSE(read_into(neg, png, INT_MAX - 5, 0)) << "a position past the largest image";
    EXPECT_FALSE(img.read_png(nullptr, 0, 0, nullptr));
}

TEST(ImagePng, DamagedFilesFailWithoutCrashOrLeak) {
    const auto good = rgba_png(16, 16, place);
    std::vector<std::vector<uint8_t>> damaged;
    // Cuts: nothing at all, inside the signature, right after it, inside IHDR, right after IHDR
    // (byte 33), inside the data, one byte before IEND, and IEND without its last CRC byte.
    for (size_t cut : {size_t{0}, size_t{7}, size_t{8}, size_t{20}, size_t{33}, size_t{60}, good.size() - 13,
                       good.size() - 1})
        damaged.emplace_back(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
    {
        auto crc = good;
        // Flips a bit in the second byte of IDAT's data without fixing the CRC, so the CRC no
        // longer matches.
        crc[find_chunk(crc, "IDAT") + 10] ^= 0x40;
        damaged.push_back(crc);
    }
    // Each side is written to both width and height with the CRC fixed, so the header is well
    // formed and only the size is wrong.
    for (uint32_t side : {100000u, 16385u}) {
        auto huge = good;
        const size_t ihdr = find_chunk(huge, "IHDR");
        for (int k = 0; k < 4; k++) {
            // Width sits 8 bytes into IHDR and height 12 bytes in, both big-endian.
            huge[ihdr + 8 + k] = static_cast<uint8_t>(side >> (24 - 8 * k));
            huge[ihdr + 12 + k] = static_cast<uint8_t>(side >> (24 - 8 * k));
        }
        fix_crc(huge, ihdr);
        damaged.push_back(huge);
    }
    {
        // Within the side limit, but more rows than 2 KB of deflate could ever hold.
        auto big = good;
        const size_t ihdr = find_chunk(big, "IHDR");
        for (int k = 0; k < 4; k++) {
            big[ihdr + 8 + k] = static_cast<uint8_t>(16384u >> (24 - 8 * k));
            big[ihdr + 12 + k] = static_cast<uint8_t>(16384u >> (24 - 8 * k));
        }
        fix_crc(big, ihdr);
        damaged.push_back(big);
    }
    // Each damaged file must fail both into an empty image and into a 64 × 64 one that could hold
    // the good file.
    for (size_t i = 0; i < damaged.size(); i++) {
        SCOPED_TRACE(i);
        qoImage img;
        EXPECT_FALSE(read_into(img, damaged[i], 0, 0));
        qoImage target;
        ASSERT_TRUE(target.create(64, 64));
        EXPECT_FALSE(read_into(target, damaged[i], 0, 0));
    }
    // A short read through a file handle fails the same way.
    TempDir dir;
    // The file loses its last 20 bytes: IEND and part of the chunk before it.
    rztest::write_file(dir / "cut.png", std::string(good.begin(), good.end() - 20));
    qoDesc d;
    ASSERT_TRUE(d.open_file_r(u16((dir / "cut.png").string()).c_str()));
    qoImage img;
    EXPECT_FALSE(img.read_png(&d, 0, 0, nullptr));
}

// A chunk that claims far more than any image of ours needs is refused before libpng allocates
// it: each of these files is a 16 x 16 image with one chunk behind its header that claims 704 MB
// and holds none of it. libpng allocated and zeroed the claim before it found the file short,
// which shows in the peak of the process's resident memory. A text chunk of a few bytes still
// reads.
TEST(ImagePng, AChunkThatClaimsHundredsOfMegabytesIsRefusedUnallocated) {
    const auto good = rgba_png(16, 16, place);
    // IHDR is 8 bytes of length and type, 13 of data and 4 of CRC, so the next chunk starts 25
    // bytes past it.
    const size_t after_ihdr = find_chunk(good, "IHDR") + 8 + 13 + 4;
    // Builds the good file with one extra chunk after IHDR: its claimed length, its type, the
    // given data and a zero CRC, then the rest of the good file.
    auto with_chunk = [&](const char* type, uint32_t length, const std::vector<uint8_t>& data) {
        std::vector<uint8_t> png(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(after_ihdr));
        for (int k = 0; k < 4; k++)
            png.push_back(static_cast<uint8_t>(length >> (24 - 8 * k)));
        // Where the type starts; the chunk itself starts 4 bytes earlier, at its length.
        const size_t at = png.size();
        png.insert(png.end(), type, type + 4);
        png.insert(png.end(), data.begin(), data.end());
        png.insert(png.end(), 4, 0);
        // A claim beyond the file has no CRC of its own to fix.
        if (length == data.size()) fix_crc(png, at - 4);
        png.insert(png.end(), good.begin() + static_cast<std::ptrdiff_t>(after_ihdr), good.end());
        return png;
    };
    // 704 << 20 is 738,197,504 bytes.
    constexpr uint32_t k_claim = 704u << 20;
    for (const char* type : {"sPLT", "zTXt", "iTXt", "tEXt", "iCCP", "prVt"}) {
        SCOPED_TRACE(type);
        struct rusage before {};
        ::getrusage(RUSAGE_SELF, &before);
        qoImage img;
        EXPECT_FALSE(read_into(img, with_chunk(type, k_claim, {}), 0, 0));
        struct rusage after {};
        ::getrusage(RUSAGE_SELF, &after);
        // ru_maxrss is a peak in kilobytes, so any allocation and zeroing of the 704 MB claim
        // during the read would raise it far past 64 MB.
        EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024) << "kilobytes more at the peak";
    }
    // A tEXt keyword, a zero separator, then the text.
    const std::vector<uint8_t> text = {'T', 'i', 't', 'l', 'e', 0, 's', 'h', 'e', 'e', 't'};
    qoImage img;
    // The length matches the data, so with_chunk fixes its CRC and the file is whole.
    EXPECT_TRUE(read_into(img, with_chunk("tEXt", static_cast<uint32_t>(text.size()), text), 0, 0));
}

// ---- writing ------------------------------------------------------------------------------

TEST(ImageCreate, ARefusedSizeLeavesTheImageAsItWas) {
    // Sides that are zero or negative, and 65536 × 65536, which would be 2^32 dots.
    for (auto size : {std::pair{0, 3}, std::pair{5, 0}, std::pair{-1, 3}, std::pair{5, -2},
                      std::pair{1 << 16, 1 << 16}}) {
        SCOPED_TRACE(testing::Message() << size.first << " x " << size.second);
        qoImage img;
        ASSERT_TRUE(img.create(5, 3));
        // Marks one dot so a refused create can be seen to have kept the old dots.
        img.get_dots()[7] = dot(1, 2, 3, 255);
        EXPECT_FALSE(img.create(size.first, size.second));
        int w = 0, h = 0;
        ASSERT_TRUE(img.get_size(&w, &h));
        // Packs the size into one number: 5 × 3 gives 503.
        EXPECT_EQ(w * 100 + h, 503);
        EXPECT_EQ(img.get_dots()[7], dot(1, 2, 3, 255));
    }
}

TEST(ImagePng, WrittenDotsReadBackAtAlphaZeroAndFull) {
    qoImage img;
    ASSERT_TRUE(img.create(5, 3));
    for (int j = 0; j < 3; j++)
        for (int i = 0; i < 5; i++)
            img.get_dots()[j * 5 + i] = (i + j) % 2 ? place(i, j) : dot(0, 0, 0, 0);
    TempDir dir;
    const std::u16string path = u16((dir / "out.png").string());
    qoDesc out;
    ASSERT_TRUE(out.open_file_w(path.c_str()));
    ASSERT_TRUE(img.write_png(&out));
    ASSERT_TRUE(out.close());

    qoDesc in;
    ASSERT_TRUE(in.open_file_r(path.c_str()));
    qoImage back;
    ASSERT_TRUE(back.read_png(&in, 0, 0, nullptr));
    int w = 0, h = 0;
    ASSERT_TRUE(back.get_size(&w, &h));
    ASSERT_EQ(w, 5);
    ASSERT_EQ(h, 3);
    EXPECT_EQ(0, std::memcmp(back.get_dots(), img.get_dots(), 5 * 3 * 4));

    rztest::FirstErrorBuffer errors;
    qoImage empty;
    // An image with no dots fails with the same error text that alloc(0) gives below.
    EXPECT_FALSE(empty.write_png(&out));
    EXPECT_EQ(errors.text(), "** qoMEM-z **");
    qoDesc reader;
    const uint8_t byte = 0;
    // A one-byte memory reader cannot take writes, so write_png fails.
    ASSERT_TRUE(reader.set_memory_r(&byte, 1));
    EXPECT_FALSE(img.write_png(&reader)) << "a handle that takes no writes";
    EXPECT_FALSE(img.write_png(nullptr));
}

// ---- blits --------------------------------------------------------------------------------

TEST(ImageBlit, ClipsToTheDestinationAndDrawsByMode) {
    // Worked numbers: add scales 255, 255, 100 by 128 / 255 to 128, 128, 50 and adds them to 0,
    // 100, 200, giving 128, 228, 250 with 255 as the most. Alpha 128 over the background gives
    // 128, (100 × 127) / 255 ≈ 50 and (100 × 128 + 200 × 127) / 255 ≈ 150. In each case the
    // background's alpha 77 stays.
    const uint32_t bg = dot(0, 100, 200, 77);
    struct {
        const char* name;
        uint32_t src_dot;
        int mode;
        uint32_t want;
    } modes[] = {
        {"copy", dot(1, 2, 3, 0), 0, dot(1, 2, 3, 0)},
        {"keyed draws opaque dots", dot(1, 2, 3, 9), 1, dot(1, 2, 3, 9)},
        {"keyed skips alpha 0", dot(1, 2, 3, 0), 1, bg},
        {"add scales by alpha and saturates", dot(255, 255, 100, 128), 2, dot(128, 228, 250, 77)},
        {"alpha 128 over 0 with 255 gives 128", dot(255, 0, 100, 128), 3, dot(128, 50, 150, 77)},
        {"alpha 255 copies", dot(5, 6, 7, 255), 3, dot(5, 6, 7, 255)},
        {"alpha 0 leaves the dot", dot(5, 6, 7, 0), 3, bg},
        {"other modes draw nothing", dot(5, 6, 7, 255), 4, bg},
    };
    for (const auto& c : modes) {
        SCOPED_TRACE(c.name);
        qoImage src, dst;
        ASSERT_TRUE(src.create(2, 2));
        ASSERT_TRUE(dst.create(3, 3));
        for (int k = 0; k < 4; k++)
            src.get_dots()[k] = c.src_dot;
        ASSERT_TRUE(dst.fill_rect({0, 0, 3, 3}, bg));
        const int32_t stamp = dst.get_stamp();
        // A 2 × 2 block at (1, 1) fills the 3 × 3 destination exactly to its bottom-right corner.
        ASSERT_TRUE(dst.blit(&src, {0, 0, 2, 2}, 1, 1, c.mode));
        // Every mode takes a new stamp, even mode 4, which draws nothing.
        EXPECT_NE(dst.get_stamp(), stamp);
        EXPECT_EQ(at(dst, 1, 1), c.want);
        EXPECT_EQ(at(dst, 2, 2), c.want);
        EXPECT_EQ(at(dst, 0, 0), bg);
    }
}

TEST(ImageBlit, NegativePlacesDrawTheFarPartOfTheSource) {
    qoImage src;
    ASSERT_TRUE(src.create(10, 10));
    for (int j = 0; j < 10; j++)
        for (int i = 0; i < 10; i++)
            src.get_dots()[j * 10 + i] = place(i, j);
    struct {
        int x, y;
        qoRect rect;
        int want_w, want_h; // dots written from (0, 0)
        int src_i, src_j;   // the source dot that lands at (0, 0)
    } cases[] = {
        {-3, 0, {0, 0, 10, 10}, 7, 10, 3, 0}, {0, -3, {0, 0, 10, 10}, 10, 7, 0, 3},
        {-3, -3, {0, 0, 10, 10}, 7, 7, 3, 3}, {-2, 0, {4, 5, 10, 8}, 4, 3, 6, 5},
        {6, 6, {0, 0, 10, 10}, 6, 6, 0, 0}, // pulled in at the right and bottom (from 6, 6)
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        qoImage dst;
        ASSERT_TRUE(dst.create(12, 12));
        ASSERT_TRUE(dst.blit(&src, c.rect, c.x, c.y, 0));
        // Where the first drawn dot lands: a negative place is clipped to 0.
        const int ox = c.x < 0 ? 0 : c.x, oy = c.y < 0 ? 0 : c.y;
        EXPECT_EQ(at(dst, ox, oy), place(c.src_i, c.src_j));
        EXPECT_EQ(at(dst, ox + c.want_w - 1, oy + c.want_h - 1),
                  place(c.src_i + c.want_w - 1, c.src_j + c.want_h - 1));
        // The check is skipped when the drawn part reaches the destination's edge.
        if (ox + c.want_w < 12) {
            EXPECT_EQ(at(dst, ox + c.want_w, oy), 0u) << "nothing right of the drawn part";
        }
        if (oy + c.want_h < 12) {
            EXPECT_EQ(at(dst, ox, oy + c.want_h), 0u) << "nothing below it";
        }
    }
}

TEST(ImageBlit, RefusesRectanglesOutsideTheSourceAndEmptyResults) {
    qoImage src, dst;
    ASSERT_TRUE(src.create(4, 4));
    ASSERT_TRUE(dst.create(8, 8));
    struct {
        const char* name;
        qoRect rect;
        int x, y;
        bool ok;
    } cases[] = {
        {"whole source", {0, 0, 4, 4}, 0, 0, true},
        {"right edge past the source", {2, 0, 6, 4}, 0, 0, false},
        {"bottom past the source", {0, 1, 4, 5}, 0, 0, false},
        {"left before the source", {-1, 0, 3, 4}, 0, 0, false},
        {"top before the source", {0, -2, 4, 2}, 1, 1, false},
        {"too big, but cut inside by the destination", {0, 0, 100, 100}, 4, 4, true},
        {"left before the source, moved in by a negative x", {-2, 0, 4, 4}, -2, 0, true},
        {"x at the width", {0, 0, 4, 4}, 8, 0, false},
        {"y at the height", {0, 0, 4, 4}, 0, 8, false},
        {"empty rectangle", {2, 2, 2, 4}, 0, 0, false},
        {"reversed rectangle", {3, 0, 1, 4}, 0, 0, false},
        {"moved entirely away", {0, 0, 4, 4}, -4, 0, false},
        {"far negative place", {0, 0, 4, 4}, INT_MIN, INT_MIN, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dst.blit(&src, c.rect, c.x, c.y, 0), c.ok) << c.name;
    }
    qoImage empty;
    // An empty source, an empty destination and a null source are all refused.
    EXPECT_FALSE(dst.blit(&empty, {0, 0, 1, 1}, 0, 0, 0));
    EXPECT_FALSE(empty.blit(&src, {0, 0, 1, 1}, 0, 0, 0));
    EXPECT_FALSE(dst.blit(nullptr, {0, 0, 1, 1}, 0, 0, 0));
}

TEST(ImageBlit, OntoItselfReadsEveryDotBeforeItIsOverwritten) {
    // With truncating division the offsets are 1 → (2, 1), −1 → (0, 1), 5 → (2, 3) and −5 → (0,
    // −1), covering moves in each direction including overlap.
    for (int shift : {1, -1, 5, -5}) {
        SCOPED_TRACE(shift);
        qoImage img, want;
        ASSERT_TRUE(img.create(6, 6));
        for (int j = 0; j < 6; j++)
            for (int i = 0; i < 6; i++)
                img.get_dots()[j * 6 + i] = place(i, j);
        // want starts as a separate copy of img, to get the same move drawn from a source that is
        // not overwritten.
        ASSERT_TRUE(want.copy_from(&img));
        // The same move drawn from a separate copy.
        qoImage copy;
        ASSERT_TRUE(copy.create(6, 6));
        ASSERT_TRUE(copy.blit(&img, {0, 0, 6, 6}, 0, 0, 0));
        for (int mode : {0, 1}) {
            // The same 4 × 4 block is drawn onto want from the separate copy and onto img from
            // itself; the two must end up equal.
            ASSERT_TRUE(want.blit(&copy, {1, 1, 5, 5}, 1 + shift % 2, 1 + shift / 2, mode));
            ASSERT_TRUE(img.blit(&img, {1, 1, 5, 5}, 1 + shift % 2, 1 + shift / 2, mode));
            ASSERT_EQ(0, std::memcmp(img.get_dots(), want.get_dots(), 6 * 6 * 4)) << "mode " << mode;
            // Refreshes copy to img's new state before the next mode, since img and want have
            // changed.
            ASSERT_TRUE(copy.blit(&img, {0, 0, 6, 6}, 0, 0, 0));
        }
    }
}

// ---- the rest of the image ----------------------------------------------------------------

TEST(Image, CreateRefusesSidesThatAreNotPositiveOrTooLarge) {
    struct {
        int w, h;
        bool ok;
    } cases[] = {{1, 1, true},        {0, 5, false},      {5, 0, false},        {-1, 5, false},
                 {5, -7, false},      {1000, 700, true},  {65536, 8192, false}, {46341, 46341, false},
                 {INT_MAX, 1, false}, {1, INT_MAX, false}};
    for (const auto& c : cases) {
        qoImage img;
        EXPECT_EQ(img.create(c.w, c.h), c.ok) << c.w << "x" << c.h;
        EXPECT_EQ(img.is_ready(), c.ok);
        int w = 0, h = 0;
        EXPECT_EQ(img.get_size(&w, &h), c.ok);
        if (c.ok) {
            EXPECT_EQ(w, c.w);
            EXPECT_EQ(img.get_stride(), c.w * 4);
            // A new image's last dot is zero, so dots start cleared.
            EXPECT_EQ(img.get_dots()[static_cast<size_t>(c.w) * c.h - 1], 0u);
        } else {
            // A failed create leaves a stride of 0.
            EXPECT_EQ(img.get_stride(), 0);
        }
    }
}

TEST(Image, EveryChangeTakesANewStampAndCopiesFollowThem) {
    qoImage a;
    // A new image's stamp is 0, which no change ever takes.
    EXPECT_EQ(a.get_stamp(), 0) << "a new image";
    ASSERT_TRUE(a.create(4, 4));
    std::vector<int32_t> stamps = {a.get_stamp()};
    a.touch();
    stamps.push_back(a.get_stamp());
    ASSERT_TRUE(a.clear());
    stamps.push_back(a.get_stamp());
    // The rectangle is clipped to the image: columns 0 and 1 of every row.
    ASSERT_TRUE(a.fill_rect({-5, -5, 2, 99}, dot(1, 2, 3, 4)));
    stamps.push_back(a.get_stamp());
    for (size_t i = 0; i < stamps.size(); i++) {
        EXPECT_NE(stamps[i], 0);
        for (size_t k = 0; k < i; k++)
            EXPECT_NE(stamps[i], stamps[k]);
    }
    EXPECT_EQ(at(a, 1, 3), dot(1, 2, 3, 4));
    EXPECT_EQ(at(a, 2, 0), 0u) << "the rectangle's right edge is outside it";

    ASSERT_TRUE(a.set_name(u"sheet"));
    qoImage b;
    ASSERT_TRUE(b.copy_from(&a)) << "a new image's stamp 0 never matches";
    // A copy also takes the source's stamp, which is how a later copy_from can tell nothing
    // changed.
    EXPECT_EQ(b.get_stamp(), a.get_stamp());
    EXPECT_EQ(at(b, 0, 0), dot(1, 2, 3, 4));
    const char16_t* name = nullptr;
    ASSERT_TRUE(b.get_name(&name));
    EXPECT_EQ(std::u16string(name), u"sheet");

    b.get_dots()[0] = 0;
    ASSERT_TRUE(b.copy_from(&a));
    // Equal stamps make copy_from skip the dots, so the changed dot stays 0.
    EXPECT_EQ(at(b, 0, 0), 0u) << "same stamp: nothing to copy";
    a.touch();
    ASSERT_TRUE(b.copy_from(&a));
    EXPECT_EQ(at(b, 0, 0), dot(1, 2, 3, 4)) << "a changed source is copied again";
    EXPECT_FALSE(b.copy_from(nullptr));
    EXPECT_TRUE(b.copy_from(&b));

    const int32_t before = a.get_stamp();
    // Release also takes a new stamp, so a copy made earlier no longer matches.
    a.release();
    EXPECT_NE(a.get_stamp(), before);
    EXPECT_FALSE(a.is_ready());
    EXPECT_FALSE(a.get_name(&name));
    EXPECT_FALSE(a.clear());
    EXPECT_FALSE(a.fill_rect({0, 0, 1, 1}, 0));
}

TEST(ImageScale, WholeFactorsRepeatAndHalfTakesEverySecondDot) {
    struct {
        int w, h;
        float factor;
        bool ok;
        int ow, oh;
    } cases[] = {
        {5, 3, 0.5f, true, 2, 1},   {4, 4, 0.5f, true, 2, 2},      {3, 2, 2.0f, true, 6, 4},
        {3, 2, 1.0f, true, 3, 2},   {2, 1, 3.0f, true, 6, 3},      {3, 2, 1.5f, false, 0, 0},
        {3, 2, 0.25f, false, 0, 0}, {3, 2, 0.0f, false, 0, 0},     {3, 2, -2.0f, false, 0, 0},
        {3, 2, NAN, false, 0, 0},   {3, 2, INFINITY, false, 0, 0}, {40000, 40000, 2.0f, false, 0, 0},
        {3, 2, 1e30f, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " by " << c.factor);
        int ow = -1, oh = -1;
        ASSERT_EQ(qoImage_scaled_size(c.w, c.h, c.factor, &ow, &oh), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(ow, c.ow);
        EXPECT_EQ(oh, c.oh);
        std::vector<uint32_t> src(static_cast<size_t>(c.w) * c.h);
        for (int j = 0; j < c.h; j++)
            for (int i = 0; i < c.w; i++)
                src[static_cast<size_t>(j) * c.w + i] = place(i, j);
        // One guard dot behind the block: nothing may be written past int(w × f) × int(h × f).
        std::vector<uint32_t> dst(static_cast<size_t>(ow) * oh + 1, 0xDEADBEEF);
        ASSERT_TRUE(qoImage_scale_dots(dst.data(), src.data(), c.w, c.h, c.factor));
        EXPECT_EQ(dst.back(), 0xDEADBEEF);
        for (int j = 0; j < oh; j++)
            for (int i = 0; i < ow; i++) {
                // Half takes every second dot; a whole factor f repeats each dot f times, so with
                // 3 × 2 by 2, dot (5, 3) comes from (2, 1).
                const int si = c.factor < 1 ? 2 * i : i / static_cast<int>(c.factor);
                const int sj = c.factor < 1 ? 2 * j : j / static_cast<int>(c.factor);
                ASSERT_EQ(dst[static_cast<size_t>(j) * ow + i], place(si, sj)) << i << "," << j;
            }
    }
    // Null blocks are refused.
    EXPECT_FALSE(qoImage_scale_dots(nullptr, nullptr, 2, 2, 2.0f));
}

TEST(ImageScale, ScaleReplacesTheDotsAndEmptyResultsAreRefused) {
    rztest::FirstErrorBuffer errors;
    qoImage img;
    ASSERT_TRUE(img.create(3, 5));
    for (int k = 0; k < 15; k++)
        img.get_dots()[k] = place(k % 3, k / 3);
    const int32_t stamp = img.get_stamp();
    // 3 × 5 by 2 gives 6 × 10 with a stride of 24 bytes; dot (5, 9) comes from (2, 4).
    ASSERT_TRUE(img.scale(2.0f));
    int w = 0, h = 0;
    ASSERT_TRUE(img.get_size(&w, &h));
    EXPECT_EQ(w, 6);
    EXPECT_EQ(h, 10);
    EXPECT_EQ(img.get_stride(), 24);
    EXPECT_NE(img.get_stamp(), stamp);
    EXPECT_EQ(at(img, 5, 9), place(2, 4));
    // Halving takes dot (4, 8) for (2, 4), which the doubling made a copy of (2, 4).
    ASSERT_TRUE(img.scale(0.5f));
    ASSERT_TRUE(img.get_size(&w, &h));
    EXPECT_EQ(w, 3);
    EXPECT_EQ(at(img, 2, 4), place(2, 4));
    EXPECT_FALSE(img.scale(1.5f));

    qoImage dot1;
    ASSERT_TRUE(dot1.create(1, 1));
    uint32_t* block = nullptr;
    // 1 × 1 at 0.5 truncates to 0 × 0, which is refused with the empty-size error and leaves the
    // block pointer null.
    EXPECT_FALSE(dot1.make_scaled(&block, &w, &h, 0.5f));
    EXPECT_EQ(errors.text(), "** qoMEM-z **");
    EXPECT_EQ(block, nullptr);
}

TEST(ImagePalette, AllocSetFindAndCopy) {
    rztest::FirstErrorBuffer errors;
    qoPalette p;
    // An unallocated palette cannot take a colour.
    EXPECT_EQ(p.find_or_add(dot(1, 1, 1, 255)), -1) << "no colours yet";
    EXPECT_FALSE(p.alloc(0));
    EXPECT_EQ(errors.text(), "** qoMEM-z **");
    ASSERT_TRUE(p.alloc(3));
    EXPECT_EQ(p.get_count(), 0);
    EXPECT_FALSE(p.set_alpha(0, 9)) << "only used entries take an alpha";
    ASSERT_TRUE(p.set_rgb(1, 10, 20, 30));
    EXPECT_EQ(p.get_count(), 2) << "the used count grows to the index";
    // Index 3 is the capacity, one past the last slot; −1 is before the first.
    EXPECT_FALSE(p.set_rgb(3, 1, 1, 1));
    EXPECT_FALSE(p.set_rgb(-1, 1, 1, 1));
    ASSERT_TRUE(p.set_alpha(1, 99));
    uint32_t c = 0;
    ASSERT_TRUE(p.get_color(1, &c));
    // The alpha set afterwards replaces the 255 that set_rgb gives.
    EXPECT_EQ(c, dot(10, 20, 30, 99));
    ASSERT_TRUE(p.get_color(0, nullptr));
    // Index 2 is past the 2 used entries.
    EXPECT_FALSE(p.get_color(2, &c));
    // An exact match is found at its index; a new colour takes the next free slot; with all 3
    // slots used, -1 is returned.
    EXPECT_EQ(p.find_or_add(dot(10, 20, 30, 99)), 1);
    EXPECT_EQ(p.find_or_add(dot(7, 7, 7, 7)), 2);
    EXPECT_EQ(p.find_or_add(dot(8, 8, 8, 8)), -1) << "full";

    // A smaller request than the capacity succeeds but zeroes every entry, alpha included.
    ASSERT_TRUE(p.alloc(2)) << "the capacity already holds 2";
    EXPECT_EQ(p.get_count(), 3) << "the used count stays";
    ASSERT_TRUE(p.get_color(1, &c));
    EXPECT_EQ(c, 0u) << "every entry zeroed";

    qoPalette q, none;
    ASSERT_TRUE(p.set_rgb(2, 5, 5, 5));
    // Copying from an unallocated palette fails; copying a palette onto itself succeeds.
    EXPECT_FALSE(q.copy(&none));
    ASSERT_TRUE(q.copy(&p));
    EXPECT_EQ(q.get_count(), 3);
    ASSERT_TRUE(q.get_color(2, &c));
    EXPECT_EQ(c, dot(5, 5, 5, 255));
    EXPECT_TRUE(q.copy(&q));
    q.release();
    EXPECT_EQ(q.get_count(), 0);
}

} // namespace
