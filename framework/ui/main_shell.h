// The messages the three programs' main windows handle alike, each ending in a frame of the
// program's view: the window's place, activation and paint, the close with the program's
// question, menu commands, drops, key, mouse and MIDI input, the device list and the hand-over
// from a second start. A program's procedure handles its own messages (and those it treats
// otherwise) first and hands the rest here, with its functions in the shell's fields. Main
// thread only.
#pragma once

#include <cstdint>

#include "framework/platform/qt/window_handle.h"
#include "framework/ui/program_start.h"

class MidiInDevice;
class qoFile2;
class qowDxDraw;

struct qoMainShell {
    // One frame of the program's view: redraw draws everything, else only what changed.
    void (*frame)(rzpWindow* window, bool redraw) = nullptr;
    // Where the drawer is kept: it takes a restored or maximised client size once it is made.
    qowDxDraw* const* draw = nullptr;
    // Whether the window may close (the save question); null closes without asking.
    bool (*may_close)(rzpWindow* window) = nullptr;
    // What the program keeps once a close is agreed, before the window hides; may be null.
    void (*keep)(rzpWindow* window) = nullptr;
    // The window lost the activation; may be null.
    void (*deactivate)(rzpWindow* window) = nullptr;
    bool (*command)(rzpWindow* window, int id) = nullptr;
    // Files dropped on the window; a frame with redraw follows.
    void (*drop)(rzpWindow* window, void* drop) = nullptr;
    // A second start's hand-over (sent: the message's value); null ignores it.
    void (*hand_over)(rzpWindow* window, intptr_t sent) = nullptr;
    // The system's device list changed (MIDI ports come and go); null ignores it.
    void (*devices_changed)(rzpWindow* window) = nullptr;
    // MIDI input messages go to the key handler, with a frame that draws what changed.
    bool midi_keys = false;

    qoMainWindowPlace place;
    // Set once the window agreed to close: a close that comes while it goes asks nothing more.
    bool closing = false;
};

// WM_CREATE's steps every main window takes: nothing closing yet, the title without a file,
// drops accepted, no save of the place waiting.
void qoMainShell_create(qoMainShell* shell, rzpWindow* window);
// A close: the question, then what the program keeps, then the window hides and the message
// loop ends; the window itself goes at shutdown, once the stream that invalidates it has
// stopped. False when the window stays.
bool qoMainShell_close(qoMainShell* shell, rzpWindow* window);
// The shared messages (WM_CREATE is the program's, which calls qoMainShell_create); answers 0,
// as the programs do for every message.
intptr_t qoMainShell_proc(qoMainShell* shell, rzpWindow* window, uint32_t message, uintptr_t wparam,
                          intptr_t lparam);
// The path a second start handed over (a buffer of qoPath_buffer units), logged; false when
// there is no temp folder or nothing could be read.
bool qoMainShell_take_hand_over(const qoFile2* temp, intptr_t sent, char16_t* path);
// The device list changed: the device settings (in folder, with the program's default buffer)
// are read anew and the MIDI input they name is opened again with the window as its receiver.
// Nothing without a MIDI input.
void qoMainShell_reopen_midi(MidiInDevice* midi, const qoFile2* folder, float default_buffer_seconds,
                             rzpWindow* window);
