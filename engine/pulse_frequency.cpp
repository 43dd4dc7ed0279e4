#include "pulse_frequency.h"

#include <cmath>

#include "numeric.h"

rznaPulse_Frequency::rznaPulse_Frequency(rznaIORead read, rznaIOWrite write, rznaIOSeek seek, rznaIOPos pos) {
    set_callbacks(read, write, seek, pos);
}

rznaPulse_Frequency::~rznaPulse_Frequency() {
    rzna_delete_array(table);
}

namespace {

// True when x^n, formed by repeated multiplication, stays below 2.
bool power_below_two(double x, int n) {
    double v = 1.0;
    for (int i = 0; i < n; i++) {
        v *= x;
        if (v >= 2.0) return false;
    }
    return true;
}

} // namespace

double rznaPulse_Frequency::find_root(int n) {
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

bool rznaPulse_Frequency::init() {
    float* t = rzna_new_array<float>(k_table_size);
    if (!t) return false;
    const double root = find_root(192);
    for (int i = 0; i < k_table_size; i++) {
        double v = std::ldexp(1.0, i / 192 - 8);
        for (int j = 0; j < i % 192; j++)
            v *= root;
        t[i] = static_cast<float>(v);
    }
    rzna_delete_array(table);
    table = t;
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
