// One sample of a periodic wave described by points: a coordinate wave (a polyline through
// drawn points, closing back to the first point's level at the end of the cycle) or an
// overtone wave (a sum of sines, one per harmonic). It holds no samples; the woice, the noise
// builder and the voice editor ask it for the value at each index of a cycle.
#pragma once

#include "data.h"
#include "point.h"

class rznaPulse_Oscillator : public rznaData {
  public:
    rznaPulse_Oscillator(rznaIORead read, rznaIOWrite write, rznaIOSeek seek, rznaIOPos pos);

    // The points are not copied: they must outlive every get_ call that follows.
    void ready(const rznaPoint* points, int point_num, int volume, int sample_num, int reso);

    // Both answer 0.0 when there is nothing to draw (no points, or a cycle of no samples).
    double get_coordinate(int index) const;
    double get_overtone(int index) const;

  private:
    const rznaPoint* points = nullptr;
    int32_t point_num = 0;
    int32_t reso = 0;
    int32_t volume = 0;
    int32_t sample_num = 0;
};
