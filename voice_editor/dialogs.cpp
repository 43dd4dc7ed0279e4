/*
 * The voice editor's About and Config dialog procedures and the command that applies new device
 * settings. Dialog_Config makes the settings object on first use, reloads it, and hands it to
 * dlg_Config through the dialog's lparam; the procedure keeps it as the dialog's user data. Only
 * when OK passes both the read and the buffer check is the dialog closed with 1. The settings are
 * then saved, the stream is stopped, the voice is prepared at the new rate and the stream is
 * restarted; if the restart fails, the old stream settings are saved and run again. MIDI options
 * and the input device are applied only after a successful restart.
 */
#include "voice_editor/dialogs.h"

#include <cstdio>
#include <new>

#include "framework/base/message_presenter.h"
#include "framework/base/text.h"
#include "framework/base/tool_io.h"
#include "framework/platform/qt/dialog_kit.h"
#include "framework/sound/player.h"
#include "framework/ui/config_dialog_parts.h"
#include "framework/ui/device_config.h"
#include "framework/ui/main_window.h"
#include "framework/ui/midi_in.h"
#include "framework/ui/win_messages.h"
#include "framework/ui/window_helpers.h"
#include "framework/ui/words.h"
#include "voice_editor/app.h"
#include "voice_editor/document/woice_edit.h"
#include "voice_editor/ui/key_hear.h"

namespace {

// Control ids in the DLG_ABOUT and DLG_CONFIG templates.
constexpr int k_about_version = 1003;
constexpr int k_about_state = 1000;
constexpr int k_default = 1034;
constexpr int k_channels = 1026;
constexpr int k_rate = 1027;
constexpr int k_buffer = 1029;
constexpr int k_midi = 1049;
constexpr int k_velocity = 1047;
constexpr int k_key_tuning = 1032;

// The command id in the low 16 bits: wparam 0x00010001 gives 1, IDOK.
int config_command(uintptr_t wparam) {
    return static_cast<int>(wparam & 0xFFFF);
}

// Formatted into 64 chars: a buffer of 0.03 with "%0.2f" shows "0.03", a key tuning of 1.5 with
// "%0.4f" shows "1.5000".
void config_set_number(rzpWindow* dialog, int id, const char* format, double value) {
    char text[64];
    char16_t wide[64];
    std::snprintf(text, sizeof text, format, value);
    qoWide_from_ascii(wide, 64, text);
    rzp_window_set_text(rzp_dlg_item(dialog, id), wide);
}

// A typed number as the system reads one (atof): a text that starts with none reads 0.
double config_number(rzpWindow* dialog, int id, int units) {
    char16_t text[64] = {};
    double v = 0.0;
    // The callers pass 10, so at most ten units are read, plus the terminator.
    if (units > 64) units = 64;
    if (rzp_window_get_text(rzp_dlg_item(dialog, id), text, units + 1) < 0 || !qoWide_read_double(text, &v))
        return 0.0;
    return v;
}

// A device name into its block of 100 units: the rest zero, as a fresh block is.
void config_put_name(char16_t* block, const char16_t* name) {
    // Clearing the whole block first and copying at most NAME_UNITS - 1 units keeps the last unit
    // 0; a longer name is cut there.
    for (int i = 0; i < rzConfig_NAME_UNITS; i++)
        block[i] = 0;
    for (int i = 0; name[i] && i < rzConfig_NAME_UNITS - 1; i++)
        block[i] = name[i];
}

void config_apply_midi(rzpWindow* window, const rzDeviceConfig* config) {
    // The key options apply even without a MIDI device.
    KeyHear_SetOption(config->midi.use_velocity != 0, config->midi.key_tuning);
    if (!g_voice.midi) return;
    // Closed and reopened under the new name; a failed open leaves the device closed without a
    // box.
    g_voice.midi->close();
    if (g_voice.midi->open(config->midi.device_name, qoMainWindow_message_target(window), nullptr))
        g_voice.midi->start();
}

} // namespace

intptr_t dlg_About(rzpWindow* dialog, uint32_t message, uintptr_t wparam, intptr_t) {
    switch (message) {
    case WM_INITDIALOG: {
        char16_t version[64];
        // The version text is limited to the 64-unit buffer.
        About_VersionText(version, 64);
        rzp_window_set_text(rzp_dlg_item(dialog, k_about_version), version);
        rzp_window_set_text(rzp_dlg_item(dialog, k_about_state), u"beta test");
        // The template's title is the English caption; the program's is in its language.
        if (g_voice.caption) rzp_window_set_text(dialog, g_voice.caption);
        qoWindow_center(dialog);
        // The words are applied after centring, in the program's language.
        local_apply_dialog(dialog);
        return 1;
    }
    case WM_COMMAND:
        // OK ends the box with 1, Cancel with 0; either way the message counts as handled.
        if (config_command(wparam) == IDOK) rzp_dlg_end(dialog, 1);
        if (config_command(wparam) == IDCANCEL) rzp_dlg_end(dialog, 0);
        return 1;
    default:
        return 0;
    }
}

void dlg_Config_MidiDevices(rzpWindow* dialog, const rzDeviceConfig* config) {
    // The channel and rate lists are filled in the program's language.
    quality_combos_fill(dialog, k_channels, k_rate, local_is_japanese());
    Config_MidiListFill(rzp_dlg_item(dialog, k_midi), voice_editor_midi_backend(), config->midi.device_name);
}

void dlg_Config_Set(rzpWindow* dialog, const rzDeviceConfig* config) {
    config_set_number(dialog, k_buffer, "%0.2f", static_cast<double>(config->stream.buffer_sec));
    config_set_number(dialog, k_key_tuning, "%0.4f", static_cast<double>(config->midi.key_tuning));
    quality_combos_select(dialog, k_channels, config->stream.ch_num, k_rate, config->stream.sps);
    // Without ports the list holds the stored name alone, so this shows it.
    Config_ComboSelectText(rzp_dlg_item(dialog, k_midi), config->midi.device_name);
    rzp_control_set_check(rzp_dlg_item(dialog, k_velocity), config->midi.use_velocity != 0);
}

bool dlg_Config_Read(rzpWindow* dialog, rzDeviceConfig* config) {
    // Reset first, so what the dialog does not show goes back to its default.
    config->reset_all();
    config->stream.buffer_sec = static_cast<float>(config_number(dialog, k_buffer, 10));
    config->midi.key_tuning = static_cast<float>(config_number(dialog, k_key_tuning, 10));
    quality_combos_read(dialog, k_channels, &config->stream.ch_num, k_rate, &config->stream.sps);
    // At most NAME_UNITS units, the terminator included.
    char16_t name[rzConfig_NAME_UNITS] = {};
    rzp_window_get_text(rzp_dlg_item(dialog, k_midi), name, rzConfig_NAME_UNITS);
    config_put_name(config->midi.device_name, name);
    config->midi.use_velocity = rzp_control_get_check(rzp_dlg_item(dialog, k_velocity)) ? 1 : 0;
    return true;
}

bool dlg_Config_Check(rzpWindow* dialog, const rzDeviceConfig* config) {
    return Config_CheckBuffer(dialog, config->stream.buffer_sec, false);
}

intptr_t dlg_Config(rzpWindow* dialog, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    switch (message) {
    case WM_INITDIALOG: {
        // The settings pointer comes only with WM_INITDIALOG; stored as user data, it is found
        // again for each WM_COMMAND.
        auto* config = reinterpret_cast<rzDeviceConfig*>(lparam);
        rzp_dlg_set_user(dialog, config);
        qoWindow_center(dialog);
        local_apply_dialog(dialog);
        if (config) {
            dlg_Config_MidiDevices(dialog, config);
            dlg_Config_Set(dialog, config);
        }
        return 1;
    }
    case WM_COMMAND: {
        auto* config = static_cast<rzDeviceConfig*>(rzp_dlg_get_user(dialog));
        const int id = config_command(wparam);
        // The dialog closes only when both the read and the check pass; after a failed check the
        // settings already hold the typed values and the dialog stays open.
        if (id == IDOK && config) {
            if (dlg_Config_Read(dialog, config) && dlg_Config_Check(dialog, config)) rzp_dlg_end(dialog, 1);
        } else if (id == IDCANCEL) {
            rzp_dlg_end(dialog, 0);
        } else if (id == k_default && config) {
            config->reset_all();
            dlg_Config_Set(dialog, config);
        }
        return 1;
    }
    default:
        return 0;
    }
}

void Dialog_About(rzpWindow* window) {
    qoDialog_box(window, "DLG_ABOUT", dlg_About, 0);
}

bool Dialog_Config(rzpWindow* window) {
    VoiceApp& a = g_voice;
    // Made at first use with the same defaults start uses: 44100 Hz, 2 channels, 0.03 s.
    if (!a.config) a.config = new (std::nothrow) rzDeviceConfig(GetSettingsFolder(), 44100, 2, 0.03f);
    rzDeviceConfig* config = a.config;
    if (!config || !a.player || !a.document) return false;
    // Reloaded at each opening, so values left by an earlier OK whose check failed do not stay.
    config->load_all();
    // The stream settings that run now, kept for the rollback below.
    const rzConfig_Stream before = config->stream;
    // Any result but 1 returns false without a box.
    if (qoDialog_box(window, "DLG_CONFIG", dlg_Config, reinterpret_cast<intptr_t>(config)) != 1) return false;
    // Saved before the stream is touched; a failed save leaves the stream as it was.
    if (!config->save_all()) {
        local_message_box(window, u"Can't Save Config.", u"error", qoMB_ICONWARNING);
        return false;
    }
    // If the stream does not stop, nothing is restarted: the new settings stay saved while the old
    // stream keeps running.
    if (!a.player->stop_and_wait(0.1f, 10, 3.0f)) {
        message_box(window, u"stream stop timeout.", u"error", qoMB_ICONWARNING);
        return false;
    }
    // The envelope tables step once per output frame: they are made at the rate the stream is
    // about to run at.
    const rzConfig_Stream& s = config->stream;
    if (!a.document->ready_tone(s.sps)) {
        local_message_box(nullptr, u"ready sample", u"error", qoMB_ICONWARNING);
        return false;
    }
    if (!a.player->start_stream(s.ch_num, s.sps, s.buffer_sec)) {
        message_box(window, u"stream start.", u"error", qoMB_ICONWARNING);
        // Settings the device will not take would fail again at the next start: the ones that
        // ran come back, are kept, and run again.
        config->stream = before;
        config->save_all();
        a.player->stop_and_wait(0.1f, 10, 3.0f);
        // The old stream comes back only when the voice is ready at the old rate; the retry
        // reports nothing.
        if (a.document->ready_tone(before.sps))
            a.player->start_stream(before.ch_num, before.sps, before.buffer_sec);
        return false;
    }
    // Reached only after the stream restarted, so a failed restart leaves the MIDI options and
    // device unchanged.
    config_apply_midi(window, config);
    return true;
}
