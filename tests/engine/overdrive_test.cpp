/*
 * Tests the overdrive effect through a subclass that only supplies the memory callbacks. The
 * effect clips one of seven group sums at ±top and then multiplies it by amp, where top comes from
 * the cut percentage when tone_ready runs. The tests also cover the played toggle and the 16-byte
 * chunk: its range checks on read, the defaults a failed read leaves, a write and read round trip,
 * and refusal to write settings outside the ranges.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "bytes.h"
#include "engine/overdrive.h"
#include "memstream.h"

using rztest::Bytes;
using rztest::MemStream;

namespace {

struct OverDrive : rznaOverDrive {
    OverDrive() : rznaOverDrive(RZ_MEM_CALLBACKS) {}
};

const float k_nan_input = std::numeric_limits<float>::quiet_NaN();

TEST(Effects, OverdriveClipsAtTheCutThenAmplifies) {
    struct Case {
        float cut, amp;
        int group;
        int32_t in;
        int top;
        int32_t out;
    };
    // top is 32767 * (100 - cut) / 100 truncated: cut 90 gives 3276, so 10000 clips to 3276 and
    // doubles to 6552, while 1000 passes unclipped to 2000. Cut 99.9 gives 32, and INT32_MIN clips
    // to -32, then times 0.1 gives -3. Oversized products saturate to INT32_MAX.
    const Case cases[] = {
        {90.0f, 2.0f, 0, 10000, 3276, 6552},
        {90.0f, 2.0f, 0, -10000, 3276, -6552},
        {90.0f, 2.0f, 0, 1000, 3276, 2000},
        {50.0f, 8.0f, 6, 20000, 16383, 131064},
        {99.9f, 0.1f, 2, INT32_MIN, 32, -3},
        {90.0f, 1.5f, 9, 3, 3276, 4},
        {90.0f, 1e30f, 0, 5, 3276, INT32_MAX},
        {150.0f, 1.0f, 0, 5, -16383, 16383},
        // -INT32_MAX has no float: it rounds to -2^31.
        {-1e30f, 1.0f, 0, INT32_MIN, INT32_MAX, INT32_MIN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cut << " " << c.amp << " " << c.in);
        OverDrive o;
        o.set(c.cut, c.amp, c.group);
        o.tone_ready();
        EXPECT_EQ(o.get_top(), c.top);
        int32_t sums[7] = {};
        // Groups outside 0 to 6 are expected to act on slot 0.
        int g = (c.group >= 0 && c.group < 7) ? c.group : 0;
        sums[g] = c.in;
        o.tone_supple(sums);
        EXPECT_EQ(sums[g], c.out);
    }
}

TEST(Effects, APausedOverdriveLeavesTheGroup) {
    OverDrive o;
    // tone_ready is called before processing, as in the table test, so that top is set.
    o.tone_ready();
    EXPECT_TRUE(o.is_played());
    // toggle_played returns the new state, so a played effect becomes paused.
    EXPECT_FALSE(o.toggle_played());
    int32_t sums[7] = {10000, 0, 0, 0, 0, 0, 0};
    o.tone_supple(sums);
    // A paused effect leaves the sum untouched.
    EXPECT_EQ(sums[0], 10000);
    o.set_played(true);
    o.tone_supple(sums);
    // The default settings match cut 90 and amp 2 from the first case: 10000 becomes 6552.
    EXPECT_EQ(sums[0], 6552);
    // Null sums are accepted.
    o.tone_supple(nullptr);
}

Bytes over_chunk(uint32_t reserved, uint32_t group, float cut, float amp, float tail) {
    // Layout: body size 16, two reserved bytes, the group, then the floats cut, amp and a trailing
    // reserved field.
    return Bytes().u32(16).u16(reserved).u16(group).f32(cut).f32(amp).f32(tail);
}

TEST(Effects, OverdriveChunk) {
    struct Case {
        const char* name;
        Bytes bytes;
        rznaErrorCode want;
        int group;
        float cut, amp;
    };
    // A read accepts cut 50 to 99.9, amp 0.1 to 8 and a zero tail, either zero sign. Group 9 loads
    // as 0. A failed read leaves the defaults group 0, cut 90 and amp 2. A body cut short reports
    // rznaERR_DESC_R rather than a format error.
    const Case cases[] = {
        {"the composer's 99.9", over_chunk(0, 3, 99.9f, 8.0f, 0.0f), rznaOK, 3, 99.9f, 8.0f},
        {"the lowest settings", over_chunk(0, 6, 50.0f, 0.1f, 0.0f), rznaOK, 6, 50.0f, 0.1f},
        {"a negative zero tail", over_chunk(0, 1, 60.0f, 1.0f, -0.0f), rznaOK, 1, 60.0f, 1.0f},
        {"group 9 loads as 0", over_chunk(0, 9, 60.0f, 1.0f, 0.0f), rznaOK, 0, 60.0f, 1.0f},
        {"cut 49", over_chunk(0, 1, 49.0f, 1.0f, 0.0f), rznaERR_FMT_UNKNOWN, 0, 90.0f, 2.0f},
        {"cut 99.95", over_chunk(0, 1, 99.95f, 1.0f, 0.0f), rznaERR_FMT_UNKNOWN, 0, 90.0f, 2.0f},
        {"cut NaN", over_chunk(0, 1, k_nan_input, 1.0f, 0.0f), rznaERR_FMT_UNKNOWN, 0, 90.0f, 2.0f},
        {"amp 0.09", over_chunk(0, 1, 60.0f, 0.09f, 0.0f), rznaERR_FMT_UNKNOWN, 0, 90.0f, 2.0f},
        {"amp 8.01", over_chunk(0, 1, 60.0f, 8.01f, 0.0f), rznaERR_FMT_UNKNOWN, 0, 90.0f, 2.0f},
        {"amp NaN", over_chunk(0, 1, 60.0f, k_nan_input, 0.0f), rznaERR_FMT_UNKNOWN, 0, 90.0f, 2.0f},
        {"first reserved set", over_chunk(1, 1, 60.0f, 1.0f, 0.0f), rznaERR_FMT_UNKNOWN, 0, 90.0f, 2.0f},
        {"last reserved set", over_chunk(0, 1, 60.0f, 1.0f, 0.5f), rznaERR_FMT_UNKNOWN, 0, 90.0f, 2.0f},
        {"last reserved NaN", over_chunk(0, 1, 60.0f, 1.0f, k_nan_input), rznaERR_FMT_UNKNOWN, 0, 90.0f,
         2.0f},
        {"cut short", Bytes().u32(16).u16(0).u16(1).f32(60.0f), rznaERR_DESC_R, 0, 90.0f, 2.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OverDrive o;
        MemStream s(c.bytes.vec());
        EXPECT_EQ(o.read(&s), c.want);
        EXPECT_EQ(o.get_group(), c.group);
        EXPECT_EQ(o.get_cut(), c.cut);
        EXPECT_EQ(o.get_amp(), c.amp);
    }
    // The composer's own 99.9 goes out and comes back unchanged.
    OverDrive o;
    // Cut 99.9 must survive the float write and read bit for bit.
    o.set(99.9f, 0.1f, 4);
    MemStream s;
    ASSERT_TRUE(o.write(&s));
    EXPECT_EQ(s.bytes, over_chunk(0, 4, 99.9f, 0.1f, 0.0f).vec());
    s.rewind();
    OverDrive back;
    ASSERT_EQ(back.read(&s), rznaOK);
    EXPECT_EQ(back.get_cut(), 99.9f);
    // Each entry is out of range in exactly one field (cut, amp, group, or NaN cut). write must
    // refuse it and leave the stream empty.
    for (auto [cut, amp, group] : {std::tuple{49.0f, 1.0f, 0}, std::tuple{60.0f, 9.0f, 0},
                                   std::tuple{60.0f, 1.0f, 7}, std::tuple{k_nan_input, 1.0f, 0}}) {
        OverDrive bad;
        bad.set(cut, amp, group);
        MemStream w;
        EXPECT_FALSE(bad.write(&w));
        EXPECT_TRUE(w.bytes.empty());
    }
}

} // namespace
