// Sprite digits, tiles and the splash: numbers drawn with the 8 × 8 digit cells of the
// program's main sheet, bars filled by repeating a cell, and the logo shown while a program
// starts. One drawer and one sheet are bound for the whole program.
#pragma once

#include <cstdint>

#include "framework/platform/qt/window_handle.h"
#include "framework/ui/dxdraw.h"

void digits_bind(qowDxDraw* drawer, int surface);

// w = flags & 0xF positions, right-aligned from x; the value limited to ±(10^w − 1).
void digits_put_int_clip(float x, float y, int value, int flags, const qoFRect* clip);
void digits_put_int(float x, float y, int value, int flags);
// One digit, the point and five decimals.
void digits_put_fixed5(float x, float y, float value, const qoFRect* clip);
// The integer part with as many digits as it has, then the point and the decimals; answers
// the x after the last cell.
float digits_put_float(float x, float y, float value, int decimals);
float digits_put_float_width(float x, float y, float value, int width, int decimals);

// Repeats the cells across the rectangle from its left (down from its top), clipped to it;
// the horizontal form answers the number of the cell that would come next.
int tile_put_horizontal(const qoFRect* rect, const qoFRect* cells, int count, int offset, int surface);
void tile_put_vertical(const qoFRect* rect, const qoFRect* cells, int count, int offset, int surface);

// Loads "logo.png" of the "img" folder at the own scale, fills the client area black and
// presents the logo centred in it at once. The client size is the window's, or the drawer's
// target's without one.
bool splash_put_logo(rzpWindow* window, qowDxDraw* drawer, int surface, float scale);
// Milliseconds since the last splash by the framework's clock.
uint64_t splash_elapsed_ms();
// Sleeps what is left of the given time since the splash.
void splash_wait(uint32_t ms);
