/*
 * Checks reading and writing of woices in the voice file format and in four chunk bodies: PCM,
 * voice, noise and Ogg Vorbis. Builders emit bytes field by field from the format layout, so
 * writer output can be compared byte for byte. Readers are fed canonical, malformed and truncated
 * images through a MemStream, or through a temporary FILE that may be sparse. Budget tests set
 * prepare, work or count limits on a woice before a read, then check the error code and that a
 * refused read stops right behind the head it could judge. Failure injection on MemStream makes
 * every write and seek of each writer fail in turn.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "bytes.h"
#include "engine/numeric.h"
#include "engine/pulse_noise.h"
#include "engine/pulse_oggv.h"
#include "engine/pulse_pcm.h"
#include "engine/woice.h"
#include "memstream.h"
#include "sparse_file.h"
#include "ogg_encoder.h"

using rztest::Bytes;
using rztest::file_pos;
using rztest::file_read;
using rztest::file_seek;
using rztest::file_write;
using rztest::MemStream;

namespace {

using Points = std::vector<rznaPoint>;

// A fresh woice of type NONE with no voices, reading and writing through the memory-stream
// callbacks.
std::unique_ptr<rznaWoice> make_woice() {
    return std::make_unique<rznaWoice>(RZ_MEM_CALLBACKS);
}

// ---------------------------------------------------------------------------------------------
// Voice files straight from the format table.

Bytes file_head(uint32_t voice_count, uint32_t x3x_key = 0, uint32_t reserved1 = 0, uint32_t reserved2 = 0,
                const char* magic = "RZVOICE-", uint32_t version = 20060111) {
    // The voice file head: 8-byte tag, u32 version, a u32 size left at 0 for sized to fill at
    // offset 12, then four varints from offset 16.
    Bytes b;
    b.tag(magic).u32(version).u32(0);
    // The x3x key is the first varint, at byte 16, followed by the two reserved fields the reader
    // requires to be 0 and the voice count.
    b.varint(x3x_key).varint(reserved1).varint(reserved2).varint(voice_count);
    return b;
}

Bytes& fields(Bytes& b, int32_t key, int32_t volume, int32_t pan, float tuning, uint32_t voice_flags,
              uint32_t data_flags) {
    // Key, volume and pan are signed varints; tuning is sent as its float bit pattern in an
    // unsigned varint, then the voice flags and data flags.
    return b.varint_i(key)
        .varint_i(volume)
        .varint_i(pan)
        .varint(rzna_float_bits(tuning))
        .varint(voice_flags)
        .varint(data_flags);
}

Bytes& coordinate(Bytes& b, uint32_t reso, const Points& pts) {
    // Coordinate wave: type 0, point count, resolution, then each point as two single bytes
    // holding the low 8 bits of x and y.
    b.varint(0).varint(static_cast<uint32_t>(pts.size())).varint(reso);
    for (auto p : pts)
        b.u8(static_cast<uint32_t>(p.x)).u8(static_cast<uint32_t>(p.y));
    return b;
}

Bytes& overtone(Bytes& b, const Points& pts) {
    // Overtone wave: type 1, point count, then each point as two signed varints, so values beyond
    // a byte survive.
    b.varint(1).varint(static_cast<uint32_t>(pts.size()));
    for (auto p : pts)
        b.varint_i(p.x).varint_i(p.y);
    return b;
}

Bytes& envelope(Bytes& b, uint32_t fps, const Points& head, rznaPoint tail) {
    // Envelope: fps, head count, a body count of 0 and a tail count of 1, the only body and tail
    // counts the reader takes, then the head points and the one tail point.
    b.varint(fps).varint(static_cast<uint32_t>(head.size())).varint(0).varint(1);
    for (auto p : head)
        b.varint_i(p.x).varint_i(p.y);
    return b.varint_i(tail.x).varint_i(tail.y);
}

// The size field holds the bytes behind it.
Bytes sized(Bytes b) {
    // Offset 12 gets the byte count after the 16-byte start: 8 tag + 4 version + 4 size.
    b.patch_u32(12, static_cast<uint32_t>(b.size() - 16));
    return b;
}

Bytes three_point_voice() {
    Bytes b = file_head(1);
    // Data flag 1 marks a wave block; voice flag SMOOTH is carried through unchanged.
    fields(b, 0x4500, 128, 64, 1.0f, rznaVOICE_FLAG_SMOOTH, rznaDATA_FLAG_WAVE);
    coordinate(b, 256, {{0, 0}, {128, 100}, {255, -100}});
    return sized(b);
}

Bytes two_voices(uint32_t x3x_key = 0) {
    Bytes b = file_head(2, x3x_key);
    // Voice flags 7 and data flags 3 (wave and envelope) are accepted; 8 and 4 are refused by the
    // reader.
    fields(b, 0x4500, 100, 30, 1.25f, 7, 3);
    coordinate(b, 400, {{0, -128}, {10, 127}, {200, 0}, {255, 5}});
    // The envelope follows the wave block because data flag 2 is set as well as 1.
    envelope(b, 1000, {{0, 0}, {10, 128}, {500, 64}}, {300, 0});
    fields(b, -256, 0, 128, -0.5f, 0, 1);
    // Overtone y 1000000 exceeds a byte, which only the varint form of overtone points can carry.
    overtone(b, {{1, 128}, {2, -64}, {31, 1000000}});
    return sized(b);
}

Bytes three_voices() {
    Bytes b = file_head(3);
    fields(b, 0x6000, 128, 0, 2.0f, 1, 3);
    // An empty coordinate wave with resolution 1 still writes its full block.
    coordinate(b, 1, {});
    envelope(b, 44100, {}, {0, 0});
    // Extreme key and volume, pan −1 and tuning 0 check that these fields are stored without range
    // checks.
    fields(b, INT32_MIN, INT32_MAX, -1, 0.0f, 2, 3);
    overtone(b, {});
    // fps 0xFFFFFFFF reads back as −1, and the tail point holds the most negative and most
    // positive 32-bit values.
    envelope(b, 0xFFFFFFFFu, {{-1, -1}}, {INT32_MIN, INT32_MAX});
    // Data flags 2 only: an envelope with no wave block before it.
    fields(b, 0, 64, 64, 1.0f, 4, 2);
    envelope(b, 100, {{1, 2}, {3, 4}}, {5, 6});
    return sized(b);
}

// A noise design file in its canonical form (one enabled layer, every part present).
Bytes noise_file() {
    Bytes b;
    // Built field by field in the form the noise writer reproduces exactly; the first varint,
    // 22050, reads back as the sample count.
    b.tag("RZNOISE-").u32(20120418).varint(22050).u8(1);
    b.varint(0x7C).varint(2).varint(0).varint(100).varint(50).varint(0);
    b.u8(0xF6);
    b.varint(1).varint(0).varint(4400).varint(1000).varint(0);
    b.varint(8).varint(1).varint(55).varint(2000).varint(500);
    b.varint(3).varint(0).varint(10).varint(5).varint(999);
    return b;
}

std::vector<uint8_t> ogg_file() {
    // Encoded once and kept in a static: 1500 frames, 2 channels, 22050 Hz. Each call returns a
    // copy.
    static const std::vector<uint8_t> ogg = rztest::ogg_encode(rztest::ogg_tones(1500, 2, 22050), 2, 22050);
    return ogg;
}

// ---------------------------------------------------------------------------------------------
// Chunk bodies straight from their tables (the stream stands behind the tag).

Bytes pcm_body(uint32_t channels, uint32_t bits, uint32_t sps, const std::vector<uint8_t>& data,
               uint32_t flags = 1, uint32_t key = 0x4500, float tuning = 1.0f) {
    Bytes b;
    // The PCM chunk size is the data plus 24 header bytes behind the size field.
    b.u32(static_cast<uint32_t>(data.size()) + 24)
        .u16(0)
        .u16(key)
        .u32(flags)
        .u16(channels)
        .u16(bits)
        .u32(sps);
    // The data size field sits at offset 24, which the malformed and sparse tests patch. With it
    // the head is 28 bytes.
    b.f32(tuning).u32(static_cast<uint32_t>(data.size())).raw(data);
    return b;
}

Bytes voice_body(const Bytes& file, float tuning = 0.0f, uint32_t check = 0) {
    Bytes b;
    // Voice chunk: size, u16 0, the u16 field the reader requires to be 0, tuning, u32 0, then a
    // whole voice file.
    b.u32(static_cast<uint32_t>(file.size()) + 12).u16(0).u16(check).f32(tuning).u32(0).raw(file);
    return b;
}

Bytes noise_body(const Bytes& file, int32_t last = 1, uint32_t flags = 2, uint32_t key = 0x4500,
                 float tuning = 1.0f) {
    Bytes b;
    // Noise chunk: size, u16 0, u16 key, flags, tuning, then an i32 that must be 0 or 1 (2 and −1
    // are refused), then the noise file.
    b.u32(static_cast<uint32_t>(file.size()) + 16).u16(0).u16(key).u32(flags).f32(tuning).i32(last).raw(file);
    return b;
}

Bytes oggv_body(const std::vector<uint8_t>& ogg, uint32_t flags = 3, uint32_t key = 0x4800,
                float tuning = 1.0f, int32_t channels = 2, int32_t sps = 22050, int32_t frames = 1500) {
    Bytes b;
    // The first 16 bytes of the Ogg chunk are the common head: size, u16 0, u16 key, flags and
    // tuning.
    b.u32(static_cast<uint32_t>(ogg.size()) + 28).u16(0).u16(key).u32(flags).f32(tuning);
    // The Ogg part's channels, sps and frames come next, with the data size at offset 28, so 32
    // bytes precede the Ogg data.
    b.i32(channels).i32(sps).i32(frames).i32(static_cast<int32_t>(ogg.size())).raw(ogg);
    return b;
}

using Reader = rznaErrorCode (rznaWoice::*)(void*);
using Writer = bool (rznaWoice::*)(void*) const;

// One chunk type under test: its reader, its writer, the woice type it must produce and a body the
// writer reproduces byte for byte.
struct IoChunk {
    const char* what;
    Reader read;
    Writer write;
    int type;
    Bytes body;
};

// Each body is canonical: reading it and writing back gives the same bytes. The list covers both
// PCM widths, empty data, one- and three-voice files, noise and Ogg.
std::vector<IoChunk> canonical_chunks() {
    return {
        {"pcm 8-bit mono", &rznaWoice::read_mate_pcm, &rznaWoice::write_mate_pcm, rznaWOICE_PCM,
         pcm_body(1, 8, 11025, std::vector<uint8_t>(100, 0x81), 5, 0x3C00, 0.75f)},
        {"pcm 16-bit stereo", &rznaWoice::read_mate_pcm, &rznaWoice::write_mate_pcm, rznaWOICE_PCM,
         pcm_body(2, 16, 48000, {1, 2, 3, 4, 5, 6, 7, 8}, 0, 0xFFFF, -2.0f)},
        {"pcm of no data", &rznaWoice::read_mate_pcm, &rznaWoice::write_mate_pcm, rznaWOICE_PCM,
         pcm_body(1, 16, 8000, {})},
        {"voice of one voice", &rznaWoice::read_mate_voice, &rznaWoice::write_mate_voice, rznaWOICE_VOICE,
         voice_body(three_point_voice())},
        {"voice of three voices", &rznaWoice::read_mate_voice, &rznaWoice::write_mate_voice, rznaWOICE_VOICE,
         voice_body(three_voices())},
        {"noise", &rznaWoice::read_mate_noise, &rznaWoice::write_mate_noise, rznaWOICE_NOISE,
         noise_body(noise_file(), 1, 7, 0x1234, 0.5f)},
        {"oggv", &rznaWoice::read_mate_oggv, &rznaWoice::write_mate_oggv, rznaWOICE_OGGV,
         oggv_body(ogg_file())},
    };
}

// A woice read from a byte vector with a reader that must succeed.
std::unique_ptr<rznaWoice> read_ok(Reader read, const std::vector<uint8_t>& bytes) {
    // The reader is called through the member pointer; a failure is reported, and the woice is
    // returned in whatever state the read left it.
    auto w = make_woice();
    MemStream s(bytes);
    EXPECT_EQ(((*w).*read)(&s), rznaOK);
    return w;
}

std::vector<uint8_t> written(const rznaWoice& w, Writer write) {
    // Writes the woice to a fresh MemStream and returns all bytes it holds.
    MemStream s;
    EXPECT_TRUE((w.*write)(&s));
    return s.bytes;
}

// ---------------------------------------------------------------------------------------------
// Voice file

TEST(VoiceFile, TheThreePointVoiceIsWrittenExactlyAsTheTableSays) {
    // Builds the voice by hand instead of reading it, so the writer is checked against the builder
    // with no reader involved.
    auto w = make_woice();
    ASSERT_TRUE(w->allocate(1));
    rznaVoiceUnit* v = w->get_voice_writable(0);
    v->wave_points = rzna_new_array<rznaPoint>(3);
    v->wave_points[0] = {0, 0};
    v->wave_points[1] = {128, 100};
    v->wave_points[2] = {255, -100};
    v->wave_num = 3;
    v->wave_reso = 256;
    MemStream s;
    int n = 0;
    // n receives the number of bytes written, which must equal the stream's length.
    ASSERT_TRUE(w->write_rzvoice(&s, &n));
    EXPECT_EQ(s.bytes, three_point_voice().vec()) << rztest::hex(s.bytes);
    EXPECT_EQ(n, static_cast<int>(s.bytes.size()));
    EXPECT_EQ(s.pos, static_cast<int64_t>(s.bytes.size())) << "the stream is left at the end";

    // The written bytes are read back and every point checked, closing the round trip.
    auto back = read_ok(&rznaWoice::read_rzvoice, s.bytes);
    EXPECT_EQ(back->get_type(), rznaWOICE_VOICE);
    ASSERT_EQ(back->get_voice_num(), 1);
    const rznaVoiceUnit* r = back->get_voice(0);
    ASSERT_EQ(r->wave_num, 3);
    EXPECT_EQ(r->wave_reso, 256);
    EXPECT_EQ(r->wave_points[1].x, 128);
    EXPECT_EQ(r->wave_points[1].y, 100);
    EXPECT_EQ(r->wave_points[2].x, 255);
    EXPECT_EQ(r->wave_points[2].y, -100);
}

TEST(VoiceFile, CoordinatesTravelAsTheirLowEightBits) {
    struct Case {
        rznaPoint in;
        uint8_t bx, by;
        rznaPoint out;
    } cases[] = {
        {{0, 200}, 0, 200, {0, -56}},
        {{300, -129}, 44, 127, {44, 127}},
        {{-1, 127}, 255, 127, {255, 127}},
        {{255, -128}, 255, 128, {255, -128}},
    };
    for (const Case& c : cases) {
        // x × 1000 + y tells the cases apart in the trace.
        SCOPED_TRACE(c.in.x * 1000 + c.in.y);
        auto w = make_woice();
        ASSERT_TRUE(w->allocate(1));
        rznaVoiceUnit* v = w->get_voice_writable(0);
        v->wave_points = rzna_new_array<rznaPoint>(1);
        v->wave_points[0] = c.in;
        v->wave_num = 1;
        MemStream s;
        ASSERT_TRUE(w->write_rzvoice(&s, nullptr));
        ASSERT_GE(s.bytes.size(), 2u);
        // The single point is the last two bytes of the file, behind the coordinate block's count
        // and resolution.
        EXPECT_EQ(s.bytes[s.bytes.size() - 2], c.bx);
        EXPECT_EQ(s.bytes[s.bytes.size() - 1], c.by);
        auto back = read_ok(&rznaWoice::read_rzvoice, s.bytes);
        EXPECT_EQ(back->get_voice(0)->wave_points[0].x, c.out.x);
        EXPECT_EQ(back->get_voice(0)->wave_points[0].y, c.out.y);
    }
}

TEST(VoiceFile, WritesTheOldKeyAsZeroAndTheSizeOfWhatFollows) {
    // A nonzero x3x key is read into the woice.
    auto w = read_ok(&rznaWoice::read_rzvoice, two_voices(0x4600).vec());
    EXPECT_EQ(w->get_x3x_basic_key(), 0x4600);
    MemStream s;
    int n = 0;
    ASSERT_TRUE(w->write_rzvoice(&s, &n));
    ASSERT_GT(s.bytes.size(), 17u);
    // The writer always puts 0 at the x3x key's place, whatever the woice holds.
    EXPECT_EQ(s.bytes[16], 0) << "x3x key";
    const uint32_t size = s.bytes[12] | (s.bytes[13] << 8) | (s.bytes[14] << 16) | (s.bytes[15] << 24);
    EXPECT_EQ(size, s.bytes.size() - 16);
    EXPECT_EQ(n, static_cast<int>(s.bytes.size()));
    // So writing a file with key 0x4600 gives the same bytes as the file with key 0.
    EXPECT_EQ(s.bytes, two_voices(0).vec());
}

TEST(VoiceFile, CanonicalFilesReadAndWriteBackByteForByte) {
    struct Case {
        const char* what;
        Bytes file;
        int voices;
    } cases[] = {
        {"one coordinate voice", three_point_voice(), 1},
        {"coordinate with envelope, overtone", two_voices(), 2},
        {"empty waves, extreme fields, envelope only", three_voices(), 3},
        {"no voices", sized(file_head(0)), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each canonical file, including one with no voices, comes back byte for byte after a read
        // and a write.
        auto w = read_ok(&rznaWoice::read_rzvoice, c.file.vec());
        EXPECT_EQ(w->get_type(), rznaWOICE_VOICE);
        EXPECT_EQ(w->get_voice_num(), c.voices);
        MemStream out;
        ASSERT_TRUE(w->write_rzvoice(&out, nullptr));
        EXPECT_EQ(out.bytes, c.file.vec());
    }
}

TEST(VoiceFile, ReadsEveryFieldOfEachVoice) {
    auto w = read_ok(&rznaWoice::read_rzvoice, three_voices().vec());
    ASSERT_EQ(w->get_voice_num(), 3);
    const rznaVoiceUnit* a = w->get_voice(0);
    EXPECT_EQ(a->basic_key, 0x6000);
    EXPECT_EQ(a->pan, 0);
    EXPECT_EQ(a->tuning, 2.0f);
    EXPECT_EQ(a->voice_flags, 1u);
    EXPECT_EQ(a->wave_type, rznaWAVE_COORDINATE);
    // An empty coordinate wave reads as 0 points with its resolution kept.
    EXPECT_EQ(a->wave_num, 0);
    EXPECT_EQ(a->wave_reso, 1);
    EXPECT_EQ(a->envelope_fps, 44100);
    EXPECT_EQ(a->envelope_head_num, 0);
    // The one tail point counts as the envelope's tail, with no head points.
    EXPECT_EQ(a->envelope_tail_num, 1);

    const rznaVoiceUnit* b = w->get_voice(1);
    EXPECT_EQ(b->basic_key, INT32_MIN);
    EXPECT_EQ(b->volume, INT32_MAX);
    EXPECT_EQ(b->pan, -1);
    EXPECT_EQ(b->wave_type, rznaWAVE_OVERTONE);
    EXPECT_EQ(b->envelope_fps, -1);
    ASSERT_EQ(b->envelope_head_num, 1);
    EXPECT_EQ(b->envelope_points[0].x, -1);
    // The tail is stored right after the head points, so with one head point it is
    // envelope_points[1].
    EXPECT_EQ(b->envelope_points[1].x, INT32_MIN);
    EXPECT_EQ(b->envelope_points[1].y, INT32_MAX);

    const rznaVoiceUnit* c = w->get_voice(2);
    // Voice flags 4 and data flags 2: only the envelope flag is set, and the wave type stays
    // coordinate, type 0, with no points.
    EXPECT_EQ(c->data_flags, rznaDATA_FLAG_ENVELOPE);
    EXPECT_EQ(c->wave_num, 0);
    EXPECT_EQ(c->wave_type, rznaWAVE_COORDINATE);
    ASSERT_EQ(c->envelope_head_num, 2);
    // Two head points put the tail at index 2.
    EXPECT_EQ(c->envelope_points[2].x, 5);
    EXPECT_EQ(c->envelope_points[2].y, 6);

    auto t = read_ok(&rznaWoice::read_rzvoice, two_voices().vec());
    const rznaVoiceUnit* o = t->get_voice(1);
    ASSERT_EQ(o->wave_num, 3);
    EXPECT_EQ(o->wave_points[1].y, -64);
    EXPECT_EQ(o->wave_points[2].x, 31);
    EXPECT_EQ(o->wave_points[2].y, 1000000);
    EXPECT_EQ(o->tuning, -0.5f);
}

TEST(VoiceFile, SourceWaveBlocksAreWrittenButNotReadBack) {
    // A PCM wave: channels, bits, sps, head, body, tail and the bytes; the reader refuses it.
    auto pcm = read_ok(&rznaWoice::read_mate_pcm, pcm_body(1, 8, 8000, {10, 20, 30}).vec());
    MemStream s;
    ASSERT_TRUE(pcm->write_rzvoice(&s, nullptr));
    Bytes expect = file_head(1);
    fields(expect, 0x4500, 128, 64, 1.0f, 1, 1);
    // A PCM wave block: type 3, channels 1, bits 8, sps 8000, then a head count of 0, a body of 3
    // and a tail of 0, then the 3 raw bytes.
    expect.varint(3).varint(1).varint(8).varint(8000).varint(0).varint(3).varint(0).u8(10).u8(20).u8(30);
    EXPECT_EQ(s.bytes, sized(expect).vec());
    auto back = make_woice();
    s.rewind();
    // Type 3 is refused as unknown on reading, so a PCM woice cannot round-trip through a voice
    // file.
    EXPECT_EQ(back->read_rzvoice(&s), rznaERR_FMT_UNKNOWN);

    // A noise wave writes nothing behind its type; the reader does not support it.
    auto noise = read_ok(&rznaWoice::read_mate_noise, noise_body(noise_file()).vec());
    MemStream n;
    ASSERT_TRUE(noise->write_rzvoice(&n, nullptr));
    Bytes expect_noise = file_head(1);
    // The noise chunk's default flags 2 become the voice flags written here.
    fields(expect_noise, 0x4500, 128, 64, 1.0f, 2, 1);
    expect_noise.varint(2);
    EXPECT_EQ(n.bytes, sized(expect_noise).vec());
    n.rewind();
    // Wave type 2 is refused as not supported, a different code from type 3.
    EXPECT_EQ(back->read_rzvoice(&n), rznaERR_RZV_NO_SUPPORTED);

    // An Ogg wave cannot be written at all.
    auto ogg = read_ok(&rznaWoice::read_mate_oggv, oggv_body(ogg_file()).vec());
    MemStream o;
    // An Ogg woice has no voice file form, so the writer returns false.
    EXPECT_FALSE(ogg->write_rzvoice(&o, nullptr));
}

struct Malformed {
    const char* what;
    Bytes bytes;
    rznaErrorCode code;
};

// A one-voice file whose wave or envelope block comes from rest. By default the voice flags are 2
// and the data flags 1 (a wave block), and sized fills in the size.
Bytes one_voice_with(const std::function<void(Bytes&)>& rest, uint32_t vflags = 2, uint32_t dflags = 1) {
    Bytes b = file_head(1);
    fields(b, 0x4500, 128, 64, 1.0f, vflags, dflags);
    rest(b);
    return sized(b);
}

TEST(VoiceFile, MalformedFilesAreRefusedWithTheirCodes) {
    const Malformed cases[] = {
        {"wrong magic", sized(file_head(1, 0, 0, 0, "RZVOICE_")), rznaERR_INV_CODE},
        {"newer version", sized(file_head(0, 0, 0, 0, "RZVOICE-", 20060112)), rznaERR_FMT_NEW},
        {"first reserved set", sized(file_head(0, 0, 1)), rznaERR_FMT_UNKNOWN},
        {"second reserved set", sized(file_head(0, 0, 0, 0x80000000u)), rznaERR_FMT_UNKNOWN},
        {"voice count 2^31", sized(file_head(0x80000000u)), rznaERR_FMT_UNKNOWN},
        {"voice count 0xFFFFFFFF", sized(file_head(0xFFFFFFFFu)), rznaERR_FMT_UNKNOWN},
        {"voice count 0x7FFFFFFF in a short file", sized(file_head(0x7FFFFFFF).zeros(64)), rznaERR_DESC_R},
        {"voice count one beyond the bytes", sized(file_head(2).zeros(11)), rznaERR_DESC_R},
        {"voice flags 8", one_voice_with([](Bytes&) {}, 8, 0), rznaERR_FMT_UNKNOWN},
        {"voice flags 0xFFFFFFFF", one_voice_with([](Bytes&) {}, 0xFFFFFFFFu, 0), rznaERR_FMT_UNKNOWN},
        {"data flags 4", one_voice_with([](Bytes&) {}, 0, 4), rznaERR_FMT_UNKNOWN},
        {"data flags 0xFFFFFFFF", one_voice_with([](Bytes&) {}, 0, 0xFFFFFFFFu), rznaERR_FMT_UNKNOWN},
        {"wave type 2", one_voice_with([](Bytes& b) { b.varint(2); }), rznaERR_RZV_NO_SUPPORTED},
        {"wave type 3", one_voice_with([](Bytes& b) { b.varint(3).zeros(8); }), rznaERR_FMT_UNKNOWN},
        {"wave type 4", one_voice_with([](Bytes& b) { b.varint(4); }), rznaERR_RZV_NO_SUPPORTED},
        {"wave type 5", one_voice_with([](Bytes& b) { b.varint(5); }), rznaERR_RZV_NO_SUPPORTED},
        {"wave type 0xFFFFFFFF", one_voice_with([](Bytes& b) { b.varint(0xFFFFFFFFu); }),
         rznaERR_RZV_NO_SUPPORTED},
        {"coordinate count 2^31",
         one_voice_with([](Bytes& b) { b.varint(0).varint(0x80000000u).varint(256); }), rznaERR_FMT_UNKNOWN},
        {"coordinate count 0x7FFFFFFF in a short file",
         one_voice_with([](Bytes& b) { b.varint(0).varint(0x7FFFFFFF).varint(256).zeros(100); }),
         rznaERR_DESC_R},
        {"overtone count 2^31", one_voice_with([](Bytes& b) { b.varint(1).varint(0x80000000u); }),
         rznaERR_FMT_UNKNOWN},
        {"overtone count beyond the bytes", one_voice_with([](Bytes& b) { b.varint(1).varint(3).zeros(5); }),
         rznaERR_DESC_R},
        {"envelope body 1",
         one_voice_with([](Bytes& b) { b.varint(1000).varint(0).varint(1).varint(1).zeros(4); }, 2, 2),
         rznaERR_FMT_UNKNOWN},
        {"envelope tail 2",
         one_voice_with([](Bytes& b) { b.varint(1000).varint(0).varint(0).varint(2).zeros(4); }, 2, 2),
         rznaERR_FMT_UNKNOWN},
        {"envelope tail 0",
         one_voice_with([](Bytes& b) { b.varint(1000).varint(0).varint(0).varint(0); }, 2, 2),
         rznaERR_FMT_UNKNOWN},
        {"head count 2^31",
         one_voice_with([](Bytes& b) { b.varint(1000).varint(0x80000000u).varint(0).varint(1).zeros(8); }, 2,
                        2),
         rznaERR_FMT_UNKNOWN},
        {"head count 0x7FFFFFFF (head + 1 is 2^31)",
         one_voice_with([](Bytes& b) { b.varint(1000).varint(0x7FFFFFFF).varint(0).varint(1).zeros(64); }, 2,
                        2),
         rznaERR_DESC_R},
        {"head count 0xFFFFFFFF (head + 1 is 0 in 32 bits)",
         one_voice_with([](Bytes& b) { b.varint(1000).varint(0xFFFFFFFFu).varint(0).varint(1).zeros(8); }, 2,
                        2),
         rznaERR_FMT_UNKNOWN},
        {"head count one beyond the bytes",
         one_voice_with([](Bytes& b) { b.varint(1000).varint(2).varint(0).varint(1).zeros(5); }, 2, 2),
         rznaERR_DESC_R},
        {"a varint of six bytes", one_voice_with([](Bytes& b) {
             // Type 1 with one point, then a 6-byte varint where the first x belongs; the reader
             // refuses it as a read failure instead of taking more bits.
             b.varint(1).varint(1).raw({0x81, 0x80, 0x80, 0x80, 0x80, 0}).varint(0);
         }),
         rznaERR_DESC_R},
    };
    for (const Malformed& c : cases) {
        SCOPED_TRACE(c.what);
        auto w = make_woice();
        MemStream s(c.bytes.vec());
        EXPECT_EQ(w->read_rzvoice(&s), c.code);
        // A failed read leaves the type NONE, for every code above.
        EXPECT_EQ(w->get_type(), rznaWOICE_NONE) << "a failed load leaves the type";
    }
}

TEST(VoiceFile, EveryTruncationIsAReadFailure) {
    // Every shorter prefix of each canonical file, the empty one included, fails with the
    // read-failure code and with no other code.
    for (const Bytes& file : {three_point_voice(), two_voices(), three_voices()}) {
        for (size_t n = 0; n < file.size(); n++) {
            auto w = make_woice();
            MemStream s(std::vector<uint8_t>(file.b.begin(), file.b.begin() + static_cast<long>(n)));
            ASSERT_EQ(w->read_rzvoice(&s), rznaERR_DESC_R) << "cut at " << n << " of " << file.size();
        }
    }
}

TEST(VoiceFile, ZeroVoicesReadAsAWoiceWithoutVoices) {
    auto w = make_woice();
    // Two voices are allocated first, so the check shows a zero-voice file replaces them instead
    // of keeping them.
    ASSERT_TRUE(w->allocate(2));
    MemStream s(sized(file_head(0, 7)).vec());
    EXPECT_EQ(w->read_rzvoice(&s), rznaOK);
    EXPECT_EQ(w->get_voice_num(), 0);
    // The x3x key is taken from the file even when there are no voices.
    EXPECT_EQ(w->get_x3x_basic_key(), 7);
}

// ---------------------------------------------------------------------------------------------
// Chunk bodies

TEST(WoiceChunk, EachBodyReadsAndWritesBackAndLeavesTheStreamAtTheNextTag) {
    for (const IoChunk& c : canonical_chunks()) {
        SCOPED_TRACE(c.what);
        Bytes stream = c.body;
        // The next tag follows the body, and the reader must stop exactly at its start.
        stream.tag("assiWOIC");
        auto w = make_woice();
        MemStream s(stream.vec());
        ASSERT_EQ(((*w).*c.read)(&s), rznaOK);
        EXPECT_EQ(s.pos, static_cast<int64_t>(c.body.size()));
        EXPECT_EQ(w->get_type(), c.type);
        // The written body matches the one read, with size fields and header values unchanged.
        EXPECT_EQ(written(*w, c.write), c.body.vec());
    }
}

TEST(WoiceChunk, ChunkHeadersSetTheVoiceAndTheOldGenerationFields) {
    auto pcm = read_ok(&rznaWoice::read_mate_pcm,
                       pcm_body(1, 8, 11025, std::vector<uint8_t>(100, 0x81), 5, 0xFFFF, 0.75f).vec());
    const rznaVoiceUnit* v = pcm->get_voice(0);
    EXPECT_EQ(v->wave_type, rznaWAVE_PCM);
    // The u16 key 0xFFFF becomes the voice's basic key and also the woice's x3x key.
    EXPECT_EQ(v->basic_key, 0xFFFF) << "the u16 key is zero-extended";
    EXPECT_EQ(v->voice_flags, 5u);
    EXPECT_EQ(v->tuning, 0.75f);
    EXPECT_EQ(pcm->get_x3x_basic_key(), 0xFFFF);
    // A PCM chunk sets no x3x tuning, which stays 0.
    EXPECT_EQ(pcm->get_x3x_tuning(), 0.0f);
    EXPECT_EQ(v->pcm->get_body_samples(), 100);
    EXPECT_EQ(v->pcm->get_channels(), 1);
    EXPECT_EQ(v->pcm->get_sps(), 11025);

    auto noise =
        read_ok(&rznaWoice::read_mate_noise, noise_body(noise_file(), 0, 0xFFFFFFFFu, 0x4321, 2.0f).vec());
    EXPECT_EQ(noise->get_voice(0)->wave_type, rznaWAVE_NOISE);
    EXPECT_EQ(noise->get_voice(0)->voice_flags, 0xFFFFFFFFu) << "this chunk's flags are kept unchecked";
    EXPECT_EQ(noise->get_x3x_basic_key(), 0x4321);
    EXPECT_EQ(noise->get_voice(0)->noise->get_sample_num(), 22050);

    auto ogg = read_ok(&rznaWoice::read_mate_oggv, oggv_body(ogg_file(), 2, 0x5000, 0.25f).vec());
    EXPECT_EQ(ogg->get_voice(0)->wave_type, rznaWAVE_OGGV);
    EXPECT_EQ(ogg->get_x3x_basic_key(), 0x5000);
    EXPECT_EQ(ogg->get_voice(0)->tuning, 0.25f);
    int ch = 0, sps = 0, frames = 0;
    ASSERT_TRUE(ogg->get_voice(0)->oggv->get_info(&ch, &sps, &frames));
    EXPECT_EQ(frames, 1500);
}

TEST(WoiceChunk, VoiceChunkTuningOfOneMeansNone) {
    struct Case {
        float tuning;
        float x3x;
    } cases[] = {{1.0f, 0.0f}, {0.5f, 0.5f}, {0.0f, 0.0f}, {-1.0f, -1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tuning);
        auto w = read_ok(&rznaWoice::read_mate_voice, voice_body(two_voices(0x4700), c.tuning).vec());
        EXPECT_EQ(w->get_x3x_tuning(), c.x3x);
        // The x3x key comes from the voice file inside the chunk.
        EXPECT_EQ(w->get_x3x_basic_key(), 0x4700);
    }
}

TEST(WoiceChunk, APartialPcmFrameIsConsumedButNotKept) {
    struct Case {
        uint32_t channels, bits, bytes;
        int frames;
    } cases[] = {{2, 16, 10, 2}, {2, 16, 3, 0}, {1, 16, 7, 3}, {2, 8, 5, 2}, {1, 8, 100, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        std::vector<uint8_t> data(c.bytes);
        for (size_t i = 0; i < data.size(); i++)
            data[i] = static_cast<uint8_t>(i + 1);
        Bytes stream = pcm_body(c.channels, c.bits, 44100, data);
        stream.tag("assiWOIC");
        auto w = make_woice();
        MemStream s(stream.vec());
        ASSERT_EQ(w->read_mate_pcm(&s), rznaOK);
        // The whole data is consumed: the stream stops 8 bytes before the end, at the next tag.
        EXPECT_EQ(s.pos, static_cast<int64_t>(stream.size() - 8));
        const rznaPulse_PCM* p = w->get_voice(0)->pcm;
        EXPECT_EQ(p->get_body_samples(), c.frames);
        const int kept = p->get_buffer_size();
        // The kept buffer holds whole frames only, so 3 bytes of 16-bit stereo keep none.
        EXPECT_EQ(kept, c.frames * static_cast<int>(c.channels * c.bits / 8));
        if (kept) {
            EXPECT_EQ(std::vector<uint8_t>(p->get_buffer(), p->get_buffer() + kept),
                      std::vector<uint8_t>(data.begin(), data.begin() + kept));
        }
    }
}

// A PCM sound is held whole once read: data larger than the voice may take prepared (the cap of
// one voice, within the budget) is refused with the memory code before any of it is read.
TEST(WoiceChunk, PcmDataBeyondWhatTheVoiceMayPrepareIsRefusedUnread) {
    struct Row {
        const char* what;
        int64_t budget;
        uint32_t channels, bits;
        size_t bytes;
        rznaErrorCode code;
    } rows[] = {
        {"at the budget", 1000, 1, 8, 1000, rznaOK},
        {"a byte over the budget", 1000, 1, 8, 1001, rznaERR_MEMORY},
        {"a frame over, 16-bit stereo", 4000, 2, 16, 4004, rznaERR_MEMORY},
    };
    for (const Row& r : rows) {
        auto w = make_woice();
        // Beside the one voice the sound makes.
        w->set_prepare_budget(r.budget + rznaWoice::k_voice_read_bytes);
        MemStream s(pcm_body(r.channels, r.bits, 44100, std::vector<uint8_t>(r.bytes, 1)).vec());
        EXPECT_EQ(w->read_mate_pcm(&s), r.code) << r.what;
        if (r.code != rznaOK) {
            // The refusal comes from the 28-byte head alone; none of the data is read.
            EXPECT_EQ(s.bytes_read, 28) << r.what << ": only the chunk's head is read";
        }
    }
}

// A chunk of a few bytes on disk in a sparse file of two gigabytes: the whole file was read
// into memory before the budget refused to prepare it.
TEST(WoiceChunk, ASparseFileThatDeclaresTwoGigabytesOfPcmIsRefusedUnread) {
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::tmpfile(), &std::fclose);
    ASSERT_TRUE(f);
    Bytes head = pcm_body(2, 16, 44100, {});
    // The data size field at offset 24 now claims 2000000000 bytes with no data written behind the
    // head.
    head.patch_u32(24, 2000000000u);
    ASSERT_EQ(std::fwrite(head.vec().data(), 1, head.size(), f.get()), head.size());
    // ftruncate extends the file to the declared length without writing it, so the file is sparse.
    ASSERT_EQ(::ftruncate(fileno(f.get()), static_cast<off_t>(head.size()) + 2000000000), 0);
    ASSERT_EQ(std::fseek(f.get(), 0, SEEK_SET), 0);
    // A woice reading through the FILE callbacks, so the reader works on the real file.
    rznaWoice w(file_read, file_write, file_seek, file_pos);
    EXPECT_EQ(w.read_mate_pcm(f.get()), rznaERR_MEMORY);
    // The file position stays at the end of the 28-byte head.
    EXPECT_EQ(std::ftell(f.get()), 28);
}

// An Ogg sound is held whole as well, at its compressed size: bytes beyond what the voice may
// prepare are refused with the memory code before any of them is read, from a chunk or a file.
TEST(WoiceChunk, OggBytesBeyondWhatTheVoiceMayPrepareAreRefusedUnread) {
    // The budget for an Ogg voice is its compressed byte count plus one voice's read bytes.
    const int64_t n = static_cast<int64_t>(ogg_file().size());
    struct Row {
        const char* what;
        int64_t budget;
        rznaErrorCode code;
    } rows[] = {
        // Beside the one voice the sound makes.
        {"at the budget", n + rznaWoice::k_voice_read_bytes, rznaOK},
        {"a byte over the budget", n - 1 + rznaWoice::k_voice_read_bytes, rznaERR_MEMORY},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        auto chunk = make_woice();
        chunk->set_prepare_budget(r.budget);
        MemStream s(oggv_body(ogg_file()).vec());
        EXPECT_EQ(chunk->read_mate_oggv(&s), r.code);
        auto file = make_woice();
        file->set_prepare_budget(r.budget);
        MemStream f(ogg_file());
        // A bare Ogg file is checked against the same budget when read by type.
        EXPECT_EQ(file->read_file_by_type(&f, rznaWOICE_OGGV), r.code);
        if (r.code != rznaOK) {
            // The chunk reads its 16-byte head and the 16 bytes of Ogg part numbers, 32 in all,
            // before refusing.
            EXPECT_EQ(s.bytes_read, 32) << "only the chunk's head and the Ogg part's numbers are read";
            // The bare file is refused with no byte read from the stream.
            EXPECT_EQ(f.bytes_read, 0);
        }
    }
}

// A sparse file on disk of a few bytes that declares two gigabytes of Ogg data, as a chunk of a
// project and as a voice file of its own: nothing of it is allocated or read.
TEST(WoiceChunk, ASparseFileThatDeclaresTwoGigabytesOfOggIsRefusedUnread) {
    constexpr int32_t k_declared = 2000000000;
    auto sparse = [](const Bytes& head) {
        std::unique_ptr<FILE, int (*)(FILE*)> f(std::tmpfile(), &std::fclose);
        // Any failed step resets the pointer, and the ASSERT below catches the null.
        if (!f) return f;
        const bool ok = std::fwrite(head.vec().data(), 1, head.size(), f.get()) == head.size() &&
                        ::ftruncate(fileno(f.get()), static_cast<off_t>(head.size()) + k_declared) == 0 &&
                        std::fseek(f.get(), 0, SEEK_SET) == 0;
        if (!ok) f.reset();
        return f;
    };
    Bytes chunk_head = oggv_body({});
    // The Ogg data size field at offset 28 claims 2000000000 bytes behind an empty body.
    chunk_head.patch_u32(28, static_cast<uint32_t>(k_declared));
    auto chunk = sparse(chunk_head);
    ASSERT_TRUE(chunk);
    rznaWoice w(file_read, file_write, file_seek, file_pos);
    EXPECT_EQ(w.read_mate_oggv(chunk.get()), rznaERR_MEMORY);
    // The FILE position stays at 32, right after the numbers the reader needs to judge the size.
    EXPECT_EQ(std::ftell(chunk.get()), 32);

    // Only the "OggS" tag is written, and the rest of the 2000000000 bytes are sparse zeros.
    auto file = sparse(Bytes().tag("OggS"));
    ASSERT_TRUE(file);
    rznaWoice v(file_read, file_write, file_seek, file_pos);
    EXPECT_EQ(v.read_file_by_type(file.get(), rznaWOICE_OGGV), rznaERR_MEMORY);
    // The bare file is refused with the position still at 0.
    EXPECT_EQ(std::ftell(file.get()), 0);
}

// ---------------------------------------------------------------------------------------------
// Counts that turn a few bytes of file into much memory.

// One voice with a wave block (coordinate or overtone) that declares n points, or an envelope
// block that declares n head points; the points themselves follow as zeros.
Bytes voice_declaring_points(bool envelope, bool overtone_wave, uint32_t n) {
    Bytes b = file_head(1);
    // Voice flags 2 and data flags 2 select an envelope block, otherwise 1 selects a wave block.
    fields(b, 0x4500, 128, 64, 1.0f, 2, envelope ? 2 : 1);
    if (envelope)
        b.varint(1000).varint(n).varint(0).varint(1);
    else if (overtone_wave)
        b.varint(1).varint(n);
    else
        b.varint(0).varint(n).varint(256);
    return b;
}

// Each voice a reader makes costs the woice far more than the 6 bytes of file it takes, each
// point 8 bytes for 2, and each voice then prepares a cycle of its wave: what a read will hold,
// with what its voices will prepare, is counted against the one budget before it is allocated,
// and a count beyond it is refused with the memory code, its records unread. The large counts
// are sparse files of the declared length, whose zeros are valid records.
TEST(VoiceFileCounts, CountsBeyondTheBudgetAreRefusedBeforeTheyAreAllocated) {
    // v is what one voice costs the budget, read bytes plus one prepared wave cycle, and pt is the
    // cost of one point.
    const int64_t v = rznaWoice::k_voice_read_bytes + rznaWoice::k_wave_prepared_bytes,
                  pt = rznaWoice::k_point_read_bytes;
    struct Row {
        const char* what;
        Bytes head;
        int64_t records; // bytes of zeros behind the head
        int64_t budget;  // 0: the default
        rznaErrorCode code;
    } rows[] = {
        // Six zero varints are a voice: volume 0, no wave, no envelope.
        {"ten million voices in a 60 MB file", file_head(10000000), 60000000, 0, rznaERR_MEMORY},
        // Each would read into less than the budget, but its cycles prepared beside it go past.
        {"2.5 million voices in a 15 MB file", file_head(2500000), 15000000, 0, rznaERR_MEMORY},
        {"1000 voices at the budget", file_head(1000), 6000, 1000 * v, rznaOK},
        {"1000 voices, a byte short", file_head(1000), 6000, 1000 * v - 1, rznaERR_MEMORY},
        {"256 M coordinate points in a 512 MB file", voice_declaring_points(false, false, 1u << 28),
         int64_t{1} << 29, 0, rznaERR_MEMORY},
        {"200 M overtone points", voice_declaring_points(false, true, 200000000), 400000000, 0,
         rznaERR_MEMORY},
        {"200 M envelope points", voice_declaring_points(true, false, 200000000), 400000002, 0,
         rznaERR_MEMORY},
        {"1000 points at the budget", voice_declaring_points(false, false, 1000), 2000, v + 1000 * pt,
         rznaOK},
        {"1000 points, a byte short", voice_declaring_points(false, false, 1000), 2000, v + 1000 * pt - 1,
         rznaERR_MEMORY},
        {"999 envelope points and the release at the budget", voice_declaring_points(true, false, 999), 2000,
         v + 1000 * pt, rznaOK},
        {"999 envelope points and the release, a byte short", voice_declaring_points(true, false, 999), 2000,
         v + 1000 * pt - 1, rznaERR_MEMORY},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const int64_t length = static_cast<int64_t>(r.head.size()) + r.records;
        // The head is followed by zeros up to length, valid records at almost no disk cost.
        auto f = rztest::sparse_file(r.head.vec(), length);
        ASSERT_TRUE(f);
        rznaWoice w(file_read, file_write, file_seek, file_pos);
        if (r.budget) w.set_prepare_budget(r.budget);
        EXPECT_EQ(w.read_rzvoice(f.get()), r.code);
        // The bytes the read counted never exceed the budget, on success or refusal.
        EXPECT_LE(w.get_read_bytes(), r.budget ? r.budget : w.get_prepare_budget());
        if (r.code != rznaOK) {
            // A refused count stops the stream right behind the head, before any record.
            EXPECT_EQ(std::ftell(f.get()), static_cast<long>(r.head.size())) << "the records are not read";
        } else {
            // An accepted file is read to its end.
            EXPECT_EQ(std::ftell(f.get()), length);
        }
    }
}

// A caller that takes at most so many voices and points tells the reader, which refuses a file
// that declares more with the format code before it reads the rest: the voice editor takes two
// voices of 31 points.
TEST(VoiceFileCounts, ACallersLimitsRefuseLargerCountsUnread) {
    struct Row {
        const char* what;
        Bytes head;
        int64_t records;
        rznaErrorCode code;
    } rows[] = {
        {"two voices", file_head(2), 12, rznaOK},
        {"three voices", file_head(3), 18, rznaERR_FMT_UNKNOWN},
        {"ten million voices", file_head(10000000), 60000000, rznaERR_FMT_UNKNOWN},
        {"31 coordinate points", voice_declaring_points(false, false, 31), 62, rznaOK},
        {"32 coordinate points", voice_declaring_points(false, false, 32), 64, rznaERR_FMT_UNKNOWN},
        {"32 overtone points", voice_declaring_points(false, true, 32), 64, rznaERR_FMT_UNKNOWN},
        {"31 envelope points and the release", voice_declaring_points(true, false, 31), 64, rznaOK},
        {"32 envelope points and the release", voice_declaring_points(true, false, 32), 66,
         rznaERR_FMT_UNKNOWN},
        {"256 M points", voice_declaring_points(false, false, 1u << 28), int64_t{1} << 29,
         rznaERR_FMT_UNKNOWN},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const int64_t length = static_cast<int64_t>(r.head.size()) + r.records;
        auto f = rztest::sparse_file(r.head.vec(), length);
        ASSERT_TRUE(f);
        rznaWoice w(file_read, file_write, file_seek, file_pos);
        // At most 2 voices and 31 points per block; larger counts give the format code, not the
        // memory code.
        w.set_read_counts(2, 31);
        EXPECT_EQ(w.read_rzvoice(f.get()), r.code);
        if (r.code != rznaOK) {
            EXPECT_EQ(std::ftell(f.get()), static_cast<long>(r.head.size())) << "the records are not read";
        }
    }
}

// Drawing a wave costs a step per point for each frame of its cycle, and a project's waves have
// no cap on points: the point-frames a woice's waves take are counted against the work budget
// as they are read, and a wave beyond what the voices before it left is refused with the memory
// code before its points are read. The voice editor's 31 points come nowhere near it.
TEST(VoiceFileCounts, WavesBeyondTheWorkBudgetAreRefusedUnread) {
    const int64_t cycle = rznaWoice::k_wave_cycle;
    // most is the largest point count whose work, points × k_wave_cycle, fits the default work
    // budget.
    const uint32_t most = static_cast<uint32_t>(rznaWoice::k_default_prepare_work / cycle);
    // Two voices of wave points (zeros: harmonic 0 and the first coordinate), each declared.
    auto two_waves = [](bool overtone_waves, uint32_t first, uint32_t second) {
        Bytes b = file_head(2);
        for (const uint32_t n : {first, second}) {
            // Voice flags 0 and data flags 1: each voice has a wave block and nothing else.
            fields(b, 0x4500, 128, 64, 1.0f, 0, 1);
            if (overtone_waves)
                b.varint(1).varint(n);
            else
                b.varint(0).varint(n).varint(256);
            for (uint32_t i = 0; i < n; i++)
                b.u8(0).u8(0);
        }
        return b;
    };
    struct Row {
        const char* what;
        Bytes head;
        int64_t records; // bytes of zeros behind the head
        int64_t work;    // 0: the default budget
        rznaErrorCode code;
    } rows[] = {
        {"250000 overtone points in a 500 KB file", voice_declaring_points(false, true, 250000), 500000, 0,
         rznaERR_MEMORY},
        {"250000 coordinate points", voice_declaring_points(false, false, 250000), 500000, 0, rznaERR_MEMORY},
        {"the most overtone points the default takes", voice_declaring_points(false, true, most), 2 * most, 0,
         rznaOK},
        {"a point more", voice_declaring_points(false, true, most + 1), 2 * (most + 1), 0, rznaERR_MEMORY},
        {"the voice editor's 31 points under a budget of 31", voice_declaring_points(false, true, 31), 62,
         31 * cycle, rznaOK},
        {"32 points under a budget of 31", voice_declaring_points(false, true, 32), 64, 31 * cycle,
         rznaERR_MEMORY},
        {"two overtone waves filling the budget", two_waves(true, 500, 500), 0, 1000 * cycle, rznaOK},
        {"the second overtone wave a point over", two_waves(true, 500, 501), 0, 1000 * cycle, rznaERR_MEMORY},
        {"the second coordinate wave a point over", two_waves(false, 500, 501), 0, 1000 * cycle,
         rznaERR_MEMORY},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const int64_t length = static_cast<int64_t>(r.head.size()) + r.records;
        auto f = rztest::sparse_file(r.head.vec(), length);
        ASSERT_TRUE(f);
        rznaWoice w(file_read, file_write, file_seek, file_pos);
        if (r.work) w.set_prepare_work_budget(r.work);
        EXPECT_EQ(w.read_rzvoice(f.get()), r.code);
        if (r.code == rznaOK) {
            EXPECT_EQ(std::ftell(f.get()), length);
            // After an accepted read the work counted stays within the budget, and preparing the
            // voices succeeds.
            EXPECT_LE(w.get_prepare_work(), w.get_prepare_work_budget());
            EXPECT_EQ(w.tone_ready(nullptr, 44100), rznaOK);
        } else if (r.records) {
            EXPECT_EQ(std::ftell(f.get()), static_cast<long>(r.head.size())) << "the points are not read";
        }
    }
}

// Voices a program makes or changes are held to the work budget when they are prepared: nothing
// is drawn, and the woice holds nothing prepared.
TEST(WoiceTone, AWaveBeyondTheWorkBudgetIsNotPrepared) {
    for (const int32_t wave_type : {rznaWAVE_OVERTONE, rznaWAVE_COORDINATE}) {
        for (const int points : {100, 101}) {
            SCOPED_TRACE(testing::Message() << "type " << wave_type << ", " << points << " points");
            auto w = make_woice();
            ASSERT_TRUE(w->allocate(1));
            rznaVoiceUnit* v = w->get_voice_writable(0);
            // The points allocate left are freed before being replaced by the array built here.
            rzna_delete_array(v->wave_points);
            v->wave_points = rzna_new_array<rznaPoint>(points);
            ASSERT_NE(v->wave_points, nullptr);
            for (int i = 0; i < points; i++)
                v->wave_points[i] = {i + 1, 64};
            v->wave_num = points;
            v->wave_type = wave_type;
            v->wave_reso = 256;
            // A budget of 100 cycles; 100 points fit and 101 do not.
            w->set_prepare_work_budget(100 * rznaWoice::k_wave_cycle);
            // The work is computed from the voice as it stands, with no read involved.
            EXPECT_EQ(w->get_prepare_work(), int64_t{points} * rznaWoice::k_wave_cycle);
            EXPECT_EQ(w->tone_ready(nullptr, 44100), points > 100 ? rznaERR_MEMORY : rznaOK);
            // A refused preparation leaves nothing prepared, while an accepted one holds prepared
            // bytes.
            EXPECT_EQ(w->get_prepared_bytes() == 0, points > 100);
        }
    }
}

struct ChunkMalformed {
    const char* what;
    Reader read;
    Bytes bytes;
    rznaErrorCode code;
};

TEST(WoiceChunk, MalformedBodiesAreRefusedWithTheirCodes) {
    const Reader pcm = &rznaWoice::read_mate_pcm;
    const Reader rzv = &rznaWoice::read_mate_voice;
    const Reader rzn = &rznaWoice::read_mate_noise;
    const Reader ogg = &rznaWoice::read_mate_oggv;
    // Patches the PCM data size at offset 24 while the actual bytes stay as given.
    auto pcm_with_data_field = [](uint32_t data_field, size_t bytes) {
        Bytes b = pcm_body(1, 8, 8000, std::vector<uint8_t>(bytes, 1));
        b.patch_u32(24, data_field);
        return b;
    };
    // An 8-byte Ogg body whose size field at offset 28 is patched: 0, −1, 9 (one past the 8
    // present) and INT32_MAX are all refused as void.
    auto ogg_with_size_field = [](int32_t size) {
        Bytes b = oggv_body({'O', 'g', 'g', 'S', 1, 2, 3, 4});
        b.patch_u32(28, static_cast<uint32_t>(size));
        return b;
    };
    const ChunkMalformed cases[] = {
        {"pcm flags 8", pcm, pcm_body(1, 8, 8000, {1}, 8), rznaERR_FMT_UNKNOWN},
        {"pcm flags 0xFFFFFFFF", pcm, pcm_body(1, 8, 8000, {1}, 0xFFFFFFFFu), rznaERR_FMT_UNKNOWN},
        {"pcm bits 12", pcm, pcm_body(1, 12, 8000, {1, 2, 3}), rznaERR_PCM_UNKNOWN},
        {"pcm bits 0", pcm, pcm_body(1, 0, 8000, {1}), rznaERR_PCM_UNKNOWN},
        {"pcm channels 0", pcm, pcm_body(0, 8, 8000, {1}), rznaERR_PCM_UNKNOWN},
        {"pcm channels 3", pcm, pcm_body(3, 8, 8000, {1, 2, 3}), rznaERR_PCM_UNKNOWN},
        {"pcm channels 65535", pcm, pcm_body(65535, 16, 8000, {1}), rznaERR_PCM_UNKNOWN},
        {"pcm sps 0", pcm, pcm_body(1, 8, 0, {1}), rznaERR_PCM_UNKNOWN},
        {"pcm sps 2^31", pcm, pcm_body(1, 8, 0x80000000u, {1}), rznaERR_PCM_UNKNOWN},
        {"pcm data 2^31", pcm, pcm_with_data_field(0x80000000u, 16), rznaERR_FMT_UNKNOWN},
        {"pcm data 0xFFFFFFFF", pcm, pcm_with_data_field(0xFFFFFFFFu, 16), rznaERR_FMT_UNKNOWN},
        {"pcm data 4096 in a short file", pcm, pcm_with_data_field(4096, 100), rznaERR_DESC_R},
        {"voice check field set", rzv, voice_body(three_point_voice(), 0.0f, 1), rznaERR_FMT_UNKNOWN},
        {"voice file inside refused", rzv, voice_body(sized(file_head(1, 0, 0, 0, "RZVOICE-", 20990101))),
         rznaERR_FMT_NEW},
        {"noise last field 2", rzn, noise_body(noise_file(), 2), rznaERR_FMT_UNKNOWN},
        {"noise last field -1", rzn, noise_body(noise_file(), -1), rznaERR_FMT_UNKNOWN},
        {"noise file inside refused", rzn, noise_body(Bytes().tag("RZNOISE-").u32(20120418).varint(1).u8(5)),
         rznaERR_FMT_UNKNOWN},
        {"oggv flags 8", ogg, oggv_body(ogg_file(), 8), rznaERR_FMT_UNKNOWN},
        {"oggv flags 0xFFFFFFFF", ogg, oggv_body(ogg_file(), 0xFFFFFFFFu), rznaERR_FMT_UNKNOWN},
        {"oggv size 0", ogg, ogg_with_size_field(0), rznaERR_VOID},
        {"oggv size -1", ogg, ogg_with_size_field(-1), rznaERR_VOID},
        {"oggv size past the end", ogg, ogg_with_size_field(9), rznaERR_VOID},
        {"oggv size 0x7FFFFFFF", ogg, ogg_with_size_field(INT32_MAX), rznaERR_VOID},
    };
    for (const ChunkMalformed& c : cases) {
        SCOPED_TRACE(c.what);
        auto w = make_woice();
        MemStream s(c.bytes.vec());
        EXPECT_EQ(((*w).*c.read)(&s), c.code);
        EXPECT_EQ(w->get_type(), rznaWOICE_NONE);
        // Voice chunks are left out of the voice-count check; for the other readers a refused
        // chunk must leave no voice allocated.
        if (c.read != rzv) {
            EXPECT_EQ(w->get_voice_num(), 0) << "a refused chunk leaves no voice behind";
        }
    }
}

TEST(WoiceChunk, EveryTruncationIsAReadFailure) {
    for (const IoChunk& c : canonical_chunks()) {
        SCOPED_TRACE(c.what);
        // The Ogg part of its chunk answers as one piece.
        const size_t header = c.read == &rznaWoice::read_mate_oggv ? 16 : c.body.size();
        for (size_t n = 0; n < c.body.size(); n++) {
            auto w = make_woice();
            MemStream s(std::vector<uint8_t>(c.body.b.begin(), c.body.b.begin() + static_cast<long>(n)));
            ASSERT_EQ(((*w).*c.read)(&s), n < header ? rznaERR_DESC_R : rznaERR_VOID) << "cut at " << n;
        }
    }
}

TEST(WoiceChunk, WritersRefuseWoicesTheirReadersCouldNotTakeBack) {
    auto none = make_woice();
    MemStream s;
    // A woice of type NONE is refused by the PCM, noise and Ogg writers alike.
    EXPECT_FALSE(none->write_mate_pcm(&s));
    EXPECT_FALSE(none->write_mate_noise(&s));
    EXPECT_FALSE(none->write_mate_oggv(&s));

    // A PCM voice whose sample was never made, or is in a width the chunk does not carry.
    auto pcm = make_woice();
    ASSERT_TRUE(pcm->allocate(1));
    pcm->get_voice_writable(0)->wave_type = rznaWAVE_PCM;
    // A PCM voice with no sample created is refused.
    EXPECT_FALSE(pcm->write_mate_pcm(&s));
    // An Ogg voice without Ogg data.
    auto ogg = make_woice();
    ASSERT_TRUE(ogg->allocate(1));
    ogg->get_voice_writable(0)->wave_type = rznaWAVE_OGGV;
    EXPECT_FALSE(ogg->write_mate_oggv(&s));
    // One stream serves all the refusals above, so its emptiness shows none of them wrote a byte.
    EXPECT_TRUE(s.bytes.empty()) << "nothing is written for a refused woice";
}

TEST(WoiceChunk, AFailingStreamAtEachWriteOrSeekFailsTheWriter) {
    struct Case {
        const char* what;
        Reader read;
        std::vector<uint8_t> body;
        std::function<bool(const rznaWoice&, void*)> write;
    };
    std::vector<Case> cases;
    for (const IoChunk& c : canonical_chunks()) {
        Writer wr = c.write;
        // Each canonical chunk's writer is wrapped in a function with the voice file writer's
        // signature.
        cases.push_back(
            {c.what, c.read, c.body.vec(), [wr](const rznaWoice& w, void* s) { return (w.*wr)(s); }});
    }
    cases.push_back({"voice file", &rznaWoice::read_rzvoice, two_voices().vec(),
                     [](const rznaWoice& w, void* s) { return w.write_rzvoice(s, nullptr); }});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto w = read_ok(c.read, c.body);
        MemStream ok;
        ASSERT_TRUE(c.write(*w, &ok));
        // A good write gives the total bytes and the seek count, which bound the failure points
        // tried.
        const int64_t total = ok.bytes_written;
        // Every byte budget below the total is tried, with the failing write either refused
        // outright or written short.
        for (int64_t budget = 0; budget < total; budget++) {
            for (bool cut : {false, true}) {
                MemStream s;
                s.fail_write_after = budget;
                s.short_write = cut;
                ASSERT_FALSE(c.write(*w, &s)) << "write budget " << budget;
            }
        }
        // Each seek the good write made is failed in turn, and the writer must report failure for
        // each.
        for (int k = 0; k < ok.seeks; k++) {
            MemStream s;
            s.fail_seek_at = k;
            ASSERT_FALSE(c.write(*w, &s)) << "seek " << k;
        }
    }
}

} // namespace
