// The composer's paste with its undo entry, and undoing and redoing it, in a song as large as
// the composer's pool allows: 400000 events over four units, 10000 pasted into all four in the
// middle of the song (the paste first clears its span, so as many events go as come).
#include <benchmark/benchmark.h>

#include "composer/app.h"
#include "composer/current.h"
#include "composer/edit.h"
#include "composer/ui/tab.h"
#include "composer/undo.h"
#include "engine/evelist.h"
#include "engine/service.h"
#include "engine/unit.h"
#include "framework/base/tool_io.h"

namespace {

constexpr int k_units = 4;
constexpr int k_song_events = 400000;
constexpr int k_paste_events = 10000;
constexpr int k_step = 12; // clocks between a unit's events

// Built once through song(): the service, four units, the rotating events, the undo and clipboard
// stores, the operated units and the copied clipboard. Any failed step returns early and leaves ok
// false, which every benchmark checks before its loop.
struct Song {
    rznaService service{io_read, io_write, io_seek, io_pos};
    bool ok = false;

    Song() {
        if (service.init_for_edit(500000) != 0 || !service.clear()) return;
        for (int u = 0; u < k_units; ++u)
            if (!service.unit_add()) return;
        // The kind rotates with event index and unit, so the four units hold different kinds at
        // one clock: for i 0, units 0 to 3 get key, on, velocity, key.
        const int kinds[3] = {rznaEVENTKIND_KEY, rznaEVENTKIND_ON, rznaEVENTKIND_VELOCITY};
        // 100000 rows of four units give the 400000 events, row i at clock i × 12, so the last row
        // lies at clock 1199988.
        for (int i = 0; i < k_song_events / k_units; ++i)
            for (int u = 0; u < k_units; ++u) {
                const int kind = kinds[(i + u) % 3];
                const int value = kind == rznaEVENTKIND_ON    ? 6
                                  : kind == rznaEVENTKIND_KEY ? 0x6000 + i % 97
                                                              : 100;
                if (!service.evelist->add_event(i * k_step, u, kind, value)) return;
            }
        g_composer.service = &service;
        if (!Undo_Init(rznaService::k_unit_max) || !Clipboard_Init(500000)) return;
        if_Tab_SetMode(1);
        service.unit_set_operated_all(true);
        Unit_Select(0, true);
        // 2500 events of each unit, taken from the song's start.
        ok = Edit_Copy(0, k_paste_events / k_units * k_step, nullptr) == k_paste_events;
    }
    // Runs at program exit as a static's destructor: frees the clipboard and undo stores and
    // resets the global composer.
    ~Song() {
        Clipboard_Release();
        Undo_Release();
        g_composer = ComposerApp{};
    }
    // 400000 / 4 / 2 × 12 = 600000, the clock of row 50000, halfway through the song.
    static int middle() { return k_song_events / k_units / 2 * k_step; }
};

Song& song() {
    static Song s;
    return s;
}

void BM_PasteWithUndoEntry(benchmark::State& state) {
    Song& s = song();
    if (!s.ok) {
        state.SkipWithError("song not built");
        return;
    }
    for (auto _ : state) {
        // Only the paste with its undo entry is timed; the count check and the taking back run
        // paused.
        const int n = Edit_Paste(Song::middle(), 1, nullptr);
        state.PauseTiming();
        if (n < k_paste_events) state.SkipWithError("paste added too few");
        Undo_Do(true);
        Undo_Clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PasteWithUndoEntry)->Unit(benchmark::kMillisecond);

void BM_UndoOfThePaste(benchmark::State& state) {
    Song& s = song();
    if (!s.ok) {
        state.SkipWithError("song not built");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        // The paste is untimed setup here; only the Undo_Do(true) that follows is timed.
        Edit_Paste(Song::middle(), 1, nullptr);
        state.ResumeTiming();
        Undo_Do(true);
        state.PauseTiming();
        Undo_Clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_UndoOfThePaste)->Unit(benchmark::kMillisecond);

void BM_RedoOfThePaste(benchmark::State& state) {
    Song& s = song();
    if (!s.ok) {
        state.SkipWithError("song not built");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        Edit_Paste(Song::middle(), 1, nullptr);
        Undo_Do(true);
        state.ResumeTiming();
        // Only Undo_Do(false) on the taken-back paste is timed; the paste is then taken back again
        // and the history cleared, untimed.
        Undo_Do(false);
        state.PauseTiming();
        Undo_Do(true);
        Undo_Clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RedoOfThePaste)->Unit(benchmark::kMillisecond);

} // namespace
