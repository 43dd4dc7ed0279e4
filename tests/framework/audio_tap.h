// What the null audio device played, kept per voice, and a helper thread that steps a manual
// device while the test thread waits on something that needs the stream to move.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "tests/support/eventually.h"
#include "framework/platform/audio/audio_null.h"

namespace rztest {

struct AudioTap {
    mutable std::mutex m;
    std::map<int, std::vector<int16_t>> by_voice;

    static void record(void* user, int serial, const int16_t* samples, int frames, int channels) {
        auto* self = static_cast<AudioTap*>(user);
        std::lock_guard<std::mutex> hold(self->m);
        auto& v = self->by_voice[serial];
        v.insert(v.end(), samples, samples + static_cast<size_t>(frames) * channels);
    }
    void attach(rzpNullAudioDevice& device) { device.set_tap(&AudioTap::record, this); }
    std::vector<int16_t> samples(int serial) const {
        std::lock_guard<std::mutex> hold(m);
        auto it = by_voice.find(serial);
        return it == by_voice.end() ? std::vector<int16_t>() : it->second;
    }
    // Some voice played this sample value.
    bool heard(int16_t value) const {
        std::lock_guard<std::mutex> hold(m);
        for (const auto& [serial, v] : by_voice)
            for (int16_t s : v)
                if (s == value) return true;
        return false;
    }
    void clear() {
        std::lock_guard<std::mutex> hold(m);
        by_voice.clear();
    }
};

// Steps a manual device by a period every millisecond until destroyed.
struct Stepper {
    rzpNullAudioDevice& device;
    int frames;
    std::atomic<bool> stop{false};
    std::thread t;
    Stepper(rzpNullAudioDevice& d, int period_frames) : device(d), frames(period_frames) {
        t = std::thread([this] {
            while (!stop.load()) {
                device.step(frames);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    ~Stepper() {
        stop.store(true);
        t.join();
    }
};

// A device that refuses new voices for a while, or for good: one switched or unplugged. Its
// voices are the inner null device's.
struct UnpluggableDevice : rzpAudioDevice {
    rzpNullAudioDevice inner;
    // Voices to refuse; below 0: every one.
    std::atomic<int> refuse{0};
    explicit UnpluggableDevice(bool manual) : inner(manual) {}
    const char* get_name() const override { return "pulse"; }
    rzpAudioVoice* create_voice(int channels, int rate) override {
        const int r = refuse.load();
        if (r != 0) {
            if (r > 0) refuse.store(r - 1);
            set_error("unplugged");
            return nullptr;
        }
        return inner.create_voice(channels, rate);
    }
    void destroy_voice(rzpAudioVoice* voice) override { inner.destroy_voice(voice); }
};

// Steps a manual device by frames about every millisecond until the condition holds, for up to
// ms milliseconds of the clock: how many steps the stream thread needs depends on how it is
// scheduled, so the bound is time, never a count of steps.
template <typename F> bool step_until(rzpNullAudioDevice& device, int frames, F done, int ms = 10000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        device.step(frames);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace rztest
