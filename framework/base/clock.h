// The one clock of the framework. The debug log, the first-error stamps, qoDate and the frame
// counter all read it, so a test that installs a manual clock controls every one of them.
#pragma once

#include <atomic>
#include <cstdint>

class qoClock {
  public:
    virtual ~qoClock() = default;
    // Seconds since 1970-01-01 00:00:00 UTC.
    virtual int64_t wall_seconds() const = 0;
    // Milliseconds from an arbitrary start; never goes back.
    virtual uint64_t monotonic_ms() const = 0;
};

// The process clock: the system clock unless another one is installed. Any thread may read it.
const qoClock& qoClock_get();

// Installs a clock; null restores the system clock. The caller keeps the clock alive while it
// is installed and installs before other threads start reading it.
void qoClock_set(const qoClock* clock);

// A clock that moves only when told. Reads and moves may come from different threads.
class qoManualClock : public qoClock {
  public:
    explicit qoManualClock(int64_t wall = 0, uint64_t monotonic = 0) : wall_(wall), mono_(monotonic) {}
    int64_t wall_seconds() const override { return wall_.load(std::memory_order_relaxed); }
    uint64_t monotonic_ms() const override { return mono_.load(std::memory_order_relaxed); }
    void set_wall(int64_t seconds) { wall_.store(seconds, std::memory_order_relaxed); }
    void set_monotonic(uint64_t ms) { mono_.store(ms, std::memory_order_relaxed); }
    void advance_ms(uint64_t ms) { mono_.fetch_add(ms, std::memory_order_relaxed); }

  private:
    std::atomic<int64_t> wall_;
    std::atomic<uint64_t> mono_;
};

// A local calendar time: year (e.g. 2021), month 1-12, day 1-31, hour 0-23, minute, second.
struct qoLocalTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// The local time of a wall time, by the runtime's time-zone rules. False when it cannot be
// represented.
bool qoClock_to_local(int64_t wall_seconds, qoLocalTime* out);

// The wall time of a local time (daylight saving decided by the runtime). Fields out of their
// ranges are normalised as mktime does. False when it cannot be represented.
bool qoClock_from_local(const qoLocalTime& local, int64_t* wall_seconds);

// The local time now, by the installed clock.
bool qoClock_local_now(qoLocalTime* out);
