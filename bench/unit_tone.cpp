// The units' share of rendering: every frame each unit steps its envelope, writes its output
// into its pan-time ring, adds the delayed entry of each channel to its group and steps its key
// and sample positions. Measured for a full song's 50 units, each sounding two voices of a
// looping sampled woice with an envelope, one second of 44100 Hz stereo per iteration.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "bench_woice.h"
#include "engine/numeric.h"
#include "engine/pulse_pcm.h"
#include "engine/unit.h"
#include "engine/woice.h"

namespace {

constexpr int k_sps = 44100;

std::unique_ptr<rznaWoice> looping_woice() {
    return rzbench::noise_woice(7, rznaVOICE_FLAG_LOOP | rznaVOICE_FLAG_SMOOTH);
}

void BM_FiftyUnitsOneSecond(benchmark::State& state) {
    const int channels = static_cast<int>(state.range(0));
    auto w = looping_woice();
    std::vector<std::unique_ptr<rznaUnit>> units;
    for (int i = 0; i < 50; i++) {
        auto u = std::make_unique<rznaUnit>(nullptr, nullptr, nullptr, nullptr);
        u->set_woice(w.get());
        u->set_group(i % 7);
        u->set_pan_volume(channels, i * 2);
        u->set_pan_time(channels, 128 - i * 2, k_sps);
        u->set_portament(4410);
        units.push_back(std::move(u));
    }
    int32_t sums[7];
    for (auto _ : state) {
        for (auto& u : units) {
            for (int v = 0; v < 2; v++) {
                u->tone_reset(v, 0, 1.0f + 0.01f * v);
                u->tone_start(v, 2 * k_sps, k_sps / 2);
            }
            u->set_key(0x6000 + (u->get_key_now() == 0x6000 ? 0x300 : 0));
        }
        int ring = 0;
        for (int frame = 0; frame < k_sps; frame++) {
            for (auto& u : units)
                u->tone_envelope();
            for (auto& u : units)
                u->tone_sample(false, channels, ring, k_sps / 250);
            for (int c = 0; c < channels; c++) {
                for (int32_t& s : sums)
                    s = 0;
                for (auto& u : units)
                    u->tone_supple(sums, c, ring);
                benchmark::DoNotOptimize(sums);
            }
            ring = (ring + 1) & 63;
            for (auto& u : units) {
                const int key = u->tone_increment_key();
                u->tone_increment_sample(static_cast<float>(key) / 24576.0f);
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * k_sps);
}
BENCHMARK(BM_FiftyUnitsOneSecond)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace
