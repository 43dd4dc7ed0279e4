// The value track under the units view and the keyboard roll (ValueTrack): a band 128 dots high
// showing the current unit's events of one kind along the time axis; the kind list left of it
// that chooses the kind, and the button under the list that shows or hides both (KindSelect).
// The whole composer layout follows the shown flag: the views end 144 dots above the client's
// bottom while the track shows, 16 dots while it is hidden. Main thread only.
#pragma once

#include "framework/ui/dxdraw.h"

class qoPalette;

constexpr int if_KindSelect_kinds = 8;
// What a press on the list or its button means: the toggle, a kind (1 + index), nothing.
constexpr int if_KindSelect_toggle = 0;
constexpr int if_KindSelect_nothing = 9;

// Where the views above the track end: 144 dots above the client's bottom while the track
// shows, 16 dots (the time bar) while it is hidden.
float if_ValueTrack_ViewsBottom(const qoFRect& client);

// The event kind an index of the list shows.
int if_KindSelect_EventKind(int index);

bool if_ValueTrack_Initialize(const qoPalette* palette);
void if_ValueTrack_SetRect(const qoFRect* client);
qoFRect if_ValueTrack_GetRect();
void if_ValueTrack_Put();

void if_KindSelect_SetRect(const qoFRect* client);
qoFRect if_KindSelect_GetRect();
void if_KindSelect_SetButtonRect(const qoFRect* client);
qoFRect if_KindSelect_GetButtonRect();
int if_KindSelect_HitTest(float x, float y);
bool if_KindSelect_Action(int code);
void if_KindSelect_Reset();
void if_KindSelect_SetKind(int index);
int if_KindSelect_GetKind();
bool if_KindSelect_IsTrackShown();
void if_KindSelect_ShowTrack(bool shown);
void if_KindSelect_Put();
void if_KindSelect_PutButton();

// The dispatcher's kind-list area: a left press the list or its button performs.
bool if_Mouse_KindSelect(float x, float y);
