// A local date and time as a small record, and differences between two of them.
#pragma once

#include <cstdint>

struct qoDate {
    uint16_t year = 0;
    uint8_t month = 0; // 1-12
    uint8_t day = 0;
    uint8_t hour = 0;
    uint8_t minute = 0;
    uint8_t second = 0;

    // Fills the record from the local clock (the installed qoClock). False only when the
    // clock's time has no local form, which leaves the record as it was.
    bool set_now();
};

// The process-wide base year (2000 by default). A record's year is base + calendar year −
// 2000, and the date functions convert back the same way; with the default the record holds
// the calendar year.
void qoDate_set_base_year(int year);
int qoDate_get_base_year();

// Seconds from b to a (a − b), both taken as local times. 0 when either has no wall time.
double qoDate_diff_seconds(const qoDate& a, const qoDate& b);
double qoDate_diff_days(const qoDate& a, const qoDate& b);

// The wall time of a record taken as local time; false when it cannot be represented.
bool qoDate_to_wall(const qoDate& d, int64_t* wall_seconds);
