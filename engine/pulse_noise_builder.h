// Synthesizes a noise design into a PCM sample at any channel count, rate and width. The 17
// wave slots (one cycle of 441 values per wave type, except the random ones) are made once by
// init, but for the three overtone waves, whose thousands of sines are computed only when a
// build or a view first asks for one; the random table and the key table are made by the
// compiler. A ready builder then builds any number of designs.
//
// Builds are bit-exact: every noise voice of every song is made here, so the arithmetic below
// (double or single precision, order of operations, truncations) is part of the sound.
#pragma once

#include <atomic>

#include "data.h"
#include "pulse_frequency.h"
#include "pulse_noise.h"
#include "pulse_pcm.h"

// One wave slot: `num` values, null for the held-random type, which has no table.
struct rznaNoiseWaveTable {
    const int16_t* values;
    int32_t num;
};

// The working state of one oscillator during a build.
struct rznaNoiseBuildOscillator {
    double increment; // phase units (441 a cycle) per output frame
    double phase;     // 0..441
    double amplitude;
    const int16_t* wave;
    uint8_t reverse;
    int32_t mode; // rznaNoiseBuildOscillator::k_table, k_random_ramp, k_random_hold
    int32_t random_base;
    int32_t random_delta;
    int32_t random_index;

    static constexpr int32_t k_table = 0;
    static constexpr int32_t k_random_ramp = 1; // Random: ramps from one random value to the next
    static constexpr int32_t k_random_hold = 2; // random2: holds one random value a cycle
};

struct rznaNoiseEnvelopeKey {
    int64_t position; // output frames from the previous key
    double level;     // 0..1
};

// The working record of one layer during a build.
struct rznaNoiseBuildLayer {
    uint8_t enabled;
    double pan[2]; // left, right
    rznaNoiseEnvelopeKey* keys;
    int32_t key_num;
    int32_t key_index;
    double start;
    double delta;
    int64_t counter;
    rznaNoiseBuildOscillator main;
    rznaNoiseBuildOscillator freq;
    rznaNoiseBuildOscillator volume;
};

class rznaPulse_NoiseBuilder : public rznaData {
  public:
    static constexpr int k_wave_num = 441;     // values in one cycle of a wave slot
    static constexpr int k_random_num = 44100; // values in the random table (slot 4)
    static constexpr int k_slot_num = rznaNOISE_TYPE_NUM;

    rznaPulse_NoiseBuilder(rznaIORead read, rznaIOWrite write, rznaIOSeek seek, rznaIOPos pos);
    ~rznaPulse_NoiseBuilder() override;

    bool init();
    bool is_ready() const { return ready != 0; }

    // A new PCM made with this builder's callbacks, which the caller deletes; null when not
    // ready, for channels other than 1 or 2, a rate of 0 or below, bits other than 8 or 16, a
    // negative length, a frame count beyond int32 or a failed allocation. The design is
    // clamped in place first (fix_limits), as the designer shows the clamped values.
    rznaPulse_PCM* build(rznaPulse_Noise* design, int channels, int sps, int bits) const;

    // The generator behind the random table: a and b seeded, and one step giving the next value.
    void random_reset();
    int32_t random_next();

    // Prepares one oscillator's state for a build at sps frames per second.
    void oscillator_setup(rznaNoiseBuildOscillator* state, const rznaNoiseOscillator& osc, int sps) const;
    // Wraps the phase after an advance and, on a wrap, moves a random oscillator on.
    void oscillator_step(rznaNoiseBuildOscillator* state) const;

    // Read-only views of the tables (after init), for drawing and for checking.
    // An empty table (no values) for a type outside 0..16.
    // An overtone wave that cannot be made (out of memory) has no values.
    rznaNoiseWaveTable get_wave(int type) const;
    const int16_t* get_random_table() const { return slots[rznaNOISE_RANDOM].values; }
    const rznaPulse_Frequency* get_frequency() const { return frequency; }

  private:
    bool make_slots();
    void free_slots();
    // A slot's values; an overtone wave is made by the first caller (builds are const and may
    // run on several threads at once: the first wave stored is the one every caller gets).
    const int16_t* wave_values(int type) const;
    bool setup_layer(rznaNoiseBuildLayer* layer, const rznaNoiseUnit& unit, int sps) const;

    uint8_t ready = 0;
    rznaNoiseWaveTable slots[rznaNOISE_TYPE_NUM] = {};
    static constexpr int k_overtone_num = 3; // sine, saw2, rect2
    mutable std::atomic<int16_t*> overtones[k_overtone_num] = {};
    int32_t random_a = 0;
    int32_t random_b = 0;
    rznaPulse_Frequency* frequency = nullptr;
};
