// The limit the renderer's speed is held against: the least work a mixer of looped voices does,
// written as plainly as possible in each kernel family. N voices, each a looped 512-frame wave
// of packed 16-bit stereo pairs, stepped by a 16.16 fixed-point step, scaled by a level per
// channel, added into 32-bit stereo sums and clipped to 16 bits. No envelopes, events, effects
// or exact positions: what a render of the looped-PCM song cannot do with less.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/render_kernels.h"

namespace rzbench {

class MixLimit {
  public:
    static constexpr int k_wave = 512;
    // Each wave is followed by its first pairs again, so that windows never leave it.
    static constexpr int k_pad = 32;
    static constexpr int k_max_frames = 8192;

    MixLimit(int voices, uint64_t seed);
    // How the wide families read a group of frames: a gather of every lane's pair, or (with
    // steps of at most two frames, as here) two loads of the window the group spans and a
    // permute, as the renderer does. The plain family reads pair by pair either way.
    enum class Read { gather, window };

    // frames (at most k_max_frames) of every voice, interleaved stereo, in the family's loop.
    void mix(rznaKernels kernels, int16_t* out, int frames, Read read = Read::gather);

    struct Voice {
        const uint32_t* wave;
        uint32_t pos, step;
        int32_t level_left, level_right; // 0..128
    };

  private:
    std::vector<uint32_t> waves;
    std::vector<Voice> voices;
    std::vector<int32_t> sums; // left then right, k_max_frames each
};

} // namespace rzbench
