#include <cstring>
#include <new>

#include "framework/platform/audio/audio_device.h"
#include "framework/platform/audio/audio_null.h"
#include "framework/platform/audio/audio_rtaudio.h"
#include "framework/platform/os/environment.h"

rzpAudioDevice* rzp_audio_open_device() {
    const char* wanted = rzp_env("RZ_AUDIO");
    if (wanted && !wanted[0]) wanted = nullptr;
    if (!wanted || std::strcmp(wanted, "null") != 0) {
        static const char* const k_order[] = {"pulse", "alsa", "jack"};
        for (const char* api : k_order) {
            if (wanted && std::strcmp(wanted, api) != 0) continue;
            char error[rzpAudioVoice::k_error_size];
            rzpAudioDevice* device = rzp_audio_open_rtaudio(api, error, sizeof error);
            if (device) return device;
        }
    }
    return new (std::nothrow) rzpNullAudioDevice(false);
}
