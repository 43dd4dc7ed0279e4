// The program's main window: one client view that the program's window procedure drives with
// window messages (framework/ui/win_messages.h numbers), and that shows the frames the
// drawer presents. Main thread only, but for rzpAppWindow_invalidate, rzpAppWindow_post_message
// and rzpAppWindow_post_task, which any thread may call while the window lives.
#pragma once

#include <cstdint>

#include "framework/platform/qt/draw_image.h"
#include "framework/platform/qt/input_translate.h"
#include "framework/platform/qt/window_handle.h"

// The window procedure: message, its two parameters, the user pointer given at creation.
// Messages sent: WM_CREATE (once, before rzpAppWindow_create returns), WM_SIZE (wparam 0
// restored, 1 minimised, 2 maximised; lparam client width | height << 16), WM_MOVE (lparam x |
// y << 16 of the client's top-left corner on the screen), WM_ACTIVATE (wparam 1 active, 0
// inactive), WM_PAINT (coalesced: any number of invalidates before it runs give one), WM_CLOSE
// (a request to close: the procedure may destroy the window), WM_DESTROY (from
// rzpAppWindow_destroy), rzpWM_INPUT, and whatever was posted.
//
// The view keeps the keyboard: Tab never moves the focus, and no shortcut sees a key first but
// the menu bar's (Alt with a menu's marked letter opens that menu; where no item marks the
// letter, the first item that marks none and starts with it, menu.cpp). F10 reaches the view
// and opens the menu bar; Alt alone leaves the keys on the view.
// The numbers are the window layer's (framework/ui/win_messages.h); framework/ui/main_window.cpp checks
// that they agree.
enum : uint32_t {
    rzpWM_CREATE = 0x0001,
    rzpWM_DESTROY = 0x0002,
    rzpWM_MOVE = 0x0003,
    rzpWM_SIZE = 0x0005,
    rzpWM_ACTIVATE = 0x0006,
    rzpWM_PAINT = 0x000F,
    rzpWM_CLOSE = 0x0010,
    // A key, button, wheel or move on the view: lParam points to the translated rzpInputEvent,
    // valid during the call. The layer above turns it into key and mouse messages.
    rzpWM_INPUT = 0x00FF,
};
typedef intptr_t (*rzpWindowProc)(rzpWindow* window, uint32_t message, uintptr_t wparam, intptr_t lparam,
                                  void* user);

// A hidden main window of the client size; WM_CREATE runs before the answer. Null when no
// application object exists or the procedure is null.
rzpWindow* rzpAppWindow_create(rzpWindowProc proc, void* user, int client_width, int client_height);
// Runs the tasks still queued (what they send reaches no procedure), sends WM_DESTROY, then
// deletes the window; pending posted messages are dropped. From the start of the call no post
// is accepted.
void rzpAppWindow_destroy(rzpWindow* window);
void rzpAppWindow_show(rzpWindow* window);
void rzpAppWindow_hide(rzpWindow* window);
bool rzpAppWindow_is_visible(const rzpWindow* window);
// The shown main window, the active one first: the owner of a box given none, so that a window
// manager keeps the box on the program's window. Null when none is shown (a box at start-up or
// during a build, while the window is hidden, stands alone).
rzpWindow* rzpAppWindow_shown();

// Asks for one WM_PAINT. Any thread.
void rzpAppWindow_invalidate(rzpWindow* window);
// Queues a message for the procedure on the main thread. Any thread.
bool rzpAppWindow_post_message(rzpWindow* window, uint32_t message, uintptr_t wparam, intptr_t lparam);
// Sends a message to the procedure at once (main thread) and answers its result.
intptr_t rzpAppWindow_send_message(rzpWindow* window, uint32_t message, uintptr_t wparam, intptr_t lparam);

typedef void (*rzpTask)(void* user);
// Any thread. Queues task(user) for the main thread, in order with the posted messages. A task
// accepted always runs once: from the message loop, or at the latest as the window is
// destroyed. False when it cannot be queued (the window is being destroyed, or no memory); it
// then never runs.
bool rzpAppWindow_post_task(rzpWindow* window, rzpTask task, void* user);
// Runs task(user) on the main thread every interval_ms until stopped or the window goes; an id
// above 0, or 0 when no timer can be made.
int rzpAppWindow_start_timer(rzpWindow* window, int interval_ms, rzpTask task, void* user);
void rzpAppWindow_stop_timer(rzpWindow* window, int id);

bool rzpAppWindow_get_client_size(const rzpWindow* window, int* width, int* height);
bool rzpAppWindow_set_client_size(rzpWindow* window, int width, int height);
// Limits of the client size a user may drag to; 0 leaves a side free.
void rzpAppWindow_set_min_client_size(rzpWindow* window, int width, int height);
void rzpAppWindow_set_max_client_size(rzpWindow* window, int width, int height);
// The title as shown, taken literally (no modification mark is read from it).
void rzpAppWindow_set_title(rzpWindow* window, const char16_t* title);
// The window's icon from width × height dots (bytes red, green, blue, alpha, premultiplied);
// false for a null window or dots, or a size outside 1..256.
bool rzpAppWindow_set_icon(rzpWindow* window, const uint32_t* dots, int width, int height);
// The size of the icon's largest picture; false without an icon.
bool rzpAppWindow_get_icon_size(rzpWindow* window, int* width, int* height);
// What the window shows the drawer's frames through; lives as long as the window.
rzpDrawTarget* rzpAppWindow_draw_target(rzpWindow* window);

// The primary screen's size in dots; false without a screen.
bool rzp_screen_size(int* width, int* height);
// Runs the message loop until rzp_post_quit; answers the quit code.
int rzp_run_message_loop();
void rzp_post_quit(int code);
