// The design window's Build without its widgets: the clamp, the history's comparison and copy,
// the build at the quality and the preview order that plays it. Four enabled layers, one second,
// 44100 Hz stereo. Between runs the player takes its orders and the history is emptied (not
// timed), so that every run adds a row and queues its order as the first build of a session.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/pulse_noise.h"
#include "engine/pulse_noise_builder.h"
#include "engine/service.h"
#include "framework/base/tool_io.h"
#include "framework/platform/audio/audio_null.h"
#include "framework/sound/player.h"
#include "noise_designer/app.h"
#include "noise_designer/design_window.h"
#include "noise_designer/history_window.h"
#include "noise_designer/sound.h"

namespace {

void BM_DesignBuild(benchmark::State& state) {
    rzpNullAudioDevice device(true);
    rznaService service(io_read, io_write, io_seek, io_pos);
    rznaPulse_NoiseBuilder builder(io_read, io_write, io_seek, io_pos);
    rezonawinPlayer player;
    if (service.init() != 0 || !builder.init() || !player.init(&service, 16, 16, &device)) {
        state.SkipWithError("set-up");
        return;
    }
    g_noise = NoiseApp{};
    g_noise.player = &player;
    g_noise.builder = &builder;
    if (!Sound_Create()) {
        state.SkipWithError("sound");
        return;
    }
    rznaPulse_Noise design(io_read, io_write, io_seek, io_pos);
    design.allocate(4, 3);
    NoiseDesign_SetDefaults(&design);
    const int types[4] = {rznaNOISE_SINE, rznaNOISE_RANDOM, rznaNOISE_SAW2, rznaNOISE_RANDOM2};
    for (int i = 0; i < 4; ++i) {
        rznaNoiseUnit* u = design.get_unit(i);
        u->enabled = 1;
        u->envelope_points[2] = {500, 0};
        u->main.type = types[i];
        u->freq = {rznaNOISE_TRIANGLE, 5.0f, 30.0f, 0.0f, 0};
        u->volume = {rznaNOISE_SINE, 3.0f, 50.0f, 0.0f, 0};
        u->pan = -60 + 40 * i;
    }
    const BuildQuality quality{2, 44100, 16};
    std::vector<int16_t> out(512 * 2);
    const int bytes = 512 * 4;
    for (auto _ : state) {
        if (!NoiseDesign_BuildDesign(&design, &quality)) {
            state.SkipWithError("build");
            break;
        }
        state.PauseTiming();
        int written = 0;
        player.fill(out.data(), &written, &bytes);
        History_Clear(nullptr);
        state.ResumeTiming();
    }
    History_Clear(nullptr);
    player.stop_and_wait(0.1f, 30, 3.0f);
    Sound_Release();
    g_noise = NoiseApp{};
}
BENCHMARK(BM_DesignBuild)->Unit(benchmark::kMillisecond);

} // namespace
