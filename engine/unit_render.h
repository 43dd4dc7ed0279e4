// The renderer's fast path for units: each unit runs over a block of frames at a time, from one
// of its events to the next, instead of every unit stepping once per frame. What comes out is
// the same bit for bit as the per-frame steps of rznaUnit:
//
// - Within a stretch where a tone's step, envelope mode, life and on counts allow it, sample
//   positions are pos0 + k x advance. That equals the frame-by-frame double sum as long as every
//   such value is exactly representable, which is checked from the lowest set bits of pos0 and
//   the advance; otherwise the frames go one by one.
// - A unit's velocity, volume and pan levels are fixed between its events, so the first three
//   scaling steps are applied once per voice frame into a cache when the voice is short, and
//   the envelope (and smoothing) per output frame after it. Truncating divisions by 128 and 64
//   of non-negative factors carry the sign of the sample, so they are done on its magnitude.
// - Units whose levels lie in the normal ranges (0..128, pan 0..64) cannot exceed 16 bits per
//   voice; their sums go to 32-bit accumulators. Anything else takes 64-bit ones.
//
// All scratch space is allocated once, with the service; nothing here allocates while rendering.
#pragma once

#include <cstdint>

class rznaUnit;
class rznaPulse_Frequency;
struct rznaUnitTone;
struct rznaVoiceInstance;
struct rznaVoiceUnit;

// What a block of frames shares: quality, play state and where each group's sums go.
struct rznaRenderBlock {
    int frames = 0;
    int channels = 2;
    bool unit_mute = false;
    int smooth_frames = 0;
    float rate_factor = 1.0f;
    int ring_index = 0; // at the block's first frame
    const rznaPulse_Frequency* frequency = nullptr;
    // Accumulator slot of each group: groups that effects act on have their own slot, the
    // others share one (their sums are only ever added together).
    int slot_of_group[7] = {0, 0, 0, 0, 0, 0, 0};
    int slots = 1;
};

class rznaUnitRender {
  public:
    // Frames of the longest block.
    static constexpr int k_block = 1024;
    static constexpr int k_slots = 8;
    // Voices of at most this many frames get a cache of their scaled frames.
    static constexpr int k_cache_frames = 2048;
    // Readable frames past a cache's end, so that 32-frame windows never leave it.
    static constexpr int k_cache_pad = 32;

    rznaUnitRender() = default;
    ~rznaUnitRender();
    rznaUnitRender(const rznaUnitRender&) = delete;
    rznaUnitRender& operator=(const rznaUnitRender&) = delete;

    bool allocate(int unit_max);
    void release();
    // Caches name the prepared data they were made from; prepared data may be remade (at a new
    // address or the same one) between playbacks, so every playback starts without them.
    void forget_caches();

    // Zeroes the accumulators of the block's slots.
    void begin_block(const rznaRenderBlock& block);
    const int32_t* sums32(int slot, int channel) const { return acc32[slot][channel]; }
    // null when no unit of the block needed 64 bits in that slot.
    const int64_t* sums64(int slot, int channel) const { return used64[slot] ? acc64[slot][channel] : nullptr; }

    // One unit through the block: begin, runs from event to event, end. Between runs the
    // caller steps the unit's envelope and applies its events through rznaUnit's operations.
    void unit_begin(rznaUnit* unit, int unit_index);
    // Frames [a, b) of the block; envelope_done: frame a's envelope step has been taken.
    void unit_run(int a, int b, bool envelope_done);
    void unit_end();

  private:
    struct Cache {
        const uint8_t* samples;
        int32_t body;
        int32_t velocity, volume, pan_left, pan_right;
        bool mono;
        bool valid;
        uint32_t* frames; // body + pad packed pairs: left in the low 16 bits
    };
    enum EnvelopeMode { k_env_none, k_env_const, k_env_array };

    void tone_run(int tone, int a, int b, bool envelope_done, bool sampling, bool gated, float factor);
    // Frames from j that one vector stretch can take (0: take one frame alone). Fills the
    // envelope of those frames when it varies.
    int plan(const rznaUnitTone& t, const rznaVoiceInstance* in, bool smooth, bool loop, int j, int b,
             bool sampling, double advance, EnvelopeMode* mode, int* env_const, bool* wrap);
    void frame_one(rznaUnitTone& t, const rznaVoiceInstance* in, const rznaVoiceUnit* voice, int j, bool sampling,
                   float factor);
    const uint32_t* cache_for(int tone, const rznaVoiceInstance* in);

    // Block state.
    rznaRenderBlock block;
    rznaUnit* unit = nullptr;
    int unit_index = 0;
    bool mute = false;
    bool const_factor = true;
    bool sounded = false; // some tone of the run was sampled
    int last_nonzero[2] = {-1, -1}; // history index of the latest value that may not be 0
    int big_until = 0;              // history before this index may exceed 32-bit accumulation

    // Scratch.
    int32_t* history[2] = {nullptr, nullptr}; // 64 ring entries, then the block's frames
    int32_t* acc32[k_slots][2] = {};
    int64_t* acc64[k_slots][2] = {};
    bool used64[k_slots] = {};
    float* factors = nullptr;
    int32_t* envelope = nullptr; // levels of a stretch's frames
    Cache* caches = nullptr;
    int cache_count = 0;
};
