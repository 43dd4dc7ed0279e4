// File-system calls of the framework. Paths here are the operating system's byte paths
// (UTF-8); the layers above convert from their UTF-16 paths.
#pragma once

#include <cstdint>
#include <cstdio>

// Opens a regular file for reading in byte mode. A folder, FIFO, device or missing file gives
// null; the open never blocks (it is made non-blocking and checked before any read).
FILE* rzp_open_regular_r(const char* path);

// Why a path does not open as a regular file for reading: 0 when it does; else the system's
// error number, EISDIR for a folder, -1 for another file that is not regular (a FIFO, a
// device). Never waits on a FIFO.
int rzp_read_refusal(const char* path);
// The system's text for an error number, in the "C" locale's words ("Permission denied"), cut
// to size; for 0 or an unknown number, a text that says the system named none.
void rzp_error_text(int code, char* out, size_t size);

// What a save of a path would replace. A save replaces only a regular file or nothing: a
// FIFO, a device or a folder there is left as it is, whatever link leads to it.
enum class rzpSaveRefusal { none, not_regular, folder, no_target };
// The file a save of path replaces (malloc'ed to *target): path itself, or the end of the chain
// of links it starts, each relative link read from its own folder; a link to a missing file
// gives that file, which the save creates. Answers why a save there is refused, or none;
// no_target for a chain that does not end (a loop, too many links) or a link that cannot be
// read. A path that cannot be looked at (a folder on the way is a file) is no refusal of these:
// the save fails when it starts. errno tells a folder (EISDIR) and a chain without an end
// (ELOOP, or why a link could not be read).
rzpSaveRefusal rzp_save_target(const char* path, char** target);

// Saving through a temporary file beside the target, so that the target is replaced only by a
// complete file. target is what rzp_save_target gave; a target that is not a regular file or
// missing is refused, and so is one the process may not write (errno EACCES, as an open for
// writing would say). rzp_save_begin creates the temporary file, with the target's mode, owner
// and group when the target exists, as far as the process may give them (a set-id bit only
// with the owner or group it belongs to); *temp_path is a malloc'ed copy of its path. When no
// file can be made in the target's folder, *in_folder (when given) is set; errno tells why.
bool rzp_save_begin(const char* target, FILE** file, char** temp_path, bool* in_folder = nullptr);
// Flushes, gives the file the target's mode again (as rzp_save_begin gave it), syncs and closes
// it, then renames it over the target. The target is looked at
// again just before: anything there but a regular file (a FIFO, a device, a folder, a link put
// there meanwhile) fails the save, and a target that was missing is never replaced by the
// rename. Any failure (or an error already flagged on the stream) removes the temporary file
// and answers false. The stream is closed in every case.
bool rzp_save_commit(FILE* file, const char* temp_path, const char* target);
// Closes the stream and removes the temporary file.
void rzp_save_discard(FILE* file, const char* temp_path);
// From now on SIGINT and SIGTERM first remove the temporary files of the saves under way, then
// end the process as they would have.
void rzp_remove_saves_on_signals();

// What a path names, links followed.
enum class rzpPathKind { missing, regular, folder, other };
rzpPathKind rzp_path_kind(const char* path);
// Both paths name one existing file (the same file after links, or two hard links to it).
bool rzp_same_file(const char* a, const char* b);
// The process may write the existing file.
bool rzp_may_write(const char* path);
// Opens an existing file that is not a regular file or a folder (a FIFO, a device) for
// writing as it is: nothing is created, truncated or replaced. Waits for a FIFO's reader.
FILE* rzp_open_straight_w(const char* path);

// fwrite, fflush and fclose for the framework's own handles (they honour injected faults).
size_t rzp_fwrite(const void* data, size_t size, size_t count, FILE* file);
bool rzp_fclose(FILE* file);

// 64-bit position and seek of a stream. origin: 0 start, 1 current, 2 end.
bool rzp_tell(FILE* file, int64_t* position);
bool rzp_seek(FILE* file, int64_t offset, int origin);

bool rzp_is_folder(const char* path);
bool rzp_is_regular_file(const char* path);
// Creates one level of folder; true when it exists as a folder afterwards.
bool rzp_ensure_folder(const char* path);
bool rzp_delete_file(const char* path);
// A symbolic link whose target is a folder: its raw target (malloc'ed) goes to *target.
bool rzp_read_folder_link(const char* path, char** target);

// A folder of the user's XDG user folders ("DESKTOP", "DOCUMENTS"), malloc'ed: from
// user-dirs.dirs in the configuration folder, else the usual default ($HOME/Desktop for the
// desktop, $HOME for the rest). False without a home folder.
bool rzp_xdg_user_dir(const char* key, char** out);

// The running executable's path (malloc'ed).
bool rzp_executable_path(char** out);
// The process's current folder (malloc'ed).
bool rzp_current_folder(char** out);

// Faults for tests: the next call of the named step fails once, with errno EIO. Nothing arms
// them but tests.
// rename_flag and hard_link play a file system that lacks them: the next save that would ask
// for a rename that never replaces, or for a hard link, finds them unsupported.
enum class rzpFault { write, flush, sync, close, rename, rename_flag, hard_link };
void rzp_fault_arm(rzpFault fault);
// The same, for a call on any thread but the caller's: a worker's file takes it, never one the
// caller's own thread saves meanwhile.
void rzp_fault_arm_elsewhere(rzpFault fault);
void rzp_fault_clear();
