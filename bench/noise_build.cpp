// The noise build, the hot path of every noise voice: the largest design the designer can
// make (4 layers, 3 envelope points each, all 12 oscillators on, table and random waves,
// 480000 samples), at the service's quality and at the others the designer offers.
#include <benchmark/benchmark.h>

#include "engine/pulse_noise_builder.h"

namespace {

void largest_design(rznaPulse_Noise* n, bool spread) {
    n->allocate(4, 3);
    n->set_sample_num(480000);
    const int types[4][3] = {
        {rznaNOISE_SINE, rznaNOISE_TRIANGLE, rznaNOISE_RANDOM},
        {rznaNOISE_RANDOM, rznaNOISE_SAW, rznaNOISE_RECT},
        {rznaNOISE_RANDOM2, rznaNOISE_RANDOM2, rznaNOISE_SAW8},
        {rznaNOISE_SAW2, rznaNOISE_RANDOM, rznaNOISE_RECT2},
    };
    for (int l = 0; l < 4; l++) {
        rznaNoiseUnit* u = n->get_unit(l);
        u->enabled = 1;
        // Sounding to the last frame: no layer falls silent early.
        u->envelope_points[0] = {5 + l, 100};
        u->envelope_points[1] = {3000, 60};
        u->envelope_points[2] = {8000, 30};
        // Centred layers share one contribution for both channels; spread ones need two.
        u->pan = spread ? l * 40 - 60 : 0;
        u->main = {types[l][0], 220.0f * (l + 1), 100.0f, 10.0f * l, 0};
        u->freq = {types[l][1], 3.0f + l, 20.0f, 0.0f, static_cast<uint8_t>(l & 1)};
        u->volume = {types[l][2], 7.5f, 60.0f, 25.0f, 0};
    }
}

void BM_NoiseBuild(benchmark::State& state) {
    const int channels = static_cast<int>(state.range(0));
    const int sps = static_cast<int>(state.range(1));
    const int bits = static_cast<int>(state.range(2));
    const bool spread = state.range(3) != 0;
    rznaPulse_NoiseBuilder builder(nullptr, nullptr, nullptr, nullptr);
    if (!builder.init()) {
        state.SkipWithError("init failed");
        return;
    }
    rznaPulse_Noise design(nullptr, nullptr, nullptr, nullptr);
    largest_design(&design, spread);
    for (auto _ : state) {
        rznaPulse_PCM* pcm = builder.build(&design, channels, sps, bits);
        if (!pcm) {
            state.SkipWithError("build failed");
            return;
        }
        benchmark::DoNotOptimize(pcm->get_buffer());
        delete pcm;
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(480000.0 / (44100.0 / sps)));
}

BENCHMARK(BM_NoiseBuild)
    ->ArgNames({"ch", "sps", "bits", "spread"})
    ->Args({2, 44100, 16, 0})
    ->Args({2, 48000, 16, 0})
    ->Args({1, 44100, 16, 0})
    ->Args({1, 48000, 16, 0})
    ->Args({2, 44100, 16, 1})
    ->Args({2, 48000, 16, 1})
    ->Args({2, 22050, 8, 1})
    ->Unit(benchmark::kMillisecond);

void BM_BuilderInit(benchmark::State& state) {
    for (auto _ : state) {
        rznaPulse_NoiseBuilder builder(nullptr, nullptr, nullptr, nullptr);
        benchmark::DoNotOptimize(builder.init());
    }
}
BENCHMARK(BM_BuilderInit)->Unit(benchmark::kMicrosecond);

} // namespace
