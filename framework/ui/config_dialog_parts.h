// What the programs' configuration dialogs share: the buffer a stream takes and the words that
// say so, and the MIDI input list.
#pragma once

#include "framework/platform/qt/window_handle.h"

class rzpMidiInBackend;

// The buffer seconds a stream takes (0.01 to 1.00), compared in single precision as stored, so
// that the stated limits themselves are taken; a NaN is refused.
bool Config_BufferInRange(float seconds);
// The words of the box that refuses another buffer.
extern const char16_t Config_k_buffer_message[];
// The check before the dialog closes: a buffer out of range is refused with a box of those
// words on the dialog, in the interface's language when translated.
bool Config_CheckBuffer(rzpWindow* dialog, float seconds, bool translated);

// Fills a combo box with the MIDI input ports as the MIDI input names them; with none the list
// holds only the stored name (when there is one) and cannot be changed. Answers the port count,
// 0 with none.
int Config_MidiListFill(rzpWindow* combo, rzpMidiInBackend* backend, const char16_t* stored);
// Selects the item of that exact text, case included (as the MIDI input matches a device
// name), or else the first.
void Config_ComboSelectText(rzpWindow* combo, const char16_t* text);
