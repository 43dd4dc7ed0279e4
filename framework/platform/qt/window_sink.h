// Messages to a window's procedure. The window layer gives each window one sink (its
// procedure); menus, drops, posted messages and hand-overs arrive there as the numbered
// messages of the design (WM_COMMAND, WM_DROPFILES, WM_SIZE, WM_USER ...).
#pragma once

#include <cstdint>

#include "framework/platform/qt/window_handle.h"

typedef intptr_t (*rzpMessageSink)(void* user, rzpWindow* window, uint32_t message, uintptr_t wparam,
                                   intptr_t lparam);

// Sets (or with a null sink removes) the window's sink; false for a null window. The sink goes
// with the window.
bool rzp_window_set_sink(rzpWindow* window, rzpMessageSink sink, void* user);
bool rzp_window_has_sink(rzpWindow* window);

// Runs the sink at once and answers its answer; 0 without a sink.
intptr_t rzp_window_send(rzpWindow* window, uint32_t message, uintptr_t wparam, intptr_t lparam);
// Queues the message for the event loop; messages to one window arrive in the order posted,
// and none arrives after the window is gone.
bool rzp_window_post(rzpWindow* window, uint32_t message, uintptr_t wparam, intptr_t lparam);

// Modal loops (message boxes, file dialogs, modal dialogs) count themselves here. Hand-overs and
// drops that arrive while any runs wait, in order, until the last one has closed.
void rzp_modal_enter();
void rzp_modal_leave();
int rzp_modal_depth();
// How many deliveries are waiting for the modal loops to close.
int rzp_modal_waiting();
