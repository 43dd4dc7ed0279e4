// The voice editor's program-wide objects, made by voice_editor_main in a fixed order and
// reached by every module; and the main window's own entry points.
#pragma once

#include <cstdint>

#include "framework/base/path.h"
#include "framework/platform/qt/menu.h"
#include "framework/platform/qt/window_handle.h"
#include "framework/ui/program_objects.h"

class qoFile2;
class qowDxDraw;
class qoTitleMark;
class qoPathDialog;
class MidiInDevice;
class MidiPortWatch;
class rznaService;
class rznaPulse_Frequency;
class rezonawinPlayer;
class rezonawinWoice;
class WoiceEdit;
class MouseState;
class rzuiPointFocus;
class rzuiPanelSet;
class rzDeviceConfig;
class rzpMidiInBackend;

struct VoiceApp : qoProgramObjects {
    qowDxDraw* draw = nullptr;
    rzuiPointFocus* focus = nullptr;
    WoiceEdit* document = nullptr;
    MidiInDevice* midi = nullptr;
    MidiPortWatch* midi_watch = nullptr;
    rznaService* service = nullptr;
    rznaPulse_Frequency* frequency = nullptr;
    rezonawinPlayer* player = nullptr;
    rezonawinWoice* listen = nullptr;
    qoPathDialog* voice_dialog = nullptr;
    qoPathDialog* text_dialog = nullptr;
    qoTitleMark* title_mark = nullptr;
    MouseState* mouse = nullptr;
    rzuiPanelSet* panels = nullptr;
    // The device settings the Config command edits, made at its first use.
    rzDeviceConfig* config = nullptr;

    // The command-line path, opened once the loop is about to start (empty without one).
    char16_t command_path[qoPath_buffer] = {};
};

extern VoiceApp g_voice;

// The client size the window starts at: its width is fixed, its height may grow.
constexpr int Voice_k_client_width = 656;
constexpr int Voice_k_client_height = 464;

// The window procedure of the main window, and its parts.
intptr_t MainWndProc(rzpWindow* window, uint32_t message, uintptr_t wparam, intptr_t lparam, void* user);
// One frame of the panel set over the client area (the mouse record advanced first).
bool Main_Frame(rzpWindow* window, bool redraw);
// Button messages into the mouse record, then a frame; false, so the message goes on.
bool Main_MouseButton(rzpWindow* window, uint32_t message, intptr_t lparam);
// Runs one command of the menu's table; false for an id outside 40000..40018.
bool Main_OnCommand(rzpWindow* window, int id);
bool Main_DropFiles(rzpWindow* window, void* drop);
// A command-line file: always read as a voice file; one that is refused is named with the
// reason, as the other programs do, and the default voice stays.
void Main_OpenArgument(rzpWindow* window, const char16_t* path);

// The commands and the loads. *why (when given) receives the engine's code of a refusal.
bool Voice_LoadPath(rzpWindow* window, const char16_t* path, int* why = nullptr);
bool Voice_LoadBySelect(rzpWindow* window);
bool Voice_Initialize(rzpWindow* window);
bool Voice_Save(rzpWindow* window, bool ask);
bool Voice_CopyUnit(rzpWindow* window, bool b_to_a);
// Before a changed voice is dropped (a close, a load, Initialize, a drop, a hand-over): asks
// whether to save it. True when the caller may go on: nothing changed, the voice was written, or
// the user chose to drop the changes; false for Cancel and for a save that did not write.
bool Voice_AskSave(rzpWindow* window);
// The voice's own file, the one the title names; empty while it has none.
const char16_t* Voice_GetFile();
// The save question for a voice that has no file yet (its Japanese text is in the message table).
inline constexpr char16_t Voice_k_new_voice_question[] = u"Save changes to the new voice?";
// The text form: written where the text dialog says (suggested beside the voice file), and read
// from a dropped ".txt" file (a box tells a refused one).
bool Voice_OutputText(rzpWindow* window);
bool Voice_LoadText(rzpWindow* window, const char16_t* path);
// The MIDI back end the program opens its input on: the tests' or the system's.
rzpMidiInBackend* voice_editor_midi_backend();
// What a frame does after the whole voice changed, done at once: the tones rebuilt, the maps
// redrawn, the title marked, the point focus and the marked work slot dropped.
void Voice_AfterChange();
// The stream's output rate (44100 before it started).
int Voice_StreamRate();

// Installs the three word tables and the Japanese flag; the tables' sizes for their checks.
void Localize_SetLanguage(bool japanese);
int Localize_DialogRowCount();
int Localize_MenuRowCount();
int Localize_MessageRowCount();
