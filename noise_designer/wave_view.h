// The wave view: it fills the main window, drawing the current sound from the sheet
// "parts.png" on surface 2 and taking the mouse. A frame runs when the window procedure calls
// WaveView_Paint; it draws when the mouse handling changed something or the caller forces it.
#pragma once

#include "framework/platform/qt/window_handle.h"

class qoFile2;

// Binds the scroll bar to the drawer and takes the zoom from the temp folder; true.
bool WaveView_Init(rzpWindow* window, qoFile2* temp);
void WaveView_Release();
void WaveView_Paint(rzpWindow* window, bool force);
// Frames drawn since start-up (every frame that drew, forced or not).
int WaveView_FrameCount();
