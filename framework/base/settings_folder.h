// Where a program keeps what it remembers for the user who runs it (settings, window places,
// recent files, the debug log, the hand-over of a second start): one folder per program,
// private to the user. The program's own folder belongs to whoever built or installed it, so
// the folder lies in the user's XDG state folder, "rezona/<name>". With RZ_BASE_DIR set it lies
// in that folder instead, beside the data folders (tests, portable copies).
#pragma once

// The folder's path for the name ("temp_rzk") into a 260-unit buffer; false (with the reason:
// an error number, or one of the settings folder's own) when there is no state folder or the
// path is too long.
bool qoSettingsFolder_path(const char16_t* name, char16_t* out, int* reason);
// The folder made ready for the user (rzp_settings_folder_open): made 0700 when missing, the
// files of the old folder of that name beside the executable taken over once when it is the
// user's own. The path as a new owned text in *holder when it can be used; else the reason.
int qoSettingsFolder_open(const char16_t* name, char16_t** holder);
