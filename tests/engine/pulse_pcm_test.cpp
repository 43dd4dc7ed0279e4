#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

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
    if (!b) return out;
    if (p.get_bps() == 8) {
        for (int i = 0; i < n; i++) out.push_back(b[i]);
    } else {
        for (int i = 0; i + 1 < n; i += 2) out.push_back(static_cast<int16_t>(b[i] | (b[i + 1] << 8)));
    }
    return out;
}

std::vector<uint8_t> bytes_of(const rznaPulse_PCM& p) {
    if (!p.get_buffer()) return {};
    return std::vector<uint8_t>(p.get_buffer(), p.get_buffer() + p.get_buffer_size());
}

// A PCM holding the given samples (interleaved).
void make(rznaPulse_PCM& p, int channels, int sps, int bits, const std::vector<int>& s) {
    ASSERT_EQ(s.size() % channels, 0u);
    ASSERT_EQ(p.create(channels, sps, bits, static_cast<int>(s.size() / channels)), rznaOK);
    uint8_t* b = p.get_buffer_writable();
    for (size_t i = 0; i < s.size(); i++) {
        if (bits == 8) {
            b[i] = static_cast<uint8_t>(s[i]);
        } else {
            b[2 * i] = static_cast<uint8_t>(s[i]);
            b[2 * i + 1] = static_cast<uint8_t>(static_cast<unsigned>(s[i]) >> 8);
        }
    }
}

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
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.channels << "ch " << r.sps << "Hz " << r.bits << "bit " << r.frames);
        rznaPulse_PCM p(RZ_MEM_CALLBACKS);
        make(p, 1, 11025, 16, {5, 6, 7}); // previous content is released either way
        ASSERT_EQ(p.create(r.channels, r.sps, r.bits, r.frames), r.code);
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
    } rows[] = {{44100, 44100, 1.0f}, {220, 44100, 220.0f / 44100.0f}, {11025, 22050, 0.5f}, {1, 48000, 1.0f / 48000}};
    for (const auto& r : rows) {
        rznaPulse_PCM p(RZ_MEM_CALLBACKS);
        ASSERT_EQ(p.create(1, r.sps, 8, r.frames), rznaOK);
        EXPECT_EQ(p.get_seconds(), r.seconds) << r.frames << "/" << r.sps;
    }
    // The woice's loop rule compares with 0.005 s in single precision.
    rznaPulse_PCM a(RZ_MEM_CALLBACKS), b(RZ_MEM_CALLBACKS);
    ASSERT_EQ(a.create(1, 44100, 16, 220), rznaOK);
    ASSERT_EQ(b.create(1, 44100, 16, 221), rznaOK);
    EXPECT_LT(a.get_seconds(), 0.005f);
    EXPECT_GE(b.get_seconds(), 0.005f);
}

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
        {"16-bit extremes average without overflow", 2, 16, {32767, 32767, -32768, -32768, 32767, -32768}, 1,
         {32767, -32768, 0}},
        {"8-bit stereo to mono rounds down", 2, 8, {255, 0, 1, 2, 255, 255}, 1, {127, 1, 255}},
        {"8-bit mono to stereo doubles", 1, 8, {0, 128, 255}, 2, {0, 0, 128, 128, 255, 255}},
        {"16-bit mono to stereo doubles", 1, 16, {-32768, 1, 32767}, 2, {-32768, -32768, 1, 1, 32767, 32767}},
        {"equal count is kept", 2, 16, {7, -7}, 2, {7, -7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rznaPulse_PCM p(RZ_MEM_CALLBACKS);
        make(p, c.from_channels, 22050, c.bits, c.in);
        ASSERT_TRUE(p.convert_channels(c.to_channels));
        EXPECT_EQ(p.get_channels(), c.to_channels);
        EXPECT_EQ(p.get_bps(), c.bits);
        EXPECT_EQ(p.get_sps(), 22050);
        EXPECT_EQ(p.get_body_samples(), static_cast<int>(c.in.size()) / c.from_channels);
        EXPECT_EQ(samples_of(p), c.out);
    }
}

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
        ASSERT_TRUE(p.convert_bits(24 - r.from_bits));
        EXPECT_EQ(p.get_bps(), 24 - r.from_bits);
        EXPECT_EQ(samples_of(p), r.out);
    }
}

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

TEST(PcmConvert, RateCasesOfTheFormat) {
    // Ten mono frames up to double rate: frame i copies source frame i / 2, and back again.
    rznaPulse_PCM p(RZ_MEM_CALLBACKS);
    std::vector<int> ten = {0, 100, 200, 300, 400, 500, 600, 700, 800, 900};
    make(p, 1, 22050, 16, ten);
    ASSERT_TRUE(p.convert_rate(44100));
    ASSERT_EQ(p.get_body_samples(), 20);
    std::vector<int> doubled;
    for (int i = 0; i < 20; i++) doubled.push_back(ten[i / 2]);
    EXPECT_EQ(samples_of(p), doubled);
    ASSERT_TRUE(p.convert_rate(22050));
    EXPECT_EQ(samples_of(p), ten);

    // One stereo 16-bit frame to 48000 Hz: 4 bytes scale up to 5, still 1 frame.
    rznaPulse_PCM one(RZ_MEM_CALLBACKS);
    make(one, 2, 44100, 16, {-5, 6});
    ASSERT_TRUE(one.convert_rate(48000));
    EXPECT_EQ(one.get_body_samples(), 1);
    EXPECT_EQ(one.get_sps(), 48000);
    EXPECT_EQ(samples_of(one), (std::vector<int>{-5, 6}));

    // Down to fewer bytes than a frame: no frames and no buffer.
    rznaPulse_PCM tiny(RZ_MEM_CALLBACKS);
    make(tiny, 2, 44100, 16, {1, 1});
    ASSERT_TRUE(tiny.convert_rate(11025));
    EXPECT_EQ(tiny.get_body_samples(), 0);
    EXPECT_EQ(tiny.get_buffer(), nullptr);
}

TEST(PcmConvert, RateResultTooLargeLeavesThePcmEmpty) {
    rznaPulse_PCM p(RZ_MEM_CALLBACKS);
    ASSERT_EQ(p.create(2, 1, 16, 1000), rznaOK);
    EXPECT_FALSE(p.convert_rate(INT_MAX));
    expect_empty(p);
}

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
    ASSERT_TRUE(p.write_wav(&s, nullptr));
    EXPECT_EQ(s.bytes.size(), 58u + 40u);
}

TEST(PcmConvert, RateClampsTheSourceIndexToTheLastFrame) {
    // Each part rounds its bytes up on its own, so three one-frame parts at a third of the rate
    // still give three frames; frames 1 and 2 would read source frames 3 and 6.
    rznaPulse_PCM p(RZ_MEM_CALLBACKS);
    make(p, 1, 3, 8, {10, 20, 30});
    ASSERT_TRUE(p.set_parts(1, 1, 1));
    ASSERT_TRUE(p.convert_rate(1));
    EXPECT_EQ(p.get_head_samples(), 1);
    EXPECT_EQ(p.get_body_samples(), 1);
    EXPECT_EQ(p.get_tail_samples(), 1);
    EXPECT_EQ(samples_of(p), (std::vector<int>{10, 30, 30}));
}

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

TEST(PcmConvert, CopyRangeChecksItsBounds) {
    struct Row {
        int start, end;
        bool ok;
    } rows[] = {
        {0, 10, true},     {3, 7, true},      {5, 5, true},         {10, 10, true}, {-1, 3, false},
        {4, 3, false},     {0, 11, false},    {11, 11, false},      {INT_MIN, INT_MAX, false},
        {9, INT_MIN, false},
    };
    std::vector<int> src;
    for (int i = 0; i < 20; i++) src.push_back(i * 1000 - 9000);
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.start << ".." << r.end);
        rznaPulse_PCM p(RZ_MEM_CALLBACKS);
        make(p, 2, 48000, 16, src);
        rznaPulse_PCM d(RZ_MEM_CALLBACKS);
        make(d, 1, 8000, 8, {1, 2});
        ASSERT_EQ(p.copy_range_to(&d, r.start, r.end), r.ok);
        if (!r.ok) {
            EXPECT_EQ(samples_of(d), (std::vector<int>{1, 2})) << "destination untouched";
            continue;
        }
        EXPECT_EQ(d.get_channels(), 2);
        EXPECT_EQ(d.get_sps(), 48000);
        EXPECT_EQ(d.get_bps(), 16);
        EXPECT_EQ(d.get_body_samples(), r.end - r.start);
        EXPECT_EQ(samples_of(d), std::vector<int>(src.begin() + 2 * r.start, src.begin() + 2 * r.end));
        EXPECT_EQ(samples_of(p), src) << "source untouched";
    }
}

TEST(PcmConvert, CopyRangeFromAnEmptySourceReleasesTheDestination) {
    rznaPulse_PCM empty(RZ_MEM_CALLBACKS);
    rznaPulse_PCM d(RZ_MEM_CALLBACKS);
    make(d, 1, 8000, 8, {1, 2});
    EXPECT_TRUE(empty.copy_range_to(&d, 0, 1));
    expect_empty(d);
    EXPECT_FALSE(empty.copy_range_to(nullptr, 0, 0));
}

TEST(PcmConvert, CopyRangeOntoItselfCutsTheRange) {
    rznaPulse_PCM p(RZ_MEM_CALLBACKS);
    make(p, 1, 44100, 8, {1, 2, 3, 4, 5});
    ASSERT_TRUE(p.copy_range_to(&p, 1, 4));
    EXPECT_EQ(samples_of(p), (std::vector<int>{2, 3, 4}));
}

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
    std::mt19937 rng(12345);
    const int rates[] = {7919, 8000, 11025, 22050, 32000, 44100, 44101, 48000, 96000, 192000};
    for (int iter = 0; iter < 300; iter++) {
        const int ch = 1 + static_cast<int>(rng() % 2);
        const int bits = (rng() % 2) ? 16 : 8;
        const int old_sps = rates[rng() % 10];
        const int new_sps = rates[rng() % 10];
        const int frames = 1 + static_cast<int>(rng() % 300);
        SCOPED_TRACE(testing::Message() << ch << "ch " << bits << "bit " << frames << " frames " << old_sps << "->"
                                        << new_sps);
        rznaPulse_PCM p(RZ_MEM_CALLBACKS);
        ASSERT_EQ(p.create(ch, old_sps, bits, frames), rznaOK);
        for (int i = 0; i < p.get_buffer_size(); i++) p.get_buffer_writable()[i] = static_cast<uint8_t>(rng());
        const std::vector<uint8_t> src = bytes_of(p);

        ASSERT_TRUE(p.convert_rate(new_sps));
        const int64_t f = ch * bits / 8;
        const int64_t b = frames * f;
        const int64_t scaled = (b * new_sps + old_sps - 1) / old_sps; // exact rounding up
        const int64_t n = scaled / f;
        ASSERT_EQ(p.get_body_samples(), n);
        ASSERT_EQ(p.get_sps(), new_sps);
        const std::vector<uint8_t> out = bytes_of(p);
        for (int64_t i = 0; i < n; i++) {
            int64_t j = i * old_sps / new_sps;
            ASSERT_LT(j, frames);
            ASSERT_EQ(0, std::memcmp(out.data() + i * f, src.data() + j * f, static_cast<size_t>(f))) << "frame " << i;
        }
    }
}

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
        for (int i = 0; i < a.get_buffer_size(); i++) a.get_buffer_writable()[i] = static_cast<uint8_t>(rng());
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

} // namespace
