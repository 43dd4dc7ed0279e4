/*
 * Wraps the platform's app window so that the one main window drives the tool layer's title and
 * active flag. It turns the platform's input events into the key and mouse messages the procedures
 * handle, and it offers itself to other threads as an rzMessageTarget. qoMainWindow_create
 * allocates the single MainWindow record (g_main), which main_proc receives as user data.
 * main_proc does its own work for a message first, then calls the program's procedure, and frees
 * the record once WM_DESTROY has reached that procedure. Only one main window can exist at a time.
 */
#include "framework/ui/main_window.h"

#include <new>

#include "framework/base/desc.h"
#include "framework/base/file2.h"
#include "framework/base/tool_io.h"
#include "framework/media/image.h"
#include "framework/ui/input_message.h"
#include "framework/ui/message_target.h"
#include "framework/ui/win_messages.h"

// The platform speaks the same numbers as the window layer.
static_assert(rzpWM_CREATE == WM_CREATE && rzpWM_DESTROY == WM_DESTROY && rzpWM_MOVE == WM_MOVE);
static_assert(rzpWM_SIZE == WM_SIZE && rzpWM_ACTIVATE == WM_ACTIVATE && rzpWM_PAINT == WM_PAINT);
static_assert(rzpWM_CLOSE == WM_CLOSE);
static_assert(rzpWM_INPUT < WM_USER && rzpWM_INPUT != WM_KEYDOWN && rzpWM_INPUT != WM_SYSKEYDOWN,
              "the platform's input message is none the procedures handle");

namespace {

// Forwards each request to the app window held in window, which stays null until WM_CREATE sets
// it.
class Target final : public rzMessageTarget {
  public:
    rzpWindow* window = nullptr;

    bool post_task(Task task, void* user) override { return rzpAppWindow_post_task(window, task, user); }
    intptr_t send_message(uint32_t message, uintptr_t wparam, intptr_t lparam) override {
        return rzpAppWindow_send_message(window, message, wparam, lparam);
    }
    int start_timer(int interval_ms, Task task, void* user) override {
        return rzpAppWindow_start_timer(window, interval_ms, task, user);
    }
    void stop_timer(int id) override { rzpAppWindow_stop_timer(window, id); }
};

struct MainWindow {
    rzpWindowProc proc;
    void* user;
    Target target;
};

// The one main window's record: set by a successful create and cleared after its WM_DESTROY.
MainWindow* g_main = nullptr;

void show_title(const char16_t* title, void* user) {
    rzpAppWindow_set_title(static_cast<rzpWindow*>(user), title);
}

intptr_t main_proc(rzpWindow* window, uint32_t message, uintptr_t wparam, intptr_t lparam, void* user) {
    auto* m = static_cast<MainWindow*>(user);
    if (message == rzpWM_INPUT) {
        const auto* e = reinterpret_cast<const rzpInputEvent*>(lparam);
        uint32_t translated = 0;
        uintptr_t w = 0;
        intptr_t l = 0;
        // A null event, or one that does not translate, is answered 0 without reaching the
        // program.
        if (!e || !input_event_message(*e, &translated, &w, &l)) return 0;
        // For mouse messages (WM_MOUSEMOVE to WM_MOUSEHWHEEL) the cursor is recorded before the
        // procedure runs, so the procedure reads the current position.
        if (translated >= WM_MOUSEMOVE && translated <= WM_MOUSEHWHEEL) input_cursor_record(e->x, e->y);
        // The program gets the translated message and never sees rzpWM_INPUT itself.
        return m->proc ? m->proc(window, translated, w, l, m->user) : 0;
    }
    switch (message) {
    case WM_CREATE:
        // From here on, qoMainWindow_message_target can return the target for this window.
        m->target.window = window;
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
        // Minimising counts as deactivation for the tool layer's active flag.
        if (wparam == SIZE_MINIMIZED) Main_Deactivate();
        break;
    case WM_DESTROY:
        // The sink is removed before the program's procedure sees WM_DESTROY, so no title goes to
        // a window that is being destroyed.
        Main_SetTitleSink(nullptr, nullptr);
        break;
    default:
        break;
    }
    const intptr_t result = m->proc ? m->proc(window, message, wparam, lparam, m->user) : 0;
    // The record is freed only after the program has handled WM_DESTROY, since m is still used for
    // that call, and only while it is still the current record.
    if (message == WM_DESTROY && m == g_main) {
        delete g_main;
        g_main = nullptr;
    }
    return result;
}

} // namespace

rzpWindow* qoMainWindow_create(rzpWindowProc proc, void* user, int client_width, int client_height) {
    // A null proc fails, and so does a second create while a main window exists.
    if (!proc || g_main) return nullptr;
    g_main = new (std::nothrow) MainWindow{proc, user, {}};
    if (!g_main) return nullptr;
    rzpWindow* w = rzpAppWindow_create(main_proc, g_main, client_width, client_height);
    // When the platform window cannot be made, the record is freed so a later create can try
    // again.
    if (!w) {
        delete g_main;
        g_main = nullptr;
    }
    return w;
}

rzMessageTarget* qoMainWindow_message_target(rzpWindow* window) {
    // Null unless window is the current main window and WM_CREATE has already set the target's
    // window.
    if (!window || !g_main || g_main->target.window != window) return nullptr;
    return &g_main->target;
}

void qoMainWindow_destroy(rzpWindow* window) {
    if (!window) return;
    rzpAppWindow_destroy(window);
}

bool qoMainWindow_set_icon(rzpWindow* window, const qoFile2* data) {
    qoDesc* desc = nullptr;
    if (!window || !data || !data->open_r(&desc, u"img", u"icon", u"png")) return false;
    qoImage icon;
    int w = 0, h = 0;
    // The icon is set only when the PNG decodes and its rows are packed at exactly 4 bytes per
    // dot; for example, a 32-wide icon needs a stride of 128, because the platform gets the bare
    // dots with only the width and height.
    const bool ok = icon.read_png(desc, 0, 0, nullptr) && icon.get_size(&w, &h) &&
                    icon.get_stride() == w * 4 && rzpAppWindow_set_icon(window, icon.get_dots(), w, h);
    // Once the file has opened, the descriptor is closed whatever the outcome.
    desc->close_and_delete();
    return ok;
}
