// The stream thread's work for one buffer: the player's fill of 10 ms (441 stereo frames at
// 44100 Hz) with a 50-unit song all sounding and 32 preview voices, and each half alone. The
// buffer must be filled well inside its own length; the target is under 0.5 ms.
//
// The stream runs on a manual null device that is never stepped, so its thread waits and the
// benchmark fills the buffers itself (a play is only taken while a stream runs).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "bench_woice.h"
#include "engine/numeric.h"
#include "engine/pulse_pcm.h"
#include "engine/render_preparation.h"
#include "engine/service.h"
#include "engine/woice.h"
#include "framework/platform/audio/audio_null.h"
#include "framework/sound/player.h"
#include "memstream.h"
#include "song_generator.h"

namespace {

constexpr int k_sps = 44100;
constexpr int k_frames = 441;

// Two voices of a sampled sound with an attack and a release.
std::unique_ptr<rznaWoice> preview_woice() {
    return rzbench::noise_woice(11, 0);
}

struct Rig {
    rzpNullAudioDevice device{true};
    std::unique_ptr<rznaService> service;
    std::unique_ptr<rznaWoice> woice = preview_woice();
    rezonawinPlayer player;
    std::vector<int16_t> buffer = std::vector<int16_t>(k_frames * 2);

    Rig(bool song, int previews) : service(std::make_unique<rznaService>(RZ_MEM_CALLBACKS)) {
        service->init_for_edit(500000);
        rztest::SongOptions o;
        o.seed = 5;
        o.units = 50;
        o.measures = 4;
        o.dense = true;
        rztest::generate_song_into(*service, o);
        player.init(service.get(), 32, 32, &device);
        player.start_stream(2, k_sps, 0.01f);
        device.wait_submits(2, 5000);
        if (song) {
            rznaRenderPreparation prep;
            prep.flags = rznaRENDER_FLAG_LOOP;
            player.play(&prep);
        }
        for (int i = 0; i < previews; i++) {
            VoiceOrder n = VoiceOrder();
            n.woice = woice.get();
            n.loop = 1;
            n.frequency = 0.5f + 0.05f * static_cast<float>(i);
            n.pan = (i * 17) % 129;
            n.pan_time = (i * 29) % 129;
            n.velocities[0] = n.velocities[1] = 104;
            player.order_new(&n);
        }
        // Past the start: the song's notes and the voices' attacks are under way.
        for (int i = 0; i < 50; i++)
            fill();
    }
    void fill() {
        int written = 0;
        const int bytes = k_frames * 4;
        player.fill(buffer.data(), &written, &bytes);
    }
    ~Rig() {
        player.stop_stream();
        for (int i = 0; i < 1000 && player.is_streaming(); i++)
            device.step(k_frames);
        player.stop_and_wait(0.01f, 10, 3.0f);
    }
};

void run(benchmark::State& state, bool song, int previews) {
    Rig rig(song, previews);
    for (auto _ : state) {
        rig.fill();
        benchmark::DoNotOptimize(rig.buffer.data());
    }
    state.SetItemsProcessed(state.iterations() * k_frames);
}

void BM_FillSongAndPreviews(benchmark::State& state) {
    run(state, true, 32);
}
void BM_FillSongOnly(benchmark::State& state) {
    run(state, true, 0);
}
void BM_FillPreviewsOnly(benchmark::State& state) {
    run(state, false, 32);
}

BENCHMARK(BM_FillSongAndPreviews)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FillSongOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FillPreviewsOnly)->Unit(benchmark::kMicrosecond);

} // namespace
