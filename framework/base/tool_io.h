// Helpers every program's start-up, main window and dialogs share: the engine's four stream
// callbacks over a standard file handle, the build date and version, the frame counter, the
// settings folder, the main window's title and its active flag. The state here is one per
// program.
#pragma once

class qoFile2;

// The stream callbacks (the stream is a FILE*). io_seek takes the origin before the offset,
// the reverse of fseek; io_pos gives the low 32 bits of the position.
bool io_read(void* file, void* destination, int size, int count);
bool io_write(void* file, const void* source, int size, int count);
bool io_seek(void* file, int origin, int offset);
bool io_pos(void* file, int* position);

// The build date as numbers. BuildDate_Parse reads a compiler-style date ("Dec 13 2021");
// a month text other than "Jan" to "Nov" counts as December.
void BuildDate_Get(int* year, int* month, int* day);
bool BuildDate_Parse(const char* text, int* year, int* month, int* day);

// Each given output is set; answers major*1000 + minor*100 + build*10 + revision.
int Version_Get(int* major, int* minor, int* build, int* revision);

// The about boxes' line "version.%d.%d.%d.%d - %04d/%02d/%02d" of the four version parts and a
// date, into out (size units). False, with the text cut to fit, when it does not fit.
struct qoVersionParts {
    int major, minor, build, revision;
};
struct qoBuildDate {
    int year, month, day;
};
bool About_FormatVersion(char16_t* out, int size, const qoVersionParts& version, const qoBuildDate& date);
// The same line of the running program: Version_Get and BuildDate_Get.
bool About_VersionText(char16_t* out, int size);

// Called once per drawn frame; answers the frames of the last whole second (0 during the
// first). The window advances by exactly one second at a time, so after a pause each call
// catches up one second.
int Fps_Count();
// Starts the counter again as at load (for tests and a restarted view).
void Fps_Reset();

// The program's settings (temp) folder; not owned.
void SetSettingsFolder(qoFile2* folder);
qoFile2* GetSettingsFolder();

// The main window's title: the window layer installs a sink that shows it; the caption is the
// program's English or Japanese name chosen at start-up.
typedef void (*MainTitleSink)(const char16_t* title, void* user);
void Main_SetTitleSink(MainTitleSink sink, void* user);
bool Main_SetCaption(const char16_t* caption);
// The caption set last; null before the first.
const char16_t* Main_GetCaption();
// Shows "caption [name]" with the file-name part of the path, "caption [-]" for a null or
// empty path. A title longer than 259 units is cut at a character boundary (it is only shown).
// A notice set, if any, follows the brackets after a space.
void Main_SetTitle(const char16_t* path);
// A few words the title shows after the file name until they are taken back (null or empty):
// what became of the sound device. The title is shown again at once, with the file name of the
// last Main_SetTitle.
void Main_SetTitleNotice(const char16_t* notice);

// The main window's active flag, read by the message pump.
void Main_Activate();
void Main_Deactivate();
bool Main_IsActive();
