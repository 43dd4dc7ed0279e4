// The main window's procedure: window messages become panel-set frames, menu commands the voice
// commands, a dropped voice file and a second start's hand-over a load.
#include <cstdlib>

#include "engine/data.h"
#include "framework/base/debug_log.h"
#include "framework/base/message_presenter.h"
#include "framework/base/path.h"
#include "framework/base/text.h"
#include "framework/base/tool_io.h"
#include "framework/platform/qt/app_window.h"
#include "framework/platform/qt/drops.h"
#include "framework/sound/listen_preview.h"
#include "framework/sound/player.h"
#include "framework/ui/ask_save.h"
#include "framework/ui/device_config.h"
#include "framework/ui/dxdraw.h"
#include "framework/ui/hear_select.h"
#include "framework/ui/input_state.h"
#include "framework/ui/main_shell.h"
#include "framework/ui/main_window.h"
#include "framework/ui/midi_in.h"
#include "framework/ui/path_dialog.h"
#include "framework/ui/win_messages.h"
#include "framework/ui/window_helpers.h"
#include "framework/ui/words.h"
#include "voice_editor/app.h"
#include "voice_editor/dialogs.h"
#include "voice_editor/document/woice_edit.h"
#include "voice_editor/ui/mouse_state.h"
#include "voice_editor/ui/panel_set.h"

namespace {

// The voice's own file, empty while it has none: the one the title and the save question name,
// and the one a Yes writes to, whatever the save dialog remembers meanwhile.
char16_t g_file[qoPath_buffer] = {};

// A save to the voice's own file stores it again from g_file itself.
void set_file(const char16_t* path) {
    qoPath_store(g_file, path);
}

} // namespace

const char16_t* Voice_GetFile() {
    return g_file;
}

namespace {

// The boxes that have a Japanese text show it with the Japanese interface.
const char16_t* say(const char16_t* english, const char16_t* japanese) {
    return local_is_japanese() ? japanese : english;
}

// The device list changed: the settings are read anew and the stored input opened again.
void reopen_midi(rzpWindow* window) {
    qoMainShell_reopen_midi(g_voice.midi, GetSettingsFolder(), 0.03f, window);
}

// A second start's path, always read as a voice file; a failure says so, as at the first start.
void hand_over(rzpWindow* window, intptr_t sent) {
    char16_t path[qoPath_buffer] = {};
    if (!qoMainShell_take_hand_over(g_voice.temp, sent, path)) return;
    if (!Voice_AskSave(window)) {
        qoDebugLog_printf("hand-over: the changed voice was kept");
        return;
    }
    Main_OpenArgument(window, path);
    rzpAppWindow_invalidate(window);
}

// Writes the voice to path: the title names it and loses its mark; a failure says so.
bool write_voice(rzpWindow* window, const char16_t* path) {
    VoiceApp& a = g_voice;
    if (!a.document->WoiceFile_Save(path)) {
        qoDebugLog_put_wide("save rzvoice failed: ", path);
        local_save_failed_box(window, say(u"Export *.rzvoice", u"音源の出力に失敗しました"), u"error",
                              qoMB_ICONWARNING, path);
        return false;
    }
    qoDebugLog_put_wide("save rzvoice: ", path);
    // Written: from now on a Save goes here.
    if (a.voice_dialog) a.voice_dialog->set_path(path);
    if (a.title_mark) a.title_mark->clear();
    if (a.text_dialog) a.text_dialog->clear_name();
    Main_SetTitle(path);
    set_file(path);
    return true;
}

// The save question's Yes: to the voice's own file, or through Save As for a voice that has none.
bool save_for_question(rzpWindow* window, void*) {
    if (!g_voice.document) return false;
    if (g_file[0]) return write_voice(window, g_file);
    return Voice_Save(window, true);
}

// The messages handled as every main window handles them; keys, buttons and moves are the
// voice editor's own (MainWndProc).
qoMainShell g_shell = [] {
    qoMainShell shell;
    shell.frame = [](rzpWindow* window, bool redraw) { Main_Frame(window, redraw); };
    shell.draw = &g_voice.draw;
    // A changed voice is asked about first.
    shell.may_close = Voice_AskSave;
    shell.command = Main_OnCommand;
    shell.drop = [](rzpWindow* window, void* drop) { Main_DropFiles(window, drop); };
    shell.hand_over = hand_over;
    shell.devices_changed = reopen_midi;
    shell.midi_keys = true;
    return shell;
}();

} // namespace

bool Voice_AskSave(rzpWindow* window) {
    const VoiceApp& a = g_voice;
    const bool changed = a.title_mark && a.title_mark->is_set();
    return qoAskSave(window, changed, g_file, Voice_k_new_voice_question, a.caption, save_for_question,
                     nullptr);
}

int Voice_StreamRate() {
    return g_voice.document ? g_voice.document->stream_sps() : 44100;
}

bool Main_Frame(rzpWindow* window, bool redraw) {
    int w = 0, h = 0;
    rzpAppWindow_get_client_size(window, &w, &h);
    const qoFRect client{0, 0, static_cast<float>(w), static_cast<float>(h)};
    if (g_voice.mouse) g_voice.mouse->frame();
    if (g_voice.panels) g_voice.panels->frame(client, g_voice.mouse, redraw);
    return true;
}

bool Main_MouseButton(rzpWindow* window, uint32_t message, intptr_t) {
    MouseState* mouse = g_voice.mouse;
    if (!mouse) return false;
    switch (message) {
    case WM_LBUTTONDOWN:
        mouse->set_left(true);
        break;
    case WM_LBUTTONUP:
        mouse->set_left(false);
        break;
    case WM_RBUTTONDOWN:
        mouse->set_right(true);
        break;
    case WM_RBUTTONUP:
        mouse->set_right(false);
        break;
    default:
        return false;
    }
    Main_Frame(window, true);
    return false;
}

void Voice_AfterChange() {
    VoiceApp& a = g_voice;
    if (!a.document) return;
    a.document->ready_tone(Voice_StreamRate());
    if (a.panels) a.panels->redraw_maps();
    if (a.title_mark) a.title_mark->set();
    if (a.focus) a.focus->clear();
    if (a.panels) a.panels->clear_marker();
    a.document->clear_dirty();
}

bool Voice_LoadPath(rzpWindow* window, const char16_t* path, int* why) {
    VoiceApp& a = g_voice;
    if (!a.document || !path) return false;
    if (a.panels) a.panels->stop_keys();
    if (!a.document->WoiceFile_Load(path, why)) {
        qoDebugLog_put_wide("load rzvoice failed: ", path);
        return false;
    }
    qoDebugLog_put_wide("load rzvoice: ", path);
    if (a.focus) a.focus->clear();
    if (a.title_mark) a.title_mark->clear();
    if (a.voice_dialog) a.voice_dialog->set_path(path);
    Main_SetTitle(path);
    set_file(path);
    if (a.panels) a.panels->redraw_maps();
    rzpAppWindow_invalidate(window);
    return true;
}

void Main_OpenArgument(rzpWindow* window, const char16_t* path) {
    int why = rznaERR_VOID;
    if (!Voice_LoadPath(window, path, &why)) local_cant_open_box(window, path, why);
}

bool Voice_LoadBySelect(rzpWindow* window) {
    VoiceApp& a = g_voice;
    rezonaHearSelect* select = nullptr;
    if (!rezonaHearSelect_create(&select, a.listen, a.temp, "his-rzv")) return false;
    bool result = false;
    char16_t folder[qoPath_buffer] = {};
    char16_t* material = nullptr;
    if (qoPath_get_module_dir(folder) && qoPath_join(&material, folder, u"my_material") &&
        select->set(material, rezonaHEAR_RZVOICE, false, a.japanese)) {
        if (a.listen) a.listen->set_output_sps(Voice_StreamRate());
        const char16_t* chosen = nullptr;
        if (!rezonaHearSelect_dialog(window, select)) {
            result = true;
        } else if (select->get_selected(&chosen) && chosen) {
            // The title keeps the file shown until another one has been read.
            int why = rznaERR_VOID;
            if (!Voice_AskSave(window)) {
                result = true;
            } else if (Voice_LoadPath(window, chosen, &why)) {
                Main_Frame(window, true);
                result = true;
            } else {
                // The box names the file and why, as a second start's hand-over does.
                local_cant_open_box(window, chosen, why);
            }
        }
    }
    std::free(material);
    delete select;
    return result;
}

bool Voice_Initialize(rzpWindow* window) {
    VoiceApp& a = g_voice;
    if (!a.document || !Voice_AskSave(window) || !qoYesNo_ask(window, say(u"Initialize", u"初期化します")))
        return false;
    auto forget_names = [&] {
        if (a.voice_dialog) a.voice_dialog->clear_name();
        if (a.text_dialog) a.text_dialog->clear_name();
    };
    Main_SetTitle(nullptr);
    set_file(nullptr);
    forget_names();
    if (a.panels) a.panels->stop_keys();
    a.document->select_unit(0);
    if (!a.document->reset(Voice_StreamRate()))
        local_message_box(window, u"initialize voices", u"error", qoMB_ICONWARNING);
    if (a.title_mark) a.title_mark->clear();
    if (a.focus) a.focus->clear();
    if (a.panels) a.panels->redraw_maps();
    forget_names();
    rzpAppWindow_invalidate(window);
    return true;
}

bool Voice_Save(rzpWindow* window, bool ask) {
    VoiceApp& a = g_voice;
    if (!a.document || !a.voice_dialog) return false;
    char16_t path[qoPath_buffer] = {};
    if (!a.voice_dialog->get_save_path(window, ask, path, u"no name")) return false;
    return write_voice(window, path);
}

bool Voice_CopyUnit(rzpWindow* window, bool b_to_a) {
    VoiceApp& a = g_voice;
    if (!a.document) return false;
    const char16_t* text = b_to_a ? say(u"Copy B to A", u"B を A にコピーします")
                                  : say(u"Copy A to B", u"A を B にコピーします");
    if (message_box(window, text, a.caption, qoMB_OKCANCEL) != qoID_OK) return false;
    if (!a.document->copy_unit(b_to_a ? 1 : 0, b_to_a ? 0 : 1)) return false;
    // A frame would clear the document's bits before it read them: what they ask is done now.
    Voice_AfterChange();
    rzpAppWindow_invalidate(window);
    return true;
}

bool Main_DropFiles(rzpWindow* window, void* drop_handle) {
    auto* drop = static_cast<rzpDrop*>(drop_handle);
    char16_t path[qoPath_buffer] = {};
    if (rzp_drop_count(drop) > 0 && rzp_drop_get_path(drop, 0, path, qoPath_buffer) >= 0) {
        // Extensions are compared as written: ".RZVOICE" is not a voice file here.
        const char16_t* extension = qoPath_find_extension(path);
        if (extension && !qoWide_differs(extension, u"rzvoice") && Voice_AskSave(window) &&
            !Voice_LoadPath(window, path))
            message_box(window, u"ERROR: load rzvoice", g_voice.caption, qoMB_ICONWARNING);
        // A voice text replaces the voice as a voice file does: a changed voice is asked about.
        if (extension && !qoWide_differs(extension, u"txt") && Voice_AskSave(window)) {
            if (Voice_LoadText(window, path)) {
                if (g_voice.text_dialog) g_voice.text_dialog->set_path(path);
            } else {
                message_box(window, u"ERROR: load txt", g_voice.caption, qoMB_ICONWARNING);
            }
        }
    }
    rzp_drop_finish(drop);
    return true;
}

bool Main_OnCommand(rzpWindow* window, int id) {
    if (id < 40000 || id > 40018) return false;
    switch (id) {
    case 40013:
        Voice_Initialize(window);
        break;
    case 40011:
        Voice_LoadBySelect(window);
        break;
    case 40014:
        Voice_Save(window, false);
        break;
    case 40015:
        Voice_Save(window, true);
        break;
    case 40000:
        rzpAppWindow_send_message(window, WM_CLOSE, 0, 0);
        break;
    case 40016:
        Voice_CopyUnit(window, false);
        break;
    case 40017:
        Voice_CopyUnit(window, true);
        break;
    case 40005:
        open_volume_mixer_or_say(window);
        break;
    case 40018:
        Voice_OutputText(window);
        break;
    case 40004:
        Dialog_Config(window);
        break;
    case 40007:
        Dialog_About(window);
        break;
    default:
        break;
    }
    return true;
}

intptr_t MainWndProc(rzpWindow* window, uint32_t message, uintptr_t wparam, intptr_t lparam, void*) {
    switch (message) {
    case WM_CREATE:
        g_voice.window = window;
        set_file(nullptr);
        qoMainShell_create(&g_shell, window);
        return 0;
    case WM_KEYDOWN:
    case WM_KEYUP:
        input_window_message(window, message, wparam);
        Main_Frame(window, true);
        return 0;
    case WM_MOUSEMOVE:
        if (g_voice.mouse) g_voice.mouse->update_cursor();
        Main_Frame(window, true);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
        Main_MouseButton(window, message, lparam);
        return 0;
    default:
        return qoMainShell_proc(&g_shell, window, message, wparam, lparam);
    }
}
