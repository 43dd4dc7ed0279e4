/*
 * Checks rznaDelay, an echo that keeps a ring of past frames and adds them back, scaled by its
 * rate, into one of the group sums passed to tone_supple. set chooses the time unit, frequency,
 * rate and group. tone_ready turns these into a ring length from the beats, tempo and output rate,
 * then tone_supple mixes each frame and tone_increment moves the ring on. The pause switch,
 * saturation under heavy feedback, out-of-range groups and channels, and the 12-byte chunk read
 * and write are covered too.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "bytes.h"
#include "engine/delay.h"
#include "memstream.h"

using rztest::Bytes;
using rztest::MemStream;

namespace {

// Delay: an rznaDelay built on the memory callbacks.
struct Delay : rznaDelay {
    Delay() : rznaDelay(RZ_MEM_CALLBACKS) {}
};

const float k_nan = std::numeric_limits<float>::quiet_NaN();
const float k_inf = std::numeric_limits<float>::infinity();

TEST(Effects, DelayRingLengths) {
    struct Case {
        const char* name;
        int unit;
        float freq, rate;
        int beat_num;
        float tempo;
        int sps;
        int want;
    };
    // The ring holds the delay time in frames. A beat at tempo 120 lasts 44100 * 60 / 120 = 22050
    // frames, and freq 3 divides that to 7350. A measure of 4 beats is 4 * 7350 = 29400, and the
    // second unit gives 44100 / 3 = 14700. Lengths are capped at one minute: 44100 * 60 = 2646000,
    // or 2880000 at 48000. A zero, NaN, negative or infinite input, an unknown unit, no output
    // rate or a sub-frame result leaves the ring at 0. Tempo 0 is capped instead.
    const Case cases[] = {
        {"beat", rznaDELAYUNIT_BEAT, 3.0f, 33.0f, 4, 120.0f, 44100, 7350},
        {"measure of 4 beats", rznaDELAYUNIT_MEAS, 3.0f, 33.0f, 4, 120.0f, 44100, 29400},
        {"second", rznaDELAYUNIT_SECOND, 3.0f, 33.0f, 4, 120.0f, 44100, 14700},
        {"rate 0 stays inactive", rznaDELAYUNIT_BEAT, 3.0f, 0.0f, 4, 120.0f, 44100, 0},
        {"freq 0 stays inactive", rznaDELAYUNIT_BEAT, 0.0f, 33.0f, 4, 120.0f, 44100, 0},
        {"tempo 0 is capped at a minute", rznaDELAYUNIT_BEAT, 3.0f, 33.0f, 4, 0.0f, 44100, 2646000},
        {"freq 0.001 is capped at a minute", rznaDELAYUNIT_BEAT, 0.001f, 33.0f, 4, 120.0f, 44100, 2646000},
        {"a huge measure is capped", rznaDELAYUNIT_MEAS, 1.0f, 33.0f, INT32_MAX, 120.0f, 48000, 2880000},
        {"NaN freq", rznaDELAYUNIT_BEAT, k_nan, 33.0f, 4, 120.0f, 44100, 0},
        {"negative freq", rznaDELAYUNIT_SECOND, -3.0f, 33.0f, 4, 120.0f, 44100, 0},
        {"NaN tempo", rznaDELAYUNIT_BEAT, 3.0f, 33.0f, 4, k_nan, 44100, 0},
        {"infinite freq", rznaDELAYUNIT_SECOND, k_inf, 33.0f, 4, 120.0f, 44100, 0},
        {"below one frame", rznaDELAYUNIT_SECOND, 100000.0f, 33.0f, 4, 120.0f, 44100, 0},
        {"unknown time unit", 3, 3.0f, 33.0f, 4, 120.0f, 44100, 0},
        {"no output rate", rznaDELAYUNIT_SECOND, 3.0f, 33.0f, 4, 120.0f, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Delay d;
        d.set(c.unit, c.freq, c.rate, 0);
        // tone_ready answers rznaOK even when the settings leave the delay inactive.
        EXPECT_EQ(d.tone_ready(c.beat_num, c.tempo, c.sps), rznaOK);
        EXPECT_EQ(d.get_ring_len(), c.want);
        // 1000 is fed on group 0 over both channels for three frames; an inactive delay must leave
        // it untouched.
        int32_t sums[7] = {1000, 0, 0, 0, 0, 0, 0};
        for (int f = 0; f < 3; f++) {
            d.tone_supple(0, sums);
            d.tone_supple(1, sums);
            d.tone_increment();
        }
        if (c.want == 0) {
            EXPECT_EQ(sums[0], 1000) << "an inactive delay changes nothing";
        }
    }
}

// Runs frames of one channel through the delay; input[i] is added to group 0 at frame i.
std::vector<int32_t> run(rznaDelay& d, const std::vector<int32_t>& input, int frames, int group = 0) {
    std::vector<int32_t> out;
    for (int f = 0; f < frames; f++) {
        int32_t sums[7] = {};
        // Frames past the input get silence, so the tail of out holds only echo.
        sums[group] = f < static_cast<int>(input.size()) ? input[static_cast<size_t>(f)] : 0;
        d.tone_supple(0, sums);
        out.push_back(sums[group]);
        // Each frame is mixed before the ring advances, as in the program's order of calls.
        d.tone_increment();
    }
    return out;
}

TEST(Effects, AnImpulseEchoesAtTheRateOneRingApart) {
    Delay d;
    // One cycle per second at sps 10 gives a 10-frame ring. Rate 50 halves each pass, so 2000
    // comes back as 1000 at frame 10, 500 at 20 and 250 at 30.
    d.set(rznaDELAYUNIT_SECOND, 1.0f, 50.0f, 0);
    ASSERT_EQ(d.tone_ready(4, 120.0f, 10), rznaOK);
    ASSERT_EQ(d.get_ring_len(), 10);
    auto out = run(d, {2000}, 40);
    std::vector<int32_t> want(40, 0);
    want[0] = 2000;
    want[10] = 1000;
    want[20] = 500;
    want[30] = 250;
    EXPECT_EQ(out, want);
    // tones_clear empties the ring, so afterwards silence must give silence.
    d.tones_clear();
    EXPECT_EQ(run(d, {}, 40), std::vector<int32_t>(40, 0));
}

TEST(Effects, APausedDelayKeepsRecordingAndEchoesOnceSwitchedOn) {
    Delay d;
    d.set(rznaDELAYUNIT_SECOND, 1.0f, 50.0f, 3);
    ASSERT_EQ(d.tone_ready(4, 120.0f, 10), rznaOK);
    // While paused the delay adds nothing (only the 400 input shows), yet the ring must keep
    // filling.
    d.set_played(false);
    EXPECT_FALSE(d.is_played());
    auto quiet = run(d, {400}, 10, 3);
    EXPECT_EQ(quiet[0], 400);
    for (int f = 1; f < 10; f++)
        EXPECT_EQ(quiet[static_cast<size_t>(f)], 0);
    EXPECT_TRUE(d.toggle_played());
    // The first frame after switching on is frame 10. The 400 recorded while paused returns at
    // 50%, which is 200.
    auto echo = run(d, {}, 1, 3);
    EXPECT_EQ(echo[0], 200) << "the history recorded while off comes back";
}

TEST(Effects, FeedbackAtAThousandPercentSaturates) {
    for (int32_t impulse : {1000000, -1000000, INT32_MAX, INT32_MIN}) {
        Delay d;
        // Rate 1000 multiplies each echo by 10, and at sps 4 the ring is 4 frames. out[4] is the
        // first echo and out[20] the fifth. 1000000 * 10^5 is far past INT32_MAX, so the sum must
        // stick at the limit of the impulse's sign instead of wrapping.
        d.set(rznaDELAYUNIT_SECOND, 1.0f, 1000.0f, 0);
        ASSERT_EQ(d.tone_ready(4, 120.0f, 4), rznaOK);
        auto out = run(d, {impulse}, 4 * 6);
        int32_t limit = impulse > 0 ? INT32_MAX : INT32_MIN;
        EXPECT_EQ(out[4], impulse > 0 ? std::min<int64_t>(INT32_MAX, int64_t{impulse} * 10)
                                      : std::max<int64_t>(INT32_MIN, int64_t{impulse} * 10));
        EXPECT_EQ(out[20], limit);
    }
}

TEST(Effects, DelayGroupsAndChannelsOutsideTheRangeAreSafe) {
    Delay d;
    // Group 9 lies outside the seven sums and is expected to fall back to group 0.
    d.set(rznaDELAYUNIT_SECOND, 1.0f, 50.0f, 9);
    ASSERT_EQ(d.tone_ready(4, 120.0f, 2), rznaOK);
    int32_t sums[7] = {100, 0, 0, 0, 0, 0, 0};
    // Channel 2, channel -1 and a null sums array are all ignored.
    d.tone_supple(2, sums);
    d.tone_supple(-1, sums);
    d.tone_supple(0, nullptr);
    EXPECT_EQ(sums[0], 100);
    auto out = run(d, {100}, 3);
    // A 2-frame ring brings the echo of 100 at rate 50 back at frame 2, as 50.
    EXPECT_EQ(out, (std::vector<int32_t>{100, 0, 50})) << "group 9 sounds into group 0";
}

TEST(Effects, DelayChunk) {
    struct Case {
        const char* name;
        Bytes bytes;
        rznaErrorCode want;
        int unit, group;
        float rate, freq;
    };
    // The chunk is u32 size, u16 time unit, u16 group, f32 rate, f32 freq. The size is not checked
    // and a group of 9 loads as 0. A failed read, from unit 3 or a cut body, leaves the fresh
    // delay's values: unit 0, group 0, rate 33, freq 3.
    const Case cases[] = {
        {"measure", Bytes().u32(12).u16(1).u16(5).f32(40.0f).f32(2.0f), rznaOK, 1, 5, 40.0f, 2.0f},
        {"size not checked", Bytes().u32(99).u16(2).u16(0).f32(1.0f).f32(0.5f), rznaOK, 2, 0, 1.0f, 0.5f},
        {"group 9 loads as 0", Bytes().u32(12).u16(0).u16(9).f32(40.0f).f32(2.0f), rznaOK, 0, 0, 40.0f, 2.0f},
        {"time unit 3", Bytes().u32(12).u16(3).u16(0).f32(40.0f).f32(2.0f), rznaERR_FMT_UNKNOWN, 0, 0, 33.0f,
         3.0f},
        {"cut short", Bytes().u32(12).u16(1).u16(5).f32(40.0f), rznaERR_DESC_R, 0, 0, 33.0f, 3.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Delay d;
        MemStream s(c.bytes.vec());
        EXPECT_EQ(d.read(&s), c.want);
        EXPECT_EQ(d.get_time_unit(), c.unit);
        EXPECT_EQ(d.get_group(), c.group);
        EXPECT_EQ(d.get_rate(), c.rate);
        EXPECT_EQ(d.get_freq(), c.freq);
    }
    Delay d;
    d.set(rznaDELAYUNIT_MEAS, 2.0f, 40.0f, 5);
    MemStream s;
    ASSERT_TRUE(d.write(&s));
    EXPECT_EQ(s.bytes, Bytes().u32(12).u16(1).u16(5).f32(40.0f).f32(2.0f).vec());
    // write refuses time units 3 and -1 and groups 7 and -1, while read maps group 9 to 0.
    for (auto [unit, group] : {std::pair{3, 0}, std::pair{-1, 0}, std::pair{0, 7}, std::pair{0, -1}}) {
        Delay bad;
        bad.set(unit, 2.0f, 40.0f, group);
        MemStream w;
        EXPECT_FALSE(bad.write(&w)) << unit << "/" << group;
    }
    MemStream failing;
    // A stream that fails part way through makes the write answer false.
    failing.fail_write_after = 3;
    EXPECT_FALSE(d.write(&failing));
}

} // namespace
