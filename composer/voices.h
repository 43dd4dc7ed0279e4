// The commands on the song's voices (woices): adding one from a file or through the
// listen-and-select dialog, reading one again from another file, configuring, moving,
// exporting and removing. The current voice is kept in current.h. A voice is never freed,
// read again or prepared again while a preview voice may read it: the player lets go first.
#pragma once

#include "framework/platform/qt/window_handle.h"

class rznaWoice;

// 1 WAV, 2 voice file, 3 noise design, 4 Ogg Vorbis, by the extension; 0 for anything else.
int Woice_TypeFromPath(const char16_t* path);
// The file name without its extension, in the system code page, cut to 16 bytes on a
// character boundary.
bool Woice_NameFromPath(rznaWoice* woice, const char16_t* path);
// The name of a unit made for a voice: "u-" and the whole characters of the voice's name (system
// code page) that fit in 16 bytes; out holds 17 bytes.
void Woice_UnitName(const char* woice_name, char* out);
bool Woice_AddFile(rzpWindow* window, const char16_t* path);
int Woice_AddBySelect();
void Woice_Reload(int index);
void Woice_Config(int index);
bool Woice_Move(int from, int to);
bool Woice_Export(int index);
bool Woice_Remove(int index);
