// The caller's description of one playback: where it starts, where it ends and loops, a fade-in,
// the loop and unit-mute switches and the master volume. The composer's player panel and WAV
// build fill one; the player hands it to the service on the audio thread.
#pragma once

#include <cstdint>

// rznaRenderPreparation::flags
enum : uint32_t {
    rznaRENDER_FLAG_LOOP = 0x01,
    rznaRENDER_FLAG_UNIT_MUTE = 0x02,
};

struct rznaRenderPreparation {
    int32_t start_meas = 0;       // used when start_sample and start_ratio are 0
    int32_t start_sample = 0;     // used when start_ratio is 0 and this is not
    float start_ratio = 0.0f;     // of the whole song's frames, used when not 0
    int32_t end_meas = 0;         // 0: the master's play measure
    int32_t repeat_meas = 0;      // 0: the master's repeat measure
    float fade_in_seconds = 0.0f; // 0: none
    uint32_t flags = 0;
    float master_volume = 1.0f; // taken as it is (0..1 expected)
};
