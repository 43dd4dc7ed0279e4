// The noise design window: a modeless dialog beside the main window that holds one design of
// four layers, shows one layer at a time under four tabs and turns its controls into the design
// when the user builds, saves or switches layers. Build clamps the design, adds it to the history,
// builds it at the build quality and plays it as the current sound. Designs load from the
// maker's selection dialog, dropped files, the command line and hand-overs, and save through
// the design path dialog. Main thread only.
#pragma once

#include <cstdint>

#include "framework/platform/qt/window_handle.h"
#include "noise_designer/build_quality.h"

class rznaPulse_Noise;
struct rznaNoiseUnit;

// Control numbers of the design window and its two small dialogs.
enum : int {
    IDC_NOISE_TABS = 1037,
    IDC_NOISE_ENABLE = 1033,
    IDC_NOISE_TIME1 = 1034,
    IDC_NOISE_TIME2 = 1035,
    IDC_NOISE_TIME3 = 1038,
    IDC_NOISE_LEVEL1 = 1064,
    IDC_NOISE_LEVEL2 = 1065,
    IDC_NOISE_LEVEL3 = 1068,
    IDC_NOISE_PAN = 1071,
    IDC_NOISE_MAIN_TYPE = 1023,
    IDC_NOISE_MAIN_REVERSE = 1026,
    IDC_NOISE_MAIN_FREQ = 1008,
    IDC_NOISE_MAIN_VOLUME = 1010,
    IDC_NOISE_MAIN_OFFSET = 1017,
    IDC_NOISE_FREQ_TYPE = 1056,
    IDC_NOISE_FREQ_REVERSE = 1028,
    IDC_NOISE_FREQ_FREQ = 1045,
    IDC_NOISE_FREQ_VOLUME = 1048,
    IDC_NOISE_FREQ_OFFSET = 1051,
    IDC_NOISE_VOLUME_TYPE = 1063,
    IDC_NOISE_VOLUME_REVERSE = 1032,
    IDC_NOISE_VOLUME_FREQ = 1057,
    IDC_NOISE_VOLUME_VOLUME = 1059,
    IDC_NOISE_VOLUME_OFFSET = 1061,
    IDC_NOISE_SAMPLE_NUM = 1030,
    IDC_NOISE_SECONDS = 1029,
    IDC_NOISE_QUALITY = 1040,
    IDC_NOISE_BUILD = 1127,
    IDC_COPY_FROM = 1043,
    IDC_COPY_TO = 1044,
    IDC_QUALITY_CHANNELS = 1003,
    IDC_QUALITY_RATE = 1006,
    IDC_QUALITY_DEFAULT = 1105,
};

// Menu commands of the design window.
enum : int {
    IDM_DESIGN_LOAD = 40021,
    IDM_DESIGN_SAVE = 40013,
    IDM_DESIGN_SAVE_AS = 40020,
    IDM_DESIGN_INITIALIZE = 40012,
    IDM_DESIGN_COPY_LAYER = 40022,
    IDM_DESIGN_BUILD_QUALITY = 40023,
};

intptr_t dlg_NoiseDesign(rzpWindow* dialog, uint32_t message, uintptr_t wparam, intptr_t lparam);

// False when the design could not be made (the window then ends itself).
bool NoiseDesign_Init(rzpWindow* dialog);
void NoiseDesign_InitControls(rzpWindow* dialog);
void NoiseDesign_ToControls(rzpWindow* dialog, int layer);
// False only without a current layer.
bool NoiseDesign_FromControls(rzpWindow* dialog);
void NoiseDesign_UpdateTabIcons(rzpWindow* dialog);
void NoiseDesign_ShowSeconds(rzpWindow* dialog);
void NoiseDesign_SetTitle(rzpWindow* dialog, const char16_t* path);
void NoiseDesign_SetDefaults(rznaPulse_Noise* design);

bool NoiseDesign_Load(rzpWindow* dialog, const char16_t* path);
void NoiseDesign_LoadBySelect(rzpWindow* dialog);
void NoiseDesign_DropFiles(rzpWindow* dialog, void* drop);
bool NoiseDesign_Save(rzpWindow* dialog, bool save_as);
bool NoiseDesign_Initialize(rzpWindow* dialog);
// A design of the history back into the window: built and played, the title kept.
void NoiseDesign_Restore(const rznaPulse_Noise* design);

// The enabled flag, pan, three oscillators, the point count and that many points. The
// destination keeps its own point array when it has room for them, so the window's layers keep
// room for three points whatever count a file gave them. False when points could not be made.
bool NoiseUnit_Copy(rznaNoiseUnit* destination, const rznaNoiseUnit* source);
void NoiseDesign_CopyLayer(int from, int to);
void Dialog_CopyLayer(rzpWindow* dialog);
intptr_t dlg_NoiseCopy(rzpWindow* dialog, uint32_t message, uintptr_t wparam, intptr_t lparam);
void Dialog_BuildQuality(rzpWindow* dialog);
intptr_t dlg_NoiseQuality(rzpWindow* dialog, uint32_t message, uintptr_t wparam, intptr_t lparam);
void QualityDialog_Fill(rzpWindow* dialog);
void QualityDialog_Show(rzpWindow* dialog, const BuildQuality* quality);
void QualityDialog_Read(rzpWindow* dialog, BuildQuality* quality);

void BuildQuality_SetDefault(BuildQuality* quality);
void BuildQuality_Get(BuildQuality* out);
void BuildQuality_Set(const BuildQuality* quality);

// Build without the window's controls: clamp, add to the history, build at the quality and
// play. The design window's Build runs it after reading its controls.
bool NoiseDesign_BuildDesign(rznaPulse_Noise* design, const BuildQuality* quality);

// For the tests and the main window: the window (null once it ended or before it was made),
// the design it holds, the current layer.
rzpWindow* NoiseDesign_GetWindow();
rznaPulse_Noise* NoiseDesign_GetDesign();
int NoiseDesign_GetLayer();
// The design changed since it was loaded, saved or made (its title's "*").
bool NoiseDesign_IsChanged();

// Numbers in the controls' texts, read as the system's runtime reads them: the longest prefix
// that is a decimal number in the "C" locale (leading blanks skipped, see qoWide_read_double),
// 0 when there is none; integers saturate to the int range.
double NoiseText_ToDouble(const char16_t* text);
int NoiseText_ToInt(const char16_t* text);
// Seconds as text to milliseconds: rounded to the nearest, halves away from zero.
int NoiseText_SecondsToMs(const char16_t* text);
