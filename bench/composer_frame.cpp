// The composer's keyboard tab redrawn whole at 1280 × 800: the ruler, 88 row stripes, the
// notes of 50 operated units from a song of about 500000 events (the dense generated song,
// lengthened), the key column and the bars, with the sheets and colour table the program
// ships. The target is a full redraw under 4 ms. BM_FrameAfterEdit adds the frame that follows
// a one-note edit, whose gathers first mend the edited unit's part of the per-unit index (also
// under 4 ms; BM_FrameAfterEditLoaded the same for the song saved and loaded again; both check
// afterwards that the frame draws what the whole walk draws), and BM_FullRedrawLiteral the
// redraw with the gathers walking the whole chain instead. Run on one core (taskset -c N).
#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <vector>

#include "composer/app.h"
#include "composer/current.h"
#include "composer/ui/tab.h"
#include "composer/ui/interface.h"
#include "composer/ui/ruler.h"
#include "engine/evelist.h"
#include "engine/master.h"
#include "engine/service.h"
#include "framework/base/desc.h"
#include "framework/base/file2.h"
#include "framework/media/image.h"
#include "framework/platform/qt/draw_image.h"
#include "framework/platform/qt/qt_app.h"
#include "framework/ui/digits.h"
#include "framework/ui/dxdraw.h"
#include "memstream.h"
#include "composer_bench.h"
#include "song_generator.h"

namespace {

struct Screen : rzbench::ShippedDrawer {
    std::unique_ptr<rznaService> service;
    int events = 0;
    bool ok = false;

    Screen() {
        if (!rzbench::start_composer_bench()) return;
        service = rzbench::big_song();
        if (!service) return;
        events = service->evelist->count_all();
        if (!open_drawer()) return;
        g_composer.service = service.get();
        if_Tab_SetMode(2);
        if (!if_Interface_Initialize(nullptr, colors.get_palette(), nullptr)) return;
        Unit_Select(0, false);
        if_Interface_Proc(nullptr, true);                // the time bar learns the length
        scrl_time.set_offset(scrl_time.get_total() / 2); // notes in view
        if_Interface_Proc(nullptr, true);
        // What a frame draws: its fills (the notes among them) and puts.
        struct Count final : qowDxDrawLog {
            int puts = 0, fills = 0;
            void on_put(float, float, const qoFRect&, int, const qoFRect&) override { ++puts; }
            void on_fill(const qoFRect&, uint32_t, const qoFRect&) override { ++fills; }
        } count;
        draw->set_log(&count);
        if_Interface_Proc(nullptr, true);
        draw->set_log(nullptr);
        frame_puts = count.puts;
        frame_fills = count.fills;
        ok = true;
    }
    int frame_puts = 0, frame_fills = 0;
};

Screen& screen() {
    static Screen s;
    return s;
}

// A frame's drawing, call by call.
struct Drawing final : qowDxDrawLog {
    std::vector<std::array<float, 6>> calls;
    void on_put(float x, float y, const qoFRect& r, int surface, const qoFRect&) override {
        calls.push_back({x, y, r.left, r.top, r.right, static_cast<float>(surface)});
    }
    void on_fill(const qoFRect& r, uint32_t argb, const qoFRect&) override {
        calls.push_back({r.left, r.top, r.right, r.bottom, static_cast<float>(argb >> 8), -1});
    }
};

std::vector<std::array<float, 6>> drawing(Screen& s, bool literal) {
    Drawing d;
    if_Ruler_SetLiteral(literal);
    s.draw->set_log(&d);
    if_Interface_Proc(nullptr, true);
    s.draw->set_log(nullptr);
    if_Ruler_SetLiteral(false);
    return d.calls;
}

// The frames after the edits draw what the whole walk of the chain draws.
bool same_drawing(Screen& s) {
    return drawing(s, false) == drawing(s, true);
}

void BM_FullRedraw(benchmark::State& state) {
    Screen& s = screen();
    if (!s.ok) {
        state.SkipWithError("screen not set up");
        return;
    }
    for (auto _ : state)
        if_Interface_Proc(nullptr, true);
    state.counters["events"] = s.events;
    state.counters["fills"] = s.frame_fills;
    state.counters["puts"] = s.frame_puts;
}

void BM_FrameAfterEdit(benchmark::State& state) {
    Screen& s = screen();
    if (!s.ok) {
        state.SkipWithError("screen not set up");
        return;
    }
    int32_t start = 0, end = 0;
    if_Ruler_GetVisibleClocks(&start, &end);
    bool added = false;
    for (auto _ : state) {
        state.PauseTiming();
        if (added)
            s.service->evelist->delete_kind_range(start + 1, start + 2, 7, rznaEVENTKIND_ON);
        else
            s.service->evelist->add_event(start + 1, 7, rznaEVENTKIND_ON, 480);
        added = !added;
        state.ResumeTiming();
        if_Interface_Proc(nullptr, true);
    }
    if (!same_drawing(s)) state.SkipWithError("the frame after an edit draws otherwise");
    state.counters["events"] = s.events;
}

// The same after the song was saved and loaded again, as a project comes from its file: the
// loaded chain lies in storage order, so the walk that rebuilds the index reads the pool
// straight through (the song made in place by inserts lies scattered).
void BM_FrameAfterEditLoaded(benchmark::State& state) {
    Screen& s = screen();
    if (!s.ok) {
        state.SkipWithError("screen not set up");
        return;
    }
    rztest::MemStream file;
    if (s.service->write_project(&file, false, 0) != rznaOK) {
        state.SkipWithError("not written");
        return;
    }
    file.rewind();
    s.service->clear();
    if (s.service->read_project(&file) != rznaOK) {
        state.SkipWithError("not read");
        return;
    }
    Unit_Select(0, false);
    if_Interface_Proc(nullptr, true);
    int32_t start = 0, end = 0;
    if_Ruler_GetVisibleClocks(&start, &end);
    bool added = false;
    for (auto _ : state) {
        state.PauseTiming();
        if (added)
            s.service->evelist->delete_kind_range(start + 1, start + 2, 7, rznaEVENTKIND_ON);
        else
            s.service->evelist->add_event(start + 1, 7, rznaEVENTKIND_ON, 480);
        added = !added;
        state.ResumeTiming();
        if_Interface_Proc(nullptr, true);
    }
    if (!same_drawing(s)) state.SkipWithError("the frame after an edit draws otherwise");
    state.counters["events"] = s.service->evelist->count_all();
}

// The same redraw with the gathers walking the whole chain per unit, as without the index.
void BM_FullRedrawLiteral(benchmark::State& state) {
    Screen& s = screen();
    if (!s.ok) {
        state.SkipWithError("screen not set up");
        return;
    }
    if_Ruler_SetLiteral(true);
    for (auto _ : state)
        if_Interface_Proc(nullptr, true);
    if_Ruler_SetLiteral(false);
    state.counters["events"] = s.events;
}

} // namespace

BENCHMARK(BM_FullRedraw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameAfterEdit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullRedrawLiteral)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FrameAfterEditLoaded)->Unit(benchmark::kMillisecond);
