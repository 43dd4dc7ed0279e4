// The current unit and the current voice, and which units an edit acts on: every view reads
// them. A unit's operated flag marks it selected besides the current one; on the unit tab the
// targets are the current unit and every operated unit, on the other tabs the current alone.
#pragma once

class qoFile2;

void Unit_Select(int index, bool operated);
// The current index clamped into the song's units (and kept so); -1 without units.
int Unit_GetCurrent();
bool Unit_StepCurrent(bool down);
int Unit_CountSelected();
bool Unit_IsTarget(int index);
bool Unit_IsSingleTarget();

void Woice_SetSettingsFolder(qoFile2* folder);
qoFile2* Woice_GetSettingsFolder();
void Woice_SetCurrent(int index);
// The current index, -1 without voices.
int Woice_GetCurrent();
bool Woice_StepCurrent(bool down);
