// Stand-ins for the composer's modules that are still to come: each .cpp of this folder holds
// one module's functions under the names the start-up and the commands call, doing the least
// that keeps the program whole, and goes when that module lands. Inits and saves answer true.
// Each call is recorded by name (the tests see that a command reached its action).
#pragma once

#include <cstdint>
#include <string>

#include "framework/platform/qt/window_handle.h"
#include "framework/ui/dxdraw.h"
// The modules that landed, for the callers that still reach them through this header.
#include "composer/ui/copier.h"
#include "composer/ui/effector.h"
#include "composer/ui/floating.h"
#include "composer/ui/group_popup.h"
#include "composer/ui/keypad.h"
#include "composer/ui/mouse.h"
#include "composer/ui/name_mouse.h"
#include "composer/ui/player_panel.h"
#include "composer/ui/popups.h"
#include "composer/ui/projector.h"
#include "composer/ui/scale.h"
#include "composer/ui/selection.h"
#include "composer/ui/shortcut.h"
#include "composer/ui/tab.h"
#include "composer/ui/top_bar.h"
#include "composer/ui/unit_list.h"
#include "composer/ui/value_track.h"
#include "composer/ui/woice_list.h"

class qoFile2;
class qoPalette;
class rznaService;

// The name of the last stand-in called, and how many were called since the last reset.
const char* ComposerStub_LastCall();
int ComposerStub_CallCount();
void ComposerStub_Reset();
// Only the stand-ins call it: the program's own modules record nothing for tests.
void ComposerStub_Record(const char* name);
// Tells the user that the command they chose is still to come (a box with OK), so that a menu
// item never seems to do nothing.
void ComposerStub_NotYet(rzpWindow* window);
