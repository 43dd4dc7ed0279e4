// The mouse handlers of the areas that edit the song or its play range: the key column, the
// keyboard roll, the unit rows, the value track, the play range bar and the selection bar. The
// dispatcher calls them from its hit chain while idle (each answers whether it took the
// pointer) and from its drag branch while their drag runs. Main thread only.
#pragma once

#include <cstdint>

bool if_Mouse_Keys(float x, float y);
bool if_Mouse_Roll(float x, float y);
bool if_Mouse_UnitField(float x, float y);
bool if_Mouse_ValueTrack(float x, float y);
bool if_Mouse_PlayRange(float x, float y);
bool if_Mouse_Selection(float x, float y);

// What one mouse edit changes: the events it added, deleted or changed.
typedef int (*MouseEditFn)(void* user, int unit);

// Every mouse edit (and the tuning keypad's enter) runs through here: refused while a song
// plays (-1) or when the unit no longer exists (-2); otherwise the events of the unit over
// [start, end) are saved as an undo step, the edit runs, and the step stays (and the redo
// history goes) only when the edit changed something. Answers the edit's count, or -3 when the
// undo step could not be saved (nothing is changed then).
int if_MouseEdit_Run(int unit, int32_t start, int32_t end, MouseEditFn edit, void* user);
