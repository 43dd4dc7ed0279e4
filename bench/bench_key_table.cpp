/*
 * Times a fresh key table build with init, and get lookups on one table built before the loop.
 */
#include <benchmark/benchmark.h>

#include "engine/pulse_frequency.h"

static void BM_KeyTableInit(benchmark::State& state) {
    for (auto _ : state) {
        rznaPulse_Frequency f(nullptr, nullptr, nullptr, nullptr);
        benchmark::DoNotOptimize(f.init());
    }
}
BENCHMARK(BM_KeyTableInit);

static void BM_KeyLookup(benchmark::State& state) {
    rznaPulse_Frequency f(nullptr, nullptr, nullptr, nullptr);
    f.init();
    int key = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(f.get(key));
        // An odd step modulo 65536 reaches every key before repeating.
        key = (key + 37) & 0xFFFF;
    }
}
BENCHMARK(BM_KeyLookup);
