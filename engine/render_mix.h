// The renderer's last steps over a block of frames: overdrives and delays on the group sums,
// the fade, the master volume and the clip, and the delays' ring positions. Each effect runs
// over all the block's frames before the next one does; that is the frame-by-frame order,
// since an effect reads only its own group and a delay's ring comes back no sooner than one
// ring later (blocks are cut at ring ends).
//
// When every value stays well inside 32 bits (the units' levels in their normal ranges,
// overdrive gains and delay rates that cannot carry the sums past 2^27) the block is worked in
// 32-bit lanes; otherwise in 64 bits with saturated ring entries. Both give the same samples.
// The largest magnitude each delay's rings have held since the playback began is kept to tell.
#pragma once

#include <cstdint>

#include "unit_render.h"

class rznaDelay;
class rznaOverDrive;

class rznaRenderMix {
  public:
    static constexpr int k_delays = 4;

    rznaRenderMix() = default;
    ~rznaRenderMix();
    rznaRenderMix(const rznaRenderMix&) = delete;
    rznaRenderMix& operator=(const rznaRenderMix&) = delete;

    bool allocate(int block_frames);
    void release();
    // The rings were just cleared.
    void reset_peaks();

    struct Input {
        const rznaRenderBlock* block;
        rznaUnitRender* units; // the group sums, which the 32-bit path works on in place
        int unit_count;
        rznaDelay* const* delays;
        int delay_count;
        const rznaOverDrive* const* overdrives;
        int overdrive_count;
        float master_volume;
        int16_t* out; // block.frames x channels samples
    };
    // false when the fade-out ended the song on the block's last frame.
    bool mix(const Input& in, int32_t* fade_direction, int32_t* fade_count, int32_t fade_max);

  private:
    bool fits_32(const Input& in) const;
    void mix_32(const Input& in);
    void mix_64(const Input& in, int32_t* fade_direction, int32_t* fade_count, int32_t fade_max, bool* ended);
    // One channel's group sums through the overdrives and delays, then added into s with the
    // sums of the groups no effect acts on; in 32-bit lanes or 64-bit ones. group[g] is used
    // only for the groups with a slot of their own.
    template <class T> void mix_groups(const Input& in, int c, T* s, T* const* group);

    int32_t peak[k_delays] = {};
    // The 64-bit path's sums, widened from the units' (the 32-bit path needs no copy).
    unsigned char* scratch = nullptr; // every array below
    int64_t* group64[rznaRenderBlock::k_groups] = {};
    int64_t* sum64[2] = {};
};
