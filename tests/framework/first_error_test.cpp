/*
 * Tests the process-wide first-error record, which holds only the first text set after
 * qoError_init or qoError_reset, stamped with the local time read from the installed clock. Each
 * test installs a manual clock fixed at a known local time and releases the buffer on both sides,
 * so every test starts with no buffer and gets predictable times. The helpers read back through
 * the same cutting getters that a later test checks. The last test races eight threads to show
 * that exactly one set wins and its text arrives whole.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "framework/base/clock.h"
#include "framework/base/first_error.h"
#include "local_time.h"

namespace {

// The buffer is sized past qoERROR_TEXT_SIZE so any cut a test sees comes from the stored text,
// not from this copy.
std::string text() {
    char buf[qoERROR_TEXT_SIZE + 8];
    qoError_get_text(buf, sizeof buf);
    return buf;
}

std::string time_text() {
    char buf[qoERROR_TIME_SIZE];
    qoError_get_time(buf, sizeof buf);
    return buf;
}

// Turns a broken-down local time into the clock's wall value; a failed conversion fails the test
// and returns 0.
int64_t local_wall(int y, int mo, int d, int h, int mi, int s) {
    const qoLocalTime t = rztest::local_time(y, mo, d, h, mi, s);
    int64_t w = 0;
    EXPECT_TRUE(qoClock_from_local(t, &w));
    return w;
}

class FirstError : public ::testing::Test {
  protected:
    // The clock is set before it is installed, and the release makes every test start with no
    // buffer, as the first test relies on.
    void SetUp() override {
        clock_.set_wall(local_wall(2021, 12, 13, 23, 59, 58));
        qoClock_set(&clock_);
        qoError_release();
    }
    void TearDown() override {
        qoError_release();
        qoClock_set(nullptr);
    }
    qoManualClock clock_;
};

// With no qoError_init, both setters report a drop, and the getters give the placeholder time and
// an empty text.
TEST_F(FirstError, WithoutABufferEveryRecordIsDropped) {
    EXPECT_FALSE(qoError_set("lost %d", 1));
    EXPECT_FALSE(qoError_set_fatal());
    EXPECT_FALSE(qoError_is_set());
    EXPECT_EQ(time_text(), "--/--/--");
    EXPECT_EQ(text(), "");
}

TEST_F(FirstError, KeepsTheFirstRecordWithItsLocalTime) {
    ASSERT_TRUE(qoError_init());
    EXPECT_FALSE(qoError_is_set());
    EXPECT_EQ(text(), "") << "a new buffer is zeroed";
    EXPECT_EQ(time_text(), "--/--/--");

    ASSERT_TRUE(qoError_set("tt-set:%s", "abc"));
    EXPECT_TRUE(qoError_is_set());
    EXPECT_EQ(text(), "tt-set:abc");
    EXPECT_EQ(time_text(), "2021/12/13,23:59:58");

    // Moving the clock before a dropped set shows that the time is taken only when a record is
    // accepted.
    clock_.set_wall(local_wall(2022, 1, 2, 3, 4, 5));
    EXPECT_FALSE(qoError_set("second")) << "later records are dropped";
    EXPECT_FALSE(qoError_set_fatal());
    EXPECT_EQ(text(), "tt-set:abc");
    EXPECT_EQ(time_text(), "2021/12/13,23:59:58") << "a dropped record leaves the time";

    // After a reset the text reads "no error" while a fresh init reads "", though is_set is false
    // for both.
    qoError_reset();
    EXPECT_FALSE(qoError_is_set());
    EXPECT_EQ(text(), "no error");
    ASSERT_TRUE(qoError_set_fatal());
    EXPECT_EQ(text(), "fatal");
    EXPECT_EQ(time_text(), "2022/01/02,03:04:05");
}

TEST_F(FirstError, ARemovalFailureRecordsThePathInTheSystemCodePage) {
    EXPECT_FALSE(qoError_set_remove_failed(u"/tmp/x")) << "no buffer";
    ASSERT_TRUE(qoError_init());
    EXPECT_FALSE(qoError_set_remove_failed(nullptr));
    EXPECT_FALSE(qoError_is_set());
    // U+3042 is 82 A0 in CP932; U+00E9 has no CP932 form and becomes '?'.
    ASSERT_TRUE(qoError_set_remove_failed(u"/tmp/\u3042/caf\u00e9"));
    EXPECT_TRUE(qoError_is_set());
    EXPECT_EQ(text(), "rmv:/tmp/\x82\xA0/caf?");
    EXPECT_EQ(time_text(), "2021/12/13,23:59:58");
    EXPECT_FALSE(qoError_set_remove_failed(u"/other")) << "the first record stays";
    EXPECT_EQ(text(), "rmv:/tmp/\x82\xA0/caf?");
}

// No qoError_init is called here, yet the stamped time still reads back.
TEST_F(FirstError, StampTimeReadsTheInstalledClock) {
    clock_.set_wall(local_wall(1999, 2, 3, 4, 5, 6));
    qoError_stamp_time();
    EXPECT_EQ(time_text(), "1999/02/03,04:05:06");
}

// Of 3000 formatted bytes, only the first 1023 are kept.
TEST_F(FirstError, KeepsAtMost1023BytesOfALongText) {
    ASSERT_TRUE(qoError_init());
    const std::string long_text(3000, 'q');
    ASSERT_TRUE(qoError_set("%s", long_text.c_str()));
    EXPECT_EQ(text(), std::string(1023, 'q'));
}

// A 4-byte buffer gets "abc" plus the terminator, and a 1-byte buffer gets only the terminator.
TEST_F(FirstError, CopiesOutCutToTheCallersBuffer) {
    ASSERT_TRUE(qoError_init());
    ASSERT_TRUE(qoError_set("abcdef"));
    char small[4] = {'x', 'x', 'x', 'x'};
    qoError_get_text(small, sizeof small);
    EXPECT_STREQ(small, "abc");
    char one[1] = {'x'};
    qoError_get_time(one, 1);
    EXPECT_EQ(one[0], '\0');
    qoError_get_text(nullptr, 10); // ignored
    qoError_get_text(small, 0);    // ignored
    EXPECT_STREQ(small, "abc");
}

TEST_F(FirstError, ASecondInitKeepsOneBufferAndClearsIt) {
    ASSERT_TRUE(qoError_init());
    ASSERT_TRUE(qoError_set("one"));
    ASSERT_TRUE(qoError_init());
    EXPECT_FALSE(qoError_is_set());
    EXPECT_EQ(text(), "");
    EXPECT_TRUE(qoError_set("two"));
}

// Thread i writes its digit, a colon, then 200+i copies of letter 'a'+i; thread 3, for example,
// writes "3:" and 203 'd'. A text mixed from two writers could not match what its leading digit
// predicts.
TEST_F(FirstError, RacingRecordersLeaveExactlyOneWholeText) {
    ASSERT_TRUE(qoError_init());
    constexpr int kThreads = 8;
    std::latch go(kThreads);
    std::atomic<int> winners{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; i++) {
        threads.emplace_back([&, i] {
            const std::string body(200 + i, static_cast<char>('a' + i));
            // The latch holds every thread until all have arrived, so the sets really overlap.
            go.arrive_and_wait();
            if (qoError_set("%d:%s", i, body.c_str())) winners++;
            // These reads run alongside the other threads' sets and are not checked; they only add
            // concurrent readers.
            qoError_is_set();
            char buf[64];
            qoError_get_text(buf, sizeof buf);
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(winners.load(), 1);
    const std::string t = text();
    ASSERT_GE(t.size(), 2u);
    // Eight threads keep the winner's index to one digit.
    const int i = t[0] - '0';
    ASSERT_TRUE(i >= 0 && i < kThreads);
    std::string expected = std::to_string(i);
    expected += ':';
    expected.append(static_cast<size_t>(200 + i), static_cast<char>('a' + i));
    EXPECT_EQ(t, expected);
}

} // namespace
