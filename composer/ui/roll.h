// The keyboard tab: the header plate behind the top bar, the column of 88 piano keys and the
// roll to its right where the units' notes lie as bars on their key rows, scrolled vertically
// by scrl_keyboard and horizontally by the time axis. Main thread only.
#pragma once

#include <cstdint>

#include "framework/ui/dxdraw.h"

class qoPalette;

constexpr int if_Roll_rows = 88;
constexpr int if_Roll_row_height = 16;
constexpr int32_t if_Roll_top_key = 0x8700; // row 0
constexpr int32_t if_Roll_default_y = 632;  // the centre of key 0x6000's row

void if_Plate_SetRect(const qoFRect* client);
qoFRect if_Plate_GetRect();
void if_Plate_Draw();

void if_Keys_SetRect(const qoFRect* client);
qoFRect if_Keys_GetRect();
void if_Keys_Clear();
// Key index 0..87 counted from the lowest key.
void if_Keys_SetPressed(int key_index, bool on);
bool if_Keys_IsPressed(int key_index);
void if_Keys_Draw();

bool if_Roll_Init(const qoPalette* palette);
// Null lays the roll out again from the last client rectangle given.
void if_Roll_SetRect(const qoFRect* client);
qoFRect if_Roll_GetRect();
void if_Roll_CenterDefault();
void if_Roll_ScrollToUnit();
void if_Roll_DrawBack();
void if_Roll_Draw();

// The roll y (row centre, roll coordinates) of a key; 64-bit safe for any value.
int32_t if_Roll_KeyToY(int32_t key);
