// The widgets of the top bar's right part, a strip 472 dots wide anchored to the client's right
// edge: the panel switch bar (a button per floating panel), the comment button and the emblem;
// the scale panel between them is in scale.h. Main thread only.
#pragma once

#include "framework/ui/dxdraw.h"

constexpr float if_TopBar_strip_width = 472;

void if_Comment_SetRect(const qoFRect* client);
void if_Comment_GetPosition(float* x, float* y);
void if_Comment_Put();
// Strictly inside the button: playback is stopped (the comment is part of the song) and the
// comment dialog runs; confirmed, the project is marked modified. The key and mouse state is
// cleared in any case (the dialog took the button's release). False elsewhere.
bool if_Comment_Click(float x, float y);

void if_Emblem_SetRect(const qoFRect* client);
void if_Emblem_Put();

void if_PanelSwitch_SetRect(const qoFRect* client);
qoFRect if_PanelSwitch_GetRect();
void if_PanelSwitch_Put();
// Strictly inside a panel's button: that panel is shown or hidden.
bool if_PanelSwitch_Click(float x, float y);

// The dispatcher's hit tests: a left press on a panel's button (state 27) and on the comment
// button (no state).
bool if_Mouse_PanelSwitch(float x, float y);
bool if_Mouse_Comment(float x, float y);
