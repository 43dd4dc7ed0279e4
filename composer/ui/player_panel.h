// The player panel: the floating panel that starts and stops the song (a play button, a volume
// slider, the loop, follow and unit-mute switches), with its settings file "player.status";
// and the play range bar above the event views, which holds the optional start and end
// measures of playback. While the song plays the stream thread reports each buffer through
// if_Player_OnSampled, which keeps the play state and, with follow on, moves the view a
// measure at a time (through atomics the next main-thread frame applies). Everything else is
// main thread only.
#pragma once

#include <cstdint>

#include "framework/ui/dxdraw.h"

class qoFile2;
class qoPalette;
class rznaService;
struct rznaRenderPreparation;

// Flag bits of the panel.
constexpr uint32_t if_Player_flag_loop = 0x01;
constexpr uint32_t if_Player_flag_follow = 0x02;
constexpr uint32_t if_Player_flag_unit_mute = 0x04;
constexpr uint32_t if_Player_flag_visible = 0x10;

// Play states the panel shows.
enum PlayerState : int {
    PLAYER_STOPPED = 0,
    PLAYER_START_PRESSED = 1,
    PLAYER_PLAYING = 2,
    PLAYER_STOP_PRESSED = 3
};

// The 16 bytes of "player.status": x, y, flags, volume, each 4 bytes little endian.
struct PlayerStatus {
    float x, y;
    uint32_t flags;
    float volume;
};
constexpr int if_Player_status_size = 16;
// The first 16 bytes as a status; false when there are fewer, or when a value cannot be shown:
// a position that is not finite, or a volume outside 0..1.
bool if_Player_ParseStatus(const uint8_t* bytes, int size, PlayerStatus* out);
void if_Player_FormatStatus(const PlayerStatus& status, uint8_t out[if_Player_status_size]);

// Reads "player.status" from the folder (the settings folder when null); any failure gives the
// four defaults. Unit mute is turned on whatever was read; the player is told the loop switch
// and the volumes; the panel joins the floating panels.
bool if_Player_Initialize(qoFile2* temp);
// Writes the 16 bytes; the old file stays when the save fails.
bool if_Player_Save();
inline bool if_Player_SaveStatus() {
    return if_Player_Save();
}
// Forgets the main window: after this no buffer of the stream invalidates it.
void if_Player_Release();
void if_Player_SetRect(const qoFRect* client);
void if_Player_Move(float x, float y);
void if_Player_GetPosition(float* x, float* y);
qoFRect if_Player_GetRect();
uint32_t if_Player_GetFlags();
float if_Player_GetVolume();
bool if_Player_IsVisible();
bool if_Player_IsUnitMute();
void if_Player_Toggle();
void if_Player_Raise();
void if_Player_EnableUnitMute();
// The name the project commands call when the views are reset (always with true).
inline void if_Player_SetUnitMute(bool) {
    if_Player_EnableUnitMute();
}
int if_Player_GetState();
void if_Player_SetState(int state);
bool if_Player_IsHitPlayButton(float x, float y);
bool if_Player_IsHitVolume(float x, float y);
bool if_Player_ClickOption(float x, float y);
void if_Player_SetVolumeByX(float x);
// The preparation a start hands the player, from the play range and the switches.
void if_Player_MakePreparation(rznaRenderPreparation* out);
bool if_Player_StartPlay();
void if_Player_StopPlay();
bool if_Player_OnSampled(void* user, const rznaService* service);
void if_Player_Put();
bool if_Player_Action(float x, float y);
// The dispatcher calls off the panel's gesture: a moved panel goes back where it was pressed,
// a pressed play button (or Space) shows again what plays.
void if_Player_CancelGesture();
// The Space key, first in the hit chain: a press arms the play button; its release acts.
bool if_Player_SpaceKey();

bool if_PlayRange_Initialize(const qoPalette* palette);
void if_PlayRange_Reset();
inline void if_PlayRange_Clear() {
    if_PlayRange_Reset();
}
void if_PlayRange_SetRect(const qoFRect* client);
qoFRect if_PlayRange_GetRect();
void if_PlayRange_SetStart(int32_t measure, bool toggle);
void if_PlayRange_SetEnd(int32_t measure, bool toggle);
// The start, 0 when none.
int32_t if_PlayRange_GetStart();
// The end, -1 when none.
int32_t if_PlayRange_GetEnd();
// The start as kept, -1 when none.
int32_t if_PlayRange_GetStartMark();
void if_PlayRange_Put();
