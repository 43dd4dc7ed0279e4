// The largest file the framework reads or writes, 2^31 - 2 bytes: sizes and positions are kept
// in 32 bits.
#pragma once

#include <cstdint>

constexpr int64_t qoDesc_max_size = 0x7FFFFFFE;
