// A drawn point: wave points, envelope points and noise envelope points all travel as a pair
// of 32-bit integers in files, so they are kept that way in memory too.
#pragma once

#include <cstdint>

struct rznaPoint {
    int32_t x;
    int32_t y;
};
