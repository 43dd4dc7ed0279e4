/*
 * Serves the process clock from an atomic pointer that falls back to a static system clock when
 * null. It also converts wall seconds to and from local calendar fields through the platform's
 * time functions. The release store in qoClock_set pairs with the acquire load in qoClock_get, so
 * a thread that sees the pointer also sees the clock's construction.
 */
#include "framework/base/clock.h"

#include "framework/platform/os/clock_system.h"

namespace {

class SystemClock final : public qoClock {
  public:
    int64_t wall_seconds() const override { return rzp_wall_seconds(); }
    uint64_t monotonic_ms() const override { return rzp_monotonic_ms(); }
};

const SystemClock g_system_clock;
std::atomic<const qoClock*> g_clock{nullptr};

} // namespace

const qoClock& qoClock_get() {
    const qoClock* c = g_clock.load(std::memory_order_acquire);
    return c ? *c : g_system_clock;
}

void qoClock_set(const qoClock* clock) {
    g_clock.store(clock, std::memory_order_release);
}

bool qoClock_to_local(int64_t wall_seconds, qoLocalTime* out) {
    if (!out) return false;
    rzpLocalTime t;
    if (!rzp_local_time(wall_seconds, &t)) return false;
    *out = {t.year, t.month, t.day, t.hour, t.minute, t.second};
    return true;
}

bool qoClock_from_local(const qoLocalTime& local, int64_t* wall_seconds) {
    if (!wall_seconds) return false;
    const rzpLocalTime t{local.year, local.month, local.day, local.hour, local.minute, local.second};
    return rzp_make_time(t, wall_seconds);
}

bool qoClock_local_now(qoLocalTime* out) {
    return qoClock_to_local(qoClock_get().wall_seconds(), out);
}
