// Tab bars and row lists in the dialog kit's templates: a QTabBar and a QTreeWidget carrying a
// control number ("ctl"). Operations go by control number.
//
// A tab bar holds text tabs with an optional icon each, taken from the bar's own image list
// (PNG files loaded in order). Only the user's change of the current tab sends WM_COMMAND
// (number, rzpTABS_SELCHANGE); the program's own selection and additions send nothing.
//
// A row list shows rows of text in columns, one row selected at most, selected whole. The
// user's hand sends WM_COMMAND (number, code): rzpROWS_SELCHANGE once per change of the
// selected row (a click or a key), rzpROWS_CLICK for a click on the row that was already the
// selected one (a click that selects another row sends only the change), rzpROWS_DBLCLK for a
// double click on a row. The program's inserts, selections and clearing send nothing. Rows are
// numbered from the top, 0 first. Main thread only.
#pragma once

#include <cstdint>

#include "framework/platform/qt/window_handle.h"

enum : uint32_t {
    rzpTABS_SELCHANGE = 1,
    rzpROWS_SELCHANGE = 1,
    rzpROWS_DBLCLK = 2,
    rzpROWS_CLICK = 3,
};

// The bar's image list: the PNG files, in order (a file that cannot be read is an empty image,
// and the answer is false).
bool rzp_tabs_set_images(rzpWindow* dialog, int id, const char16_t* const* png_paths, int count);
// Appends a tab; image -1 for none. The new tab's index, -1 on failure.
int rzp_tabs_add(rzpWindow* dialog, int id, const char16_t* text, int image);
bool rzp_tabs_set_image(rzpWindow* dialog, int id, int index, int image);
// The tab's image index, -1 for none or failure.
int rzp_tabs_get_image(rzpWindow* dialog, int id, int index);
int rzp_tabs_count(rzpWindow* dialog, int id);
int rzp_tabs_get_text(rzpWindow* dialog, int id, int index, char16_t* out, int size);
bool rzp_tabs_select(rzpWindow* dialog, int id, int index);
int rzp_tabs_selection(rzpWindow* dialog, int id);

// Adds a column at the end: its title, width in dots, right-aligned or not.
bool rzp_rows_add_column(rzpWindow* dialog, int id, const char16_t* title, int width, bool right_aligned);
// Inserts a row before the index (0: at the top; the count or -1: at the end) with the first
// column's text; the new row's index, -1 on failure. The selection stays on its row.
int rzp_rows_insert(rzpWindow* dialog, int id, int index, const char16_t* text);
// A column's text of a row (column 0 is the row's own text, the rest its sub-items).
bool rzp_rows_set_text(rzpWindow* dialog, int id, int row, int column, const char16_t* text);
int rzp_rows_get_text(rzpWindow* dialog, int id, int row, int column, char16_t* out, int size);
int rzp_rows_count(rzpWindow* dialog, int id);
bool rzp_rows_clear(rzpWindow* dialog, int id);
// -1 clears the selection.
bool rzp_rows_select(rzpWindow* dialog, int id, int row);
// The selected row, -1 for none or failure.
int rzp_rows_selected(rzpWindow* dialog, int id);
// A column's width and whether it is right-aligned, for the tests.
int rzp_rows_column_width(rzpWindow* dialog, int id, int column);
bool rzp_rows_column_right_aligned(rzpWindow* dialog, int id, int column);

// The user's hand: a click on a tab; a click or a double click of the mouse on a row; a key
// (VK_UP, VK_DOWN) in the list. False when the control is disabled or the tab or row is not
// there.
bool rzp_dlg_user_tab(rzpWindow* dialog, int id, int index);
bool rzp_dlg_user_row_click(rzpWindow* dialog, int id, int row);
bool rzp_dlg_user_row_double_click(rzpWindow* dialog, int id, int row);
bool rzp_dlg_user_row_key(rzpWindow* dialog, int id, int virtual_key);
