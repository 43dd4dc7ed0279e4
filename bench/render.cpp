// Rendering whole songs: a dense generated song (50 units all sounding two-voice woices, 4
// delays, 2 overdrives) and a light one (8 units), 44100 Hz stereo in 0.1 s buffers, through
// the service (with and without the wide vector kernels) and through the step-by-step
// reference; and one frame per call, as the WAV build renders. Items are output frames: items_per_second /
// 44100 is the speed against real time.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/service.h"
#include "engine/unit_render.h"
#include "memstream.h"
#include "render_reference.h"
#include "song_generator.h"

namespace {

std::unique_ptr<rznaService> song(bool dense, int channels = 2, int sps = 44100) {
    rztest::SongOptions o;
    o.seed = dense ? 300 : 2000;
    o.dense = dense;
    o.units = dense ? 50 : 8;
    o.delays = dense ? 4 : 1;
    o.overdrives = dense ? 2 : 1;
    o.measures = 16;
    o.ogg = false;
    const std::vector<uint8_t> bytes = rztest::generate_song(o);
    auto s = std::make_unique<rznaService>(RZ_MEM_CALLBACKS);
    rztest::MemStream st(bytes);
    if (s->init() != rznaOK || s->read_project(&st) != rznaOK || !s->set_quality(channels, sps) ||
        s->tones_ready() != rznaOK)
        return nullptr;
    return s;
}

void render_song(benchmark::State& state, bool dense, int buffer_frames) {
    auto s = song(dense);
    if (!s) {
        state.SkipWithError("song");
        return;
    }
    rznaRenderPreparation p;
    p.flags = rznaRENDER_FLAG_LOOP;
    s->prepare_render(&p);
    std::vector<int16_t> buffer(static_cast<size_t>(buffer_frames) * 2);
    int64_t frames = 0;
    for (auto _ : state) {
        s->render(buffer.data(), buffer_frames * 4);
        benchmark::DoNotOptimize(buffer.data());
        frames += buffer_frames;
    }
    state.SetItemsProcessed(frames);
    state.counters["x_real_time"] =
        benchmark::Counter(static_cast<double>(frames) / 44100.0, benchmark::Counter::kIsRate);
}

void BM_DenseSong(benchmark::State& state) {
    render_song(state, true, 4410);
}
void BM_LightSong(benchmark::State& state) {
    render_song(state, false, 4410);
}
void BM_DenseSongOneFramePerCall(benchmark::State& state) {
    render_song(state, true, 1);
}

void BM_DenseSongReference(benchmark::State& state) {
    auto s = song(true);
    rztest::RenderReference ref(*s);
    rznaRenderPreparation p;
    p.flags = rznaRENDER_FLAG_LOOP;
    ref.prepare(&p);
    std::vector<int16_t> buffer(4410 * 2);
    int64_t frames = 0;
    for (auto _ : state) {
        ref.render(buffer.data(), 4410 * 4);
        benchmark::DoNotOptimize(buffer.data());
        frames += 4410;
    }
    state.SetItemsProcessed(frames);
    state.counters["x_real_time"] =
        benchmark::Counter(static_cast<double>(frames) / 44100.0, benchmark::Counter::kIsRate);
}

BENCHMARK(BM_DenseSong)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LightSong)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DenseSongOneFramePerCall)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DenseSongReference)->Unit(benchmark::kMillisecond);

} // namespace
