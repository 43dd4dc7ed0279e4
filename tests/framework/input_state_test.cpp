// Key and mouse state driven by message sequences, as the window procedure and the frame call
// it; each row is what arrives, then what the views see.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/ui/input_state.h"
#include "framework/ui/win_messages.h"

namespace {

// run turns these two values into calls of input_update and input_reset instead of passing them on
// as window messages.
constexpr uint32_t UPDATE = 0xFFFF0001;
constexpr uint32_t RESET = 0xFFFF0002;

// Puts delta in the high word as a 16-bit signed value, as WM_MOUSEWHEEL carries it; −1 gives
// 0xFFFF0000.
uintptr_t wheel(int delta) {
    return static_cast<uintptr_t>(static_cast<uint16_t>(static_cast<int16_t>(delta))) << 16;
}

struct Step {
    uint32_t message;
    uintptr_t wparam;
};

// Steps run in order on one shared state; only WM_MOUSEWHEEL goes to the wheel handler, so
// WM_MOUSEHWHEEL reaches input_window_message.
void run(const std::vector<Step>& steps) {
    for (const Step& s : steps) {
        if (s.message == UPDATE)
            input_update();
        else if (s.message == RESET)
            input_reset();
        else if (s.message == WM_MOUSEWHEEL)
            input_wheel_message(nullptr, s.message, s.wparam);
        else
            input_window_message(nullptr, s.message, s.wparam);
    }
}

// A clean state: buttons up (which also lets the capture go), everything else zeroed.
class Input : public ::testing::Test {
  protected:
    // The two button ups let any capture go; the reset and two updates leave no key or button down
    // and no edges.
    void SetUp() override {
        run({{WM_LBUTTONUP, 0}, {WM_RBUTTONUP, 0}, {RESET, 0}, {UPDATE, 0}, {UPDATE, 0}});
    }
};

// Three letters: D while down, P while pressed, R while released, a dash otherwise.
std::string keys(int vk) {
    return std::string(input_key_down(vk) ? "D" : "-") + (input_key_pressed(vk) ? "P" : "-") +
           (input_key_released(vk) ? "R" : "-");
}

std::string buttons() {
    return std::string(input_left_down() ? "L" : "-") + (input_left_pressed() ? "P" : "-") +
           (input_left_released() ? "R" : "-") + " " + (input_right_down() ? "R" : "-") +
           (input_right_pressed() ? "P" : "-") + (input_right_released() ? "R" : "-") +
           (input_is_captured() ? " C" : " -");
}

TEST_F(Input, KeyEdgesLastOneFrame) {
    const struct {
        std::vector<Step> steps;
        const char* seen; // of key 'A': down, pressed, released
    } rows[] = {
        {{{WM_KEYDOWN, 'A'}}, "D--"},
        {{{UPDATE, 0}}, "DP-"},
        {{{UPDATE, 0}}, "D--"},
        {{{WM_KEYDOWN, 'A'}, {UPDATE, 0}}, "D--"}, // an auto-repeat press
        {{{WM_KEYUP, 'A'}}, "---"},
        {{{UPDATE, 0}}, "--R"},
        {{{UPDATE, 0}}, "---"},
        {{{WM_KEYDOWN, 'A'}, {WM_KEYUP, 'A'}, {UPDATE, 0}}, "---"}, // between two updates: no edge
        {{{WM_SYSKEYDOWN, 'A'}, {UPDATE, 0}}, "---"},
        {{{WM_KEYDOWN, 'A'}, {UPDATE, 0}, {RESET, 0}}, "---"},
        {{{UPDATE, 0}}, "---"}, // reset also forgot the previous state: no release
    };
    // Rows share state, so each row's expectation depends on the rows before it: a press shows
    // only after one update and is gone after the next.
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; i++) {
        run(rows[i].steps);
        EXPECT_EQ(keys('A'), rows[i].seen) << "row " << i;
    }
}

TEST_F(Input, KeysOutsideTheTableChangeNothing) {
    // 256 + 'B' and 300 lie past the key table and are not folded into it, so 'B' and 300 & 0xFF
    // stay up.
    run({{WM_KEYDOWN, 'A'}, {WM_KEYDOWN, 256 + 'B'}, {WM_KEYUP, 300}, {WM_KEYUP, 256 + 'A'}, {UPDATE, 0}});
    EXPECT_EQ(keys('A'), "DP-");
    EXPECT_EQ(keys('B'), "---");
    EXPECT_EQ(keys(300 & 0xFF), "---");
    EXPECT_FALSE(input_key_down(-1));
    EXPECT_FALSE(input_key_pressed(256));
    EXPECT_FALSE(input_key_released(1 << 20));
}

TEST_F(Input, CaptureStaysWhileEitherButtonIsHeld) {
    const struct {
        std::vector<Step> steps;
        const char* seen;
    } rows[] = {
        {{{WM_LBUTTONDOWN, 0}}, "L-- --- C"},
        {{{WM_RBUTTONDOWN, 0}, {UPDATE, 0}}, "LP- RP- C"},
        {{{WM_LBUTTONUP, 0}, {UPDATE, 0}}, "--R R-- C"},
        {{{WM_RBUTTONUP, 0}}, "--R --- -"},
        {{{UPDATE, 0}}, "--- --R -"},
        {{{WM_LBUTTONDOWN, 0}, {UPDATE, 0}, {RESET, 0}}, "--- --- C"}, // reset keeps the capture
        {{{WM_LBUTTONUP, 0}, {UPDATE, 0}}, "--- --- -"},               // an up of nothing held
        {{{WM_MBUTTONDOWN, 0}, {WM_LBUTTONDBLCLK, 0}, {UPDATE, 0}}, "--- --- -"},
    };
    // Either button's down sets the capture, and it is let go only once both are up.
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; i++) {
        run(rows[i].steps);
        EXPECT_EQ(buttons(), rows[i].seen) << "row " << i;
    }
}

TEST_F(Input, WheelGivesTheDirectionOfTheLastUpdate) {
    const struct {
        std::vector<Step> steps;
        int direction;
    } rows[] = {
        {{{WM_MOUSEWHEEL, wheel(120)}, {WM_MOUSEWHEEL, wheel(15)}, {WM_MOUSEWHEEL, wheel(360)}, {UPDATE, 0}},
         1},
        {{{UPDATE, 0}}, 0},
        {{{WM_MOUSEWHEEL, wheel(-1)}, {UPDATE, 0}}, -1},
        {{{WM_MOUSEWHEEL, wheel(120)}, {WM_MOUSEWHEEL, wheel(-120)}, {UPDATE, 0}}, 0},
        {{{WM_MOUSEWHEEL, wheel(0)}, {UPDATE, 0}}, 0},
        {{{WM_MOUSEWHEEL, wheel(-32768) | 0xFFFF}, {UPDATE, 0}}, -1}, // the low word is key state
        {{{WM_MOUSEHWHEEL, wheel(120)}, {UPDATE, 0}}, 0},
        {{{WM_MOUSEWHEEL, wheel(120)}, {UPDATE, 0}, {RESET, 0}}, 0},
    };
    // The direction is the sign of the deltas summed since the last update: 120 + 15 + 360 gives
    // 1, and 120 − 120 gives 0.
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; i++) {
        run(rows[i].steps);
        EXPECT_EQ(input_wheel_direction(), rows[i].direction) << "row " << i;
    }
}

} // namespace
