// Path helpers. Paths are UTF-16, use '/' as the separator, are absolute when they start with
// '/', and hold at most 259 units: a longer path is refused, never cut (a cut path would name
// another file). Buffers of paths hold 260 units.
#pragma once

#include <cstdint>
#include <cstdio>

constexpr int qoPath_max = 259;    // units, without the terminator
constexpr int qoPath_buffer = 260; // units, with it
// The UTF-8 bytes of the longest path: a unit takes at most three (a pair takes four for two).
constexpr int qoPath_utf8_max = qoPath_max * 3;

// The operating system's form of a path (UTF-8), malloc'ed. Refuses null, empty and over-long
// paths. A file name that is not UTF-8 keeps its bytes through qoPath_from_os and back (each
// byte of an ill-formed sequence is the unit U+DC00 + byte in between; rzp_path_decode).
bool qoPath_to_os(const char16_t* path, char** out);
// The UTF-16 form of an operating-system path into a 260-unit buffer; refuses a longer one.
bool qoPath_from_os(const char* os_path, char16_t* out);
// A path given on the command line, made absolute against the current folder with its "." and
// ".." read as a shell reads them: it names the same file, in one spelling, in the recent-file
// history and in a hand-over to a first start whose folder is another. An absolute path stands
// as given. Refuses a result longer than 259 units, as qoPath_from_os does.
bool qoPath_from_os_argument(const char* os_path, char16_t* out);
// A command-line path as the programs open it: qoPath_from_os_argument's path; or, when that
// spelling is longer than a path may be, the file's own name as the system resolves it (links,
// "." and ".." read), when that fits. 0 when out holds the path; else qoPath_k_too_long when
// neither fits, or the system's error number when the long spelling names no file it can reach.
constexpr int qoPath_k_too_long = -1;
int qoPath_from_os_argument_or_resolved(const char* os_path, char16_t* out);

// The executable's folder, or the folder named by the environment variable RZ_BASE_DIR when
// it is set (tests, portable installs). A folder at the root gives the empty text, so that
// joining a sub-folder gives "/sub".
bool qoPath_get_module_dir(char16_t* out);
// The executable's folder joined with the sub-folder (or alone) as a new owned text, the
// folder created (one level) when asked; true when the result is an existing folder.
bool qoPath_make_module_subdir(char16_t** holder, const char16_t* sub_folder, bool create);

// Joins the non-null, non-empty parts with '/' into a new owned text ("strt-alc" recorded
// when it cannot be allocated). Fails when nothing is given or the result is too long.
bool qoPath_join(char16_t** out, const char16_t* a, const char16_t* b, const char16_t* c = nullptr);

bool qoPath_is_absolute(const char16_t* path);
// The root folder "/" (the one path with no folder above it).
bool qoPath_is_drive_root(const char16_t* text);
// The text after the last '.' of the file name (not of a folder above it), or null.
const char16_t* qoPath_find_extension(const char16_t* path);
// The text after the last '/', or null when there is none.
const char16_t* qoPath_find_file_name(const char16_t* path);
// Cuts the path at its last '/' and answers it; null (and no change) when there is none.
char16_t* qoPath_remove_file_name(char16_t* path);
// Keeps a path in a 260-unit buffer: a copy of path, or the empty text (and false) for a null
// or over-long one. path may be the buffer itself or lie inside it, as when a program stores
// again the file it holds.
bool qoPath_store(char16_t* buffer, const char16_t* path);

// printf-like formatting into a 260-unit buffer: %s takes a UTF-16 text, %hs a UTF-8 one,
// %c a character, %d %i %u %x %X numbers, with the flags '0' and '-' and a width; %% is '%'.
// An unknown conversion or a result over 259 units fails and leaves an empty text.
bool qoWide_format_path(char16_t* out, const char16_t* format, ...);

bool qoPath_is_folder(const char16_t* path);
// Both paths name one existing file: the same file through links, or two hard links to it.
bool qoPath_is_same_file(const char16_t* a, const char16_t* b);
// The path is a folder or has been created (one level).
bool qoFolder_ensure(const char16_t* path);
bool qoFile_delete(const char16_t* path);
// Opens a regular file for reading in byte mode (a folder or FIFO is refused, never waited
// on). The caller closes it.
FILE* qoFile_open_r(const char16_t* path);
// The size of an open stream, its position kept; refuses sizes from 2^31 - 1 bytes.
bool qoFile_get_size(FILE* file, int* out);

// The first argument of an argument line: one leading '"' is skipped, and the copy runs to the
// next '"' or the end. True when the copy is not empty and fits in the 260-unit buffer; the
// buffer is emptied first.
bool qoCmdLine_get_first_arg(const char16_t* command_line, char16_t* out);

// Special folders: 0 the desktop, 1 the documents folder, from the XDG user folders; any
// other kind fails. The output is left as it was on failure.
bool qoShell_get_special_folder(char16_t* out, int kind);
bool qoShell_get_desktop_folder(char16_t* out);
// A symbolic link to a folder: its raw target into a 260-unit buffer.
bool qoShell_is_link_to_folder(const char16_t* link_path, char16_t* out);

// Lead bytes of the names the sanitiser walks.
bool qoPath_is_lead_byte(uint8_t byte);
// Makes a CP932 name safe as a file name, in place: each of " * , / : ; < > ? \ | becomes
// 'x'; a lead byte keeps the byte after it only when that is a trail byte (40-7E, 80-FC); a
// name "." or ".." becomes "x" or "xx".
void qoPath_sanitize_file_name(char* text);
