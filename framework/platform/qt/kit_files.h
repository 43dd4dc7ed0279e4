// Folder trees and file lists in the dialog kit's templates. A QTreeView whose dynamic property
// "files" is "folders" shows the folders of the file system; a QListView marked "files" = "files"
// lists the regular files of one folder (links followed; folders, hidden files, FIFOs, devices
// and dangling links left out) that the program's filter accepts, sorted by name. Each stands on
// a QFileSystemModel of its own, which reads folders in the background: a folder's entries
// appear as they are read, and rzp_files_wait waits for them. A file whose name is not UTF-8 is
// listed too, shown with U+FFFD for the bytes that are not, and its path keeps those bytes
// (rzp_path_decode), so that it opens by its real name.
//
// Operations go by control number. A move of the selection by the user (a click, the arrow
// keys) sends WM_COMMAND (number, rzpFILES_SELCHANGE) to the dialog's procedure, a double-click
// (number, rzpFILES_DBLCLK); the program's own selections send nothing. Paths are UTF-16 with
// '/' separators. Main thread only.
#pragma once

#include <cstdint>

#include "framework/platform/qt/window_handle.h"

enum : uint32_t {
    rzpFILES_SELCHANGE = 1,
    rzpFILES_DBLCLK = 2,
};

// Asked for each file of a list's folder (path: the full path, length units, terminated); true
// lists it. It must not call back into the list.
typedef bool (*rzpFileFilter)(void* user, const char16_t* path, int length);

// A tree: the folder at its top. A list: the folder listed, its selection cleared. False for a
// control that is neither, or a folder that does not exist.
bool rzp_files_set_root(rzpWindow* dialog, int id, const char16_t* folder);
// The folder a tree shows at its top or a list lists; units copied, -1 on failure.
int rzp_files_get_root(rzpWindow* dialog, int id, char16_t* out, int size);
// A list's filter (null lists every file); the list is filtered again at once.
bool rzp_files_set_filter(rzpWindow* dialog, int id, rzpFileFilter filter, void* user);
// Selects a folder in a tree (its parents opened) or a file of a list's folder, sending nothing.
// A file of the folder not read yet is selected when it appears. False when the path is not a
// folder (tree) or a file of the listed folder (list).
bool rzp_files_select(rzpWindow* dialog, int id, const char16_t* path);
// The selected path; 0 when nothing is selected, -1 on failure.
int rzp_files_get_selected(rzpWindow* dialog, int id, char16_t* out, int size);
// Runs the event loop until a list's folder has been read whole, at most timeout_ms; false when
// the time ran out.
bool rzp_files_wait(rzpWindow* dialog, int id, int timeout_ms);
// The entries a list shows, in order (full paths); -1 on failure.
int rzp_files_count(rzpWindow* dialog, int id);
int rzp_files_get_item(rzpWindow* dialog, int id, int index, char16_t* out, int size);

// The user's hand: a click on the path's entry, a double-click on it, a key (VK_UP, VK_DOWN,
// VK_HOME, VK_END) in the control. False when the entry is not shown or the control is
// disabled.
bool rzp_dlg_user_pick(rzpWindow* dialog, int id, const char16_t* path);
bool rzp_dlg_user_double_click(rzpWindow* dialog, int id, const char16_t* path);
bool rzp_dlg_user_key_in(rzpWindow* dialog, int id, int virtual_key);

// The wait cursor over the whole program while on; calls nest and must pair.
void rzp_wait_cursor(bool on);
bool rzp_wait_cursor_is_on();
