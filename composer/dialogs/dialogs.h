// The composer's modal dialogs and the commands that open them. Each dialog is a template of
// resources/rzkalidor/dialogs run through the presenter with its procedure; the procedures
// take the design's messages (WM_INITDIALOG with the parameter, WM_COMMAND by control number)
// and end with 1 for OK and 0 for Cancel. Every opener but the about and property boxes first
// stops playback and waits, and does nothing more when that fails. Main thread only.
#pragma once

#include <cstdint>

#include "framework/platform/qt/window_handle.h"

// ---- requests ------------------------------------------------------------------------------

struct AddUnitRequest {
    int woice = 0;
    // System code page, up to 32 bytes.
    char name[33] = "unit";
};

struct DelayRequest {
    int time_unit = 0; // 0 beat, 1 measure, 2 second
    float freq = 3.3f;
    float rate = 33.0f; // percent
    int group = 0;
    bool del = false;
};

struct OverdriveRequest {
    float cut = 90.0f; // percent
    float amp = 2.0f;
    int group = 0;
    bool del = false;
};

// The event-volume dialog's modes: the kind each changes.
enum EventVolumeMode : int {
    EVENTVOLUME_TRANSPOSE = 0,
    EVENTVOLUME_VELOCITY = 1,
    EVENTVOLUME_PAN_TIME = 2,
    EVENTVOLUME_PAN_VOLUME = 3,
    EVENTVOLUME_VOLUME = 4,
};

// ---- procedures (run through qoDialog_box) ----------------------------------------------------

intptr_t dlg_About(rzpWindow* dialog, uint32_t message, uintptr_t wparam, intptr_t lparam);
intptr_t dlg_Property(rzpWindow* dialog, uint32_t message, uintptr_t wparam, intptr_t lparam);
intptr_t dlg_Comment(rzpWindow* dialog, uint32_t message, uintptr_t wparam, intptr_t lparam);
// lparam: the unit index.
intptr_t dlg_Unit(rzpWindow* dialog, uint32_t message, uintptr_t wparam, intptr_t lparam);
// lparam: an AddUnitRequest*.
intptr_t dlg_AddUnit(rzpWindow* dialog, uint32_t message, uintptr_t wparam, intptr_t lparam);
// lparam: the voice index.
intptr_t dlg_Woice(rzpWindow* dialog, uint32_t message, uintptr_t wparam, intptr_t lparam);
intptr_t dlg_Project(rzpWindow* dialog, uint32_t message, uintptr_t wparam, intptr_t lparam);
// lparam: a DelayRequest*, an OverdriveRequest*.
intptr_t dlg_Delay(rzpWindow* dialog, uint32_t message, uintptr_t wparam, intptr_t lparam);
intptr_t dlg_OverDrive(rzpWindow* dialog, uint32_t message, uintptr_t wparam, intptr_t lparam);
// lparam: the mode.
intptr_t dlg_EventVolume(rzpWindow* dialog, uint32_t message, uintptr_t wparam, intptr_t lparam);
intptr_t dlg_CopyMeas(rzpWindow* dialog, uint32_t message, uintptr_t wparam, intptr_t lparam);
intptr_t dlg_Scope(rzpWindow* dialog, uint32_t message, uintptr_t wparam, intptr_t lparam);
// lparam: the rzDeviceConfig* the dialog shows and, on OK, fills.
intptr_t dlg_Config(rzpWindow* dialog, uint32_t message, uintptr_t wparam, intptr_t lparam);

// Whether a font family is offered for the names: a name that is not empty and not one of the
// vertical-writing twins, which start with '@'.
bool Config_FontListed(const char16_t* family);

// ---- openers ----------------------------------------------------------------------------------

void Dialog_About(rzpWindow* window);
void Dialog_Property(rzpWindow* window);
// The comment widget's: true when the comment was changed.
bool Dialog_Comment(rzpWindow* window);
// Menus 40043, 40044, 40057, 40058 and the edit popup.
void Dialog_EventVolume(rzpWindow* window, int mode);
void Dialog_CopyMeas(rzpWindow* window);
void Dialog_Scope(rzpWindow* window);
// The effector panel's: index -1 makes a new one. False when the effect could not be added.
bool Dialog_Delay(int index);
bool Dialog_Overdrive(int index);
// Menu 40036: false when cancelled or when the new settings could not be saved or started.
bool Dialog_Config(rzpWindow* window);

// The dialogs of the project, unit and voice commands, which stop playback themselves: true
// when confirmed.
bool Dialog_Project(rzpWindow* window);
bool Dialog_AddUnit(rzpWindow* window, AddUnitRequest* request);
bool Dialog_Unit(rzpWindow* window, int unit);
bool Dialog_Woice(rzpWindow* window, int woice);
