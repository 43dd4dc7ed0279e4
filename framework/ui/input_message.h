// The platform's input events as the window messages the programs' procedures take, and the
// cursor position the views read: the client position of the last mouse event.
#pragma once

#include <cstdint>

#include "framework/platform/qt/input_translate.h"

// The message of an event: WM_KEYDOWN / WM_KEYUP / WM_SYSKEYDOWN / WM_SYSKEYUP (wParam the
// virtual key), WM_L/RBUTTONDOWN / UP and WM_MOUSEMOVE (wParam the MK_ bits, lParam x in the
// low word and y in the high one), WM_MOUSEWHEEL (the delta in wParam's high word). False for
// an event that makes none.
bool input_event_message(const rzpInputEvent& event, uint32_t* message, uintptr_t* wparam, intptr_t* lparam);

// Main thread. The window records the client position of each mouse event it receives.
void input_cursor_record(int x, int y);
void input_cursor_client(int* x, int* y);
