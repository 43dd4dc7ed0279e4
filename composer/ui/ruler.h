// The time axis the units view, the keyboard roll, the value track and the range bars share:
// the time area, the horizontal scroll bar's total and steps, zoom (dots per beat) and grid
// (divisions per beat), the conversions between x and clocks, the ruler with its beat and
// measure lines through the area, and the gathers that copy the events a view draws into one
// private list of at most 1000 records. Main thread only.
#pragma once

#include <cstdint>

#include "framework/ui/dxdraw.h"

class qoPalette;
struct rznaEvent;

constexpr int if_Ruler_gather_max = 1000;

void if_Ruler_SetRect(const qoFRect* client);
qoFRect if_Ruler_GetRect();
bool if_Ruler_Init(int beat_width, int divisions, const qoPalette* palette);
void if_Ruler_Release();
// 0 keeps the value. A new beat width keeps the song position at the left edge.
void if_Ruler_SetZoom(int beat_width, int divisions);
int if_Ruler_GetBeatWidth();
int if_Ruler_GetDivisions();
// Beat width / divisions, at least 1.
int if_Ruler_GetGridWidth();
int if_Ruler_GetHoveredBeat();
void if_Ruler_DrawBack();
void if_Ruler_Draw();
// Once a frame: the scroll bar's total and steps; true when the pointer is over the area while
// nothing plays (the hovered beat follows it).
bool if_Ruler_Update(float x, float y);
// The value of the unit's kind in force at the clock under x.
int32_t if_Ruler_GetEventValue(float x, int unit, int kind);

// Conversions; every division truncates toward zero. Song x counts from the song's start.
int32_t if_Ruler_SongXOfClient(float x);
int32_t if_Ruler_ClockOfSongX(int32_t song_x);
// Computed in 64 bits and saturated: clocks come from files.
int32_t if_Ruler_SongXOfClock(int64_t clock);
// [start, end) of the clocks in view.
void if_Ruler_GetVisibleClocks(int32_t* start, int32_t* end);

// The visible events of one unit (and kind, or the notes: kinds on and key), as count records
// one after another from *first (an array in clock order, not a chain). The list stays busy
// until if_Ruler_ReleaseGather; a gather while it is busy answers 0 and leaves *first null.
int if_Ruler_GatherEvents(int unit, int kind, const rznaEvent** first);
int if_Ruler_GatherUnitEvents(int unit, const rznaEvent** first);
int if_Ruler_GatherNotes(int unit, const rznaEvent** first);
void if_Ruler_ReleaseGather();

// The gathers walk the whole event chain instead of the per-unit index: the reference the
// tests hold the index against.
void if_Ruler_SetLiteral(bool literal);
// Tests: 1 plays, 0 does not, -1 asks the player.
void if_Ruler_SetPlayingOverride(int playing);
