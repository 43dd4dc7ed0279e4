// Stand-ins for the composer's modules that are still to come: each .cpp of this folder holds
// one module's functions under the names the start-up and the commands call, doing the least
// that keeps the program whole, and goes when that module lands. Inits and saves answer true.
// Each call is recorded by name (the tests see that a command reached its action).
#pragma once

#include <cstdint>
#include <string>

#include "framework/platform/qt/window_handle.h"
#include "framework/ui/dxdraw.h"
// The modules that landed, for the callers that still reach them through this header.
#include "composer/ui/floating.h"
#include "composer/ui/mouse.h"
#include "composer/ui/name_mouse.h"
#include "composer/ui/player_panel.h"
#include "composer/ui/selection.h"
#include "composer/ui/tab.h"
#include "composer/ui/unit_list.h"
#include "composer/ui/value_track.h"
#include "composer/ui/woice_list.h"

class qoFile2;
class qoPalette;
class rznaService;

// The name of the last stand-in called, and how many were called since the last reset.
const char* ComposerStub_LastCall();
int ComposerStub_CallCount();
void ComposerStub_Reset();
// Only the stand-ins call it: the program's own modules record nothing for tests.
void ComposerStub_Record(const char* name);
// Tells the user that the command they chose is still to come (a box with OK), so that a menu
// item never seems to do nothing.
void ComposerStub_NotYet(rzpWindow* window);
// While tracing, the interface modules' stand-ins that lay out and draw append their names, so
// a test sees the order a frame calls them in.
void ComposerStub_Trace(const char* name);
void ComposerStub_SetTracing(bool on);
const std::string& ComposerStub_TraceText();

// The interface modules still to come, one file each, called where the interface core calls
// them: inits answer true, layouts and draws do nothing, the frame's key and mouse handlers
// report no change.

// mouse_areas_stub.cpp - the areas whose mouse handling comes with their own modules: each
// hit test answers "not taken"; the popups, the voice chooser and the keypad the edits open are
// recorded with their arguments (and answer the choices a test sets).
bool if_Mouse_MeasMenu(float x, float y);
bool if_Mouse_EditMenu(float x, float y);
bool if_Mouse_UnitMenu(float x, float y);
bool if_Mouse_WoiceMenu(float x, float y);
bool if_Mouse_ListMenu(float x, float y);
bool if_Mouse_ZoomPopup(float x, float y);
bool if_Mouse_TuneKeypad(float x, float y);
bool if_Mouse_PanelSwitch(float x, float y);
bool if_Mouse_Comment(float x, float y);
bool if_Mouse_ScaleButtons(float x, float y);
void if_MeasMenu_Open(float x, float y, bool centred);
void if_EditMenu_Open(float x, float y, bool centred);
void if_WoiceChooser_Open(float x, float y);
void if_WoiceChooser_Hover(float x, float y);
// The chosen voice, -1 for none.
int if_WoiceChooser_Close();
void if_GroupPopup_Open(float x, float y);
void if_GroupPopup_Hover(float y);
// The chosen group, -1 for none.
int if_GroupPopup_Close(float y);
void if_TuneKeypad_Open(float x, float y, int unit, int32_t clock);
// What the stand-ins opened, in call order (name, position, and two numbers: the centred flag,
// the answer of a close, or the keypad's unit and clock).
struct StubOpen {
    const char* name;
    float x, y;
    int a, b;
};
int ComposerStub_OpenCount();
const StubOpen* ComposerStub_Open(int index);
void ComposerStub_ResetOpens();
void ComposerStub_SetChoices(int woice, int group);
// Records an open as the stand-ins above do (the popups' stand-ins record theirs here too).
void ComposerStub_RecordOpen(const char* name, float x, float y, int a, int b);

// copier_effector_stub.cpp - the copier and effector panels.
bool if_Copier_Init(qoFile2* temp);
void if_Copier_SetRect(const qoFRect* client);
bool if_Copier_SaveStatus();
bool if_Effector_Init(qoFile2* temp);
void if_Effector_SetRect(const qoFRect* client);
bool if_Effector_SaveStatus();
void if_Effector_HitItem(float x, float y);

// popups_stub.cpp - the measure, edit, unit, voice and list popups and the zoom popup.
void if_MeasMenu_Close();
void if_MeasMenu_SetRect(const qoFRect* client);
void if_MeasMenu_Draw();
void if_EditMenu_Close();
void if_EditMenu_SetRect(const qoFRect* client);
void if_EditMenu_Draw();
void if_UnitMenu_Close();
void if_UnitMenu_SetRect(const qoFRect* client);
void if_UnitMenu_Draw();
// Recorded as "unit menu open" with the unit.
void if_UnitMenu_Open(float x, float y, int unit);
void if_WoiceMenu_Close();
void if_WoiceMenu_SetRect(const qoFRect* client);
void if_WoiceMenu_Draw();
// Recorded as "woice menu visible" (1 or 0) and "woice menu open" with the voice.
void if_WoiceMenu_SetVisible(bool visible);
void if_WoiceMenu_Open(float x, float y, int woice);
void if_ListMenu_Close();
void if_ListMenu_Draw();
void if_ZoomPopup_Reset();
void if_ZoomPopup_Put();

// topbar_stub.cpp - the top bar's widgets and the scale panel.
void if_Scale_SetFolder(qoFile2* temp);
bool if_Scale_Load();
bool if_Scale_Save();
void if_Scale_SetRect(const qoFRect* client);
void if_Scale_Put();
void if_Comment_SetRect(const qoFRect* client);
void if_Comment_Put();
void if_Emblem_SetRect(const qoFRect* client);
void if_Emblem_Put();
void if_PanelSwitch_SetRect(const qoFRect* client);
void if_PanelSwitch_Put();

// projector_stub.cpp - the projector panel and the name label.
bool if_Projector_Initialize(qoFile2* temp);
void if_Projector_SetRect(const qoFRect* client);
bool if_Projector_SaveStatus();
void if_Projector_RedrawName();
void if_NameLabel_Redraw(const char16_t* face);

// group_popup_stub.cpp - the group popup, the voice chooser and the tuning keypad.
void if_TuneKeypad_Reset();
void if_TuneKeypad_SetRect(const qoFRect* client);
void if_TuneKeypad_Put();
void if_WoiceChooser_Reset();
void if_WoiceChooser_Put();
void if_GroupPopup_Reset();
void if_GroupPopup_Put();

// floating_stub.cpp - the keyboard shortcuts.
bool if_Shortcut_Proc(rzpWindow* window);
