// The copier panel: the floating panel of nine boxes that choose which kinds of events the
// clipboard copies and pastes, with its place and visibility kept in "copier.status" (the boxes
// are all ticked at every start). Main thread only.
#pragma once

#include <cstdint>

#include "framework/ui/dxdraw.h"

class qoFile2;

constexpr float if_Copier_width = 120, if_Copier_height = 140;
constexpr int if_Copier_boxes = 9;

// Reads "copier.status" of the folder (the settings folder when null): a missing, short or
// unplaceable file gives (496, 240), hidden. Every box is ticked whatever was read; the panel
// joins the floating panels.
bool if_Copier_Init(qoFile2* temp);
bool if_Copier_Save();
// The name the main window's close handler calls.
inline bool if_Copier_SaveStatus() {
    return if_Copier_Save();
}
void if_Copier_SetRect(const qoFRect* client);
void if_Copier_Move(float x, float y);
qoFRect if_Copier_GetRect();
void if_Copier_GetPosition(float* x, float* y);
uint32_t if_Copier_GetFlags();
bool if_Copier_IsVisible();
void if_Copier_Toggle();
void if_Copier_Raise();
void if_Copier_CheckAll();
// 16 bytes by event kind: 1 for the kinds of the ticked boxes. Valid until the next call.
const uint8_t* if_Copier_GetKindMask();
// The box under the point of the visible panel is toggled; its new state (1 ticked) goes out.
bool if_Copier_HitBox(float x, float y, int* state);
// The box under the point of the visible panel is set to the state.
bool if_Copier_PaintBox(float x, float y, int state);
// On the close box of the visible panel: hides it.
bool if_Copier_HitClose(float x, float y);
void if_Copier_Put();
// The dispatcher's hit test and drag of the panel (boxes painted, a move, the close box).
bool if_Copier_Action(float x, float y);
// A move called off: the panel goes back where it was pressed.
void if_Copier_CancelGesture();
