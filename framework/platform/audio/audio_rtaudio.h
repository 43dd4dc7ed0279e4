// Sound output through RtAudio: PulseAudio, ALSA or JACK.
#pragma once

class rzpAudioDevice;

// api: "pulse", "alsa" or "jack". The device is made only when a trial voice (stereo, 44100
// Hz) opens on it; otherwise null, and the reason goes to error (size bytes).
rzpAudioDevice* rzp_audio_open_rtaudio(const char* api, char* error, int size);
