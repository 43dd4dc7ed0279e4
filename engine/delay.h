// An echo on one group: its period follows the tempo (a beat or a measure divided by freq) or
// the clock (a second divided by freq), and what the group holds after the echo comes back one
// period later, so it feeds back. Rings are made by tone_ready on the main thread; the
// per-frame operations run on the audio thread and neither allocate nor free.
#pragma once

#include <cstdint>

#include "engine/data.h"

enum rznaDelayUnit : int {
    rznaDELAYUNIT_BEAT = 0,
    rznaDELAYUNIT_MEAS = 1,
    rznaDELAYUNIT_SECOND = 2,
    rznaDELAYUNIT_NUM = 3,
};

class rznaDelay : public rznaData {
  public:
    static constexpr int group_num = 7;

    rznaDelay(rznaIORead read, rznaIOWrite write, rznaIOSeek seek, rznaIOPos pos);
    ~rznaDelay() override;

    void set(int time_unit, float freq, float rate, int group);
    int get_time_unit() const { return time_unit; }
    float get_freq() const { return freq; }
    float get_rate() const { return rate; }
    int get_group() const { return group; }
    bool is_played() const { return played != 0; }
    void set_played(bool on) { played = on ? 1 : 0; }
    bool toggle_played();

    rznaErrorCode tone_ready(int beat_num, float tempo, int sps);
    void tones_clear();
    // group_sums holds group_num entries; channel is 0 or 1.
    void tone_supple(int channel, int32_t* group_sums);
    // The renderer's form: group sums are 64-bit within a frame, only the ring entry saturates.
    void tone_supple64(int channel, int64_t* group_sums);
    void tone_increment();
    void release_rings();

    int get_ring_len() const { return ring_len; }
    int get_rate_int() const { return rate_int; }

    rznaErrorCode read(void* stream);
    // false for settings the reader would not take back.
    bool write(void* stream) const;

  private:
    // The renderer runs the per-frame steps over whole blocks of frames.
    friend class rznaRenderMix;

    uint8_t played = 1;
    int time_unit = rznaDELAYUNIT_BEAT;
    int group = 0;
    float rate = 33.0f;
    float freq = 3.0f;
    int ring_len = 0;
    int ring_pos = 0;
    int32_t* rings[2] = {nullptr, nullptr};
    // Every ring entry is 0: made so, or cleared, and not rendered through since. A clear then
    // has nothing to do, and the pages of a long ring a short song never reaches stay untouched.
    bool rings_zero = false;
    int rate_int = 100;
};
