/*
 * Picks the sound output. With RZ_AUDIO unset or empty it tries PulseAudio, ALSA and JACK in that
 * order and keeps the first that opens. A value naming one of them tries only that one, and "null"
 * tries none. Each failure adds "api: reason" to a joined text that goes to why. When nothing
 * opens, the caller gets a real-time null device, so null comes back only if that allocation
 * fails.
 */
#include <cstring>
#include <new>

#include "framework/platform/audio/audio_device.h"
#include "framework/platform/audio/audio_null.h"
#include "framework/platform/audio/audio_rtaudio.h"
#include "framework/platform/os/environment.h"

namespace {

// Appends text to a terminated buffer of size bytes, cut at its end.
void append(char* out, int size, const char* text) {
    const size_t used = std::strlen(out);
    if (used + 1 >= static_cast<size_t>(size)) return;
    rzp_audio_copy_text(out + used, size - static_cast<int>(used), text);
}

} // namespace

rzpAudioDevice* rzp_audio_open_device(char* why, int size) {
    char reasons[512] = {};
    const char* wanted = rzp_env("RZ_AUDIO");
    if (wanted && !wanted[0]) wanted = nullptr;
    if (!wanted || std::strcmp(wanted, "null") != 0) {
        static const char* const k_order[] = {"pulse", "alsa", "jack"};
        bool known = false;
        for (const char* api : k_order) {
            if (wanted && std::strcmp(wanted, api) != 0) continue;
            known = true;
            char error[rzpAudioVoice::k_error_size];
            rzpAudioDevice* device = rzp_audio_open_rtaudio(api, error, sizeof error);
            if (device) {
                rzp_audio_copy_text(why, size, "");
                return device;
            }
            if (reasons[0]) append(reasons, sizeof reasons, "; ");
            append(reasons, sizeof reasons, api);
            append(reasons, sizeof reasons, ": ");
            append(reasons, sizeof reasons, error[0] ? error : "did not open");
        }
        // A RZ_AUDIO value other than the three names matched nothing in the loop, so the reason
        // names that value.
        if (!known) {
            append(reasons, sizeof reasons, "RZ_AUDIO names no audio device: ");
            append(reasons, sizeof reasons, wanted);
        }
    }
    rzp_audio_copy_text(why, size, reasons);
    return new (std::nothrow) rzpNullAudioDevice(false);
}
