// A song heavier than real time, beside the main thread on one core: how long the main thread
// waits for its turn past each frame's time (60 frames a second) while the stream thread mixes
// at the scheduling a program gives it (real time where the system allows it). The song stands
// in as a fill that works for a share of each buffer's length (percent): 50 keeps up, 150 is
// behind for good. The stream plays buffers of 10 ms and of 100 ms (the settings' default) on the
// real-time null device, whose clock runs on any core, as a sound server does.
//
//   taskset -c 1 build/release/bench/stream_behind
//
// worst_wait_ms is the longest the main thread waited past a frame's time; late_frames counts the
// frames it was late by more than a frame. Real time needs the right to it (root, or a real-time
// limit): the stream_realtime counter says whether the stream thread had it at its first fill.
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "framework/base/thread.h"
#include "framework/platform/audio/audio_null.h"
#include "framework/platform/os/thread_system.h"
#include "framework/sound/xaudio2.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int k_rate = 44100;
constexpr auto k_frame = std::chrono::microseconds(16667);
constexpr auto k_run = std::chrono::seconds(3);

// The first core this process may run on.
int first_core() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 0;
    for (int i = 0; i < CPU_SETSIZE; i++)
        if (CPU_ISSET(i, &set)) return i;
    return 0;
}

void pin_calling_thread(int core) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(core, &set);
    sched_setaffinity(0, sizeof set, &set);
}

struct HeavyFill {
    int core = 0;
    std::chrono::microseconds work{0};
    std::atomic<bool> pinned{false};
    std::atomic<bool> realtime{false};
    // The stream thread pins itself at its first fill, after its device voice started: the
    // device's clock stays free to run on any core.
    static bool fill(void* user, void* buffer, int* filled, const int* bytes) {
        auto* self = static_cast<HeavyFill*>(user);
        if (!self->pinned.load(std::memory_order_relaxed)) {
            pin_calling_thread(self->core);
            self->realtime.store(rzp_get_thread_scheduling().realtime);
            self->pinned.store(true);
        }
        const auto until = Clock::now() + self->work;
        volatile uint32_t x = 1;
        while (Clock::now() < until)
            x = x * 1664525u + 1013904223u;
        std::memset(buffer, 0, static_cast<size_t>(*bytes));
        *filled = *bytes;
        return true;
    }
};

void BM_MainThreadBesideTheStream(benchmark::State& state) {
    const int percent = static_cast<int>(state.range(0));
    const float seconds = static_cast<float>(state.range(1)) / 1000.0f;
    rzpNullAudioDevice device(false);
    qowXAudio2 xa;
    if (!xa.init(1, &device) || !xa.stream_open(2, k_rate, seconds)) {
        state.SkipWithError("no stream");
        return;
    }
    HeavyFill heavy;
    heavy.core = first_core();
    heavy.work = std::chrono::microseconds(static_cast<int64_t>(seconds * 1e6f) * percent / 100);
    if (!xa.stream_start(HeavyFill::fill, &heavy, qowThread::k_priority_audio, "rzna-xa2") ||
        xa.stream_wait_started(5000) != qowXA2strm::START_RUNNING) {
        state.SkipWithError("the stream did not start");
        return;
    }
    while (!heavy.pinned.load())
        std::this_thread::yield();
    pin_calling_thread(heavy.core);

    double worst_ms = 0, sum_ms = 0;
    int64_t frames = 0, late = 0;
    for (auto _ : state) {
        const auto end = Clock::now() + k_run;
        auto due = Clock::now() + k_frame;
        while (due < end) {
            std::this_thread::sleep_until(due);
            const auto now = Clock::now();
            const double waited = std::chrono::duration<double, std::milli>(now - due).count();
            worst_ms = std::max(worst_ms, waited);
            sum_ms += waited;
            frames++;
            if (now - due > k_frame) late++;
            due += k_frame;
            if (due < now) due = now + k_frame;
        }
    }
    xa.stream_stop();
    bool result = false;
    xa.stream_join(10.0f, &result);
    state.counters["worst_wait_ms"] = worst_ms;
    state.counters["mean_wait_ms"] = frames ? sum_ms / static_cast<double>(frames) : 0.0;
    state.counters["late_frames"] = static_cast<double>(late);
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["stream_realtime"] = heavy.realtime.load() ? 1 : 0;
}

BENCHMARK(BM_MainThreadBesideTheStream)
    ->ArgsProduct({{50, 150}, {10, 100}})
    ->ArgNames({"percent", "buffer_ms"})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

} // namespace
