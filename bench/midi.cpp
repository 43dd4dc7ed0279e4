// From a keyboard's message on the MIDI thread to the window procedure on the main thread:
// the fake back end injects on its own thread, the ring posts the fake window, and the main
// thread drains into the procedure. The target is a median under 1 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "framework/platform/midi/midi_fake.h"
#include "framework/ui/midi_in.h"
#include "tests/framework/fake_window.h"

namespace {

using Clock = std::chrono::steady_clock;

void BM_MidiInjectToProcedure(benchmark::State& state) {
    rzpMidiFake fake;
    fake.add_port("Keys:Keys MIDI 1 20:0");
    rztest::FakeWindow window;
    std::atomic<int64_t> delivered_ns{0};
    window.procedure = [&](uint32_t message, uintptr_t wparam, intptr_t lparam) -> intptr_t {
        if (message == MM_MIM_DATA) {
            delivered_ns.store(Clock::now().time_since_epoch().count());
            return midi_in_key_proc(nullptr, message, 0, lparam, wparam);
        }
        return 0;
    };
    MidiInDevice dev(&fake);
    if (!dev.open(u"Keys:Keys MIDI 1", &window, nullptr)) {
        state.SkipWithError("open failed");
        return;
    }
    dev.start();
    window.run_pending(); // the open marker

    std::atomic<int> request{0};
    std::atomic<bool> quit{false};
    std::atomic<int64_t> sent_ns{0};
    std::thread keyboard([&] {
        int done = 0;
        while (!quit.load(std::memory_order_acquire)) {
            if (request.load(std::memory_order_acquire) == done) continue;
            done++;
            const uint8_t on[3] = {0x90, static_cast<uint8_t>(done & 0x7F), 100};
            sent_ns.store(Clock::now().time_since_epoch().count());
            fake.inject("Keys:Keys MIDI 1 20:0", on, 3);
        }
    });

    std::vector<double> latencies;
    int n = 0;
    for (auto _ : state) {
        request.store(++n, std::memory_order_release);
        window.wait_task();
        window.run_pending();
        const double us = static_cast<double>(delivered_ns.load() - sent_ns.load()) / 1000.0;
        latencies.push_back(us);
        state.SetIterationTime(us / 1e6);
    }
    quit.store(true, std::memory_order_release);
    keyboard.join();
    dev.close();
    window.run_pending();
    if (!latencies.empty()) {
        std::sort(latencies.begin(), latencies.end());
        state.counters["median_us"] = latencies[latencies.size() / 2];
        state.counters["p99_us"] = latencies[latencies.size() * 99 / 100];
    }
}

BENCHMARK(BM_MidiInjectToProcedure)->UseManualTime()->Iterations(20000)->Unit(benchmark::kMicrosecond);

} // namespace
