/*
 * Opens the audio output that RZ_AUDIO asks for and logs which one it got. When the variable is
 * unset or empty, it tries the back ends pulse, alsa and jack in that order and keeps the first
 * one that opens. A listed name tries only that back end. "null", any other name, or a failure of
 * every attempt ends on the null device.
 */
#include <cstring>
#include <new>

#include "framework/debug_output.h"
#include "framework/platform/audio_device.h"
#include "framework/platform/audio_null.h"
#include "framework/platform/audio_rtaudio.h"
#include "framework/platform/environment.h"

rzpAudioDevice* rzp_audio_open_device() {
    const char* wanted = rzp_env("RZ_AUDIO");
    // An empty value counts as unset. Without this, no back end name would match it and the null
    // device would always be chosen.
    if (wanted && !wanted[0]) wanted = nullptr;
    if (!wanted || std::strcmp(wanted, "null") != 0) {
        static const char* const k_order[] = {"pulse", "alsa", "jack"};
        for (const char* api : k_order) {
            if (wanted && std::strcmp(wanted, api) != 0) continue;
            char error[rzpAudioVoice::k_error_size];
            rzpAudioDevice* device = rzp_audio_open_rtaudio(api, error, sizeof error);
            if (device) {
                char line[64];
                std::strcpy(line, "audio device: ");
                std::strcat(line, api);
                std::strcat(line, "\n");
                qoDebug_output(line);
                return device;
            }
        }
    }
    qoDebug_output("audio device: null\n");
    return new (std::nothrow) rzpNullAudioDevice(false);
}
