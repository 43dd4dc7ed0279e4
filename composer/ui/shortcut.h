// The composer's keyboard and wheel: the Ctrl shortcuts (undo, redo, save, select all, copy,
// paste, cut; not while a song plays), the time view stepped with Left and Right, the tabs on
// F1 to F3, the keyboard roll stepped with Up and Down, and the wheel (Ctrl zooms, Shift
// scrolls the time view, alone it scrolls the vertical bars). Run once a frame before the
// mouse; a change it reports is redrawn and the mouse is not handled in that frame. Main
// thread only.
#pragma once

#include "framework/platform/qt/window_handle.h"

bool if_Shortcut_Proc(rzpWindow* window);
