// Files dropped on a window arrive at its sink as WM_DROPFILES, wparam the drop (an rzpDrop*),
// valid while the sink runs. Paths longer than 259 units are left out; a drop with no path
// left sends nothing. A drop that comes while a modal loop runs waits until the last one closes.
#pragma once

#include <cstdint>

#include "framework/platform/qt/window_handle.h"

struct rzpDrop;

// Lets the window take drops of files (or stops it).
bool rzp_drop_accept(rzpWindow* window, bool on);
int rzp_drop_count(rzpDrop* drop);
// The path by index (at most size - 1 units, terminated); units copied, -1 outside the drop.
int rzp_drop_get_path(rzpDrop* drop, int index, char16_t* out, int size);
// The program is done with the drop (the platform frees it when the sink returns in any case).
void rzp_drop_finish(rzpDrop* drop);
// As if the user dropped these local paths on the window: the same road as a real drop.
bool rzp_drop_simulate(rzpWindow* window, const char16_t* const* paths, int count);
