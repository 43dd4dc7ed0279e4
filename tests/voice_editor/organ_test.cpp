// The organ keyboard, the velocity slider and MIDI key hearing, followed through the orders they
// queue on the player: mouse notes that bend, Space, the PC keys and their octave, the lit keys,
// and MIDI notes with their velocity switch, key tuning and a full queue.
#include <gtest/gtest.h>

#include "framework/ui/input_message.h"
#include "panels_fixture.h"

namespace rztest {
namespace {

// The organ's key rows at the start (scroll offset 144): key k's row is 87 - k.
constexpr int organ_key_y(int key) {
    return (87 - key) * 8 - 144 + 4;
}
constexpr int k_organ_keys_x = 600;
constexpr int k_velocity_knob_x = 560 + 16 + 104 / 2, k_velocity_knob_y = 416 + 32;

std::vector<int> order_types_of(const std::vector<VoiceOrder>& orders) {
    std::vector<int> out;
    for (const VoiceOrder& o : orders)
        out.push_back(o.type);
    return out;
}

TEST(VoiceOrgan, ADragFromKeyFortyEightToThirtySixBendsOneNote) {
    PanelScreen s;
    s.move(k_organ_keys_x, organ_key_y(48));
    s.left(true);
    auto orders = s.orders();
    ASSERT_EQ(order_types_of(orders), std::vector<int>{VoiceOrder::TYPE_NEW});
    EXPECT_FLOAT_EQ(orders[0].frequency, 1.0f) << "key 48 plays the basic key";
    EXPECT_TRUE(s.set.organ()->is_lit(48));
    s.drain();
    for (int key = 47; key >= 36; key--)
        s.move(k_organ_keys_x, organ_key_y(key));
    orders = s.orders();
    ASSERT_EQ(orders.size(), 12u);
    for (const VoiceOrder& o : orders)
        EXPECT_EQ(o.type, VoiceOrder::TYPE_FREQUENCY);
    EXPECT_FLOAT_EQ(orders.back().frequency, s.frequency.get_relative(-12 * 256));
    EXPECT_TRUE(s.set.organ()->is_lit(36));
    EXPECT_FALSE(s.set.organ()->is_lit(48));
    s.drain();
    s.left(false);
    orders = s.orders();
    ASSERT_EQ(order_types_of(orders), std::vector<int>{VoiceOrder::TYPE_STOP});
    EXPECT_EQ(orders[0].immediately, 0);
    EXPECT_FALSE(s.set.organ()->is_lit(36));
}

TEST(VoiceOrgan, SpaceReplaysTheMouseKeyUnlessALaterPanelTakesTheFrame) {
    PanelScreen s;
    s.click(k_organ_keys_x, organ_key_y(50));
    s.drain();
    s.move(300, 420);
    s.key(VK_SPACE, true);
    // The mouse note is cut at once (its release already went) and the key sounds again.
    auto orders = s.orders();
    ASSERT_EQ(order_types_of(orders), (std::vector<int>{VoiceOrder::TYPE_STOP, VoiceOrder::TYPE_NEW}));
    EXPECT_EQ(orders[0].immediately, 1);
    EXPECT_FLOAT_EQ(orders[1].frequency, s.frequency.get_relative(2 * 256));
    EXPECT_EQ(s.set.cursor()->action(), 4);
    s.drain();
    s.key(VK_SPACE, false);
    EXPECT_EQ(order_types_of(s.orders()), std::vector<int>{VoiceOrder::TYPE_STOP});
    EXPECT_EQ(s.set.cursor()->action(), 0);
    s.drain();
    // Over the velocity knob, which comes later in the order, Space does nothing.
    s.move(k_velocity_knob_x, k_velocity_knob_y);
    s.key(VK_SPACE, true);
    EXPECT_TRUE(s.orders().empty());
    s.key(VK_SPACE, false);
}

TEST(VoiceOrgan, PcKeysPlayTheirOwnNotesAndAutoRepeatQueuesNothing) {
    PanelScreen s;
    s.key('Z', true);
    s.key('S', true);
    auto orders = s.orders();
    ASSERT_EQ(order_types_of(orders), (std::vector<int>{VoiceOrder::TYPE_NEW, VoiceOrder::TYPE_NEW}));
    EXPECT_FLOAT_EQ(orders[0].frequency, 1.0f);
    EXPECT_FLOAT_EQ(orders[1].frequency, s.frequency.get_relative(256));
    const int32_t z_id = orders[0].id;
    s.drain();
    // The key's repeats come while it stays down: no new edge.
    const rzpInputEvent repeat = rzp_qt_key_input(0x5a /* Qt::Key_Z */, 0, true, true);
    uint32_t message = 0;
    uintptr_t wparam = 0;
    intptr_t lparam = 0;
    if (input_event_message(repeat, &message, &wparam, &lparam))
        input_window_message(nullptr, message, wparam);
    s.frame();
    EXPECT_TRUE(s.orders().empty());
    s.key('Z', false);
    orders = s.orders();
    ASSERT_EQ(order_types_of(orders), std::vector<int>{VoiceOrder::TYPE_STOP});
    EXPECT_EQ(orders[0].id, z_id) << "only Z's note stops";
    EXPECT_TRUE(s.set.organ()->pc_held(1));
    s.key('S', false);
}

TEST(VoiceOrgan, ShiftPressedWhileCommaIsHeldThenCommaReleasedFreesItsNote) {
    PanelScreen s;
    auto qt_key = [&](int qt, unsigned modifiers, bool press) {
        uint32_t message = 0;
        uintptr_t wparam = 0;
        intptr_t lparam = 0;
        ASSERT_TRUE(
            input_event_message(rzp_qt_key_input(qt, modifiers, press, false), &message, &wparam, &lparam));
        input_window_message(nullptr, message, wparam);
        s.frame();
    };
    constexpr int k_qt_comma = 0x2c, k_qt_less = 0x3c, k_qt_shift = 0x01000020;
    constexpr unsigned k_qt_shift_modifier = 0x02000000;
    qt_key(k_qt_comma, 0, true);
    EXPECT_TRUE(s.set.organ()->pc_held(12));
    qt_key(k_qt_shift, k_qt_shift_modifier, true);
    // Released with Shift down, the key reports the shifted symbol on the same key.
    qt_key(k_qt_less, k_qt_shift_modifier, false);
    EXPECT_FALSE(s.set.organ()->pc_held(12));
    qt_key(k_qt_shift, 0, false);
}

// The device takes nothing for a while (no buffer drains the queue) while more keys are pressed
// than the queue holds, then every key is released: the stops of the notes already sounding and
// of those still queued find the queue full. Once the device moves again, nothing may sound.
TEST(VoiceOrgan, EveryReleasedKeyFallsSilentAfterAStallThatFilledTheQueue) {
    constexpr int k_sounding = 4, k_pressed = 22;
    const struct {
        const char* name;
        bool midi;
    } cases[] = {{"PC keys", false}, {"MIDI keys", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PanelScreen s;
        if (c.midi) {
            KeyHear_Init();
            KeyHear_SetOption(true, 1.0f);
            PanelScreen::midi_open();
            s.drain();
        }
        auto press = [&](int i, bool down) {
            if (c.midi) {
                PanelScreen::midi(down ? 0x90 : 0x80, 40 + i, down ? 100 : 0);
                s.frame(false);
            } else {
                s.key(OrganKeyTable[i], down);
            }
        };
        for (int i = 0; i < k_sounding; i++)
            press(i, true);
        s.drain();
        ASSERT_EQ(s.bench.player.count_active_voices(), k_sounding);
        // The stall: the queue fills with the next presses, and the releases come on a full queue.
        for (int i = k_sounding; i < k_pressed; i++)
            press(i, true);
        for (int i = 0; i < k_pressed; i++)
            press(i, false);
        s.frame(false);
        // The device moves again, for up to a minute of sound.
        for (int block = 0; block < 600 && s.bench.player.count_active_voices() > 0; block++)
            s.bench.fill(4410);
        EXPECT_EQ(s.bench.player.count_active_voices(), 0);
        const std::vector<int16_t> after = s.bench.fill(4410);
        EXPECT_EQ(std::count(after.begin(), after.end(), int16_t{0}), static_cast<long>(after.size()));
        if (c.midi) KeyHear_SetOption(true, 1.0f);
    }
}

TEST(VoiceOrgan, OctavesFromCtrlArrowsAndTheStripAndTheHighestPcKeysAreNotLit) {
    PanelScreen s;
    EXPECT_EQ(s.set.organ()->octave_base(), 48);
    s.key(VK_CONTROL, true);
    s.key(VK_UP, true);
    s.key(VK_UP, false);
    EXPECT_EQ(s.set.organ()->octave_base(), 60);
    s.key(VK_UP, true);
    s.key(VK_UP, false);
    EXPECT_EQ(s.set.organ()->octave_base(), 60) << "60 is the top";
    s.key(VK_DOWN, true);
    s.key(VK_DOWN, false);
    EXPECT_EQ(s.set.organ()->octave_base(), 48);
    s.key(VK_CONTROL, false);
    // With base 60 key P plays key 91: it sounds but lights nothing.
    s.set.organ()->set_octave(5);
    s.key('P', true);
    auto orders = s.orders();
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_FLOAT_EQ(orders[0].frequency, s.frequency.get_relative((91 - 48) * 256));
    for (uint8_t b : std::vector<uint8_t>(s.set.organ()->lit_bits(), s.set.organ()->lit_bits() + 11))
        EXPECT_EQ(b, 0);
    s.key('P', false);
    // The strip: rows by their octave, the keyboard scrolled so that each row is in view.
    struct Row {
        int row, base;
    };
    for (const Row& r : {Row{0, 0}, Row{12, 0}, Row{13, 60}, Row{24, 60}, Row{25, 48}, Row{72, 12},
                         Row{73, 0}, Row{87, 0}}) {
        const int offset = r.row < 48 ? 0 : 288;
        s.set.organ()->scroll()->set_offset(offset);
        s.click(560 + 15, r.row * 8 + 4 - offset);
        EXPECT_EQ(s.set.organ()->octave_base(), r.base) << "row " << r.row;
    }
}

TEST(VoiceOrgan, LitBitsForKeysZeroEightySevenAndEightyEight) {
    PanelScreen s;
    rzuiOrganKey* organ = s.set.organ();
    organ->light_key(0, true);
    organ->light_key(87, true);
    organ->light_key(88, true);
    const uint8_t* bits = organ->lit_bits();
    EXPECT_EQ(bits[0], 0x80) << "key 87 is row 0";
    EXPECT_EQ(bits[10], 0x01) << "key 0 is row 87";
    for (int i = 1; i < 10; i++)
        EXPECT_EQ(bits[i], 0) << i;
    EXPECT_FALSE(organ->is_lit(88));
}

TEST(VoiceVelocity, RightClickGivesOneHundredFourAndDragsClampAtBothEnds) {
    PanelScreen s;
    Velocity_Set(60);
    const int knob_x = 560 + 16 + 30;
    s.drag(knob_x, k_velocity_knob_y, 0, k_velocity_knob_y);
    EXPECT_EQ(Velocity_Get(), 0);
    s.drag(576, k_velocity_knob_y, 656, k_velocity_knob_y);
    EXPECT_EQ(Velocity_Get(), 128);
    s.move(576 + 64, k_velocity_knob_y);
    s.right(true);
    s.right(false);
    EXPECT_EQ(Velocity_Get(), 104);
    // The velocity goes into the next note of every unmuted unit.
    Velocity_Set(77);
    s.key('Z', true);
    const auto orders = s.orders();
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0].velocities[0], 77);
    s.key('Z', false);
}

class VoiceKeyHear : public testing::Test {
  protected:
    void SetUp() override {
        KeyHear_Init();
        KeyHear_SetOption(true, 1.0f);
        PanelScreen::midi_open();
        s.drain();
    }
    void TearDown() override { KeyHear_SetOption(true, 1.0f); }
    PanelScreen s;
};

TEST_F(VoiceKeyHear, NoteEightyOneQueuesTwiceTheRatioOfSixtyNineAndKeyTuningScalesBoth) {
    for (float tuning : {1.0f, 1.5f}) {
        SCOPED_TRACE(tuning);
        KeyHear_SetOption(true, tuning);
        s.drain();
        PanelScreen::midi(0x90, 69, 100);
        PanelScreen::midi(0x90, 81, 100);
        s.frame(false);
        const auto orders = s.orders();
        ASSERT_EQ(order_types_of(orders), (std::vector<int>{VoiceOrder::TYPE_NEW, VoiceOrder::TYPE_NEW}));
        EXPECT_FLOAT_EQ(orders[0].frequency, tuning);
        EXPECT_FLOAT_EQ(orders[1].frequency, 2.0f * tuning);
        s.drain();
        PanelScreen::midi(0x80, 69, 0);
        PanelScreen::midi(0x80, 81, 0);
        s.frame(false);
        EXPECT_EQ(order_types_of(s.orders()),
                  (std::vector<int>{VoiceOrder::TYPE_STOP, VoiceOrder::TYPE_STOP}));
    }
}

TEST_F(VoiceKeyHear, TheVelocitySwitchChoosesTheKeysOrTheEditorsVelocity) {
    Velocity_Set(90);
    PanelScreen::midi(0x90, 60, 50);
    s.frame(false);
    auto orders = s.orders();
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0].velocities[0], midi_in_key_velocity(60));
    KeyHear_SetOption(false, 1.0f);
    s.drain();
    s.doc().toggle_mute(1);
    PanelScreen::midi(0x90, 62, 50);
    s.frame(false);
    orders = s.orders();
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0].velocities[0], 90);
    EXPECT_EQ(orders[0].velocities[1], 0) << "a muted unit";
}

TEST_F(VoiceKeyHear, SettingTheOptionsStopsHeldNotesWhichStartOnlyAfterANewPress) {
    PanelScreen::midi(0x90, 64, 100);
    s.frame(false);
    int id = 0;
    ASSERT_TRUE(KeyHear_IsPlaying(64, &id));
    s.drain();
    KeyHear_SetOption(true, 1.0f);
    const auto orders = s.orders();
    ASSERT_EQ(order_types_of(orders), (std::vector<int>{VoiceOrder::TYPE_STOP_ALL, VoiceOrder::TYPE_STOP}));
    EXPECT_EQ(orders[1].id, id);
    s.drain();
    s.frame(false);
    EXPECT_TRUE(s.orders().empty()) << "the key is still down on the keyboard, but starts nothing";
    PanelScreen::midi(0x80, 64, 0);
    PanelScreen::midi(0x90, 64, 100);
    s.frame(false);
    EXPECT_EQ(order_types_of(s.orders()), std::vector<int>{VoiceOrder::TYPE_NEW});
}

TEST_F(VoiceKeyHear, AKeyPressedOnAFullQueueStartsInALaterFrameWhileHeld) {
    for (int i = 0; i < 16; i++)
        ASSERT_TRUE(s.bench.player.order_frequency(1, 1.0f));
    PanelScreen::midi(0x90, 70, 100);
    s.frame(false);
    EXPECT_FALSE(KeyHear_IsPlaying(70, nullptr));
    s.drain();
    s.frame(false);
    EXPECT_TRUE(KeyHear_IsPlaying(70, nullptr));
    EXPECT_EQ(order_types_of(s.orders()), std::vector<int>{VoiceOrder::TYPE_NEW});
}

} // namespace
} // namespace rztest
