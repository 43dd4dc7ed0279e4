// What a running composer's output sounded like, buffer by buffer, for the tests that listen at
// the null device's tap while the program's loop runs.
#pragma once

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>

#include "framework/platform/audio/audio_null.h"
#include "qt_pump.h"

namespace rztest {

struct Loudness {
    // Samples that were not zero, buffers, and whether the last buffer was all zero.
    std::atomic<int64_t> loud{0};
    std::atomic<int> buffers{0};
    std::atomic<bool> last_silent{true};

    static void record(void* user, int, const int16_t* samples, int frames, int channels) {
        auto* self = static_cast<Loudness*>(user);
        int64_t n = 0;
        for (int i = 0; i < frames * channels; ++i)
            n += samples[i] != 0 ? 1 : 0;
        self->loud.fetch_add(n);
        self->last_silent.store(n == 0);
        self->buffers.fetch_add(1);
    }
    void attach(rzpNullAudioDevice& device) { device.set_tap(&Loudness::record, this); }
    bool sounding() const { return loud.load() > 0 && !last_silent.load(); }
    // The output falls silent within ms and no buffer of the three after it sounds.
    bool falls_silent(int ms = 2000) {
        if (!pump_until([this] { return last_silent.load(); }, ms)) return false;
        const int64_t before = loud.load();
        const int after = buffers.load() + 3;
        pump_until([&] { return buffers.load() >= after; }, 2000);
        return loud.load() == before;
    }
};

} // namespace rztest
