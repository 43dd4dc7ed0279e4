// Folder walks, folder-tree copies and removal, and moves that replace.
//
// No walk ever descends into a symbolic link: a link inside a tree is an entry, never a
// folder, so links pointing outside the tree or back into it are neither followed nor looped
// over. Entries whose names cannot be held as UTF-16 paths of at most 259 units are skipped.
#pragma once

// Called with the full path of each file found; false ends the walk.
typedef bool (*qoFolderSearchFn)(void* user, const char16_t* path);

// Lists the folder and passes each file (or link to a file) whose extension, after its last
// '.', equals ext with ASCII case ignored, to fn; sub-folders are walked too when recursive.
// False when a folder cannot be listed or fn ended the walk.
bool qoFolder_search_files(const char16_t* folder, const char16_t* ext, bool recursive, qoFolderSearchFn fn,
                           void* user);

// Creates the destination folder when missing and, for every sub-folder of the source, the
// same-named sub-folder of the destination, recursively; files are not copied. Stops at the
// first failure.
bool qoFolder_copy_tree(const char16_t* destination, const char16_t* source);
bool qoFolder_copy_tree_fwd(const char16_t* destination, const char16_t* source);

// Deletes a folder with everything in it (links are removed, never followed). False when the
// path is not a folder (a link to one included); the first entry that cannot be removed is
// recorded as "rmv:" and its path in the first-error buffer.
bool qoFolder_remove_tree(const char16_t* path);

// Moves source to destination, file or folder. When something is there: false without
// replace; with replace it is replaced, and kept when the move fails (nothing is deleted
// before the move is made).
bool qoFile_move_over(const char16_t* destination, const char16_t* source, bool replace);
