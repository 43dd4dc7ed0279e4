// The main window's small modal dialogs (about, stream settings, volume rate of the current
// sound, a message) and the settings commands that run them.
#pragma once

#include <cstdint>

#include "framework/platform/qt/window_handle.h"

class rzDeviceConfig;

// The procedures, run through qoDialog_box. dlg_Config takes the settings object,
// dlg_PcmVolume a float* rate, dlg_Message a DialogMessage*.
intptr_t dlg_About(rzpWindow* dialog, uint32_t message, uintptr_t wparam, intptr_t lparam);
intptr_t dlg_Config(rzpWindow* dialog, uint32_t message, uintptr_t wparam, intptr_t lparam);
intptr_t dlg_PcmVolume(rzpWindow* dialog, uint32_t message, uintptr_t wparam, intptr_t lparam);
intptr_t dlg_Message(rzpWindow* dialog, uint32_t message, uintptr_t wparam, intptr_t lparam);

struct DialogMessage {
    const char16_t* text;
    const char16_t* caption;
};

void ConfigDialog_Fill(rzpWindow* dialog);
void ConfigDialog_Show(rzpWindow* dialog, const rzDeviceConfig* config);
// Resets the settings first, so what the dialog does not show goes back to its default.
void ConfigDialog_Read(rzpWindow* dialog, rzDeviceConfig* config);
// False, after telling the user, when the buffer is outside 0.01 .. 1.00 seconds.
bool dlg_Config_Check(rzpWindow* dialog, const rzDeviceConfig* config);

// A number typed into an edit, read by qoWide_read_double; false, with out untouched, when the
// text does not start with one ("nan" and "inf" are not numbers).
bool Dialog_ReadNumber(rzpWindow* dialog, int id, double* out);

// The About command.
void Dialog_About(rzpWindow* window);
