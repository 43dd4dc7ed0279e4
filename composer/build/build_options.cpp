// The build options dialog: the quality, the scope (the whole song or its first seconds), the
// extra fade-out, the volume and the units' mute switches, with the song's total, loop and head
// times beside them. Its settings are the rzConfig_Build the command keeps.
#include <cmath>
#include <initializer_list>

#include "composer/app.h"
#include "composer/build/build.h"
#include "composer/dialogs/dialog_parts.h"
#include "engine/master.h"
#include "engine/service.h"
#include "framework/platform/qt/dialog_kit.h"
#include "framework/ui/device_config.h"
#include "framework/ui/words.h"

namespace {

constexpr int k_channels = 1155;
constexpr int k_rate = 1157;
constexpr int k_units_mute = 1158;
constexpr int k_scope = 1161;
constexpr int k_total = 1163;
constexpr int k_loop = 1164;
constexpr int k_head = 1182;
constexpr int k_play_time = 1169;
constexpr int k_play_time_label = 1172;
constexpr int k_play_time_unit = 1168;
constexpr int k_fade_out = 1174;
constexpr int k_volume = 1130;
constexpr int k_default = 1134;
constexpr int k_scope_by_time = 1;

void set_number(rzpWindow* dialog, int id, double value) {
    dlgpart::set_number(dialog, id, "%0.2f", value);
}

// A field that is no number, or no finite one, reads 0.
float read_number(rzpWindow* dialog, int id) {
    double v = 0.0;
    if (!dlgpart::read_number(dialog, id, &v) || !std::isfinite(v)) return 0.0f;
    const auto f = static_cast<float>(v);
    return std::isfinite(f) ? f : 0.0f;
}

// The song's times in seconds: the whole song (to the last measure when one is set), its loop
// (from the repeat measure) and the head before the loop; all 0 without a tempo.
void show_song_times(rzpWindow* dialog) {
    const rznaMaster* m = g_composer.service ? g_composer.service->master : nullptr;
    double total = 0.0, loop = 0.0;
    if (m && m->get_tempo() != 0.0f) {
        const double per_measure = m->get_beat_num() * 60.0 / static_cast<double>(m->get_tempo());
        total = m->get_play_meas() * per_measure;
        loop = (m->get_play_meas() - m->get_repeat_meas()) * per_measure;
    }
    set_number(dialog, k_total, total);
    set_number(dialog, k_loop, loop);
    set_number(dialog, k_head, total - loop);
}

// The play time and its two labels are for a build by time only.
void enable_play_time(rzpWindow* dialog) {
    const bool by_time = rzp_combo_selection(rzp_dlg_item(dialog, k_scope)) == k_scope_by_time;
    for (int id : {k_play_time, k_play_time_label, k_play_time_unit})
        rzp_window_enable(rzp_dlg_item(dialog, id), by_time);
}

void show_settings(rzpWindow* dialog, const rzConfig_Build* b) {
    quality_combos_select(dialog, k_channels, b->stream.ch_num, k_rate, b->stream.sps);
    rzp_control_set_check(rzp_dlg_item(dialog, k_units_mute), b->units_mute != 0);
    rzp_combo_select(rzp_dlg_item(dialog, k_scope), b->scope == k_scope_by_time ? 1 : 0);
    set_number(dialog, k_play_time, b->play_sec);
    set_number(dialog, k_fade_out, b->fadeout_sec);
    set_number(dialog, k_volume, b->volume);
    enable_play_time(dialog);
}

void read_settings(rzpWindow* dialog, rzConfig_Build* b) {
    b->reset();
    quality_combos_read(dialog, k_channels, &b->stream.ch_num, k_rate, &b->stream.sps);
    b->units_mute = rzp_control_get_check(rzp_dlg_item(dialog, k_units_mute)) ? 1 : 0;
    b->scope = rzp_combo_selection(rzp_dlg_item(dialog, k_scope)) == k_scope_by_time ? 1 : 0;
    b->play_sec = read_number(dialog, k_play_time);
    b->fadeout_sec = read_number(dialog, k_fade_out);
    b->volume = read_number(dialog, k_volume);
}

// Every check runs; the last that fails is the one the user reads.
const char16_t* check_settings(const rzConfig_Build* b, bool japanese) {
    const char16_t* text = nullptr;
    if (b->fadeout_sec < 0.0f) text = japanese ? u"追加フェードアウトが異常です" : u"Illegal Extra Fade Out";
    if (b->scope == k_scope_by_time && b->play_sec <= 0.0f)
        text = japanese ? u"演奏時間が異常です" : u"Illegal Play Time";
    // In single precision as stored, so that the stated limits themselves are taken.
    if (b->volume < 0.01f || b->volume > 1.0f)
        text = japanese ? u"ボリュームの範囲( 0.01 - 1.00 )" : u"Volume: 0.01 - 1.00";
    return text;
}

} // namespace

intptr_t dlg_BuildOption(rzpWindow* dialog, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    auto* settings = static_cast<rzConfig_Build*>(rzp_dlg_get_user(dialog));
    switch (message) {
    case WM_INITDIALOG: {
        settings = reinterpret_cast<rzConfig_Build*>(lparam);
        rzp_dlg_set_user(dialog, settings);
        // The close box comes as WM_CLOSE, which the dialog ignores; Esc stays Cancel.
        rzp_dlg_set_window_messages(dialog, true);
        const bool japanese = local_is_japanese();
        quality_combos_fill(dialog, k_channels, k_rate, japanese);
        rzpWindow* scope = rzp_dlg_item(dialog, k_scope);
        rzp_combo_add(scope, japanese ? u"最初から最後まで" : u"top - last");
        rzp_combo_add(scope, japanese ? u"演奏時間で指定する" : u"appoint by time");
        show_song_times(dialog);
        if (settings) show_settings(dialog, settings);
        dlgpart::finish_init(dialog);
        return 1;
    }
    case WM_COMMAND: {
        const int id = dlgpart::command_of(wparam);
        if (id == k_scope && ((wparam >> 16) & 0xFFFF) == CBN_SELCHANGE) {
            enable_play_time(dialog);
        } else if (id == k_default && settings) {
            settings->reset();
            show_settings(dialog, settings);
        } else if (id == IDOK && settings) {
            read_settings(dialog, settings);
            if (const char16_t* text = check_settings(settings, local_is_japanese()))
                dlgpart::warn(dialog, text);
            else
                rzp_dlg_end(dialog, 1);
        } else if (id == IDCANCEL) {
            rzp_dlg_end(dialog, 0);
        }
        return 1;
    }
    default:
        return 0;
    }
}
