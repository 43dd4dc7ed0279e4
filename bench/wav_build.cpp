// The composer's WAV build of the dense benchmark song at 44100 Hz stereo, rendered and written
// to a file by the worker's body on this thread: x_real_time is the song's length over the time
// the build took, and must stay above 300. Run on one core (taskset -c N).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "composer/build/build.h"
#include "composer_bench.h"
#include "engine/master.h"
#include "engine/numeric.h"

namespace {

void BM_WavBuildDenseSong(benchmark::State& state) {
    rznaService service(RZ_MEM_CALLBACKS);
    rztest::MemStream song(rztest::generate_song(rzbench::dense_song_options()));
    if (service.init_for_edit(500000) != 0 || service.read_project(&song) != 0 ||
        !service.set_quality(2, 44100) || service.tones_ready() != 0) {
        state.SkipWithError("song");
        return;
    }
    const std::filesystem::path out =
        std::filesystem::temp_directory_path() / ("rz_wav_build_bench_" + std::to_string(getpid()) + ".wav");
    const std::u16string path = out.u16string();
    BuildJob job;
    if (path.size() >= qoPath_buffer) {
        state.SkipWithError("path");
        return;
    }
    path.copy(job.path, path.size());
    job.service = &service;
    job.fadeout_sec = 1.0f;
    const rznaMaster& m = *service.master;
    const int64_t frames = calc_sample_num(m.get_play_meas(), m.get_beat_num(), 44100, m.get_tempo()) + 44100;
    int64_t built = 0;
    for (auto _ : state) {
        build_ThreadProc(&job);
        if (job.state != 0) {
            state.SkipWithError("the build failed");
            break;
        }
        built += frames;
    }
    std::filesystem::remove(out);
    state.SetItemsProcessed(built);
    state.counters["x_real_time"] =
        benchmark::Counter(static_cast<double>(built) / 44100.0, benchmark::Counter::kIsRate);
    state.counters["song_seconds"] = static_cast<double>(frames) / 44100.0;
}

BENCHMARK(BM_WavBuildDenseSong)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
