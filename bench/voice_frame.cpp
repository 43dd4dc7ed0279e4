// The voice editor's overview page redrawn whole at 656 × 900 with the sheet the program ships:
// BM_OverviewFrameMaps re-renders all four small maps in every frame (target under 1 ms),
// BM_OverviewFrame draws with no map marked (target under 0.5 ms). The frame pacing runs on a
// manual clock that a sleep moves, so it costs nothing here. Run on one core (taskset -c N).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "engine/pulse_frequency.h"
#include "engine/service.h"
#include "engine/woice.h"
#include "framework/base/clock.h"
#include "framework/base/file2.h"
#include "framework/platform/audio/audio_null.h"
#include "framework/platform/qt/draw_image.h"
#include "framework/platform/qt/qt_app.h"
#include "framework/sound/player.h"
#include "framework/ui/digits.h"
#include "framework/ui/dxdraw.h"
#include "memstream.h"
#include "voice_editor/document/woice_edit.h"
#include "voice_editor/ui/mouse_state.h"
#include "voice_editor/ui/panel_set.h"

namespace {

constexpr int k_width = 656, k_height = 900;

struct Overview {
    qoManualClock clock{0, 1000};
    rzpNullAudioDevice device{true};
    rznaService service{RZ_MEM_CALLBACKS};
    rznaPulse_Frequency frequency{RZ_MEM_CALLBACKS};
    rezonawinPlayer player;
    WoiceEdit doc;
    qoFile2 data;
    rzpDrawTarget* target = nullptr;
    std::unique_ptr<qowDxDraw> draw;
    rzuiPointFocus focus;
    MouseState mouse{nullptr};
    rzuiPanelSet set;
    bool ok = false;

    Overview() {
        static char arg0[] = "voice_frame";
        static char* argv[] = {arg0, nullptr};
        static int argc = 1;
        if (!rzp_qt_start(&argc, argv)) return;
        setenv("RZ_BASE_DIR", RZ_RESOURCES_DIR, 1);
        qoClock_set(&clock);
        rzuiPanelSet_set_sleep(
            [](uint32_t ms, void* user) { static_cast<Overview*>(user)->clock.advance_ms(ms); }, this);
        if (service.init() != 0 || !frequency.init() || !player.init(&service, 16, 16, &device)) return;
        if (!doc.init(&player) || !data.init(u"data_rzv", false)) return;
        // Both units sounding, so that all four small maps are shown.
        doc.unit(1)->volume = 32;
        doc.unit(1)->wave_points[1] = {128, 100};
        doc.unit(1)->wave_num = 2;
        if (!doc.ready_tone(44100)) return;
        target = rzpOffscreenTarget_create(k_width, k_height);
        draw = std::make_unique<qowDxDraw>(&data);
        if (!draw->init(target) || draw->load_surface(u"img", u"parts", 2) != 2) return;
        for (auto [index, w, h] :
             {std::tuple{3, 512, 256}, {4, 512, 256}, {5, 64, 64}, {6, 64, 64}, {7, 148, 64}, {8, 148, 64}})
            if (draw->create_blank_surface(w, h, 0, index) != index) return;
        digits_bind(draw.get(), 2);
        rzuiPanelEnv env;
        env.draw = draw.get();
        env.document = &doc;
        env.focus = &focus;
        env.frequency = &frequency;
        if (!set.create(env)) return;
        frame();
        ok = true;
    }
    ~Overview() {
        set.release();
        digits_bind(nullptr, 0);
        rzuiPanelSet_set_sleep(nullptr, nullptr);
        qoClock_set(nullptr);
        draw.reset();
        if (target) rzpOffscreenTarget_destroy(target);
    }
    void frame() {
        mouse.frame();
        set.frame({0, 0, k_width, k_height}, &mouse, true);
    }
};

Overview& overview() {
    static Overview o;
    return o;
}

void BM_OverviewFrameMaps(benchmark::State& state) {
    Overview& o = overview();
    if (!o.ok) {
        state.SkipWithError("the overview could not be set up");
        return;
    }
    for (auto _ : state) {
        o.set.redraw_maps();
        o.frame();
    }
}
BENCHMARK(BM_OverviewFrameMaps)->Unit(benchmark::kMicrosecond);

void BM_OverviewFrame(benchmark::State& state) {
    Overview& o = overview();
    if (!o.ok) {
        state.SkipWithError("the overview could not be set up");
        return;
    }
    for (auto _ : state)
        o.frame();
}
BENCHMARK(BM_OverviewFrame)->Unit(benchmark::kMicrosecond);

} // namespace
