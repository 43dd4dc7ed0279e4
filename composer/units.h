// The commands that add, configure, move and remove units (tracks). Each first stops playback;
// the current unit and the targets are kept in current.h.
#pragma once

bool Unit_Add();
bool Unit_Config(int index);
bool Unit_Move(int from, int to);
bool Unit_Remove(int index);
