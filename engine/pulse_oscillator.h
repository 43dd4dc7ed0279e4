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

    // The sine get_overtone sums for harmonic x at index of a cycle of sample_num samples (not
    // 0): a caller that redraws one wave many times keeps a table of these.
    static double overtone_sine(double x, int index, int sample_num);

  private:
    const rznaPoint* points = nullptr;
    int32_t point_num = 0;
    int32_t reso = 0;
    int32_t volume = 0;
    int32_t sample_num = 0;
};
