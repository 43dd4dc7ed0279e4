// A note drawn with the mouse in the composer's keyboard roll, with its undo bracket (the unit's
// events over the range saved, the edit, the redo history cleared), on a song of about 500000
// events (the dense generated song, lengthened). The release of the drag is what is timed: the
// handler's range, the undo step, the deletions and additions and the song's growth. The target
// is under 16 ms, one frame. BM_RollEraseNothing is the release that changes nothing and takes
// its undo step back. Run on one core (taskset -c N).
#include <benchmark/benchmark.h>

#include <memory>

#include "composer/app.h"
#include "composer/current.h"
#include "composer/ui/tab.h"
#include "composer/ui/edit_mouse.h"
#include "composer/ui/interface.h"
#include "composer/ui/mouse.h"
#include "composer/ui/roll.h"
#include "composer/ui/ruler.h"
#include "composer/undo.h"
#include "engine/evelist.h"
#include "engine/service.h"
#include "memstream.h"
#include "song_generator.h"

namespace {

constexpr int k_unit = 7;

struct Song {
    std::unique_ptr<rznaService> service;
    int events = 0;
    bool ok = false;
    qoFRect client{0, 0, 1280, 800};

    Song() {
        service = std::make_unique<rznaService>(RZ_MEM_CALLBACKS);
        if (service->init_for_edit(500000) != 0) return;
        rztest::SongOptions o;
        o.seed = 300;
        o.dense = true;
        o.units = 50;
        o.measures = 16;
        service->clear();
        if (!rztest::generate_song_into(*service, o)) return;
        const int per_measure = service->evelist->count_all() / o.measures;
        o.measures = 490000 / (per_measure > 0 ? per_measure : 1);
        service->clear();
        if (!rztest::generate_song_into(*service, o)) return;
        events = service->evelist->count_all();
        g_composer.service = service.get();
        if (!Undo_Init(rznaService::k_unit_max)) return;
        if_Tab_SetMode(2);
        if_Ruler_SetRect(&client);
        if_Roll_SetRect(&client);
        Unit_Select(k_unit, false);
        ok = true;
    }
};

Song& song() {
    static Song s;
    return s;
}

// The drag's state as a press in the roll left it, at the middle of the song; the release is
// the next call of the handler (no button is held).
void release_in_roll(MousePhase phase) {
    MouseDispatch& m = if_Mouse_State();
    const qoFRect roll = if_Roll_GetRect();
    const int32_t cell = song().service->evelist->get_max_clock() / 2 / 10 / 12 * 12;
    scrl_time.set_offset(0);
    const float x = roll.left + static_cast<float>(cell) + 3;
    m.begin(MOUSE_ROLL, phase, x, roll.top + 4);
    m.moved = true;
    m.dragged = k_unit;
    m.value_y = 16 * 40;
    m.cell_start = cell;
    m.cell_end = cell + if_Ruler_GetGridWidth();
    if_Mouse_Roll(x, m.press.y);
}

void BM_RollDrawNote(benchmark::State& state) {
    Song& s = song();
    if (!s.ok) {
        state.SkipWithError("song not set up");
        return;
    }
    for (auto _ : state)
        release_in_roll(MousePhase::primary);
    state.counters["events"] = s.events;
}

void BM_RollEraseNothing(benchmark::State& state) {
    Song& s = song();
    if (!s.ok) {
        state.SkipWithError("song not set up");
        return;
    }
    release_in_roll(MousePhase::secondary); // the cell is empty from here on
    for (auto _ : state)
        release_in_roll(MousePhase::secondary);
    state.counters["events"] = s.events;
}

} // namespace

BENCHMARK(BM_RollDrawNote)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RollEraseNothing)->Unit(benchmark::kMillisecond);
