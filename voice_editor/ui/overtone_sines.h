// The levels of an overtone wave at the wave map's columns, as the oscillator answers them, from
// a table of the harmonics' sines made once: the map is redrawn at frame rate while a knob is
// dragged, and 31 sines for each of 512 columns is most of such a redraw.
#pragma once

#include <cstdint>

struct rznaPoint;

class rzuiOvertoneSines {
  public:
    // Harmonics 1..k_harmonics come from the table; any other (a loaded wave may hold them) is
    // computed as it is needed.
    static constexpr int k_harmonics = 31;

    rzuiOvertoneSines() = default;
    rzuiOvertoneSines(const rzuiOvertoneSines&) = delete;
    rzuiOvertoneSines& operator=(const rzuiOvertoneSines&) = delete;
    ~rzuiOvertoneSines();

    // columns over a cycle of sample_num samples (a column past the cycle continues it, as the
    // oscillator's index does); a new size remakes the table. False when it cannot be made.
    bool init(int columns, int sample_num);
    void release();
    int columns() const { return columns_; }

    // levels[j] for j below columns(): bit for bit the oscillator's get_overtone(j) readied with
    // the points, volume and sample_num.
    void levels(const rznaPoint* points, int point_num, int volume, double* levels) const;

  private:
    double* table_ = nullptr; // harmonic h at row h - 1
    int32_t columns_ = 0;
    int32_t sample_num_ = 0;
};
