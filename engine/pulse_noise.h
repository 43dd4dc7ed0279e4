// A noise design: up to four layers, each an envelope and three oscillators (the one that
// sounds, one that bends its pitch, one that modulates its level) over the builder's 17 wave
// types; its limits, comparison, copy and the ".rznoise" file.
#pragma once

#include "data.h"
#include "point.h"

// Wave types of the noise oscillators, as the designer lists them.
enum : int32_t {
    rznaNOISE_NONE = 0,
    rznaNOISE_SINE = 1,
    rznaNOISE_SAW = 2,
    rznaNOISE_RECT = 3,
    rznaNOISE_RANDOM = 4,
    rznaNOISE_SAW2 = 5,
    rznaNOISE_RECT2 = 6,
    rznaNOISE_TRIANGLE = 7,
    rznaNOISE_RANDOM2 = 8,
    rznaNOISE_RECT3 = 9,
    rznaNOISE_RECT4 = 10,
    rznaNOISE_RECT8 = 11,
    rznaNOISE_RECT16 = 12,
    rznaNOISE_SAW3 = 13,
    rznaNOISE_SAW4 = 14,
    rznaNOISE_SAW6 = 15,
    rznaNOISE_SAW8 = 16,
    rznaNOISE_TYPE_NUM = 17,
};

struct rznaNoiseOscillator {
    int32_t type; // 0..16, 0 is off
    float freq;   // Hz, 0..44100
    float volume; // percent, 0..200
    float offset; // percent of one cycle, 0..100: the start phase
    uint8_t reverse;
};

struct rznaNoiseUnit {
    uint8_t enabled;
    int32_t envelope_num;
    // x: milliseconds from the previous point (the first from the start), y: level in percent.
    rznaPoint* envelope_points;
    int32_t pan; // -100 left .. 100 right
    rznaNoiseOscillator main;
    rznaNoiseOscillator freq;
    rznaNoiseOscillator volume;
};

class rznaPulse_Noise : public rznaData {
  public:
    static constexpr uint32_t k_version = 20120418;
    static constexpr int k_max_units = 4;
    static constexpr int k_max_envelope_points = 3;
    static constexpr int32_t k_max_sample_num = 480000;
    static constexpr int32_t k_max_envelope_x = 10000;
    static constexpr int32_t k_max_envelope_y = 100;
    static constexpr int32_t k_max_pan = 100;
    static constexpr float k_max_freq = 44100.0f;
    static constexpr float k_max_volume = 200.0f;
    static constexpr float k_max_offset = 100.0f;

    // Flags of a layer in the file.
    static constexpr int k_flag_envelope = 0x04;
    static constexpr int k_flag_pan = 0x08;
    static constexpr int k_flag_main = 0x10;
    static constexpr int k_flag_freq = 0x20;
    static constexpr int k_flag_volume = 0x40;
    static constexpr int k_flag_all = 0x7C;

    rznaPulse_Noise(rznaIORead read, rznaIOWrite write, rznaIOSeek seek, rznaIOPos pos);
    ~rznaPulse_Noise() override;

    // Releases, then makes unit_num zeroed layers of envelope_num zeroed points each.
    // Negative counts are refused and leave the design as it was.
    bool allocate(int unit_num, int envelope_num);
    void release();

    int32_t get_sample_num() const { return sample_num; }
    void set_sample_num(int32_t n) { sample_num = n; }
    float get_seconds() const;
    int32_t get_unit_num() const { return unit_num; }
    rznaNoiseUnit* get_unit(int index);
    const rznaNoiseUnit* get_unit(int index) const;

    // Gives one layer a fresh array of n zeroed points (its old points are freed).
    static bool allocate_envelope(rznaNoiseUnit* unit, int n);

    void fix_limits();
    // -1 other is null, 1 the designs differ, 0 the same.
    int compare(const rznaPulse_Noise* other) const;
    bool copy_from(const rznaPulse_Noise* source);

    rznaErrorCode read_rznoise(void* stream);
    // counter, when given, grows by the bytes written (only on success).
    bool write_rznoise(void* stream, int* counter) const;

    static int unit_flags(const rznaNoiseUnit& unit);
    static void fix_oscillator(rznaNoiseOscillator* osc);
    static bool oscillator_differs(const rznaNoiseOscillator& a, const rznaNoiseOscillator& b);
    rznaErrorCode read_oscillator(void* stream, rznaNoiseOscillator* osc) const;
    bool write_oscillator(void* stream, const rznaNoiseOscillator& osc, int* counter) const;

  private:
    int32_t sample_num = 0;
    int32_t unit_num = 0;
    rznaNoiseUnit* units = nullptr;
};
