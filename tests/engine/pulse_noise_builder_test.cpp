/*
 * Tests the noise builder: its random table and 441-entry wave slots, the overtone waves made on
 * first use across threads, oscillator setup and stepping, whole builds checked against worked
 * sample values, and a differential run against rzref::reference_build over random designs. All
 * tests but those that need an uninitialised builder share one initialised builder from builder().
 * Built owns the PCM a build returns and reads its samples.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "engine/pulse_noise_builder.h"
#include "memstream.h"
#include "noise_reference_builder.h"

namespace {

// One builder for the whole file: init is the same every time and costs a few sines.
const rznaPulse_NoiseBuilder& builder() {
    // Made on first use and kept for the whole run; without tables no test can proceed, so a
    // failed init aborts.
    static rznaPulse_NoiseBuilder* b = [] {
        auto* nb = new rznaPulse_NoiseBuilder(RZ_MEM_CALLBACKS);
        if (!nb->init()) std::abort();
        return nb;
    }();
    return *b;
}

struct Built {
    std::unique_ptr<rznaPulse_PCM> pcm;
    int16_t s16(int frame, int channel) const {
        // Interleaved 16-bit little-endian: low byte first.
        const uint8_t* p = pcm->get_buffer() + (frame * pcm->get_channels() + channel) * 2;
        return static_cast<int16_t>(p[0] | (p[1] << 8));
    }
    uint8_t u8(int frame, int channel) const {
        return pcm->get_buffer()[frame * pcm->get_channels() + channel];
    }
    // Body samples are frames, not bytes.
    int frames() const { return pcm->get_body_samples(); }
};

// Refused builds give a null pcm.
Built build(rznaPulse_Noise& design, int channels, int sps, int bits) {
    return Built{std::unique_ptr<rznaPulse_PCM>(builder().build(&design, channels, sps, bits))};
}

// One enabled layer sounding `type` at `freq` Hz, volume 100 %, envelope (0 ms, 100 %).
void one_layer(rznaPulse_Noise& n, int type, float freq, int sample_num = 44100) {
    // One unit with one envelope point; its frequency and volume oscillators stay as allocated.
    // The main oscillator fields are type, freq, volume, offset and reverse.
    ASSERT_TRUE(n.allocate(1, 1));
    n.set_sample_num(sample_num);
    rznaNoiseUnit* u = n.get_unit(0);
    u->enabled = 1;
    u->envelope_points[0] = {0, 100};
    u->main = {type, freq, 100.0f, 0.0f, 0};
}

rznaPulse_Noise design() {
    return rznaPulse_Noise(RZ_MEM_CALLBACKS);
}

// ---------------------------------------------------------------------------------------------
// Tables

TEST(NoiseBuilderTables, RandomSlotHoldsTheGeneratorsValues) {
    const int16_t* r = builder().get_random_table();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(builder().get_wave(rznaNOISE_RANDOM).num, 44100);
    // 0x4444 + 0x8888 = 0xCCCC; then -13108 + 0x4444 = 0x1110 -> 0x1011; then
    // 4113 - 13108 = 0xDCDD -> 0xDDDC.
    EXPECT_EQ(r[0], -13108);
    EXPECT_EQ(r[1], 4113);
    EXPECT_EQ(r[2], -8740);

    // A reset generator must repeat the table entry for entry, so the table is its first 44100
    // outputs.
    rznaPulse_NoiseBuilder gen(RZ_MEM_CALLBACKS);
    gen.random_reset();
    for (int i = 0; i < 44100; i++)
        ASSERT_EQ(gen.random_next(), r[i]) << i;
}

struct SlotCase {
    int type, index;
    int16_t value;
};

TEST(NoiseBuilderTables, SlotValuesAtTheirEdges) {
    // Each cycle has 441 entries. Sine peaks at 110 and 331. Rect flips at 220. Rect3, Rect4,
    // Rect8 and Rect16 hold +32767 up to 146, 109, 54 and 26. The stepped saws hold one level per
    // band.
    const SlotCase cases[] = {
        {rznaNOISE_NONE, 0, 0},
        {rznaNOISE_NONE, 440, 0},
        {rznaNOISE_SINE, 0, 0},
        {rznaNOISE_SINE, 110, 32766},
        {rznaNOISE_SINE, 331, -32766},
        {rznaNOISE_SAW, 0, 32767},
        {rznaNOISE_SAW, 1, 32618},
        {rznaNOISE_SAW, 440, -32618},
        {rznaNOISE_RECT, 219, 32767},
        {rznaNOISE_RECT, 220, -32767},
        {rznaNOISE_SAW2, 0, 0},
        {rznaNOISE_RECT2, 0, 0},
        {rznaNOISE_TRIANGLE, 0, 0},
        {rznaNOISE_TRIANGLE, 55, 16383},
        {rznaNOISE_TRIANGLE, 110, 32767},
        {rznaNOISE_TRIANGLE, 220, 0},
        {rznaNOISE_TRIANGLE, 330, -32767},
        {rznaNOISE_RECT3, 146, 32767},
        {rznaNOISE_RECT3, 147, -32767},
        {rznaNOISE_RECT4, 109, 32767},
        {rznaNOISE_RECT4, 110, -32767},
        {rznaNOISE_RECT8, 54, 32767},
        {rznaNOISE_RECT8, 55, -32767},
        {rznaNOISE_RECT16, 26, 32767},
        {rznaNOISE_RECT16, 27, -32767},
        {rznaNOISE_RECT16, 440, -32767},
        {rznaNOISE_SAW3, 146, 32767},
        {rznaNOISE_SAW3, 147, 0},
        {rznaNOISE_SAW3, 293, 0},
        {rznaNOISE_SAW3, 294, -32767},
        {rznaNOISE_SAW4, 109, 32767},
        {rznaNOISE_SAW4, 110, 10922},
        {rznaNOISE_SAW4, 219, 10922},
        {rznaNOISE_SAW4, 220, -10922},
        {rznaNOISE_SAW4, 329, -10922},
        {rznaNOISE_SAW4, 330, -32767},
        {rznaNOISE_SAW6, 72, 32767},
        {rznaNOISE_SAW6, 73, 19661},
        {rznaNOISE_SAW6, 146, 19661},
        {rznaNOISE_SAW6, 147, 6553},
        {rznaNOISE_SAW6, 219, 6553},
        {rznaNOISE_SAW6, 220, -6553},
        {rznaNOISE_SAW6, 293, -6553},
        {rznaNOISE_SAW6, 294, -19661},
        {rznaNOISE_SAW6, 366, -19661},
        {rznaNOISE_SAW6, 367, -32767},
        {rznaNOISE_SAW8, 54, 32767},
        {rznaNOISE_SAW8, 55, 23405},
        {rznaNOISE_SAW8, 109, 23405},
        {rznaNOISE_SAW8, 110, 14043},
        {rznaNOISE_SAW8, 164, 14043},
        {rznaNOISE_SAW8, 165, 4681},
        {rznaNOISE_SAW8, 219, 4681},
        {rznaNOISE_SAW8, 220, -4681},
        {rznaNOISE_SAW8, 274, -4681},
        {rznaNOISE_SAW8, 275, -14043},
        {rznaNOISE_SAW8, 329, -14043},
        {rznaNOISE_SAW8, 330, -23405},
        {rznaNOISE_SAW8, 384, -23405},
        {rznaNOISE_SAW8, 385, -32767},
        {rznaNOISE_SAW8, 440, -32767},
    };
    for (const auto& c : cases) {
        const rznaNoiseWaveTable& w = builder().get_wave(c.type);
        ASSERT_EQ(w.num, 441) << c.type;
        EXPECT_EQ(w.values[c.index], c.value) << "type " << c.type << " index " << c.index;
    }
    // Held random has no slot; out-of-range types give no values, and -1 gives a count of 0.
    EXPECT_EQ(builder().get_wave(rznaNOISE_RANDOM2).values, nullptr);
    EXPECT_EQ(builder().get_wave(17).values, nullptr);
    EXPECT_EQ(builder().get_wave(-1).num, 0);
}

TEST(NoiseBuilderTables, SummedWavesFollowTheirHarmonicSeries) {
    // Recomputed here in a different order of operations, so the truncated values may differ
    // by one; Saw2's partial sums overshoot 1 and are clamped, Rect2's stay below.
    const rznaNoiseWaveTable& saw2 = builder().get_wave(rznaNOISE_SAW2);
    const rznaNoiseWaveTable& rect2 = builder().get_wave(rznaNOISE_RECT2);
    int saw2_full = 0;
    for (int i = 0; i < 441; i++) {
        double s = 0.0, r = 0.0;
        for (int k = 1; k <= 16; k++) {
            const double term = std::sin(2.0 * M_PI * k * i / 441.0) / k;
            s += term;
            if (k % 2) r += term;
        }
        s = std::clamp(s, -1.0, 1.0);
        EXPECT_NEAR(saw2.values[i], static_cast<int>(s * 32767.0), 1) << i;
        EXPECT_NEAR(rect2.values[i], static_cast<int>(r * 32767.0), 1) << i;
        // Counts saturated Saw2 entries; more than ten shows the clamp is reached.
        saw2_full += saw2.values[i] == 32767;
    }
    EXPECT_GT(saw2_full, 10);
}

TEST(NoiseBuilderTables, InitIsIdempotent) {
    rznaPulse_NoiseBuilder b(RZ_MEM_CALLBACKS);
    EXPECT_FALSE(b.is_ready());
    ASSERT_TRUE(b.init());
    const int16_t* before = b.get_wave(rznaNOISE_SINE).values;
    // A second init keeps the existing slots instead of replacing them.
    ASSERT_TRUE(b.init());
    EXPECT_EQ(b.get_wave(rznaNOISE_SINE).values, before);
    for (int t = 0; t < rznaNOISE_TYPE_NUM; t++) {
        const rznaNoiseWaveTable& mine = b.get_wave(t);
        const rznaNoiseWaveTable& shared = builder().get_wave(t);
        ASSERT_EQ(mine.num, shared.num);
        for (int i = 0; i < mine.num; i++)
            ASSERT_EQ(mine.values[i], shared.values[i]) << t << " " << i;
    }
}

// The overtone waves are made at their first use, by const calls that may run on several
// threads at once: every caller gets the one wave kept, with the values init used to make.
TEST(NoiseBuilderTables, OvertoneWavesAreMadeOnceWhicheverThreadAsksFirst) {
    for (const int type : {rznaNOISE_SINE, rznaNOISE_SAW2, rznaNOISE_RECT2}) {
        rznaPulse_NoiseBuilder b(RZ_MEM_CALLBACKS);
        // Before init even these waves answer null.
        EXPECT_EQ(b.get_wave(type).values, nullptr) << "not ready: " << type;
        ASSERT_TRUE(b.init());
        // The threads call get_wave through a const reference, the path that builds waves lazily.
        const rznaPulse_NoiseBuilder& shared = b;
        const int16_t* got[4] = {};
        std::vector<std::thread> threads;
        for (const int16_t*& g : got)
            threads.emplace_back([&shared, &g, type] { g = shared.get_wave(type).values; });
        for (std::thread& t : threads)
            t.join();
        ASSERT_NE(got[0], nullptr) << type;
        for (const int16_t* g : got)
            EXPECT_EQ(g, got[0]) << type;
        EXPECT_EQ(b.get_wave(type).num, 441);
        const int16_t* reference = builder().get_wave(type).values;
        for (int i = 0; i < 441; i++)
            ASSERT_EQ(got[0][i], reference[i]) << type << " " << i;
    }
}

TEST(NoiseBuilderOscillator, SetupTakesTheDesignsValuesInTheirPrecisions) {
    struct Row {
        rznaNoiseOscillator osc;
        int sps;
        int mode;
        double increment, phase, amplitude;
        int random_index;
    } rows[] = {
        {{rznaNOISE_SINE, 441.0f, 100.0f, 0.0f, 0}, 44100, 0, 4.41, 0.0, 1.0, 0},
        {{rznaNOISE_SAW, 441.0f, 50.0f, 50.0f, 1}, 22050, 0, 8.82, 220.5, 0.5, 22050},
        // Offset 100 % is a whole cycle: the random index 44100 is the start of the table.
        {{rznaNOISE_RANDOM, 100.0f, 200.0f, 100.0f, 0}, 44100, 1, 1.0, 0.0, 2.0, 0},
        {{rznaNOISE_RANDOM2, 1.0f, 33.3f, 10.0f, 0},
         48000,
         2,
         1.0 / 100.0 * 44100.0 / 48000,
         0.0,
         static_cast<double>(33.3f / 100.0f),
         4410},
        {{rznaNOISE_NONE, 0.0f, 0.0f, 99.9f, 0},
         11025,
         0,
         0.0,
         static_cast<double>(99.9f / 100.0f) * 441.0,
         0.0,
         44055},
    };
    const int16_t* random = builder().get_random_table();
    for (const auto& r : rows) {
        rznaNoiseBuildOscillator st;
        builder().oscillator_setup(&st, r.osc, r.sps);
        SCOPED_TRACE(r.osc.type);
        EXPECT_EQ(st.mode, r.mode);
        EXPECT_EQ(st.increment, r.increment);
        EXPECT_EQ(st.phase, r.phase);
        EXPECT_EQ(st.amplitude, r.amplitude);
        EXPECT_EQ(st.reverse, r.osc.reverse);
        EXPECT_EQ(st.random_base, 0);
        EXPECT_EQ(st.random_index, r.random_index);
        EXPECT_EQ(st.random_delta, random[r.random_index]);
    }
}

TEST(NoiseBuilderOscillator, StepWrapsOnlyPast441AndMovesRandomOn) {
    const int16_t* random = builder().get_random_table();
    struct Row {
        int mode;
        double phase_in, phase_out;
        int index_in, index_out;
        bool moved;
    } rows[] = {
        // clang-format off
        {0, 441.0, 441.0, 0, 0, false}, // exactly 441 is not past it: it reads slot index 0
        {0, 441.5, 0.5, 0, 0, false},
        {0, 882.0, 0.0, 0, 0, false}, // 441 left after one subtraction becomes 0
        {0, 5000.0, 0.0, 0, 0, false},
        {1, 440.0, 440.0, 7, 7, false},
        {1, 441.25, 0.25, 7, 8, true},
        {2, 442.0, 1.0, 44099, 0, true}, // the table's last value, then its first again
        // clang-format on
    };
    for (const auto& r : rows) {
        rznaNoiseBuildOscillator st{};
        st.mode = r.mode;
        st.phase = r.phase_in;
        st.random_index = r.index_in;
        // Sentinel values show that base and delta change only when a random mode wraps.
        st.random_base = 123;
        st.random_delta = 456;
        builder().oscillator_step(&st);
        EXPECT_EQ(st.phase, r.phase_out) << r.phase_in;
        EXPECT_EQ(st.random_index, r.index_out) << r.phase_in;
        if (r.moved) {
            EXPECT_EQ(st.random_base, random[r.index_in]);
            EXPECT_EQ(st.random_delta, random[r.index_out] - random[r.index_in]);
        } else {
            EXPECT_EQ(st.random_base, 123);
            EXPECT_EQ(st.random_delta, 456);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Builds

TEST(NoiseBuild, SineLayerAtFullQuality) {
    rznaPulse_Noise n = design();
    one_layer(n, rznaNOISE_SINE, 441.0f);
    Built b = build(n, 2, 44100, 16);
    ASSERT_TRUE(b.pcm);
    EXPECT_EQ(b.frames(), 44100);
    EXPECT_EQ(b.pcm->get_channels(), 2);
    EXPECT_EQ(b.pcm->get_sps(), 44100);
    EXPECT_EQ(b.pcm->get_bps(), 16);
    EXPECT_EQ(b.pcm->get_head_samples(), 0);
    EXPECT_EQ(b.pcm->get_tail_samples(), 0);
    // At phase 0 the sine slot is 0.
    EXPECT_EQ(b.s16(0, 0), 0);
    // Slot 1 at 110 is 32766; with the volume oscillator off a layer sounds at half.
    EXPECT_EQ(b.s16(25, 0), 16383);
    for (int f = 0; f < b.frames(); f++)
        ASSERT_EQ(b.s16(f, 0), b.s16(f, 1)) << f;
}

// 441 Hz at 22050 Hz steps 8.82 per frame, a 50-frame cycle; each cycle starts within 300 of zero
// because the phase drifts.
TEST(NoiseBuild, HalfRateGivesHalfTheFramesAndACycleOfFifty) {
    rznaPulse_Noise n = design();
    one_layer(n, rznaNOISE_SINE, 441.0f);
    Built b = build(n, 2, 22050, 16);
    ASSERT_TRUE(b.pcm);
    ASSERT_EQ(b.frames(), 22050);
    // A quarter and three quarters of each early cycle sit on the peaks.
    for (int cycle = 0; cycle < 10; cycle++) {
        EXPECT_GT(b.s16(cycle * 50 + 12, 0), 16000) << cycle;
        EXPECT_LT(b.s16(cycle * 50 + 38, 0), -16000) << cycle;
        EXPECT_LE(std::abs(b.s16(cycle * 50, 0)), 300) << cycle;
    }
}

TEST(NoiseBuild, FrameCountsScaleFromFortyFourOneHundred) {
    struct Row {
        int sample_num, sps, frames;
    } rows[] = {
        {44100, 48000, 48000}, {1000, 48000, 1088}, {44100, 11025, 11025},   {3, 11025, 0},
        {0, 44100, 0},         {1, 44100, 1},       {480000, 48000, 522448}, {500000, 44100, 480000},
    };
    for (const auto& r : rows) {
        rznaPulse_Noise n = design();
        one_layer(n, rznaNOISE_SAW, 100.0f, r.sample_num);
        Built b = build(n, 1, r.sps, 8);
        ASSERT_TRUE(b.pcm) << r.sample_num << " at " << r.sps;
        EXPECT_EQ(b.frames(), r.frames) << r.sample_num << " at " << r.sps;
        // Mono 8-bit uses one byte per frame.
        EXPECT_EQ(b.pcm->get_buffer_size(), r.frames);
    }
}

TEST(NoiseBuild, RefusesWhatItCannotBuild) {
    struct Row {
        const char* what;
        int channels, sps, bits, sample_num;
    } rows[] = {
        {"no channels", 0, 44100, 16, 100},
        {"three channels", 3, 44100, 16, 100},
        {"negative channels", -1, 44100, 16, 100},
        {"rate 0", 2, 0, 16, 100},
        {"rate -1", 2, -1, 16, 100},
        {"12 bits", 2, 44100, 12, 100},
        {"0 bits", 1, 44100, 0, 100},
        {"negative length", 2, 44100, 16, -1},
        {"more frames than int32", 1, 2147483647, 8, 480000},
    };
    for (const auto& r : rows) {
        rznaPulse_Noise n = design();
        one_layer(n, rznaNOISE_SINE, 441.0f, r.sample_num);
        EXPECT_FALSE(build(n, r.channels, r.sps, r.bits).pcm) << r.what;
    }
    rznaPulse_NoiseBuilder not_ready(RZ_MEM_CALLBACKS);
    rznaPulse_Noise n = design();
    one_layer(n, rznaNOISE_SINE, 441.0f);
    EXPECT_EQ(not_ready.build(&n, 2, 44100, 16), nullptr);
    EXPECT_EQ(builder().build(nullptr, 2, 44100, 16), nullptr);
}

TEST(NoiseBuild, NoLengthGivesAnEmptySound) {
    rznaPulse_Noise n = design();
    one_layer(n, rznaNOISE_SINE, 441.0f, 0);
    Built b = build(n, 2, 44100, 16);
    ASSERT_TRUE(b.pcm);
    EXPECT_EQ(b.frames(), 0);
    // An empty build still records the rate it was asked for.
    EXPECT_EQ(b.pcm->get_sps(), 44100);
    rznaPulse_Noise empty = design();
    empty.set_sample_num(100);
    Built silent = build(empty, 1, 44100, 16);
    ASSERT_TRUE(silent.pcm) << "a design without layers builds silence";
    for (int f = 0; f < 100; f++)
        ASSERT_EQ(silent.s16(f, 0), 0);
}

TEST(NoiseBuild, ClampsTheCallersDesign) {
    rznaPulse_Noise n = design();
    one_layer(n, rznaNOISE_SINE, 99999.0f, 600000);
    n.get_unit(0)->main.volume = 250.0f;
    Built b = build(n, 1, 11025, 8);
    ASSERT_TRUE(b.pcm);
    // The build clamps the design it was passed, not a copy: length 480000, frequency 44100 and
    // volume 200 are the limits the test expects.
    EXPECT_EQ(n.get_sample_num(), 480000);
    EXPECT_EQ(n.get_unit(0)->main.freq, 44100.0f);
    EXPECT_EQ(n.get_unit(0)->main.volume, 200.0f);
}

TEST(NoiseBuild, HardLeftPanSilencesTheRight) {
    rznaPulse_Noise n = design();
    one_layer(n, rznaNOISE_SAW, 300.0f);
    // Pan -100 sets the right factor to 0. The 300 Hz saw is rarely zero, so most left frames
    // sound.
    n.get_unit(0)->pan = -100;
    Built b = build(n, 2, 44100, 16);
    ASSERT_TRUE(b.pcm);
    int left_nonzero = 0;
    for (int f = 0; f < b.frames(); f++) {
        ASSERT_EQ(b.s16(f, 1), 0) << f;
        left_nonzero += b.s16(f, 0) != 0;
    }
    EXPECT_GT(left_nonzero, 40000);
}

TEST(NoiseBuild, MonoTakesTheLeftPanFactorOnly) {
    struct Row {
        int pan;
        int16_t at_25;
    } rows[] = {{0, 16383}, {-50, 16383}, {50, 8191}, {100, 0}};
    for (const auto& r : rows) {
        rznaPulse_Noise n = design();
        one_layer(n, rznaNOISE_SINE, 441.0f);
        n.get_unit(0)->pan = r.pan;
        Built b = build(n, 1, 44100, 16);
        ASSERT_TRUE(b.pcm);
        EXPECT_EQ(b.s16(25, 0), r.at_25) << "pan " << r.pan;
    }
}

TEST(NoiseBuild, HeldRandomIsSilentForItsFirstCycle) {
    rznaPulse_Noise n = design();
    one_layer(n, rznaNOISE_RANDOM2, 100.0f, 2000);
    Built b = build(n, 1, 44100, 16);
    ASSERT_TRUE(b.pcm);
    // The phase wraps only once it passes 441, after frame 441.
    for (int f = 0; f <= 441; f++)
        ASSERT_EQ(b.s16(f, 0), 0) << f;
    // -13108 x 32767 / 65534 = -6554; 4113 at half is 2056.5, truncated.
    for (int f = 442; f < 442 + 441; f++)
        ASSERT_EQ(b.s16(f, 0), -6554) << f;
    for (int f = 883; f < 883 + 441; f++)
        ASSERT_EQ(b.s16(f, 0), 2056) << f;
}

TEST(NoiseBuild, PhaseOfExactly441ReadsTheStartOfTheSlot) {
    // 100 Hz at 44100 Hz advances the phase by exactly 1.0: frame 441 sits on 441 itself.
    rznaPulse_Noise n = design();
    one_layer(n, rznaNOISE_SAW, 100.0f, 1000);
    Built b = build(n, 1, 44100, 16);
    ASSERT_TRUE(b.pcm);
    EXPECT_EQ(b.s16(440, 0), -32618 / 2);
    // 100 Hz at 44100 Hz steps exactly 1.0 per frame.
    EXPECT_EQ(b.s16(441, 0), 16383) << "slot index 0 (32767), not 440";
    EXPECT_EQ(b.s16(442, 0), 32618 / 2) << "wrapped to phase 1";
}

TEST(NoiseBuild, RandomRampsFromZeroToTheFirstValue) {
    rznaPulse_Noise n = design();
    one_layer(n, rznaNOISE_RANDOM, 100.0f, 1000);
    Built b = build(n, 1, 44100, 16);
    ASSERT_TRUE(b.pcm);
    EXPECT_EQ(b.s16(0, 0), 0);
    // int(phase) x delta / 441 + base with base 0 and delta the first value, at half.
    EXPECT_EQ(b.s16(220, 0), static_cast<int16_t>((220 * -13108 / 441) * 32767.0 / 65534.0));
    EXPECT_EQ(b.s16(441, 0), -6554) << "a phase of exactly 441 reaches the first value";
}

TEST(NoiseBuild, FullOffsetEqualsNoOffset) {
    for (int type : {rznaNOISE_SINE, rznaNOISE_RANDOM, rznaNOISE_RANDOM2, rznaNOISE_SAW8}) {
        rznaPulse_Noise a = design(), b = design();
        one_layer(a, type, 97.0f, 5000);
        one_layer(b, type, 97.0f, 5000);
        // A 100 % offset is a whole cycle for table waves and wraps the random index to 0, so the
        // bytes must match exactly.
        b.get_unit(0)->main.offset = 100.0f;
        // The volume oscillator reads the random table through its own offset as well.
        a.get_unit(0)->volume = {type, 33.0f, 100.0f, 0.0f, 0};
        b.get_unit(0)->volume = {type, 33.0f, 100.0f, 100.0f, 0};
        Built x = build(a, 2, 44100, 16), y = build(b, 2, 44100, 16);
        ASSERT_TRUE(x.pcm && y.pcm);
        ASSERT_EQ(x.pcm->get_buffer_size(), y.pcm->get_buffer_size());
        EXPECT_EQ(0, std::memcmp(x.pcm->get_buffer(), y.pcm->get_buffer(), x.pcm->get_buffer_size())) << type;
    }
}

TEST(NoiseBuild, EightBitSamplesShiftTowardMinusInfinity) {
    rznaPulse_Noise n = design();
    one_layer(n, rznaNOISE_SINE, 441.0f);
    n.get_unit(0)->main.reverse = 1;
    Built b16 = build(n, 1, 44100, 16);
    Built b8 = build(n, 1, 44100, 8);
    ASSERT_TRUE(b16.pcm && b8.pcm);
    EXPECT_EQ(b8.u8(0, 0), 128);
    EXPECT_EQ(b16.s16(25, 0), -16383);
    EXPECT_EQ(b8.u8(25, 0), 128 - 64) << "-16383 >> 8 is -64";
    for (int f = 0; f < b16.frames(); f++)
        ASSERT_EQ(b8.u8(f, 0), (b16.s16(f, 0) >> 8) + 128) << f;
    // A small negative value still drops to the level below silence.
    int small = -1;
    for (int f = 0; f < b16.frames() && small < 0; f++)
        if (b16.s16(f, 0) < 0 && b16.s16(f, 0) > -256) small = f;
    ASSERT_GE(small, 0);
    EXPECT_EQ(b8.u8(small, 0), 127);
}

TEST(NoiseBuild, FullScaleVolumeWaveSwingsBetweenSilenceAndFull) {
    rznaPulse_Noise n = design();
    one_layer(n, rznaNOISE_RECT, 441.0f, 441);
    // The volume follows a square wave one cycle per 441 frames: full, then silent.
    n.get_unit(0)->volume = {rznaNOISE_RECT, 100.0f, 100.0f, 0.0f, 0};
    n.get_unit(0)->main = {rznaNOISE_RECT, 100.0f, 100.0f, 0.0f, 0};
    Built b = build(n, 1, 44100, 16);
    ASSERT_TRUE(b.pcm);
    EXPECT_EQ(b.s16(0, 0), 32767);
    EXPECT_EQ(b.s16(219, 0), 32767);
    EXPECT_EQ(b.s16(220, 0), 0);
    EXPECT_EQ(b.s16(440, 0), 0);
}

TEST(NoiseBuild, EnvelopeRisesAndFallsOverItsKeyPoints) {
    rznaPulse_Noise n = design();
    ASSERT_TRUE(n.allocate(1, 3));
    n.set_sample_num(441 * 4);
    rznaNoiseUnit* u = n.get_unit(0);
    u->enabled = 1;
    // 10 ms up to 100 %, 10 ms down to 50 %, then 20 ms down to silence: 441 frames each
    // at 44100 Hz (the last one 882).
    u->envelope_points[0] = {10, 100};
    u->envelope_points[1] = {10, 50};
    u->envelope_points[2] = {20, 0};
    // At 1 Hz the phase steps 0.01 per frame, so the square stays high for the whole sound.
    u->main = {rznaNOISE_RECT, 1.0f, 200.0f, 0.0f, 0}; // holds 32767 for 220 cycles' worth
    Built b = build(n, 1, 44100, 16);
    ASSERT_TRUE(b.pcm);
    // 2 x 32767 x 32767 / 65534 = 32767 at full level.
    EXPECT_EQ(b.s16(0, 0), 0);
    EXPECT_EQ(b.s16(441, 0), 32767);
    // At frame 882 the second key is reached, so the level is 0.5 exactly.
    EXPECT_EQ(b.s16(882, 0), 16383);
    // 441 frames into the last 882-frame fall from 0.5 gives 0.25.
    EXPECT_EQ(b.s16(882 + 441, 0), 8191);
    EXPECT_EQ(b.s16(1763, 0), 18) << "one frame before the end of the fall: 881 x -0.5 / 882 + 0.5";
    // The rise at frame 220 is 220 / 441 of full scale, about 16345; frame 222 gives about 16495.
    EXPECT_GT(b.s16(220, 0), 16000);
    EXPECT_LT(b.s16(222, 0), 16600);
}

// ---------------------------------------------------------------------------------------------
// Differential: the engine against the plain reference

struct Rng {
    std::mt19937 g;
    explicit Rng(uint32_t seed) : g(seed) {}
    uint32_t below(uint32_t n) { return g() % n; }
    bool chance(int percent) { return below(100) < static_cast<uint32_t>(percent); }
    // The top 24 bits over 2^24 give a float in [lo, hi).
    float uniform(float lo, float hi) { return lo + (hi - lo) * static_cast<float>(g() >> 8) / 16777216.0f; }
};

float pick_float(Rng& r, float max, bool with_ends) {
    // With ends, values also hit exactly 0 and max; case 2 gives tenths and case 3 goes out of
    // range so the build must clamp.
    switch (r.below(with_ends ? 6 : 4)) {
    case 0:
        return r.uniform(0.0f, max);
    case 1:
        return r.uniform(0.0f, max / 20.0f);
    case 2:
        return static_cast<float>(r.below(static_cast<uint32_t>(max * 10) + 1)) / 10.0f;
    case 3:
        return r.uniform(-max, max * 2.0f); // clamped by the build
    case 4:
        return 0.0f;
    default:
        return max;
    }
}

void random_oscillator(Rng& r, rznaNoiseOscillator* o, int type) {
    o->type = type;
    // Half the frequencies stay at 2000 Hz or below, where cycles are long enough to show.
    o->freq = r.chance(50) ? r.uniform(0.0f, 2000.0f) : pick_float(r, 44100.0f, true);
    o->volume = pick_float(r, 200.0f, true);
    o->offset = pick_float(r, 100.0f, true);
    o->reverse = r.chance(30) ? 1 : 0;
}

int32_t random_length(Rng& r, int d) {
    // The first design uses the maximum length and the second is empty; the rest are mostly short,
    // sometimes up to 60000.
    if (d == 0) return 480000;
    if (d == 1) return 0;
    if (r.chance(4)) return static_cast<int32_t>(r.below(60000));
    return static_cast<int32_t>(r.below(2500));
}

void random_design(Rng& r, int d, rznaPulse_Noise* n) {
    // From 0 to 4 layers; 0 checks that an empty design gives silence.
    const int layers = static_cast<int>(r.below(5));
    ASSERT_TRUE(n->allocate(layers, 0));
    n->set_sample_num(random_length(r, d));
    for (int l = 0; l < layers; l++) {
        rznaNoiseUnit* u = n->get_unit(l);
        u->enabled = r.chance(85) ? 1 : 0;
        ASSERT_TRUE(rznaPulse_Noise::allocate_envelope(u, static_cast<int>(r.below(4))));
        for (int e = 0; e < u->envelope_num; e++) {
            const uint32_t k = r.below(5);
            // Keys are zero-length, up to 10000 ms or short, with an occasional -5 ms point.
            u->envelope_points[e].x =
                k == 0 ? 0
                       : (k == 1 ? static_cast<int32_t>(r.below(10001)) : static_cast<int32_t>(r.below(60)));
            if (r.chance(3)) u->envelope_points[e].x = -5;
            u->envelope_points[e].y = static_cast<int32_t>(r.below(101));
        }
        const int pans[] = {-100, 0, 100};
        u->pan = r.chance(50) ? pans[r.below(3)] : static_cast<int32_t>(r.below(201)) - 100;
        // Every wave type on every oscillator across the run, whatever the random draws.
        random_oscillator(r, &u->main, (d + l) % rznaNOISE_TYPE_NUM);
        random_oscillator(r, &u->freq, (d * 7 + l * 3 + 5) % rznaNOISE_TYPE_NUM);
        random_oscillator(r, &u->volume, (d * 11 + l + 9) % rznaNOISE_TYPE_NUM);
        if (r.chance(10)) u->freq.type = rznaNOISE_NONE;
        if (r.chance(10)) u->volume.type = rznaNOISE_NONE;
        if (!u->enabled && r.chance(50)) {
            // Nothing clamps a disabled layer and nothing of it may be read.
            u->main = {99, -std::numeric_limits<float>::infinity(), -1e30f, -500.0f, 1};
            u->volume = {-3, 1e30f, 1e30f, 1e30f, 0};
            if (u->envelope_num) u->envelope_points[0] = {INT32_MIN, INT32_MAX};
            u->pan = INT32_MIN;
        }
    }
}

TEST(NoiseBuildDifferential, EngineEqualsThePlainTranscriptionAtEveryQuality) {
    const int rates[] = {11025, 22050, 44100, 48000};
    // A fixed seed makes every run draw the same 300 designs, each built at 16 qualities.
    Rng r(20120418);
    for (int d = 0; d < 300; d++) {
        rznaPulse_Noise original = design();
        random_design(r, d, &original);
        for (int channels = 1; channels <= 2; channels++) {
            for (int sps : rates) {
                for (int bits : {8, 16}) {
                    rznaPulse_Noise a = design(), b = design();
                    // Each side clamps its own copy, so the final compare shows whether both clamp
                    // the same way.
                    ASSERT_TRUE(a.copy_from(&original));
                    ASSERT_TRUE(b.copy_from(&original));
                    std::vector<uint8_t> expect;
                    int32_t frames = -1;
                    ASSERT_TRUE(rzref::reference_build(builder(), &a, channels, sps, bits, &expect, &frames));
                    Built got = build(b, channels, sps, bits);
                    ASSERT_TRUE(got.pcm);
                    ASSERT_EQ(got.frames(), frames);
                    ASSERT_EQ(static_cast<size_t>(got.pcm->get_buffer_size()), expect.size());
                    if (!expect.empty()) {
                        const uint8_t* p = got.pcm->get_buffer();
                        // Finds the first differing byte so the failure message can name it.
                        size_t at = 0;
                        while (at < expect.size() && p[at] == expect[at])
                            at++;
                        ASSERT_EQ(at, expect.size())
                            << "design " << d << " at " << channels << " ch " << sps << " Hz " << bits
                            << " bits: first difference at byte " << at;
                    }
                    ASSERT_EQ(a.compare(&b), 0) << "both clamp the same way";
                }
            }
        }
    }
}

} // namespace
