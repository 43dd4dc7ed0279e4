// The two modeless windows beside the main window: the noise design window and the history of
// builds. The main window creates them after its start-up and hands them the files of a second
// start; the design window opens the command-line file.
#pragma once

#include "framework/platform/qt/window_handle.h"

class qoFile2;

// The folder of the design window's settings ("noise design" and the build quality files).
void NoiseDesign_SetFolder(qoFile2* temp);
// Creates the design window beside the parent and opens the command-line path when given.
bool NoiseDesign_Create(rzpWindow* parent, const char16_t* command_path);
void NoiseDesign_Destroy();
// A path a second start handed over: always opened as a noise design, once a changed design
// has been asked about.
void NoiseDesign_LoadHandOver(const char16_t* path);
// Before a changed design is dropped (a close of either window, a load, Initialize, a drop, a
// hand-over): asks whether to save it. True when the caller may go on: nothing changed (or no
// design window), the design was written, or the user chose to drop the changes; false for
// Cancel and for a save that did not write.
bool NoiseDesign_AskSave();
// The design's own file, the one its title names; empty while it has none.
const char16_t* NoiseDesign_GetFile();

bool History_Create(rzpWindow* parent);
void History_Destroy();
