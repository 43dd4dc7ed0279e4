// The voice editor's own modal dialogs, About and Config, and the command that applies new
// device settings: the stream restarted at the new quality with the voice prepared at its rate,
// the MIDI key options and the MIDI input device.
#pragma once

#include <cstdint>

#include "framework/platform/qt/window_handle.h"

class rzDeviceConfig;

// The procedures, run through qoDialog_box; dlg_Config takes the settings object.
intptr_t dlg_About(rzpWindow* dialog, uint32_t message, uintptr_t wparam, intptr_t lparam);
intptr_t dlg_Config(rzpWindow* dialog, uint32_t message, uintptr_t wparam, intptr_t lparam);

// Fills the channel, rate and MIDI input lists (without ports: the stored name alone, disabled).
void dlg_Config_MidiDevices(rzpWindow* dialog, const rzDeviceConfig* config);
// Shows the settings: the stored device, or the first when it is gone.
void dlg_Config_Set(rzpWindow* dialog, const rzDeviceConfig* config);
// Resets the settings first, so what the dialog does not show goes back to its default.
bool dlg_Config_Read(rzpWindow* dialog, rzDeviceConfig* config);
// False, after telling the user, when the buffer is outside 0.01 .. 1.00 seconds.
bool dlg_Config_Check(rzpWindow* dialog, const rzDeviceConfig* config);

void Dialog_About(rzpWindow* window);
// False when cancelled or when a step failed (told in a box). A stream that will not start with
// the new settings gets the ones that ran back, saved and started again.
bool Dialog_Config(rzpWindow* window);
