/*
 * Tests the master timing object: its defaults after reset, the rules that keep the measure count,
 * repeat and last measure consistent, saturating clock arithmetic, and reading and writing two
 * chunk layouts, a fixed "MasterV5" body and an older varint event list. Helpers build expected
 * byte images with the Bytes builder, and MemStream serves as the in-memory stream for both
 * writing and reading. Round trips write with one object and read into a fresh one. Refusal tables
 * check the error code, that timing is left at its defaults, and what the matching count function
 * reports.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "bytes.h"
#include "engine/master.h"
#include "engine/numeric.h"
#include "memstream.h"

using rztest::Bytes;
using rztest::MemStream;

namespace {

// Binds rznaMaster to RZ_MEM_CALLBACKS so every test can default-construct one.
struct Master : rznaMaster {
    Master() : rznaMaster(RZ_MEM_CALLBACKS) {}
};

// Snapshot of the getters, so table cases can compare all timing fields in one place.
struct State {
    int beat_num, beat_clock, meas_num, repeat_meas, last_meas;
    float tempo;
};

State state_of(const rznaMaster& m) {
    return {m.get_beat_num(),    m.get_beat_clock(), m.get_meas_num(),
            m.get_repeat_meas(), m.get_last_meas(),  m.get_tempo()};
}

// "MasterV5" body from the format table.
Bytes master_v5(uint32_t size, uint32_t beat_clock, uint32_t beat_num, float tempo, int32_t repeat_clock,
                int32_t last_clock) {
    // The valid size is 15, the body bytes after the size word: 2 + 1 + 4 + 4 + 4.
    return Bytes().u32(size).u16(beat_clock).u8(beat_num).f32(tempo).i32(repeat_clock).i32(last_clock);
}

// "evenMAST" body: size, data count, reserved, count, then (kind, delta, value) varints.
Bytes master_old(const std::vector<std::vector<uint32_t>>& events, int count, int data_count = 3,
                 int reserved = 0) {
    Bytes b;
    // Header is 4 + 2 + 2 + 4 = 12 bytes. The refusal cases show that a data count other than 3 or
    // a nonzero reserved field is refused.
    b.u32(0).u16(data_count).u16(reserved).i32(count);
    for (const auto& e : events)
        b.varint(e[0]).varint(e[1]).varint(e[2]);
    return b;
}

TEST(MasterText, StartsAtFourBeatsOf480ClocksAt120) {
    Master m;
    m.set_beat(3, 90.0f, 96);
    m.set_meas_num(9);
    m.set_repeat_meas(2);
    m.set_last_meas(5);
    // Reset discards every earlier setting, including the beat, tempo, measure, repeat and last
    // values set above.
    m.reset();
    State s = state_of(m);
    EXPECT_EQ(s.beat_num, 4);
    EXPECT_EQ(s.beat_clock, 480);
    EXPECT_EQ(s.meas_num, 1);
    EXPECT_EQ(s.repeat_meas, 0);
    EXPECT_EQ(s.last_meas, 0);
    EXPECT_EQ(s.tempo, 120.0f);
    int n = 0, c = 0, meas = 0;
    float t = 0;
    // Fills beats per measure, tempo, beat clock and measure count through out-pointers; the next
    // call shows each pointer may be null.
    m.get_all(&n, &t, &c, &meas);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(c, 480);
    EXPECT_EQ(meas, 1);
    m.get_all(nullptr, nullptr, nullptr, nullptr);
    // A negative beat clock is stored as 0.
    m.set_beat_clock(-5);
    EXPECT_EQ(m.get_beat_clock(), 0);
}

TEST(MasterText, MeasureCountRules) {
    struct Case {
        const char* name;
        int beat_num, beat_clock, meas, repeat, last;
        int op; // 0 adjust_meas_num(arg), 1 set_meas_num(arg)
        int arg;
        int want_meas, want_repeat, want_last;
    };
    // With 4 beats of 480 clocks a measure spans 1920 clocks, so 1920 keeps one measure and 1921
    // needs two. Adjusting never shrinks the count. A repeat measure equal to the new count resets
    // to 0, and a last measure past the count is cut to it. Setting the count raises it to at
    // least repeat + 1 (0 after repeat 3 gives 4), to at least the last measure, and to at least
    // 1. It stays at INT32_MAX when repeat is INT32_MAX.
    const Case cases[] = {
        {"clock 0 keeps one measure", 4, 480, 1, 0, 0, 0, 0, 1, 0, 0},
        {"1921 clocks need two measures", 4, 480, 1, 0, 0, 0, 1921, 2, 0, 0},
        {"exactly one measure", 4, 480, 1, 0, 0, 0, 1920, 1, 0, 0},
        {"a repeat at the new end goes back to the start", 4, 480, 1, 2, 0, 0, 1921, 2, 0, 0},
        {"never shrinks", 4, 480, 9, 3, 0, 0, 10, 9, 3, 0},
        {"a last measure beyond the count is cut", 4, 480, 3, 0, 7, 0, 0, 3, 0, 3},
        {"a zero beat keeps the count", 4, 0, 3, 0, 0, 0, 100000, 3, 0, 0},
        {"zero beats per measure keep the count", 0, 480, 3, 0, 0, 0, 100000, 3, 0, 0},
        {"the largest clock", 1, 1, 1, 0, 0, 0, INT32_MAX, INT32_MAX, 0, 0},
        {"set 0 after repeat 3", 4, 480, 1, 3, 0, 1, 0, 4, 3, 0},
        {"set 0 after repeat 3 and last 6", 4, 480, 1, 3, 6, 1, 0, 6, 3, 6},
        {"set below 1", 4, 480, 5, 0, 0, 1, -7, 1, 0, 0},
        {"set after the largest repeat", 4, 480, 1, INT32_MAX, 0, 1, 5, INT32_MAX, INT32_MAX, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Master m;
        m.set_beat(c.beat_num, 120.0f, c.beat_clock);
        m.set_meas_num(c.meas);
        m.set_repeat_meas(c.repeat);
        m.set_last_meas(c.last);
        // op 0 also checks the count that adjust_meas_num returns.
        if (c.op == 0)
            EXPECT_EQ(m.adjust_meas_num(c.arg), c.want_meas);
        else
            m.set_meas_num(c.arg);
        EXPECT_EQ(m.get_meas_num(), c.want_meas);
        EXPECT_EQ(m.get_repeat_meas(), c.want_repeat);
        EXPECT_EQ(m.get_last_meas(), c.want_last);
    }
}

TEST(MasterText, ClocksOfMeasuresSaturate) {
    Master m;
    // The clock is tick + (beat + measure * beats) * beat clock, here 10 + 9 * 480 = 4330. It
    // clamps to the int range instead of overflowing.
    EXPECT_EQ(m.get_clock(2, 1, 10), 10 + (1 + 2 * 4) * 480);
    EXPECT_EQ(m.get_clock(INT32_MAX, 0, 0), INT32_MAX);
    EXPECT_EQ(m.get_clock(INT32_MIN, 0, 0), INT32_MIN);
    m.set_last_meas(3);
    // 3 measures * 4 beats * 480 = 5760. The play measure is the last measure when it is set, and
    // the measure count otherwise.
    EXPECT_EQ(m.get_last_clock(), 3 * 4 * 480);
    EXPECT_EQ(m.get_play_meas(), 3);
    m.set_last_meas(0);
    m.set_meas_num(7);
    EXPECT_EQ(m.get_play_meas(), 7);
    // INT32_MAX beats of INT32_MAX clocks would overflow, so the last clock saturates.
    m.set_beat(INT32_MAX, 120.0f, INT32_MAX);
    m.set_last_meas(INT32_MAX);
    EXPECT_EQ(m.get_last_clock(), INT32_MAX);
}

TEST(MasterText, WritesMasterV5AtDivisors1And10) {
    Master m;
    m.set_meas_num(9);
    m.set_repeat_meas(2);
    m.set_last_meas(5);
    struct Case {
        int divisor;
        Bytes want;
        int beat_clock_back;
    };
    // The divisor scales the beat clock, 480 / 10 = 48. Repeat and last are written as clocks: 48
    // * 2 * 4 = 384 and 48 * 5 * 4 = 960. The reader converts them back to measures 2 and 5 and
    // keeps the divided beat clock.
    const Case cases[] = {
        {1, master_v5(15, 480, 4, 120.0f, 480 * 2 * 4, 480 * 5 * 4), 480},
        {10, master_v5(15, 48, 4, 120.0f, 48 * 2 * 4, 48 * 5 * 4), 48},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.divisor);
        MemStream s;
        ASSERT_TRUE(m.write_master_v5(&s, c.divisor));
        EXPECT_EQ(s.bytes, c.want.vec()) << rztest::hex(s.bytes);
        s.rewind();
        Master back;
        EXPECT_EQ(back.count_master_v5(&s), 5);
        s.rewind();
        ASSERT_EQ(back.read_master_v5(&s), rznaOK);
        EXPECT_EQ(back.get_beat_clock(), c.beat_clock_back);
        EXPECT_EQ(back.get_beat_num(), 4);
        EXPECT_EQ(back.get_tempo(), 120.0f);
        EXPECT_EQ(back.get_repeat_meas(), 2);
        EXPECT_EQ(back.get_last_meas(), 5);
        EXPECT_EQ(back.get_meas_num(), 1) << "the measure count is not stored";
    }
}

TEST(MasterText, MasterV5Refusals) {
    struct Case {
        const char* name;
        Bytes bytes;
        rznaErrorCode want;
        int count;
    };
    // The size must be exactly 15. A zero beat clock or beat count is refused by the reader, yet
    // counting still reports 5, so counting does not check these values. Truncated input gives
    // rznaERR_DESC_R and a count of 0. Negative clocks read back as measure 0.
    const Case cases[] = {
        {"size 14", master_v5(14, 480, 4, 120.0f, 0, 0), rznaERR_FMT_UNKNOWN, 0},
        {"size 16", master_v5(16, 480, 4, 120.0f, 0, 0), rznaERR_FMT_UNKNOWN, 0},
        {"beat clock 0", master_v5(15, 0, 4, 120.0f, 0, 0), rznaERR_FMT_UNKNOWN, 5},
        {"beat num 0", master_v5(15, 480, 0, 120.0f, 0, 0), rznaERR_FMT_UNKNOWN, 5},
        {"body cut", Bytes().u32(15).u16(480), rznaERR_DESC_R, 0},
        {"size cut", Bytes().u16(15), rznaERR_DESC_R, 0},
        {"negative repeat and last read as 0", master_v5(15, 480, 4, 120.0f, -1920, INT32_MIN), rznaOK, 5},
        {"the largest fields", master_v5(15, 0xFFFF, 0xFF, 1.0f, INT32_MAX, INT32_MAX), rznaOK, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Master m;
        MemStream s(c.bytes.vec());
        EXPECT_EQ(m.read_master_v5(&s), c.want);
        if (c.want == rznaOK) {
            EXPECT_GE(m.get_repeat_meas(), 0);
            EXPECT_GE(m.get_last_meas(), 0);
        } else {
            EXPECT_EQ(m.get_beat_clock(), 480) << "a refused chunk leaves the timing";
        }
        MemStream s2(c.bytes.vec());
        EXPECT_EQ(m.count_master_v5(&s2), c.count);
    }
}

TEST(MasterText, MasterV5WriterRefusesWhatItsFieldsCannotHold) {
    struct Case {
        const char* name;
        int beat_num, beat_clock, repeat, last, divisor;
    };
    // Each case overflows its field or the int range. 70000 exceeds u16 and 256 exceeds u8. 9 / 10
    // rounds to a zero beat clock. 2000000 measures * 4 * 480 exceeds int. The empty stream shows
    // the writer checks everything before writing its first byte.
    const Case cases[] = {
        {"beat clock above u16", 4, 70000, 0, 0, 1},
        {"beat num above u8", 256, 480, 0, 0, 1},
        {"beat clock below a tenth", 4, 9, 0, 0, 10},
        {"zero beat clock", 4, 0, 0, 0, 1},
        {"negative beats", -4, 480, 0, 0, 1},
        {"repeat clock beyond int", 4, 480, 2000000, 0, 1},
        {"last clock beyond int", 4, 480, 0, 2000000, 1},
        {"divisor 0", 4, 480, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Master m;
        m.set_beat(c.beat_num, 120.0f, c.beat_clock);
        m.set_repeat_meas(c.repeat);
        m.set_last_meas(c.last);
        MemStream s;
        EXPECT_FALSE(m.write_master_v5(&s, c.divisor));
        EXPECT_TRUE(s.bytes.empty());
    }
    Master m;
    MemStream s;
    // A stream that fails after 10 bytes makes the write report false, as does a null stream.
    s.fail_write_after = 10;
    EXPECT_FALSE(m.write_master_v5(&s, 1));
    EXPECT_FALSE(m.write_master_v5(nullptr, 1));
}

TEST(MasterText, OldMasterChunk) {
    // Tempo events carry the float's bit pattern as their varint value.
    const uint32_t t140 = rzna_float_bits(140.0f);
    struct Case {
        const char* name;
        Bytes bytes;
        rznaErrorCode want;
        int beat_num, beat_clock, repeat, last;
        float tempo;
        int count;
    };
    // Kinds seen here are 7 beat clock, 8 tempo, 9 beats per measure, 10 repeat and 11 last.
    // Repeat and last carry their clock in the delta and need value 0; 96 * 3 * 2 decodes to
    // repeat 2. Tempo must sit at clock 0, and kind 1 is refused. The count reports events even
    // when their kind or value is refused, and it is 0 when fewer events are present than the
    // header claims.
    const Case cases[] = {
        {"all settings",
         master_old({{7, 0, 96}, {8, 0, t140}, {9, 0, 3}, {10, 96 * 3 * 2, 0}, {11, 96 * 3 * 3, 0}}, 5),
         rznaOK, 3, 96, 2, 5, 140.0f, 5},
        {"empty: the defaults", master_old({}, 0), rznaOK, 4, 480, 0, 0, 120.0f, 0},
        {"tempo not at clock 0", master_old({{8, 480, t140}}, 1), rznaERR_DESC_BROKEN, 4, 480, 0, 0, 120.0f,
         1},
        {"repeat with a value", master_old({{10, 480, 1}}, 1), rznaERR_DESC_BROKEN, 4, 480, 0, 0, 120.0f, 1},
        {"a note kind", master_old({{1, 0, 480}}, 1), rznaERR_FMT_UNKNOWN, 4, 480, 0, 0, 120.0f, 1},
        {"data count 2", master_old({}, 0, 2), rznaERR_FMT_UNKNOWN, 4, 480, 0, 0, 120.0f, 0},
        {"reserved set", master_old({}, 0, 3, 1), rznaERR_FMT_UNKNOWN, 4, 480, 0, 0, 120.0f, 0},
        {"fewer events than counted", master_old({{9, 0, 3}}, 2), rznaERR_DESC_BROKEN, 4, 480, 0, 0, 120.0f,
         0},
        {"beat clock 0", master_old({{7, 0, 0}}, 1), rznaERR_FMT_UNKNOWN, 4, 480, 0, 0, 120.0f, 1},
        {"negative beats", master_old({{9, 0, 0xFFFFFFFF}}, 1), rznaERR_FMT_UNKNOWN, 4, 480, 0, 0, 120.0f, 1},
        {"negative count", master_old({}, -3), rznaOK, 4, 480, 0, 0, 120.0f, 0},
        {"header cut", Bytes().u32(0).u16(3), rznaERR_DESC_R, 4, 480, 0, 0, 120.0f, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Master m;
        MemStream s(c.bytes.vec());
        // A refused chunk leaves every default. In the "fewer events" case the beat setting of 3
        // is already read yet not applied, so settings take effect only after the whole chunk is
        // accepted.
        EXPECT_EQ(m.read_master_old(&s), c.want);
        State st = state_of(m);
        EXPECT_EQ(st.beat_num, c.beat_num);
        EXPECT_EQ(st.beat_clock, c.beat_clock);
        EXPECT_EQ(st.repeat_meas, c.repeat);
        EXPECT_EQ(st.last_meas, c.last);
        EXPECT_EQ(st.tempo, c.tempo);
        MemStream s2(c.bytes.vec());
        EXPECT_EQ(m.count_master_old(&s2), c.count);
    }
}

TEST(MasterText, EveryPrefixOfAMasterChunkIsRefusedSafely) {
    Master w;
    MemStream v5;
    ASSERT_TRUE(w.write_master_v5(&v5, 1));
    Bytes old = master_old({{7, 0, 480}, {8, 0, rzna_float_bits(100.0f)}, {11, 3840, 0}}, 3);
    // Every cut of the 15-byte V5 image must fail as a read error, never as acceptance.
    for (size_t n = 0; n < v5.bytes.size(); n++) {
        Master m;
        // Iterator offsets are signed, hence the cast from size_t.
        MemStream s(std::vector<uint8_t>(v5.bytes.begin(), v5.bytes.begin() + static_cast<long>(n)));
        EXPECT_EQ(m.read_master_v5(&s), rznaERR_DESC_R) << n;
    }
    for (size_t n = 0; n < old.size(); n++) {
        Master m;
        MemStream s(std::vector<uint8_t>(old.b.begin(), old.b.begin() + static_cast<long>(n)));
        // Cuts inside the 12-byte header are read errors. Cuts inside the event list are broken
        // data. Counting yields 0 for every prefix.
        EXPECT_EQ(m.read_master_old(&s), n < 12 ? rznaERR_DESC_R : rznaERR_DESC_BROKEN) << n;
        MemStream s2(std::vector<uint8_t>(old.b.begin(), old.b.begin() + static_cast<long>(n)));
        EXPECT_EQ(m.count_master_old(&s2), 0) << n;
    }
}

} // namespace
