#include "framework/ui/program_start.h"

#include <new>

#include "framework/base/desc.h"
#include "framework/base/file2.h"
#include "framework/base/message_presenter.h"
#include "framework/base/path.h"
#include "framework/platform/qt/window_sink.h"
#include "framework/sound/xaudio2.h"
#include "framework/ui/dxdraw.h"
#include "framework/ui/main_window.h"
#include "framework/ui/window_helpers.h"

namespace {

constexpr uint32_t k_loop_started = WM_APP + 0x24;

intptr_t loop_proc(rzpWindow* window, uint32_t message, uintptr_t wparam, intptr_t lparam, void* user) {
    auto* loop = static_cast<qoMainLoop*>(user);
    if (message == k_loop_started) {
        if (loop->hook) loop->hook(loop->hook_user);
        return 0;
    }
    return loop->proc(window, message, wparam, lparam, nullptr);
}

intptr_t loop_sink(void* user, rzpWindow* window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    return static_cast<qoMainLoop*>(user)->proc(window, message, wparam, lparam, nullptr);
}

} // namespace

qowXAudio2Keep_loadlib* qoProgram_keep_audio(const char16_t* caption) {
    qowXAudio2Keep_loadlib* keep = new (std::nothrow) qowXAudio2Keep_loadlib();
    if (keep && keep->load(false)) return keep;
    qoMessage_box(nullptr, u"keep XAudio2 Error", caption, qoMB_ICONERROR);
    delete keep;
    return nullptr;
}

bool qoProgram_open_folders(qoFile2** common, qoFile2** data, qoFile2** temp, qoFile2** base,
                            const char16_t* data_name, const char16_t* temp_name) {
    *common = new (std::nothrow) qoFile2();
    *data = new (std::nothrow) qoFile2();
    *temp = new (std::nothrow) qoFile2();
    *base = new (std::nothrow) qoFile2();
    if (!*common || !*data || !*temp || !*base) return false;
    (*common)->init(u"data_common", false);
    (*data)->init(data_name, false);
    (*base)->init(nullptr, false);
    return qoTempFolder_init(*temp, temp_name);
}

bool qoProgram_japanese(const qoFile2* base) {
    qoDesc* marker = nullptr;
    const bool japanese = base->open_r(&marker, nullptr, u"japanese", u"ico");
    if (marker) marker->close_and_delete();
    return japanese;
}

qoInstanceStart qoProgram_start_instance(qoSingleInstance* instance, const qoFile2* temp, int argc,
                                         char** argv, char16_t* path, const char* mutex_name,
                                         const char* mapping_name) {
    path[0] = 0;
    if (argc > 1 && argv[1] && !qoPath_from_os_argument(argv[1], path)) path[0] = 0;
    return qoSingleInstance_start(instance, temp, path, mutex_name, mapping_name, WM_USER);
}

rzpWindow* qoMainLoop_create_window(qoMainLoop* loop, int client_width, int client_height) {
    rzpWindow* window = qoMainWindow_create(loop_proc, loop, client_width, client_height);
    if (window) rzp_window_set_sink(window, loop_sink, loop);
    return window;
}

void qoMainLoop_run(rzpWindow* window) {
    rzpAppWindow_post_message(window, k_loop_started, 0, 0);
    rzp_run_message_loop();
}

void qoMainWindowPlace::save_later(rzpWindow* window) {
    if (save_pending_) return;
    save_pending_ = rzpAppWindow_post_message(window, k_save_message, 0, 0);
}

void qoMainWindowPlace::handle(rzpWindow* window, qowDxDraw* draw, uint32_t message, uintptr_t wparam,
                               intptr_t lparam) {
    if (message == WM_MOVE) {
        save_later(window);
    } else if (message == WM_SIZE) {
        if (wparam != SIZE_RESTORED && wparam != SIZE_MAXIMIZED) return;
        if (draw)
            draw->set_windowed(0, static_cast<int>(lparam & 0xFFFF),
                               static_cast<int>((lparam >> 16) & 0xFFFF));
        save_later(window);
        rzpAppWindow_invalidate(window);
    } else if (message == k_save_message) {
        save_pending_ = false;
        qoWindowRect_save(window, u"main.rect");
    }
}
