// Menu templates: one UTF-8 text per menu (resources/<program>/<MENU_NAME>.txt), embedded at
// build time by rz_add_menu_table. A line is one item; its indentation (spaces) nests it under
// the nearest POPUP above it that is indented less:
//
//   # a comment; blank lines are skipped
//   POPUP "&File"
//     ITEM 40001 "&Open...\tCtrl+O"
//     SEPARATOR
//     CHECK 40002 "&Loop"
//
// Ids are 1 to 65535 (WM_COMMAND's low word). Texts are quoted; \t, \" and \\ are escapes; '&'
// marks the mnemonic. "\tCtrl+O" is only shown: no item gets a shortcut.
#pragma once

#include <string>
#include <vector>

#include "framework/platform/qt/menu.h"

struct qoMenuText {
    const char* name;
    const char* text;
    int size;
};
struct qoMenuTable {
    const qoMenuText* menus;
    int count;
};

struct qoMenuEntry {
    int depth = 0;
    int kind = rzpMENU_ITEM;
    int id = 0;
    std::u16string text;
};

// Parses a template. On failure *error_line (when given) holds the 1-based line at fault.
bool qoMenuTemplate_parse(const char* text, int size, std::vector<qoMenuEntry>* out, int* error_line);
// The template of that name in the table, or null.
const qoMenuText* qoMenuTable_find(const qoMenuTable* table, const char* name);
// Parses the named template and builds it into the window's menu bar (replacing it).
rzpMenu* qoMenu_load(rzpWindow* window, const qoMenuTable* table, const char* name);
