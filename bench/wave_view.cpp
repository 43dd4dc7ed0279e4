// The noise designer's wave view: a forced frame of a wide main window (1280 × 296) showing ten
// seconds of 44100 Hz 16-bit stereo at one frame a column, the finest zoom, where every column
// reads a sample of each channel. The target is 2 ms a frame.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "engine/pulse_pcm.h"
#include "framework/platform/qt/draw_image.h"
#include "framework/ui/digits.h"
#include "framework/ui/dxdraw.h"
#include "noise_designer/app.h"
#include "noise_designer/sound.h"
#include "noise_designer/wave_view.h"

namespace {

constexpr int width = 1280, height = 296;
constexpr int sheet = 2;

void BM_WaveFrame1280Stereo16(benchmark::State& state) {
    rzpDrawTarget* target = rzpOffscreenTarget_create(width, height);
    qowDxDraw draw(nullptr);
    draw.init(target);
    // A plain opaque sheet: the frame's cost is in the bars, not in the sprites' dots.
    draw.create_blank_surface(512, 512, 0xFF404040u, sheet);
    digits_bind(&draw, sheet);
    g_noise = NoiseApp{};
    g_noise.draw = &draw;
    Sound_Create();
    rznaPulse_PCM* pcm = Sound_GetPcm();
    if (!pcm || pcm->create(2, 44100, 16, 441000) != 0) {
        state.SkipWithError("sound");
        return;
    }
    uint8_t* b = pcm->get_buffer_writable();
    uint32_t x = 1;
    for (int i = 0; i < pcm->get_buffer_size(); i++) {
        x = x * 1664525u + 1013904223u;
        b[i] = static_cast<uint8_t>(x >> 24);
    }
    WaveView_Init(nullptr, nullptr);
    WaveView_SetZoom(5);
    for (auto _ : state)
        WaveView_Frame(width, height, 100, 100, true);
    state.counters["frames"] = WaveView_FrameCount();
    WaveView_Release();
    Sound_Release();
    g_noise = NoiseApp{};
    draw.release();
    rzpOffscreenTarget_destroy(target);
}
BENCHMARK(BM_WaveFrame1280Stereo16)->Unit(benchmark::kMillisecond);

} // namespace
