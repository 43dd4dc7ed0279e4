// A sound device that stalls while a program runs (a sound server restarting, a sink
// suspended), played inside the program's loop: the stream is started again with short tries,
// its voice stalls, and the test sees what the program tells and whether the sound comes back.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "framework/sound/player.h"
#include "qt_pump.h"
#include "tests/framework/audio_tap.h"

namespace rztest {

struct StallSeen {
    // The title once the program told the outcome, and after the sound came back or the
    // stream was started again by hand.
    std::u16string told;
    std::u16string after;
    bool silent = false;
    bool sounds_again = false;
};

// The outcome's words in the title.
inline const char16_t* stall_back_words() {
    return u" (sound device stopped and came back)";
}
inline const char16_t* stall_gone_words() {
    return u" (no sound: the device is gone; Setting > Config > OK tries it again)";
}

// Runs on the main thread inside the loop. refuse: voices the device refuses after the stall
// (below 0: it stays gone); start_again: what the user does to start the stream by hand.
inline StallSeen stall_device(rezonawinPlayer* player, UnpluggableDevice& device, int refuse,
                              const std::function<std::u16string()>& title,
                              const std::function<void()>& start_again) {
    StallSeen seen;
    int ch = 0, sps = 0;
    float seconds = 0;
    player->get_quality(&ch, &sps, &seconds);
    player->set_stream_restart(2, 10);
    if (!player->stop_and_wait(0.1f, 10, 3.0f) || !player->start_stream(ch, sps, seconds)) return seen;
    device.inner.inject_fault(rzpNullAudioDevice::FAULT_STALL);
    device.refuse.store(refuse);
    const std::u16string before = title();
    const std::u16string outcome = before + (refuse < 0 ? stall_gone_words() : stall_back_words());
    pump_until([&] { return title() == outcome; }, 15000);
    seen.told = title();
    seen.silent = player->is_stream_silent();
    if (refuse < 0) {
        device.refuse.store(0);
        start_again();
    }
    // The device's own voice plays again.
    rzpAudioCounters c{};
    seen.sounds_again = pump_until(
        [&] {
            return device.inner.get_voice_count() == 1 && player->get_stream_counters(&c) &&
                   c.buffers_ended >= 5;
        },
        10000);
    if (refuse < 0) pump_until([&] { return title() == before; }, 2000);
    seen.after = title();
    return seen;
}

// The log lines the program wrote about it, in order.
inline std::vector<std::string> stall_log(const std::vector<std::string>& log) {
    std::vector<std::string> out;
    for (const std::string& line : log)
        if (line.rfind("sound device ", 0) == 0) out.push_back(line);
    return out;
}

} // namespace rztest
