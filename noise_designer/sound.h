// The current sound: the PCM sample the wave view shows, plays, converts and saves as WAV, in a
// woice of one PCM voice, and beside it a second woice holding the selected range. Both are
// prepared at the stream's rate and played as one preview voice of the player.
//
// The player's stream thread reads a woice's prepared data while a voice sounds from it (also
// while it fades), so every step that reloads, changes or prepares again a woice first has the
// player let go of it (forget_woice); when the player does not answer in time the step is
// skipped and the current sound stays as it was. Main thread only.
#pragma once

#include <cstdint>

class rznaPulse_PCM;
class rznaPulse_Noise;
class rznaWoice;
struct BuildQuality;

bool Sound_Create();
void Sound_Release();
// Lets go of both woices without deleting them, for a stream that would not stop and may still
// read them; they stay until the process ends.
void Sound_Abandon();
// The whole sound's PCM, null without one.
rznaPulse_PCM* Sound_GetPcm();
// The selection's PCM and the two woices, for the views and the tests.
const rznaPulse_PCM* Sound_GetSelectionPcm();
const rznaWoice* Sound_GetWhole();
const rznaWoice* Sound_GetSelection();
// The id of the preview voice this module started last, 0 when none.
int32_t Sound_GetPlayingId();

// A failed load keeps the sound there was.
bool Sound_LoadWav(const char16_t* path);
// Saves without a "LIST" chunk; a failure leaves the file there was.
bool Sound_SaveWav(const char16_t* path);
bool Sound_ReadyTone();
void Sound_Play(bool loop);
void Sound_PlaySelection();
void Sound_Stop(bool immediately);
bool Sound_SetSelection(int start, int end);
bool Sound_ScaleVolume(float rate);
// Builds the design at the quality, makes it the current sound and plays it once.
bool Sound_BuildAndPlay(rznaPulse_Noise* design, const BuildQuality* quality);
