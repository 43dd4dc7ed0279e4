// The main window's procedure: window messages become interface frames, menu commands the
// command functions, dropped files projects or voices, and a second start's hand-over a load.
#include <cstring>
#include <mutex>

#include "composer/app.h"
#include "composer/history.h"
#include "composer/project.h"
#include "composer/stubs/stubs.h"
#include "composer/ui/interface.h"
#include "composer/undo.h"
#include "composer/voices.h"
#include "framework/base/debug_log.h"
#include "framework/base/path.h"
#include "framework/base/text.h"
#include "framework/base/tool_io.h"
#include "framework/platform/qt/app_window.h"
#include "framework/platform/qt/drops.h"
#include "framework/platform/qt/window_ops.h"
#include "framework/sound/player.h"
#include "framework/ui/device_config.h"
#include "framework/ui/dxdraw.h"
#include "framework/ui/input_state.h"
#include "framework/ui/message_target.h"
#include "framework/ui/midi_in.h"
#include "framework/ui/single_instance.h"
#include "framework/ui/win_messages.h"
#include "framework/ui/window_helpers.h"

namespace {

constexpr uint32_t k_save_rect = WM_APP + 0x25;
constexpr uint32_t k_run_tasks = WM_APP + 0x26;
constexpr int k_drop_max = 100;

bool g_rect_save_pending = false;

void frame(rzpWindow* window, bool redraw) {
    if_Interface_Proc(window, redraw);
}

// A move or resize comes as a burst of messages: the rectangle is saved once, after it.
void save_rect_later(rzpWindow* window) {
    if (g_rect_save_pending) return;
    g_rect_save_pending = rzpAppWindow_post_message(window, k_save_rect, 0, 0);
}

bool has_extension(const char16_t* path, const char16_t* ext) {
    const char16_t* e = qoPath_find_extension(path);
    return e && qoWide_same_ascii_nocase(e, ext);
}

bool is_history_id(int id) {
    return (id >= 40047 && id <= 40056) || (id >= 40060 && id <= 40069);
}

void reopen_midi(rzpWindow* window) {
    if (!g_composer.midi) return;
    rzDeviceConfig config(g_composer.temp, 44100, 2, 0.1f);
    config.load_all();
    g_composer.midi->close();
    if (g_composer.midi->open(config.midi.device_name, Main_MidiTarget(window), nullptr))
        g_composer.midi->start();
}

void hand_over(rzpWindow* window) {
    char16_t path[qoPath_buffer] = {};
    if (relate_path_read(g_composer.temp, path, static_cast<int>(sizeof path) - 2)) {
        qoDebugLog_put_wide("hand-over: ", path);
        LoadProject(window, path, nullptr, nullptr);
    }
    frame(window, true);
}

// Tasks posted from the MIDI back end's thread wait in a fixed ring; the first one of a batch
// posts the window a message that runs them all. A full ring refuses (the MIDI input posts again
// with its next message).
class MidiTarget final : public rzMessageTarget {
  public:
    rzpWindow* window = nullptr;
    bool finishing = false;

    bool post_task(Task task, void* user) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (count_ == k_size) return false;
        const bool was_empty = count_ == 0;
        tasks_[(head_ + count_) & (k_size - 1)] = {task, user};
        ++count_;
        if (was_empty && !finishing && window) rzpAppWindow_post_message(window, k_run_tasks, 0, 0);
        return true;
    }
    intptr_t send_message(uint32_t message, uintptr_t wparam, intptr_t lparam) override {
        if (finishing || !window) return 0;
        return MainWndProc(window, message, wparam, lparam, nullptr);
    }
    int start_timer(int, Task, void*) override { return 0; }
    void stop_timer(int) override {}

    void run() {
        for (;;) {
            Entry e;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (count_ == 0) return;
                e = tasks_[head_];
                head_ = (head_ + 1) & (k_size - 1);
                --count_;
            }
            e.task(e.user);
        }
    }

  private:
    struct Entry {
        Task task;
        void* user;
    };
    static constexpr int k_size = 64;
    std::mutex mutex_;
    Entry tasks_[k_size] = {};
    int head_ = 0;
    int count_ = 0;
};

MidiTarget g_midi_target;

} // namespace

rzMessageTarget* Main_MidiTarget(rzpWindow* window) {
    g_midi_target.window = window;
    g_midi_target.finishing = false;
    return &g_midi_target;
}

void Main_MidiTarget_Finish() {
    g_midi_target.finishing = true;
    g_midi_target.run();
    g_midi_target.window = nullptr;
}

void Main_OnCreate(rzpWindow* window) {
    g_composer.window = window;
    Main_SetTitle(nullptr);
    Main_Activate();
    rzp_drop_accept(window, true);
    g_rect_save_pending = false;
}

void Main_OnClose(rzpWindow* window) {
    if (g_composer.closing) return;
    if (!Project_AskSave(window, nullptr)) return;
    g_composer.closing = true;
    if_Player_SaveStatus();
    if_Copier_SaveStatus();
    if_Projector_SaveStatus();
    if_Effector_SaveStatus();
    if (g_composer.history) g_composer.history->save();
    // The window goes at shutdown, once the stream that invalidates it has stopped.
    rzpAppWindow_hide(window);
    rzp_post_quit(0);
}

bool Main_DropFiles(rzpWindow* window, void* drop_handle) {
    auto* drop = static_cast<rzpDrop*>(drop_handle);
    const int count = rzp_drop_count(drop);
    bool stopped = false, added = false, ok = true;
    for (int i = 0; i < count && i < k_drop_max; ++i) {
        char16_t path[qoPath_buffer];
        if (rzp_drop_get_path(drop, i, path, qoPath_buffer) < 0) continue;
        if (i == 0 && has_extension(path, u"rzkop")) {
            LoadProject(window, path, nullptr, nullptr);
            break;
        }
        if (!(has_extension(path, u"wav") || has_extension(path, u"rzvoice") ||
              has_extension(path, u"rznoise") || has_extension(path, u"ogg")))
            continue;
        // Voices change the song: playback stops once, before the first.
        if (!stopped) {
            if (!Player_StopAndWait()) break;
            stopped = true;
        }
        if (!Woice_AddFile(window, path)) {
            ok = false;
            break;
        }
        added = true;
    }
    if (added && g_composer.title_mark) g_composer.title_mark->set();
    rzp_drop_finish(drop);
    return ok;
}

bool Main_OnCommand(rzpWindow* window, int id) {
    switch (id) {
    case 40001:
        Main_OnClose(window);
        return true;
    case 40003:
        Dlg_About(window);
        return true;
    case 40016:
        Project_LoadByDialog(window);
        frame(window, true);
        return true;
    case 40017:
        Project_Save(window, false);
        return true;
    case 40021:
        Project_Initialize(window);
        frame(window, true);
        return true;
    case 40024:
        Dlg_CopyMeas(window);
        return true;
    case 40025:
        Dlg_Property(window);
        return true;
    case 40027:
        Project_Save(window, true);
        return true;
    case 40030:
        if (Cmd_Undo()) frame(window, true);
        return true;
    case 40031:
        if (Cmd_Redo()) frame(window, true);
        return true;
    case 40033:
        Build_Wav(window);
        return true;
    case 40034:
        ComposerStub_Record("volume mixer");
        open_volume_mixer(window);
        return true;
    case 40036:
        Dlg_Config(window);
        return true;
    case 40038:
        Project_OutputTune(window);
        return true;
    case 40043:
        Dlg_EventVolume(window, 1);
        return true;
    case 40044:
        Dlg_EventVolume(window, 4);
        return true;
    case 40045:
        Dlg_Scope(window);
        return true;
    case 40057:
        Dlg_EventVolume(window, 3);
        return true;
    case 40058:
        Dlg_EventVolume(window, 2);
        return true;
    case 40072:
        if (g_composer.player) g_composer.player->order_stop_all();
        return true;
    default:
        if (is_history_id(id)) {
            Project_LoadHistory(window, id);
            return true;
        }
        return false;
    }
}

intptr_t MainWndProc(rzpWindow* window, uint32_t message, uintptr_t wparam, intptr_t lparam, void*) {
    switch (message) {
    case WM_CREATE:
        Main_OnCreate(window);
        return 0;
    case WM_MOVE:
        save_rect_later(window);
        return 0;
    case WM_SIZE:
        if (wparam == SIZE_RESTORED || wparam == SIZE_MAXIMIZED) {
            if (g_composer.draw)
                g_composer.draw->set_windowed(0, static_cast<int>(lparam & 0xFFFF),
                                              static_cast<int>((lparam >> 16) & 0xFFFF));
            save_rect_later(window);
            rzpAppWindow_invalidate(window);
        }
        return 0;
    case k_run_tasks:
        g_midi_target.run();
        return 0;
    case k_save_rect:
        g_rect_save_pending = false;
        qoWindowRect_save(window, u"main.rect");
        return 0;
    case WM_ACTIVATE:
        if ((wparam & 0xFFFF) == WA_ACTIVE || (wparam & 0xFFFF) == WA_CLICKACTIVE) {
            if (rzp_window_get_show_state(window) != rzpSHOW_MINIMIZED) frame(window, true);
            input_reset();
        }
        return 0;
    case WM_PAINT:
        frame(window, true);
        return 0;
    case WM_CLOSE:
        Main_OnClose(window);
        return 0;
    case WM_ERASEBKGND:
        return 0;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
        input_window_message(window, message, wparam);
        frame(window, false);
        return 0;
    case WM_MOUSEMOVE:
        frame(window, true);
        return 0;
    case WM_MOUSEWHEEL:
        input_wheel_message(window, message, wparam);
        frame(window, true);
        return 0;
    case WM_COMMAND:
        Main_OnCommand(window, static_cast<int>(wparam & 0xFFFF));
        return 0;
    case WM_DROPFILES:
        Main_DropFiles(window, reinterpret_cast<void*>(wparam));
        frame(window, true);
        return 0;
    case WM_DEVICECHANGE:
        if (wparam == DBT_DEVNODES_CHANGED) reopen_midi(window);
        return 0;
    case WM_USER:
        hand_over(window);
        return 0;
    default:
        if ((message >= MM_MIM_OPEN && message <= MM_MIM_LONGERROR) || message == MM_MIM_MOREDATA) {
            if (midi_in_key_proc(nullptr, message, 0, static_cast<uintptr_t>(lparam), wparam))
                frame(window, false);
            return 0;
        }
        return 0;
    }
}
