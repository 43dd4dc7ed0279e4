// The scale panel of the top bar: the zoom (dots per beat) and grid division (divisions per
// beat) of the time axis, shown as two marks with a button beside each that opens its list
// popup; kept in "scales.bin" (i32 division index, i32 zoom index). And those two popups, the
// division list and the zoom list, which open under the pressed button and choose on the
// button's release. Main thread only.
#pragma once

#include "framework/ui/dxdraw.h"

class qoFile2;

constexpr int if_Scale_divisions = 10, if_Scale_zooms = 4;
constexpr int if_Scale_default_division = 3, if_Scale_default_zoom = 1;
constexpr int if_Scale_division_table[if_Scale_divisions] = {1, 2, 3, 4, 6, 8, 12, 16, 24, 48};
constexpr int if_Scale_zoom_table[if_Scale_zooms] = {24, 48, 96, 192};

void if_Scale_SetFolder(qoFile2* temp);
// Reads "scales.bin" (the division index, and when that was read the zoom index; an index
// outside its table takes its default) and applies both to the time axis. False when the file
// could not be read whole.
bool if_Scale_Load();
// False when the file cannot be opened or the save does not complete; the old file stays.
bool if_Scale_Save();
void if_Scale_SetRect(const qoFRect* client);
void if_Scale_GetPosition(float* x, float* y);
void if_Scale_Put();
bool if_Scale_IsHitZoom(float x, float y);
bool if_Scale_IsHitDivide(float x, float y);
// A negative index changes nothing; so does one past the table.
void if_Scale_SetDivideIndex(int index);
void if_Scale_SetZoomIndex(int index);
int if_Scale_GetDivideIndex();
int if_Scale_GetZoomIndex();
// One step in (more dots per beat) or out, stopping at the table's ends.
void if_Scale_StepZoom(bool in);

constexpr float if_ListMenu_width = 56, if_ListMenu_height = 180;
constexpr float if_ZoomPopup_width = 56, if_ZoomPopup_height = 84;

void if_ListMenu_Open();
void if_ListMenu_Close();
void if_ListMenu_Hide();
bool if_ListMenu_IsOpen();
qoFRect if_ListMenu_GetRect();
bool if_ListMenu_IsHit(float x, float y);
// The row under the point, -1 outside the rows (the 20-dot title included); kept as hovered.
int if_ListMenu_HitRow(float x, float y);
int if_ListMenu_GetHovered();
void if_ListMenu_Draw();

void if_ZoomPopup_Open();
void if_ZoomPopup_Reset();
void if_ZoomPopup_Close();
bool if_ZoomPopup_IsOpen();
qoFRect if_ZoomPopup_GetRect();
bool if_ZoomPopup_IsHit(float x, float y);
int if_ZoomPopup_HitRow(float x, float y);
int if_ZoomPopup_GetHovered();
void if_ZoomPopup_Put();

// The dispatcher's hit tests: the division list (state 5), the zoom list (6) and a left press
// on the scale panel's buttons (28).
bool if_Mouse_ListMenu(float x, float y);
bool if_Mouse_ZoomPopup(float x, float y);
bool if_Mouse_ScaleButtons(float x, float y);
