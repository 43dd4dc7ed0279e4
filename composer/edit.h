// Range edits of the song's events over the target units: copy into the clipboard, cut,
// clear, delete closing the gap, paste, insert-paste and a relative change of one kind. Each
// edit that may change the song records an undo entry first and keeps it only when it changed
// something; while a song plays they change nothing and answer 0.
#pragma once

#include <cstdint>

class rznaEvelist;

// kinds: 16 bytes indexed by event kind, non-zero for the kinds to take; null takes all.
bool Clipboard_Init(int event_num);
void Clipboard_Release();
// The clipboard's events (clocks from the start of the copied range), its length in clocks and
// whether it came from a single unit.
const rznaEvelist* Clipboard_Get();
int Clipboard_GetLength();
bool Clipboard_IsSingle();

void Edit_MarkUnits();
int Edit_Copy(int from, int to, const uint8_t* kinds);
int Edit_Cut(int from, int to);
int Edit_Clear(int from, int to);
int Edit_Delete(int from, int to);
int Edit_ApplyVolume(int from, int to, int kind, int delta);
int Edit_Paste(int at, int times, const uint8_t* kinds);
int Edit_InsertPaste(int at, int times);
int Edit_PasteUnitKind(int at, int unit, int kind, int times);
