// Menus built into a window's menu bar. A chosen item sends WM_COMMAND (wparam: its id, lparam 0)
// to the window's sink (window_sink.h). Items carry no shortcut: a text's "\tCtrl+S" is only
// shown, the frame reads the keys itself. '&' marks a mnemonic, "&&" is an ampersand. From any
// widget of the window, Alt with a letter opens the item rzp_menu_find_by_letter names, and F10
// the bar (an app window's view reads F10 itself and opens it).
//
// A menu handle stands for a menu bar or a popup; operations by position count from 0, and
// separators hold positions too. Main thread only.
#pragma once

#include <cstdint>

#include "framework/platform/qt/window_handle.h"

struct rzpMenu;

enum rzpMenuKind : int {
    rzpMENU_ITEM = 0,  // a command with an id
    rzpMENU_CHECK = 1, // a checkable command
    rzpMENU_POPUP = 2, // opens the items that follow one level deeper
    rzpMENU_SEPARATOR = 3,
};

// One item of a flat description: depth 0 is the bar; an item at depth d + 1 belongs to the
// nearest popup before it at depth d.
struct rzpMenuItem {
    int depth;
    int kind;
    int id;
    const char16_t* text;
};

// Builds the items into the window's menu bar, replacing any bar it had: a QMainWindow's own
// bar, or a bar held at the top of a plain window's layout. Null on a description that does not
// nest, or a null window.
rzpMenu* rzp_menu_attach(rzpWindow* window, const rzpMenuItem* items, int count);
// The window's bar, or null.
rzpMenu* rzp_menu_get(rzpWindow* window);

int rzp_menu_count(rzpMenu* menu); // -1 for null
// The text by position (at most size - 1 units, terminated); the units copied, -1 on failure.
// A separator has the empty text.
int rzp_menu_get_text(rzpMenu* menu, int position, char16_t* out, int size);
bool rzp_menu_is_popup(rzpMenu* menu, int position);
bool rzp_menu_is_separator(rzpMenu* menu, int position);
// The id by position: -1 for a popup or a position outside the menu, 0 for a separator.
int rzp_menu_get_id(rzpMenu* menu, int position);
rzpMenu* rzp_menu_get_sub(rzpMenu* menu, int position);
// Replaces the text by position; the id, the check and a popup's items stay.
bool rzp_menu_set_text(rzpMenu* menu, int position, const char16_t* text);
// By id, anywhere below the menu (the first in menu order): check state, delete.
bool rzp_menu_check(rzpMenu* menu, int id, bool on);
bool rzp_menu_is_checked(rzpMenu* menu, int id);
bool rzp_menu_enable(rzpMenu* menu, int id, bool on);
bool rzp_menu_delete(rzpMenu* menu, int id);
// Inserts a command item before the position (-1 or the count appends); a null text inserts a
// separator.
bool rzp_menu_insert(rzpMenu* menu, int position, int id, const char16_t* text);
// Removes the item at the position (a popup's items go with it).
bool rzp_menu_remove(rzpMenu* menu, int position);
// As if the user chose the item of that id: its WM_COMMAND goes to the window.
bool rzp_menu_choose(rzpMenu* menu, int id);
// Whether any item below the menu has a key shortcut (none should).
bool rzp_menu_has_shortcut(rzpMenu* menu);
// The position of the bar item that Alt with the letter opens, -1 for none. An item that marks
// a mnemonic answers to that letter alone; where none marks the letter, the first item in bar
// order that marks none answers to the first letter of its text, as menus do on the system the
// programs were made for (the texts are the words tables' keys, so they carry no marks). Letters
// compare as ASCII in either case: a Japanese text never answers to a Latin letter. Hidden and
// greyed items and separators never answer.
int rzp_menu_find_by_letter(rzpMenu* menu, char16_t letter);
