// The quality a design is built at: channels, frames per second and bits per sample.
#pragma once

#include <cstdint>

struct BuildQuality {
    int32_t ch;
    int32_t sps;
    int32_t bits;
};
