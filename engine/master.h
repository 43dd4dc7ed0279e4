// The song's time frame: beats per measure, tempo, clocks per beat, the measure count and the
// repeat and last measures. The renderer takes its timing from here.
#pragma once

#include <cstdint>

#include "engine/data.h"

class rznaMaster : public rznaData {
  public:
    rznaMaster(rznaIORead read, rznaIOWrite write, rznaIOSeek seek, rznaIOPos pos);
    ~rznaMaster() override;

    void reset();
    void set_beat(int beat_num, float tempo, int beat_clock);
    void set_beat_clock(int clocks);
    void get_all(int* beat_num, float* tempo, int* beat_clock, int* meas_num) const;
    int get_beat_num() const { return beat_num; }
    float get_tempo() const { return tempo; }
    int get_beat_clock() const { return beat_clock; }
    int get_meas_num() const { return meas_num; }
    int get_repeat_meas() const { return repeat_meas; }
    int get_last_meas() const { return last_meas; }
    int get_play_meas() const { return last_meas ? last_meas : meas_num; }

    // Both saturate to the int range.
    int get_clock(int meas, int beat, int clock) const;
    int get_last_clock() const;

    void set_meas_num(int meas);
    void set_repeat_meas(int meas);
    void set_last_meas(int meas);
    int adjust_meas_num(int clock);

    // Chunk bodies. The writer answers false for a master its fields cannot hold.
    bool write_master_v5(void* stream, int divisor) const;
    rznaErrorCode read_master_v5(void* stream);
    int count_master_v5(void* stream) const;
    rznaErrorCode read_master_old(void* stream);
    int count_master_old(void* stream) const;

  private:
    int beat_num = 4;
    float tempo = 120.0f;
    int beat_clock = 480;
    int meas_num = 1;
    int repeat_meas = 0;
    int last_meas = 0;
};
