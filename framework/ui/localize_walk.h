// The walks that put a words table's translations into menus and dialogs: every text that is a
// key of the table (menus: any whole text; dialogs: texts that start with the key mark "*-") is
// replaced by its translation. The first key without one is remembered in the qoLocalizeWindow.
#pragma once

#include "framework/media/localize.h"
#include "framework/platform/qt/menu.h"
#include "framework/platform/qt/window_handle.h"

class qoDesc;

// Loads the words (';' marks) into the localiser, then walks the menu. False without a menu or
// when the table does not load.
bool localize_menu(qoLocalizeWindow* words, rzpMenu* menu, qoDesc* desc, bool utf8);
// Every position in order: separators are passed over; a popup's text is replaced and its items
// walked; a command's text is replaced keeping its id. False when a text cannot be read.
bool localize_menu_items(qoLocalizeWindow* words, rzpMenu* menu);
// Loads the words, translates the window's title and then every control. False without a
// window, when the table does not load, or when any control failed (the walk goes on).
bool localize_dialog(qoLocalizeWindow* words, rzpWindow* window, qoDesc* desc, bool utf8);
// The title (read up to 100 units) when it is a key.
bool localize_window_title(qoLocalizeWindow* words, rzpWindow* window);
// Labels ("Static") and buttons and group boxes ("Button") whose text is a key get the
// translation; combo boxes are rebuilt (localize_combo); other controls are left alone.
bool localize_control(qoLocalizeWindow* words, rzpWindow* control);
// Rebuilds the list in order with key items translated, keeping the selection. An empty list
// fails ("** qoMEM-z **" recorded).
bool localize_combo(qoLocalizeWindow* words, rzpWindow* combo);
