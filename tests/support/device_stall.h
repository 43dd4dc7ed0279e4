// A sound device that stalls while a program runs (a sound server restarting, a sink
// suspended), played inside the program's loop: the stream is started again with short tries,
// its voice stalls, and the test sees what the program tells and whether the sound comes back.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/platform/qt/dialog_kit.h"
#include "framework/sound/player.h"
#include "qt_pump.h"
#include "scripted_dialogs.h"
#include "tests/framework/audio_tap.h"
#include "tests/framework/temp_dir.h"

namespace rztest {

struct StallSeen {
    // The title once the program told the outcome, and after the sound came back or the
    // stream was started again by hand.
    std::u16string told;
    std::u16string after;
    bool silent = false;
    bool sounds_again = false;
};

// The outcome's words in the title, in the interface's language.
inline const char16_t* stall_back_words(bool japanese = false) {
    return japanese ? u" (サウンドデバイスが止まり、元に戻りました)"
                    : u" (sound device stopped and came back)";
}
inline const char16_t* stall_gone_words(bool japanese = false) {
    return japanese ? u" (音が出ません: デバイスがありません。設定 > 環境設定 > OK でもう一度試します)"
                    : u" (no sound: the device is gone; Setting > Config > OK tries it again)";
}

// Runs on the main thread inside the loop. refuse: voices the device refuses after the stall
// (below 0: it stays gone); start_again: what the user does to start the stream by hand.
inline StallSeen stall_device(rezonawinPlayer* player, UnpluggableDevice& device, int refuse,
                              const std::function<std::u16string()>& title,
                              const std::function<void()>& start_again, bool japanese = false) {
    StallSeen seen;
    int ch = 0, sps = 0;
    float seconds = 0;
    player->get_quality(&ch, &sps, &seconds);
    player->set_stream_restart(2, 10);
    if (!player->stop_and_wait(0.1f, 10, 3.0f) || !player->start_stream(ch, sps, seconds)) return seen;
    device.inner.inject_fault(rzpNullAudioDevice::FAULT_STALL);
    device.refuse.store(refuse);
    const std::u16string before = title();
    const std::u16string outcome =
        before + (refuse < 0 ? stall_gone_words(japanese) : stall_back_words(japanese));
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

// One program's whole check, for a device that comes back and for one that stays gone: Run is
// its in-process run (title(), output, presenter, in_loop, run()); player answers the running
// program's player, choose_config picks Setting > Config, end ends the program from its loop.
template <typename Run>
void expect_stalls_told(const std::function<rezonawinPlayer*()>& player,
                        const std::function<void()>& choose_config, const std::function<void()>& end) {
    const std::vector<std::string> back_log = {
        "sound device stopped (the audio device stopped using buffers): opening it again",
        "sound device back"};
    const std::vector<std::string> gone_log = {
        "sound device stopped (the audio device stopped using buffers): opening it again",
        "sound device gone (the audio device stopped using buffers): no sound until the stream is started "
        "again"};
    struct Case {
        const char* what;
        int refuse;
        bool japanese;
        std::vector<std::string> logged; // the log stays English
    } cases[] = {
        {"back", 0, false, back_log},
        {"gone", -1, false, gone_log},
        {"back, in Japanese", 0, true, back_log},
        {"gone, in Japanese", -1, true, gone_log},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Run r;
        if (c.japanese) rztest::write_file(r.base / "japanese.ico", "");
        UnpluggableDevice device(false);
        r.output = &device;
        r.presenter.driver = run_dialog_script;
        StallSeen seen;
        std::u16string first;
        r.in_loop = [&] {
            first = Run::title();
            seen = stall_device(
                player(), device, c.refuse, [] { return Run::title(); },
                [&] {
                    r.presenter.dialog_acts.push_back(
                        {"DLG_CONFIG", [](rzpWindow* d) { rzp_dlg_user_click(d, 1); }});
                    choose_config();
                },
                c.japanese);
            end();
        };
        EXPECT_EQ(r.run(), 0);
        const bool gone = c.refuse < 0;
        EXPECT_EQ(seen.told, first + (gone ? stall_gone_words(c.japanese) : stall_back_words(c.japanese)));
        EXPECT_EQ(seen.silent, gone);
        EXPECT_TRUE(seen.sounds_again);
        EXPECT_EQ(seen.after, gone ? first : seen.told)
            << "started again by hand, the title says nothing more";
        EXPECT_EQ(stall_log(r.base.log_texts()), c.logged);
        EXPECT_TRUE(r.presenter.shown.empty()) << "no box stood in the way";
    }
}

} // namespace rztest
