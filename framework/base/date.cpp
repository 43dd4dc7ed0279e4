/*
 * Keeps a process-wide base year and converts qoDate records to and from local time through the
 * installed clock. The year is shifted by base − 2000 in each direction. Differences are taken
 * between wall seconds, so they follow the runtime's daylight-saving rules.
 */
#include "framework/base/date.h"

#include <atomic>

#include "framework/base/clock.h"

namespace {
std::atomic<int> g_base_year{2000};
}

void qoDate_set_base_year(int year) {
    g_base_year.store(year, std::memory_order_relaxed);
}
int qoDate_get_base_year() {
    return g_base_year.load(std::memory_order_relaxed);
}

bool qoDate::set_now() {
    qoLocalTime t;
    if (!qoClock_local_now(&t)) return false;
    // Stored as (years since 1900) − 100 + base, and read back the same way.
    const int64_t y = static_cast<int64_t>(t.year) - 2000 + qoDate_get_base_year();
    // With base 1900 and calendar year 2024, y = 2024 − 2000 + 1900 = 1924, which is the value
    // stored.
    year = static_cast<uint16_t>(y);
    month = static_cast<uint8_t>(t.month);
    day = static_cast<uint8_t>(t.day);
    hour = static_cast<uint8_t>(t.hour);
    minute = static_cast<uint8_t>(t.minute);
    second = static_cast<uint8_t>(t.second);
    return true;
}

bool qoDate_to_wall(const qoDate& d, int64_t* wall_seconds) {
    if (!wall_seconds) return false;
    const int64_t y = static_cast<int64_t>(d.year) - qoDate_get_base_year() + 2000;
    // Bounding the year keeps the int conversion below from overflowing.
    if (y < -100000 || y > 100000) return false;
    qoLocalTime t;
    t.year = static_cast<int>(y);
    t.month = d.month;
    t.day = d.day;
    t.hour = d.hour;
    t.minute = d.minute;
    t.second = d.second;
    return qoClock_from_local(t, wall_seconds);
}

double qoDate_diff_seconds(const qoDate& a, const qoDate& b) {
    int64_t wa = 0, wb = 0;
    // If either record has no wall time the result is 0, the same value that equal dates give.
    if (!qoDate_to_wall(a, &wa) || !qoDate_to_wall(b, &wb)) return 0.0;
    return static_cast<double>(wa - wb);
}

double qoDate_diff_days(const qoDate& a, const qoDate& b) {
    return qoDate_diff_seconds(a, b) / 86400.0;
}
