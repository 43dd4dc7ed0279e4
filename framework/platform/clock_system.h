// The system's clocks and its local-time rules.
#pragma once

#include <cstdint>

struct qoLocalTime;

int64_t rzp_wall_seconds();
uint64_t rzp_monotonic_ms();
bool rzp_local_time(int64_t wall_seconds, qoLocalTime* out);
bool rzp_make_time(const qoLocalTime& local, int64_t* wall_seconds);
