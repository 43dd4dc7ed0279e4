// Folder walks, removal, moves and process spawning on the operating system's byte paths
// (UTF-8). No walk ever descends into a symbolic link: a link is an entry of its folder, never
// a folder, so a link that points outside a tree or back into it is never followed.
#pragma once

enum class rzpEntry {
    file,   // a regular file, or a link to one
    folder, // a real folder (never a link)
    other,  // anything else: a link to a folder, a dangling link, a FIFO, a device
};

// Calls fn for every entry of the folder but "." and ".."; fn answers false to stop the
// listing. False when the folder cannot be opened (a link to a folder included) or the
// listing fails; *stopped tells a stop by fn apart.
typedef bool (*rzpListFn)(void* user, const char* name, rzpEntry kind);
bool rzp_list_folder(const char* path, rzpListFn fn, void* user, bool* stopped);

// The kind of what lies at a path, links not followed; false when nothing is there.
bool rzp_entry_kind(const char* path, rzpEntry* kind);

// Deletes a real folder with everything in it, depth first, links removed as entries. Fails
// at the first entry that cannot be removed and gives its path (malloc'ed) in *failed.
bool rzp_remove_tree(const char* path, char** failed);

// For tests: the n-th removal (0 the first) of the next tree removal fails as if refused by
// the system; -1 disarms. Nothing arms it but tests.
void rzp_remove_tree_fault_arm(int n);

// Moves src to dst by rename(2), so nothing is deleted before the move is made. With nothing
// at dst the move never replaces something that appears meanwhile. When something is there:
// false without replace; with replace a file or link is replaced in one step, and a folder
// (or a folder source) is first renamed aside, restored when the move fails and removed when
// it succeeds.
bool rzp_move_over(const char* dst, const char* src, bool replace);
