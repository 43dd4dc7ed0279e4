/*
 * Exercises rznaPulse_Noise, a layered noise design that reads and writes an "RZNOISE-" byte
 * format through stream callbacks and can also clamp, compare, copy and allocate designs in
 * memory. The header, envelope and osc helpers build byte fixtures field by field, in the order
 * the reader consumes them. read_bytes and write_bytes wrap a MemStream around read_rznoise and
 * write_rznoise. fill_design builds the same kind of design directly, so the file, limit, compare
 * and copy tests can check one against the other. Each test starts from fresh(), a design holding
 * the in-memory callbacks and no layers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "bytes.h"
#include "engine/pulse_noise.h"
#include "memstream.h"

using rztest::Bytes;
using rztest::MemStream;

namespace {

// A quiet NaN and positive infinity. They drive the oscillator clamps and show that compare treats
// NaN as unequal to itself.
constexpr float k_nan_value = std::numeric_limits<float>::quiet_NaN();
constexpr float k_noise_inf = std::numeric_limits<float>::infinity();

// Fixture files straight from the format table.
Bytes header(uint32_t sample_num, uint32_t count, uint32_t version = 20120418) {
    // The layout is the eight-byte tag, a 32-bit version, sample_num as a varint, then the layer
    // count as one byte. With a one-byte sample_num the first layer therefore starts at offset 14.
    // With a three-byte one such as 30000, the count sits at offset 15.
    Bytes b;
    b.tag("RZNOISE-").u32(version).varint(sample_num).u8(count);
    return b;
}

// Five unsigned fields in file order. freq10, volume10 and offset10 are the tenths the format
// stores, so 4400 reads back as 440.0, and a negative value is passed as its 32-bit pattern.
struct OscBytes {
    uint32_t type, reverse, freq10, volume10, offset10;
};

// Writes one oscillator as five unsigned varints in the order type, reverse, freq, volume, offset.
// It returns b so calls can chain.
Bytes& osc(Bytes& b, const OscBytes& o) {
    return b.varint(o.type).varint(o.reverse).varint(o.freq10).varint(o.volume10).varint(o.offset10);
}

// An envelope is its point count as an unsigned varint, followed by each point's x and y as signed
// varints. An empty vector writes only the count 0.
Bytes& envelope(Bytes& b, std::vector<rznaPoint> pts) {
    b.varint(static_cast<uint32_t>(pts.size()));
    for (auto p : pts)
        b.varint_i(p.x).varint_i(p.y);
    return b;
}

// A named fixture whose bytes the writer must reproduce exactly after reading them.
struct FileCase {
    const char* what;
    Bytes bytes;
};

// The flags seen here are 0x04 for the envelope, 0x08 for one signed pan byte, and 0x10, 0x20 and
// 0x40 for the main, freq and volume oscillators, which follow in that order. 0x7C sets all five.
// Every layer here sets only the flags the writer sets again, since the round-trip test compares
// bytes.
std::vector<FileCase> canonical_files() {
    std::vector<FileCase> v;
    // The smallest file: a header with count 0 and nothing after it.
    v.push_back({"no layers", header(44100, 0)});

    {
        Bytes b = header(44100, 1);
        v.push_back({"envelope-only layer", envelope(b.varint(0x04), {{0, 100}})});
    }

    {
        Bytes b = header(22050, 1);
        envelope(b.varint(0x7C), {{0, 100}, {50, 40}, {200, 0}});
        // Pan byte 0xF6, which the reader takes as -10.
        b.u8(0xF6);
        osc(b, {1, 0, 4400, 1000, 0});
        osc(b, {8, 1, 55, 2000, 1000});
        // 441000 tenths is 44100, the top of the frequency range fix_oscillator clamps to.
        osc(b, {16, 0, 441000, 5, 999});
        v.push_back({"every part of a layer", b});
    }
    {
        // 480000 is the highest sample_num fix_limits keeps, and four layers is the most the
        // reader accepts.
        Bytes b = header(480000, 4);
        // A zero-point envelope still carries flag 0x04, which the writer always sets.
        envelope(b.varint(0x04 | 0x10), {});
        osc(b, {4, 1, 1, 1, 1});
        envelope(b.varint(0x04 | 0x08 | 0x40), {{10000, 0}});
        b.u8(100);
        osc(b, {7, 0, 0, 0, 0});
        envelope(b.varint(0x04 | 0x20), {{1, 1}, {2, 2}});
        osc(b, {15, 0, 123456, 1999, 1});
        envelope(b.varint(0x04 | 0x08), {{0, 0}, {0, 0}, {0, 0}});
        b.u8(0x9C); // -100
        v.push_back({"four layers", b});
    }
    {
        // Values outside the designer's limits are stored as 32-bit patterns and kept.
        Bytes b = header(0xFFFFFFFFu, 1);
        // x -5 and y 1000 lie outside the 0..10000 and 0..100 ranges that fix_limits enforces.
        // Reading and writing leave them unchanged.
        envelope(b.varint(0x04 | 0x10), {{-5, 1000}, {20000, -1}});
        osc(b, {2, 1, static_cast<uint32_t>(-50), 4000000, static_cast<uint32_t>(-1)});
        v.push_back({"negative length and values beyond the limits", b});
    }
    return v;
}

rznaPulse_Noise fresh() {
    return rznaPulse_Noise(RZ_MEM_CALLBACKS);
}

// Reads from a MemStream over the given bytes and returns the reader's code unchanged, so callers
// can check rznaOK or a specific refusal.
rznaErrorCode read_bytes(rznaPulse_Noise& n, const std::vector<uint8_t>& bytes) {
    MemStream s(bytes);
    return n.read_rznoise(&s);
}

// A failed write marks the test failed but still returns whatever bytes the stream holds.
std::vector<uint8_t> write_bytes(const rznaPulse_Noise& n) {
    MemStream s;
    EXPECT_TRUE(n.write_rznoise(&s, nullptr));
    return s.bytes;
}

// A design with every field set, for the limit, compare and copy tables.
void fill_design(rznaPulse_Noise& n, std::vector<int> point_counts) {
    // ASSERT_TRUE inside this void helper leaves only the helper, so the caller still goes on.
    // Values depend on the layer index i, so a layer written in another position is detected. For
    // example, layer 1 gets pan -5, points (11,90), (21,70), (31,50) and a main freq of 441.5.
    ASSERT_TRUE(n.allocate(static_cast<int>(point_counts.size()), 0));
    n.set_sample_num(30000);
    for (int i = 0; i < n.get_unit_num(); i++) {
        rznaNoiseUnit* u = n.get_unit(i);
        ASSERT_TRUE(rznaPulse_Noise::allocate_envelope(u, point_counts[i]));
        u->enabled = 1;
        for (int e = 0; e < u->envelope_num; e++)
            u->envelope_points[e] = {10 * (e + 1) + i, 90 - 20 * e};
        u->pan = 10 * i - 15;
        u->main = {rznaNOISE_SINE + i, 440.5f + i, 100.0f, 25.0f, 0};
        u->freq = {rznaNOISE_TRIANGLE, 3.0f, 50.0f + i, 0.0f, 1};
        u->volume = {rznaNOISE_RANDOM2, 12.5f, 10.0f, 50.0f + i, 0};
    }
}

// ---------------------------------------------------------------------------------------------
// The file

TEST(NoiseDesignFile, CanonicalFilesReadAndWriteBackByteForByte) {
    // The counter starts at 7 to show that write_rznoise adds the number of bytes written rather
    // than overwriting it.
    for (const auto& c : canonical_files()) {
        SCOPED_TRACE(c.what);
        rznaPulse_Noise n = fresh();
        ASSERT_EQ(read_bytes(n, c.bytes), rznaOK);
        MemStream out;
        int counter = 7;
        ASSERT_TRUE(n.write_rznoise(&out, &counter));
        EXPECT_EQ(out.bytes, c.bytes.vec()) << rztest::hex(out.bytes) << "\n" << rztest::hex(c.bytes);
        EXPECT_EQ(counter, 7 + static_cast<int>(c.bytes.size()));
        EXPECT_EQ(out.pos, static_cast<int64_t>(out.bytes.size())) << "the writer ends at the end";
    }
}

TEST(NoiseDesignFile, ReadsEveryFieldOfALayer) {
    rznaPulse_Noise n = fresh();
    // Index 2 is "every part of a layer". Its 22050 samples give 0.5 seconds, so get_seconds
    // divides by 44100.
    ASSERT_EQ(read_bytes(n, canonical_files()[2].bytes), rznaOK);
    EXPECT_EQ(n.get_sample_num(), 22050);
    EXPECT_FLOAT_EQ(n.get_seconds(), 0.5f);
    ASSERT_EQ(n.get_unit_num(), 1);
    const rznaNoiseUnit* u = n.get_unit(0);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->enabled, 1);
    ASSERT_EQ(u->envelope_num, 3);
    EXPECT_EQ(u->envelope_points[1].x, 50);
    EXPECT_EQ(u->envelope_points[1].y, 40);
    EXPECT_EQ(u->pan, -10) << "pan byte 0xF6 is signed";
    EXPECT_EQ(u->main.type, 1);
    EXPECT_EQ(u->main.freq, 440.0f);
    EXPECT_EQ(u->main.volume, 100.0f);
    EXPECT_EQ(u->freq.type, 8);
    EXPECT_EQ(u->freq.reverse, 1);
    // Each stored integer is divided by ten, so freq10 55 reads as 5.5 and offset10 1000 as 100.0.
    EXPECT_EQ(u->freq.freq, 5.5f);
    EXPECT_EQ(u->freq.offset, 100.0f);
    EXPECT_EQ(u->volume.freq, 44100.0f);
    EXPECT_EQ(u->volume.offset, 999 / 10.0f);
    // Indices outside 0..unit_num-1 answer null.
    EXPECT_EQ(n.get_unit(1), nullptr);
    EXPECT_EQ(n.get_unit(-1), nullptr);
}

TEST(NoiseDesignFile, PartsWithoutTheirFlagStayZero) {
    rznaPulse_Noise n = fresh();
    // Flags 0x00 are accepted. A layer with no parts still counts, reads as enabled, and has zero
    // fields and no point array.
    ASSERT_EQ(read_bytes(n, header(5, 1).varint(0x00)), rznaOK);
    const rznaNoiseUnit* u = n.get_unit(0);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->enabled, 1);
    EXPECT_EQ(u->envelope_num, 0);
    EXPECT_EQ(u->envelope_points, nullptr);
    EXPECT_EQ(u->pan, 0);
    EXPECT_EQ(u->main.type, 0);
    EXPECT_EQ(u->freq.freq, 0.0f);
    EXPECT_EQ(u->volume.volume, 0.0f);
}

TEST(NoiseDesignFile, AnyNonZeroReverseReadsAsOne) {
    // Flags 0x10 without 0x04, so the main oscillator follows the flags directly and its reverse
    // field is 5.
    Bytes b = header(5, 1).varint(0x10);
    osc(b, {3, 5, 10, 10, 10});
    rznaPulse_Noise n = fresh();
    ASSERT_EQ(read_bytes(n, b), rznaOK);
    EXPECT_EQ(n.get_unit(0)->main.reverse, 1);
    // The writer always adds 0x04 and a point count. The output therefore holds flags at 14, count
    // 0 at 15, type at 16 and reverse at 17.
    EXPECT_EQ(write_bytes(n)[17], 1) << "written back as 1 (after flags, point count, type)";
}

TEST(NoiseDesignFile, OlderVersionsRead) {
    rznaPulse_Noise n = fresh();
    // The version check is an upper bound only: an older date and 0 both load.
    EXPECT_EQ(read_bytes(n, header(5, 0, 20120417)), rznaOK);
    EXPECT_EQ(read_bytes(n, header(5, 0, 0)), rznaOK);
}

struct RefusalCase {
    const char* what;
    Bytes bytes;
    rznaErrorCode code;
};

// Each case carries the code the reader answers. The test runs them over a design that already has
// layers.
std::vector<RefusalCase> refusals() {
    std::vector<RefusalCase> v;
    Bytes wrong_magic;
    wrong_magic.tag("RZNOISE_").u32(20120418).varint(5).u8(0);
    v.push_back({"wrong magic", wrong_magic, rznaERR_INV_CODE});
    v.push_back({"newer version", header(5, 0, 20120419), rznaERR_FMT_NEW});
    // A version with the top bit set is refused as newer rather than taken as an old one.
    v.push_back({"version with the top bit set", header(5, 0, 0x80000000u), rznaERR_FMT_NEW});
    // Five layers is a format error, while counts of 0x80 and above give the separate invalid-data
    // code.
    v.push_back({"five layers", header(5, 5), rznaERR_FMT_UNKNOWN});
    v.push_back({"layer count 0x81", header(5, 0x81), rznaERR_INV_DATA});
    v.push_back({"layer count 0x80", header(5, 0x80), rznaERR_INV_DATA});
    // Any flag bit outside 0x04..0x40 refuses the layer, all-ones included.
    for (uint32_t flag : {0x80u, 0x01u, 0x02u, 0x100u, 0xFFFFFFFFu})
        v.push_back({"flag outside the format", header(5, 1).varint(flag), rznaERR_FMT_UNKNOWN});
    {
        Bytes b = header(5, 1);
        // Three points is the most an envelope may hold.
        v.push_back({"four envelope points", envelope(b.varint(0x04), {{0, 0}, {0, 0}, {0, 0}, {0, 0}}),
                     rznaERR_FMT_UNKNOWN});
    }
    v.push_back(
        {"negative envelope count", header(5, 1).varint(0x04).varint(0xFFFFFFFFu), rznaERR_FMT_UNKNOWN});
    // Each oscillator position accepts types 0 to 16 only. 17 and -1 fail the same way as main,
    // freq and volume.
    for (uint32_t flag : {0x10u, 0x20u, 0x40u}) {
        Bytes b = header(5, 1).varint(flag);
        osc(b, {17, 0, 0, 0, 0});
        v.push_back({"type 17", b, rznaERR_FMT_UNKNOWN});
        Bytes neg = header(5, 1).varint(flag);
        osc(neg, {0xFFFFFFFFu, 0, 0, 0, 0});
        v.push_back({"type -1", neg, rznaERR_FMT_UNKNOWN});
    }
    // The second layer is the bad one: the first must be released too.
    {
        Bytes b = header(5, 2);
        // The first layer is well formed and the second has flag 0x80.
        envelope(b.varint(0x04), {{1, 2}}).varint(0x80);
        v.push_back({"bad second layer", b, rznaERR_FMT_UNKNOWN});
    }
    return v;
}

TEST(NoiseDesignFile, RefusalsLeaveAnEmptyDesign) {
    for (const auto& c : refusals()) {
        SCOPED_TRACE(c.what);
        rznaPulse_Noise n = fresh();
        fill_design(n, {2, 1});
        EXPECT_EQ(read_bytes(n, c.bytes), c.code);
        // After any refusal the design has no layers: neither the two fill_design made nor any
        // read before the failure.
        EXPECT_EQ(n.get_unit_num(), 0);
        EXPECT_EQ(n.get_unit(0), nullptr);
    }
}

TEST(NoiseDesignFile, EveryTruncationIsAReadFailure) {
    for (const auto& c : canonical_files()) {
        // Every prefix shorter than the whole file, the empty one included, must fail with the
        // read code and leave no layers.
        for (size_t cut = 0; cut < c.bytes.size(); cut++) {
            std::vector<uint8_t> part(c.bytes.vec().begin(), c.bytes.vec().begin() + static_cast<long>(cut));
            rznaPulse_Noise n = fresh();
            ASSERT_EQ(read_bytes(n, part), rznaERR_DESC_R) << c.what << " cut at " << cut;
            ASSERT_EQ(n.get_unit_num(), 0);
        }
    }
}

TEST(NoiseDesignFile, NullStreamIsAReadFailure) {
    rznaPulse_Noise n = fresh();
    EXPECT_EQ(n.read_rznoise(nullptr), rznaERR_DESC_R);
    EXPECT_FALSE(n.write_rznoise(nullptr, nullptr));
}

TEST(NoiseDesignFile, OnlyEnabledLayersAreWritten) {
    rznaPulse_Noise n = fresh();
    // Layers 1 and 3 are disabled, so only layers 0 and 2 are written and the count byte reads 2.
    fill_design(n, {1, 2, 3, 0});
    n.get_unit(1)->enabled = 0;
    n.get_unit(3)->enabled = 0;
    const std::vector<uint8_t> bytes = write_bytes(n);
    ASSERT_GT(bytes.size(), 15u);
    EXPECT_EQ(bytes[12 + 3], 2) << "layer count (sample_num 30000 takes three varint bytes)";

    rznaPulse_Noise back = fresh();
    ASSERT_EQ(read_bytes(back, bytes), rznaOK);
    ASSERT_EQ(back.get_unit_num(), 2);
    // Layer 2 of n becomes layer 1 of the file. The expectation is therefore built from two
    // layers, and its second takes layer 2's fields and three points.
    rznaPulse_Noise expect = fresh();
    fill_design(expect, {1, 3});
    expect.get_unit(1)->pan = n.get_unit(2)->pan;
    expect.get_unit(1)->main = n.get_unit(2)->main;
    expect.get_unit(1)->freq = n.get_unit(2)->freq;
    expect.get_unit(1)->volume = n.get_unit(2)->volume;
    for (int e = 0; e < 3; e++)
        expect.get_unit(1)->envelope_points[e] = n.get_unit(2)->envelope_points[e];
    // 440.5 + 2 travels as tenths.
    EXPECT_EQ(back.get_unit(1)->main.freq, 442.5f);
    // The other fields are exact multiples of a tenth, such as volume.freq 12.5 as 125, so the
    // read-back design compares equal.
    EXPECT_EQ(back.compare(&expect), 0);
}

TEST(NoiseDesignFile, QuietLayerWritesItsFlagsAndEnvelopeOnly) {
    rznaPulse_Noise n = fresh();
    // allocate(1, 1) gives one zeroed, disabled layer with a single point.
    ASSERT_TRUE(n.allocate(1, 1));
    n.set_sample_num(100);
    rznaNoiseUnit* u = n.get_unit(0);
    u->enabled = 1;
    u->envelope_points[0] = {0, 100};
    // Parameters of oscillators that are off are not stored.
    u->main.freq = 300.0f;
    u->volume.reverse = 1;
    Bytes expect = header(100, 1);
    // Pan 0 and oscillator types of 0 leave flags 0x08 to 0x40 clear. Only 0x04 and the one point
    // follow the header, so the freq and reverse set above never reach the bytes.
    EXPECT_EQ(write_bytes(n), envelope(expect.varint(0x04), {{0, 100}}).vec());
}

TEST(NoiseDesignFile, FrequenciesTravelInTruncatedTenths) {
    struct Row {
        float freq;
        std::vector<uint8_t> tenths;
        float back;
    } rows[] = {
        {440.05f, {0xB0, 0x22}, 440.0f},
        {0.09f, {0x00}, 0.0f},
        {44100.0f, {0xA8, 0xF5, 0x1A}, 44100.0f},
        {-0.5f, {0xFB, 0xFF, 0xFF, 0xFF, 0x0F}, -0.5f},
    };
    // Frequencies are cut, not rounded, to tenths. 440.05 becomes 4400 and reads back as 440.0,
    // 0.09 becomes 0, and -0.5 keeps its sign.
    for (const auto& r : rows) {
        rznaPulse_Noise n = fresh();
        ASSERT_TRUE(n.allocate(1, 0));
        n.get_unit(0)->enabled = 1;
        n.get_unit(0)->main = {rznaNOISE_SAW, r.freq, 0.0f, 0.0f, 0};
        // The expected bytes are flags 0x14 and point count 0, then the main oscillator as type 2,
        // reverse 0, the tenths under test, volume 0 and offset 0.
        Bytes expect = header(0, 1).varint(0x14).varint(0).varint(2).varint(0);
        expect.raw(r.tenths).varint(0).varint(0);
        const std::vector<uint8_t> bytes = write_bytes(n);
        EXPECT_EQ(bytes, expect.vec()) << r.freq;
        rznaPulse_Noise back = fresh();
        ASSERT_EQ(read_bytes(back, bytes), rznaOK);
        EXPECT_EQ(back.get_unit(0)->main.freq, r.back) << r.freq;
    }
}

TEST(NoiseDesignFile, WriterRefusesWhatTheReaderWouldRefuse) {
    struct Row {
        const char* what;
        std::vector<int> points;
        int disable;
        bool ok;
    } rows[] = {
        {"five enabled layers", {1, 1, 1, 1, 1}, -1, false},
        {"five layers, one disabled", {1, 1, 1, 1, 1}, 2, true},
        {"four points in an enabled layer", {4}, -1, false},
        {"four points in a disabled layer", {1, 4}, 1, true},
        {"three points", {3, 3, 3, 3}, -1, true},
    };
    // The writer checks the reader's limits before writing. More than four enabled layers, or an
    // enabled layer with over three points, is refused. Disabled layers are skipped and not
    // counted.
    for (const auto& r : rows) {
        rznaPulse_Noise n = fresh();
        fill_design(n, r.points);
        if (r.disable >= 0) n.get_unit(r.disable)->enabled = 0;
        MemStream s;
        int counter = 3;
        EXPECT_EQ(n.write_rznoise(&s, &counter), r.ok) << r.what;
        // A refused write leaves the stream empty and the counter at its starting 3, so the checks
        // run before any byte goes out.
        if (!r.ok) {
            EXPECT_TRUE(s.bytes.empty()) << r.what;
            EXPECT_EQ(counter, 3) << r.what;
        }
    }
}

TEST(NoiseDesignFile, FailedWritesAndSeeksAnswerFalse) {
    rznaPulse_Noise n = fresh();
    fill_design(n, {3, 0, 2});
    const std::vector<uint8_t> whole = write_bytes(n);
    // For every byte budget shorter than the full output, with short_write off and on,
    // write_rznoise must answer false.
    for (size_t budget = 0; budget < whole.size(); budget++) {
        for (bool shorten : {false, true}) {
            MemStream s;
            s.fail_write_after = static_cast<int64_t>(budget);
            s.short_write = shorten;
            EXPECT_FALSE(n.write_rznoise(&s, nullptr)) << "budget " << budget;
        }
    }
    // Failing either of the first two seeks answers false and leaves the counter at 0. A failure
    // armed for a third seek never fires.
    for (int seek = 0; seek < 2; seek++) {
        MemStream s;
        s.fail_seek_at = seek;
        int counter = 0;
        EXPECT_FALSE(n.write_rznoise(&s, &counter)) << "seek " << seek;
        EXPECT_EQ(counter, 0);
    }
    MemStream ok;
    ok.fail_seek_at = 2;
    EXPECT_TRUE(n.write_rznoise(&ok, nullptr)) << "the writer seeks twice";
    EXPECT_EQ(ok.bytes, whole);
}

TEST(NoiseDesignFile, WritesAfterWhatTheStreamAlreadyHolds) {
    rznaPulse_Noise n = fresh();
    fill_design(n, {1, 2});
    const std::vector<uint8_t> alone = write_bytes(n);
    MemStream s;
    // The stream already holds three bytes with its position at the end. The design goes after
    // them, and the counter adds only the design's own bytes.
    s.bytes = {1, 2, 3};
    s.pos = 3;
    int counter = 3;
    ASSERT_TRUE(n.write_rznoise(&s, &counter));
    EXPECT_EQ(counter, 3 + static_cast<int>(alone.size()));
    Bytes expect;
    expect.u8(1).u8(2).u8(3).raw(alone);
    EXPECT_EQ(s.bytes, expect.vec());
}

// ---------------------------------------------------------------------------------------------
// Limits, comparison, copies

TEST(NoiseDesignLimits, ClampsEnabledLayersOnly) {
    rznaPulse_Noise n = fresh();
    fill_design(n, {3, 1});
    n.set_sample_num(500000);
    rznaNoiseUnit* u = n.get_unit(0);
    u->envelope_points[0] = {-1, 101};
    u->envelope_points[1] = {20000, -5};
    u->envelope_points[2] = {10000, 100};
    u->pan = 150;
    u->main = {17, -5.0f, 250.0f, 100.5f, 1};
    u->freq = {-1, 44100.5f, 200.0f, 0.0f, 0};
    u->volume = {16, 44100.0f, -0.0f, 100.0f, 0};
    rznaNoiseUnit* off = n.get_unit(1);
    off->enabled = 0;
    off->envelope_points[0] = {-1, 500};
    off->pan = -300;
    off->main = {99, -1.0f, 900.0f, k_nan_value, 0};

    // fix_limits touches enabled layers only. It caps sample_num at 480000, envelope x to
    // 0..10000, y to 0..100 and pan at 100, and passes each oscillator through fix_oscillator.
    // Point order stays as it is, so (-1, 101) becomes (0, 100) in place.
    n.fix_limits();
    EXPECT_EQ(n.get_sample_num(), 480000);
    EXPECT_EQ(u->envelope_points[0].x, 0);
    EXPECT_EQ(u->envelope_points[0].y, 100);
    EXPECT_EQ(u->envelope_points[1].x, 10000);
    EXPECT_EQ(u->envelope_points[1].y, 0);
    EXPECT_EQ(u->envelope_points[2].x, 10000);
    EXPECT_EQ(u->pan, 100);
    // Type 17 is out of range and becomes 0, while type 16 below stays. Freq -5 clamps to 0 and
    // offset 100.5 to 100.
    EXPECT_EQ(u->main.type, 0);
    EXPECT_EQ(u->main.freq, 0.0f);
    EXPECT_EQ(u->main.volume, 200.0f);
    EXPECT_EQ(u->main.offset, 100.0f);
    EXPECT_EQ(u->main.reverse, 1);
    EXPECT_EQ(u->freq.type, 0);
    // Type -1 becomes 0, and 44100.5 clamps to 44100.
    EXPECT_EQ(u->freq.freq, 44100.0f);
    EXPECT_EQ(u->freq.volume, 200.0f);
    EXPECT_EQ(u->volume.type, 16);
    EXPECT_FALSE(std::signbit(u->volume.volume)) << "-0 becomes 0";

    // The disabled layer keeps its out-of-range values, NaN volume included.
    EXPECT_EQ(off->envelope_points[0].y, 500);
    EXPECT_EQ(off->pan, -300);
    EXPECT_EQ(off->main.type, 99);
    EXPECT_EQ(off->main.volume, 900.0f);

    n.set_sample_num(-7);
    n.fix_limits();
    EXPECT_EQ(n.get_sample_num(), -7) << "no lower limit";
}

TEST(NoiseDesignLimits, OscillatorFieldsThatAreNotNumbersBecomeInRange) {
    struct Row {
        float in, max, out;
    } rows[] = {
        {k_nan_value, 44100.0f, 0.0f},  {k_noise_inf, 44100.0f, 44100.0f},
        {-k_noise_inf, 44100.0f, 0.0f}, {k_nan_value, 200.0f, 0.0f},
        {k_noise_inf, 200.0f, 200.0f},  {-k_noise_inf, 200.0f, 0.0f},
        {k_nan_value, 100.0f, 0.0f},    {k_noise_inf, 100.0f, 100.0f},
        {-k_noise_inf, 100.0f, 0.0f},   {1e-30f, 100.0f, 1e-30f},
        {99.9f, 100.0f, 99.9f},
    };
    // Each row picks the field by its limit: 44100 for freq, 200 for volume, 100 for offset. NaN
    // and -infinity become 0, +infinity becomes the limit, and in-range values such as 1e-30 pass
    // unchanged.
    for (const auto& r : rows) {
        rznaNoiseOscillator o{rznaNOISE_SINE, 1.0f, 1.0f, 1.0f, 0};
        float* field = r.max == 44100.0f ? &o.freq : (r.max == 200.0f ? &o.volume : &o.offset);
        *field = r.in;
        rznaPulse_Noise::fix_oscillator(&o);
        EXPECT_EQ(*field, r.out) << r.in << " limit " << r.max;
    }
}

TEST(NoiseDesignCompare, AnyFieldOrPointMakesADifference) {
    using Edit = void (*)(rznaPulse_Noise&);
    struct Row {
        const char* what;
        Edit edit;
    } rows[] = {
        {"sample_num", [](rznaPulse_Noise& n) { n.set_sample_num(n.get_sample_num() + 1); }},
        {"layer count",
         [](rznaPulse_Noise& n) {
             ASSERT_TRUE(n.allocate(1, 0));
             n.set_sample_num(30000);
         }},
        {"enabled", [](rznaPulse_Noise& n) { n.get_unit(1)->enabled = 0; }},
        {"point count", [](rznaPulse_Noise& n) { rznaPulse_Noise::allocate_envelope(n.get_unit(0), 2); }},
        {"envelope x only", [](rznaPulse_Noise& n) { n.get_unit(0)->envelope_points[2].x++; }},
        {"envelope y only", [](rznaPulse_Noise& n) { n.get_unit(1)->envelope_points[0].y--; }},
        {"pan", [](rznaPulse_Noise& n) { n.get_unit(1)->pan = 0; }},
        {"main type", [](rznaPulse_Noise& n) { n.get_unit(0)->main.type = 2; }},
        {"main freq", [](rznaPulse_Noise& n) { n.get_unit(0)->main.freq += 0.25f; }},
        {"freq volume", [](rznaPulse_Noise& n) { n.get_unit(1)->freq.volume = 0.0f; }},
        {"freq reverse", [](rznaPulse_Noise& n) { n.get_unit(0)->freq.reverse = 0; }},
        {"volume offset", [](rznaPulse_Noise& n) { n.get_unit(1)->volume.offset = 1.0f; }},
        {"not a number", [](rznaPulse_Noise& n) { n.get_unit(1)->volume.freq = k_nan_value; }},
    };
    // Two designs from the same fill_design compare equal. Each single edit must then make compare
    // answer 1 from both sides. The "layer count" edit replaces b with one zeroed layer.
    for (const auto& r : rows) {
        rznaPulse_Noise a = fresh(), b = fresh();
        fill_design(a, {3, 1});
        fill_design(b, {3, 1});
        ASSERT_EQ(a.compare(&b), 0);
        r.edit(b);
        EXPECT_EQ(a.compare(&b), 1) << r.what;
        EXPECT_EQ(b.compare(&a), 1) << r.what;
    }
}

// compare answers -1 for null, 0 for equal and 1 otherwise. Floats compare by value, so a NaN
// offset makes a design unequal to itself, while two empty designs are equal.
TEST(NoiseDesignCompare, NullIsMinusOneAndNaNNeverEqualsItself) {
    rznaPulse_Noise a = fresh();
    fill_design(a, {1});
    EXPECT_EQ(a.compare(nullptr), -1);
    EXPECT_EQ(a.compare(&a), 0);
    a.get_unit(0)->main.offset = k_nan_value;
    EXPECT_EQ(a.compare(&a), 1);
    rznaPulse_Noise empty1 = fresh(), empty2 = fresh();
    EXPECT_EQ(empty1.compare(&empty2), 0);
}

TEST(NoiseDesignCopy, CopiesEveryLayerWithItsOwnPoints) {
    rznaPulse_Noise src = fresh();
    // Layer 1 is disabled and layer 2 has no points. copy_from keeps both, unlike the writer.
    fill_design(src, {3, 2, 0});
    src.get_unit(1)->enabled = 0;
    // With null callbacks, the check on get_read below shows that copy_from takes the source's.
    rznaPulse_Noise dst(nullptr, nullptr, nullptr, nullptr);
    fill_design(dst, {1});
    ASSERT_TRUE(dst.copy_from(&src));
    EXPECT_EQ(dst.compare(&src), 0);
    ASSERT_EQ(dst.get_unit_num(), 3);
    EXPECT_EQ(dst.get_unit(0)->envelope_num, 3);
    EXPECT_EQ(dst.get_unit(1)->envelope_num, 2);
    EXPECT_EQ(dst.get_unit(2)->envelope_num, 0);
    // Points go into a new array, so later edits to the source do not reach the copy.
    EXPECT_NE(dst.get_unit(0)->envelope_points, src.get_unit(0)->envelope_points);
    EXPECT_EQ(dst.get_read(), src.get_read()) << "takes the source's callbacks";
    src.get_unit(0)->envelope_points[0].y = 3;
    EXPECT_EQ(dst.compare(&src), 1) << "the copy does not share points";
}

TEST(NoiseDesignCopy, EdgeSources) {
    rznaPulse_Noise a = fresh();
    fill_design(a, {3, 2});
    rznaPulse_Noise before = fresh();
    ASSERT_TRUE(before.copy_from(&a));

    // Copying onto itself answers true and changes nothing, checked against a copy taken first.
    EXPECT_TRUE(a.copy_from(&a)) << "self-copy";
    EXPECT_EQ(a.compare(&before), 0);

    EXPECT_FALSE(a.copy_from(nullptr));
    EXPECT_EQ(a.compare(&before), 0);

    rznaPulse_Noise empty = fresh();
    empty.set_sample_num(123);
    // An empty source empties the target and gives it the source's sample_num.
    EXPECT_TRUE(a.copy_from(&empty));
    EXPECT_EQ(a.get_unit_num(), 0);
    EXPECT_EQ(a.get_sample_num(), 123);
}

TEST(NoiseDesignAllocate, MakesZeroedLayersAndRefusesNegativeCounts) {
    rznaPulse_Noise n = fresh();
    fill_design(n, {1, 1});
    // A negative layer or point count is refused before anything is released.
    EXPECT_FALSE(n.allocate(-1, 0));
    EXPECT_FALSE(n.allocate(1, -1));
    EXPECT_EQ(n.get_unit_num(), 2) << "a refused allocation keeps the design";

    // allocate drops the old layers and makes four zeroed, disabled ones with three zero points
    // each, keeping sample_num.
    ASSERT_TRUE(n.allocate(4, 3));
    EXPECT_EQ(n.get_sample_num(), 30000) << "sample_num stays";
    for (int i = 0; i < 4; i++) {
        const rznaNoiseUnit* u = n.get_unit(i);
        EXPECT_EQ(u->enabled, 0);
        ASSERT_EQ(u->envelope_num, 3);
        for (int e = 0; e < 3; e++)
            EXPECT_EQ(u->envelope_points[e].x | u->envelope_points[e].y, 0);
        EXPECT_EQ(u->main.type | u->freq.type | u->volume.type | u->pan, 0);
    }
    n.release();
    EXPECT_EQ(n.get_unit_num(), 0);
    EXPECT_EQ(n.get_unit(0), nullptr);
}

} // namespace
