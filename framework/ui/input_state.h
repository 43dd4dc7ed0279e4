// Key and mouse state: the main window procedure records key, button and wheel messages; once
// per frame input_update turns what was recorded into edges, and every view asks during that
// frame. One state per program, main thread only. Mouse positions are not kept here.
#pragma once

#include <cstdint>

struct rzpWindow;

struct InputState {
    uint8_t key_held[256];
    uint8_t key_previous[256];
    uint8_t key_pressed[256];
    uint8_t key_released[256];
    // Bit 0 the left button, bit 4 the right one.
    uint32_t button_held;
    uint32_t button_previous;
    uint32_t button_pressed;
    uint32_t button_released;
    int32_t wheel;
    int32_t wheel_previous;
    int32_t wheel_direction; // -1, 0, +1
    uint8_t captured;
};

// Message side. WM_KEYDOWN / WM_KEYUP (wParam the virtual key, 256 or more ignored),
// WM_L/RBUTTONDOWN / UP; other messages (system keys among them) are ignored. The platform
// holds the mouse while a button is down by itself, so taking and releasing the capture only
// keeps the flag.
void input_window_message(rzpWindow* window, uint32_t message, uintptr_t wparam);
// WM_MOUSEWHEEL: one step up or down by the sign of the delta (the high word of wParam).
void input_wheel_message(rzpWindow* window, uint32_t message, uintptr_t wparam);

// Frame side.
void input_update();
// Forgets keys, buttons and the wheel (not the capture), after another window had the keys.
void input_reset();

// Queries of the last update; the held tables follow the messages as they come.
bool input_key_down(int vk);
bool input_key_pressed(int vk);
bool input_key_released(int vk);
bool input_left_down();
bool input_left_pressed();
bool input_left_released();
bool input_right_down();
bool input_right_pressed();
bool input_right_released();
int input_wheel_direction();
bool input_is_captured();
