/*
 * Tests the clock hooks and the date record: converting between local calendar times and wall
 * seconds, the system clock that serves when none is installed, a manual clock installed in its
 * place, and qoDate's filling, base-year shift and differences. Both the installed clock and the
 * base year are set through free functions and outlive a test. WithClock therefore uninstalls the
 * clock and puts the base year back to 2000 in TearDown.
 */
#include <gtest/gtest.h>

#include <ctime>

#include "framework/base/clock.h"
#include "framework/base/date.h"
#include "local_time.h"

namespace {

qoLocalTime lt(int y, int mo, int d, int h, int mi, int s) {
    return rztest::local_time(y, mo, d, h, mi, s);
}

// Fills a qoDate field by field with narrowing casts. The year is stored as given, so a test using
// another base year passes it already shifted.
qoDate date(int y, int mo, int d, int h, int mi, int s) {
    qoDate r;
    r.year = static_cast<uint16_t>(y);
    r.month = static_cast<uint8_t>(mo);
    r.day = static_cast<uint8_t>(d);
    r.hour = static_cast<uint8_t>(h);
    r.minute = static_cast<uint8_t>(mi);
    r.second = static_cast<uint8_t>(s);
    return r;
}

// Compares only the six calendar fields that the tests set and read back.
bool same(const qoLocalTime& a, const qoLocalTime& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
           a.minute == b.minute && a.second == b.second;
}

class WithClock : public ::testing::Test {
  protected:
    void SetUp() override { qoClock_set(&clock_); }
    void TearDown() override {
        qoClock_set(nullptr);
        qoDate_set_base_year(2000);
    }
    // Goes through qoClock_from_local, so the local time read back later is the one given,
    // whatever the machine's zone.
    void set_local(const qoLocalTime& t) {
        int64_t w = 0;
        ASSERT_TRUE(qoClock_from_local(t, &w));
        clock_.set_wall(w);
    }
    qoManualClock clock_;
};

TEST(Clock, LocalTimesRoundTripThroughWallTime) {
    // The cases cross midnight, a leap day and the 2000 boundary, and include a time beyond the
    // 32-bit seconds range. Each is converted to wall seconds and back, and must return unchanged.
    const qoLocalTime cases[] = {
        lt(2021, 12, 13, 23, 59, 59), lt(2021, 12, 14, 0, 0, 0),
        lt(2024, 2, 29, 12, 30, 0),   lt(2000, 1, 1, 0, 0, 0),
        lt(1999, 12, 31, 23, 59, 59), lt(2038, 1, 19, 3, 14, 8), // past 2^31 s in most zones
    };
    for (const qoLocalTime& c : cases) {
        SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day << " " << c.hour);
        int64_t w = 0;
        ASSERT_TRUE(qoClock_from_local(c, &w));
        qoLocalTime back;
        ASSERT_TRUE(qoClock_to_local(w, &back));
        EXPECT_TRUE(same(c, back));
    }
    int64_t a = 0, b = 0;
    ASSERT_TRUE(qoClock_from_local(lt(2021, 12, 13, 23, 59, 59), &a));
    ASSERT_TRUE(qoClock_from_local(lt(2021, 12, 14, 0, 0, 0), &b));
    EXPECT_EQ(b - a, 1) << "midnight is one second after 23:59:59";
}

TEST(Clock, RefusesWhatHasNoLocalForm) {
    qoLocalTime t;
    // INT64_MAX seconds has no calendar form, and a null output is refused rather than written
    // through.
    EXPECT_FALSE(qoClock_to_local(INT64_MAX, &t));
    EXPECT_FALSE(qoClock_to_local(0, nullptr));
    int64_t w = 0;
    // Year 2000000 cannot be turned into wall seconds; a null output fails as well.
    EXPECT_FALSE(qoClock_from_local(lt(2000000, 1, 1, 0, 0, 0), &w));
    EXPECT_FALSE(qoClock_from_local(lt(2021, 1, 1, 0, 0, 0), nullptr));
}

TEST(Clock, TheSystemClockServesWhenNoneIsInstalled) {
    qoClock_set(nullptr);
    const int64_t before = static_cast<int64_t>(std::time(nullptr));
    const int64_t wall = qoClock_get().wall_seconds();
    const int64_t after = static_cast<int64_t>(std::time(nullptr));
    // time() reads a coarse clock that may trail the precise one by a tick.
    EXPECT_GE(wall, before);
    EXPECT_LE(wall, after + 1);
    const uint64_t m1 = qoClock_get().monotonic_ms();
    const uint64_t m2 = qoClock_get().monotonic_ms();
    // The monotonic count must not go backwards between two reads.
    EXPECT_LE(m1, m2);
}

TEST_F(WithClock, TheInstalledClockIsTheOneRead) {
    clock_.set_wall(12345);
    clock_.set_monotonic(7);
    EXPECT_EQ(qoClock_get().wall_seconds(), 12345);
    EXPECT_EQ(qoClock_get().monotonic_ms(), 7u);
    // advance_ms moves only the monotonic count, 7 + 1500 = 1507, while wall seconds stay at
    // 12345.
    clock_.advance_ms(1500);
    EXPECT_EQ(qoClock_get().monotonic_ms(), 1507u);
    EXPECT_EQ(qoClock_get().wall_seconds(), 12345) << "the tick moves alone";
}

TEST_F(WithClock, SetNowFillsTheRecordFromTheLocalClock) {
    set_local(lt(2021, 12, 13, 23, 59, 59));
    qoDate d;
    ASSERT_TRUE(d.set_now());
    EXPECT_EQ(d.year, 2021);
    EXPECT_EQ(d.month, 12);
    EXPECT_EQ(d.day, 13);
    EXPECT_EQ(d.hour, 23);
    EXPECT_EQ(d.minute, 59);
    EXPECT_EQ(d.second, 59);
}

TEST_F(WithClock, TheBaseYearShiftsTheStoredYearAndTheDifferencesUndoIt) {
    set_local(lt(2021, 12, 14, 0, 0, 0));
    // With base year 1980 the stored year is 2021 - 2000 + 1980 = 2001. The difference must treat
    // both records in the same shifted form, so one day is still 1.0.
    qoDate_set_base_year(1980);
    qoDate now;
    ASSERT_TRUE(now.set_now());
    EXPECT_EQ(now.year, 2001);
    // 2021-12-13 in the same shifted form.
    const qoDate yesterday = date(2001, 12, 13, 0, 0, 0);
    EXPECT_DOUBLE_EQ(qoDate_diff_days(now, yesterday), 1.0);
}

TEST(Date, DifferencesAreSecondsFromTheSecondToTheFirst) {
    struct Case {
        qoDate a, b;
        double seconds;
    };
    // Each difference is a minus b in seconds. From February 28 to March 1 is two days in 2024 but
    // one in 2023, noon on December 31 to the new year is 43200, and equal records give 0.
    const Case cases[] = {
        {date(2021, 12, 14, 0, 0, 0), date(2021, 12, 13, 23, 59, 59), 1.0},
        {date(2021, 12, 13, 23, 59, 59), date(2021, 12, 14, 0, 0, 0), -1.0},
        {date(2021, 12, 14, 0, 0, 0), date(2021, 12, 13, 0, 0, 0), 86400.0},
        {date(2024, 3, 1, 0, 0, 0), date(2024, 2, 28, 0, 0, 0), 2 * 86400.0},
        {date(2023, 3, 1, 0, 0, 0), date(2023, 2, 28, 0, 0, 0), 86400.0},
        {date(2022, 1, 1, 0, 0, 0), date(2021, 12, 31, 12, 0, 0), 43200.0},
        {date(2021, 6, 1, 10, 0, 0), date(2021, 6, 1, 10, 0, 0), 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_DOUBLE_EQ(qoDate_diff_seconds(c.a, c.b), c.seconds);
        EXPECT_DOUBLE_EQ(qoDate_diff_days(c.a, c.b), c.seconds / 86400.0);
    }
}

} // namespace
