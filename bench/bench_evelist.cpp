// Pasting into a full-size song: 10000 clipboard events (4 units x on, key, velocity, in the
// order the composer pastes them: unit by unit, kind by kind, each kind's range cleared first)
// into the middle of a 400000-event song held in a 500000-record pool. The fast list (free
// bitmap, insert finger) beside the literal free scan and head walk.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/evelist.h"

namespace {

const int k_pool = 500000;
const int k_song = 400000;
const int k_step = 240;
const int k_paste_at = 2000000;
const int k_clip_len = 240000;

struct ClipEvent {
    int clock, unit, kind, value;
};

// The song as a loaded project: 8 units, each with a note, a key and a velocity per step.
void load_song(rznaEvelist& l) {
    l.clear_for_loading();
    int n = 0;
    for (int clock = 0; n < k_song; clock += k_step) {
        for (int u = 0; u < 8 && n < k_song; u++) {
            l.append_raw(clock, u, rznaEVENTKIND_KEY, 0x6000 + u * 256);
            l.append_raw(clock, u, rznaEVENTKIND_ON, k_step);
            l.append_raw(clock, u, rznaEVENTKIND_VELOCITY, 100);
            n += 3;
        }
    }
    l.link_appended(true);
}

std::vector<ClipEvent> clipboard() {
    std::vector<ClipEvent> c;
    for (int u = 0; u < 4; u++) {
        for (int i = 0; i < 1000; i++)
            c.push_back({i * 240, u, rznaEVENTKIND_ON, 120});
        for (int i = 0; i < 750; i++)
            c.push_back({i * 320, u, rznaEVENTKIND_KEY, 0x5000 + i});
        for (int i = 0; i < 750; i++)
            c.push_back({i * 320 + 7, u, rznaEVENTKIND_VELOCITY, 64});
    }
    return c;
}

int paste(rznaEvelist& l, const std::vector<ClipEvent>& clip) {
    int added = 0;
    size_t i = 0;
    while (i < clip.size()) {
        size_t j = i;
        while (j < clip.size() && clip[j].unit == clip[i].unit && clip[j].kind == clip[i].kind)
            j++;
        l.delete_kind_range(k_paste_at, k_paste_at + k_clip_len, clip[i].unit, clip[i].kind);
        for (; i < j; i++)
            added += l.add_event(k_paste_at + clip[i].clock, clip[i].unit, clip[i].kind, clip[i].value);
    }
    return added;
}

void run(benchmark::State& state, bool literal) {
    rznaEvelist l(nullptr, nullptr, nullptr, nullptr);
    if (!l.allocate(k_pool)) {
        state.SkipWithError("pool");
        return;
    }
    l.set_literal(literal);
    const std::vector<ClipEvent> clip = clipboard();
    int added = 0;
    for (auto _ : state) {
        state.PauseTiming();
        load_song(l);
        state.ResumeTiming();
        added = paste(l, clip);
        benchmark::DoNotOptimize(added);
    }
    if (added != 10000) state.SkipWithError("paste lost events");
    state.counters["events"] = added;
}

void BM_PasteIntoSong(benchmark::State& state) {
    run(state, false);
}
void BM_PasteIntoSongLiteral(benchmark::State& state) {
    run(state, true);
}

} // namespace

BENCHMARK(BM_PasteIntoSong)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PasteIntoSongLiteral)->Unit(benchmark::kMillisecond)->Iterations(1);
