// The selection bar: the strip under the ruler that shows and keeps the selected clock range
// the edit commands and the edit popup act on. Main thread only.
#pragma once

#include <cstdint>

#include "framework/ui/dxdraw.h"

class qoPalette;

bool if_Selection_Initialize(const qoPalette* palette);
void if_Selection_Reset();
// The name the project commands call when the views are reset.
inline void if_Selection_Clear() {
    if_Selection_Reset();
}
void if_Selection_SetRect(const qoFRect* client);
qoFRect if_Selection_GetRect();
void if_Selection_Get(int32_t* start, int32_t* end);
void if_Selection_GetMeasBeatClock(int32_t* start_meas, int32_t* start_beat, int32_t* start_clock,
                                   int32_t* end_meas, int32_t* end_beat, int32_t* end_clock);
// Stored in order: start = min(a, b), end = max(a, b).
void if_Selection_Set(int32_t a, int32_t b);
void if_Selection_SelectAll();
void if_Selection_Put();
