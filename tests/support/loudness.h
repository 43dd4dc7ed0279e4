// What a running composer's output sounded like, as the device played it, for the tests that
// listen at the null device's tap while the program's loop runs.
#pragma once

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>

#include "framework/platform/audio/audio_null.h"
#include "framework/sound/player.h"
#include "qt_pump.h"

namespace rztest {

struct Loudness {
    // Samples that were not zero, and whether the last chunk the device played was all zero.
    std::atomic<int64_t> loud{0};
    std::atomic<bool> last_silent{true};

    static void record(void* user, int, const int16_t* samples, int frames, int channels) {
        auto* self = static_cast<Loudness*>(user);
        int64_t n = 0;
        for (int i = 0; i < frames * channels; ++i)
            n += samples[i] != 0 ? 1 : 0;
        self->loud.fetch_add(n);
        self->last_silent.store(n == 0);
    }
    void attach(rzpNullAudioDevice& device) { device.set_tap(&Loudness::record, this); }
    bool sounding() const { return loud.load() > 0 && !last_silent.load(); }
    // The stream lets go of every preview voice within ms, and the output then stays silent
    // through three buffers, counted from the third the stream made after that (any release and
    // delayed frames have played out by then). Counted in the stream's buffers, not in the
    // device's chunks: while the stream is late the device plays silent chunks too, and the
    // sound queued before them still follows.
    bool falls_silent(rezonawinPlayer& player, const rzpNullAudioDevice& device, int ms = 5000) {
        if (!pump_until([&] { return !player.is_woice_sounding(nullptr); }, ms)) return false;
        const uint64_t quiet_from = device.get_counters().submits + 3;
        auto played = [&](uint64_t n) {
            return pump_until([&] { return device.get_counters().buffers_ended >= n; }, 20000);
        };
        if (!played(quiet_from)) return false;
        const int64_t before = loud.load();
        return played(quiet_from + 3) && loud.load() == before;
    }
};

} // namespace rztest
