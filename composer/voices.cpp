/*
 * Holds the commands on the song's voices. Before a voice is freed, read again or prepared again,
 * forget() asks the player to let go of it, and the command stops when that times out. Adding
 * through the select dialog appends the file through Woice_AddFile, then may set the loop flag and
 * add a unit named after the voice, bound to it by a voice-number event at clock 0. Reloading
 * reads the new file into a scratch voice and keeps a copy of the old one, so that a voice that
 * will not prepare can be put back. Moving and removing keep the event list and the undo history
 * in step with the voice indexes.
 */
#include "composer/voices.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "composer/app.h"
#include "composer/current.h"
#include "composer/dialogs/dialogs.h"
#include "composer/preview.h"
#include "composer/project.h"
#include "composer/ui/unit_list.h"
#include "composer/ui/woice_list.h"
#include "composer/undo.h"
#include "engine/evelist.h"
#include "engine/pulse_noise.h"
#include "engine/pulse_oggv.h"
#include "engine/pulse_pcm.h"
#include "engine/service.h"
#include "engine/unit.h"
#include "engine/woice.h"
#include "framework/base/debug_log.h"
#include "framework/base/desc.h"
#include "framework/base/message_presenter.h"
#include "framework/base/path.h"
#include "framework/base/text.h"
#include "framework/base/tool_io.h"
#include "framework/platform/qt/window_handle.h"
#include "framework/sound/listen_preview.h"
#include "framework/sound/player.h"
#include "framework/ui/device_config.h"
#include "framework/ui/hear_select.h"
#include "framework/ui/path_dialog.h"
#include "framework/ui/window_helpers.h"
#include "framework/ui/words.h"

namespace {

// Voice and unit names hold 16 bytes in the system code page; buffers add one byte for the
// terminator.
constexpr int k_name_bytes = 16;
constexpr int k_remove_text_units = 116;
// Both the add and the reload dialogs are created with this key.
constexpr const char* k_history_key = "his-rzk-woice";

void warn(rzpWindow* window, const char16_t* text) {
    local_message_box(window, text, u"error", qoMB_ICONWARNING);
}

void mark_title() {
    if (g_composer.title_mark) g_composer.title_mark->set();
}

void append(char16_t* out, int size, const char16_t* text) {
    int n = qoWide_get_length(out);
    for (int i = 0; text[i] && n < size - 1; ++i)
        out[n++] = text[i];
    out[n] = 0;
}

// The stream thread lets go of one voice; false (after a warning) when it did not in time.
bool forget(const rznaWoice* woice) {
    // Without a player nothing holds the voice, so the answer is true; a false answer from
    // forget_woice means the player did not let go.
    if (!g_composer.player || g_composer.player->forget_woice(woice)) return true;
    warn(g_composer.window, u"stopping timeout.");
    return false;
}

// "my_material" beside the program.
bool start_folder(char16_t* out) {
    char16_t base[qoPath_buffer] = {};
    if (!qoPath_get_module_dir(base)) return false;
    return qoWide_format_path(out, u"%s/%s", base, u"my_material");
}

// The listen preview plays at the stream's rate of the stored settings.
void set_listen_rate() {
    rzDeviceConfig config(Woice_GetSettingsFolder(), 44100, 2, 0.1f);
    config.load_all();
    if (g_composer.listen) g_composer.listen->set_output_sps(config.stream.sps);
}

// Deletes the select dialog object on every return from add and reload, the early ones included.
struct SelectHolder {
    rezonaHearSelect* object = nullptr;
    ~SelectHolder() { delete object; }
};

// The loop flag is set only for PCM, noise and Ogg voices, and beat fit only for PCM and Ogg;
// other types keep their flags untouched.
bool takes_loop(int type) {
    return type == rznaWOICE_PCM || type == rznaWOICE_NOISE || type == rznaWOICE_OGGV;
}

bool takes_beat_fit(int type) {
    return type == rznaWOICE_PCM || type == rznaWOICE_OGGV;
}

void set_flag(rznaWoice* woice, uint32_t flag, bool on) {
    // Flags live on the voice's first voice unit; a null voice or a missing unit changes nothing.
    rznaVoiceUnit* v = woice ? woice->get_voice_writable(0) : nullptr;
    if (!v) return;
    if (on)
        v->voice_flags |= flag;
    else
        v->voice_flags &= ~flag;
}

bool has_flag(const rznaWoice* woice, uint32_t flag) {
    const rznaVoiceUnit* v = woice ? woice->get_voice(0) : nullptr;
    return v && (v->voice_flags & flag);
}

// The engine's writer of one voice's file, by type.
bool write_voice_file(const rznaWoice* woice, FILE* file) {
    // The first voice unit may be null, so each case checks it; the voice-file case writes through
    // the whole voice instead and ignores the byte count.
    const rznaVoiceUnit* v = woice->get_voice(0);
    switch (woice->get_type()) {
    case rznaWOICE_PCM:
        return v && v->pcm && v->pcm->write_wav(file, nullptr);
    case rznaWOICE_VOICE: {
        int written = 0;
        return woice->write_rzvoice(file, &written);
    }
    case rznaWOICE_NOISE: {
        int written = 0;
        return v && v->noise && v->noise->write_rznoise(file, &written);
    }
    case rznaWOICE_OGGV:
        return v && v->oggv && v->oggv->write_raw_file(file);
    default:
        return false;
    }
}

} // namespace

int Woice_TypeFromPath(const char16_t* path) {
    const char16_t* ext = path ? qoPath_find_extension(path) : nullptr;
    // A path without an extension gives 0, the same as an unknown one.
    if (!ext) return 0;
    if (qoWide_same_ascii_nocase(ext, u"wav")) return rznaWOICE_PCM;
    if (qoWide_same_ascii_nocase(ext, u"rzvoice")) return rznaWOICE_VOICE;
    if (qoWide_same_ascii_nocase(ext, u"rznoise")) return rznaWOICE_NOISE;
    if (qoWide_same_ascii_nocase(ext, u"ogg")) return rznaWOICE_OGGV;
    return 0;
}

void Woice_UnitName(const char* woice_name, char* out) {
    out[0] = 'u';
    out[1] = '-';
    // After the two-byte "u-" prefix, the bound of 15 covers the name bytes and their terminator,
    // so out stays within 17 bytes.
    qoSjis_copy_bounded(out + 2, woice_name ? woice_name : "", k_name_bytes - 2 + 1);
}

bool Woice_NameFromPath(rznaWoice* woice, const char16_t* path) {
    if (!woice || !path) return false;
    const char16_t* file = qoPath_find_file_name(path);
    if (!file) file = path;
    const char16_t* ext = qoPath_find_extension(file);
    // The extension pointer follows the dot, so subtracting one drops the dot: for "kick.wav" the
    // extension starts at offset 5 and 4 units, "kick", are kept.
    const int units = ext ? static_cast<int>(ext - file) - 1 : qoWide_get_length(file);
    char* narrow = nullptr;
    // A null result counts as failure even when the conversion reports success.
    if (!qoText_wide_to_acp_n(file, units < 0 ? 0 : units, &narrow, nullptr) || !narrow) {
        std::free(narrow);
        return false;
    }
    char name[k_name_bytes + 1] = {};
    // The bounded copy answers the bytes it kept, which become the name's length.
    const int length = qoSjis_copy_bounded(name, narrow, k_name_bytes + 1);
    std::free(narrow);
    return woice->set_name(name, length);
}

bool Woice_AddFile(rzpWindow* window, const char16_t* path) {
    rznaService* service = g_composer.service;
    // The new voice takes the index equal to the count before it is read.
    const int index = service->woice_num();
    if (index >= service->woice_max()) {
        warn(window, u"full voice");
        return false;
    }
    FILE* file = qoFile_open_r(path);
    if (!file) {
        warn(window, u"can't open");
        return false;
    }
    // An unknown extension passes type 0 to the reader. The file is closed before the result is
    // checked, so it closes on both paths.
    const int code = service->woice_read(index, file, Woice_TypeFromPath(path));
    std::fclose(file);
    if (code != 0) {
        warn(window, u"add voice");
        return false;
    }
    // A voice that cannot be named or prepared leaves the song: kept, it would be saved
    // into a song that no longer opens.
    const char16_t* refused = nullptr;
    if (!Woice_NameFromPath(service->woice_get_writable(index), path))
        refused = u"make voice-name";
    else if (service->woice_ready(index) != 0)
        refused = u"ready voice-work";
    if (refused) {
        // No unit plays the new voice yet, but a preview may have been handed it.
        if (forget(service->woice_get(index))) service->woice_remove(index);
        warn(window, refused);
        return false;
    }
    if_WoiceName_RenderOne(index);
    return true;
}

int Woice_AddBySelect() {
    if (!Player_StopAndWait()) return -1;
    rznaService* service = g_composer.service;
    rzpWindow* window = g_composer.window;
    const int index = service->woice_num();
    SelectHolder select;
    // A failed create returns -1 without a message, before the capacity is checked.
    if (!rezonaHearSelect_create(&select.object, g_composer.listen, Woice_GetSettingsFolder(), k_history_key))
        return -1;
    if (index >= service->woice_max()) {
        warn(window, u"full voice");
        return -1;
    }
    char16_t folder[qoPath_buffer] = {};
    if (!start_folder(folder)) return -1;
    // The add-unit choice is offered, and the loop choice starts off.
    if (!select.object->set(folder, rezonaHEAR_FILE_TYPES | rezonaHEAR_ADD_UNIT, false, g_composer.japanese))
        return -1;
    set_listen_rate();
    // Cancelling the dialog or selecting nothing returns -1 with the song unchanged.
    if (!rezonaHearSelect_dialog(window, select.object)) return -1;
    const char16_t* path = nullptr;
    if (!select.object->get_selected(&path) || !path) return -1;
    // Adding the file rendered the new name already.
    if (!Woice_AddFile(window, path)) return -1;

    // Woice_AddFile appended at the count read earlier, so index still names the new voice.
    rznaWoice* woice = service->woice_get_writable(index);
    if (takes_loop(woice->get_type()) && select.object->is_loop()) set_flag(woice, rznaVOICE_FLAG_LOOP, true);
    if_WoiceName_ScrollToCurrent();
    if (select.object->is_add_unit()) {
        const int unit = service->unit_num();
        if (!service->unit_add()) {
            // The voice stays added when the unit cannot be, and its index is still returned.
            warn(window, u"can't add unit");
        } else {
            char name[k_name_bytes + 1] = {};
            Woice_UnitName(woice->get_name(nullptr), name);
            service->unit_get_writable(unit)->set_name(name, static_cast<int>(std::strlen(name)));
            if_UnitName_RenderOne(unit);
            // The event at clock 0 binds the new unit to the new voice.
            service->evelist->add_event(0, unit, rznaEVENTKIND_VOICE_NO, index);
        }
    }
    mark_title();
    return index;
}

void Woice_Reload(int index) {
    if (!Player_StopAndWait()) return;
    rznaService* service = g_composer.service;
    rzpWindow* window = g_composer.window;
    // A null voice leaves ok false and falls through to the reload warning at the end.
    rznaWoice* woice = service->woice_get_writable(index);
    SelectHolder select;
    bool ok = woice && rezonaHearSelect_create(&select.object, g_composer.listen, Woice_GetSettingsFolder(),
                                               k_history_key);
    if (ok) {
        const int old_type = woice->get_type();
        // The flags are read before the voice is replaced: beat fit carries over when the new type
        // takes it, and loop only seeds the dialog, whose choice then decides.
        const bool beat_fit = takes_beat_fit(old_type) && has_flag(woice, rznaVOICE_FLAG_BEAT_FIT);
        const bool loop = takes_loop(old_type) && has_flag(woice, rznaVOICE_FLAG_LOOP);
        char16_t folder[qoPath_buffer] = {};
        ok = start_folder(folder) &&
             select.object->set(folder, rezonaHEAR_FILE_TYPES, loop, g_composer.japanese);
        if (ok) set_listen_rate();
        if (ok && !rezonaHearSelect_dialog(window, select.object)) {
            // Cancelled: the voice as it is, prepared again.
            if (forget(woice) && service->woice_ready(index) != 0) warn(window, u"ready voice");
            return;
        }
        const char16_t* path = nullptr;
        FILE* file = nullptr;
        // A failure to set up the dialog, a missing selection or an unopenable file all leave file
        // null, which ends at the reload warning.
        if (ok && select.object->get_selected(&path) && path) file = qoFile_open_r(path);
        ok = file != nullptr;
        if (ok) {
            // The song's voice is replaced only once the file has proved good and prepares:
            // a bad file leaves it, its prepared data and the units playing it as they were.
            rznaWoice scratch(io_read, io_write, io_seek, io_pos);
            rznaWoice old(io_read, io_write, io_seek, io_pos);
            // The new voice is held to what the other voices leave of the song's budget, as an
            // added one is: a file beyond it is refused before it is read whole.
            ok = service->woice_budget_at(index, &scratch) &&
                 scratch.read_file_by_type(file, Woice_TypeFromPath(path)) == 0 && woice->copy_to(&old);
            std::fclose(file);
            if (ok) {
                // When the player does not let go, forget has already warned and the song's voice
                // is unchanged.
                if (!forget(woice)) return;
                // A failed copy takes the same path as a voice that will not prepare.
                bool ready = scratch.copy_to(woice);
                if (ready) {
                    const int type = woice->get_type();
                    if (takes_beat_fit(type) && beat_fit) set_flag(woice, rznaVOICE_FLAG_BEAT_FIT, true);
                    if (takes_loop(type) && select.object->is_loop())
                        set_flag(woice, rznaVOICE_FLAG_LOOP, true);
                    Woice_NameFromPath(woice, path);
                    ready = service->woice_ready(index) == 0;
                }
                if (ready) {
                    if_WoiceName_RenderAll(nullptr);
                    mark_title();
                    return;
                }
                // The old voice back, prepared as it was before.
                if (old.copy_to(woice) && service->woice_ready(index) == 0) {
                    warn(window, u"ready voice");
                    return;
                }
                // What is left of the voice is not what was saved.
                mark_title();
                if_WoiceName_RenderAll(nullptr);
            }
        }
    }
    // Every failure that reaches here makes voice 0 current.
    Woice_SetCurrent(0);
    warn(window, u"reload voice");
}

void Woice_Config(int index) {
    if (!Player_StopAndWait()) return;
    if (!Dialog_Woice(g_composer.window, index)) return;
    if_WoiceName_RenderAll(nullptr);
    mark_title();
}

bool Woice_Move(int from, int to) {
    if (!Player_StopAndWait()) return false;
    rznaService* service = g_composer.service;
    const int count = service->woice_num();
    if (from < 0 || from >= count) return false;
    if (to < 0) to = 0;
    // For example, with 3 voices a target of 7 becomes 2.
    if (to > count - 1) to = count - 1;
    if (from == to) return true;
    if (!service->woice_move(from, to)) return false;
    // Voice-number events that named either index are renumbered to follow the move.
    service->evelist->value_moved(rznaEVENTKIND_VOICE_NO, from, to);
    Undo_OnWoiceMoved(from, to);
    if_WoiceName_RenderAll(nullptr);
    Woice_SetCurrent(to);
    mark_title();
    return true;
}

bool Woice_Export(int index) {
    if (!Player_StopAndWait()) return false;
    rzpWindow* window = g_composer.window;
    const rznaWoice* woice = g_composer.service->woice_get(index);
    if (!woice) return false;
    qoDebugLog_printf("expt woice");
    int which = 0;
    // The save dialog is chosen by type; an unknown type returns false without a message.
    switch (woice->get_type()) {
    case rznaWOICE_PCM:
        which = DLG_WAV_EXPORT;
        qoDebugLog_printf("expt pcm");
        break;
    case rznaWOICE_VOICE:
        which = DLG_RZV_EXPORT;
        qoDebugLog_printf("expt rzv");
        break;
    case rznaWOICE_NOISE:
        which = DLG_RZN_EXPORT;
        qoDebugLog_printf("expt rzn");
        break;
    case rznaWOICE_OGGV:
        which = DLG_OGG_EXPORT;
        qoDebugLog_printf("expt ogg");
        break;
    default:
        qoDebugLog_printf("expt unk");
        return false;
    }
    qoPathDialog* dialog = g_composer.dialogs[which];
    if (!dialog) return false;

    char narrow[k_name_bytes + 1] = {};
    // The name is cut to 16 bytes and made fit for a file name before it is widened.
    qoSjis_copy_bounded(narrow, woice->get_name(nullptr), k_name_bytes + 1);
    qoPath_sanitize_file_name(narrow);
    char16_t* name = nullptr;
    if (!qoText_acp_to_wide(narrow, &name, nullptr) || !name) {
        std::free(name);
        warn(window, u"export");
        return false;
    }
    char16_t path[qoPath_buffer] = {};
    char16_t remembered[qoPath_buffer] = {};
    // The folder of the last path this dialog gave is joined with the name, adding "/" unless the
    // folder already ends in one or is a drive root: "C:/snd" and "kick" give "C:/snd/kick".
    if (dialog->get_path(remembered, qoPath_buffer)) {
        qoPath_remove_file_name(remembered);
        const int n = qoWide_get_length(remembered);
        const bool root = qoPath_is_drive_root(remembered);
        if (!qoWide_format_path(path, (root || (n > 0 && remembered[n - 1] == u'/')) ? u"%s%s" : u"%s/%s",
                                remembered, name))
            path[0] = 0;
    }
    qoDebugLog_printf("expt w call(get save path)");
    const bool chosen = dialog->dialog_save(window, path, name);
    std::free(name);
    // Cancelling the save dialog counts as success.
    if (!chosen) return true;
    // Writing over the open song's file is refused with false.
    if (qoOutput_refuse_document_file(window, path, g_composer.song_file)) return false;
    qoDebugLog_printf("expt w called(get save path)");
    qoDebugLog_printf("expt w exporting");

    qoDesc desc;
    bool ok = desc.open_file_w(path);
    if (ok) {
        if (!write_voice_file(woice, desc.get_file())) {
            // A failed write abandons the file; otherwise the result of closing decides success.
            desc.abandon();
            ok = false;
        } else {
            ok = desc.close();
        }
    }
    if (ok) {
        qoDebugLog_printf("expt w exported");
        return true;
    }
    // One failure box serves a failed open, write or close.
    local_save_failed_box(window, u"export", u"error", qoMB_ICONWARNING, path);
    return false;
}

bool Woice_Remove(int index) {
    if (!Player_StopAndWait()) return false;
    rznaService* service = g_composer.service;
    rzpWindow* window = g_composer.window;
    const rznaWoice* woice = service->woice_get(index);
    if (!woice) {
        warn(window, u"no voice");
        return false;
    }
    // Counted before removal, for the confirmation text and to choose between emptying the history
    // and renumbering it.
    const int events = service->evelist->count_kind_value(rznaEVENTKIND_VOICE_NO, index);
    char16_t* name = nullptr;
    if (!qoText_acp_to_wide(woice->get_name(nullptr), &name, nullptr) || !name) {
        std::free(name);
        return false;
    }
    // Sixteen characters hold any int in decimal, sign included.
    char count[16];
    std::snprintf(count, sizeof count, "%d", events);
    char16_t count_wide[16];
    qoWide_from_ascii(count_wide, 16, count);
    char16_t text[k_remove_text_units + 1] = {};
    const int size = k_remove_text_units + 1;
    if (g_composer.japanese) {
        append(text, size, u"音源 '");
        append(text, size, name);
        append(text, size, u"' を削除します\r\n\r\n");
        append(text, size, count_wide);
        append(text, size, u" 個の該当音源イベントを削除します");
    } else {
        append(text, size, u"Remove : '");
        append(text, size, name);
        append(text, size, u"'\r\n\r\nand I delete ");
        append(text, size, count_wide);
        append(text, size, u" voice-no events.");
    }
    std::free(name);
    // Answering no returns false, unlike the unit removal, which returns true.
    if (!qoYesNo_ask(window, text)) return false;
    Preview_StopAll();
    // The stop-all order does not wait, and a new order queued behind it would still start:
    // the stream thread lets go of the voice before it is freed.
    if (!forget(woice)) return false;
    service->woice_remove(index);
    service->evelist->value_removed(rznaEVENTKIND_VOICE_NO, index);
    // Entries may hold events of the removed voice, so the history is emptied; with no such events
    // in the song its records are only renumbered.
    if (events > 0)
        Undo_Clear();
    else
        Undo_OnWoiceRemoved(index);
    if_WoiceName_RenderAll(nullptr);
    Woice_SetCurrent(0);
    mark_title();
    return true;
}
