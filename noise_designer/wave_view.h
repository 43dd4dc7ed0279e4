// The wave view: it fills the main window, drawing the current sound from the sheet
// "parts.png" on surface 2 as columns of bars at one of six zoom levels, with a scroll bar, a
// zoom popup, a right-drag selection and play while the left button is held. A frame runs when
// the window procedure calls WaveView_Paint; it draws when the mouse handling changed something
// or the caller forces it. Main thread only.
#pragma once

#include <cstdint>

#include "framework/platform/qt/window_handle.h"

class qoFile2;
class qoScroll;
struct qoFRect;

// Binds the scroll bar to the drawer and takes the zoom from the temp folder; true.
bool WaveView_Init(rzpWindow* window, qoFile2* temp);
void WaveView_Release();
void WaveView_Paint(rzpWindow* window, bool force);
// The frame after the input update: a client of that size, the cursor at (x, y).
void WaveView_Frame(float width, float height, float x, float y, bool force);
// Frames drawn since start-up (every frame that drew, forced or not).
int WaveView_FrameCount();

// Zoom: index 0..5 (80, 40, 20, 10, 5 and 1 frames per column), kept in "zoom.bin".
void WaveView_SetZoom(int index);
void WaveView_StepZoom(bool finer);
int WaveView_GetZoomIndex();
int WaveView_GetFramesPerColumn();
// The left edge keeps its frame.
void WaveView_ApplyZoom(int fpc);
bool WaveView_LoadZoom();
bool WaveView_SaveZoom();
void WaveView_InitZoom();

// The ordered selection; false when it is empty.
bool WaveView_GetSelection(int* start, int* end);
void WaveView_ResetMouse();
void WaveView_ResetScroll();

// Inside the frame.
bool WaveView_OnMouse(float x, float y);
bool WaveView_OnPopup(float x, float y);
bool WaveView_OnZoomButton(float x, float y);
bool WaveView_OnWave(float x, float y);
bool WaveView_OnWavePress(float x, float y);
bool WaveView_OnPlayWhole();
bool WaveView_OnPlaySelection();
bool WaveView_OnSelectDrag(float x, float y);
void WaveView_AutoScroll(float left, float right, float x, qoScroll* bar);
void WaveView_LayoutWave(const qoFRect* client);
void WaveView_LayoutZoom(const qoFRect* client);
void WaveView_LayoutPanel(const qoFRect* client);
void WaveView_LayoutBar(const qoFRect* client);
void WaveView_PutBar();
void WaveView_PutZoom();
void WaveView_PutPanel();
void WaveView_PutWave();
void WaveView_PutWave8(const uint8_t* samples, int channels, int64_t first, int64_t end);
void WaveView_PutWave16(const uint8_t* samples, int channels, int64_t first, int64_t end);
void WaveView_PutPosition(float cursor_x);
void WaveView_PutPopup();
bool WaveView_PopupContains(float x, float y);
int WaveView_PopupItemAt(float y);
bool WaveView_ZoomButtonContains(float x, float y);
bool WaveView_WaveContains(float x, float y);
bool WaveView_SelectionContains(float x);
void WaveView_OpenPopup();
void WaveView_ClosePopup();
void WaveView_SetSelectionStart(float x);
void WaveView_SetSelectionEnd(float x);
void WaveView_GetWaveRect(qoFRect* out);
void WaveView_GetZoomBox(qoFRect* out);
// The cursor in client coordinates: where the last mouse event was.
void if_GetCursorClient(rzpWindow* window, int* x, int* y);

// For the tests: the scroll bar, the mouse handler (0 none, 1 popup, 2 zoom button, 3 wave
// area, 4 scroll bar), the wave sub-state (0 idle, 1 playing the sound, 2 playing the
// selection, 3 selecting), the popup and its highlighted row, the raw selection as dragged.
qoScroll* WaveView_GetScroll();
int WaveView_GetHandler();
int WaveView_GetWaveState();
bool WaveView_IsPopupOpen();
int WaveView_GetPopupRow();
void WaveView_GetPopupPosition(float* x, float* y);
void WaveView_GetRawSelection(int* start, int* end);
// The current sound's frames (0 without samples).
int64_t WaveView_SoundFrames();
