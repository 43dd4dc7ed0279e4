// A local date and time written out in one call, for the clock's tests.
#pragma once

#include "framework/base/clock.h"

namespace rztest {

inline qoLocalTime local_time(int y, int mo, int d, int h, int mi, int s) {
    qoLocalTime t;
    t.year = y;
    t.month = mo;
    t.day = d;
    t.hour = h;
    t.minute = mi;
    t.second = s;
    return t;
}

} // namespace rztest
