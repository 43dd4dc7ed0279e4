// The composer's views redrawn whole at 1280 × 800 with the sheets and colour table the program
// ships: the units tab with the value track shown (50 units of a song of about 500000 events,
// notes in view: every visible unit's events gathered and drawn in the field, the current unit's
// velocities in the track, the names from their glyph surfaces), and the voice tab with 100
// voices. The target is a full redraw under 4 ms each. Run on one core (taskset -c N).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "composer/app.h"
#include "composer/current.h"
#include "composer/ui/tab.h"
#include "composer/ui/unit_list.h"
#include "composer/ui/value_track.h"
#include "composer/ui/woice_list.h"
#include "composer/ui/interface.h"
#include "composer/ui/name_glyphs.h"
#include "engine/evelist.h"
#include "engine/service.h"
#include "framework/base/desc.h"
#include "framework/base/file2.h"
#include "framework/media/image.h"
#include "framework/platform/qt/draw_image.h"
#include "framework/platform/qt/qt_app.h"
#include "framework/ui/digits.h"
#include "framework/ui/dxdraw.h"
#include "memstream.h"
#include "project_builder.h"
#include "composer_bench.h"
#include "song_generator.h"

namespace {

struct Screen : rzbench::ShippedDrawer {
    std::unique_ptr<rznaService> units, woices;
    int events = 0;
    bool ok = false;

    // 100 PCM voices of every rate, named.
    bool woice_song() {
        woices = std::make_unique<rznaService>(RZ_MEM_CALLBACKS);
        if (woices->init_for_edit(500000) != 0) return false;
        rztest::ProjectBuilder b = rztest::ProjectBuilder::project(5).master_v5(480, 4, 120.0f);
        const uint32_t rates[] = {11025, 22050, 44100, 48000, 32000};
        for (int i = 0; i < 100; ++i) {
            b.mate_pcm(0x6000, 0, static_cast<uint16_t>(1 + i % 2), 16, rates[i % 5], 1.0f,
                       std::vector<uint8_t>(static_cast<size_t>(4 * 100), 0));
            b.assi_woice(static_cast<uint16_t>(i), "voice " + std::to_string(i));
        }
        rztest::MemStream m(b.end().bytes());
        woices->clear();
        return woices->read_project(&m) == rznaOK;
    }

    Screen() {
        if (!rzbench::start_composer_bench()) return;
        units = rzbench::big_song();
        if (!units || !woice_song() || !open_drawer()) return;
        events = units->evelist->count_all();
        uint32_t ink = 0;
        colors.get_palette()->get_color(107, &ink);
        if (!if_Names_CreateSurfaces(draw.get(), u"MS Gothic", ink, nullptr)) return;
        ok = true;
    }
};

Screen& screen() {
    static Screen s;
    return s;
}

// The interface on one of the two songs, in a tab, its first frames run.
bool show(Screen& s, rznaService* song, int mode) {
    if_Interface_Release();
    g_composer.service = song;
    if_Tab_SetMode(mode);
    if_KindSelect_ShowTrack(true);
    if (!if_Interface_Initialize(nullptr, s.colors.get_palette(), nullptr)) return false;
    if_UnitName_RenderAll(nullptr);
    if_WoiceName_RenderAll(nullptr);
    Unit_Select(0, false);
    Woice_SetCurrent(0);
    if_Interface_Proc(nullptr, true);                // the time bar learns the length
    scrl_time.set_offset(scrl_time.get_total() / 2); // notes in view
    if_Interface_Proc(nullptr, true);
    return true;
}

void BM_UnitsTabWithTrack(benchmark::State& state) {
    Screen& s = screen();
    if (!s.ok || !show(s, s.units.get(), 1)) {
        state.SkipWithError("screen not set up");
        return;
    }
    for (auto _ : state)
        if_Interface_Proc(nullptr, true);
    state.counters["events"] = s.events;
}

void BM_WoiceTab(benchmark::State& state) {
    Screen& s = screen();
    if (!s.ok || !show(s, s.woices.get(), 0)) {
        state.SkipWithError("screen not set up");
        return;
    }
    for (auto _ : state)
        if_Interface_Proc(nullptr, true);
    state.counters["woices"] = s.woices->woice_num();
}

} // namespace

BENCHMARK(BM_UnitsTabWithTrack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WoiceTab)->Unit(benchmark::kMillisecond);
