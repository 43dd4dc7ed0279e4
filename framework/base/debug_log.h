// The debug log: one time-stamped line per entry, appended to a file of the local day
// ("yyyymmdd.dbg") in a log folder under the program's temp folder. Entries may come from any
// thread; a lock keeps whole entries apart, from taking the time to closing the file. The log
// reports nothing: an entry that cannot be written is lost alone.
//
// A line is "hhmmss,text\n" and holds at most 259 bytes: a longer text is cut at a character
// boundary (CP932 for printf entries, UTF-8 for wide ones) and keeps its line feed.
#pragma once

class qoDesc;

// Starts the log in the program's settings folder of the name temp_sub_folder (made when
// missing, private to the user: qoFile2::init_settings), with log files in its log_folder.
// Fails when the log is already active or the folder cannot be used.
bool qoDebugLog_init(const char16_t* temp_sub_folder, const char16_t* log_folder);
void qoDebugLog_release();
bool qoDebugLog_is_active();

// printf rules; the text is the system code page's. Nothing happens while the log is
// inactive.
void qoDebugLog_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// An ASCII prefix and a wide text written as UTF-8; an empty wide text writes nothing.
void qoDebugLog_put_wide(const char* prefix, const char16_t* text);

// Opens the log file of that name (extension "dbg") for appending, creating the log folder
// when it is missing, and hands out a write handle whose size is the file's length at
// opening. Only a regular file opens.
bool qoDebugLog_open_today(qoDesc** out, const char16_t* name);
// Today's log file path as a new owned text; false while inactive.
bool qoDebugLog_get_today_path(char16_t** holder);

// Old logs. The age of a log file name ("yyyymmdd.dbg": exactly 12 units, the first 8
// digits) in whole days from that date's midnight to now, local time; -1 for another name.
int qoDebugLog_age_days(const char16_t* file_name);

struct qoDebugLogAge {
    int days = 0;  // files at least this old are deleted
    int count = 0; // files deleted so far
};
// A callback of qoFolder_search_files (user: a qoDebugLogAge): deletes the file when its name
// is a log's of at least the given age, counts it, and always lets the walk go on.
bool qoDebugLog_delete_if_old(void* user, const char16_t* path);
// Deletes the old ".dbg" files of the log folder (not of its sub-folders); the number deleted,
// -1 while inactive or when the folder's path cannot be made.
int qoDebugLog_delete_old(int days);
bool qoDebugLog_delete_old_in(const char16_t* folder, qoDebugLogAge* age);
