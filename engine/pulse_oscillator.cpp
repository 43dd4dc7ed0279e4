#include "pulse_oscillator.h"

#include <cmath>

namespace {

// Fixed to the digits the stored waves were drawn with; not M_PI * 2 rounded another way.
constexpr double k_two_pi = 6.283185307179586;

} // namespace

rznaPulse_Oscillator::rznaPulse_Oscillator(rznaIORead read, rznaIOWrite write, rznaIOSeek seek,
                                           rznaIOPos pos) {
    set_callbacks(read, write, seek, pos);
}

void rznaPulse_Oscillator::ready(const rznaPoint* p, int num, int vol, int samples, int r) {
    points = p;
    point_num = num;
    volume = vol;
    sample_num = samples;
    reso = r;
}

double rznaPulse_Oscillator::get_coordinate(int index) const {
    if (!points || point_num <= 0 || sample_num <= 0) return 0.0;

    // index x reso overflows 32 bits for wide resolutions.
    const int64_t a = static_cast<int64_t>(index) * reso / sample_num;

    int p = 0;
    while (p < point_num && points[p].x <= a)
        p++;

    double value;
    if (p == 0) {
        value = points[0].y;
    } else {
        const rznaPoint& s = points[p - 1];
        // Past the last point the wave closes its cycle towards the first point's level.
        const int64_t x_end = (p == point_num) ? reso : points[p].x;
        const int32_t y_end = (p == point_num) ? points[0].y : points[p].y;
        if (a == s.x || x_end == s.x) {
            // A zero-width closing segment (a point at reso, or an index at or past the end
            // of the cycle) would divide by zero.
            value = s.y;
        } else {
            value = static_cast<double>(s.y) + (static_cast<double>(y_end) - static_cast<double>(s.y)) *
                                                   (static_cast<double>(a) - static_cast<double>(s.x)) /
                                                   (static_cast<double>(x_end) - static_cast<double>(s.x));
        }
    }
    return static_cast<double>(volume) * value / 128.0 / 128.0;
}

double rznaPulse_Oscillator::overtone_sine(double x, int index, int sample_num) {
    return std::sin(x * k_two_pi * static_cast<double>(index) / static_cast<double>(sample_num));
}

double rznaPulse_Oscillator::get_overtone(int index) const {
    if (!points || point_num <= 0 || sample_num <= 0) return 0.0;
    double sum = 0.0;
    for (int k = 0; k < point_num; k++) {
        const double x = points[k].x;
        // Harmonic 0 would divide by zero; it is silent.
        if (points[k].x == 0) continue;
        const double y = points[k].y;
        sum += overtone_sine(x, index, sample_num) * y / x / 128.0;
    }
    return static_cast<double>(volume) * sum / 128.0;
}
