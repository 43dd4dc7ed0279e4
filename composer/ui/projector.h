// The projector panel: the floating panel that shows the song's beats per measure, tempo and
// measure count under the project's name, with a button that opens the project's properties;
// its place and visibility are kept in "projector.status". And the name label: the project's
// name rendered into glyph surface 2, which the panel puts. Main thread only.
#pragma once

#include <cstdint>

#include "framework/ui/dxdraw.h"

class qoFile2;

constexpr float if_Projector_width = 208, if_Projector_height = 116;

// Reads "projector.status" of the folder (the settings folder when null): a missing, short or
// unplaceable file gives (252, 240), hidden. The panel joins the floating panels.
bool if_Projector_Initialize(qoFile2* temp);
bool if_Projector_Save();
// The name the main window's close handler calls.
inline bool if_Projector_SaveStatus() {
    return if_Projector_Save();
}
void if_Projector_Move(float x, float y);
void if_Projector_GetPosition(float* x, float* y);
void if_Projector_SetRect(const qoFRect* client);
qoFRect if_Projector_GetRect();
uint32_t if_Projector_GetFlags();
// On the close box of the visible panel: hides it.
bool if_Projector_IsHitClose(float x, float y);
// Strictly inside the properties button of the visible panel: the properties dialog, then the
// key and mouse state is cleared (the dialog took the button's release).
bool if_Projector_ClickOption(float x, float y);
bool if_Projector_IsVisible();
void if_Projector_Toggle();
void if_Projector_Raise();
void if_Projector_Put();
// The dispatcher's hit test and drag of the panel (press, move, close box).
bool if_Projector_Action(float x, float y);
// A move called off: the panel goes back where it was pressed.
void if_Projector_CancelGesture();

// The song's name, or "-REZONA KALIDOR-" without one, rendered anew into the name label's
// surface; a face given changes the surface's font first.
void if_NameLabel_Redraw(const char16_t* face);
// The name the project commands call after the song's name may have changed.
inline void if_Projector_RedrawName() {
    if_NameLabel_Redraw(nullptr);
}
