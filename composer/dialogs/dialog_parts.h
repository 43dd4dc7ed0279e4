// What the composer's dialog procedures share: the parts of a WM_COMMAND, texts in and out of
// controls, typed numbers, positions in the song as measure, beat and clock / 10, and the
// target units' names.
#pragma once

#include <cstdint>

#include "framework/platform/qt/window_handle.h"

namespace dlgpart {

int command_of(uintptr_t wparam);
uint32_t notice_of(uintptr_t wparam);
// Cancel (2, also Esc and the close box) ends the dialog with 0; true for OK (1), which the
// procedure checks and ends itself; false for any other command.
bool ok_pressed(rzpWindow* dialog, uintptr_t wparam);

// The last step of every procedure's WM_INITDIALOG: the word table over the texts the
// procedure set, then the dialog sized to its texts and centred on its owner.
void finish_init(rzpWindow* dialog);

void set_text(rzpWindow* dialog, int id, const char16_t* text);
void set_ascii(rzpWindow* dialog, int id, const char* text);
void set_int(rzpWindow* dialog, int id, int value);
// printf of one number into a control ("C" rules: the dot is always the separator).
void set_number(rzpWindow* dialog, int id, const char* format, double value);
// A text of the system code page (a name or comment of the song); false when it cannot be
// converted.
bool set_acp(rzpWindow* dialog, int id, const char* text);

// The control's text; an empty text when it cannot be read.
void get_text(rzpWindow* dialog, int id, char16_t* out, int size);
// The control's text in the system code page (a new block for free); null when it cannot be
// converted. bytes: its length in whole Shift-JIS characters.
char* get_acp(rzpWindow* dialog, int id, int* bytes);
// The longest number the text starts with; false when it starts with none ("nan" and "inf"
// are none).
bool read_number(rzpWindow* dialog, int id, double* out);
// A whole signed decimal number and nothing else around it but blanks; false otherwise.
bool read_int(rzpWindow* dialog, int id, int* out);

// The warnings of the dialogs: caption "error", a warning icon, through the word tables.
void warn(rzpWindow* dialog, const char16_t* text);

// A position of three fields (measure, beat, clock / 10).
struct PositionIds {
    int meas, beat, clock;
};
void set_position(rzpWindow* dialog, const PositionIds& ids, int32_t meas, int32_t beat, int32_t clock);
// The clock of the typed position; false (nothing set) when a field is not a whole number of
// at least 0. A position beyond the clock range gives the largest clock.
bool read_position(rzpWindow* dialog, const PositionIds& ids, int32_t* clock);
// The selection's start and end into two positions.
void show_selection(rzpWindow* dialog, const PositionIds& start, const PositionIds& end);

// The units an edit acts on, as the range dialogs list them: the current unit's name alone when
// it is the single target, else every target's name followed by a line break. False when there
// is no target unit.
bool show_targets(rzpWindow* dialog, int id);

} // namespace dlgpart
