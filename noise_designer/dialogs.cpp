// The main window's dialogs and the commands that change the stream settings and the volume
// of the current sound through them.
#include "noise_designer/dialogs.h"

#include <cstdio>
#include <new>

#include "framework/base/message_presenter.h"
#include "framework/base/text.h"
#include "framework/base/tool_io.h"
#include "framework/platform/qt/app_window.h"
#include "framework/platform/qt/dialog_kit.h"
#include "framework/sound/player.h"
#include "framework/ui/config_dialog_parts.h"
#include "framework/ui/device_config.h"
#include "framework/ui/win_messages.h"
#include "framework/ui/window_helpers.h"
#include "framework/ui/words.h"
#include "noise_designer/app.h"
#include "noise_designer/sound.h"

namespace {

constexpr int k_channels = 1097;
constexpr int k_rate = 1099;
constexpr int k_buffer = 1101;
constexpr int k_default = 1105;
constexpr int k_volume = 1135;
constexpr int k_text = 1000;
constexpr int k_version = 1004;

// Keeps only the low 16 bits of a command's wparam, which hold the control or menu number, and
// drops the notification code in the high bits, so any notification from IDOK or IDCANCEL counts
// as that button.
int command_of(uintptr_t wparam) {
    return static_cast<int>(wparam & 0xFFFF);
}

// Widens ASCII text into a 128-unit buffer and sets it as the text of the dialog's control. The
// callers pass short formatted numbers.
void set_ascii(rzpWindow* dialog, int id, const char* text) {
    char16_t wide[128];
    qoWide_from_ascii(wide, 128, text);
    rzp_window_set_text(rzp_dlg_item(dialog, id), wide);
}

} // namespace

// Reads at most 64 units of the control's text. A negative result from the text read and a text
// that is not a number both return false and leave out unchanged.
bool Dialog_ReadNumber(rzpWindow* dialog, int id, double* out) {
    char16_t wide[64] = {};
    if (rzp_window_get_text(rzp_dlg_item(dialog, id), wide, 64) < 0) return false;
    double v = 0.0;
    if (!qoWide_read_double(wide, &v)) return false;
    *out = v;
    return true;
}

// A modal box: OK ends it with 1 and Cancel with 0. Every command returns 1, so each is taken as
// handled.
intptr_t dlg_About(rzpWindow* dialog, uint32_t message, uintptr_t wparam, intptr_t) {
    switch (message) {
    case WM_INITDIALOG: {
        local_apply_dialog(dialog);
        // The template's title is the English caption; the program's is in its language.
        if (g_noise.caption) rzp_window_set_text(dialog, g_noise.caption);
        char16_t text[96];
        About_VersionText(text, 96);
        rzp_window_set_text(rzp_dlg_item(dialog, k_version), text);
        // The text control always gets this fixed text, whatever the template holds.
        rzp_window_set_text(rzp_dlg_item(dialog, k_text), u"beta test");
        qoDialog_fit_center(dialog);
        return 1;
    }
    case WM_COMMAND:
        if (command_of(wparam) == IDOK) rzp_dlg_end(dialog, 1);
        if (command_of(wparam) == IDCANCEL) rzp_dlg_end(dialog, 0);
        return 1;
    default:
        return 0;
    }
}

// The channel and rate lists are filled in the interface's language, so the Japanese flag is
// passed along.
void ConfigDialog_Fill(rzpWindow* dialog) {
    quality_combos_fill(dialog, k_channels, k_rate, local_is_japanese());
}

void ConfigDialog_Show(rzpWindow* dialog, const rzDeviceConfig* config) {
    char text[32];
    // The buffer is shown in seconds with two decimals, for example 0.03f shows as "0.03".
    std::snprintf(text, sizeof text, "%0.2f", static_cast<double>(config->stream.buffer_sec));
    set_ascii(dialog, k_buffer, text);
    quality_combos_select(dialog, k_channels, config->stream.ch_num, k_rate, config->stream.sps);
}

void ConfigDialog_Read(rzpWindow* dialog, rzDeviceConfig* config) {
    config->reset_all();
    double seconds = 0;
    // Text that is not a number becomes 0 seconds. The check then rejects it, so typing "abc"
    // keeps the dialog open.
    if (!Dialog_ReadNumber(dialog, k_buffer, &seconds)) seconds = 0;
    config->stream.buffer_sec = static_cast<float>(seconds);
    // These start at 2 channels and 44100 so that both outputs hold a value before
    // quality_combos_read runs.
    int channels = 2, rate = 44100;
    quality_combos_read(dialog, k_channels, &channels, k_rate, &rate);
    config->stream.ch_num = channels;
    config->stream.sps = rate;
}

bool dlg_Config_Check(rzpWindow* dialog, const rzDeviceConfig* config) {
    return Config_CheckBuffer(dialog, config->stream.buffer_sec, true);
}

intptr_t dlg_Config(rzpWindow* dialog, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    switch (message) {
    case WM_INITDIALOG: {
        // The lparam is the settings object given to qoDialog_box. It is kept as user data so that
        // WM_COMMAND can reach it. With a null object the controls are filled but show nothing,
        // and only Cancel does anything.
        auto* config = reinterpret_cast<rzDeviceConfig*>(lparam);
        rzp_dlg_set_user(dialog, config);
        local_apply_dialog(dialog);
        ConfigDialog_Fill(dialog);
        if (config) ConfigDialog_Show(dialog, config);
        qoDialog_fit_center(dialog);
        return 1;
    }
    case WM_COMMAND: {
        auto* config = static_cast<rzDeviceConfig*>(rzp_dlg_get_user(dialog));
        const int id = command_of(wparam);
        // Default resets the object itself at once and shows the result; it does not wait for OK.
        if (id == k_default && config) {
            config->reset_all();
            ConfigDialog_Show(dialog, config);
        } else if (id == IDOK && config) {
            ConfigDialog_Read(dialog, config);
            // When the check fails, the dialog stays open, but the object already holds the values
            // that were read.
            if (dlg_Config_Check(dialog, config)) rzp_dlg_end(dialog, 1);
        } else if (id == IDCANCEL) {
            rzp_dlg_end(dialog, 0);
        }
        return 1;
    }
    default:
        return 0;
    }
}

intptr_t dlg_PcmVolume(rzpWindow* dialog, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    switch (message) {
    case WM_INITDIALOG: {
        // The lparam is a float* rate. It is shown with two decimals, or as 1.00 when it is null.
        auto* rate = reinterpret_cast<float*>(lparam);
        rzp_dlg_set_user(dialog, rate);
        local_apply_dialog(dialog);
        char text[64];
        std::snprintf(text, sizeof text, "%0.2f", rate ? static_cast<double>(*rate) : 1.0);
        set_ascii(dialog, k_volume, text);
        qoDialog_fit_center(dialog);
        return 1;
    }
    case WM_COMMAND: {
        auto* rate = static_cast<float*>(rzp_dlg_get_user(dialog));
        const int id = command_of(wparam);
        if (id == IDOK) {
            // Any number is taken; a text that is none leaves the rate as it was.
            double v = 0;
            if (rate && Dialog_ReadNumber(dialog, k_volume, &v)) *rate = static_cast<float>(v);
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

intptr_t dlg_Message(rzpWindow* dialog, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    switch (message) {
    case WM_INITDIALOG: {
        // Either field may be null, and the template's own text then stays.
        const auto* m = reinterpret_cast<const DialogMessage*>(lparam);
        if (m && m->text) rzp_window_set_text(rzp_dlg_item(dialog, k_text), m->text);
        if (m && m->caption) rzp_window_set_text(dialog, m->caption);
        qoDialog_fit_center(dialog);
        return 1;
    }
    case WM_COMMAND:
        // Only OK ends this box; it has no Cancel case.
        if (command_of(wparam) == IDOK) rzp_dlg_end(dialog, 1);
        return 1;
    default:
        return 0;
    }
}

void Dialog_About(rzpWindow* window) {
    qoDialog_box(window, "DLG_ABOUT", dlg_About, 0);
}

void Dialog_Config(rzpWindow* window) {
    // The settings object is made once, on first use, and kept in g_noise.config, starting at
    // 44100 Hz, 2 channels and a 0.03 second buffer. With nothrow, a failed allocation makes the
    // command do nothing.
    if (!g_noise.config) g_noise.config = new (std::nothrow) rzDeviceConfig(g_noise.temp, 44100, 2, 0.03f);
    rzDeviceConfig* config = g_noise.config;
    if (!config) return;
    // The settings are reloaded from storage each time, so the dialog shows the saved values. The
    // stream settings are copied before the dialog so they can be brought back if the new ones
    // fail to start.
    config->load_all();
    const rzConfig_Stream before = config->stream;
    Sound_Stop(true);
    // Any result other than OK returns before anything is saved or the stream restarts.
    if (qoDialog_box(window, "DLG_CONFIG", dlg_Config, reinterpret_cast<intptr_t>(config)) != 1) return;
    // A failed save is reported, but the stream is still restarted with the new settings.
    if (!config->save_all()) local_message_box(window, u"Save Config.", u"Error", qoMB_ICONERROR);
    rezonawinPlayer* player = g_noise.player;
    if (!player) return;
    // On a stop timeout the command returns without starting the stream, and the new settings are
    // already saved.
    if (!player->stop_and_wait(0.1f, 10, 3.0f)) {
        local_message_box(window, u"stream stop timeout.", u"error", qoMB_ICONWARNING);
        return;
    }
    Sound_ReadyTone();
    const rzConfig_Stream& s = config->stream;
    if (player->start_stream(s.ch_num, s.sps, s.buffer_sec)) return;
    local_message_box(window, u"stream start.", u"error", qoMB_ICONWARNING);
    // Settings the device will not take would fail again at the next start: the ones that ran
    // come back, are kept, and run again.
    config->stream = before;
    config->save_all();
    // The stop result is ignored here. If the earlier settings do not start either, no tone is
    // readied and no further message is shown.
    player->stop_and_wait(0.1f, 10, 3.0f);
    if (player->start_stream(before.ch_num, before.sps, before.buffer_sec)) Sound_ReadyTone();
}

void Dialog_PcmVolume(rzpWindow* window) {
    float rate = 1.0f;
    Sound_Stop(true);
    // The rate starts at 1.0 and reaches the sound only on OK. For example, typing 0.5 calls
    // Sound_ScaleVolume(0.5), and then the main window is redrawn.
    if (qoDialog_box(window, "DLG_PCM_VOLUME", dlg_PcmVolume, reinterpret_cast<intptr_t>(&rate)) != 1) return;
    Sound_ScaleVolume(rate);
    Sound_ReadyTone();
    if (window) rzpAppWindow_invalidate(window);
}
