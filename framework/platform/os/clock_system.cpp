#include "framework/platform/os/clock_system.h"

#include <ctime>
#include <limits>

int64_t rzp_wall_seconds() {
    timespec ts{};
    if (clock_gettime(CLOCK_REALTIME, &ts) != 0) return 0;
    return static_cast<int64_t>(ts.tv_sec);
}

uint64_t rzp_monotonic_ms() {
    timespec ts{};
    if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0) return 0;
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

bool rzp_local_time(int64_t wall_seconds, rzpLocalTime* out) {
    if (wall_seconds < std::numeric_limits<time_t>::min() ||
        wall_seconds > std::numeric_limits<time_t>::max())
        return false;
    // localtime_r is not required to read TZ by itself; read it once, at the first use, so a
    // program that never asks for a local time never opens the zone file.
    static const bool tz_read = (tzset(), true);
    (void)tz_read;
    const time_t t = static_cast<time_t>(wall_seconds);
    tm b{};
    if (!localtime_r(&t, &b)) return false;
    out->year = b.tm_year + 1900;
    out->month = b.tm_mon + 1;
    out->day = b.tm_mday;
    out->hour = b.tm_hour;
    out->minute = b.tm_min;
    out->second = b.tm_sec;
    return true;
}

bool rzp_make_time(const rzpLocalTime& local, int64_t* wall_seconds) {
    if (local.year < -100000 || local.year > 100000) return false;
    tm b{};
    b.tm_year = local.year - 1900;
    b.tm_mon = local.month - 1;
    b.tm_mday = local.day;
    b.tm_hour = local.hour;
    b.tm_min = local.minute;
    b.tm_sec = local.second;
    b.tm_isdst = -1;
    // mktime answers -1 both for failure and for 1969-12-31 23:59:59 UTC; tm_wday tells them apart.
    b.tm_wday = -1;
    const time_t t = mktime(&b);
    if (t == static_cast<time_t>(-1) && b.tm_wday == -1) return false;
    *wall_seconds = static_cast<int64_t>(t);
    return true;
}
