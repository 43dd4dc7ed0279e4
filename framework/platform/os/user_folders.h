// The user's own folders: the home, the XDG state folder, and folders kept private to the user
// (made 0700, their files 0600) for the programs' settings. Paths are the operating system's
// byte paths (UTF-8); texts given out are malloc'ed.
#pragma once

#include <cstdio>

// Reasons of our own beside the system's error numbers (which are all positive).
constexpr int rzp_k_other_owner = -1; // the folder belongs to another user
constexpr int rzp_k_no_home = -2;     // neither $HOME nor the account names a home folder

// The user's home: $HOME when it is an absolute path, else the home the user's account names.
bool rzp_home_folder(char** out);
// The XDG state folder: $XDG_STATE_HOME when it is an absolute path (a relative one is ignored,
// as the XDG base folders are), else the home's ".local/state"; without a separator at its end
// (the root is the empty text). *reason (when given) tells why there is none.
bool rzp_state_home(char** out, int* reason);

// Makes the folder ready to keep one user's settings: the folders above it that are missing are
// made 0700, as the folder itself when it is missing (a relative folder lies under the current
// one). An existing folder (links followed) must
// be the user's own; its group and other rights are taken away, and it must be writable.
// old_folder (may be null): when the folder is missing and old_folder is a real folder (not a
// link) of the user's own, its files are copied into the folder once, before the folder
// appears under its name: the regular files and real folders of the user's own, files 0600 and
// folders 0700; links, other users' files and anything else are left behind, and old_folder
// itself stays as it was. Two starts at once take it over one after the other (a lock file
// beside the folder); a copy cut off half-way never shows under the folder's name and is made
// again at the next start. 0, or why not: an error number or one of the reasons above.
int rzp_settings_folder_open(const char* folder, const char* old_folder);

// A sub-folder of such a folder: made 0700 when missing. 0, or the error number.
int rzp_private_subfolder(const char* path);
// The open file becomes readable and writable by its owner alone.
bool rzp_file_make_private(FILE* file);

// Our words for the reasons above, or null for an error number (rzp_error_text gives the
// system's).
const char* rzp_settings_reason_text(int reason);
