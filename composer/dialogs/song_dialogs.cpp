// The dialogs of the song's settings, its units and its voices: project options, add unit,
// unit and voice settings.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "composer/app.h"
#include "composer/dialogs/dialog_parts.h"
#include "composer/dialogs/dialogs.h"
#include "composer/voices.h"
#include "engine/evelist.h"
#include "engine/master.h"
#include "engine/pulse_noise.h"
#include "engine/pulse_oggv.h"
#include "engine/pulse_pcm.h"
#include "engine/service.h"
#include "engine/text.h"
#include "engine/unit.h"
#include "engine/woice.h"
#include "framework/base/message_presenter.h"
#include "framework/base/text.h"
#include "framework/platform/qt/dialog_kit.h"
#include "framework/sound/player.h"
#include "framework/ui/win_messages.h"
#include "framework/ui/words.h"

using namespace dlgpart;

namespace {

// The name field, shared by the project, unit, add-unit and voice dialogs.
constexpr int k_name = 1014;
// The unit name Woice_UnitName writes, without its terminator; put_default_unit_name's buffer adds
// one byte for it.
constexpr int k_name_bytes = 16;
constexpr int k_text_units = 128;

// ---- project ----
constexpr int k_beats = 1019;
constexpr int k_tempo = 1011;
constexpr int k_meas = 1018;
constexpr int k_beat_clock = 1033;
constexpr int k_size_kb = 1016;
constexpr int k_seconds = 1021;
// The beat combo's items in this order, so a combo index is an index into this table.
constexpr int k_beat_items[] = {2, 3, 4, 5, 6, 7, 8, 9, 15};
constexpr int k_beat_item_count = static_cast<int>(sizeof k_beat_items / sizeof k_beat_items[0]);
// Index 2 is 4 beats, used for a beat count not in the table or for no selection.
constexpr int k_beat_item_default = 2; // "4"
// The tempo is checked against these in float, after it is converted the same way it will be
// stored.
constexpr float k_tempo_min = 20.0f;
constexpr float k_tempo_max = 600.0f;

// ---- unit, add unit ----
constexpr int k_unit_events = 1036;
constexpr int k_add_woice = 1153;

// ---- voice ----
constexpr int k_type = 1147;
constexpr int k_type_label = 1070;
constexpr int k_status = 1023;
constexpr int k_key = 1082;
constexpr int k_key_label = 1105;
constexpr int k_key_up = 1136;
constexpr int k_key_down = 1138;
constexpr int k_tuning = 1080;
constexpr int k_tuning_label = 1117;
constexpr int k_key_low = 21;
constexpr int k_key_high = 108;
constexpr int k_key_step = 12;
constexpr double k_tuning_max = 256.0;

// A checkbox and the voice flag it sets or clears; only used for woices that are not of the voice
// type.
struct FlagBox {
    int id;
    uint32_t flag;
};
constexpr FlagBox k_flag_boxes[] = {
    {1003, rznaVOICE_FLAG_LOOP}, {1009, rznaVOICE_FLAG_SMOOTH}, {1132, rznaVOICE_FLAG_BEAT_FIT}};

rznaService* song() {
    return g_composer.service;
}

// ---- project ----------------------------------------------------------------------------------

int beat_item_of(int beats) {
    // Example: 15 beats gives item 8; 10 beats is not listed and gives item 2, shown as 4.
    for (int i = 0; i < k_beat_item_count; ++i)
        if (k_beat_items[i] == beats) return i;
    return k_beat_item_default;
}

int beats_of_item(int item) {
    // A combo with no selection answers -1 and so gives 4 beats.
    return item >= 0 && item < k_beat_item_count ? k_beat_items[item] : k_beat_items[k_beat_item_default];
}

// Size in kilobytes and time in seconds of m measures of b beats at tempo t, as 16-bit stereo
// at 44100 Hz; 0 for no tempo.
void show_estimate(rzpWindow* dialog) {
    // A field that cannot be read counts as 0, which gives an estimate of 0 rather than a warning
    // while the user is typing.
    double tempo = 0;
    int meas = 0;
    if (!read_number(dialog, k_tempo, &tempo)) tempo = 0;
    if (!read_int(dialog, k_meas, &meas)) meas = 0;
    const double beats = beats_of_item(rzp_combo_selection(rzp_dlg_item(dialog, k_beats)));
    double size = 0, seconds = 0;
    // Example: 16 measures of 4 beats at tempo 120 give 32 seconds, and at 176,400 bytes a second
    // 5644.80 KB.
    if (tempo != 0 && std::isfinite(tempo)) {
        seconds = meas * beats * 60.0 / tempo;
        size = meas * beats * 16.0 * 44100.0 * 2.0 / 8.0 * 60.0 / tempo / 1000.0;
    }
    set_number(dialog, k_size_kb, "%0.2f", size);
    set_number(dialog, k_seconds, "%0.2f", seconds);
}

bool read_project(rzpWindow* dialog) {
    double tempo = 0;
    int meas = 0;
    // Measures are checked first and nothing is written until every check passes; a failure warns
    // and keeps the dialog open.
    if (!read_int(dialog, k_meas, &meas) || meas < 1) {
        warn(dialog, u"meas");
        return false;
    }
    // In single precision as the song keeps it, so the stated limits themselves are taken.
    const bool has_tempo = read_number(dialog, k_tempo, &tempo);
    const float t = static_cast<float>(tempo);
    // The negated range test also refuses NaN, which fails both comparisons.
    if (!has_tempo || !(t >= k_tempo_min && t <= k_tempo_max)) {
        warn(dialog, u"tempo (20 - 600)");
        return false;
    }
    int bytes = 0;
    char* name = get_acp(dialog, k_name, &bytes);
    // A name that cannot be read ends the OK with no message, and the dialog stays open.
    if (!name) return false;
    rznaService* s = song();
    s->text->set_name(name, bytes);
    std::free(name);
    const int beats = beats_of_item(rzp_combo_selection(rzp_dlg_item(dialog, k_beats)));
    // Beats and tempo are stored together with the fixed clocks per beat.
    s->master->set_beat(beats, t, k_composer_beat_clock);
    s->master->set_meas_num(meas);
    return true;
}

// ---- voice --------------------------------------------------------------------------------------

// What the voice dialog showed of the fields whose stored value is finer than their text: a
// field left as shown keeps the stored value.
struct WoiceShown {
    // -1 until the dialog has found the woice.
    int index = -1;
    // The texts are read back from the controls after they are set, so they match what the
    // controls hold and not what was formatted.
    char16_t key[32] = {};
    char16_t tuning[32] = {};
};

// Leaves out empty for an unknown type or when the first voice unit has no data of the type's
// kind; snprintf cuts a longer text to size.
void woice_status(const rznaWoice* woice, char* out, int size) {
    const rznaVoiceUnit* v = woice->get_voice(0);
    out[0] = 0;
    switch (woice->get_type()) {
    case rznaWOICE_PCM:
        if (v && v->pcm)
            std::snprintf(out, static_cast<size_t>(size), "%s %dbit %dHz %dsample",
                          v->pcm->get_channels() == 2 ? "Stereo" : "Mono", v->pcm->get_bps(),
                          v->pcm->get_sps(), v->pcm->get_body_samples());
        break;
    case rznaWOICE_VOICE:
        std::snprintf(out, static_cast<size_t>(size), "rzvoice [%d]", woice->get_voice_num());
        break;
    case rznaWOICE_NOISE:
        if (v && v->noise)
            std::snprintf(out, static_cast<size_t>(size), "%0.2f sec",
                          static_cast<double>(v->noise->get_seconds()));
        break;
    case rznaWOICE_OGGV: {
        int channels = 0, sps = 0, samples = 0;
        if (v && v->oggv && v->oggv->get_info(&channels, &sps, &samples))
            std::snprintf(out, static_cast<size_t>(size), "%s %dHz %dsample",
                          channels == 2 ? "Stereo" : "Mono", sps, samples);
        break;
    }
    default:
        break;
    }
}

const char* woice_type_text(int type) {
    switch (type) {
    case rznaWOICE_PCM:
        return "PCM";
    case rznaWOICE_VOICE:
        return "rezona Voice";
    case rznaWOICE_NOISE:
        return "rezona Noise";
    case rznaWOICE_OGGV:
        return "Ogg Vorbis";
    default:
        return "";
    }
}

// Fields are filled first and then read back into shown; a read before the set would keep the
// wrong text.
void show_woice(rzpWindow* dialog, const rznaWoice* woice, WoiceShown* shown) {
    const int type = woice->get_type();
    const rznaVoiceUnit* v = woice->get_voice(0);
    set_ascii(dialog, k_type, woice_type_text(type));
    char status[96];
    woice_status(woice, status, sizeof status);
    set_ascii(dialog, k_status, status);
    set_acp(dialog, k_name, woice->get_name(nullptr));
    if (type != rznaWOICE_VOICE && v)
        for (const FlagBox& box : k_flag_boxes)
            rzp_control_set_check(rzp_dlg_item(dialog, box.id), (v->voice_flags & box.flag) != 0);
    // Without a first voice unit, tuning 1.0 and key 60 are shown.
    set_number(dialog, k_tuning, "%0.3f", v ? static_cast<double>(v->tuning) : 1.0);
    // Integer division drops the fraction: basic_key 15488 shows as 60, and keeping the shown text
    // is what stops an untouched key from being written back as 15360.
    set_int(dialog, k_key, v ? v->basic_key / 256 : 60);
    get_text(dialog, k_key, shown->key, 32);
    get_text(dialog, k_tuning, shown->tuning, 32);
    // Voice-type woices have no key, flags or tuning here; read_woice stops after the name for
    // them.
    if (type == rznaWOICE_VOICE) {
        rzp_window_enable(rzp_dlg_item(dialog, k_key), false);
        rzp_window_enable(rzp_dlg_item(dialog, k_key_label), false);
        for (int id : {k_flag_boxes[0].id, k_flag_boxes[1].id, k_flag_boxes[2].id, k_key_up, k_key_down,
                       k_tuning, k_tuning_label})
            rzp_window_show(rzp_dlg_item(dialog, id), false);
    }
}

// A step leaving 21..108 is dropped, not clamped: key 100 up an octave would be 112, so it stays
// 100.
void step_key(rzpWindow* dialog, int step) {
    int key = 0;
    if (!read_int(dialog, k_key, &key)) return;
    const int next = key + step;
    if (next >= k_key_low && next <= k_key_high) set_int(dialog, k_key, next);
}

bool unchanged(rzpWindow* dialog, int id, const char16_t* shown) {
    char16_t now[32];
    get_text(dialog, id, now, 32);
    return !qoWide_differs(now, shown);
}

// A tuning divides the beat-fit voice's length: it must be a finite number above 0.
bool read_tuning(rzpWindow* dialog, float* out) {
    double t = 0;
    if (!read_number(dialog, k_tuning, &t)) return false;
    t = std::fabs(t);
    if (!std::isfinite(t)) return false;
    if (t > k_tuning_max) t = k_tuning_max;
    const float f = static_cast<float>(t);
    if (!(f > 0.0f)) return false;
    *out = f;
    return true;
}

// The tuning is checked before anything is written, so a bad tuning leaves the woice as it was;
// the name is written before key and flags.
bool read_woice(rzpWindow* dialog, rznaWoice* woice, const WoiceShown& shown) {
    const int type = woice->get_type();
    const bool tunable = type != rznaWOICE_VOICE;
    float tuning = 0;
    const bool keep_tuning = !tunable || unchanged(dialog, k_tuning, shown.tuning);
    if (!keep_tuning && !read_tuning(dialog, &tuning)) {
        // The message table keeps the design's rows: this text's Japanese twin is chosen here.
        warn(dialog, local_is_japanese() ? u"チューニングの値が異常です" : u"tuning");
        return false;
    }
    char16_t wide[k_text_units];
    get_text(dialog, k_name, wide, k_text_units);
    char* name = nullptr;
    int bytes = 0;
    // A name that does not convert or measure is reported with its text, cut so the message fits
    // its 160-unit buffer, and nothing more is written.
    if (!qoText_wide_to_acp(wide, &name, nullptr) || !qoSjis_get_byte_length(name, &bytes)) {
        std::free(name);
        char16_t text[k_text_units + 32];
        std::u16string message = u"name to sjis: ";
        message += wide;
        qoWide_copy(text, message.substr(0, k_text_units + 31).c_str());
        local_message_box(dialog, text, u"error", qoMB_ICONWARNING);
        return false;
    }
    woice->set_name(name, bytes);
    std::free(name);
    if (!tunable) return true;
    int key = 0;
    // An untouched or unreadable key is kept; the clamp to 21..108 then only matters for a key
    // that will be written.
    const bool keep_key = unchanged(dialog, k_key, shown.key) || !read_int(dialog, k_key, &key);
    if (key < k_key_low) key = k_key_low;
    if (key > k_key_high) key = k_key_high;
    // A preview note may start from this woice on the stream thread meanwhile: it waits for
    // the writes instead of reading half of them.
    rezonawinPlayer* player = g_composer.player;
    // The hold lasts until the function returns, so it covers every voice unit's writes; without a
    // player there is nothing to hold.
    const rezonawinPlayer::OrdersHold hold =
        player ? player->lock_orders() : rezonawinPlayer::OrdersHold(nullptr);
    // Every voice unit of the woice gets the same flags, tuning and key, though the dialog showed
    // only the first.
    for (int i = 0; i < woice->get_voice_num(); ++i) {
        rznaVoiceUnit* v = woice->get_voice_writable(i);
        // The flags are always taken from the checkboxes, unlike tuning and key.
        for (const FlagBox& box : k_flag_boxes) {
            if (rzp_control_get_check(rzp_dlg_item(dialog, box.id)))
                v->voice_flags |= box.flag;
            else
                v->voice_flags &= ~box.flag;
        }
        if (!keep_tuning) v->tuning = tuning;
        // A changed key is stored in steps of 256, so its earlier fraction is dropped.
        if (!keep_key) v->basic_key = key * 256;
    }
    return true;
}

} // namespace

intptr_t dlg_Project(rzpWindow* dialog, uint32_t message, uintptr_t wparam, intptr_t) {
    switch (message) {
    case WM_INITDIALOG: {
        // Edits made while the fields are filled are not the user's: no estimate for them.
        rzp_dlg_set_user(dialog, nullptr);
        const rznaService* s = song();
        set_acp(dialog, k_name, s->text->get_name(nullptr));
        rzpWindow* combo = rzp_dlg_item(dialog, k_beats);
        for (int beats : k_beat_items) {
            char16_t item[8];
            char text[8];
            std::snprintf(text, sizeof text, "%d", beats);
            qoWide_from_ascii(item, 8, text);
            rzp_combo_add(combo, item);
        }
        rzp_combo_select(combo, beat_item_of(s->master->get_beat_num()));
        set_number(dialog, k_tempo, "%0.0f", static_cast<double>(s->master->get_tempo()));
        // Every song of the composer has 480 clocks per beat: any other makes a song it cannot
        // load, and 0 would divide by zero.
        set_int(dialog, k_beat_clock, k_composer_beat_clock);
        set_int(dialog, k_meas, s->master->get_meas_num());
        show_estimate(dialog);
        finish_init(dialog);
        // A non-null user value marks the end of filling; from here on, edits to the fields
        // refresh the estimate.
        rzp_dlg_set_user(dialog, dialog);
        return 1;
    }
    case WM_COMMAND: {
        const int id = command_of(wparam);
        // Only edits to tempo and measures recompute the estimate.
        if ((id == k_tempo || id == k_meas) && notice_of(wparam) == EN_CHANGE) {
            if (rzp_dlg_get_user(dialog)) show_estimate(dialog);
        } else if (ok_pressed(dialog, wparam) && read_project(dialog)) {
            rzp_dlg_end(dialog, 1);
        }
        return 1;
    }
    default:
        return 0;
    }
}

// The unit index comes as lparam, is checked to exist at start and kept as the user value; the
// unit is fetched again by index on OK.
intptr_t dlg_Unit(rzpWindow* dialog, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    switch (message) {
    case WM_INITDIALOG: {
        const int index = static_cast<int>(lparam);
        const rznaUnit* unit = song()->unit_get(index);
        if (!unit) {
            rzp_dlg_end(dialog, 0);
            return 1;
        }
        rzp_dlg_set_user(dialog, reinterpret_cast<void*>(lparam));
        set_acp(dialog, k_name, unit->get_name(nullptr));
        set_int(dialog, k_unit_events, song()->evelist->count_unit(index));
        finish_init(dialog);
        return 1;
    }
    case WM_COMMAND: {
        if (!ok_pressed(dialog, wparam)) return 1;
        const int index = static_cast<int>(reinterpret_cast<intptr_t>(rzp_dlg_get_user(dialog)));
        rznaUnit* unit = song()->unit_get_writable(index);
        int bytes = 0;
        char* name = get_acp(dialog, k_name, &bytes);
        // Without a name or the unit, OK does nothing and the dialog stays open.
        if (name && unit) {
            // More than 16 bytes are refused by the unit, which keeps its name.
            unit->set_name(name, bytes);
            rzp_dlg_end(dialog, 1);
        }
        std::free(name);
        return 1;
    }
    default:
        return 0;
    }
}

namespace {

// Puts a unit name made from the selected woice's name, or from no name when it has none; with no
// woices, or no woice at the selection, the field is left alone.
void put_default_unit_name(rzpWindow* dialog) {
    const rznaService* s = song();
    if (s->woice_num() == 0) return;
    const rznaWoice* woice = s->woice_get(rzp_combo_selection(rzp_dlg_item(dialog, k_add_woice)));
    if (!woice) return;
    char name[k_name_bytes + 1] = {};
    Woice_UnitName(woice->has_name() ? woice->get_name(nullptr) : "no name", name);
    set_acp(dialog, k_name, name);
}

} // namespace

// The request gives the first name to show and, after OK, receives the chosen woice index and
// name; with no request, OK does nothing.
intptr_t dlg_AddUnit(rzpWindow* dialog, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    switch (message) {
    case WM_INITDIALOG: {
        auto* r = reinterpret_cast<AddUnitRequest*>(lparam);
        rzp_dlg_set_user(dialog, r);
        // A name that cannot be shown is reported, but the dialog still opens.
        if (r && !set_acp(dialog, k_name, r->name))
            message_box(dialog, u"unit name", u"Add Unit init Error", qoMB_ICONERROR);
        rzpWindow* combo = rzp_dlg_item(dialog, k_add_woice);
        const rznaService* s = song();
        // With no woices the combo still gets one entry, so selecting item 0 leaves a selection.
        if (s->woice_num() == 0) rzp_combo_add(combo, local_is_japanese() ? u"音源なし" : u"no voice");
        for (int i = 0; i < s->woice_num(); ++i) {
            char16_t* wide = nullptr;
            if (!qoText_acp_to_wide(s->woice_get(i)->get_name(nullptr), &wide, nullptr)) continue;
            rzp_combo_add(combo, wide);
            std::free(wide);
        }
        rzp_combo_select(combo, 0);
        // With at least one woice, the name made from woice 0 replaces the request's name.
        put_default_unit_name(dialog);
        finish_init(dialog);
        return 1;
    }
    case WM_COMMAND: {
        const int id = command_of(wparam);
        auto* r = static_cast<AddUnitRequest*>(rzp_dlg_get_user(dialog));
        if (id == k_add_woice && notice_of(wparam) == CBN_SELCHANGE) {
            put_default_unit_name(dialog);
        } else if (ok_pressed(dialog, wparam) && r) {
            char* name = get_acp(dialog, k_name, nullptr);
            if (!name) {
                message_box(dialog, u"unit name", u"Add Unit Error", qoMB_ICONERROR);
                return 1;
            }
            const int woice = rzp_combo_selection(rzp_dlg_item(dialog, k_add_woice));
            // No selection gives woice 0.
            r->woice = woice < 0 ? 0 : woice;
            // The copy is bounded by the request's name buffer, with no room check on the edited
            // text.
            qoSjis_copy_bounded(r->name, name, static_cast<int>(sizeof r->name));
            std::free(name);
            rzp_dlg_end(dialog, 1);
        }
        return 1;
    }
    default:
        return 0;
    }
}

// The WoiceShown is owned through the dialog's user value: made at start, read on OK and deleted
// on WM_DESTROY.
intptr_t dlg_Woice(rzpWindow* dialog, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    switch (message) {
    case WM_INITDIALOG: {
        const rznaWoice* woice = song()->woice_get(static_cast<int>(lparam));
        auto* shown = new (std::nothrow) WoiceShown();
        // Either failure ends the dialog with 0; deleting a null shown does nothing.
        if (!woice || !shown) {
            delete shown;
            rzp_dlg_end(dialog, 0);
            return 1;
        }
        shown->index = static_cast<int>(lparam);
        rzp_dlg_set_user(dialog, shown);
        show_woice(dialog, woice, shown);
        finish_init(dialog);
        return 1;
    }
    case WM_COMMAND: {
        auto* shown = static_cast<WoiceShown*>(rzp_dlg_get_user(dialog));
        const int id = command_of(wparam);
        // The arrows move the key by an octave, 12 keys.
        if (id == k_key_up) {
            step_key(dialog, k_key_step);
        } else if (id == k_key_down) {
            step_key(dialog, -k_key_step);
        } else if (ok_pressed(dialog, wparam) && shown) {
            // Fetched again by index, so OK writes to the woice the dialog was opened for; a
            // failed read_woice keeps the dialog open.
            rznaWoice* woice = song()->woice_get_writable(shown->index);
            if (woice && read_woice(dialog, woice, *shown)) rzp_dlg_end(dialog, 1);
        }
        return 1;
    }
    case WM_DESTROY:
        delete static_cast<WoiceShown*>(rzp_dlg_get_user(dialog));
        // Cleared so that a later read of the user value finds no freed object.
        rzp_dlg_set_user(dialog, nullptr);
        return 1;
    default:
        return 0;
    }
}

// True only when the dialog ended with 1, after its values were written.
bool Dialog_Project(rzpWindow* window) {
    return qoDialog_box(window, "DLG_PROJECT", dlg_Project, 0) == 1;
}

bool Dialog_AddUnit(rzpWindow* window, AddUnitRequest* request) {
    return qoDialog_box(window, "DLG_ADDUNIT", dlg_AddUnit, reinterpret_cast<intptr_t>(request)) == 1;
}

bool Dialog_Unit(rzpWindow* window, int unit) {
    return qoDialog_box(window, "DLG_UNIT", dlg_Unit, unit) == 1;
}

bool Dialog_Woice(rzpWindow* window, int woice) {
    return qoDialog_box(window, "DLG_WOICE", dlg_Woice, woice) == 1;
}
