// Fonts in dialogs: the families the system can draw at any size, and a control's font. Main
// thread only.
#pragma once

#include "framework/platform/qt/window_handle.h"

// Calls back with the name of every scalable font family the system offers, in the system's
// order, until the callback answers false; answers the number of names given.
typedef bool (*rzpFontFamilyFn)(const char16_t* family, void* user);
int rzp_font_families(rzpFontFamilyFn fn, void* user);

// True when the system offers the family by that name (one rzp_font_families gives). A name it
// does not know would be drawn in whatever face the system substitutes.
bool rzp_font_installed(const char16_t* family);

// A control's font: the family (null or empty: the dialog's own), a height in pixels, normal
// weight; fixed_pitch asks for a font whose characters are all one width, which a face of its
// own may not be. False for a null control or a height below 1.
bool rzp_control_set_font(rzpWindow* control, const char16_t* family, int pixel_height, bool fixed_pitch);
