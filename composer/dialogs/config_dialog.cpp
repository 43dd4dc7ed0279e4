// The configuration dialog (stream quality, the names' font, MIDI input) and its command, which
// saves the settings and starts the stream again at the new quality.
#include <cstring>
#include <new>

#include "composer/app.h"
#include "composer/dialogs/dialog_parts.h"
#include "composer/dialogs/dialogs.h"
#include "composer/preview.h"
#include "composer/project.h"
#include "composer/ui/name_glyphs.h"
#include "composer/ui/projector.h"
#include "composer/ui/unit_list.h"
#include "composer/ui/woice_list.h"
#include "framework/base/message_presenter.h"
#include "framework/base/text.h"
#include "framework/platform/qt/dialog_kit.h"
#include "framework/platform/qt/kit_fonts.h"
#include "framework/platform/qt/window_handle.h"
#include "framework/sound/player.h"
#include "framework/ui/config_dialog_parts.h"
#include "framework/ui/device_config.h"
#include "framework/ui/midi_in.h"
#include "framework/ui/win_messages.h"
#include "framework/ui/words.h"

using namespace dlgpart;

namespace {

constexpr int k_channels = 1155;
constexpr int k_rate = 1157;
constexpr int k_buffer = 1114;
constexpr int k_font = 1121;
constexpr int k_sample = 1126;
constexpr int k_midi = 1108;
constexpr int k_velocity = 1047;
constexpr int k_key_tuning = 1035;
constexpr int k_default = 1134;
constexpr int k_sample_pixels = 12;
constexpr const char16_t* k_no_face = u"-";

// Callback for rzp_font_families. The combo arrives through the void pointer, and the family is
// added only when Config_FontListed accepts it. The callback returns true for every family, listed
// or not.
bool add_family(const char16_t* family, void* combo) {
    if (Config_FontListed(family)) rzp_combo_add(static_cast<rzpWindow*>(combo), family);
    return true;
}

void fill_fonts(rzpWindow* dialog) {
    rzpWindow* combo = rzp_dlg_item(dialog, k_font);
    // The dash is added first, so it is item 0. show_sample_font and read_config take only items
    // above 0 as a face name.
    rzp_combo_add(combo, k_no_face);
    rzp_font_families(add_family, combo);
}

// With no port the list only shows the stored name and cannot be changed.
void fill_midi(rzpWindow* dialog, const rzDeviceConfig* config) {
    Config_MidiListFill(rzp_dlg_item(dialog, k_midi), composer_midi_backend(), config->midi.device_name);
}

void show_sample_font(rzpWindow* dialog) {
    // Starts empty, so item 0 or no selection gives the sample control an empty face.
    char16_t face[rzConfig_NAME_UNITS] = {};
    rzpWindow* combo = rzp_dlg_item(dialog, k_font);
    const int item = rzp_combo_selection(combo);
    if (item > 0) rzp_combo_get_text(combo, item, face, rzConfig_NAME_UNITS);
    rzp_control_set_font(rzp_dlg_item(dialog, k_sample), face, k_sample_pixels, true);
}

void show_config(rzpWindow* dialog, const rzDeviceConfig* config) {
    set_number(dialog, k_buffer, "%0.2f", static_cast<double>(config->stream.buffer_sec));
    set_number(dialog, k_key_tuning, "%0.4f", static_cast<double>(config->midi.key_tuning));
    quality_combos_select(dialog, k_channels, config->stream.ch_num, k_rate, config->stream.sps);
    Config_ComboSelectText(rzp_dlg_item(dialog, k_font), config->font.name);
    // Runs after the font combo is selected, so the sample shows the stored face.
    show_sample_font(dialog);
    Config_ComboSelectText(rzp_dlg_item(dialog, k_midi), config->midi.device_name);
    rzp_control_set_check(rzp_dlg_item(dialog, k_velocity), config->midi.use_velocity != 0);
}

// A name into a block of 100 units: the rest of the block zero, as a fresh block is.
void put_name(char16_t* block, const char16_t* name) {
    // Copies at most rzConfig_NAME_UNITS - 1 units after zeroing, so a longer name is cut and the
    // block stays terminated.
    std::memset(block, 0, sizeof(char16_t) * rzConfig_NAME_UNITS);
    for (int i = 0; name[i] && i < rzConfig_NAME_UNITS - 1; ++i)
        block[i] = name[i];
}

// Everything from the controls over the defaults; false, after telling, for a buffer the stream
// cannot take.
bool read_config(rzpWindow* dialog, rzDeviceConfig* config) {
    // Starting from the defaults means a field not taken below keeps its default, not the old
    // value. For example, a key tuning that is not a number is skipped.
    config->reset_all();
    quality_combos_read(dialog, k_channels, &config->stream.ch_num, k_rate, &config->stream.sps);
    double seconds = 0;
    // A buffer field holding no number becomes 0, and that 0 is what Config_CheckBuffer is given.
    if (!read_number(dialog, k_buffer, &seconds)) seconds = 0;
    config->stream.buffer_sec = static_cast<float>(seconds);
    char16_t name[rzConfig_NAME_UNITS] = {};
    rzpWindow* fonts = rzp_dlg_item(dialog, k_font);
    if (rzp_combo_selection(fonts) > 0)
        rzp_combo_get_text(fonts, rzp_combo_selection(fonts), name, rzConfig_NAME_UNITS);
    put_name(config->font.name, name);
    // Cleared so the font name read above cannot stand in for the MIDI name.
    name[0] = 0;
    rzp_window_get_text(rzp_dlg_item(dialog, k_midi), name, rzConfig_NAME_UNITS);
    put_name(config->midi.device_name, name);
    config->midi.use_velocity = rzp_control_get_check(rzp_dlg_item(dialog, k_velocity)) ? 1 : 0;
    double tuning = 0;
    if (read_number(dialog, k_key_tuning, &tuning)) config->midi.key_tuning = static_cast<float>(tuning);
    return Config_CheckBuffer(dialog, config->stream.buffer_sec, false);
}

void apply_midi(rzpWindow* window, const rzDeviceConfig* config) {
    KeyHear_SetOption(config->midi.use_velocity != 0, config->midi.key_tuning);
    reopen_midi(window);
}

} // namespace

bool Config_FontListed(const char16_t* family) {
    return family && family[0] && family[0] != u'@';
}

intptr_t dlg_Config(rzpWindow* dialog, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    switch (message) {
    case WM_INITDIALOG: {
        // The config pointer arrives in lparam and is kept as the dialog's user data, so
        // WM_COMMAND can reach it. When it is null, the MIDI list and values stay unfilled, and
        // Default and OK do nothing.
        auto* config = reinterpret_cast<rzDeviceConfig*>(lparam);
        rzp_dlg_set_user(dialog, config);
        quality_combos_fill(dialog, k_channels, k_rate, local_is_japanese());
        fill_fonts(dialog);
        if (config) {
            fill_midi(dialog, config);
            show_config(dialog, config);
        }
        finish_init(dialog);
        return 1;
    }
    case WM_COMMAND: {
        auto* config = static_cast<rzDeviceConfig*>(rzp_dlg_get_user(dialog));
        const int id = command_of(wparam);
        // A new font choice only refreshes the sample; nothing is stored until OK.
        if (id == k_font && notice_of(wparam) == CBN_SELCHANGE) {
            show_sample_font(dialog);
        } else if (id == k_default && config) {
            config->reset_all();
            show_config(dialog, config);
        } else if (ok_pressed(dialog, wparam) && config && read_config(dialog, config)) {
            rzp_dlg_end(dialog, 1);
        }
        return 1;
    }
    default:
        return 0;
    }
}

bool Dialog_Config(rzpWindow* window) {
    if (!Player_StopAndWait()) return false;
    ComposerApp& a = g_composer;
    // The config is created once, from a.temp and the values 44100, 2 and 0.1f, and is kept in the
    // app. A failed allocation returns false.
    if (!a.config) a.config = new (std::nothrow) rzDeviceConfig(a.temp, 44100, 2, 0.1f);
    rzDeviceConfig* config = a.config;
    if (!config) return false;
    // Reloaded on every opening, which undoes an earlier Default that was then cancelled, since
    // Default resets the in-memory config.
    config->load_all();
    // The stream settings before the dialog are kept so that a new quality that fails to start can
    // be rolled back.
    const rzConfig_Stream before = config->stream;
    // Anything but OK (1) leaves the file and the stream untouched.
    if (qoDialog_box(window, "DLG_CONFIG", dlg_Config, reinterpret_cast<intptr_t>(config)) != 1) return false;
    if (!config->save_all()) {
        local_message_box(window, u"Can't Save Config.", u"error", qoMB_ICONWARNING);
        return false;
    }
    // Names are redrawn in the new face before the stream restarts, so they change even if the
    // restart fails.
    const char16_t* face = if_Names_Face(config->font.name);
    if_NameLabel_Redraw(face);
    if_UnitName_RenderAll(face);
    if_WoiceName_RenderAll(face);
    rezonawinPlayer* player = a.player;
    if (!player) return false;
    // A stop timeout is reported and returns false, before the MIDI options are applied.
    if (!player->stop_and_wait(0.1f, 10, 3.0f)) {
        message_box(window, u"stream stop timeout.", u"error", qoMB_ICONWARNING);
        return false;
    }
    const rzConfig_Stream& s = config->stream;
    const bool started = player->start_stream(s.ch_num, s.sps, s.buffer_sec);
    if (!started) {
        // A quality the stream would not take would fail every later start too: the one that
        // ran comes back, in the file as well, and runs again.
        config->stream = before;
        config->save_all();
        player->stop_and_wait(0.1f, 10, 3.0f);
        player->start_stream(before.ch_num, before.sps, before.buffer_sec);
        message_box(window, u"stream start.", u"error", qoMB_ICONWARNING);
    }
    // MIDI options are applied whether or not the new stream started; the return value still
    // reports the start.
    apply_midi(window, config);
    return started;
}
