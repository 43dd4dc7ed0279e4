#include "framework/ui/main_window.h"

#include <new>

#include "framework/base/tool_io.h"
#include "framework/ui/win_messages.h"

// The platform speaks the same numbers as the window layer.
static_assert(rzpWM_CREATE == WM_CREATE && rzpWM_DESTROY == WM_DESTROY && rzpWM_MOVE == WM_MOVE);
static_assert(rzpWM_SIZE == WM_SIZE && rzpWM_ACTIVATE == WM_ACTIVATE && rzpWM_PAINT == WM_PAINT);
static_assert(rzpWM_CLOSE == WM_CLOSE);

namespace {

struct MainWindow {
    rzpWindowProc proc;
    void* user;
};

MainWindow* g_main = nullptr;

void show_title(const char16_t* title, void* user) {
    rzpAppWindow_set_title(static_cast<rzpWindow*>(user), title);
}

intptr_t main_proc(rzpWindow* window, uint32_t message, uintptr_t wparam, intptr_t lparam, void* user) {
    auto* m = static_cast<MainWindow*>(user);
    switch (message) {
    case WM_CREATE:
        Main_SetTitleSink(show_title, window);
        Main_Activate();
        break;
    case WM_ACTIVATE:
        if ((wparam & 0xFFFF) == WA_ACTIVE || (wparam & 0xFFFF) == WA_CLICKACTIVE)
            Main_Activate();
        else
            Main_Deactivate();
        break;
    case WM_SIZE:
        if (wparam == SIZE_MINIMIZED) Main_Deactivate();
        break;
    case WM_DESTROY:
        Main_SetTitleSink(nullptr, nullptr);
        break;
    default:
        break;
    }
    const intptr_t result = m->proc ? m->proc(window, message, wparam, lparam, m->user) : 0;
    if (message == WM_DESTROY && m == g_main) {
        delete g_main;
        g_main = nullptr;
    }
    return result;
}

} // namespace

rzpWindow* qoMainWindow_create(rzpWindowProc proc, void* user, int client_width, int client_height) {
    if (!proc || g_main) return nullptr;
    g_main = new (std::nothrow) MainWindow{proc, user};
    if (!g_main) return nullptr;
    rzpWindow* w = rzpAppWindow_create(main_proc, g_main, client_width, client_height);
    if (!w) {
        delete g_main;
        g_main = nullptr;
    }
    return w;
}

void qoMainWindow_destroy(rzpWindow* window) {
    if (!window) return;
    rzpAppWindow_destroy(window);
}
