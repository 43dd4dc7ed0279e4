// MIDI key hearing: keys held on a MIDI keyboard sound the edited voice. Once per panel-set frame
// every newly held note number starts a note of the document and every released one releases
// its note; a held key neither restarts nor changes its velocity. Main thread only: the MIDI
// messages arrive as window messages and fill the note table before the frame reads it.
#pragma once

class WoiceEdit;

// The document the notes sound from (not owned); null stops the updates.
void KeyHear_Bind(WoiceEdit* document);
// Enabled, every slot free, the MIDI note table cleared.
void KeyHear_Init();
// Nothing unless enabled. Stores the options, clears the note table and stops every note, so a
// key still held starts again only after a new press.
void KeyHear_SetOption(bool use_velocity, float key_tuning);
void KeyHear_Update();
// Whether note number note has a sounding note, and its id (tests).
bool KeyHear_IsPlaying(int note, int* id);
