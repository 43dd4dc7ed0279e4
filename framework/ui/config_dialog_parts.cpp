/*
 * Checks a dialog's buffer seconds, and fills and selects the MIDI port combo box. The fill and
 * the selection are separate calls: a caller fills the list first, then selects the stored name in
 * it, which falls back to the first item.
 */
#include "framework/ui/config_dialog_parts.h"

#include "framework/base/message_presenter.h"
#include "framework/base/text.h"
#include "framework/platform/qt/dialog_kit.h"
#include "framework/ui/device_config.h"
#include "framework/ui/midi_in.h"
#include "framework/ui/words.h"

namespace {

constexpr int k_max_ports = 64;

} // namespace

const char16_t Config_k_buffer_message[] = u"Sound Buffer :\r\nmin 0.01sec / max 1.00sec";

bool Config_BufferInRange(float seconds) {
    return seconds >= 0.01f && seconds <= 1.00f;
}

bool Config_CheckBuffer(rzpWindow* dialog, float seconds, bool translated) {
    if (Config_BufferInRange(seconds)) return true;
    if (translated)
        local_message_box(dialog, Config_k_buffer_message, u"error", qoMB_OK);
    else
        message_box(dialog, Config_k_buffer_message, u"error", qoMB_OK);
    return false;
}

int Config_MidiListFill(rzpWindow* combo, rzpMidiInBackend* backend, const char16_t* stored) {
    // Names go into a local table of 64 rows. The loop stops at the table's end even when the
    // answered count is larger.
    char16_t names[k_max_ports][MIDI_IN_NAME_UNITS + 1];
    const int count = midi_in_port_names(backend, names, k_max_ports);
    for (int i = 0; i < count && i < k_max_ports; ++i)
        rzp_combo_add(combo, names[i]);
    if (count > 0) return count;
    // With no ports, the stored name is still shown so the choice is not lost. The disabled box
    // keeps it from being changed.
    if (stored && stored[0]) rzp_combo_add(combo, stored);
    rzp_window_enable(combo, false);
    return 0;
}

void Config_ComboSelectText(rzpWindow* combo, const char16_t* text) {
    const int count = rzp_combo_count(combo);
    for (int i = 0; text && text[0] && i < count; ++i) {
        char16_t item[rzConfig_NAME_UNITS] = {};
        if (rzp_combo_get_text(combo, i, item, rzConfig_NAME_UNITS) >= 0 && !qoWide_differs(item, text)) {
            rzp_combo_select(combo, i);
            return;
        }
    }
    rzp_combo_select(combo, 0);
}
