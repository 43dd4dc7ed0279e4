// The framework's readers on their hot paths: an image sheet read from PNG (the drawer reads
// every sheet at start-up), a words table loaded (the composer's menu words), and the PCM play
// sampler rendering one 0.1 s buffer with a rate change.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/base/desc.h"
#include "framework/media/image.h"
#include "framework/media/play_pcm.h"
#include "framework/media/text_table.h"

namespace {

std::vector<uint8_t> png_of(const qoImage& img) {
    char* buf = nullptr;
    size_t len = 0;
    FILE* f = open_memstream(&buf, &len);
    qoDesc out;
    out.set_file_w(f);
    img.write_png(&out);
    out.close();
    std::vector<uint8_t> v(buf, buf + len);
    std::free(buf);
    return v;
}

// A 1024 × 1024 interface sheet as the sheet generator draws them: cells of 16 to 64 dots
// with flat backgrounds and borders, shapes of glyphs and buttons inside, every third cell on a
// transparent ground, and a band of gradients; alpha 0 or 255.
const std::vector<uint8_t>& sheet_png() {
    static const std::vector<uint8_t> bytes = [] {
        qoImage img;
        img.create(1024, 1024);
        uint32_t* d = img.get_dots();
        uint32_t seed = 12345;
        auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
        for (int cy = 0, row = 0; cy < 1024; row++) {
            const int ch = 16 << (row % 3);
            for (int cx = 0, cell = 0; cx < 1024; cell++) {
                const int cw = 16 << ((row + cell) % 3);
                const uint32_t ground = (cell + row) % 3 == 0 ? 0u : (next() >> 8) | 0xFF000000u;
                const uint32_t ink = (next() >> 8) | 0xFF000000u;
                for (int j = cy; j < cy + ch && j < 1024; j++)
                    for (int i = cx; i < cx + cw && i < 1024; i++) {
                        const int u = i - cx, v = j - cy;
                        const bool border = u == 0 || v == 0 || u == cw - 1 || v == ch - 1;
                        const bool shape =
                            ((u * 7 + v * 3 + cell) % 11) < 3 && u > 2 && v > 2 && u < cw - 3 && v < ch - 3;
                        d[j * 1024 + i] = border || shape ? ink : ground;
                    }
                cx += cw;
            }
            cy += ch;
        }
        for (int j = 960; j < 1024; j++)
            for (int i = 0; i < 1024; i++)
                d[j * 1024 + i] =
                    0xFF000000u | static_cast<uint32_t>(i / 4) | (static_cast<uint32_t>(j * 4 & 255) << 8);
        return png_of(img);
    }();
    return bytes;
}

// The worst case, not a sheet: every dot a different colour and alpha, so zlib has nothing
// to repeat.
const std::vector<uint8_t>& noise_png() {
    static const std::vector<uint8_t> bytes = [] {
        qoImage img;
        img.create(1024, 1024);
        uint32_t* d = img.get_dots();
        uint32_t seed = 12345;
        for (int k = 0; k < 1024 * 1024; k++) {
            seed = seed * 1664525u + 1013904223u;
            d[k] = seed;
        }
        return png_of(img);
    }();
    return bytes;
}

void read_png_loop(benchmark::State& state, const std::vector<uint8_t>& png) {
    for (auto _ : state) {
        qoDesc d;
        d.set_memory_r(png.data(), static_cast<int>(png.size()));
        qoImage img;
        if (!img.read_png(&d, 0, 0, nullptr)) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(img.get_dots());
    }
    state.SetLabel(std::to_string(png.size() / 1024) + " KB file");
}

void BM_ReadPngSheet(benchmark::State& state) {
    read_png_loop(state, sheet_png());
}
BENCHMARK(BM_ReadPngSheet)->Unit(benchmark::kMillisecond);

void BM_ReadPngNoise(benchmark::State& state) {
    read_png_loop(state, noise_png());
}
BENCHMARK(BM_ReadPngNoise)->Unit(benchmark::kMillisecond);

// About 100 KB of words lines: a key, a quoted translation with a comma, a comment now and then.
const std::string& words_text() {
    static const std::string text = [] {
        std::string s;
        char line[160];
        for (int i = 0; s.size() < 100 * 1024; i++) {
            if (i % 50 == 0) {
                std::snprintf(line, sizeof line, "// section %d\r\n", i / 50);
            } else {
                std::snprintf(line, sizeof line,
                              "*-menu-item-%05d ; \"Translated text %d, \\\"quoted\\\" \xE6\x96\x87\" \r\n",
                              i, i);
            }
            s += line;
        }
        return s;
    }();
    return text;
}

void BM_LoadWordsTable(benchmark::State& state) {
    const std::string& text = words_text();
    for (auto _ : state) {
        qoDesc d;
        d.set_memory_r(text.data(), static_cast<int>(text.size()));
        qoTextTable t(';', '"', '"', '\\');
        if (!t.load(&d, true)) state.SkipWithError("load failed");
        int rows = 0;
        t.get_row_count(&rows);
        benchmark::DoNotOptimize(rows);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_LoadWordsTable)->Unit(benchmark::kMillisecond);

// 4410 frames (0.1 s at 44100 Hz): a 44100 Hz sound rendered at 48000 Hz, looping; args pick
// the source and output channels.
void BM_RenderRateChange(benchmark::State& state) {
    const int src_ch = static_cast<int>(state.range(0));
    const int out_ch = static_cast<int>(state.range(1));
    std::vector<int16_t> samples(static_cast<size_t>(44100) * 5 * src_ch);
    for (size_t k = 0; k < samples.size(); k++)
        samples[k] = static_cast<int16_t>((k * 2654435761u) >> 16);
    qoPlayPCM p;
    p.init();
    p.set_pcm(src_ch, 44100, samples.data(), 44100 * 5);
    p.set_loop(0, 0, 0, 44100 * 5);
    p.set_output_format(out_ch, 48000);
    p.start(0, true);
    std::vector<int16_t> out(4410 * 2);
    for (auto _ : state) {
        benchmark::DoNotOptimize(p.render(out.data(), 4410));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RenderRateChange)->Args({1, 2})->Args({2, 2})->Args({2, 1})->Unit(benchmark::kMicrosecond);

} // namespace
