// Message boxes and the open and save file dialogs, shown with Qt and run in Qt's modal loop
// (counted as modal loops, window_sink.h). With an owner they are modal to its window, without
// one to the whole application.
#pragma once

#include "framework/platform/qt/window_handle.h"

// style: buttons in the low 4 bits (0 Ok, 1 Ok and Cancel, 3 Yes, No
// and Cancel, 4 Yes and No), the icon in the next 4 (1 error, 2 question, 3 warning,
// 4 information). Answers 1 Ok, 2 Cancel, 6 Yes, 7 No; Esc answers Cancel, or No without a
// Cancel button, or Ok for a lone Ok.
int rzp_message_box(rzpWindow* owner, const char16_t* text, const char16_t* caption, unsigned style);

// A file dialog. filter: pairs of zero-terminated texts (description, patterns separated by ';')
// ended by an extra zero; each pair is offered as "description (patterns)" and the first is
// chosen. path: 260 units, in (a save dialog's suggested path) and out. Open asks for an
// existing file; save adds the default extension to a name without one and asks before it
// overwrites a file. False when cancelled or when the chosen path is longer than 259 units.
struct rzpFileDialogArgs {
    bool save;
    const char16_t* folder;
    const char16_t* title;
    const char16_t* default_extension; // without the dot, or null
    const char16_t* filter;
};
bool rzp_file_dialog(rzpWindow* owner, const rzpFileDialogArgs* args, char16_t* path);
