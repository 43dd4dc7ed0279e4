// The noise designer's program-wide objects, made by noise_designer_main in a fixed order and
// reached by every module; and the main window's own entry points.
#pragma once

#include <cstdint>

#include "framework/platform/qt/menu.h"
#include "framework/platform/qt/window_handle.h"
#include "framework/ui/program_objects.h"

class qoFile2;
class qowDxDraw;
class rznaService;
class rznaPulse_NoiseBuilder;
class rezonawinPlayer;
class rezonawinWoice;
class qoPathDialog;
class rzpAudioDevice;
class rzDeviceConfig;

struct NoiseApp : qoProgramObjects {
    qowDxDraw* draw = nullptr;
    rznaPulse_NoiseBuilder* builder = nullptr;
    rznaService* service = nullptr;
    rezonawinPlayer* player = nullptr;
    rezonawinWoice* listen = nullptr;
    qoPathDialog* design_dialog = nullptr;
    qoPathDialog* wav_dialog = nullptr;
    // The settings the configuration command edits, made on its first use.
    rzDeviceConfig* config = nullptr;

    int min_client_width = 0;
    int min_client_height = 0;
    // The command-line path, which the design window opens (empty without one).
    char16_t command_path[260] = {};
};

extern NoiseApp g_noise;

// The save question for a design that has no file yet (its Japanese text is in the message
// table).
inline constexpr char16_t Noise_k_new_design_question[] = u"Save changes to the new design?";

// The window procedure of the main window.
intptr_t MainWndProc(rzpWindow* window, uint32_t message, uintptr_t wparam, intptr_t lparam, void* user);
// Runs one command of the menu's table; false for an id outside 40000..40029.
bool Main_OnCommand(rzpWindow* window, int id);
void Main_DropFiles(rzpWindow* window, void* drop);
// Keeps a copy of the path; the design window opens the command-line file.
void Main_ParseArgument(rzpWindow* window, const char16_t* path);

// Installs the three word tables and the Japanese flag; the tables' sizes for their checks.
void Localize_SetLanguage(bool japanese);
int Localize_DialogRowCount();
int Localize_MenuRowCount();
int Localize_MessageRowCount();

// The loop flag and its one-byte file "loop.bin" in the temp folder.
void Loop_SetFolder(qoFile2* temp);
bool Loop_Load();
bool Loop_Save();
bool Loop_Get();
void Cmd_ToggleLoop(rzpWindow* window);

void Dialog_Config(rzpWindow* window);
void Dialog_PcmVolume(rzpWindow* window);
bool Wav_Open(rzpWindow* window, const char16_t* path);
void Wav_LoadBySelect(rzpWindow* window);
void Wav_Save(rzpWindow* window, bool save_as);
