// The program's main window as the framework's tool layer knows it: the window shows the title
// the tool layer formats, and its activation keeps the tool layer's active flag that the
// message pump reads. The program's own procedure sees every message after that.
#pragma once

#include "framework/platform/qt/app_window.h"

// A hidden main window of the client size, driven by proc; the title sink is installed and the
// active flag set as the window is created.
rzpWindow* qoMainWindow_create(rzpWindowProc proc, void* user, int client_width, int client_height);
// Removes the title sink, then destroys the window (WM_DESTROY reaches the procedure).
void qoMainWindow_destroy(rzpWindow* window);
