/*
 * Runs the whole-song commands on the engine service in g_composer: stopping playback, asking to
 * save, writing, loading, starting a new project, editing properties and writing the tune file.
 * The commands first stop playback through Player_StopAndWait; load and new project then offer to
 * save and call Player_ForgetWoices before voices are freed or prepared again. A load reads into a
 * scratch service made like the song's and swaps it in only once reading and preparing succeeded.
 * The title mark tracks unsaved changes, and set_song_file keeps the song's path for the title and
 * for refusing outputs onto it.
 */
#include "composer/project.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>

#include "composer/app.h"
#include "composer/current.h"
#include "composer/dialogs/dialogs.h"
#include "composer/history.h"
#include "composer/ui/interface.h"
#include "composer/ui/player_panel.h"
#include "composer/ui/projector.h"
#include "composer/ui/selection.h"
#include "composer/ui/unit_list.h"
#include "composer/ui/woice_list.h"
#include "composer/undo.h"
#include "engine/evelist.h"
#include "engine/service.h"
#include "framework/base/debug_log.h"
#include "framework/base/desc.h"
#include "framework/base/message_presenter.h"
#include "framework/base/path.h"
#include "framework/base/text.h"
#include "framework/base/tool_io.h"
#include "framework/platform/qt/cursor.h"
#include "framework/platform/qt/window_handle.h"
#include "framework/sound/player.h"
#include "framework/ui/path_dialog.h"
#include "framework/ui/window_helpers.h"
#include "framework/ui/words.h"

namespace {

// 30 polls of 100 ms: a stopping song is waited for about three seconds at most.
constexpr int k_stop_polls = 30;
constexpr int k_stop_poll_ms = 100;

void real_sleep(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Replaceable through Player_SetSleep, so the stop wait can run without real delays.
PlayerSleepFn g_sleep = real_sleep;

qoPathDialog* dialog(int which) {
    return g_composer.dialogs[which];
}

void mark_clear() {
    if (g_composer.title_mark) g_composer.title_mark->clear();
}

void mark_set() {
    if (g_composer.title_mark) g_composer.title_mark->set();
}

bool mark_is_set() {
    return g_composer.title_mark && g_composer.title_mark->is_set();
}

// The title names the song's file, and outputs are kept off it.
void set_song_file(const char16_t* path) {
    // A path longer than qoPath_max leaves song_file empty, while the title is still given the
    // path.
    g_composer.song_file[0] = 0;
    if (path && qoWide_get_length(path) <= qoPath_max) qoWide_copy(g_composer.song_file, path);
    Main_SetTitle(path);
}

uint16_t program_version() {
    return static_cast<uint16_t>(Version_Get(nullptr, nullptr, nullptr, nullptr));
}

// The engine's text of a code, in UTF-16; "?" when it has none.
void engine_text(int code, char16_t* out, int size) {
    const char* text = error_text(code);
    char16_t* wide = nullptr;
    // out always ends terminated: emptied first, at most size - 1 units copied (95 for a size of
    // 96), then "?" when nothing came through.
    out[0] = 0;
    if (text && qoText_acp_to_wide(text, &wide, nullptr)) {
        int i = 0;
        for (; wide[i] && i < size - 1; ++i)
            out[i] = wide[i];
        out[i] = 0;
    }
    std::free(wide);
    if (!out[0] && size > 1) {
        out[0] = u'?';
        out[1] = 0;
    }
}

// A project read and prepared in a service of its own, made as the song's is, so that a file
// that cannot be opened, read or prepared leaves the song as it was. 0, or the code of the
// step that failed (1 when the file cannot be opened).
int read_scratch(const rznaService* song, const char16_t* path, rznaService** out) {
    *out = nullptr;
    FILE* file = qoFile_open_r(path);
    if (!file) return rznaERR_VOID;
    // Made with the song's own stream functions, so it reads files the way the song's service
    // would.
    auto* scratch = new (std::nothrow)
        rznaService(song->get_read(), song->get_write(), song->get_seek(), song->get_pos());
    if (!scratch) {
        std::fclose(file);
        return rznaERR_MEMORY;
    }
    *out = scratch;
    // *out is set before init, so the caller owns and deletes the scratch whatever code comes
    // back; a fixed-pool song passes its event capacity so the scratch holds no more events than
    // the song could.
    const int pool = song->is_fixed_pool() ? song->evelist->get_capacity() : 0;
    int code = song->is_edit_mode() ? scratch->init_for_edit(pool) : scratch->init();
    if (code == 0) {
        int channels = 0, sps = 0;
        if (song->get_quality(&channels, &sps)) scratch->set_quality(channels, sps);
        // Quality and prepare budgets are copied before reading, so the project is read and
        // prepared under the song's settings.
        scratch->set_prepare_budget(song->get_prepare_budget());
        scratch->set_prepare_work_budget(song->get_prepare_work_budget());
        code = scratch->read_project(file);
    }
    std::fclose(file);
    // Tones are prepared only after a clean read, and the file is closed first on either path.
    if (code == 0) code = scratch->tones_ready();
    return code;
}

// Tells the user that the file did not open. The song keeps its file: the project dialogs'
// shared memory, which an open dialog has just pointed at the refused file, names the song's
// file again, and the load dialog forgets the refused name so that it is not reopened.
void refuse_file(rzpWindow* window, const char16_t* path, int code) {
    if (qoPathDialog* d = dialog(DLG_PROJECT_LOAD)) d->clear_name();
    if (qoPathDialog* d = dialog(DLG_PROJECT_SAVE)) d->save_last();
    local_cant_open_box(window, path, code);
}

// The wait cursor for the life of a command, taken away on every return.
struct WaitCursor {
    WaitCursor() { rzp_cursor_set_wait(true); }
    ~WaitCursor() { rzp_cursor_set_wait(false); }
};

} // namespace

void Player_SetSleep(PlayerSleepFn sleep) {
    g_sleep = sleep ? sleep : real_sleep;
}

bool Player_StopAndWait() {
    rezonawinPlayer* player = g_composer.player;
    // Nothing playing counts as already stopped.
    if (!player || !player->is_playing()) return true;
    if_Player_StopPlay();
    // The stop is asked once, then polled; each poll sleeps before it checks.
    for (int i = 0; i < k_stop_polls; ++i) {
        g_sleep(k_stop_poll_ms);
        if (!player->is_playing()) return true;
    }
    // After the last poll the user is warned, and false tells the caller the song may still be
    // playing.
    qoMessage_box(g_composer.window, u"stopping timeout.", g_composer.caption, qoMB_ICONWARNING);
    return false;
}

bool Player_ForgetWoices(rzpWindow* window) {
    // No player, or a player whose forget_woice succeeds, both pass; only a refusal warns.
    if (!g_composer.player || g_composer.player->forget_woice(nullptr)) return true;
    local_message_box(window, u"stopping timeout.", u"error", qoMB_ICONWARNING);
    return false;
}

void Project_ResetViews() {
    // After the song changes as a whole, scrolls, selection, play range, undo history and the
    // unsaved mark start fresh, with unit 0 selected and woice 0 current.
    if_Interface_ResetScrolls();
    Unit_Select(0, true);
    Woice_SetCurrent(0);
    Undo_Clear();
    mark_clear();
    if_PlayRange_Clear();
    if_Player_SetUnitMute(true);
    if_Selection_Clear();
    if_Projector_RedrawName();
    if_WoiceName_RenderAll(nullptr);
    if_UnitName_RenderAll(nullptr);
}

bool Project_Write(const char16_t* path, bool tune, int* result) {
    if (!path || !*path || !g_composer.service) return false;
    qoDesc desc;
    // A file that cannot be opened leaves result untouched.
    if (!desc.open_file_w(path)) return false;
    const int code = g_composer.service->write_project(desc.get_file(), tune, program_version());
    if (code != 0) {
        // An engine failure abandons the descriptor instead of closing it and passes on the
        // engine's code.
        desc.abandon();
        if (result) *result = code;
        return false;
    }
    // A failed close is reported as rznaERR_DESC_W although the engine itself succeeded.
    if (!desc.close()) {
        if (result) *result = rznaERR_DESC_W;
        return false;
    }
    if (result) *result = 0;
    // Tune outputs stay out of the recent-files history; only project writes are added.
    if (!tune && g_composer.history) g_composer.history->add(path);
    return true;
}

bool Project_Save(rzpWindow* window, bool ask) {
    // A stop that timed out does not hold the save back.
    Player_StopAndWait();
    qoPathDialog* d = dialog(DLG_PROJECT_SAVE);
    if (!d) return false;
    char16_t path[qoPath_buffer] = {};
    if (!d->get_save_path(window, ask, path, u"no name")) return false;
    int code = 0;
    if (!Project_Write(path, false, &code)) {
        local_save_failed_box(window, u"open file", u"error", qoMB_ICONWARNING, path);
        return false;
    }
    // Only after a successful write do the dialog, title and mark follow the new path.
    d->set_path(path);
    d->save_last();
    set_song_file(path);
    mark_clear();
    return true;
}

bool Project_AskSave(rzpWindow* window, bool* cancelled) {
    if (cancelled) *cancelled = false;
    // Without unsaved changes there is nothing to ask and the caller goes on.
    if (!mark_is_set()) return true;
    const char16_t* text = g_composer.japanese ? u"変更を上書きしますか？" : u"overwrite?";
    switch (qoMessage_box(window, text, g_composer.caption, qoMB_YESNOCANCEL)) {
    case qoID_YES:
        return Project_Save(window, false);
    case qoID_NO:
        return true;
    // Cancel, and any answer other than yes or no, stops the caller and sets cancelled.
    default:
        if (cancelled) *cancelled = true;
        return false;
    }
}

bool LoadProject(rzpWindow* window, const char16_t* path_in, bool* cancelled, bool* declined) {
    WaitCursor wait;
    // Playback that did not stop counts as declined; cancelled is left as the caller set it on
    // this path.
    if (!Player_StopAndWait()) {
        if (declined) *declined = true;
        return false;
    }
    if (cancelled) *cancelled = false;
    if (declined) *declined = false;
    if (!Project_AskSave(window, cancelled)) {
        if (declined) *declined = true;
        return false;
    }
    char16_t path[qoPath_buffer] = {};
    // An over-long path is dropped and treated as none, so the load dialog's path is taken
    // instead.
    if (path_in && qoWide_get_length(path_in) <= qoPath_max) qoWide_copy(path, path_in);
    bool have_path = path[0] != 0;
    if (!have_path) {
        qoPathDialog* d = dialog(DLG_PROJECT_LOAD);
        have_path = d && d->get_path(path, qoPath_buffer);
    }
    rznaService* service = g_composer.service;
    if (!have_path) {
        // Nothing to read: the song in place is prepared as it is.
        if (!Player_ForgetWoices(window)) {
            if (declined) *declined = true;
            return false;
        }
        // A failed preparation only warns; the views are still reset and true returned.
        if (service->tones_ready() != 0)
            local_message_box(window, u"ready works", u"error", qoMB_ICONWARNING);
        qoDebugLog_printf("LoadProject InitializeTool( ready work ok )");
        Project_ResetViews();
        return true;
    }
    qoDebugLog_put_wide("LoadProject InitializeTool: ", path);
    rznaService* scratch = nullptr;
    // A failure leaves the song untouched: the scratch, possibly null, is deleted and the user
    // told, with the refused name kept out of the dialogs.
    const int code = read_scratch(service, path, &scratch);
    if (code != 0) {
        delete scratch;
        refuse_file(window, path, code);
        return false;
    }
    qoDebugLog_printf("LoadProject InitializeTool( read project ok )");
    qoDebugLog_printf("LoadProject InitializeTool( ready work ok )");
    // The old song's voices are freed with the scratch service: no preview voice may still
    // read them.
    if (!Player_ForgetWoices(window)) {
        delete scratch;
        if (declined) *declined = true;
        return false;
    }
    // The scratch is deleted whether or not the swap worked, holding the old song after a
    // successful one.
    const bool swapped = service->swap_song(scratch);
    delete scratch;
    if (!swapped) {
        // Not expected of a service made as the song's; the song is still the old one.
        refuse_file(window, path, rznaERR_INIT);
        return false;
    }
    // Only a successful load moves the save dialog, history and title to the new path.
    if (qoPathDialog* d = dialog(DLG_PROJECT_SAVE)) {
        d->set_path(path);
        d->save_last();
    }
    if (g_composer.history) g_composer.history->add(path);
    set_song_file(path);
    Project_ResetViews();
    return true;
}

void Project_LoadByDialog(rzpWindow* window) {
    qoPathDialog* d = dialog(DLG_PROJECT_LOAD);
    char16_t path[qoPath_buffer] = {};
    // A cancelled dialog loads nothing; a chosen path goes to LoadProject with no flags wanted
    // back.
    if (d && d->dialog_open(window, path)) LoadProject(window, path, nullptr, nullptr);
}

bool Project_LoadHistory(rzpWindow* window, int id) {
    qohis* history = g_composer.history;
    char16_t path[qoPath_buffer] = {};
    if (!history || !history->get_path(id, path)) return false;
    bool cancelled = false, declined = false;
    // Loaded, cancelled or declined all count as handled; only a refused file falls through to
    // removal.
    if (LoadProject(window, path, &cancelled, &declined) || cancelled || declined) return true;
    // A save asked before the load may have moved the entry: it goes by its path.
    history->remove_path(path);
    return false;
}

void Project_EditProperties() {
    if (!Player_StopAndWait()) return;
    if (!Dialog_Project(g_composer.window)) return;
    rznaService* service = g_composer.service;
    service->adjust_meas_num();
    if_Projector_RedrawName();
    // The dialog has changed the song already: a preview the stream will not let go may keep
    // the voices from being prepared again, never the change from being saved.
    mark_set();
    // A stream that did not let go ends the command here, with the change still marked for saving.
    if (!Player_ForgetWoices(g_composer.window)) return;
    if (service->tones_ready() != 0)
        local_message_box(g_composer.window, u"ready delay work", u"error", qoMB_ICONWARNING);
}

bool Project_Initialize(rzpWindow* window) {
    if (!Player_StopAndWait()) return false;
    if (!Project_AskSave(window, nullptr)) return false;
    const char16_t* text = g_composer.japanese ? u"プロジェクトを初期化します" : u"Initialize project";
    if (!qoYesNo_ask(window, text)) return false;
    if (!Player_ForgetWoices(window)) return false;
    // The song is cleared only after every step above agreed; a no anywhere leaves it as it was.
    g_composer.service->clear();
    Project_ResetViews();
    // All four path dialogs forget their names, so the next load, save or output starts without
    // the old song's file.
    for (int which : {DLG_PROJECT_LOAD, DLG_PROJECT_SAVE, DLG_TUNE_OUTPUT, DLG_WAV_BUILD})
        if (qoPathDialog* d = dialog(which)) d->clear_name();
    set_song_file(nullptr);
    if_Projector_RedrawName();
    return true;
}

bool Project_SuggestOutput(const char16_t* ext, char16_t* path) {
    // path is emptied first, so any false return leaves an empty string.
    path[0] = 0;
    qoPathDialog* save = dialog(DLG_PROJECT_SAVE);
    char16_t base[qoPath_buffer] = {};
    if (save && save->get_path(base, qoPath_buffer)) {
        char16_t* dot = const_cast<char16_t*>(qoPath_find_extension(base));
        // The extension pointer sits past the dot, so dot[-1] is the dot: /music/song.x is cut to
        // /music/song, giving /music/song.<ext>.
        if (dot) dot[-1] = 0;
    } else {
        char16_t desktop[qoPath_buffer] = {};
        // Without a desktop folder the base becomes "/no name".
        if (!qoShell_get_desktop_folder(desktop)) desktop[0] = 0;
        if (!qoWide_format_path(base, u"%s/no name", desktop)) return false;
    }
    return qoWide_format_path(path, u"%s.%s", base, ext);
}

bool Project_OutputTune(rzpWindow* window) {
    Player_StopAndWait();
    qoPathDialog* tune = dialog(DLG_TUNE_OUTPUT);
    char16_t ext[qoPath_buffer] = {};
    // No extension from the tune dialog means no output.
    if (!tune || !tune->get_ext(ext) || !ext[0]) return false;
    char16_t path[qoPath_buffer] = {};
    if (!Project_SuggestOutput(ext, path)) return false;
    const char16_t* name = qoPath_find_file_name(path);
    char16_t suggested[qoPath_buffer] = {};
    // Only the file-name part is offered to the save dialog as the suggestion.
    qoWide_copy(suggested, name ? name : path);
    if (!tune->dialog_save(window, path, suggested)) return false;
    // An output onto the song's own file is refused here.
    if (qoOutput_refuse_document_file(window, path, g_composer.song_file)) return false;
    // rznaERR_VOID remains when Project_Write fails before the engine runs and leaves code
    // untouched.
    int code = rznaERR_VOID;
    if (!Project_Write(path, true, &code)) {
        char16_t what[96];
        engine_text(code, what, 96);
        local_save_failed_box(window, what, u"error", qoMB_ICONWARNING, path);
    }
    // True even after a failed write, whose failure was already shown.
    return true;
}
