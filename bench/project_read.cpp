// Reading generation-4 projects of old event chunks into the event chain: one chunk per unit
// and kind, many short chunks, and one chunk per event at any clock (the shape that made
// loading quadratic). Items are events.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/evelist.h"
#include "engine/service.h"
#include "memstream.h"
#include "project_fixtures.h"

namespace {

void read_x4x(benchmark::State& state, uint32_t seed) {
    const int events = static_cast<int>(state.range(0));
    const std::vector<uint8_t> bytes = rztest::x4x_generated(events, seed).bytes;
    state.counters["bytes"] = static_cast<double>(bytes.size());
    rznaService s(RZ_MEM_CALLBACKS);
    if (s.init() != rznaOK) {
        state.SkipWithError("init");
        return;
    }
    for (auto _ : state) {
        rztest::MemStream st(bytes);
        if (s.read_project(&st) != rznaOK) {
            state.SkipWithError("read");
            return;
        }
        benchmark::DoNotOptimize(s.evelist->get_first());
    }
    state.SetItemsProcessed(state.iterations() * events);
}

// Seeds 3, 4 and 5 give the three shapes in turn.
void BM_ReadX4xOneChunkPerUnitAndKind(benchmark::State& state) {
    read_x4x(state, 3);
}
void BM_ReadX4xShortChunks(benchmark::State& state) {
    read_x4x(state, 4);
}
void BM_ReadX4xOneChunkPerEvent(benchmark::State& state) {
    read_x4x(state, 5);
}

} // namespace

BENCHMARK(BM_ReadX4xOneChunkPerUnitAndKind)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadX4xShortChunks)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadX4xOneChunkPerEvent)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);
