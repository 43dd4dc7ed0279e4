// The effector panel: the floating panel that lists the song's delays (rows 1 to 4) and
// overdrives (rows 5 and 6) with their main settings, switches each one on or off and opens
// their dialogs; its place and visibility are kept in "effector.status". Main thread only.
#pragma once

#include <cstdint>

#include "framework/ui/dxdraw.h"

class qoFile2;

constexpr float if_Effector_width = 272, if_Effector_height = 152;
constexpr int if_Effector_delay_rows = 4, if_Effector_overdrive_rows = 2;

// Reads "effector.status" of the folder (the settings folder when null): a missing, short or
// unplaceable file gives (252, 368), hidden. The panel joins the floating panels.
bool if_Effector_Init(qoFile2* temp);
bool if_Effector_Save();
// The name the main window's close handler calls.
inline bool if_Effector_SaveStatus() {
    return if_Effector_Save();
}
void if_Effector_SetRect(const qoFRect* client);
void if_Effector_Move(float x, float y);
qoFRect if_Effector_GetRect();
void if_Effector_GetPosition(float* x, float* y);
uint32_t if_Effector_GetFlags();
bool if_Effector_IsVisible();
void if_Effector_Toggle();
void if_Effector_Raise();
// The row under the point becomes the hovered one (0 none); each frame starts with (0, 0).
void if_Effector_HitItem(float x, float y);
int if_Effector_GetHoveredRow();
// The row whose text or switch holds the point of the visible panel, 0 none.
int if_Effector_RowAt(float x, float y);
int if_Effector_SwitchRowAt(float x, float y);
// The dialog of the row under the point: its delay or overdrive, or a new one when the row's
// slot is empty; then the key and mouse state is cleared. False when no row is there.
bool if_Effector_Click(float x, float y);
// The played flag of the effect whose switch is under the point is inverted, the new value
// going out; false when the slot holds no effect, or while a song plays (the audio thread
// reads the flag).
bool if_Effector_HitSwitch(float x, float y, bool* state);
void if_Effector_PaintSwitch(float x, float y, bool state);
// On the close box of the visible panel: hides it.
bool if_Effector_HitClose(float x, float y);
void if_Effector_Put();
// The dispatcher's hit test and drag of the panel (rows, switches painted, a move, the close
// box).
bool if_Effector_Action(float x, float y);
// A move called off: the panel goes back where it was pressed.
void if_Effector_CancelGesture();
