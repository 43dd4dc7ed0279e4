/*
 * Turns platform input events into window-message triples and keeps the last client cursor
 * position the window recorded. input_event_message picks the message from the event kind in one
 * switch and builds wParam and lParam in a second. The cursor pair is plain module state, written
 * by input_cursor_record and read by input_cursor_client.
 */
#include "framework/ui/input_message.h"

#include "framework/ui/win_messages.h"

namespace {

int g_cursor_x = 0;
int g_cursor_y = 0;

// The left, right and middle buttons and the Shift and Control modifiers become MK_ bits; any
// other modifier is dropped.
uintptr_t mouse_keys(const rzpInputEvent& e) {
    uintptr_t k = 0;
    if (e.buttons & rzpMOUSE_LEFT) k |= MK_LBUTTON;
    if (e.buttons & rzpMOUSE_RIGHT) k |= MK_RBUTTON;
    if (e.buttons & rzpMOUSE_MIDDLE) k |= MK_MBUTTON;
    if (e.modifiers & rzpMOD_SHIFT) k |= MK_SHIFT;
    if (e.modifiers & rzpMOD_CONTROL) k |= MK_CONTROL;
    return k;
}

// Client coordinates as the signed 16-bit words of lParam.
intptr_t point(const rzpInputEvent& e) {
    // Narrowed through int16_t and then uint16_t: x = -3 becomes 0xFFFD, which reads back as -3
    // from the low word.
    const uint32_t x = static_cast<uint16_t>(static_cast<int16_t>(e.x));
    const uint32_t y = static_cast<uint16_t>(static_cast<int16_t>(e.y));
    return static_cast<intptr_t>(x | y << 16);
}

} // namespace

bool input_event_message(const rzpInputEvent& e, uint32_t* message, uintptr_t* wparam, intptr_t* lparam) {
    uint32_t m = 0;
    uintptr_t w = 0;
    intptr_t l = 0;
    switch (e.kind) {
    case rzpInputKind::key_down:
        m = WM_KEYDOWN;
        break;
    case rzpInputKind::key_up:
        m = WM_KEYUP;
        break;
    case rzpInputKind::system_key_down:
        m = WM_SYSKEYDOWN;
        break;
    case rzpInputKind::system_key_up:
        m = WM_SYSKEYUP;
        break;
    case rzpInputKind::button_down:
        // Every button other than the left maps to the right-button messages, the middle button
        // included.
        m = e.button == rzpMOUSE_LEFT ? WM_LBUTTONDOWN : WM_RBUTTONDOWN;
        break;
    case rzpInputKind::button_up:
        m = e.button == rzpMOUSE_LEFT ? WM_LBUTTONUP : WM_RBUTTONUP;
        break;
    case rzpInputKind::mouse_move:
        m = WM_MOUSEMOVE;
        break;
    case rzpInputKind::wheel:
        m = WM_MOUSEWHEEL;
        break;
    case rzpInputKind::none:
        // An event of kind none yields no message and leaves the outputs untouched.
        return false;
    }
    switch (e.kind) {
    case rzpInputKind::key_down:
    case rzpInputKind::key_up:
    case rzpInputKind::system_key_down:
    case rzpInputKind::system_key_up:
        w = static_cast<uintptr_t>(e.key);
        break;
    case rzpInputKind::wheel:
        // The wheel delta goes in the high word and the MK_ bits in the low; for example, -120
        // puts 0xFF88 in the high word.
        w = (static_cast<uintptr_t>(static_cast<uint16_t>(static_cast<int16_t>(e.wheel))) << 16) |
            mouse_keys(e);
        l = point(e);
        break;
    default:
        w = mouse_keys(e);
        l = point(e);
        break;
    }
    // Null out-pointers are skipped, so a caller can ask for only the parts it needs.
    if (message) *message = m;
    if (wparam) *wparam = w;
    if (lparam) *lparam = l;
    return true;
}

void input_cursor_record(int x, int y) {
    g_cursor_x = x;
    g_cursor_y = y;
}

void input_cursor_client(int* x, int* y) {
    if (x) *x = g_cursor_x;
    if (y) *y = g_cursor_y;
}
