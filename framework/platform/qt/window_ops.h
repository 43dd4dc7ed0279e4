// Placement of top-level windows and dialogs. Rectangles are the client area's (the part the
// program draws), in screen coordinates, right and bottom exclusive.
#pragma once

#include "framework/platform/qt/window_handle.h"

struct rzpRect {
    int left, top, right, bottom;
};

enum rzpShowState : int {
    rzpSHOW_HIDDEN = 0,
    rzpSHOW_NORMAL = 1,
    rzpSHOW_MINIMIZED = 2,
    rzpSHOW_MAXIMIZED = 3,
};

// What a window manager's frame adds around a client area on each side (the title bar on top).
struct rzpMargins {
    int left, top, right, bottom;
};

// The top-left corner of the frame of a window whose client area is width x height and whose
// frame adds margins, centred on the frame `on`, then kept on the work area: its right and
// bottom edges first, then its left and top edges, which win, so that its title bar is on it.
void rzp_center_frame(const rzpRect& on, int width, int height, const rzpMargins& margins,
                      const rzpRect& work, int* x, int* y);

// The primary screen's available geometry (without panels and docks).
bool rzp_screen_work_area(rzpRect* out);
bool rzp_window_get_rect(rzpWindow* window, rzpRect* out);
// The rectangle the window has (or will have again) when shown normally.
bool rzp_window_get_normal_rect(rzpWindow* window, rzpRect* out);
// The window's owner or parent window, or null.
rzpWindow* rzp_window_get_parent(rzpWindow* window);
int rzp_window_get_show_state(rzpWindow* window);
bool rzp_window_move(rzpWindow* window, int x, int y);
// Moves a window by its frame: the window manager's frame (title bar and borders) gets its
// top-left corner at (x, y), the client area lying inside it. For a window not yet shown, whose
// frame is not known yet, the window manager itself places the frame there.
bool rzp_window_move_frame(rzpWindow* window, int x, int y);
bool rzp_window_set_rect(rzpWindow* window, const rzpRect* rect);
// Takes the window's size limits, its layout's included, into its size now: a hidden window's
// layout applies them only when it is shown, so its size read before would be one it never has.
bool rzp_window_apply_limits(rzpWindow* window);
// Gives a window the size its layout asks for with the texts it holds now (a window not yet
// shown has a size of no meaning until then), keeping its top-left corner.
bool rzp_window_fit(rzpWindow* window);
// rzpSHOW_NORMAL, rzpSHOW_MAXIMIZED, rzpSHOW_MINIMIZED or rzpSHOW_HIDDEN.
bool rzp_window_set_show_state(rzpWindow* window, int state);
// Whether the platform lets programs place their windows (Wayland does not).
bool rzp_windows_can_move();
// Raises and activates a shown window.
bool rzp_window_raise(rzpWindow* window);
