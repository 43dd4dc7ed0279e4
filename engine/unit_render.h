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

#include "render_kernels.h"

// acc[k] += src[k] for k < n: the units' 32-bit sums and the mix's group sums.
void rzna_render_add(rznaKernels kernels, int32_t* __restrict acc, const int32_t* __restrict src, int n);

class rznaUnit;
class rznaPulse_Frequency;
struct rznaUnitTone;
struct rznaVoiceInstance;
struct rznaVoiceUnit;

// What a block of frames shares: quality, play state and where each group's sums go.
struct rznaRenderBlock {
    static constexpr int k_groups = 7;
    // A group outside the seven sounds in group 0.
    static int group_index(int g) { return g >= 0 && g < k_groups ? g : 0; }
    int slot(int group) const { return slot_of_group[group_index(group)]; }

    int frames = 0;
    int channels = 2;
    // The kernels every step of the playback runs, fixed when it is prepared.
    rznaKernels kernels = rznaKernels::plain;
    bool unit_mute = false;
    int smooth_frames = 0;
    float rate_factor = 1.0f;
    int ring_index = 0; // at the block's first frame
    const rznaPulse_Frequency* frequency = nullptr;
    // Accumulator slot of each group: groups that effects act on have their own slot, the
    // others share one (their sums are only ever added together).
    int slot_of_group[k_groups] = {};
    int slots = 1;
};

class rznaUnitRender {
  public:
    // Frames of the longest block. Every unit's run costs a set-up per block (and a split before
    // its last 64 frames), so a long block renders a dense song faster; the scratch it sizes is
    // only touched as far as blocks reach.
    static constexpr int k_block = 8192;
    static constexpr int k_slots = 8;
    // Voices of at most this many frames get a cache of their scaled frames, taken from one
    // pool per playback; a longer voice, or one the pool has no room left for, is scaled
    // frame by frame as it is read.
    static constexpr int k_cache_frames = 65536;
    static constexpr int k_pool_frames = 1 << 20;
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
    // A slot's 32-bit sums, worked on in place: the mix is their last reader before the next
    // block.
    int32_t* sums32(int slot, int channel) { return acc32[slot][channel]; }
    // A value into a slot's 64-bit sums (the frame-by-frame path's way in).
    void add_wide(int slot, int channel, int frame, int64_t value) {
        wide_sums(slot)[channel][frame] += value;
    }
    // null when no unit of the block needed 64 bits in that slot.
    const int64_t* sums64(int slot, int channel) const {
        return used64[slot] ? acc64[slot][channel] : nullptr;
    }

    // One unit through the block: begin, runs from event to event, end. Between runs the
    // caller steps the unit's envelope and applies its events through rznaUnit's operations.
    // true when the unit is silent through the block (no tone sounding, its rings all zero):
    // its key steps are taken and nothing else is needed, unless it has events in the block.
    bool unit_skip(rznaUnit* unit);
    // steady: no event of the unit in the block changes its pan-time delay, nor its group
    // while that delay is not zero.
    void unit_begin(rznaUnit* unit, int unit_index, bool steady);
    // Frames [a, b) of the block; envelope_done: frame a's envelope step has been taken.
    void unit_run(int a, int b, bool envelope_done);
    void unit_end();

  private:
    struct Cache {
        const uint8_t* samples;
        int32_t body;
        int32_t velocity, volume, pan_left, pan_right;
        int32_t level; // a held envelope level applied as well; 128: none
        bool mono;
        bool valid;
        uint32_t* frames; // body + pad packed pairs: left in the low 16 bits
        int32_t capacity;
        int32_t built; // frames scaled so far (a note may never read far into a long voice)
    };
    enum EnvelopeMode { k_env_none, k_env_const, k_env_array };
    // A slot's 64-bit sums, zeroed at their first use in the block.
    int64_t* const* wide_sums(int slot);
    // How a stretch of frames is taken.
    struct Plan {
        EnvelopeMode mode = k_env_none;
        int32_t env_const = 0;
        int32_t smooth = 0;  // smooth_frames when the stretch reaches the smoothed end of a note
        bool closed = false; // positions pos + k x advance (else listed in positions)
        bool wrap = false;   // closed positions pass the body end and come back
        double advance = 0.0;
        int fixed_shift = -1;               // closed positions are whole in units of 2^-fixed_shift
        double end_pos = 0.0;               // after the last frame's advance, before the end-of-body test
        int32_t reach = 0;                  // one past the highest frame read
        int32_t env_last = 0;               // the level of the stretch's last frame (array mode)
        const uint8_t* env_table = nullptr; // array mode from the table: frame k's level at
        int32_t env_offset = 0;             // env_table[env_offset + k] for k >= 1
    };

    void tone_run(int tone, int a, int b, bool envelope_done, bool sampling, bool gated, float factor,
                  int direct_end);
    // Frames from j that one stretch can take (below 2: take one frame alone). Fills the
    // envelope levels and, when the step varies, the positions of those frames.
    int plan(const rznaUnitTone& t, const rznaVoiceInstance* in, uint32_t flags, int j, int b, bool sampling,
             float factor, Plan* p);
    // The levels of an array-mode stretch of n frames, once its length is known.
    void finish_levels(const rznaUnitTone& t, const rznaVoiceInstance* in, int n, bool release, Plan* pl);
    void frame_one(rznaUnitTone& t, const rznaVoiceInstance* in, const rznaVoiceUnit* voice, int j,
                   bool sampling, float factor, bool direct);
    // reach: one past the highest frame the stretch reads; level: a held envelope level to
    // apply too (128: none).
    const uint32_t* cache_for(int tone, const rznaVoiceInstance* in, int32_t life, int32_t reach,
                              int32_t level);

    // Block state.
    rznaRenderBlock block;
    rznaUnit* unit = nullptr;
    int unit_index = 0;
    bool mute = false;
    bool const_factor = true;
    bool sounded = false;           // some tone of the run was sampled
    int last_nonzero[2] = {-1, -1}; // history index of the latest value that may not be 0
    int big_until = 0;              // history before this index may exceed 32-bit accumulation
    // A unit whose delay and group hold through the block sends each frame's output straight
    // to the sums of the frame it is heard on (d frames later), all but the last 64 frames,
    // which its rings keep; what the rings held is added to the block's first d frames.
    bool direct = false;
    int delay[2] = {0, 0};
    int32_t* direct_out[2] = {nullptr, nullptr};

    // Scratch, all carved from one block.
    unsigned char* scratch = nullptr;
    int32_t* history[2] = {nullptr, nullptr}; // 64 ring entries, then the block's frames
    int32_t* acc32[k_slots][2] = {};
    int64_t* acc64[k_slots][2] = {};
    bool used64[k_slots] = {};
    float* factors = nullptr;
    int32_t* positions = nullptr; // frame indexes of a stretch whose step varies
    int32_t* envelope = nullptr;  // levels of a stretch's frames
    int envelope_zeroed = 0;      // levels zeroed from the start (see begin_block)
    Cache* caches = nullptr;
    int cache_count = 0;
    int caches_marked = 0; // records below this one are marked (empty or made) since forget_caches
    uint32_t* pool = nullptr;
    int64_t pool_used = 0;
};
