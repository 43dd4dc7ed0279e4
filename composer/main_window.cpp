// The main window's procedure: window messages become interface frames, menu commands the
// command functions, dropped files projects or voices, and a second start's hand-over a load.
#include <cstring>

#include "composer/app.h"
#include "composer/build/build.h"
#include "composer/dialogs/dialogs.h"
#include "composer/history.h"
#include "composer/project.h"
#include "composer/ui/copier.h"
#include "composer/ui/effector.h"
#include "composer/ui/interface.h"
#include "composer/ui/player_panel.h"
#include "composer/ui/projector.h"
#include "composer/undo.h"
#include "composer/voices.h"
#include "framework/base/debug_log.h"
#include "framework/base/path.h"
#include "framework/base/text.h"
#include "framework/base/tool_io.h"
#include "framework/platform/qt/app_window.h"
#include "framework/platform/qt/drops.h"
#include "framework/platform/qt/window_handle.h"
#include "framework/sound/player.h"
#include "framework/ui/device_config.h"
#include "framework/ui/dxdraw.h"
#include "framework/ui/main_shell.h"
#include "framework/ui/main_window.h"
#include "framework/ui/midi_in.h"
#include "framework/ui/win_messages.h"
#include "framework/ui/window_helpers.h"

namespace {

// Caps how many dropped files are examined; any beyond it are ignored.
constexpr int k_drop_max = 100;

void frame(rzpWindow* window, bool redraw) {
    if_Interface_Proc(window, redraw);
}

bool has_extension(const char16_t* path, const char16_t* ext) {
    const char16_t* e = qoPath_find_extension(path);
    return e && qoWide_same_ascii_nocase(e, ext);
}

// The two runs of ten ids that history entries carry; Main_OnCommand sends them to
// Project_LoadHistory.
bool is_history_id(int id) {
    return (id >= 40047 && id <= 40056) || (id >= 40060 && id <= 40069);
}

void hand_over(rzpWindow* window, intptr_t sent) {
    char16_t path[qoPath_buffer] = {};
    // The interface is redrawn even when no path was handed over.
    if (qoMainShell_take_hand_over(g_composer.temp, sent, path)) LoadProject(window, path, nullptr, nullptr);
    frame(window, true);
}

// The window closes whatever is not kept; the log says what.
void keep_at_close(rzpWindow*) {
    // Every save runs when the array is built, in this order; without a history the save counts as
    // done. Failures are only logged and never keep the window open.
    const struct {
        bool saved;
        const char* file;
    } saves[] = {{if_Player_SaveStatus(), "player.status"},
                 {if_Copier_SaveStatus(), "copier.status"},
                 {if_Projector_SaveStatus(), "projector.status"},
                 {if_Effector_SaveStatus(), "effector.status"},
                 {!g_composer.history || g_composer.history->save(), "his-rzk"}};
    for (const auto& s : saves)
        if (!s.saved) qoDebugLog_printf("save failed at quit: %s", s.file);
}

// The messages handled as every main window handles them; the frame is the interface's.
qoMainShell g_shell = [] {
    // The callbacks qoMainShell_proc uses; may_close lets Project_AskSave veto closing an unsaved
    // project.
    qoMainShell shell;
    shell.frame = frame;
    shell.draw = &g_composer.draw;
    shell.may_close = [](rzpWindow* window) { return Project_AskSave(window, nullptr); };
    shell.keep = keep_at_close;
    shell.deactivate = if_Interface_Deactivate;
    shell.command = Main_OnCommand;
    shell.drop = [](rzpWindow* window, void* drop) { Main_DropFiles(window, drop); };
    shell.hand_over = hand_over;
    shell.devices_changed = reopen_midi;
    shell.midi_keys = true;
    return shell;
}();

} // namespace

void reopen_midi(rzpWindow* window) {
    qoMainShell_reopen_midi(g_composer.midi, g_composer.temp, 0.1f, window);
}

// Stores the window in g_composer before the shell sets it up, then calls Main_Activate.
void Main_OnCreate(rzpWindow* window) {
    g_composer.window = window;
    qoMainShell_create(&g_shell, window);
    Main_Activate();
}

void Main_OnClose(rzpWindow* window) {
    qoMainShell_close(&g_shell, window);
}

bool Main_DropFiles(rzpWindow* window, void* drop_handle) {
    auto* drop = static_cast<rzpDrop*>(drop_handle);
    const int count = rzp_drop_count(drop);
    bool stopped = false, added = false, ok = true;
    for (int i = 0; i < count && i < k_drop_max; ++i) {
        char16_t path[qoPath_buffer];
        // A path that cannot be read is skipped and does not end the loop.
        if (rzp_drop_get_path(drop, i, path, qoPath_buffer) < 0) continue;
        // A project counts only as the first file; it loads and the rest of the drop is ignored.
        // Later projects match no voice extension and are skipped.
        if (i == 0 && has_extension(path, u"rzkop")) {
            LoadProject(window, path, nullptr, nullptr);
            break;
        }
        if (!(has_extension(path, u"wav") || has_extension(path, u"rzvoice") ||
              has_extension(path, u"rznoise") || has_extension(path, u"ogg")))
            continue;
        // Voices change the song: playback stops once, before the first.
        if (!stopped) {
            // If playback cannot be stopped, no voice is added and the result stays true.
            if (!Player_StopAndWait()) break;
            stopped = true;
        }
        // The first voice that fails ends the loop with false; voices added before it stay.
        if (!Woice_AddFile(window, path)) {
            ok = false;
            break;
        }
        added = true;
    }
    // The title mark is set only when at least one voice was added.
    if (added && g_composer.title_mark) g_composer.title_mark->set();
    // Reached on every path out of the loop, so the drop is always finished.
    rzp_drop_finish(drop);
    return ok;
}

// True for every id handled here; false lets the caller treat the command.
bool Main_OnCommand(rzpWindow* window, int id) {
    switch (id) {
    case 40001:
        Main_OnClose(window);
        return true;
    case 40003:
        Dialog_About(window);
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
        Dialog_CopyMeas(window);
        return true;
    case 40025:
        Dialog_Property(window);
        return true;
    case 40027:
        Project_Save(window, true);
        return true;
    case 40030:
        // Redraws only when the undo changed something; redo below does the same.
        if (Cmd_Undo()) frame(window, true);
        return true;
    case 40031:
        if (Cmd_Redo()) frame(window, true);
        return true;
    case 40033:
        Dialog_BuildWav(window);
        return true;
    case 40034:
        open_volume_mixer_or_say(window);
        return true;
    case 40036:
        Dialog_Config(window);
        return true;
    case 40038:
        Project_OutputTune(window);
        return true;
    case 40043:
        Dialog_EventVolume(window, 1);
        return true;
    case 40044:
        Dialog_EventVolume(window, 4);
        return true;
    case 40045:
        Dialog_Scope(window);
        return true;
    case 40057:
        Dialog_EventVolume(window, 3);
        return true;
    case 40058:
        Dialog_EventVolume(window, 2);
        return true;
    case 40072:
        // Ignored when no player exists.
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

// Only creation and the build's posted progress and completion are handled here; every other
// message goes to the shell.
intptr_t MainWndProc(rzpWindow* window, uint32_t message, uintptr_t wparam, intptr_t lparam, void*) {
    switch (message) {
    case WM_CREATE:
        Main_OnCreate(window);
        return 0;
    case WM_BUILD_PROGRESS:
    case WM_BUILD_DONE:
        Build_OnPosted(message, wparam);
        return 0;
    default:
        return qoMainShell_proc(&g_shell, window, message, wparam, lparam);
    }
}
