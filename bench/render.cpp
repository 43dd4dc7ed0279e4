// Rendering whole songs, 44100 Hz stereo in 0.1 s buffers, through the service in each kernel
// family the processor runs:
// - the dense generated song (50 units all sounding two-voice woices, 4 delays, 2 overdrives);
// - the looped-PCM song (32 units each sounding a looped 512-frame 8-bit PCM woice, a new note
//   on every unit every beat, 123 s), rendered buffer by buffer interleaved with the mixing
//   limit of bench/mix_limit.cpp on 32 voices: x_real_time is the renderer's, limit_x_real_time
//   the limit's, ratio the first over the second; window_x_real_time and window_ratio the same
//   for the limit that reads windows of pairs instead of gathering them;
// - a light song (8 units), the dense song one frame per call (as the WAV build renders) and
//   through the step-by-step reference, in the process's family.
// - a loop of one frame after many events (tempo 2646000, one beat a measure of 480 clocks,
//   repeat at measure 1, last at measure 2), one second of output per iteration: every frame
//   comes back to the repeat point.
// Items are output frames: items_per_second / 44100 is the speed against real time. Run on one
// core (taskset -c N).
#include <benchmark/benchmark.h>

#include <time.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/evelist.h"
#include "engine/service.h"
#include "engine/woice.h"
#include "memstream.h"
#include "mix_limit.h"
#include "project_builder.h"
#include "render_reference.h"
#include "song_generator.h"

namespace {

enum class Song { dense, light, looped_pcm };

rztest::SongOptions options(Song kind) {
    rztest::SongOptions o;
    switch (kind) {
    case Song::dense:
        o.seed = 300;
        o.dense = true;
        o.units = 50;
        o.delays = 4;
        o.overdrives = 2;
        o.measures = 16;
        break;
    case Song::light:
        o.seed = 2000;
        o.units = 8;
        o.delays = 1;
        o.overdrives = 1;
        o.measures = 16;
        break;
    case Song::looped_pcm:
        // 64 measures of 4 beats at 125 beats a minute: 122.9 s.
        o.seed = 32;
        o.looped_pcm = true;
        o.units = 32;
        o.delays = 0;
        o.overdrives = 0;
        o.measures = 64;
        o.beat_num = 4;
        o.tempo = 125.0f;
        o.loop_points = false;
        break;
    }
    o.ogg = false;
    return o;
}

std::unique_ptr<rznaService> song(Song kind, rznaKernels kernels) {
    const std::vector<uint8_t> bytes = rztest::generate_song(options(kind));
    auto s = std::make_unique<rznaService>(RZ_MEM_CALLBACKS);
    rztest::MemStream st(bytes);
    if (s->init() != rznaOK || s->read_project(&st) != rznaOK || !s->set_quality(2, 44100) ||
        s->tones_ready() != rznaOK || !s->set_render_kernels(kernels))
        return nullptr;
    return s;
}

void x_real_time(benchmark::State& state, int64_t frames) {
    state.SetItemsProcessed(frames);
    state.counters["x_real_time"] =
        benchmark::Counter(static_cast<double>(frames) / 44100.0, benchmark::Counter::kIsRate);
}

bool family_runs(benchmark::State& state, rznaKernels kernels) {
    state.SetLabel(rzna_kernels_name(kernels));
    if (rzna_kernels_supported(kernels)) return true;
    state.SkipWithError("this processor does not run these kernels");
    return false;
}

void render_song(benchmark::State& state, Song kind, int buffer_frames, rznaKernels kernels) {
    if (!family_runs(state, kernels)) return;
    auto s = song(kind, kernels);
    if (!s) {
        state.SkipWithError("song");
        return;
    }
    rznaRenderPreparation p;
    p.flags = rznaRENDER_FLAG_LOOP;
    s->prepare_render(&p);
    std::vector<int16_t> buffer(static_cast<size_t>(buffer_frames) * 2);
    int64_t frames = 0;
    for (auto _ : state) {
        s->render(buffer.data(), buffer_frames * 4);
        benchmark::DoNotOptimize(buffer.data());
        frames += buffer_frames;
    }
    x_real_time(state, frames);
}

rznaKernels family(const benchmark::State& state) {
    return static_cast<rznaKernels>(state.range(0));
}

void BM_DenseSong(benchmark::State& state) {
    render_song(state, Song::dense, 4410, family(state));
}
void BM_LoopedPcmSong(benchmark::State& state) {
    render_song(state, Song::looped_pcm, 4410, family(state));
}
void BM_LightSong(benchmark::State& state) {
    render_song(state, Song::light, 4410, rzna_kernels_chosen().kernels);
}
void BM_DenseSongOneFramePerCall(benchmark::State& state) {
    render_song(state, Song::dense, 1, rzna_kernels_chosen().kernels);
}

// The thread's CPU time in seconds: on a shared machine the wall clock also counts the time
// others took the core.
double thread_seconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Each iteration one buffer of the song, then the same frames of the limit: both see the same
// state of a shared machine. The iteration's time is the renderer's CPU time.
void BM_LoopedPcmSongAgainstLimit(benchmark::State& state) {
    const rznaKernels kernels = family(state);
    if (!family_runs(state, kernels)) return;
    auto s = song(Song::looped_pcm, kernels);
    if (!s) {
        state.SkipWithError("song");
        return;
    }
    rzbench::MixLimit limit(32, 1), window(32, 1);
    rznaRenderPreparation p;
    p.flags = rznaRENDER_FLAG_LOOP;
    s->prepare_render(&p);
    constexpr int k_frames = 4410;
    std::vector<int16_t> buffer(k_frames * 2), mixed(k_frames * 2);
    double render_seconds = 0.0, limit_seconds = 0.0, window_seconds = 0.0;
    int64_t frames = 0;
    for (auto _ : state) {
        const double t0 = thread_seconds();
        s->render(buffer.data(), k_frames * 4);
        benchmark::DoNotOptimize(buffer.data());
        const double t1 = thread_seconds();
        limit.mix(kernels, mixed.data(), k_frames);
        benchmark::DoNotOptimize(mixed.data());
        const double t2 = thread_seconds();
        window.mix(kernels, mixed.data(), k_frames, rzbench::MixLimit::Read::window);
        benchmark::DoNotOptimize(mixed.data());
        const double t3 = thread_seconds();
        const double r = t1 - t0;
        render_seconds += r;
        limit_seconds += t2 - t1;
        window_seconds += t3 - t2;
        state.SetIterationTime(r);
        frames += k_frames;
    }
    const double seconds = static_cast<double>(frames) / 44100.0;
    state.SetItemsProcessed(frames);
    state.counters["x_real_time"] = seconds / render_seconds;
    state.counters["limit_x_real_time"] = seconds / limit_seconds;
    state.counters["ratio"] = limit_seconds / render_seconds;
    // Against the limit that reads windows as the renderer does (the plain family has none).
    state.counters["window_x_real_time"] = seconds / window_seconds;
    state.counters["window_ratio"] = window_seconds / render_seconds;
}

void BM_DenseSongReference(benchmark::State& state) {
    auto s = song(Song::dense, rznaKernels::plain);
    rztest::RenderReference ref(*s);
    rznaRenderPreparation p;
    p.flags = rznaRENDER_FLAG_LOOP;
    ref.prepare(&p);
    std::vector<int16_t> buffer(4410 * 2);
    int64_t frames = 0;
    for (auto _ : state) {
        ref.render(buffer.data(), 4410 * 4);
        benchmark::DoNotOptimize(buffer.data());
        frames += 4410;
    }
    x_real_time(state, frames);
}

// events spread over the measure before the loop: levels, keys, pans, voices and notes of four
// units; the loop's own measure starts a held note on each.
std::unique_ptr<rznaService> one_frame_loop(int events) {
    std::vector<rztest::SongEvent> list;
    list.reserve(static_cast<size_t>(events) + 8);
    for (int i = 0; i < events; i++) {
        const uint8_t u = static_cast<uint8_t>(i % 4);
        const int32_t clock = static_cast<int32_t>(int64_t{i} * 480 / events);
        static constexpr uint8_t kinds[] = {rznaEVENTKIND_VELOCITY,   rznaEVENTKIND_KEY,
                                            rznaEVENTKIND_PAN_VOLUME, rznaEVENTKIND_VOICE_NO,
                                            rznaEVENTKIND_ON,         rznaEVENTKIND_VOLUME};
        const uint8_t kind = kinds[(i / 4) % 6];
        const int32_t value = kind == rznaEVENTKIND_KEY        ? 0x5000 + (i % 24) * 0x100
                              : kind == rznaEVENTKIND_VOICE_NO ? 0
                              : kind == rznaEVENTKIND_ON       ? 200 + i % 400
                                                               : i % 128;
        list.push_back({clock, u, kind, value});
    }
    for (uint8_t u = 0; u < 4; u++) {
        list.push_back({480, u, rznaEVENTKIND_KEY, 0x6000 + u * 0x300});
        list.push_back({480, u, rznaEVENTKIND_ON, 480 * 100000});
    }
    auto s = std::make_unique<rznaService>(RZ_MEM_CALLBACKS);
    rztest::MemStream st(rztest::ProjectBuilder::project(5)
                             .master_v5(480, 1, 2646000.0f, 480, 960)
                             .event_v5(list)
                             .num_unit(4)
                             .end()
                             .bytes());
    rztest::PcmVoice v;
    v.left = rztest::ramp_frames(700, -9000, 9000);
    v.flags = rznaVOICE_FLAG_LOOP;
    if (s->init() != rznaOK || s->read_project(&st) != rznaOK || !rztest::add_pcm_woice(*s, {v}) ||
        !s->set_quality(2, 44100) || s->tones_ready() != rznaOK)
        return nullptr;
    return s;
}

void BM_OneFrameLoopAfterManyEvents(benchmark::State& state) {
    auto s = one_frame_loop(static_cast<int>(state.range(0)));
    if (!s) {
        state.SkipWithError("song");
        return;
    }
    rznaRenderPreparation p;
    p.flags = rznaRENDER_FLAG_LOOP;
    s->prepare_render(&p);
    std::vector<int16_t> buffer(4410 * 2);
    int64_t frames = 0;
    for (auto _ : state) {
        for (int k = 0; k < 10; k++) {
            s->render(buffer.data(), 4410 * 4);
            benchmark::DoNotOptimize(buffer.data());
        }
        frames += 44100;
    }
    x_real_time(state, frames);
}

// Families by number, widest first.
void families(benchmark::internal::Benchmark* b) {
    for (int k = rznaKERNEL_FAMILIES - 1; k >= 0; k--)
        b->Arg(k);
}

BENCHMARK(BM_LoopedPcmSongAgainstLimit)->Apply(families)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoopedPcmSong)->Apply(families)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DenseSong)->Apply(families)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LightSong)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DenseSongOneFramePerCall)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DenseSongReference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneFrameLoopAfterManyEvents)->Arg(1000)->Arg(100000)->Arg(499000)->Unit(benchmark::kMillisecond);

// The processor's model beside the figures.
const bool g_context = [] {
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("model name", 0) == 0) {
            const size_t colon = line.find(':');
            benchmark::AddCustomContext("cpu_model",
                                        colon == std::string::npos ? line : line.substr(colon + 2));
            break;
        }
    }
    benchmark::AddCustomContext("kernels_chosen", rzna_kernels_name(rzna_kernels_chosen().kernels));
    return true;
}();

} // namespace
