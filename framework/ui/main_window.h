// The program's main window as the framework's tool layer knows it: the window shows the title
// the tool layer formats, and its activation keeps the tool layer's active flag that the
// message pump reads. The program's own procedure sees every message after that. The view's
// input reaches it as key and mouse messages (WM_KEYDOWN, WM_SYSKEYDOWN,
// WM_LBUTTONDOWN, WM_MOUSEWHEEL ...), each mouse message's client position recorded first as
// the cursor the views read (input_message.h).
#pragma once

#include "framework/platform/qt/app_window.h"

class qoFile2;
class rzMessageTarget;

// A hidden main window of the client size, driven by proc; the title sink is installed and the
// active flag set as the window is created.
rzpWindow* qoMainWindow_create(rzpWindowProc proc, void* user, int client_width, int client_height);
// Removes the title sink, then destroys the window (WM_DESTROY reaches the procedure).
void qoMainWindow_destroy(rzpWindow* window);
// The main window as the receiver of messages from other threads (the MIDI input, the port
// watch): tasks and timers run on the main thread, messages go to the procedure. Lives until
// the window's WM_DESTROY; every task it accepted has run by then. Null for any other window.
rzMessageTarget* qoMainWindow_message_target(rzpWindow* window);
// The window's icon from "img/icon.png" of the program's data folder; false (and the window
// without one) when it is missing or unreadable.
bool qoMainWindow_set_icon(rzpWindow* window, const qoFile2* data);
