// A plain transcription of the noise build, frame by frame and channel by channel, with none
// of the engine builder's speed-ups. It shares only the wave slots, the random table and the
// key table with the engine, so that a differential test pins the engine's fast path to it.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/pulse_noise.h"
#include "engine/pulse_noise_builder.h"

namespace rzref {

// Builds the design (clamped in place, as the engine does) into interleaved bytes. Answers
// false where the engine answers null.
bool reference_build(const rznaPulse_NoiseBuilder& tables, rznaPulse_Noise* design, int channels, int sps,
                     int bits, std::vector<uint8_t>* out, int32_t* frames);

} // namespace rzref
