/*
 * Runs a modal sound-picking dialog. rezonaHearSelect_create attaches the preview, the temp folder
 * and the history key, and set fixes the start folder, type mask, Loop state and language; then
 * rezonaHearSelect_dialog runs the template through rezonaHearSelectDialog::proc. In the dialog,
 * each file selection goes through hear, which stops the previous sound, plays the file through
 * hearing() and shows either its description or an unreadable notice. A timer turns Stop back to
 * Play when an unlooped sound ends. OK or a double click copies current_ into selected_, adds it
 * to the history and saves the history at once.
 */
#include "framework/ui/hear_select.h"

#include <cstdlib>
#include <new>

#include "framework/base/message_presenter.h"
#include "framework/base/text.h"
#include "framework/platform/qt/dialog_kit.h"
#include "framework/platform/qt/kit_files.h"
#include "framework/sound/listen_preview.h"
#include "framework/ui/win_messages.h"
#include "framework/ui/window_helpers.h"

// The template's table, compiled from resources/framework/dialogs.
extern const rzpDialogTable rzdialogs_framework;

namespace {

constexpr const char* kTemplate = "DLG_HEARSELECT";

// Control identifiers inside the DLG_HEARSELECT template; the OK and Cancel controls are addressed
// as 1 and 2 in init and as IDOK and IDCANCEL in command.
enum : int {
    kFolders = 1001,
    kFiles = 1002,
    kInfo = 1003,
    kLoop = 1004,
    kAddUnit = 1005,
    kHistory = 1006,
    kHistoryLabel = 1007,
    kPlay = 1008,
};

// The dialog's look at whether the sound it played still sounds, while the button reads Stop.
constexpr int kWatchTimer = 1;
// At 100 ms, the end of an unlooped sound shows on the button at most about a tenth of a second
// late.
constexpr int kWatchMs = 100;

// Every caption the dialog writes, one table per language, picked by set's japanese flag;
// unreadable is appended after the file name by say_unreadable.
struct Words {
    const char16_t* title;
    const char16_t* loop;
    const char16_t* add_unit;
    const char16_t* history;
    const char16_t* play;
    const char16_t* stop;
    const char16_t* ok;
    const char16_t* cancel;
    const char16_t* unreadable;
};
constexpr Words kEnglish = {u"Select a sound", u"Loop", u"Add unit", u"History",       u"Play",
                            u"Stop",           u"OK",   u"Cancel",   u"cannot be read"};
constexpr Words kJapanese = {u"音源の選択", u"ループ", u"ユニットを追加", u"履歴",          u"再生",
                             u"停止",       u"OK",     u"キャンセル",     u"読み込めません"};

struct Extension {
    int bit;
    const char16_t* text;
};
// Each file-type bit of the mask with the extension it admits, compared without case by is_listed;
// rezonaHEAR_ADD_UNIT has no entry here, so it admits no file.
constexpr Extension kExtensions[] = {
    {rezonaHEAR_WAV, u"wav"},
    {rezonaHEAR_RZVOICE, u"rzvoice"},
    {rezonaHEAR_RZNOISE, u"rznoise"},
    {rezonaHEAR_OGG, u"ogg"},
};

// The file list's filter callback: user is the rezonaHearSelect that init registers with
// rzp_files_set_filter, so the list follows that object's mask_.
bool list_filter(void* user, const char16_t* path, int length) {
    return static_cast<const rezonaHearSelect*>(user)->is_listed(path, length);
}

// A path that fits a 260-unit buffer; a longer one is refused, never cut.
bool copy_path(char16_t* out, const char16_t* path) {
    const int n = qoWide_get_length(path);
    if (!path || n > qoPath_max) return false;
    return qoWide_copy(out, path);
}

// Looks the control up by id and writes nothing when the template has no such control.
void set_text(rzpWindow* dialog, int id, const char16_t* text) {
    if (rzpWindow* c = rzp_dlg_item(dialog, id)) rzp_window_set_text(c, text);
}

} // namespace

// The listen preview itself, as the dialog asks it.
class rezonaHearSelect::PreviewHearing final : public rezonaHearing {
  public:
    explicit PreviewHearing(rezonawinWoice* preview) : preview_(preview) {}
    // Succeeds only when the preview accepted the file and last_file_played is also true;
    // otherwise hear treats the file as unreadable.
    bool play_file(const char16_t* path, bool loop, int key, bool* short_sound) override {
        return preview_->play_file(path, loop, key, short_sound) && preview_->last_file_played();
    }
    bool stop(bool immediately) override { return preview_->stop(immediately); }
    bool is_sounding() override { return preview_->is_sounding(); }
    bool get_info_text(char16_t* buffer) override { return preview_->get_info_text(buffer); }

  private:
    // Not deleted by this wrapper; the destructor of rezonaHearSelect deletes only the wrapper
    // itself.
    rezonawinWoice* preview_;
};

rezonaHearSelect::rezonaHearSelect() = default;

// Owns the wrapper made by create and the key from qoText_acp_to_wide, which is released with
// std::free, as create does on its failure paths.
rezonaHearSelect::~rezonaHearSelect() {
    delete preview_hearing_;
    std::free(key_);
}

rezonaHearing* rezonaHearSelect::hearing() const {
    // A rezonaHearing given through set_hearing takes precedence; without one the wrapper around
    // create's preview is used, and when both are null rezonaHearSelect_dialog refuses to run.
    return hearing_ ? hearing_ : preview_hearing_;
}

// Clears the results of any earlier dialog (add_unit_, chosen_, selected_) and marks the object
// ready. The folder is only copied here and is checked as a folder when the dialog opens. Example:
// a mask of rezonaHEAR_ADD_UNIT alone (0x10) has no bit in 0x0F and is refused.
bool rezonaHearSelect::set(const char16_t* folder, int mask, bool loop, bool japanese) {
    if (!folder || !(mask & rezonaHEAR_FILE_TYPES)) return false;
    if (!copy_path(start_, folder)) return false;
    mask_ = mask;
    loop_ = loop;
    japanese_ = japanese;
    add_unit_ = false;
    chosen_ = false;
    selected_[0] = 0;
    is_set_ = true;
    return true;
}

bool rezonaHearSelect::get_selected(const char16_t** path) const {
    if (!path || !chosen_) return false;
    *path = selected_;
    return true;
}

// length is the caller's count for the path, and over qoPath_max the path is not listed. Example:
// with mask 0x09 a path ending in .OGG is listed and one ending in .rzvoice is not.
bool rezonaHearSelect::is_listed(const char16_t* path, int length) const {
    if (!path || length < 1 || length > qoPath_max) return false;
    const char16_t* ext = qoPath_find_extension(path);
    if (!ext) return false;
    for (const Extension& e : kExtensions)
        if ((mask_ & e.bit) && qoWide_same_ascii_nocase(ext, e.text)) return true;
    return false;
}

bool rezonaHearSelect_create(rezonaHearSelect** object, rezonawinWoice* preview, const qoFile2* temp_folder,
                             const char* history_key) {
    if (!object || !preview || !temp_folder || !history_key || !history_key[0]) return false;
    char16_t* key = nullptr;
    int units = 0;
    if (!qoText_acp_to_wide(history_key, &key, &units)) return false;
    // Any slash in the converted key refuses it, so the key stays a single name.
    for (int i = 0; i < units; ++i) {
        if (key[i] == u'/') {
            std::free(key);
            return false;
        }
    }
    // Everything that can fail is acquired before the object is touched, so a failure leaves an
    // existing *object unchanged.
    auto* hearing = new (std::nothrow) rezonaHearSelect::PreviewHearing(preview);
    if (!hearing) {
        std::free(key);
        return false;
    }
    // An object already in *object is reused: its old wrapper and key are replaced, while its set
    // state and history_ are kept.
    rezonaHearSelect* s = *object;
    if (!s) s = new (std::nothrow) rezonaHearSelect;
    if (!s) {
        delete hearing;
        std::free(key);
        return false;
    }
    delete s->preview_hearing_;
    s->preview_hearing_ = hearing;
    s->preview_ = preview;
    s->temp_ = temp_folder;
    std::free(s->key_);
    s->key_ = key;
    *object = s;
    return true;
}

// The dialog's procedure and the steps it takes.
struct rezonaHearSelectDialog {
    // The object init stored as the dialog's user data; proc checks it for null before every use.
    static rezonaHearSelect* of(rzpWindow* dialog) {
        return static_cast<rezonaHearSelect*>(rzp_dlg_get_user(dialog));
    }

    static const Words& words(const rezonaHearSelect* s) { return s->japanese_ ? kJapanese : kEnglish; }

    // Keeps playing_, the Play button's caption and the watch timer in step, so the timer runs
    // only while the button reads Stop.
    static void show_playing(rzpWindow* dialog, rezonaHearSelect* s, bool playing) {
        s->playing_ = playing;
        set_text(dialog, kPlay, playing ? words(s).stop : words(s).play);
        if (playing)
            rzp_dlg_set_timer(dialog, kWatchTimer, kWatchMs);
        else
            rzp_dlg_kill_timer(dialog, kWatchTimer);
    }

    // A sound that was not looped ends by itself: the button offers to play it again.
    static void watch(rzpWindow* dialog, rezonaHearSelect* s) {
        if (s->playing_ && !s->hearing()->is_sounding()) show_playing(dialog, s, false);
    }

    // With a null dialog only the sound is stopped and no control is touched.
    static void stop(rzpWindow* dialog, rezonaHearSelect* s) {
        s->hearing()->stop(true);
        if (dialog) show_playing(dialog, s, false);
    }

    // The file's name, a line break and "cannot be read", in the info box's own length.
    static void say_unreadable(rzpWindow* dialog, const rezonaHearSelect* s) {
        // One unit is kept for the terminator; the parts are copied in order and cut off silently
        // once the limit is reached.
        constexpr int limit = rezonawinWoice::k_info_size - 1;
        char16_t says[limit + 1] = {};
        // When no file-name part is found, the whole current path is shown.
        const char16_t* name = qoPath_find_file_name(s->current_);
        if (!name) name = s->current_;
        const char16_t* const parts[] = {name, u"\r\n ", words(s).unreadable};
        int n = 0;
        for (const char16_t* part : parts)
            for (int i = 0; part[i] && n < limit; ++i)
                says[n++] = part[i];
        says[n] = 0;
        set_text(dialog, kInfo, says);
    }

    // Stops what sounds and plays the file; the description follows what was read.
    static void hear(rzpWindow* dialog, rezonaHearSelect* s, const char16_t* path) {
        // current_ is set before playing, so Play, Loop and OK act on this file even when it turns
        // out unreadable.
        if (!path || !path[0] || !copy_path(s->current_, path)) return;
        rezonaHearing* h = s->hearing();
        h->stop(true);
        // The Loop box is read on every play, which is why toggling it replays the current file.
        const bool loop = rzp_control_get_check(rzp_dlg_item(dialog, kLoop));
        bool short_sound = false;
        rzp_wait_cursor(true);
        const bool heard = h->play_file(s->current_, loop, 0, &short_sound);
        rzp_wait_cursor(false);
        // When get_info_text fails, the info box keeps its earlier text.
        char16_t info[rezonawinWoice::k_info_size] = {};
        if (heard) {
            if (h->get_info_text(info)) set_text(dialog, kInfo, info);
        } else {
            // The preview still describes the file before; this one is named with what befell it.
            say_unreadable(dialog, s);
        }
        // An unreadable file leaves the button on Play with no timer running.
        show_playing(dialog, s, heard);
    }

    static void show_folder(rzpWindow* dialog, rezonaHearSelect* s, const char16_t* folder) {
        // The history records the folder only when the file list accepted it as its root.
        if (rzp_files_set_root(dialog, kFiles, folder)) s->history_.set_folder(folder);
    }

    static void fill_history(rzpWindow* dialog, rezonaHearSelect* s) {
        rzpWindow* combo = rzp_dlg_item(dialog, kHistory);
        rzp_combo_reset(combo);
        for (int i = 0; i < s->history_.get_count(); ++i) {
            const char16_t* f = s->history_.get_file(i);
            // History entries of a type the current mask excludes are not offered, although they
            // remain in the history.
            if (s->is_listed(f, qoWide_get_length(f))) rzp_combo_add(combo, f);
        }
    }

    static void init(rzpWindow* dialog, rezonaHearSelect* s) {
        // Stored first so that every later message can find the object through of.
        rzp_dlg_set_user(dialog, s);
        const Words& w = words(s);
        rzp_window_set_text(dialog, w.title);
        set_text(dialog, kLoop, w.loop);
        set_text(dialog, kAddUnit, w.add_unit);
        set_text(dialog, kHistoryLabel, w.history);
        set_text(dialog, kPlay, w.play);
        set_text(dialog, 1, w.ok);
        set_text(dialog, 2, w.cancel);
        set_text(dialog, kInfo, u"");
        rzp_control_set_check(rzp_dlg_item(dialog, kLoop), s->loop_);
        rzp_control_set_check(rzp_dlg_item(dialog, kAddUnit), false);
        rzp_window_show(rzp_dlg_item(dialog, kAddUnit), (s->mask_ & rezonaHEAR_ADD_UNIT) != 0);
        // Starts with nothing heard, so Play and Loop do nothing until a file is selected.
        s->current_[0] = 0;
        s->playing_ = false;

        // Loaded before the start folder is chosen, because the history's last folder is the
        // second choice.
        s->history_.load(s->temp_, s->key_);
        fill_history(dialog, s);

        // The start folder, else the folder last shown, else the program's own.
        char16_t start[qoPath_buffer] = {};
        // Example: with start_ missing and an empty history folder, the module directory is used
        // if it is a folder, and the root if it is not.
        if (qoPath_is_folder(s->start_))
            qoWide_copy(start, s->start_);
        else if (s->history_.get_folder()[0] && qoPath_is_folder(s->history_.get_folder()))
            qoWide_copy(start, s->history_.get_folder());
        else if (!qoPath_get_module_dir(start) || !qoPath_is_folder(start))
            qoWide_copy(start, u"/");
        // Falls back to the root whenever no branch left a path.
        if (!start[0]) qoWide_copy(start, u"/");

        // The filter is installed before any root is set, so the first listing already follows the
        // mask.
        rzp_files_set_filter(dialog, kFiles, list_filter, s);
        rzp_files_set_root(dialog, kFolders, u"/");
        // The tree is rooted at the root and opened at the start folder, and the file list is
        // pointed there explicitly through show_folder.
        rzp_files_select(dialog, kFolders, start);
        show_folder(dialog, s, start);
        qoWindow_center(dialog);
    }

    static void choose(rzpWindow* dialog, rezonaHearSelect* s) {
        // With nothing heard there is nothing to choose, and OK leaves the dialog open.
        if (!s->current_[0]) return;
        stop(dialog, s);
        qoWide_copy(s->selected_, s->current_);
        s->chosen_ = true;
        // The Loop and Add unit boxes are read only at this point. add_unit_ stays false when the
        // mask lacks rezonaHEAR_ADD_UNIT, whatever the box shows.
        s->loop_ = rzp_control_get_check(rzp_dlg_item(dialog, kLoop));
        s->add_unit_ =
            (s->mask_ & rezonaHEAR_ADD_UNIT) && rzp_control_get_check(rzp_dlg_item(dialog, kAddUnit));
        s->history_.add(s->selected_);
        // The history is saved immediately, before the dialog ends with result 1.
        s->history_.save(s->temp_, s->key_);
        rzp_dlg_end(dialog, 1);
    }

    static void from_history(rzpWindow* dialog, rezonaHearSelect* s) {
        rzpWindow* combo = rzp_dlg_item(dialog, kHistory);
        const int index = rzp_combo_selection(combo);
        char16_t path[qoPath_buffer];
        // A negative index or an empty entry text does nothing.
        if (index < 0 || rzp_combo_get_text(combo, index, path, qoPath_buffer) < 1) return;
        char16_t folder[qoPath_buffer];
        qoWide_copy(folder, path);
        if (!qoPath_remove_file_name(folder)) return;
        // An entry whose folder part comes out empty is shown from the root.
        if (!folder[0]) qoWide_copy(folder, u"/");
        rzp_files_select(dialog, kFolders, folder);
        show_folder(dialog, s, folder);
        rzp_files_select(dialog, kFiles, path);
        hear(dialog, s, path);
    }

    // id and code are the low and high words of WM_COMMAND's wParam, split apart in proc.
    static void command(rzpWindow* dialog, rezonaHearSelect* s, int id, uint32_t code) {
        switch (id) {
        case kFolders: {
            if (code != rzpFILES_SELCHANGE) break;
            char16_t folder[qoPath_buffer];
            if (rzp_files_get_selected(dialog, kFolders, folder, qoPath_buffer) > 0)
                show_folder(dialog, s, folder);
            break;
        }
        case kFiles: {
            char16_t path[qoPath_buffer];
            const int n = rzp_files_get_selected(dialog, kFiles, path, qoPath_buffer);
            // Selections longer than qoPath_max are ignored before they reach hear.
            if (n < 1 || n > qoPath_max) break;
            if (code == rzpFILES_SELCHANGE)
                hear(dialog, s, path);
            else if (code == rzpFILES_DBLCLK) {
                // A double click on the file already heard goes straight to choose without playing
                // it again.
                if (qoWide_differs(path, s->current_)) hear(dialog, s, path);
                choose(dialog, s);
            }
            break;
        }
        case kLoop:
            // Toggling Loop replays the current file with the box's new state.
            if (code == BN_CLICKED && s->current_[0]) hear(dialog, s, s->current_);
            break;
        case kPlay:
            if (code != BN_CLICKED) break;
            // The button toggles: it stops while playing_ is set, and otherwise replays current_.
            if (s->playing_)
                stop(dialog, s);
            else if (s->current_[0])
                hear(dialog, s, s->current_);
            break;
        case kHistory:
            if (code == CBN_SELCHANGE) from_history(dialog, s);
            break;
        case IDOK:
            choose(dialog, s);
            break;
        case IDCANCEL:
            // Cancel ends the dialog with 0, which rezonaHearSelect_dialog reports as false.
            stop(dialog, s);
            rzp_dlg_end(dialog, 0);
            break;
        default:
            break;
        }
    }

    static intptr_t proc(rzpWindow* dialog, uint32_t message, uintptr_t wparam, intptr_t lparam) {
        switch (message) {
        case WM_INITDIALOG:
            // lparam carries the object that rezonaHearSelect_dialog passed to qoDialog_box.
            init(dialog, reinterpret_cast<rezonaHearSelect*>(lparam));
            return 1;
        case WM_COMMAND:
            if (rezonaHearSelect* s = of(dialog))
                command(dialog, s, static_cast<int>(wparam & 0xFFFF),
                        static_cast<uint32_t>((wparam >> 16) & 0xFFFF));
            return 1;
        case WM_TIMER:
            // Only kWatchTimer is acted on; any other timer id is ignored.
            if (rezonaHearSelect* s = of(dialog); s && wparam == kWatchTimer) watch(dialog, s);
            return 0;
        case WM_DESTROY:
            // However the dialog goes, nothing it started goes on sounding.
            if (rezonaHearSelect* s = of(dialog)) s->hearing()->stop(true);
            return 0;
        default:
            return 0;
        }
    }
};

bool rezonaHearSelect_dialog(rzpWindow* parent, rezonaHearSelect* object) {
    // Refuses to run unless both create and set have run on this object.
    if (!object || !object->is_set_ || !object->hearing() || !object->temp_ || !object->key_) return false;
    // The framework's dialog table is added only when the template is not yet known.
    if (!rzp_dialog_has_template(kTemplate) && !rzp_dialog_add_table(&rzdialogs_framework)) return false;
    // Cleared before running, so a failed or cancelled dialog never reports the previous choice.
    object->chosen_ = false;
    object->selected_[0] = 0;
    const intptr_t r =
        qoDialog_box(parent, kTemplate, &rezonaHearSelectDialog::proc, reinterpret_cast<intptr_t>(object));
    // Stops the preview again and clears the per-run state after the dialog returns, so the next
    // run starts silent with nothing heard.
    object->hearing()->stop(true);
    object->current_[0] = 0;
    object->playing_ = false;
    // In this procedure only choose ends the dialog with 1, and a choice counts only when that
    // result and chosen_ agree.
    if (r != 1) object->chosen_ = false;
    return r == 1 && object->chosen_;
}
