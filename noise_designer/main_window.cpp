// The main window's procedure: window messages become wave-view frames, menu commands the WAV
// and settings commands, a dropped WAV file the current sound, and a second start's hand-over
// a design for the design window. Also the loop flag and its file.
#include <cstdlib>
#include <new>

#include "framework/base/debug_log.h"
#include "framework/base/desc.h"
#include "framework/base/file2.h"
#include "framework/base/message_presenter.h"
#include "framework/base/path.h"
#include "framework/base/text.h"
#include "framework/base/tool_io.h"
#include "framework/platform/qt/app_window.h"
#include "framework/platform/qt/drops.h"
#include "framework/sound/listen_preview.h"
#include "framework/sound/player.h"
#include "framework/ui/device_config.h"
#include "framework/ui/dxdraw.h"
#include "framework/ui/hear_select.h"
#include "framework/ui/main_shell.h"
#include "framework/ui/path_dialog.h"
#include "framework/ui/win_messages.h"
#include "framework/ui/window_helpers.h"
#include "framework/ui/words.h"
#include "noise_designer/app.h"
#include "noise_designer/design.h"
#include "noise_designer/dialogs.h"
#include "noise_designer/sound.h"
#include "noise_designer/wave_view.h"

namespace {

// The loop toggle's menu command, inside the 40000 to 40029 range Main_OnCommand claims; the same
// id checks or unchecks its menu item.
constexpr int k_loop_id = 40026;

// The folder that holds the loop flag's file; set by Loop_SetFolder, and while it is null the flag
// is neither loaded nor saved.
qoFile2* g_loop_folder = nullptr;
// Whether a left press on the wave plays the whole sound looping; read through Loop_Get.
bool g_loop = false;
// The command-line path as Main_ParseArgument copied it, cut at qoPath_max characters and always
// terminated.
char16_t g_argument[qoPath_buffer] = {};

// The extension as qoPath_find_extension finds it, compared without regard to ASCII case; a path
// without one answers false.
bool has_extension(const char16_t* path, const char16_t* ext) {
    const char16_t* e = qoPath_find_extension(path);
    return e && qoWide_same_ascii_nocase(e, ext);
}

// A second start's design path, taken through the main shell with g_noise.temp and the sent value,
// goes to the design window; a failed take does nothing.
void hand_over(rzpWindow*, intptr_t sent) {
    char16_t path[qoPath_buffer] = {};
    if (qoMainShell_take_hand_over(g_noise.temp, sent, path)) NoiseDesign_LoadHandOver(path);
}

// A WAV opened by the user: the WAV path dialog remembers it. A file that fails to load leaves
// the sound, and with it the name a Save writes to.
void open_remembered(rzpWindow* window, const char16_t* path) {
    if (Wav_Open(window, path) && g_noise.wav_dialog) g_noise.wav_dialog->set_path(path);
}

// The messages handled as every main window handles them; the frame is the wave view's.
qoMainShell g_shell = [] {
    qoMainShell shell;
    // Every frame goes to WaveView_Paint, which runs the mouse and draws only when something
    // changed or the call forces it.
    shell.frame = WaveView_Paint;
    shell.draw = &g_noise.draw;
    // A changed design is asked about first (the design window's close comes here too).
    shell.may_close = [](rzpWindow*) { return NoiseDesign_AskSave(); };
    shell.command = Main_OnCommand;
    shell.drop = Main_DropFiles;
    shell.hand_over = hand_over;
    return shell;
}();

// The player's output rate, or 44100 when there is no player.
int stream_rate() {
    int channels = 2, sps = 44100;
    float seconds = 0;
    if (g_noise.player) g_noise.player->get_quality(&channels, &sps, &seconds);
    return sps;
}

} // namespace

void Loop_SetFolder(qoFile2* temp) {
    g_loop_folder = temp;
}

// The flag is reset to false first, so a folder that is not set, a missing file or a short read
// leaves looping off; any non-zero byte turns it on.
bool Loop_Load() {
    g_loop = false;
    qoDesc* desc = nullptr;
    if (!g_loop_folder || !g_loop_folder->open_r(&desc, nullptr, u"loop", u"bin")) return false;
    uint8_t byte = 0;
    const bool ok = desc->read(&byte, 1, 1);
    // The desc is closed before the read's result is checked, so a failed read does not leave it
    // open.
    desc->close_and_delete();
    if (!ok) return false;
    g_loop = byte != 0;
    return true;
}

// The flag is written as one byte, 1 or 0; on a failed write the desc is abandoned and deleted
// instead of closed.
bool Loop_Save() {
    qoDesc* desc = nullptr;
    if (!g_loop_folder || !g_loop_folder->open_w(&desc, nullptr, u"loop", u"bin")) return false;
    const uint8_t byte = g_loop ? 1 : 0;
    if (!desc->write(&byte, 1, 1)) {
        desc->abandon();
        delete desc;
        return false;
    }
    return desc->close_and_delete();
}

bool Loop_Get() {
    return g_loop;
}

// The menu check mark is kept in step and the flag is saved at once, so the choice holds at the
// next start; a failed save is ignored.
void Cmd_ToggleLoop(rzpWindow*) {
    g_loop = !g_loop;
    if (g_noise.menu) rzp_menu_check(g_noise.menu, k_loop_id, g_loop);
    Loop_Save();
}

// A null path leaves g_argument empty.
void Main_ParseArgument(rzpWindow*, const char16_t* path) {
    int i = 0;
    for (; path && path[i] && i < qoPath_max; ++i)
        g_argument[i] = path[i];
    g_argument[i] = 0;
}

// The window argument is unused; on success the title names the file and both woices are prepared
// again at the stream rate.
bool Wav_Open(rzpWindow* window, const char16_t* path) {
    (void)window;
    if (Sound_LoadWav(path)) {
        qoDebugLog_put_wide("load wav: ", path);
        Main_SetTitle(path);
        // The result of preparing the new sound is not checked here.
        Sound_ReadyTone();
        return true;
    }
    // The sound shown and heard is still the one before: the title keeps naming its file.
    local_message_box(g_noise.window, g_noise.japanese ? u"音源の読み込みに失敗しました" : u"load *.wav",
                      u"error", qoMB_ICONWARNING);
    return false;
}

// The hear-select dialog is given g_noise.listen and the folder my_material beside the executable,
// and it accepts WAV files only.
void Wav_LoadBySelect(rzpWindow* window) {
    rezonaHearSelect* select = nullptr;
    if (!rezonaHearSelect_create(&select, g_noise.listen, g_noise.temp, "his-pcm")) return;
    char16_t folder[qoPath_buffer] = {};
    char16_t* material = nullptr;
    if (qoPath_get_module_dir(folder) && qoPath_join(&material, folder, u"my_material") &&
        select->set(material, rezonaHEAR_WAV, false, g_noise.japanese)) {
        // The current preview stops at once, and the listener is given the player's output rate,
        // before the dialog opens.
        Sound_Stop(true);
        if (g_noise.listen) g_noise.listen->set_output_sps(stream_rate());
        const char16_t* chosen = nullptr;
        if (rezonaHearSelect_dialog(window, select) && select->get_selected(&chosen) && chosen)
            open_remembered(window, chosen);
    }
    // material is still null when the module folder lookup failed, and freeing null does nothing,
    // so this line runs on every path.
    std::free(material);
    delete select;
}

// save_as asks for a path every time, and a plain save uses the path the dialog remembers. When
// qoOutput_refuse_document_file refuses the path, given the design's file, nothing is written.
void Wav_Save(rzpWindow* window, bool save_as) {
    if (!g_noise.wav_dialog) return;
    char16_t path[qoPath_buffer] = {};
    if (!g_noise.wav_dialog->get_save_path(window, save_as, path, u"no name")) return;
    if (qoOutput_refuse_document_file(window, path, NoiseDesign_GetFile())) return;
    if (!Sound_SaveWav(path)) {
        local_save_failed_box(window, g_noise.japanese ? u"音源の保存に失敗しました" : u"Save *.wav",
                              u"error", qoMB_ICONWARNING, path);
        return;
    }
    // Written: from now on a Save goes here.
    g_noise.wav_dialog->set_path(path);
    Main_SetTitle(path);
}

// Only the first dropped file is looked at, and only when its extension is wav in any case; the
// drop is finished whatever happened.
void Main_DropFiles(rzpWindow* window, void* drop_handle) {
    auto* drop = static_cast<rzpDrop*>(drop_handle);
    char16_t path[qoPath_buffer] = {};
    if (rzp_drop_count(drop) > 0 && rzp_drop_get_path(drop, 0, path, qoPath_buffer) >= 0 &&
        has_extension(path, u"wav")) {
        // Playback stops at once before the load, because a successful load replaces the whole
        // sound's woice.
        Sound_Stop(true);
        open_remembered(window, path);
    }
    rzp_drop_finish(drop);
}

// Ids from 40000 to 40029 count as handled even when no case matches; ids outside that range go
// back to the shell unhandled.
bool Main_OnCommand(rzpWindow* window, int id) {
    if (id < 40000 || id > 40029) return false;
    switch (id) {
    case 40014:
        Wav_LoadBySelect(window);
        // A forced paint after the dialog draws the newly opened sound even when the mouse changed
        // nothing.
        WaveView_Paint(window, true);
        break;
    case 40013:
        Wav_Save(window, false);
        break;
    case 40015:
        Wav_Save(window, true);
        break;
    case 40000:
        // Exit sends WM_CLOSE to the window rather than ending directly, so it takes the shell's
        // close handling.
        rzpAppWindow_send_message(window, WM_CLOSE, 0, 0);
        break;
    case 40029:
        Dialog_PcmVolume(window);
        break;
    case 40004:
        Dialog_Config(window);
        break;
    case 40005:
        open_volume_mixer_or_say(window);
        break;
    case k_loop_id:
        Cmd_ToggleLoop(window);
        break;
    case 40007:
        Dialog_About(window);
        break;
    default:
        break;
    }
    return true;
}

// Every message but WM_CREATE goes to the shell. Creation records the window, creates the shell
// and then loads the loop flag.
intptr_t MainWndProc(rzpWindow* window, uint32_t message, uintptr_t wparam, intptr_t lparam, void*) {
    if (message != WM_CREATE) return qoMainShell_proc(&g_shell, window, message, wparam, lparam);
    g_noise.window = window;
    qoMainShell_create(&g_shell, window);
    Loop_Load();
    // The loop menu item is checked to match the saved flag.
    if (g_noise.menu) rzp_menu_check(g_noise.menu, k_loop_id, g_loop);
    return 0;
}
