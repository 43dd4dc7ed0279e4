// The commands on the song as a whole: stopping playback before a change, asking to save,
// saving, loading, resetting the views, the project's properties, a new project and the tune
// file. The song is the engine's service; a save never touches the old file unless it wholly
// succeeded, and a load never the song unless it wholly succeeded.
#pragma once

#include "framework/platform/qt/window_handle.h"

// The pause between two polls of a stopping song; tests put their own in (null restores the
// real sleep).
typedef void (*PlayerSleepFn)(int milliseconds);
void Player_SetSleep(PlayerSleepFn sleep);

bool Player_StopAndWait();
// Makes every preview voice let go of the voices (before they are freed or prepared again);
// false, after a warning, when the stream did not let go.
bool Player_ForgetWoices(rzpWindow* window);

void Project_ResetViews();
// result: the engine's code when the engine ran (6 when the file could not be completed);
// untouched when the file could not be started.
bool Project_Write(const char16_t* path, bool tune, int* result);
bool Project_Save(rzpWindow* window, bool ask);
bool Project_AskSave(rzpWindow* window, bool* cancelled);
// Reads and prepares the file in a service of its own and trades it in only when both worked:
// a file that does not open changes nothing of the song (its events, title, mark, file name,
// undo history and views) and is told; false then.
bool LoadProject(rzpWindow* window, const char16_t* path, bool* cancelled, bool* declined);
void Project_LoadByDialog(rzpWindow* window);
bool Project_LoadHistory(rzpWindow* window, int id);
void Project_EditProperties();
bool Project_Initialize(rzpWindow* window);
bool Project_OutputTune(rzpWindow* window);
// The path an output of the song is offered under: the project's saved path with ext for its
// extension, or "no name.<ext>" on the desktop while the project has none. path: 260 units.
bool Project_SuggestOutput(const char16_t* ext, char16_t* path);
