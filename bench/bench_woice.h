// A woice for the benchmarks: two voices of 0.1 s of seeded 16-bit stereo noise at 44100 Hz,
// each with a short attack and a release, made ready for playing at that rate.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/numeric.h"
#include "engine/pulse_pcm.h"
#include "engine/woice.h"

namespace rzbench {

inline std::unique_ptr<rznaWoice> noise_woice(uint32_t seed, uint32_t voice_flags) {
    constexpr int sps = 44100;
    auto w = std::make_unique<rznaWoice>(nullptr, nullptr, nullptr, nullptr);
    w->allocate(2);
    for (int v = 0; v < 2; v++) {
        rznaVoiceUnit* voice = w->get_voice_writable(v);
        voice->wave_type = rznaWAVE_PCM;
        voice->voice_flags = voice_flags;
        voice->pcm->create(2, sps, 16, sps / 10);
        uint8_t* b = voice->pcm->get_buffer_writable();
        uint32_t x = seed + static_cast<uint32_t>(v);
        for (int i = 0; i < voice->pcm->get_buffer_size(); i++) {
            x = x * 1664525u + 1013904223u;
            b[i] = static_cast<uint8_t>(x >> 24);
        }
        voice->envelope_points = rzna_new_array<rznaPoint>(3);
        voice->envelope_points[0] = {0, 0};
        voice->envelope_points[1] = {20, 128};
        voice->envelope_points[2] = {200, 0};
        voice->envelope_fps = 1000;
        voice->envelope_head_num = 2;
        voice->envelope_tail_num = 1;
    }
    w->tone_ready(nullptr, sps);
    return w;
}

} // namespace rzbench
