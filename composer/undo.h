// The edit history of the song's events. An edit saves the events it may change (those of some
// units over a clock range) as an entry before it changes them; undo puts them back and keeps
// what it replaced for redo. Only events are kept: commands that change units or voices
// renumber the entries or empty the history.
#pragma once

// Entries each ring keeps; the oldest is overwritten by the next.
constexpr int k_undo_ring_size = 100;

bool Undo_Init(int unit_num);
void Undo_Clear();
void Redo_Clear();
void Undo_Release();
// Clears the working unit mask and sets the working range.
void Undo_SetRange(int start, int end);
void Undo_MarkUnit(int unit);
// The events of the marked units over the working range become the newest entry of the undo
// ring (true) or the redo ring; false when the records could not be allocated.
bool Undo_Push(bool into_undo);
void Undo_Cancel();
// Ends an edit bracketed by Undo_Push(true): an edit that changed count events (non-zero) keeps
// its entry and clears the redo ring; one that changed nothing drops the entry. Answers count.
int Undo_Keep(int count);
bool Undo_Do(bool undo);
// After a unit moved from index from to index to (always, whether or not events moved with it).
void Undo_OnUnitMoved(int from, int to);
// After a voice moved: the voice-number records follow it.
void Undo_OnWoiceMoved(int from, int to);
// After a voice was removed and the history kept: its voice-number records go, greater voice
// numbers are lowered, as the song's own events were.
void Undo_OnWoiceRemoved(int index);
bool Cmd_Undo();
bool Cmd_Redo();

bool Undo_IsEmpty();
bool Redo_IsEmpty();
int Undo_GetPos();
int Redo_GetPos();
// Records of the newest entry of a ring (-1 when it has none), for tests.
int Undo_NewestCount(bool undo);
