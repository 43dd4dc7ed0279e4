// Short sounds outside song playback: a unit's note while the user draws or clicks, a voice of
// the voice list, and the keys held on a MIDI keyboard. Each is a preview voice of the player,
// started, retuned and stopped by its orders; they sound during song playback too.
#pragma once

#include <cstdint>

// unit -1: the current one; frequency -1.0: the unit's key at view position x; levels: volume
// and velocity (-1: the player's default). The preview voice's id, -1 when nothing can sound
// (no unit or voice, or the player's order queue is full).
int Preview_NewUnitVoice(int unit, float x, float frequency, int pan, const int levels[2], int pan_time);
int Preview_NewWoiceVoice(int index);
bool Preview_SetFreq(int id, float ratio);
// at_once: silenced at once instead of released.
bool Preview_Stop(int id, bool at_once = false);
void Preview_StopAll();

void KeyHear_Init();
void KeyHear_SetOption(bool use_velocity, float key_tuning);
// Once per interface frame: starts a preview for each newly held MIDI key, stops released ones.
void KeyHear_Update();
