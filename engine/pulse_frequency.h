// Key to frequency ratio: keys count 1/256 semitone, key 0x6000 plays a voice at its own rate.
// A table of 3072 ratios spans 16 octaves at 1/16 semitone.
#pragma once

#include "data.h"

class rznaPulse_Frequency : public rznaData {
  public:
    static constexpr int k_table_size = 3072;

    rznaPulse_Frequency(rznaIORead read, rznaIOWrite write, rznaIOSeek seek, rznaIOPos pos);
    ~rznaPulse_Frequency() override;

    bool init();
    float get(int key) const;
    float get_relative(int key_offset) const;
    const float* get_table(int* count) const;

    // The n-th root of 2 by a decimal digit search (17 places), powers by repeated
    // multiplication in double.
    static double find_root(int n);

  private:
    const float* table = nullptr; // the one table every instance shares once initialised
};
