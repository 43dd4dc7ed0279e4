#include "pulse_frequency.h"

#include <cmath>

#include "numeric.h"

rznaPulse_Frequency::rznaPulse_Frequency(rznaIORead read, rznaIOWrite write, rznaIOSeek seek, rznaIOPos pos) {
    set_callbacks(read, write, seek, pos);
}

rznaPulse_Frequency::~rznaPulse_Frequency() = default;

namespace {

// True when x^n, formed by repeated multiplication, stays below 2.
constexpr bool power_below_two(double x, int n) {
    double v = 1.0;
    for (int i = 0; i < n; i++) {
        v *= x;
        if (v >= 2.0) return false;
    }
    return true;
}

constexpr double root_by_digits(int n) {
    double result = 0.0;
    double place = 1.0;
    for (int k = 0; k < 17; k++) {
        for (int d = 9; d >= 0; d--) {
            double candidate = result + d * place;
            if (power_below_two(candidate, n)) {
                result = candidate;
                break;
            }
        }
        place /= 10.0;
    }
    return result;
}

// 2^e for the table's octaves: an exact power, as ldexp gives it.
constexpr double octave(int e) {
    double v = 1.0;
    for (; e > 0; e--)
        v *= 2.0;
    for (; e < 0; e++)
        v /= 2.0;
    return v;
}

struct Table {
    float values[rznaPulse_Frequency::k_table_size];
};

// Computed by the compiler: double multiplication and the rounding to single precision are the
// same IEEE operations at compile time as at run time, so the values are those the loop would
// give, and no process spends time on them at start.
constexpr Table make_table() {
    Table t{};
    const double root = root_by_digits(192);
    for (int i = 0; i < rznaPulse_Frequency::k_table_size; i++) {
        double v = octave(i / 192 - 8);
        for (int j = 0; j < i % 192; j++)
            v *= root;
        t.values[i] = static_cast<float>(v);
    }
    return t;
}

constexpr Table k_table = make_table();

} // namespace

double rznaPulse_Frequency::find_root(int n) {
    return root_by_digits(n);
}

bool rznaPulse_Frequency::init() {
    table = k_table.values;
    return true;
}

float rznaPulse_Frequency::get(int key) const {
    if (!table) return 1.0f;
    int index = key >> 4;
    if (index < 0) index = 0;
    if (index >= k_table_size) index = k_table_size - 1;
    return table[index];
}

float rznaPulse_Frequency::get_relative(int key_offset) const {
    if (!table) return 1.0f;
    // Truncating division toward zero, in 64 bits so that no offset overflows.
    int64_t index = ((static_cast<int64_t>(key_offset) + 0x6000) * 16) / 256;
    if (index < 0) index = 0;
    if (index >= k_table_size) index = k_table_size - 1;
    return table[index];
}

const float* rznaPulse_Frequency::get_table(int* count) const {
    if (count) *count = table ? k_table_size : 0;
    return table;
}
