// Stand-ins for the composer's modules that are still to come: each .cpp of this folder holds
// one module's functions under the names the start-up and the commands call, doing the least
// that keeps the program whole, and goes when that module lands. Inits and saves answer true.
// Each call is recorded by name (the tests see that a command reached its action).
#pragma once

#include <cstdint>

#include "framework/platform/qt/window_handle.h"

class qoFile2;
class qoPalette;
class rznaService;

// The name of the last stand-in called, and how many were called since the last reset.
const char* ComposerStub_LastCall();
int ComposerStub_CallCount();
void ComposerStub_Reset();
void ComposerStub_Record(const char* name);

// interface_stub.cpp - the interface core and frame: a frame fills the client with the
// colour table's entry 102.
bool if_Interface_Init(rzpWindow* window, const qoPalette* palette, qoFile2* temp);
void if_Interface_Release();
void if_Interface_Proc(rzpWindow* window, bool redraw);
void if_Interface_ResetScrolls();
int if_Interface_FrameCount();

// tabs_stub.cpp - the view tabs: the keyboard-roll tab (2) unless a test sets another.
int if_Tab_GetMode();
void if_Tab_SetMode(int mode);

// player_panel_stub.cpp - the player panel: stopping fades out at once, the unit-mute switch
// is the player's own.
void if_Player_StopPlay();
void if_Player_SetUnitMute(bool on);
bool if_Player_SaveStatus();
void if_PlayRange_Clear();
bool if_Player_OnSampled(void* user, const rznaService* service);

// panels_stub.cpp - the copier, projector and effector panels, the selection and the name
// renders.
bool if_Copier_SaveStatus();
bool if_Projector_SaveStatus();
bool if_Effector_SaveStatus();
void if_Selection_Clear();
void if_Projector_RedrawName();
void if_UnitName_Redraw();
void if_WoiceName_Redraw();

// ruler_stub.cpp - the time axis: every view position reads as the song's start (the view
// at its left edge, unscrolled).
int32_t if_Ruler_GetEventValue(int unit, float x, int kind);

// dialogs_stub.cpp - the composer's dialogs: none opens (a dialog with an answer answers
// "cancelled").
void Dlg_About(rzpWindow* window);
void Dlg_CopyMeas(rzpWindow* window);
void Dlg_Property(rzpWindow* window);
void Dlg_Config(rzpWindow* window);
void Dlg_EventVolume(rzpWindow* window, int mode);
void Dlg_Scope(rzpWindow* window);
bool Dlg_Project(rzpWindow* window);

// unit_dialogs_stub.cpp - the add-unit, unit and voice dialogs, run by their template names
// through the presenter: without a template they answer "cancelled"; a test's presenter may
// fill the request and confirm (answer 1).
struct AddUnitRequest {
    int woice = 0;
    // System code page, up to 32 bytes.
    char name[33] = "unit";
};
bool Dlg_AddUnit(rzpWindow* window, AddUnitRequest* request);
bool Dlg_Unit(rzpWindow* window, int unit);
bool Dlg_Woice(rzpWindow* window, int woice);

// build_stub.cpp - the WAV build: nothing is built.
void Build_Wav(rzpWindow* window);
