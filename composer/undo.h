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
// How a step of undo (true) or redo went. A step that is not taken leaves the song and both
// rings as they were, its entry waiting to be taken again.
enum class UndoResult {
    done,
    nothing,   // the ring holds no entry
    no_room,   // the pool cannot hold the events the step puts back
    no_memory, // the entry that reverses the step could not be kept
    unit_gone, // the entry names a unit the song no longer has
    broken,    // no history, or its newest entry is free
};
UndoResult Undo_Step(bool undo);
// True when the step was taken or there was nothing to take.
bool Undo_Do(bool undo);
// The words the user is told for a step not taken, null for done and nothing.
const char16_t* Undo_FailureText(UndoResult result);
// After a unit moved from index from to index to (always, whether or not events moved with it).
void Undo_OnUnitMoved(int from, int to);
// After a voice moved: the voice-number records follow it.
void Undo_OnWoiceMoved(int from, int to);
// After a voice was removed and the history kept: its voice-number records go, greater voice
// numbers are lowered, as the song's own events were.
void Undo_OnWoiceRemoved(int index);
// The menu commands: playback stops first; false when it did not, or when the step could not
// be taken (the song and both histories are then as they were, and the user is told).
bool Cmd_Undo();
bool Cmd_Redo();
// What the user is told when a step finds no room in the song for the events it puts back.
extern const char16_t* const k_undo_no_room_text;

bool Undo_IsEmpty();
bool Redo_IsEmpty();
int Undo_GetPos();
int Redo_GetPos();
// Records of the newest entry of a ring (-1 when it has none), for tests.
int Undo_NewestCount(bool undo);
