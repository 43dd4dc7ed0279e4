// The popup menus drawn over the main screen as sprites: the measure popup of the play range
// bar, the edit popup of the selection bar, the unit popup of the unit names and the voice
// popup of the voice names (the scale panel's two list popups are in scale.h). Each keeps an
// open flag, a place clamped into the client and a hovered item; the mouse dispatcher opens
// them, asks for the item under the pointer, performs it and closes them, and closes one as
// soon as the pointer leaves it (a 16-dot margin toward where it was opened is still its own).
// Main thread only.
#pragma once

#include "framework/ui/dxdraw.h"

constexpr float if_MeasMenu_width = 88, if_MeasMenu_height = 80;
constexpr float if_EditMenu_width = 88, if_EditMenu_height = 112, if_EditMenu_height_empty = 64;
constexpr float if_UnitMenu_width = 128, if_UnitMenu_height = 48;
constexpr float if_WoiceMenu_width = 128, if_WoiceMenu_height = 80;

// The edit popup's items.
enum EditMenuItem : int {
    EDITMENU_COPY = 1,
    EDITMENU_CUT = 2,
    EDITMENU_CLEAR = 3,
    EDITMENU_DELETE = 4,
    EDITMENU_PASTE = 5,
    EDITMENU_INSERT_PASTE = 6,
    EDITMENU_EVENT_VOLUME = 7,
    EDITMENU_SCOPE = 8,
};

// Opened centred, the popup's left is 44 dots left of x. It remembers the fractional measure
// under x on the play range bar for its items.
void if_MeasMenu_Open(float x, float y, bool centred);
void if_MeasMenu_SetVisible(bool open);
void if_MeasMenu_Close();
void if_MeasMenu_SetRect(const qoFRect* client);
qoFRect if_MeasMenu_GetRect();
bool if_MeasMenu_IsOpen();
float if_MeasMenu_GetPosition();
int if_MeasMenu_HitItem(float x, float y);
void if_MeasMenu_Draw();

// Reads whether the selection is empty and keeps it for this opening: it decides the items and
// the height.
void if_EditMenu_Open(float x, float y, bool centred);
void if_EditMenu_SetVisible(bool open);
void if_EditMenu_Close();
void if_EditMenu_SetRect(const qoFRect* client);
qoFRect if_EditMenu_GetRect();
bool if_EditMenu_IsOpen();
bool if_EditMenu_IsEmpty();
int if_EditMenu_HitItem(float x, float y);
void if_EditMenu_Draw();

// Opened for a unit's name at (x, y): below it, or above it when there is no room below.
void if_UnitMenu_Open(float x, float y, int unit);
void if_UnitMenu_Close();
void if_UnitMenu_Hide();
void if_UnitMenu_SetRect(const qoFRect* client);
qoFRect if_UnitMenu_GetRect();
bool if_UnitMenu_IsOpen();
bool if_UnitMenu_IsUpward();
int if_UnitMenu_GetUnit();
int if_UnitMenu_HitItem(float x, float y);
void if_UnitMenu_Draw();

void if_WoiceMenu_Open(float x, float y, int woice);
void if_WoiceMenu_SetVisible(bool open);
void if_WoiceMenu_Close();
void if_WoiceMenu_SetRect(const qoFRect* client);
qoFRect if_WoiceMenu_GetRect();
bool if_WoiceMenu_IsOpen();
bool if_WoiceMenu_IsUpward();
int if_WoiceMenu_GetWoice();
int if_WoiceMenu_HitItem(float x, float y);
void if_WoiceMenu_Draw();

// The dispatcher's hit tests (states 1 to 4): a popup takes the pointer over it and its
// margin, performs the item under a left press and closes; elsewhere it closes. While a song
// plays the items that would change it do nothing.
bool if_Mouse_MeasMenu(float x, float y);
bool if_Mouse_EditMenu(float x, float y);
bool if_Mouse_UnitMenu(float x, float y);
bool if_Mouse_WoiceMenu(float x, float y);
