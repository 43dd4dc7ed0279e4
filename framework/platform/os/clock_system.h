// The system's clocks and its local-time rules.
#pragma once

#include <cstdint>

// A calendar time: year (e.g. 2021), month 1-12, day 1-31, hour 0-23, minute, second.
struct rzpLocalTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

int64_t rzp_wall_seconds();
uint64_t rzp_monotonic_ms();
bool rzp_local_time(int64_t wall_seconds, rzpLocalTime* out);
bool rzp_make_time(const rzpLocalTime& local, int64_t* wall_seconds);
