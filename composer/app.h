// The composer's program-wide objects, made by composer_main in a fixed order and reached by
// every command module; and the module's own entry points of the main window.
#pragma once

#include <cstdint>

#include "framework/platform/qt/menu.h"
#include "framework/platform/qt/window_handle.h"

class qowXAudio2Keep_loadlib;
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

struct ComposerApp {
    qowXAudio2Keep_loadlib* keep = nullptr;
    qoFile2* common = nullptr;
    qoFile2* data = nullptr;
    qoFile2* temp = nullptr;
    // The executable's folder (the root of the three above), for the language marker.
    qoFile2* base = nullptr;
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

    rzpWindow* window = nullptr;
    rzpMenu* menu = nullptr;
    const char16_t* caption = nullptr;
    bool japanese = false;
    int min_client_width = 0;
    int min_client_height = 0;
    // Set while the window closes, so a second close request does nothing.
    bool closing = false;
};

extern ComposerApp g_composer;

// The window procedure of the main window, and its parts.
intptr_t MainWndProc(rzpWindow* window, uint32_t message, uintptr_t wparam, intptr_t lparam, void* user);
void Main_OnCreate(rzpWindow* window);
void Main_OnClose(rzpWindow* window);
bool Main_DropFiles(rzpWindow* window, void* drop);
// Runs one command of the menu's table; false for an id it does not know.
bool Main_OnCommand(rzpWindow* window, int id);

// The main window as the MIDI input's receiver: its messages reach the window procedure on
// the main thread. Main_MidiTarget_Finish runs what is still queued without handing messages
// on (shutdown, after the device was closed, so the device's last task frees its ring).
class rzMessageTarget;
rzMessageTarget* Main_MidiTarget(rzpWindow* window);
void Main_MidiTarget_Finish();

// Installs the composer's three word tables and the Japanese flag.
void Localize_SetLanguage(bool japanese);
// The tables' sizes, for the words files' checks.
int Localize_MenuRowCount();
const char16_t* Localize_MenuEnglish(int row);
int Localize_DialogRowCount();
int Localize_MessageRowCount();

// True for the lead bytes of a double-byte Shift-JIS character.
bool IsSjisLead(uint8_t byte);
