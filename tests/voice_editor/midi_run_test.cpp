// A MIDI keyboard played into the running voice editor through the fake back end: the notes
// travel the port's ring to the window, its frame turns them into the player's orders, and the
// stored settings (device, velocity switch, key tuning) choose what those orders say.
#include <gtest/gtest.h>

#include <QThread>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "framework/base/file2.h"
#include "framework/platform/midi/midi_fake.h"
#include "framework/platform/qt/app_window.h"
#include "framework/sound/player.h"
#include "framework/ui/device_config.h"
#include "framework/ui/midi_in.h"
#include "framework/ui/win_messages.h"
#include "qt_pump.h"
#include "queued_orders.h"
#include "tests/framework/audio_tap.h"
#include "voice_editor/document/velocity.h"
#include "voice_editor/ui/key_hear.h"
#include "voice_run.h"

namespace {

namespace fs = std::filesystem;
using rztest::pump_until;
using rztest::VoiceRun;

constexpr const char* k_midi_run_port = "Keyboard 24:0";

// The voice editor on a device stepped by hand, so that the orders its frames queue wait where
// the test can read them, with a fake keyboard chosen in the stored settings.
struct MidiRun : VoiceRun {
    rzpMidiFake midi;

    MidiRun(bool use_velocity, float key_tuning) : VoiceRun(true) {
        midi.add_port(k_midi_run_port);
        voice_editor_set_midi_backend(&midi);
        fs::create_directories(base.temp());
        qoFile2 temp;
        EXPECT_TRUE(temp.init(u"temp_rzv", true));
        rzDeviceConfig config(&temp, 44100, 2, 0.03f);
        config.load_all();
        std::memset(config.midi.device_name, 0, sizeof config.midi.device_name);
        std::memcpy(config.midi.device_name, u"Keyboard", sizeof u"Keyboard");
        config.midi.use_velocity = use_velocity ? 1 : 0;
        config.midi.key_tuning = key_tuning;
        EXPECT_TRUE(config.save_all());
    }
    // The key table and the hearing's held notes outlive the program; the next test starts
    // with no key down and nothing sounding.
    ~MidiRun() {
        voice_editor_set_midi_backend(nullptr);
        KeyHear_Init();
        KeyHear_SetOption(true, 1.0f);
        midi_in_module_reset();
    }

    // Runs the body in the loop, then quits while a thread steps the device, so that the
    // shutdown's stop is answered.
    template <typename Body> int run_with(Body body) {
        std::atomic<bool> ended{false};
        std::thread stepper;
        in_loop = [&] {
            body();
            stepper = std::thread([&] {
                while (!ended.load()) {
                    device.step(441);
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            });
            VoiceRun::quit();
        };
        const int code = run();
        ended = true;
        if (stepper.joinable()) stepper.join();
        return code;
    }

    void inject(int status, int note, int velocity) {
        const uint8_t bytes[3] = {static_cast<uint8_t>(status), static_cast<uint8_t>(note),
                                  static_cast<uint8_t>(velocity)};
        ASSERT_EQ(midi.inject(k_midi_run_port, bytes, 3), 1) << "the port is open";
    }
    // A press, followed until the window has taken it (and run its frame): the velocity must
    // differ from the one the key table holds, or the wait could end before the message came.
    void key_on(int note, int velocity) {
        inject(0x90, note, velocity);
        ASSERT_TRUE(pump_until([&] { return midi_in_key_velocity(note) == velocity; }, 3000));
    }
    // A release of a sounding note, followed until the frame has let it go.
    void key_off(int note) {
        inject(0x80, note, 0);
        ASSERT_TRUE(pump_until([&] { return !KeyHear_IsPlaying(note, nullptr); }, 3000));
    }

    static std::vector<VoiceOrder> orders() { return rztest::queued_orders(*g_voice.player); }
    static std::vector<int> order_types() { return rztest::order_types(orders()); }
    // The stream thread takes every queued order.
    void drain() {
        ASSERT_TRUE(rztest::step_until(device, 441, [] { return orders().empty(); }));
    }
    // A frame of the window with no key message: the mouse moved.
    static void frame() { rzpAppWindow_send_message(g_voice.window, WM_MOUSEMOVE, 0, 0); }
};

struct MidiRunCase {
    bool use_velocity;
    float key_tuning;
};

class VoiceMidiRun : public testing::TestWithParam<MidiRunCase> {};

TEST_P(VoiceMidiRun, NoteEightyOneQueuesTwiceTheRatioOfSixtyNineAtTheChosenVelocity) {
    const MidiRunCase c = GetParam();
    MidiRun v(c.use_velocity, c.key_tuning);
    std::vector<VoiceOrder> on, off;
    int editor_velocity = 0;
    EXPECT_EQ(v.run_with([&] {
        editor_velocity = Velocity_Get();
        v.drain();
        v.key_on(69, 50);
        v.key_on(81, 90);
        on = MidiRun::orders();
        v.drain();
        v.key_off(69);
        v.key_off(81);
        off = MidiRun::orders();
    }),
              0);
    ASSERT_EQ(on.size(), 2u);
    for (const VoiceOrder& o : on)
        EXPECT_EQ(o.type, VoiceOrder::TYPE_NEW);
    EXPECT_FLOAT_EQ(on[0].frequency, c.key_tuning) << "note 69 plays the voice's own pitch";
    EXPECT_FLOAT_EQ(on[1].frequency, 2.0f * c.key_tuning);
    EXPECT_EQ(on[0].velocities[0], c.use_velocity ? 50 : editor_velocity);
    EXPECT_EQ(on[1].velocities[0], c.use_velocity ? 90 : editor_velocity);
    ASSERT_EQ(off.size(), 2u);
    EXPECT_EQ(off[0].type, VoiceOrder::TYPE_STOP);
    EXPECT_EQ(off[0].id, on[0].id);
    EXPECT_EQ(off[1].type, VoiceOrder::TYPE_STOP);
    EXPECT_EQ(off[1].id, on[1].id);
}

INSTANTIATE_TEST_SUITE_P(Settings, VoiceMidiRun,
                         testing::Values(MidiRunCase{true, 1.0f}, MidiRunCase{true, 1.5f},
                                         MidiRunCase{false, 1.0f}));

TEST(VoiceMidiRunKeys, SettingTheOptionsStopsHeldNotesWhichStartOnlyAfterANewPress) {
    MidiRun v(true, 1.0f);
    std::vector<int> at_option, after_frame, after_press;
    bool playing = true;
    EXPECT_EQ(v.run_with([&] {
        v.drain();
        v.key_on(64, 100);
        ASSERT_TRUE(KeyHear_IsPlaying(64, nullptr));
        v.drain();
        KeyHear_SetOption(true, 1.0f);
        at_option = MidiRun::order_types();
        playing = KeyHear_IsPlaying(64, nullptr);
        v.drain();
        MidiRun::frame();
        after_frame = MidiRun::order_types();
        // The options cleared the key table: the release finds nothing sounding, and the
        // press's other velocity shows that both have arrived.
        v.inject(0x80, 64, 0);
        v.key_on(64, 90);
        after_press = MidiRun::order_types();
    }),
              0);
    EXPECT_EQ(at_option, (std::vector<int>{VoiceOrder::TYPE_STOP_ALL, VoiceOrder::TYPE_STOP}));
    EXPECT_FALSE(playing);
    EXPECT_TRUE(after_frame.empty()) << "the key is still down on the keyboard, but starts nothing";
    EXPECT_EQ(after_press, std::vector<int>{VoiceOrder::TYPE_NEW});
}

TEST(VoiceMidiRunKeys, AKeyPressedOnAFullQueueStartsInALaterFrameWhileHeld) {
    MidiRun v(true, 1.0f);
    bool at_press = true, at_later_frame = false;
    std::vector<int> later;
    EXPECT_EQ(v.run_with([&] {
        v.drain();
        while (g_voice.player->order_frequency(1, 1.0f)) {
        }
        v.key_on(70, 100);
        at_press = KeyHear_IsPlaying(70, nullptr);
        v.drain();
        MidiRun::frame();
        at_later_frame = KeyHear_IsPlaying(70, nullptr);
        later = MidiRun::order_types();
    }),
              0);
    EXPECT_FALSE(at_press) << "order_new answered 0 on the full queue";
    EXPECT_TRUE(at_later_frame);
    EXPECT_EQ(later, std::vector<int>{VoiceOrder::TYPE_NEW});
}

// The port list changing reopens the device with the stored settings but does not set the
// options again: no stop-all is queued; the held note ends as the reopened device reports its
// keys up, and the next press plays at the same key tuning.
TEST(VoiceMidiRunKeys, APortListChangeReopensTheKeyboardWithoutSettingTheOptions) {
    MidiRun v(true, 1.5f);
    std::vector<VoiceOrder> held, after_change, after_press;
    int opens_before = 0, opens_after = 0;
    EXPECT_EQ(v.run_with([&] {
        v.drain();
        v.key_on(64, 100);
        held = MidiRun::orders();
        v.drain();
        opens_before = v.midi.open_count();
        rzpAppWindow_send_message(g_voice.window, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0);
        ASSERT_TRUE(pump_until([] { return !KeyHear_IsPlaying(64, nullptr); }, 3000));
        after_change = MidiRun::orders();
        opens_after = v.midi.open_count();
        v.drain();
        v.key_on(69, 100);
        after_press = MidiRun::orders();
    }),
              0);
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(opens_before, 1);
    EXPECT_EQ(opens_after, 1) << "the old port closed, the new one open";
    ASSERT_EQ(after_change.size(), 1u);
    EXPECT_EQ(after_change[0].type, VoiceOrder::TYPE_STOP) << "only the note's release";
    EXPECT_EQ(after_change[0].id, held[0].id);
    EXPECT_EQ(after_change[0].immediately, 0);
    ASSERT_EQ(after_press.size(), 1u);
    EXPECT_EQ(after_press[0].type, VoiceOrder::TYPE_NEW);
    EXPECT_FLOAT_EQ(after_press[0].frequency, 1.5f) << "the key tuning stays";
}

} // namespace
