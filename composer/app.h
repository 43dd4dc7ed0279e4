// The composer's program-wide objects, made by composer_main in a fixed order and reached by
// every command module; and the module's own entry points of the main window.
#pragma once

#include <cstdint>

#include "engine/evelist.h"
#include "framework/base/path.h"
#include "framework/platform/qt/menu.h"
#include "framework/platform/qt/window_handle.h"
#include "framework/ui/program_objects.h"

class qoFile2;
class qoLocalize;
class qohis;
class qowDxDraw;
class MidiInDevice;
class qoImage;
class rznaService;
class rznaPulse_Frequency;
class rznaPulse_NoiseBuilder;
class qoTitleMark;
class rezonawinPlayer;
class rezonawinWoice;
class qoPathDialog;
class rzpAudioDevice;
class rzpMidiInBackend;
class rzDeviceConfig;

// The eight file dialogs, in the order they are made.
enum ComposerDialog : int {
    DLG_PROJECT_LOAD = 0,
    DLG_PROJECT_SAVE,
    DLG_TUNE_OUTPUT,
    DLG_WAV_BUILD,
    DLG_WAV_EXPORT,
    DLG_OGG_EXPORT,
    DLG_RZV_EXPORT,
    DLG_RZN_EXPORT,
    DLG_COUNT
};

// The song's fixed event pool, and the clipboard's.
constexpr int k_composer_event_pool = rznaEvelist::k_event_max;
// Clocks per beat: the composer's songs always have 480.
constexpr int k_composer_beat_clock = 480;

struct ComposerApp : qoProgramObjects {
    qoLocalize* localizer = nullptr;
    qohis* history = nullptr;
    qowDxDraw* draw = nullptr;
    MidiInDevice* midi = nullptr;
    qoImage* colors = nullptr;
    rznaService* service = nullptr;
    rznaPulse_Frequency* frequency = nullptr;
    rznaPulse_NoiseBuilder* noise_builder = nullptr;
    qoTitleMark* title_mark = nullptr;
    rezonawinPlayer* player = nullptr;
    rezonawinWoice* listen = nullptr;
    qoPathDialog* dialogs[DLG_COUNT] = {};
    rzpAudioDevice* device = nullptr;
    // The configuration dialog's settings, from its first use to the end.
    rzDeviceConfig* config = nullptr;
    // The song's own file, the one the title names; empty while the song has none.
    char16_t song_file[qoPath_buffer] = {};

    int min_client_width = 0;
    int min_client_height = 0;
};

extern ComposerApp g_composer;

// The window procedure of the main window, and its parts.
intptr_t MainWndProc(rzpWindow* window, uint32_t message, uintptr_t wparam, intptr_t lparam, void* user);
void Main_OnCreate(rzpWindow* window);
void Main_OnClose(rzpWindow* window);
bool Main_DropFiles(rzpWindow* window, void* drop);
// Runs one command of the menu's table; false for an id it does not know.
bool Main_OnCommand(rzpWindow* window, int id);

// Opens the MIDI input device the settings file names, with the window as its receiver.
void reopen_midi(rzpWindow* window);
// The MIDI back end the input device is opened on.
rzpMidiInBackend* composer_midi_backend();

// Installs the composer's three word tables and the Japanese flag.
void Localize_SetLanguage(bool japanese);
// The tables' sizes, for the words files' checks.
int Localize_MenuRowCount();
const char16_t* Localize_MenuEnglish(int row);
int Localize_DialogRowCount();
int Localize_DialogRowId(int row);
// The Japanese text of a dialog control's number, null for a number without a row.
const char16_t* Localize_DialogText(int id);
int Localize_MessageRowCount();

// True for the lead bytes of a double-byte Shift-JIS character.
bool IsSjisLead(uint8_t byte);
