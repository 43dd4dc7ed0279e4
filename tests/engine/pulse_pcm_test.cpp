/*
 * Exercises rznaPulse_PCM, a buffer of interleaved 8-bit unsigned or 16-bit signed little-endian
 * samples in one or two channels, with head, body and tail frame counts. The tests run from create
 * and the fixed conversion rules for channels, width and rate, through volume scaling and copies,
 * to reading and writing RIFF WAV through MemStream. They end by comparing against files made and
 * checked by the sox and soxi tools. Helpers turn the buffer into plain ints or bytes and fill a
 * PCM from ints. Another helper asserts the all-zero state that failed creates, failed reads and
 * an oversized rate conversion must leave behind.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "bytes.h"
#include "engine/pulse_pcm.h"
#include "memstream.h"

using rztest::Bytes;
using rztest::MemStream;

namespace {

// Samples as plain ints: 8-bit ones unsigned 0..255, 16-bit ones signed.
std::vector<int> samples_of(const rznaPulse_PCM& p) {
    std::vector<int> out;
    const uint8_t* b = p.get_buffer();
    int n = p.get_buffer_size();
    // A PCM without a buffer, as after zero frames or a failed call, yields no samples.
    if (!b) return out;
    if (p.get_bps() == 8) {
        for (int i = 0; i < n; i++)
            out.push_back(b[i]);
    } else {
        // Pairs are low byte then high byte, cast through int16_t so bytes FE FF read as -2; an
        // odd trailing byte is dropped.
        for (int i = 0; i + 1 < n; i += 2)
            out.push_back(static_cast<int16_t>(b[i] | (b[i + 1] << 8)));
    }
    return out;
}

// Copies the raw buffer, or nothing when there is none, so equality checks cover the exact byte
// layout and not just decoded values.
std::vector<uint8_t> bytes_of(const rznaPulse_PCM& p) {
    if (!p.get_buffer()) return {};
    return std::vector<uint8_t>(p.get_buffer(), p.get_buffer() + p.get_buffer_size());
}

// A PCM holding the given samples (interleaved).
void make(rznaPulse_PCM& p, int channels, int sps, int bits, const std::vector<int>& s) {
    // An ASSERT inside a void helper only ends make, and the calling test keeps running with p as
    // create left it. The sample count must split evenly into frames.
    ASSERT_EQ(s.size() % channels, 0u);
    ASSERT_EQ(p.create(channels, sps, bits, static_cast<int>(s.size() / channels)), rznaOK);
    uint8_t* b = p.get_buffer_writable();
    for (size_t i = 0; i < s.size(); i++) {
        if (bits == 8) {
            b[i] = static_cast<uint8_t>(s[i]);
        } else {
            // Each 16-bit value is stored little-endian; shifting its unsigned form gives -2 as FE
            // then FF.
            b[2 * i] = static_cast<uint8_t>(s[i]);
            b[2 * i + 1] = static_cast<uint8_t>(static_cast<unsigned>(s[i]) >> 8);
        }
    }
}

// All five getters and the three frame counts must be zero, and the buffer null.
void expect_empty(const rznaPulse_PCM& p) {
    EXPECT_EQ(p.get_buffer(), nullptr);
    EXPECT_EQ(p.get_buffer_size(), 0);
    EXPECT_EQ(p.get_channels(), 0);
    EXPECT_EQ(p.get_sps(), 0);
    EXPECT_EQ(p.get_bps(), 0);
    EXPECT_EQ(p.get_head_samples() + p.get_body_samples() + p.get_tail_samples(), 0);
}

// ---------------------------------------------------------------------------------------------
// Creation, conversions, volume, copies.

TEST(PcmConvert, CreateChecksTheFormatAndFillsSilence) {
    // Each row holds the create arguments, the expected code, the byte count and the byte every
    // sample must start at. That byte is 128 for 8-bit, the unsigned midpoint, and 0 for 16-bit.
    // Bytes are channels x bits / 8 x frames, e.g. 2 x 2 x 5 = 20.
    struct Row {
        int channels, sps, bits, frames;
        rznaErrorCode code;
        int bytes;
        int fill;
    } rows[] = {
        {1, 8000, 8, 3, rznaOK, 3, 128},
        {2, 44100, 16, 5, rznaOK, 20, 0},
        {2, 22050, 8, 4, rznaOK, 8, 128},
        {2, 44100, 12, 10, rznaERR_PCM_UNKNOWN, 0, 0},
        {2, 44100, 24, 10, rznaERR_PCM_UNKNOWN, 0, 0},
        {3, 44100, 16, 10, rznaERR_PCM_UNKNOWN, 0, 0},
        {0, 44100, 16, 10, rznaERR_PCM_UNKNOWN, 0, 0},
        {1, 0, 16, 10, rznaERR_PCM_UNKNOWN, 0, 0},
        {1, -44100, 16, 10, rznaERR_PCM_UNKNOWN, 0, 0},
        {1, 44100, 16, -1, rznaERR_PARAM, 0, 0},
        {2, 44100, 16, INT_MIN, rznaERR_PARAM, 0, 0},
        // 2^31 bytes: one more than an int32 byte count can hold.
        {2, 44100, 16, 1 << 29, rznaERR_MEMORY, 0, 0},
        {2, 44100, 16, INT_MAX, rznaERR_MEMORY, 0, 0},
    };
    // Unsupported channel counts, widths or rates give rznaERR_PCM_UNKNOWN, negative frame counts
    // give rznaERR_PARAM, and byte counts past int range give rznaERR_MEMORY instead of wrapping.
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message()
                     << r.channels << "ch " << r.sps << "Hz " << r.bits << "bit " << r.frames);
        rznaPulse_PCM p(RZ_MEM_CALLBACKS);
        make(p, 1, 11025, 16, {5, 6, 7}); // previous content is released either way
        ASSERT_EQ(p.create(r.channels, r.sps, r.bits, r.frames), r.code);
        // Any failing code must leave the PCM empty, not still holding the three samples set just
        // before.
        if (r.code != rznaOK) {
            expect_empty(p);
            continue;
        }
        EXPECT_EQ(p.get_channels(), r.channels);
        EXPECT_EQ(p.get_sps(), r.sps);
        EXPECT_EQ(p.get_bps(), r.bits);
        EXPECT_EQ(p.get_head_samples(), 0);
        EXPECT_EQ(p.get_body_samples(), r.frames);
        EXPECT_EQ(p.get_tail_samples(), 0);
        ASSERT_EQ(p.get_buffer_size(), r.bytes);
        EXPECT_EQ(bytes_of(p), std::vector<uint8_t>(r.bytes, static_cast<uint8_t>(r.fill)));
    }
}

// Zero frames is a valid create that keeps the format yet allocates nothing. Every operation that
// needs data then answers false, and write_wav emits not even a header.
TEST(PcmConvert, ZeroFramesSucceedWithNoBufferAndCannotConvert) {
    rznaPulse_PCM p(RZ_MEM_CALLBACKS);
    ASSERT_EQ(p.create(2, 44100, 16, 0), rznaOK);
    EXPECT_EQ(p.get_buffer(), nullptr);
    EXPECT_EQ(p.get_channels(), 2);
    EXPECT_EQ(p.get_sps(), 44100);
    EXPECT_EQ(p.get_seconds(), 0.0f);
    EXPECT_FALSE(p.convert(2, 44100, 16));
    EXPECT_FALSE(p.scale_volume(1.0f));
    MemStream s;
    EXPECT_FALSE(p.write_wav(&s, nullptr));
    EXPECT_TRUE(s.bytes.empty());
}

// take_buffer passes the block to the caller, who releases it with std::free as done here. The
// frame and channel counts stay as they were. Byte 2 is the low byte of -2, FE.
TEST(PcmConvert, TakeBufferHandsOverTheBlockAndKeepsTheCounts) {
    rznaPulse_PCM p(RZ_MEM_CALLBACKS);
    make(p, 2, 44100, 16, {1, -2, 3, -4});
    const uint8_t* was = p.get_buffer();
    uint8_t* taken = p.take_buffer();
    ASSERT_EQ(taken, was);
    EXPECT_EQ(p.get_buffer(), nullptr);
    EXPECT_EQ(p.get_body_samples(), 2);
    EXPECT_EQ(p.get_channels(), 2);
    EXPECT_EQ(taken[2], 0xFE);
    std::free(taken);
}

TEST(PcmConvert, SecondsAreFramesOverRate) {
    struct Row {
        int frames, sps;
        float seconds;
    } rows[] = {{44100, 44100, 1.0f},
                {220, 44100, 220.0f / 44100.0f},
                {11025, 22050, 0.5f},
                {1, 48000, 1.0f / 48000}};
    // get_seconds is frames / sps in float, compared exactly, e.g. 11025 / 22050 = 0.5.
    for (const auto& r : rows) {
        rznaPulse_PCM p(RZ_MEM_CALLBACKS);
        ASSERT_EQ(p.create(1, r.sps, 8, r.frames), rznaOK);
        EXPECT_EQ(p.get_seconds(), r.seconds) << r.frames << "/" << r.sps;
    }
    // The woice's loop rule compares with 0.005 s in single precision.
    rznaPulse_PCM a(RZ_MEM_CALLBACKS), b(RZ_MEM_CALLBACKS);
    // 220 / 44100 is about 0.00499 s and 221 / 44100 about 0.00501 s, so the threshold falls
    // between these two lengths.
    ASSERT_EQ(a.create(1, 44100, 16, 220), rznaOK);
    ASSERT_EQ(b.create(1, 44100, 16, 221), rznaOK);
    EXPECT_LT(a.get_seconds(), 0.005f);
    EXPECT_GE(b.get_seconds(), 0.005f);
}

// One channel conversion case: source channel count, width and interleaved samples, then the
// target count and the expected result.
struct ChannelCase {
    const char* name;
    int from_channels, bits;
    std::vector<int> in;
    int to_channels;
    std::vector<int> out;
};

TEST(PcmConvert, ChannelsFollowTheFixedRules) {
    const ChannelCase cases[] = {
        {"16-bit stereo to mono truncates toward zero", 2, 16, {100, -101, -3, 0}, 1, {0, -1}},
        {"16-bit extremes average without overflow",
         2,
         16,
         {32767, 32767, -32768, -32768, 32767, -32768},
         1,
         {32767, -32768, 0}},
        {"8-bit stereo to mono rounds down", 2, 8, {255, 0, 1, 2, 255, 255}, 1, {127, 1, 255}},
        {"8-bit mono to stereo doubles", 1, 8, {0, 128, 255}, 2, {0, 0, 128, 128, 255, 255}},
        {"16-bit mono to stereo doubles", 1, 16, {-32768, 1, 32767}, 2, {-32768, -32768, 1, 1, 32767, 32767}},
        {"equal count is kept", 2, 16, {7, -7}, 2, {7, -7}},
    };
    // Traces of the rules: 16-bit stereo to mono averages, truncating toward zero. (100 + -101) /
    // 2 = -0.5 becomes 0, and (-3 + 0) / 2 becomes -1. The sum must be held wider than 16 bits so
    // 32767 + 32767 averages back to 32767. 8-bit averages round down, (255 + 0) / 2 giving 127.
    // Mono to stereo writes each sample into both channels.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rznaPulse_PCM p(RZ_MEM_CALLBACKS);
        make(p, c.from_channels, 22050, c.bits, c.in);
        ASSERT_TRUE(p.convert_channels(c.to_channels));
        EXPECT_EQ(p.get_channels(), c.to_channels);
        EXPECT_EQ(p.get_bps(), c.bits);
        EXPECT_EQ(p.get_sps(), 22050);
        // A channel conversion keeps the frame count, rate and width.
        EXPECT_EQ(p.get_body_samples(), static_cast<int>(c.in.size()) / c.from_channels);
        EXPECT_EQ(samples_of(p), c.out);
    }
}

// 16 to 8 bits divides by 256, truncating toward zero, and adds 128: -255 gives 0 then 128, -256
// gives -1 then 127, and 256 gives 129. 8 to 16 bits subtracts 128 and multiplies by 256: 255
// gives 127 x 256 = 32512, and 0 gives -32768.
TEST(PcmConvert, BitsFollowTheFixedRules) {
    struct Row {
        int from_bits;
        std::vector<int> in;
        std::vector<int> out;
    } rows[] = {
        {16, {-255, -256, 32767, -32768, 0, 255, 256, -1}, {128, 127, 255, 0, 128, 128, 129, 128}},
        {8, {0, 255, 128, 127, 1}, {-32768, 32512, 0, -256, -32512}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.from_bits);
        rznaPulse_PCM p(RZ_MEM_CALLBACKS);
        make(p, 1, 44100, r.from_bits, r.in);
        // 24 - from_bits selects the other supported width.
        ASSERT_TRUE(p.convert_bits(24 - r.from_bits));
        EXPECT_EQ(p.get_bps(), 24 - r.from_bits);
        EXPECT_EQ(samples_of(p), r.out);
    }
}

// Every invalid target returns false with format and samples untouched. convert with a bad width
// must not apply its rate part either, since sps must stay 22050. An empty PCM refuses all three
// conversions even with valid targets.
TEST(PcmConvert, BadTargetsAnswerFalseAndChangeNothing) {
    struct Row {
        const char* name;
        bool (*op)(rznaPulse_PCM&);
    } rows[] = {
        {"3 channels", [](rznaPulse_PCM& p) { return p.convert_channels(3); }},
        {"0 channels", [](rznaPulse_PCM& p) { return p.convert_channels(0); }},
        {"12 bits", [](rznaPulse_PCM& p) { return p.convert_bits(12); }},
        {"0 Hz", [](rznaPulse_PCM& p) { return p.convert_rate(0); }},
        {"negative Hz", [](rznaPulse_PCM& p) { return p.convert_rate(-44100); }},
        {"convert with a bad width", [](rznaPulse_PCM& p) { return p.convert(2, 44100, 24); }},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        rznaPulse_PCM p(RZ_MEM_CALLBACKS);
        make(p, 2, 22050, 16, {1, 2, 3, 4});
        EXPECT_FALSE(r.op(p));
        EXPECT_EQ(p.get_bps(), 16);
        EXPECT_EQ(p.get_sps(), 22050);
        EXPECT_EQ(samples_of(p), (std::vector<int>{1, 2, 3, 4}));
    }
    rznaPulse_PCM empty(RZ_MEM_CALLBACKS);
    EXPECT_FALSE(empty.convert_channels(2));
    EXPECT_FALSE(empty.convert_bits(16));
    EXPECT_FALSE(empty.convert_rate(44100));
}

// The output byte count is input bytes x new / old, rounded up, then cut to whole frames. Output
// frame i copies source frame i x old / new.
TEST(PcmConvert, RateCasesOfTheFormat) {
    // Ten mono frames up to double rate: frame i copies source frame i / 2, and back again.
    rznaPulse_PCM p(RZ_MEM_CALLBACKS);
    std::vector<int> ten = {0, 100, 200, 300, 400, 500, 600, 700, 800, 900};
    make(p, 1, 22050, 16, ten);
    ASSERT_TRUE(p.convert_rate(44100));
    ASSERT_EQ(p.get_body_samples(), 20);
    std::vector<int> doubled;
    for (int i = 0; i < 20; i++)
        doubled.push_back(ten[i / 2]);
    EXPECT_EQ(samples_of(p), doubled);
    // Halving the rate keeps frames 0, 2, 4 and so on of the doubled sound, which are exactly the
    // original ten.
    ASSERT_TRUE(p.convert_rate(22050));
    EXPECT_EQ(samples_of(p), ten);

    // One stereo 16-bit frame to 48000 Hz: 4 bytes scale up to 5, still 1 frame.
    rznaPulse_PCM one(RZ_MEM_CALLBACKS);
    make(one, 2, 44100, 16, {-5, 6});
    // 4 bytes x 48000 / 44100 = 4.35 rounds up to 5 bytes, which hold one whole 4-byte frame.
    ASSERT_TRUE(one.convert_rate(48000));
    EXPECT_EQ(one.get_body_samples(), 1);
    EXPECT_EQ(one.get_sps(), 48000);
    EXPECT_EQ(samples_of(one), (std::vector<int>{-5, 6}));

    // Down to fewer bytes than a frame: no frames and no buffer.
    rznaPulse_PCM tiny(RZ_MEM_CALLBACKS);
    make(tiny, 2, 44100, 16, {1, 1});
    // 4 bytes x 11025 / 44100 is exactly 1 byte, less than a 4-byte frame, so no frames remain and
    // no buffer is kept.
    ASSERT_TRUE(tiny.convert_rate(11025));
    EXPECT_EQ(tiny.get_body_samples(), 0);
    EXPECT_EQ(tiny.get_buffer(), nullptr);
}

// 4000 bytes x INT_MAX / 1 cannot be an int byte count. Unlike an invalid target, this failure
// leaves the PCM empty rather than unchanged.
TEST(PcmConvert, RateResultTooLargeLeavesThePcmEmpty) {
    rznaPulse_PCM p(RZ_MEM_CALLBACKS);
    ASSERT_EQ(p.create(2, 1, 16, 1000), rznaOK);
    EXPECT_FALSE(p.convert_rate(INT_MAX));
    expect_empty(p);
}

// set_parts needs non-negative head, body and tail that sum to the frames held, 10 here. Channel
// and width conversions keep the three counts, giving 10 frames x 2 channels x 1 byte = 20 bytes.
// Doubling the rate doubles each part.
TEST(PcmConvert, HeadAndTailAreCarriedByConversionsAndCopies) {
    rznaPulse_PCM p(RZ_MEM_CALLBACKS);
    make(p, 1, 22050, 16, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    EXPECT_FALSE(p.set_parts(2, 5, 2)) << "the parts must sum to the frames held";
    EXPECT_FALSE(p.set_parts(-1, 8, 3));
    ASSERT_TRUE(p.set_parts(2, 5, 3));

    ASSERT_TRUE(p.convert_channels(2));
    ASSERT_TRUE(p.convert_bits(8));
    EXPECT_EQ(p.get_head_samples(), 2);
    EXPECT_EQ(p.get_body_samples(), 5);
    EXPECT_EQ(p.get_tail_samples(), 3);
    EXPECT_EQ(p.get_buffer_size(), 20);

    ASSERT_TRUE(p.convert_rate(44100));
    EXPECT_EQ(p.get_head_samples(), 4);
    EXPECT_EQ(p.get_body_samples(), 10);
    EXPECT_EQ(p.get_tail_samples(), 6);
    EXPECT_EQ(p.get_buffer_size(), 40);

    // copy_from carries the head and tail counts along with the bytes.
    rznaPulse_PCM q(RZ_MEM_CALLBACKS);
    ASSERT_TRUE(q.copy_from(&p));
    EXPECT_EQ(q.get_head_samples(), 4);
    EXPECT_EQ(q.get_tail_samples(), 6);
    EXPECT_EQ(bytes_of(q), bytes_of(p));

    rznaPulse_PCM cut(RZ_MEM_CALLBACKS);
    make(cut, 1, 8000, 8, {9});
    EXPECT_FALSE(p.copy_range_to(&cut, 0, 1)) << "a range is cut only from a body-only sound";
    EXPECT_EQ(samples_of(cut), (std::vector<int>{9}));

    // The writer counts all three parts.
    MemStream s;
    // 58 is the header without text: RIFF 12, fmt 26, fact 12 and the data chunk header 8. The 40
    // data bytes cover head, body and tail together.
    ASSERT_TRUE(p.write_wav(&s, nullptr));
    EXPECT_EQ(s.bytes.size(), 58u + 40u);
}

TEST(PcmConvert, RateClampsTheSourceIndexToTheLastFrame) {
    // Each part rounds its bytes up on its own, so three one-frame parts at a third of the rate
    // still give three frames; frames 1 and 2 would read source frames 3 and 6.
    rznaPulse_PCM p(RZ_MEM_CALLBACKS);
    make(p, 1, 3, 8, {10, 20, 30});
    ASSERT_TRUE(p.set_parts(1, 1, 1));
    // 3 Hz to 1 Hz turns each one-byte part into ceil(1 / 3) = 1 byte. Both out-of-range source
    // indexes fall back to frame 2, so 30 appears twice.
    ASSERT_TRUE(p.convert_rate(1));
    EXPECT_EQ(p.get_head_samples(), 1);
    EXPECT_EQ(p.get_body_samples(), 1);
    EXPECT_EQ(p.get_tail_samples(), 1);
    EXPECT_EQ(samples_of(p), (std::vector<int>{10, 30, 30}));
}

// 16-bit products truncate toward zero and saturate: -3 x 0.5 = -1.5 gives -1, and -32768 x -1
// gives 32767. 8-bit samples scale their distance from 128, round down and clamp to 0..255. So 127
// is -1 x 0.5 = -0.5, which rounds to -1 and stays 127, and 255 gives 63.5, then 63, then 191.
TEST(PcmConvert, ScaleVolumeSaturatesAtTheSampleWidth) {
    struct Row {
        int bits;
        float factor;
        std::vector<int> in;
        std::vector<int> out;
    } rows[] = {
        {16, 2.0f, {20000, -20000, 100, -3}, {32767, -32768, 200, -6}},
        {16, 0.5f, {-3, 3, 32767, -32768}, {-1, 1, 16383, -16384}},
        {16, -1.0f, {-32768, 32767}, {32767, -32767}},
        {16, 1e30f, {1, -1, 0}, {32767, -32768, 0}},
        {16, 0.0f, {1234, -1234}, {0, 0}},
        {8, 2.0f, {200, 10, 128, 129}, {255, 0, 128, 130}},
        {8, 0.5f, {130, 127, 0, 255}, {129, 127, 64, 191}},
        {8, -1.0f, {0, 255}, {255, 1}},
        {8, -1e30f, {129, 127}, {0, 255}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.bits << " bits x " << r.factor);
        rznaPulse_PCM p(RZ_MEM_CALLBACKS);
        make(p, 1, 44100, r.bits, r.in);
        ASSERT_TRUE(p.scale_volume(r.factor));
        EXPECT_EQ(samples_of(p), r.out);
    }
}

// NaN and both infinities are refused with the samples unchanged; an empty PCM refuses even a
// factor of 1.
TEST(PcmConvert, ScaleVolumeRefusesNonFiniteFactors) {
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()};
    for (float f : bad) {
        rznaPulse_PCM p(RZ_MEM_CALLBACKS);
        make(p, 2, 44100, 16, {300, -300});
        EXPECT_FALSE(p.scale_volume(f)) << f;
        EXPECT_EQ(samples_of(p), (std::vector<int>{300, -300}));
    }
    rznaPulse_PCM empty(RZ_MEM_CALLBACKS);
    EXPECT_FALSE(empty.scale_volume(1.0f));
}

// Ranges are half-open frame ranges [start, end) with 0 <= start <= end <= frames held, which is
// 10 here. Empty ranges such as 5..5 and 10..10 are valid. Rows at INT_MIN and INT_MAX must still
// be rejected.
TEST(PcmConvert, CopyRangeChecksItsBounds) {
    struct Row {
        int start, end;
        bool ok;
    } rows[] = {
        {0, 10, true},       {3, 7, true},    {5, 5, true},
        {10, 10, true},      {-1, 3, false},  {4, 3, false},
        {0, 11, false},      {11, 11, false}, {INT_MIN, INT_MAX, false},
        {9, INT_MIN, false},
    };
    std::vector<int> src;
    // 20 interleaved stereo samples form 10 frames, each value distinct so a shifted copy would
    // show.
    for (int i = 0; i < 20; i++)
        src.push_back(i * 1000 - 9000);
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.start << ".." << r.end);
        rznaPulse_PCM p(RZ_MEM_CALLBACKS);
        make(p, 2, 48000, 16, src);
        rznaPulse_PCM d(RZ_MEM_CALLBACKS);
        make(d, 1, 8000, 8, {1, 2});
        ASSERT_EQ(p.copy_range_to(&d, r.start, r.end), r.ok);
        // A refused range leaves the destination's earlier format and samples in place.
        if (!r.ok) {
            EXPECT_EQ(samples_of(d), (std::vector<int>{1, 2})) << "destination untouched";
            continue;
        }
        EXPECT_EQ(d.get_channels(), 2);
        EXPECT_EQ(d.get_sps(), 48000);
        EXPECT_EQ(d.get_bps(), 16);
        EXPECT_EQ(d.get_body_samples(), r.end - r.start);
        // Frame k holds samples 2k and 2k + 1 of the interleaved vector.
        EXPECT_EQ(samples_of(d), std::vector<int>(src.begin() + 2 * r.start, src.begin() + 2 * r.end));
        EXPECT_EQ(samples_of(p), src) << "source untouched";
    }
}

// An empty source copies as an empty result, so the call succeeds and empties the destination, but
// a null destination is refused.
TEST(PcmConvert, CopyRangeFromAnEmptySourceReleasesTheDestination) {
    rznaPulse_PCM empty(RZ_MEM_CALLBACKS);
    rznaPulse_PCM d(RZ_MEM_CALLBACKS);
    make(d, 1, 8000, 8, {1, 2});
    EXPECT_TRUE(empty.copy_range_to(&d, 0, 1));
    expect_empty(d);
    EXPECT_FALSE(empty.copy_range_to(nullptr, 0, 0));
}

// Source and destination may be one object; frames 1 up to 4 leave samples 2, 3 and 4.
TEST(PcmConvert, CopyRangeOntoItselfCutsTheRange) {
    rznaPulse_PCM p(RZ_MEM_CALLBACKS);
    make(p, 1, 44100, 8, {1, 2, 3, 4, 5});
    ASSERT_TRUE(p.copy_range_to(&p, 1, 4));
    EXPECT_EQ(samples_of(p), (std::vector<int>{2, 3, 4}));
}

// dst starts with null callbacks and afterwards reports the source's read callback, so copy_from
// brings the callbacks along with a buffer of its own. Copying from itself keeps the data, copying
// from an empty PCM empties the destination, and null is refused.
TEST(PcmConvert, CopyFromMakesAnExactCopyAndSelfCopyChangesNothing) {
    rznaPulse_PCM src(RZ_MEM_CALLBACKS);
    make(src, 2, 11025, 8, {0, 255, 17, 128});
    rznaPulse_PCM dst(nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(dst.copy_from(&src));
    EXPECT_EQ(dst.get_channels(), 2);
    EXPECT_EQ(dst.get_sps(), 11025);
    EXPECT_EQ(dst.get_bps(), 8);
    EXPECT_EQ(bytes_of(dst), bytes_of(src));
    EXPECT_NE(dst.get_buffer(), src.get_buffer());
    EXPECT_EQ(dst.get_read(), src.get_read()) << "the source's callbacks come along";

    ASSERT_TRUE(src.copy_from(&src));
    EXPECT_EQ(samples_of(src), (std::vector<int>{0, 255, 17, 128}));

    rznaPulse_PCM empty(RZ_MEM_CALLBACKS);
    ASSERT_TRUE(dst.copy_from(&empty));
    expect_empty(dst);
    EXPECT_FALSE(dst.copy_from(nullptr));
}

// ---------------------------------------------------------------------------------------------
// Rate conversion against an independent integer model, on random formats and rates.

TEST(PcmRate, EveryFrameIsTheNearestLowerSourceFrame) {
    // The fixed seed makes all 300 random cases repeatable. The rate list mixes common rates with
    // 7919 and 44101, so ratios rarely divide evenly.
    std::mt19937 rng(12345);
    const int rates[] = {7919, 8000, 11025, 22050, 32000, 44100, 44101, 48000, 96000, 192000};
    for (int iter = 0; iter < 300; iter++) {
        const int ch = 1 + static_cast<int>(rng() % 2);
        const int bits = (rng() % 2) ? 16 : 8;
        const int old_sps = rates[rng() % 10];
        const int new_sps = rates[rng() % 10];
        const int frames = 1 + static_cast<int>(rng() % 300);
        SCOPED_TRACE(testing::Message()
                     << ch << "ch " << bits << "bit " << frames << " frames " << old_sps << "->" << new_sps);
        rznaPulse_PCM p(RZ_MEM_CALLBACKS);
        ASSERT_EQ(p.create(ch, old_sps, bits, frames), rznaOK);
        for (int i = 0; i < p.get_buffer_size(); i++)
            p.get_buffer_writable()[i] = static_cast<uint8_t>(rng());
        const std::vector<uint8_t> src = bytes_of(p);

        ASSERT_TRUE(p.convert_rate(new_sps));
        // The model works in 64 bits. Bytes x new is rounded up by adding old - 1 before dividing,
        // then cut to whole frames. E.g. 3 mono 8-bit frames from 48000 to 44100 give ceil(132300
        // / 48000) = 3 bytes, reading source frames 0, 1 and 2.
        const int64_t f = ch * bits / 8;
        const int64_t b = frames * f;
        const int64_t scaled = (b * new_sps + old_sps - 1) / old_sps; // exact rounding up
        const int64_t n = scaled / f;
        ASSERT_EQ(p.get_body_samples(), n);
        ASSERT_EQ(p.get_sps(), new_sps);
        const std::vector<uint8_t> out = bytes_of(p);
        for (int64_t i = 0; i < n; i++) {
            int64_t j = i * old_sps / new_sps;
            // For a body-only sound the model's source frame stays below the frame count, so no
            // clamping is involved here.
            ASSERT_LT(j, frames);
            ASSERT_EQ(0, std::memcmp(out.data() + i * f, src.data() + j * f, static_cast<size_t>(f)))
                << "frame " << i;
        }
    }
}

// convert must equal convert_channels, then convert_bits, then convert_rate applied to a copy, in
// frame count and byte for byte.
TEST(PcmRate, ConvertIsChannelsThenBitsThenRate) {
    std::mt19937 rng(777);
    const int rates[] = {11025, 22050, 44100, 48000};
    for (int iter = 0; iter < 100; iter++) {
        const int ch = 1 + static_cast<int>(rng() % 2), to_ch = 1 + static_cast<int>(rng() % 2);
        const int bits = (rng() % 2) ? 16 : 8, to_bits = (rng() % 2) ? 16 : 8;
        const int sps = rates[rng() % 4], to_sps = rates[rng() % 4];
        const int frames = 1 + static_cast<int>(rng() % 200);
        SCOPED_TRACE(iter);
        rznaPulse_PCM a(RZ_MEM_CALLBACKS);
        ASSERT_EQ(a.create(ch, sps, bits, frames), rznaOK);
        for (int i = 0; i < a.get_buffer_size(); i++)
            a.get_buffer_writable()[i] = static_cast<uint8_t>(rng());
        rznaPulse_PCM b(RZ_MEM_CALLBACKS);
        ASSERT_TRUE(b.copy_from(&a));

        ASSERT_TRUE(a.convert(to_ch, to_sps, to_bits));
        ASSERT_TRUE(b.convert_channels(to_ch));
        ASSERT_TRUE(b.convert_bits(to_bits));
        ASSERT_TRUE(b.convert_rate(to_sps));
        EXPECT_EQ(a.get_channels(), to_ch);
        EXPECT_EQ(a.get_bps(), to_bits);
        EXPECT_EQ(a.get_sps(), to_sps);
        EXPECT_EQ(a.get_body_samples(), b.get_body_samples());
        EXPECT_EQ(bytes_of(a), bytes_of(b));
    }
}

// ---------------------------------------------------------------------------------------------
// WAV files. The builder writes RIFF straight from the format table: "RIFF", size, "WAVE", then
// chunks of tag, u32 size and body. fmt: u16 tag, u16 channels, u32 rate, u32 bytes per
// second, u16 block align, u16 bits, then (sizes 18 and 40) u16 extra size and extra bytes.

struct Chunk {
    std::string tag;
    std::vector<uint8_t> body;
    int64_t size = -1; // -1: the body's length
};

// Byte rate and block align come from the arguments, e.g. 2 channels, 44100 Hz and 16 bits give
// 176400 and 4. The product is formed in 64 bits so a rate of 2^31 does not overflow first. A size
// of 18 or more adds the extra-size field and size - 18 zero bytes, so 40 is 16 + 2 + 22.
Chunk fmt_chunk(int channels, uint32_t sps, int bits, int fmt_size = 16, int tag = 1) {
    Bytes b;
    b.u16(tag)
        .u16(channels)
        .u32(sps)
        .u32(static_cast<uint32_t>(uint64_t{sps} * channels * bits / 8))
        .u16(channels * bits / 8)
        .u16(bits);
    if (fmt_size >= 18) b.u16(fmt_size - 18);
    if (fmt_size > 18) b.zeros(fmt_size - 18);
    return {"fmt ", b.vec()};
}

// A size other than -1 lets the header claim more or less than the body holds.
Chunk data_chunk(const std::vector<uint8_t>& bytes, int64_t size = -1) {
    return {"data", bytes, size};
}

// Chunks go back to back with no pad byte after odd bodies, then the RIFF size at offset 4 is
// patched to the file length minus 8.
std::vector<uint8_t> riff(const std::vector<Chunk>& chunks) {
    Bytes b;
    b.tag("RIFF").u32(0).tag("WAVE");
    for (const auto& c : chunks) {
        b.tag(c.tag.c_str())
            .u32(static_cast<uint32_t>(c.size < 0 ? static_cast<int64_t>(c.body.size()) : c.size));
        b.raw(c.body);
    }
    b.patch_u32(4, static_cast<uint32_t>(b.size() - 8));
    return b.vec();
}

// The bytes differ between neighbouring positions and between seeds, so a misplaced or shifted
// byte is caught.
std::vector<uint8_t> ramp(size_t n, int seed = 3) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; i++)
        v[i] = static_cast<uint8_t>(i * 7 + seed);
    return v;
}

// Feeds a whole file image through a MemStream and returns read_wav's code.
rznaErrorCode read_bytes(rznaPulse_PCM& p, const std::vector<uint8_t>& file) {
    MemStream s(file);
    return p.read_wav(&s);
}

// The reader must accept fmt sizes 16, 18 and 40 and skip any chunk between fmt and data. That
// includes an odd-sized one with no pad byte and one of size 0. The whole data chunk becomes the
// body, with no head or tail.
TEST(WavRead, AcceptsTheFormatChunkSizesAndChunksBeforeTheData) {
    struct Row {
        const char* name;
        int channels, sps, bits;
        std::vector<Chunk> chunks;
    };
    const auto d8 = ramp(12), d16 = ramp(24);
    const Row rows[] = {
        {"fmt 16, mono 8-bit", 1, 8000, 8, {fmt_chunk(1, 8000, 8, 16), data_chunk(d8)}},
        {"fmt 18, stereo 16-bit", 2, 44100, 16, {fmt_chunk(2, 44100, 16, 18), data_chunk(d16)}},
        {"fmt 40, mono 16-bit", 1, 48000, 16, {fmt_chunk(1, 48000, 16, 40), data_chunk(d16)}},
        {"LIST before data",
         2,
         22050,
         8,
         {fmt_chunk(2, 22050, 8), {"LIST", Bytes().tag("INFOISFT").u32(2).tag("ab").vec()}, data_chunk(d8)}},
        {"odd chunk without pad byte",
         1,
         11025,
         16,
         {fmt_chunk(1, 11025, 16), {"junk", {1, 2, 3}}, data_chunk(d16)}},
        {"fact and an empty chunk",
         2,
         96000,
         16,
         {fmt_chunk(2, 96000, 16), {"fact", Bytes().u32(6).vec()}, {"zero", {}}, data_chunk(d16)}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        rznaPulse_PCM p(RZ_MEM_CALLBACKS);
        ASSERT_EQ(read_bytes(p, riff(r.chunks)), rznaOK);
        EXPECT_EQ(p.get_channels(), r.channels);
        EXPECT_EQ(p.get_sps(), r.sps);
        EXPECT_EQ(p.get_bps(), r.bits);
        EXPECT_EQ(p.get_head_samples(), 0);
        EXPECT_EQ(p.get_tail_samples(), 0);
        const auto& want = r.bits == 8 ? d8 : d16;
        EXPECT_EQ(p.get_body_samples(), static_cast<int>(want.size()) / (r.channels * r.bits / 8));
        EXPECT_EQ(bytes_of(p), want);
    }
}

// fmt must be the first chunk, since anything before it gives rznaERR_PCM_UNKNOWN. The same code
// covers an unsupported tag, channel count, width or rate, including a rate of 2^31 that no int
// holds. Sizes running past the file end fail as a read, rznaERR_DESC_R. A skipped chunk or fmt
// size of 2^31 or more gives rznaERR_FMT_UNKNOWN.
TEST(WavRead, RefusesWhatItCannotHold) {
    struct Row {
        const char* name;
        std::vector<uint8_t> file;
        rznaErrorCode code;
    };
    const auto d = ramp(16);
    auto bad_magic = riff({fmt_chunk(1, 8000, 8), data_chunk(d)});
    // Byte 8 is the first letter of WAVE, and byte 3 the last letter of RIFF.
    bad_magic[8] = 'w';
    auto rifx = riff({fmt_chunk(1, 8000, 8), data_chunk(d)});
    rifx[3] = 'X';
    const Row rows[] = {
        {"JUNK before fmt", riff({{"JUNK", ramp(4)}, fmt_chunk(1, 8000, 8), data_chunk(d)}),
         rznaERR_PCM_UNKNOWN},
        {"float tag 3", riff({fmt_chunk(1, 8000, 16, 18, 3), data_chunk(d)}), rznaERR_PCM_UNKNOWN},
        {"extensible tag", riff({fmt_chunk(2, 8000, 16, 40, 0xFFFE), data_chunk(d)}), rznaERR_PCM_UNKNOWN},
        {"3 channels", riff({fmt_chunk(3, 8000, 16), data_chunk(d)}), rznaERR_PCM_UNKNOWN},
        {"0 channels", riff({fmt_chunk(0, 8000, 16), data_chunk(d)}), rznaERR_PCM_UNKNOWN},
        {"24 bits", riff({fmt_chunk(1, 8000, 24), data_chunk(d)}), rznaERR_PCM_UNKNOWN},
        {"sps 0", riff({fmt_chunk(1, 0, 16), data_chunk(d)}), rznaERR_PCM_UNKNOWN},
        {"sps 2^31", riff({fmt_chunk(1, 0x80000000u, 16), data_chunk(d)}), rznaERR_PCM_UNKNOWN},
        {"not WAVE", bad_magic, rznaERR_PCM_UNKNOWN},
        {"not RIFF", rifx, rznaERR_PCM_UNKNOWN},
        {"data beyond the file", riff({fmt_chunk(1, 8000, 8), data_chunk(d, 17)}), rznaERR_DESC_R},
        {"data of 4 GiB", riff({fmt_chunk(2, 8000, 16), data_chunk(d, 0xFFFFFFFFu)}), rznaERR_DESC_R},
        {"no data chunk", riff({fmt_chunk(1, 8000, 8), {"LIST", ramp(8)}}), rznaERR_DESC_R},
        {"a chunk stepping past the end",
         riff({fmt_chunk(1, 8000, 8), {"LIST", ramp(8), 1000}, data_chunk(d)}), rznaERR_DESC_R},
        {"a chunk size that would step backwards",
         riff({fmt_chunk(1, 8000, 8), {"LIST", ramp(8), 0xFFFFFFF8u}, data_chunk(d)}), rznaERR_FMT_UNKNOWN},
        {"a chunk size of 2^31", riff({fmt_chunk(1, 8000, 8), {"LIST", ramp(8), 0x80000000u}, data_chunk(d)}),
         rznaERR_FMT_UNKNOWN},
        {"a format size that would step backwards",
         riff({{"fmt ", fmt_chunk(1, 8000, 8).body, 0xFFFFFFF8u}, data_chunk(d)}), rznaERR_FMT_UNKNOWN},
        {"empty file", {}, rznaERR_DESC_R},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        rznaPulse_PCM p(RZ_MEM_CALLBACKS);
        // The PCM starts non-empty so every failure code must also release the old samples.
        make(p, 1, 8000, 8, {1, 2, 3});
        MemStream s(r.file);
        EXPECT_EQ(p.read_wav(&s), r.code);
        expect_empty(p);
        // The read counter bounds the chunk walk, so a size that sent the reader back to an
        // earlier chunk would fail here instead of hanging.
        EXPECT_LT(s.reads, 20) << "no walk in circles";
    }
}

TEST(WavRead, KeepsWholeFramesOfAPartialLastFrame) {
    // Stereo 16-bit: 10 bytes are two frames and half a frame.
    const auto d = ramp(10);
    auto file = riff({fmt_chunk(2, 44100, 16), data_chunk(d)});
    rznaPulse_PCM p(RZ_MEM_CALLBACKS);
    MemStream s(file);
    ASSERT_EQ(p.read_wav(&s), rznaOK);
    EXPECT_EQ(p.get_body_samples(), 2);
    EXPECT_EQ(bytes_of(p), std::vector<uint8_t>(d.begin(), d.begin() + 8));
    EXPECT_EQ(s.pos, static_cast<int64_t>(file.size()) - 2) << "the partial frame is not read";
}

// An empty data chunk is a valid file that keeps the format with zero frames and no buffer, just
// as create with 0 frames does.
TEST(WavRead, AnEmptyDataChunkLoadsWithoutBuffer) {
    rznaPulse_PCM p(RZ_MEM_CALLBACKS);
    ASSERT_EQ(read_bytes(p, riff({fmt_chunk(2, 22050, 16), data_chunk({})})), rznaOK);
    EXPECT_EQ(p.get_buffer(), nullptr);
    EXPECT_EQ(p.get_body_samples(), 0);
    EXPECT_EQ(p.get_channels(), 2);
    EXPECT_EQ(p.get_sps(), 22050);
}

// Every strict prefix of a valid file must fail and leave the PCM empty. Each stream operation is
// then failed in turn, and every such failure must come back as rznaERR_DESC_R with the PCM empty.
TEST(WavRead, EveryPrefixAndEveryFaultLeaveAnEmptyPcm) {
    const auto file = riff({fmt_chunk(2, 22050, 16, 18), {"LIST", ramp(5)}, data_chunk(ramp(12))});
    {
        rznaPulse_PCM p(RZ_MEM_CALLBACKS);
        MemStream s(file);
        ASSERT_EQ(p.read_wav(&s), rznaOK);
    }
    for (size_t n = 0; n < file.size(); n++) {
        SCOPED_TRACE(testing::Message() << "prefix " << n);
        rznaPulse_PCM p(RZ_MEM_CALLBACKS);
        EXPECT_NE(read_bytes(p, std::vector<uint8_t>(file.begin(), file.begin() + n)), rznaOK);
        expect_empty(p);
    }
    // Count the calls of a clean read, then fail each one in turn.
    MemStream clean(file);
    rznaPulse_PCM probe(RZ_MEM_CALLBACKS);
    ASSERT_EQ(probe.read_wav(&clean), rznaOK);
    for (int64_t k = 0; k < static_cast<int64_t>(file.size()); k++) {
        SCOPED_TRACE(testing::Message() << "read fails after " << k << " bytes");
        rznaPulse_PCM p(RZ_MEM_CALLBACKS);
        // The PCM starts with a sample so the failure must also release old content.
        make(p, 1, 8000, 8, {1});
        MemStream s(file);
        s.fail_read_after = k;
        EXPECT_EQ(p.read_wav(&s), rznaERR_DESC_R);
        expect_empty(p);
    }
    // The seek and position-query counts from the clean read bound these loops, so each call the
    // reader makes is failed once.
    for (int k = 0; k < clean.seeks; k++) {
        SCOPED_TRACE(testing::Message() << "seek " << k << " fails");
        rznaPulse_PCM p(RZ_MEM_CALLBACKS);
        MemStream s(file);
        s.fail_seek_at = k;
        EXPECT_EQ(p.read_wav(&s), rznaERR_DESC_R);
        expect_empty(p);
    }
    for (int k = 0; k < clean.pos_queries; k++) {
        SCOPED_TRACE(testing::Message() << "position query " << k << " fails");
        rznaPulse_PCM p(RZ_MEM_CALLBACKS);
        MemStream s(file);
        s.fail_pos_at = k;
        EXPECT_EQ(p.read_wav(&s), rznaERR_DESC_R);
        expect_empty(p);
    }
}

TEST(WavWrite, WritesTheFileOfTheFormatTable) {
    struct Row {
        const char* text;
        int channels, bits, frames;
    } rows[] = {
        {nullptr, 2, 16, 10}, {"", 2, 16, 10}, {"rzNoise", 1, 8, 7}, {"ab", 2, 8, 3}, {nullptr, 1, 16, 1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message()
                     << (r.text ? r.text : "(null)") << " " << r.channels << "ch " << r.bits);
        rznaPulse_PCM p(RZ_MEM_CALLBACKS);
        ASSERT_EQ(p.create(r.channels, 22050, r.bits, r.frames), rznaOK);
        const auto data = ramp(static_cast<size_t>(p.get_buffer_size()), 11);
        std::memcpy(p.get_buffer_writable(), data.data(), data.size());
        MemStream s;
        ASSERT_TRUE(p.write_wav(&s, r.text));

        const uint32_t d = static_cast<uint32_t>(data.size());
        const uint32_t t = r.text ? static_cast<uint32_t>(std::strlen(r.text)) : 0;
        Bytes want;
        // The RIFF size is d + 50 without text. The LIST chunk adds an 8-byte header, 12 bytes of
        // INFO, ISFT and the length, and the t text bytes with no terminator or pad, giving d + t
        // + 70. An empty string counts as no text, since t is 0.
        want.tag("RIFF").u32(t ? d + t + 70 : d + 50).tag("WAVE");
        want.tag("fmt ").u32(18).u16(1).u16(r.channels).u32(22050).u32(22050 * r.channels * r.bits / 8);
        want.u16(r.channels * r.bits / 8).u16(r.bits).u16(0);
        if (t) want.tag("LIST").u32(t + 12).tag("INFO").tag("ISFT").u32(t).tag(r.text);
        // The fact chunk holds the frame count, not the byte count.
        want.tag("fact").u32(4).u32(r.frames).tag("data").u32(d).raw(data);
        EXPECT_EQ(s.bytes, want.vec()) << rztest::hex(s.bytes);
        // 2 channels, 16 bits and 10 frames give 40 data bytes plus the 58-byte header.
        if (!t && r.channels == 2 && r.bits == 16 && r.frames == 10) {
            EXPECT_EQ(s.bytes.size(), 98u);
        }
    }
}

// Each format is written with and without a text of odd length, rewound and read back. The reader
// must step over the unpadded LIST chunk and return the same format and samples.
TEST(WavWrite, RoundTripsThroughTheReader) {
    for (int channels : {1, 2}) {
        for (int bits : {8, 16}) {
            SCOPED_TRACE(testing::Message() << channels << "ch " << bits << "bit");
            for (const char* text : {static_cast<const char*>(nullptr), "odd"}) {
                rznaPulse_PCM p(RZ_MEM_CALLBACKS);
                ASSERT_EQ(p.create(channels, 48000, bits, 33), rznaOK);
                const auto data = ramp(static_cast<size_t>(p.get_buffer_size()), channels + bits);
                std::memcpy(p.get_buffer_writable(), data.data(), data.size());
                MemStream s;
                ASSERT_TRUE(p.write_wav(&s, text));
                s.rewind();
                rznaPulse_PCM q(RZ_MEM_CALLBACKS);
                ASSERT_EQ(q.read_wav(&s), rznaOK);
                EXPECT_EQ(q.get_channels(), channels);
                EXPECT_EQ(q.get_bps(), bits);
                EXPECT_EQ(q.get_sps(), 48000);
                EXPECT_EQ(bytes_of(q), data);
            }
        }
    }
}

TEST(WavWrite, AFailingOrShortWriteAnswersFalse) {
    rznaPulse_PCM p(RZ_MEM_CALLBACKS);
    ASSERT_EQ(p.create(2, 44100, 16, 4), rznaOK);
    MemStream full;
    ASSERT_TRUE(p.write_wav(&full, "text"));
    // k runs up to the full file's length. A stream that fails, or writes short, at any of those
    // points must make write_wav return false.
    for (int64_t k = 0; k < static_cast<int64_t>(full.bytes.size()); k++) {
        for (bool short_write : {false, true}) {
            MemStream s;
            s.fail_write_after = k;
            s.short_write = short_write;
            EXPECT_FALSE(p.write_wav(&s, "text")) << k << (short_write ? " short" : "");
        }
    }
    // An empty PCM is refused before anything is written.
    rznaPulse_PCM empty(RZ_MEM_CALLBACKS);
    MemStream s;
    EXPECT_FALSE(empty.write_wav(&s, nullptr));
    EXPECT_TRUE(s.bytes.empty());
}

// ---------------------------------------------------------------------------------------------
// Against sox: files it writes read as its raw dumps, and files we write pass soxi.

class WavSox : public ::testing::Test {
  protected:
    // Each test gets a directory of its own and stops at once if sox cannot run.
    void SetUp() override {
        char tmpl[] = "/tmp/rz_wavsox_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        ASSERT_EQ(std::system("sox --version >/dev/null 2>&1"), 0)
            << "sox is missing (tools/setup.sh installs it)";
    }
    // The error_code overload keeps cleanup from throwing if removal fails.
    void TearDown() override {
        std::error_code ec;
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }
    std::string path(const std::string& name) const { return dir + "/" + name; }
    // Returns the shell status with stderr dropped; 0 means the command succeeded.
    static int run(const std::string& cmd) { return std::system((cmd + " 2>/dev/null").c_str()); }
    // A file that cannot be opened reads as an empty vector.
    static std::vector<uint8_t> slurp(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    static void spill(const std::string& p, const std::vector<uint8_t>& bytes) {
        std::ofstream out(p, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // The sample encoding words sox wants for our two widths.
    static std::string enc(int bits) {
        return bits == 8 ? "-e unsigned-integer -b 8" : "-e signed-integer -b 16";
    }
    // Returns soxi's answer for one flag with trailing newlines and spaces removed, or an empty
    // string if the pipe cannot open.
    std::string soxi(const std::string& flag, const std::string& file) const {
        std::string out;
        FILE* f = popen(("soxi " + flag + " " + file + " 2>/dev/null").c_str(), "r");
        if (!f) return out;
        char buf[128];
        while (std::fgets(buf, sizeof buf, f))
            out += buf;
        pclose(f);
        while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
            out.pop_back();
        return out;
    }
    std::string dir;
};

// sox synthesizes 20 ms of two sines in each format, with -D so no dither is added, then dumps the
// same file as raw samples in our encoding. The body read_wav loads must equal that dump byte for
// byte.
TEST_F(WavSox, FilesSoxWritesReadAsItsRawDump) {
    int n = 0;
    for (int rate : {11025, 22050, 44100, 48000}) {
        for (int channels : {1, 2}) {
            for (int bits : {8, 16}) {
                SCOPED_TRACE(testing::Message() << rate << "Hz " << channels << "ch " << bits << "bit");
                const std::string wav = path("s" + std::to_string(n) + ".wav");
                const std::string raw = path("s" + std::to_string(n++) + ".raw");
                ASSERT_EQ(run("sox -D -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) +
                              " " + enc(bits) + " " + wav + " synth 0.02 sine 440 sine 1234 vol 0.9"),
                          0);
                ASSERT_EQ(run("sox -D " + wav + " -t raw " + enc(bits) + " " + raw), 0);
                rznaPulse_PCM p(RZ_MEM_CALLBACKS);
                ASSERT_EQ(read_bytes(p, slurp(wav)), rznaOK);
                EXPECT_EQ(p.get_sps(), rate);
                EXPECT_EQ(p.get_channels(), channels);
                EXPECT_EQ(p.get_bps(), bits);
                const auto want = slurp(raw);
                ASSERT_FALSE(want.empty());
                EXPECT_EQ(bytes_of(p), want);
            }
        }
    }
}

// Random frame counts and samples are written by write_wav. soxi must report the same rate,
// channels and bits, with -s matching the frame count. sox's raw dump must also equal our buffer.
TEST_F(WavSox, FilesWeWritePassSoxi) {
    std::mt19937 rng(99);
    int n = 0;
    for (int rate : {11025, 22050, 44100, 48000}) {
        for (int channels : {1, 2}) {
            for (int bits : {8, 16}) {
                SCOPED_TRACE(testing::Message() << rate << "Hz " << channels << "ch " << bits << "bit");
                const int frames = 100 + static_cast<int>(rng() % 400);
                rznaPulse_PCM p(RZ_MEM_CALLBACKS);
                ASSERT_EQ(p.create(channels, rate, bits, frames), rznaOK);
                for (int i = 0; i < p.get_buffer_size(); i++)
                    p.get_buffer_writable()[i] = static_cast<uint8_t>(rng());
                MemStream s;
                ASSERT_TRUE(p.write_wav(&s, nullptr));
                const std::string wav = path("o" + std::to_string(n) + ".wav");
                const std::string raw = path("o" + std::to_string(n++) + ".raw");
                spill(wav, s.bytes);
                EXPECT_EQ(soxi("-r", wav), std::to_string(rate));
                EXPECT_EQ(soxi("-c", wav), std::to_string(channels));
                EXPECT_EQ(soxi("-b", wav), std::to_string(bits));
                EXPECT_EQ(soxi("-s", wav), std::to_string(frames));
                ASSERT_EQ(run("sox -D " + wav + " -t raw " + enc(bits) + " " + raw), 0);
                EXPECT_EQ(slurp(raw), bytes_of(p));
            }
        }
    }
}

// Formats sox can write but the PCM cannot hold must give rznaERR_PCM_UNKNOWN and leave the PCM
// empty.
TEST_F(WavSox, ThreeChannelAndFloatFilesAreRefused) {
    struct Row {
        const char* name;
        const char* args;
    } rows[] = {
        {"3 channels", "-c 3 -e signed-integer -b 16"},
        {"float", "-c 1 -e floating-point -b 32"},
        {"24 bits", "-c 2 -e signed-integer -b 24"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // Two characters of the args string, the channel digit and one from the encoding word,
        // give each row its own file name.
        const std::string wav = path(std::string("r") + r.args[3] + r.args[12] + ".wav");
        ASSERT_EQ(run(std::string("sox -D -n -r 22050 ") + r.args + " " + wav + " synth 0.01 sine 440"), 0);
        rznaPulse_PCM p(RZ_MEM_CALLBACKS);
        EXPECT_EQ(read_bytes(p, slurp(wav)), rznaERR_PCM_UNKNOWN);
        expect_empty(p);
    }
}

} // namespace
