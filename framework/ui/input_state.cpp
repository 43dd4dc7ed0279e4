/*
 * Keeps one global InputState, fed by window messages and turned into per-frame edges.
 * input_window_message and input_wheel_message update the held tables, button bits, capture flag
 * and wheel counter as messages arrive. input_update, run once per frame, compares these with the
 * previous frame to set pressed, released and wheel direction. The queries read those results, so
 * pressed and released hold only until the next update.
 */
#include "framework/ui/input_state.h"

#include <cstring>

#include "framework/ui/win_messages.h"

namespace {

// Bit 0 for the left button and bit 4 for the right, matching InputState's button words.
constexpr uint32_t k_left = 0x01;
constexpr uint32_t k_right = 0x10;

InputState g_input;

// Negative or too-large keys read as not down, not pressed and not released.
bool key_in_range(int vk) {
    return vk >= 0 && vk < VK_KEY_COUNT;
}

void button_down(uint32_t bit) {
    g_input.button_held |= bit;
    if (!g_input.captured) g_input.captured = 1;
}

void button_up(uint32_t bit) {
    g_input.button_held &= ~bit;
    // The flag drops only when neither button is held; releasing left while right is down keeps
    // it.
    if (!(g_input.button_held & (k_left | k_right))) g_input.captured = 0;
}

} // namespace

void input_window_message(rzpWindow*, uint32_t message, uintptr_t wparam) {
    switch (message) {
    case WM_KEYDOWN:
        // Keys of 256 or above are dropped so the 256-entry tables stay in range.
        if (wparam < 256) g_input.key_held[wparam] = 1;
        break;
    case WM_KEYUP:
        if (wparam < 256) g_input.key_held[wparam] = 0;
        break;
    case WM_LBUTTONDOWN:
        button_down(k_left);
        break;
    case WM_RBUTTONDOWN:
        button_down(k_right);
        break;
    case WM_LBUTTONUP:
        button_up(k_left);
        break;
    case WM_RBUTTONUP:
        button_up(k_right);
        break;
    default:
        break;
    }
}

void input_wheel_message(rzpWindow*, uint32_t message, uintptr_t wparam) {
    if (message != WM_MOUSEWHEEL) return;
    // Only the sign counts: a delta of +240 still moves wheel by a single step.
    const auto delta = static_cast<int16_t>(static_cast<uint16_t>(wparam >> 16));
    if (delta > 0) g_input.wheel++;
    if (delta < 0) g_input.wheel--;
}

void input_update() {
    for (int k = 0; k < 256; k++) {
        // A key pressed and released between two updates shows neither edge, because only held
        // states are compared.
        g_input.key_pressed[k] = !g_input.key_previous[k] && g_input.key_held[k];
        g_input.key_released[k] = g_input.key_previous[k] && !g_input.key_held[k];
        g_input.key_previous[k] = g_input.key_held[k];
    }
    g_input.button_pressed = g_input.button_held & ~g_input.button_previous;
    g_input.button_released = g_input.button_previous & ~g_input.button_held;
    g_input.button_previous = g_input.button_held;
    // Example: wheel at 3 against a previous 1 gives +1, and equal values give 0.
    g_input.wheel_direction =
        g_input.wheel < g_input.wheel_previous ? -1 : g_input.wheel > g_input.wheel_previous;
    g_input.wheel_previous = g_input.wheel;
}

void input_reset() {
    // captured survives the reset, so a button still held keeps its flag.
    const uint8_t captured = g_input.captured;
    std::memset(&g_input, 0, sizeof g_input);
    g_input.captured = captured;
}

bool input_key_down(int vk) {
    return key_in_range(vk) && g_input.key_held[vk];
}
bool input_key_pressed(int vk) {
    return key_in_range(vk) && g_input.key_pressed[vk];
}
bool input_key_released(int vk) {
    return key_in_range(vk) && g_input.key_released[vk];
}
bool input_left_down() {
    return g_input.button_held & k_left;
}
bool input_left_pressed() {
    return g_input.button_pressed & k_left;
}
bool input_left_released() {
    return g_input.button_released & k_left;
}
bool input_right_down() {
    return g_input.button_held & k_right;
}
bool input_right_pressed() {
    return g_input.button_pressed & k_right;
}
bool input_right_released() {
    return g_input.button_released & k_right;
}
int input_wheel_direction() {
    return g_input.wheel_direction;
}
bool input_is_captured() {
    return g_input.captured;
}
