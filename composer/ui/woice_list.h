// The voice list of the voice tab: the header strip over it (WoiceHeader), the name column at the
// left (WoiceName: a row per voice with its number and its name in the colour of its type) and
// the voice field right of it (WoiceField: the format of each voice as icons and digits), both
// scrolled by scrl_woice, 16 dots a voice. Voice i's name is rendered once into glyph surface
// 40 + i / 10, row i mod 10, and put from there (the value track's voice labels put it too).
// Main thread only.
#pragma once

#include "framework/ui/dxdraw.h"

class qoPalette;

constexpr int if_WoiceName_first_surface = 40;
constexpr int if_WoiceName_row = 16;

void if_WoiceHeader_SetRect(const qoFRect* client);
qoFRect if_WoiceHeader_GetRect();
void if_WoiceHeader_Put();

bool if_WoiceField_Initialize(const qoPalette* palette);
// Also places scrl_woice and scrl_woice_h along the field.
void if_WoiceField_SetRect(const qoFRect* client);
qoFRect if_WoiceField_GetRect();
void if_WoiceField_Put();

bool if_WoiceName_Initialize(const qoPalette* palette);
// Also keeps the client rectangle for a later layout and sets scrl_woice's total.
void if_WoiceName_SetRect(const qoFRect* client);
qoFRect if_WoiceName_GetRect();
void if_WoiceName_Put();
// Renders one voice's name into its glyph row, in the colour of its type; nothing for a voice
// that does not exist.
void if_WoiceName_RenderOne(int woice);
// Every voice's name again, with the face at height 12 when one is given.
void if_WoiceName_RenderAll(const char16_t* face);
// Where the voice's name row lies; false for an index that is not a voice.
bool if_WoiceName_GetPosition(int woice, float* x, float* y);
// Lays the column out again and centres the current voice's row.
void if_WoiceName_ScrollToCurrent();
