// The history window: every design built in the design window since the start (or the last
// clearing), newest first, each with its name and time, so that the user can hear an earlier
// build again and take it back into the design window. Nothing of it is saved. The list works
// without its window too (the window only shows it). Main thread only.
#pragma once

#include <cstdint>

#include "framework/platform/qt/window_handle.h"

class rznaPulse_Noise;

enum : int {
    IDC_HISTORY_LIST = 1081,
    IDM_HISTORY_CLEAR = 40027,
};

intptr_t dlg_History(rzpWindow* dialog, uint32_t message, uintptr_t wparam, intptr_t lparam);
void History_Init(rzpWindow* dialog);
// Adds a copy of the design at the top unless it is the same as the newest one; true when added.
bool History_Add(const rznaPulse_Noise* design);
void History_Clear(rzpWindow* dialog);
void History_Restore(rzpWindow* dialog);
void History_Play(rzpWindow* dialog);
void History_FitList(rzpWindow* dialog);
bool History_AddColumn(rzpWindow* dialog, bool right_aligned, int width, const char16_t* text);

// For the tests: the window (null once closed), the entries and one entry's design.
rzpWindow* History_GetWindow();
int History_Count();
const rznaPulse_Noise* History_GetDesign(int index);
