// The interface core: what binds the composer's view modules into one screen. It initialises
// them in a fixed order, lays every module out from the client rectangle, runs one frame per
// window message (input, layout, mouse, and a whole redraw in a fixed order when anything
// changed), owns the five scroll bars the modules share and the lock that keeps frames from
// overlapping, and releases them at exit. Main thread only, but for the lock and the pending
// time offset.
#pragma once

#include <cstdint>

#include "framework/platform/qt/window_handle.h"
#include "framework/ui/scroll.h"

class qoFile2;
class qoPalette;

// The shared bars, bound to "tables.png" (surface 52).
extern qoScroll scrl_time;     // horizontal, below the time area
extern qoScroll scrl_woice_h;  // horizontal, below the voice field
extern qoScroll scrl_woice;    // vertical, 16 dots per voice
extern qoScroll scrl_unit;     // vertical, 16 dots per unit
extern qoScroll scrl_keyboard; // vertical, 88 rows of 16 dots

// The surfaces the interface draws from, as start-up loads them.
constexpr int if_surface_fields = 3;
constexpr int if_surface_menus = 4;
constexpr int if_surface_dialogs = 22;
constexpr int if_surface_tables = 52;

// Areas of the screen every module agrees on.
constexpr float if_left_column = 144.0f; // names and keys left of the time area
constexpr float if_top_bar = 48.0f;
constexpr float if_bar_side = 16.0f; // scroll bars and the unit strip
constexpr float if_value_track = 144.0f;
constexpr float if_narrowest = 296.0f; // below this client width the value track hides

bool if_Interface_Initialize(rzpWindow* window, const qoPalette* palette, qoFile2* temp);
// One frame: input, layout, mouse; a redraw when anything changed or redraw is asked.
void if_Interface_Proc(rzpWindow* window, bool redraw);
// The layout pass: every module placed from the client rectangle.
void if_Interface_SetRects(float left, float top, float right, float bottom);
// Waits for a running frame; after it frames do nothing.
void if_Interface_Release();
// The window lost the focus: the gesture the mouse had half done is called off (its release
// goes to another window) and the keys and buttons held are forgotten. The window is asked to
// redraw; no frame runs here, since a modal box opened inside a frame also takes the focus.
void if_Interface_Deactivate(rzpWindow* window);
bool if_Interface_IsInitialized();
// The last mouse position the window saw, in client dots.
void if_GetCursorClient(rzpWindow* window, float* x, float* y);
// A handler asks for the window to be drawn: a frame that is running draws at its end, else the
// window is invalidated and its next paint draws. Handlers never run a frame themselves: a
// nested frame would read the input again and take the running frame's press edges.
void if_Interface_AskRedraw();
// Every view back to its start: scroll offsets 0, the roll centred on its default row.
void if_Interface_ResetScrolls();
// Frames drawn since initialisation.
int if_Interface_FrameCount();

// Any thread: the time offset the next frame applies before it reads input (the stream's play
// position follows playback this way; no other thread touches a bar). The latest one wins.
void if_Interface_PostTimeOffset(int32_t offset);
// Any thread: the interface lock, taken with a try as a frame takes it (re-entrant for the
// thread that holds it).
bool if_Interface_TryLock();
void if_Interface_Unlock();

// A palette word (bytes red, green, blue, alpha: R + G·2^8 + B·2^16 + A·2^24) as the drawer's
// 0xAARRGGBB.
uint32_t if_PaletteToArgb(uint32_t rgba);
// Entry index of the palette as 0xAARRGGBB; false when the palette has no such entry.
bool if_GetColour(const qoPalette* palette, int index, uint32_t* argb);
