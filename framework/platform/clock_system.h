// The system's clocks and its local-time rules.
#pragma once

#include <cstdint>

struct qoLocalTime;

int64_t qoPlatform_wall_seconds();
uint64_t qoPlatform_monotonic_ms();
bool qoPlatform_local_time(int64_t wall_seconds, qoLocalTime* out);
bool qoPlatform_make_time(const qoLocalTime& local, int64_t* wall_seconds);
