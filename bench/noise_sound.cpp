// The noise designer's current sound: a WAV opened by the user is read, then prepared at the
// stream rate (whole sound and selection) before it can be heard. Measured on ten seconds of
// 44100 Hz 16-bit stereo, the largest everyday file; the target is 20 ms for both steps.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/pulse_noise_builder.h"
#include "engine/pulse_pcm.h"
#include "engine/woice.h"
#include "framework/base/desc.h"
#include "framework/base/tool_io.h"
#include "noise_designer/app.h"
#include "noise_designer/sound.h"

namespace {

std::filesystem::path make_wav() {
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "rz_bench_noise_sound.wav";
    rznaPulse_PCM pcm(io_read, io_write, io_seek, io_pos);
    pcm.create(2, 44100, 16, 441000);
    uint8_t* b = pcm.get_buffer_writable();
    uint32_t x = 1;
    for (int i = 0; i < pcm.get_buffer_size(); i++) {
        x = x * 1664525u + 1013904223u;
        b[i] = static_cast<uint8_t>(x >> 24);
    }
    qoDesc d;
    if (!d.open_file_w(path.u16string().c_str()) || !pcm.write_wav(d.get_file(), nullptr)) std::abort();
    d.close();
    return path;
}

void BM_LoadWavThenReadyTone(benchmark::State& state) {
    const std::filesystem::path path = make_wav();
    const std::u16string wide = path.u16string();
    rznaPulse_NoiseBuilder builder(io_read, io_write, io_seek, io_pos);
    builder.init();
    g_noise = NoiseApp{};
    g_noise.builder = &builder;
    Sound_Create();
    for (auto _ : state) {
        if (!Sound_LoadWav(wide.c_str())) state.SkipWithError("load");
        Sound_ReadyTone();
    }
    // The frames read and prepared, so that a run that read nothing shows it.
    state.counters["frames"] = Sound_GetPcm() ? Sound_GetPcm()->get_body_samples() : 0;
    state.counters["prepared"] = Sound_GetWhole()->get_instance(0)->body_samples;
    Sound_Release();
    g_noise = NoiseApp{};
    std::filesystem::remove(path);
}
BENCHMARK(BM_LoadWavThenReadyTone)->Unit(benchmark::kMillisecond);

} // namespace
