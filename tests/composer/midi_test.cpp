// A MIDI keyboard played into the running composer: the device named in the settings opens at
// start-up with the main window as its receiver, and what the keyboard's thread sends reaches
// the main window's procedure on the main thread, where the note table the key previews read
// follows it. A device plugged in again under new port numbers is found again.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "composer/app.h"
#include "composer/composer.h"
#include "composer_run.h"
#include "framework/base/file2.h"
#include "framework/platform/midi/midi_fake.h"
#include "framework/platform/qt/app_window.h"
#include "framework/ui/device_config.h"
#include "framework/ui/midi_in.h"
#include "framework/ui/win_messages.h"
#include "qt_pump.h"

namespace {

using rztest::ComposerRun;
using rztest::pump_until;

// Sends the bytes from a thread of their own, as the back end's thread does.
int play(rzpMidiFake* fake, uint8_t status, uint8_t note, uint8_t velocity) {
    int reached = 0;
    std::thread keyboard([&] {
        const uint8_t bytes[3] = {status, note, velocity};
        reached = fake->inject("Keyboard 24:0", bytes, 3);
    });
    keyboard.join();
    return reached;
}

TEST(ComposerMidi, KeyboardNotesReachTheMainWindowFromStartUp) {
    rzpMidiFake fake;
    ASSERT_TRUE(fake.add_port("Keyboard 24:0"));
    composer_set_midi_backend(&fake);
    ComposerRun c;
    {
        qoFile2 temp;
        ASSERT_TRUE(temp.init(u"temp_rzk", true));
        rzDeviceConfig config(&temp, 44100, 2, 0.1f);
        config.load_all();
        std::memset(config.midi.device_name, 0, sizeof config.midi.device_name);
        std::memcpy(config.midi.device_name, u"Keyboard", sizeof u"Keyboard");
        ASSERT_TRUE(config.save_all());
    }
    c.in_loop = [&] {
        // Whatever fails, the composer closes.
        struct Close {
            ~Close() { ComposerRun::close(); }
        } close;
        EXPECT_EQ(fake.open_count(), 1) << "opened at start-up";
        EXPECT_EQ(play(&fake, 0x90, 60, 100), 1);
        ASSERT_TRUE(pump_until([] { return midi_in_key_velocity(60) == 100; }));
        EXPECT_EQ(play(&fake, 0x91, 62, 90), 1); // channel 2: nothing
        EXPECT_EQ(play(&fake, 0x80, 60, 0), 1);
        ASSERT_TRUE(pump_until([] { return midi_in_key_velocity(60) == 0; }));
        EXPECT_EQ(midi_in_key_velocity(62), 0);

        // Reopened on a device notice, still to the window.
        rzpAppWindow_send_message(g_composer.window, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0);
        EXPECT_EQ(fake.open_count(), 1);
        EXPECT_EQ(play(&fake, 0x90, 64, 33), 1);
        ASSERT_TRUE(pump_until([] { return midi_in_key_velocity(64) == 33; }));

        // Unplugged and back under new numbers, beside a new device: the port watch tells the
        // window, which reopens the stored device.
        ASSERT_TRUE(fake.remove_port("Keyboard 24:0"));
        ASSERT_TRUE(fake.add_port("Pads 30:0"));
        ASSERT_TRUE(fake.add_port("Keyboard 28:0"));
        const uint8_t off[3] = {0x80, 70, 0};
        ASSERT_TRUE(pump_until([&] { return fake.inject("Keyboard 28:0", off, 3) == 1; }));
        const uint8_t on[3] = {0x90, 71, 55};
        std::thread keyboard([&] { fake.inject("Keyboard 28:0", on, 3); });
        keyboard.join();
        ASSERT_TRUE(pump_until([] { return midi_in_key_velocity(71) == 55; }));
    };
    EXPECT_EQ(c.run(), 0);
    EXPECT_TRUE(c.hook_ran);
    composer_set_midi_backend(nullptr);

    // The procedure's MIDI handler logged what it was handed, on the main thread.
    const std::vector<std::string> log = c.base.log_texts();
    const auto has = [&](const std::string& prefix) {
        return std::any_of(log.begin(), log.end(),
                           [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    };
    EXPECT_TRUE(has("MIDI device is opened2."));
    EXPECT_TRUE(has("MIDI device is closed2."));
    EXPECT_TRUE(has("MIM_DATA: wMsg=000003C3, p1=00643C90"));
    EXPECT_TRUE(has("MIM_DATA: wMsg=000003C3, p1=00003C80"));
}

} // namespace
