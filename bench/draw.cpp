// The drawer's frame at the size of a large main window: background tiles over the whole client,
// 1500 16 × 16 sprites with transparent dots, 100 translucent fills and 100 four-digit numbers,
// presented to an offscreen target; and 150 names of 16 Shift-JIS characters rendered into a
// glyph surface, as the composer does when its unit and voice names change.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "framework/platform/qt/draw_image.h"
#include "framework/platform/qt/qt_app.h"
#include "framework/ui/digits.h"
#include "framework/ui/dxdraw.h"
#include "framework/ui/glyph.h"

namespace {

// These two sizes set the offscreen target, the view set each frame, and the bounds that keep
// every sprite, fill and number inside the client.
constexpr int width = 1280, height = 800;
constexpr int sheet = 2;

// A 512 × 512 sheet: an opaque 192 × 16 track at (256, 448), 16 × 16 sprites with a
// transparent ring at (0, 0), digits at row 96.
std::vector<uint32_t> sheet_dots() {
    // Every pixel starts at zero, including the top byte that the opaque colours set to 0xFF, so
    // any pixel no rule below writes stays clear.
    std::vector<uint32_t> d(512 * 512, 0);
    for (int y = 0; y < 512; y++)
        for (int x = 0; x < 512; x++) {
            uint32_t c = 0;
            if (y >= 448 && y < 464 && x >= 256 && x < 448) c = 0xFF403830u;
            // The sprite row is 16 cells across the first 256 columns. A pixel is opaque only
            // where both x & 15 and y fall in 3..12, which leaves a three-pixel clear border; for
            // example, x = 20 gives x & 15 = 4, which is inside. Adding x gives each column its
            // own colour.
            if (y < 16 && x < 256 && ((x & 15) > 2 && (x & 15) < 13 && y > 2 && y < 13)) c = 0xFF10C0E0u + x;
            // The digit strip is 8 rows by 96 columns, lit where x + y is odd, so half of it is
            // clear.
            if (y >= 96 && y < 104 && x < 96 && ((x + y) & 1)) c = 0xFFF0F0F0u;
            d[static_cast<size_t>(y) * 512 + x] = c;
        }
    return d;
}

void BM_Frame1280x800(benchmark::State& state) {
    rzpDrawTarget* target = rzpOffscreenTarget_create(width, height);
    qowDxDraw draw(nullptr);
    draw.init(target);
    draw.create_blank_surface(512, 512, 0, sheet);
    const std::vector<uint32_t> dots = sheet_dots();
    draw.write_texels(sheet, dots.data(), 512, 512);
    // Binds the drawer and the sheet for digits_put_int; they are unbound with a null drawer
    // before release.
    digits_bind(&draw, sheet);
    // Covers exactly the opaque block that sheet_dots writes at rows 448..463.
    const qoFRect track{256, 448, 448, 464};
    for (auto _ : state) {
        draw.set_view(0, 0, width, height, 0, 0);
        draw.begin_frame();
        // 800 / 16 = 50 strips, each the full client width, cover the whole background.
        for (int y = 0; y < height; y += 16) {
            const qoFRect row{0, static_cast<float>(y), width, static_cast<float>(y + 16)};
            tile_put_horizontal(&row, &track, 1, y, sheet);
        }
        for (int i = 0; i < 1500; i++) {
            // Taking the value modulo 1264 keeps x at most 1263, so a 16-wide sprite ends before
            // column 1280; for example, i = 40 gives 1480 % 1264 = 216.
            const float x = static_cast<float>((i * 37) % (width - 16));
            const float y = static_cast<float>((i * 53) % (height - 16));
            const qoFRect src{static_cast<float>((i % 16) * 16), 0, static_cast<float>((i % 16) * 16 + 16),
                              16};
            draw.put_in_view(x, y, &src, sheet);
        }
        for (int i = 0; i < 100; i++) {
            // Taking the value modulo 1216 keeps each 64-wide fill inside the width. Its top byte
            // is 0x80, where the sheet's opaque pixels use 0xFF.
            const float x = static_cast<float>((i * 97) % (width - 64));
            const float y = static_cast<float>((i * 61) % (height - 16));
            const qoFRect r{x, y, x + 64, y + 16};
            draw.fill_rect_in_view(&r, 0x80204060u);
        }
        // 1000 + i * 89 runs from 1000 to 9811 at i = 99, so every number has the four digits
        // asked for.
        for (int i = 0; i < 100; i++)
            digits_put_int(static_cast<float>((i * 113) % (width - 32)),
                           static_cast<float>((i * 29) % (height - 8)), 1000 + i * 89, 4);
        draw.end_frame();
    }
    digits_bind(nullptr, 0);
    draw.release();
    rzpOffscreenTarget_destroy(target);
}
BENCHMARK(BM_Frame1280x800)->Unit(benchmark::kMillisecond);

// 16 characters each: kanji, hiragana, katakana, half-width kana and ASCII mixed.
std::vector<std::string> names() {
    const char* parts[] = {"\x89\xb9\x90\x46",
                           "\x83\x73\x83\x41\x83\x6d",
                           "\x82\xa0\x82\xa2\x82\xa4",
                           "\xb1\xb2\xb3",
                           "Bass",
                           "\x8a\xbf\x8e\x9a",
                           "Lead",
                           "\x83\x68\x83\x89\x83\x80"};
    std::vector<std::string> out;
    for (int i = 0; i < 150; i++) {
        std::string n;
        int chars = 0;
        // Because k starts at i, name i opens with part i % 8. Parts are appended until 16
        // characters are taken, and the last part is cut short.
        for (int k = i; chars < 16; k++) {
            const std::string p = parts[k % 8];
            for (size_t j = 0; j < p.size() && chars < 16;) {
                const unsigned char b = static_cast<unsigned char>(p[j]);
                // In Shift-JIS, the lead bytes 0x81–0x9F and 0xE0–0xFC begin two-byte characters,
                // so these count as one character and are never split. Single bytes count as one
                // each.
                const size_t len = ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) ? 2 : 1;
                n += p.substr(j, len);
                j += len;
                chars++;
            }
        }
        out.push_back(n);
    }
    return out;
}

// cold: each pass makes the font again, so no character has been rasterised before it.
void glyph_names(benchmark::State& state, bool cold) {
    // These are static so the pointers given to rzp_qt_start stay valid after this call and across
    // both benchmarks.
    static char arg0[] = "bench_draw";
    static char* argv[] = {arg0, nullptr};
    static int argc = 1;
    if (!rzp_qt_start(&argc, argv)) {
        state.SkipWithError("no Qt");
        return;
    }
    rzpDrawTarget* target = rzpOffscreenTarget_create(64, 64);
    qowDxDraw draw(nullptr);
    draw.init(target);
    // 256 × 2400 holds 150 lines of 16 pixels, matching the line rectangles below.
    draw.create_blank_surface(256, 2400, 0, 30);
    qowGlyphFontDesc desc;
    desc.cell_width = desc.cell_height = 32;
    desc.mode = 1;
    const char16_t face[] = u"MS Gothic";
    // sizeof includes the terminating zero, so the face is copied with its terminator.
    for (size_t i = 0; i < sizeof face / sizeof face[0]; i++)
        desc.face[i] = face[i];
    desc.height = 12;
    desc.colour = 0xFFFFFFFFu;
    if (!draw.create_glyph_surface(30, &desc, 4096, false)) {
        state.SkipWithError("no glyph font");
        return;
    }
    const std::vector<std::string> list = names();
    int64_t glyphs = 0;
    for (auto _ : state) {
        if (cold) draw.set_glyph_font(30, u"MS Gothic", 12, false);
        // Clearing the pixels and the cells makes each pass lay out the names from empty, so
        // cell_count below counts one pass.
        draw.clear_surface(30);
        draw.reset_glyph_cells(30);
        for (int i = 0; i < 150; i++) {
            const qoFRect line{0, static_cast<float>(i * 16), 256, static_cast<float>(i * 16 + 16)};
            draw.put_text(30, list[static_cast<size_t>(i)].c_str(), &line, 1.0f);
        }
        glyphs += draw.get_surface(30)->cell_count;
    }
    // kAvgIterations divides the summed count by the iterations, which reports cells per pass.
    state.counters["glyphs"] =
        benchmark::Counter(static_cast<double>(glyphs), benchmark::Counter::kAvgIterations);
    draw.release();
    rzpOffscreenTarget_destroy(target);
}
void BM_GlyphNames150(benchmark::State& state) {
    glyph_names(state, false);
}
void BM_GlyphNames150Cold(benchmark::State& state) {
    glyph_names(state, true);
}
BENCHMARK(BM_GlyphNames150)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlyphNames150Cold)->Unit(benchmark::kMillisecond);

} // namespace
