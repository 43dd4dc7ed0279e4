/*
 * Builds a table of the oscillator's harmonic sines once for a given number of columns and cycle
 * length, then sums the overtone points through it. init must succeed before levels, since levels
 * reads columns_ and table_; after release, columns_ is 0 and levels writes nothing.
 */
#include "voice_editor/ui/overtone_sines.h"

#include <cstddef>
#include <new>

#include "engine/point.h"
#include "engine/pulse_oscillator.h"

rzuiOvertoneSines::~rzuiOvertoneSines() {
    release();
}

void rzuiOvertoneSines::release() {
    delete[] table_;
    table_ = nullptr;
    columns_ = sample_num_ = 0;
}

bool rzuiOvertoneSines::init(int columns, int sample_num) {
    // The same size keeps the existing table, so init can be called on every redraw.
    if (table_ && columns == columns_ && sample_num == sample_num_) return true;
    release();
    if (columns <= 0 || sample_num <= 0) return false;
    // The table is row-major, k_harmonics rows of columns doubles.
    table_ = new (std::nothrow) double[static_cast<size_t>(k_harmonics) * columns];
    if (!table_) return false;
    for (int h = 1; h <= k_harmonics; h++) {
        double* row = table_ + static_cast<size_t>(h - 1) * columns;
        for (int j = 0; j < columns; j++)
            row[j] = rznaPulse_Oscillator::overtone_sine(h, j, sample_num);
    }
    columns_ = columns;
    sample_num_ = sample_num;
    return true;
}

void rzuiOvertoneSines::levels(const rznaPoint* points, int point_num, int volume, double* out) const {
    // out must hold at least columns() doubles.
    const int n = columns_;
    for (int j = 0; j < n; j++)
        out[j] = 0.0;
    if (!points || point_num <= 0) return;
    // Each column sums its harmonics in the points' order, one term at a time exactly as the
    // oscillator does, so the sums are the same bits; only the sines are looked up.
    for (int k = 0; k < point_num; k++) {
        // Harmonic 0 is skipped, which also avoids dividing by x.
        if (points[k].x == 0) continue;
        const double x = points[k].x;
        const double y = points[k].y;
        if (points[k].x >= 1 && points[k].x <= k_harmonics) {
            const double* s = table_ + static_cast<size_t>(points[k].x - 1) * n;
            for (int j = 0; j < n; j++)
                out[j] += s[j] * y / x / 128.0;
        } else {
            for (int j = 0; j < n; j++)
                out[j] += rznaPulse_Oscillator::overtone_sine(x, j, sample_num_) * y / x / 128.0;
        }
    }
    const double v = volume;
    // The volume scaling is applied after all the points have been summed, matching the
    // oscillator.
    for (int j = 0; j < n; j++)
        out[j] = v * out[j] / 128.0;
}
