// The view tabs above the left column: which view the screen shows (the voice list, the units or
// the keyboard roll), the row of buttons under the tabs that each view has, and the keyboard
// option (the roll's pen writes keys only). Main thread only.
#pragma once

#include "framework/ui/dxdraw.h"

enum TabMode : int {
    TAB_MODE_WOICES = 0,
    TAB_MODE_UNITS = 1,
    TAB_MODE_KEYBOARD = 2,
};

// What a press on the tab strip means; the numbers are the codes the strip has always used.
enum TabButton : int {
    TAB_BUTTON_WOICES = 0,
    TAB_BUTTON_UNITS = 1,
    TAB_BUTTON_KEYBOARD = 2,
    TAB_BUTTON_ADD_WOICE = 5,
    TAB_BUTTON_ADD_UNIT = 10,
    TAB_BUTTON_ALL_PLAYED = 14,
    TAB_BUTTON_SOLO = 15,
    TAB_BUTTON_OPTION_OFF = 16,
    TAB_BUTTON_OPTION_ON = 17,
    TAB_BUTTON_PREVIOUS_UNIT = 19,
    TAB_BUTTON_NEXT_UNIT = 20,
    TAB_BUTTON_NONE = 21,
};

void if_Tab_SetRect(const qoFRect* client);
qoFRect if_Tab_GetRect();
int if_Tab_GetMode();
// Sets the mode alone (start-up state and tests); the Select operations are what the tabs do.
void if_Tab_SetMode(int mode);
bool if_Tab_GetKeyboardOption();
void if_Tab_SetKeyboardOption(bool on);
void if_Tab_SelectWoice();
void if_Tab_SelectUnit();
void if_Tab_SelectKeyboard();
// The button under (x, y) in the current mode; TAB_BUTTON_NONE for anything else, the tab of
// the current mode too.
int if_Tab_HitButton(float x, float y);
// Performs a button; false for a code it does not know and for the add buttons while a song
// plays.
bool if_Tab_Action(int code);
void if_Tab_Put();

// The dispatcher's tab area: a left press on a button the strip performs.
bool if_Mouse_Tab(float x, float y);
