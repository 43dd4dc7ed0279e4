// Three module-wide base folders beside the executable: a and b to read from (b is the
// fallback of a), c to write to; path building and file opening in them. Paths are UTF-16 and
// at most 259 units. The main thread sets and reads them.
#pragma once

#include <cstdio>

// The folder becomes the executable's folder joined with the sub-folder, without creating
// it (c: created when missing). True when it exists; otherwise the folder is left unset.
bool qoBaseDir_set_a(const char16_t* sub_folder);
bool qoBaseDir_set_b(const char16_t* sub_folder);
bool qoBaseDir_set_c(const char16_t* sub_folder);
const char16_t* qoBaseDir_get_a();
const char16_t* qoBaseDir_get_b();
const char16_t* qoBaseDir_get_c();
void qoBaseDir_release();

// c/name exists or is created (one level); false when c is not set.
bool qoBaseDir_create_subdir(const char16_t* name);
// Deletes the file c/sub_folder/name; false when c is not set or the deletion fails.
bool qoBaseDir_delete_file(const char16_t* sub_folder, const char16_t* name);

// Opens a/sub_folder/name (a/name without a sub-folder) with the stdio mode, else the same
// under b; null when neither opens. Only regular files open. Unless the mode begins with 'w',
// the size goes to *size (when given) and the position returns to the start; a file of 2^31 − 1
// bytes or more is refused.
FILE* qoBaseDir_open_file(const char16_t* sub_folder, const char16_t* name, const char16_t* mode, int* size);
// That last step for an opened file.
bool qoFile_size_unless_write(FILE* file, const char16_t* mode, int* size);
// Closes the file and forgets it; false when there is none.
bool qoBaseDir_close_file(FILE** holder);

// New owned paths. make_path_a: an absolute sub-folder gives sub_folder/name (or the
// sub-folder alone) whether or not a is set; otherwise a joined with whichever of sub_folder
// and name are given. make_path_b and make_path_c: b (or c) joined with them. False when the
// folder needed is not set or the path would pass 259 units.
bool qoBaseDir_make_path_a(const char16_t* sub_folder, char16_t** out, const char16_t* name);
bool qoBaseDir_make_path_b(const char16_t* sub_folder, char16_t** out, const char16_t* name);
bool qoBaseDir_make_path_c(const char16_t* sub_folder, char16_t** out, const char16_t* name);
