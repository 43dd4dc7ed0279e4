// Preparing a sampled voice: every PCM voice is converted to 16-bit stereo 44100 Hz when a
// song's voices are made ready, so these passes decide how long loading a song takes.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "engine/pulse_pcm.h"

namespace {

void fill(rznaPulse_PCM& p, int channels, int sps, int bits, int frames) {
    p.create(channels, sps, bits, frames);
    uint8_t* b = p.get_buffer_writable();
    uint32_t x = 1;
    for (int i = 0; i < p.get_buffer_size(); i++) {
        x = x * 1664525u + 1013904223u;
        b[i] = static_cast<uint8_t>(x >> 24);
    }
}

// One second of sound in the given format, converted to the prepared form.
void BM_ConvertToPrepared(benchmark::State& state) {
    const int channels = static_cast<int>(state.range(0));
    const int bits = static_cast<int>(state.range(1));
    const int sps = static_cast<int>(state.range(2));
    rznaPulse_PCM src(nullptr, nullptr, nullptr, nullptr);
    fill(src, channels, sps, bits, sps);
    rznaPulse_PCM work(nullptr, nullptr, nullptr, nullptr);
    for (auto _ : state) {
        work.copy_from(&src);
        benchmark::DoNotOptimize(work.convert(2, 44100, 16));
    }
    state.SetItemsProcessed(state.iterations() * sps);
}
BENCHMARK(BM_ConvertToPrepared)
    ->Args({1, 8, 22050})
    ->Args({1, 16, 11025})
    ->Args({2, 16, 48000})
    ->Args({2, 16, 44100});

void BM_ScaleVolume(benchmark::State& state) {
    rznaPulse_PCM p(nullptr, nullptr, nullptr, nullptr);
    fill(p, 2, 44100, 16, 44100);
    for (auto _ : state)
        benchmark::DoNotOptimize(p.scale_volume(0.999f));
    state.SetItemsProcessed(state.iterations() * 44100);
}
BENCHMARK(BM_ScaleVolume);

} // namespace
