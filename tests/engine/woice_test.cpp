/*
 * Checks rznaWoice from the outside: allocation defaults, bounds on index and name, reading the
 * four file types, copying with copy_to (including the byte and work counts that later reads are
 * held to), preparing voices with tone_ready into per-voice instances (envelope tables, drawn
 * coordinate and overtone waves, PCM and Ogg conversion, noise building), the prepare budget and
 * its refusal report, and removing silent voices. Fixtures are written byte by byte with Bytes and
 * read back through MemStream, never through the woice's own writers. Helpers set voice fields
 * directly, so their point arrays are allocated the way the woice frees them. Instances stay empty
 * until tone_ready succeeds, and they are empty again after a copy or a failed preparation.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "bytes.h"
#include "engine/numeric.h"
#include "engine/pulse_noise.h"
#include "engine/pulse_noise_builder.h"
#include "engine/pulse_oggv.h"
#include "engine/pulse_pcm.h"
#include "engine/woice.h"
#include "memstream.h"
#include "ogg_encoder.h"
#include "project_builder.h"

using rztest::Bytes;
using rztest::MemStream;

namespace {

// Each test takes a fresh woice on the library's memory callbacks, so no state carries over
// between cases except the static builder from ready_builder.
std::unique_ptr<rznaWoice> new_woice() {
    return std::make_unique<rznaWoice>(RZ_MEM_CALLBACKS);
}

// Points as the woice owns them: released with delete[] by the woice.
rznaPoint* new_points(const std::vector<rznaPoint>& pts) {
    // An empty list gives a null array, so a count of zero is paired with a null pointer;
    // expect_points relies on this and skips n == 0.
    if (pts.empty()) return nullptr;
    // The array comes from rzna_new_array so that the woice's delete[] on release or replacement
    // matches how it was allocated.
    rznaPoint* p = rzna_new_array<rznaPoint>(static_cast<int64_t>(pts.size()));
    for (size_t i = 0; i < pts.size(); i++)
        p[i] = pts[i];
    return p;
}

// Replaces a voice's wave in place: the previous array is freed first so repeated calls do not
// leak, and data_flags is left alone, so a freshly allocated voice keeps its default wave flag.
void set_wave(rznaVoiceUnit* v, int wave_type, const std::vector<rznaPoint>& pts, int reso = 256) {
    delete[] v->wave_points;
    v->wave_type = wave_type;
    v->wave_points = new_points(pts);
    // wave_num must equal the array length, because the drawing and copying code reads wave_num
    // points from wave_points.
    v->wave_num = static_cast<int>(pts.size());
    v->wave_reso = reso;
}

// head points and an optional tail (release) point.
void set_envelope(rznaVoiceUnit* v, int fps, const std::vector<rznaPoint>& head, const rznaPoint* tail) {
    // The stored array is the head points followed by at most one tail point, with no body points,
    // so head_num + tail_num is its length.
    std::vector<rznaPoint> all = head;
    if (tail) all.push_back(*tail);
    delete[] v->envelope_points;
    v->envelope_points = new_points(all);
    v->envelope_fps = fps;
    v->envelope_head_num = static_cast<int>(head.size());
    v->envelope_body_num = 0;
    v->envelope_tail_num = tail ? 1 : 0;
    // The flag is ORed in, so flags already set (the default wave flag) remain.
    v->data_flags |= rznaDATA_FLAG_ENVELOPE;
}

// A WAV file straight from its table: RIFF, an 18-byte format chunk, the data.
std::vector<uint8_t> woice_wav_bytes(int channels, int sps, int bits, const std::vector<uint8_t>& data) {
    // The RIFF size is data + 38: 4 bytes for "WAVE", 8 + 18 for the format chunk and 8 for the
    // data chunk header. For 2 channels of 16 bits at 44100 Hz the byte rate is 176400 and the
    // block align is 4.
    Bytes b;
    b.tag("RIFF").u32(static_cast<uint32_t>(data.size() + 38)).tag("WAVE");
    b.tag("fmt ")
        .u32(18)
        .u16(1)
        .u16(channels)
        .u32(sps)
        .u32(sps * channels * bits / 8)
        .u16(channels * bits / 8);
    // Bits per sample and a zero extra-size field bring the format chunk to its declared 18 bytes
    // (2 + 2 + 4 + 4 + 2 + 2 + 2).
    b.u16(bits).u16(0);
    b.tag("data").u32(static_cast<uint32_t>(data.size())).raw(data);
    return b.vec();
}

// A noise design file of one layer: envelope (0 ms, 100 %), a sine at 441 Hz.
std::vector<uint8_t> noise_bytes(uint32_t sample_num) {
    Bytes b;
    // Only the sample count varies; every other field of the design is fixed, so noise_bytes(0)
    // gives a noise of no samples with the same layer.
    b.tag("RZNOISE-").u32(20120418).varint(sample_num).u8(1);
    b.varint(0x04 | 0x10).varint(1).varint(0).varint(100);
    b.varint(1).varint(0).varint(4410).varint(1000).varint(0);
    return b.vec();
}

// A voice file of one coordinate voice; the woice's own writer is not used for fixtures.
std::vector<uint8_t> one_voice_file(const std::vector<rznaPoint>& pts) {
    Bytes b;
    b.tag("RZVOICE-").u32(20060111).u32(0);
    b.varint(0).varint(0).varint(0).varint(1);
    // These are the same key, volume, pan and tuning values that allocate gives a voice in the
    // first test, so a voice read from this file differs from a default voice only in its points.
    b.varint(0x4500).varint(128).varint(64).varint(rzna_float_bits(1.0f)).varint(2).varint(1);
    // A wave type of 0, then the point count and a resolution of 256, laid out as read_wave reads
    // a wave in the budget test further down.
    b.varint(0).varint(static_cast<uint32_t>(pts.size())).varint(256);
    // Each coordinate is written as a single byte, so only point values in 0..255 come back
    // unchanged; the callers here pass values in that range.
    for (auto p : pts)
        b.u8(static_cast<uint8_t>(p.x)).u8(static_cast<uint8_t>(p.y));
    b.patch_u32(12, static_cast<uint32_t>(b.size() - 16));
    return b.vec();
}

int16_t frame_at(const rznaVoiceInstance* inst, int frame, int channel) {
    // Prepared samples are stereo 16-bit little-endian, 4 bytes per frame, with channel 0 first.
    // Frame 200 on channel 1 starts at byte 802.
    const uint8_t* p = inst->samples + frame * 4 + channel * 2;
    return static_cast<int16_t>(p[0] | (p[1] << 8));
}

bool instance_empty(const rznaVoiceInstance* inst) {
    // This is the state before tone_ready, after a copy and after any failed preparation: no
    // buffer and no frame counts. The envelope pointer is checked separately where it matters.
    return !inst->samples && inst->head_samples == 0 && inst->body_samples == 0 && inst->tail_samples == 0;
}

rznaPulse_NoiseBuilder* ready_builder() {
    // A function-local static is shared by every test that calls this. init runs again on each
    // call and is expected to succeed each time. Tests that need a builder without tables make
    // their own.
    static rznaPulse_NoiseBuilder builder(RZ_MEM_CALLBACKS);
    EXPECT_TRUE(builder.init());
    return &builder;
}

// ---------------------------------------------------------------------------------------------

TEST(Woice, StartsEmptyAndAllocatesVoicesWithTheirDefaults) {
    auto w = new_woice();
    EXPECT_EQ(w->get_voice_num(), 0);
    EXPECT_EQ(w->get_type(), rznaWOICE_NONE);
    EXPECT_FALSE(w->has_name());
    EXPECT_EQ(w->get_x3x_tuning(), 0.0f);
    EXPECT_EQ(w->get_x3x_basic_key(), 0);

    // Allocation gives each voice the defaults listed below, an empty instance and no envelope
    // table.
    ASSERT_TRUE(w->allocate(3));
    ASSERT_EQ(w->get_voice_num(), 3);
    for (int i = 0; i < 3; i++) {
        const rznaVoiceUnit* v = w->get_voice(i);
        EXPECT_EQ(v->basic_key, 0x4500);
        EXPECT_EQ(v->volume, 128);
        EXPECT_EQ(v->pan, 64);
        EXPECT_EQ(v->tuning, 1.0f);
        EXPECT_EQ(v->voice_flags, rznaVOICE_FLAG_SMOOTH);
        EXPECT_EQ(v->data_flags, rznaDATA_FLAG_WAVE);
        EXPECT_EQ(v->wave_type, rznaWAVE_COORDINATE);
        // Each voice owns a PCM, a noise and an Ogg object from allocation onward, even when its
        // wave is a coordinate wave, so the readers and the copy can fill them without allocating.
        EXPECT_TRUE(v->pcm && v->noise && v->oggv);
        EXPECT_EQ(v->wave_num, 0);
        EXPECT_EQ(v->envelope_head_num + v->envelope_body_num + v->envelope_tail_num, 0);
        EXPECT_TRUE(instance_empty(w->get_instance(i)));
        EXPECT_EQ(w->get_instance(i)->envelope, nullptr);
    }
}

TEST(Woice, AllocatesNoVoicesForZeroAndRefusesANegativeCount) {
    auto w = new_woice();
    ASSERT_TRUE(w->allocate(2));
    // Allocating zero succeeds and drops the two existing voices; a negative count is refused and
    // leaves the woice with no voices.
    EXPECT_TRUE(w->allocate(0));
    EXPECT_EQ(w->get_voice_num(), 0);
    EXPECT_EQ(w->get_voice(0), nullptr);
    EXPECT_FALSE(w->allocate(-1));
    EXPECT_EQ(w->get_voice_num(), 0);
}

TEST(Woice, AccessorsAnswerOnlyForIndexesInsideTheVoices) {
    auto w = new_woice();
    ASSERT_TRUE(w->allocate(3));
    struct Case {
        int index;
        bool found;
    } cases[] = {{-1, false}, {0, true}, {2, true}, {3, false}, {INT32_MIN, false}, {INT32_MAX, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(w->get_voice(c.index) != nullptr, c.found);
        EXPECT_EQ(w->get_voice_writable(c.index) != nullptr, c.found);
        EXPECT_EQ(w->get_instance(c.index) != nullptr, c.found);
    }
    // The const and writable accessors return the same voice object, not a copy.
    EXPECT_EQ(w->get_voice(2), w->get_voice_writable(2));
}

TEST(Woice, NamesHoldUpToSixteenBytesAndStayTerminated) {
    auto w = new_woice();
    // Sixteen bytes is the longest accepted name; the buffer holds one more byte for the
    // terminator checked at n[16].
    ASSERT_TRUE(w->set_name("ABCDEFGHIJKLMNOP", 16));
    int len = -1;
    const char* n = w->get_name(&len);
    EXPECT_EQ(len, 16);
    EXPECT_EQ(std::string(n), "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(n[16], '\0');

    struct Case {
        const char* text;
        int len;
    } refused[] = {{"ABCDEFGHIJKLMNOPQ", 17}, {"abc", -1}, {nullptr, 3}, {"abc", INT32_MIN}};
    for (const Case& c : refused) {
        SCOPED_TRACE(c.len);
        EXPECT_FALSE(w->set_name(c.text, c.len));
        EXPECT_EQ(std::string(w->get_name(nullptr)), "ABCDEFGHIJKLMNOP");
    }

    // A shorter name clears the bytes behind it; only len bytes are taken from the text.
    ASSERT_TRUE(w->set_name("xyz-and-more", 3));
    n = w->get_name(&len);
    EXPECT_EQ(len, 3);
    EXPECT_EQ(std::string(n), "xyz");
    for (int i = 3; i <= 16; i++)
        EXPECT_EQ(n[i], '\0') << i;
    EXPECT_TRUE(w->has_name());

    // An empty name is accepted but has_name then reports false, as in a new woice.
    ASSERT_TRUE(w->set_name("", 0));
    EXPECT_FALSE(w->has_name());
}

TEST(Woice, ReadsEachFileTypeIntoOneVoiceOfItsWaveType) {
    struct Case {
        int file_type;
        std::vector<uint8_t> bytes;
        int wave_type;
        int voices;
    } cases[] = {
        {1, woice_wav_bytes(1, 8000, 8, std::vector<uint8_t>(100, 200)), rznaWAVE_PCM, 1},
        {2, one_voice_file({{0, 0}, {128, 100}}), rznaWAVE_COORDINATE, 1},
        {3, noise_bytes(4410), rznaWAVE_NOISE, 1},
        {4, rztest::ogg_encode(rztest::ogg_tones(2000, 1, 22050), 1, 22050), rznaWAVE_OGGV, 1},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.file_type);
        auto w = new_woice();
        MemStream s(c.bytes);
        ASSERT_EQ(w->read_file_by_type(&s, c.file_type), rznaOK);
        EXPECT_EQ(w->get_type(), c.file_type);
        ASSERT_EQ(w->get_voice_num(), c.voices);
        EXPECT_EQ(w->get_voice(0)->wave_type, c.wave_type);
    }
    // One woice is reused for a WAV read and then an Ogg read, so the second reader must replace
    // the first voice instead of adding to it.
    auto w = new_woice();
    MemStream s(woice_wav_bytes(1, 8000, 8, std::vector<uint8_t>(100, 200)));
    ASSERT_EQ(w->read_file_by_type(&s, 1), rznaOK);
    // 100 bytes of 8-bit mono make 100 body frames, and the last byte is stored as read (200), not
    // converted.
    EXPECT_EQ(w->get_voice(0)->pcm->get_body_samples(), 100);
    EXPECT_EQ(w->get_voice(0)->pcm->get_buffer()[99], 200);

    MemStream o(rztest::ogg_encode(rztest::ogg_tones(2000, 1, 22050), 1, 22050));
    ASSERT_EQ(w->read_file_by_type(&o, 4), rznaOK);
    int ch = 0, sps = 0, frames = 0;
    ASSERT_TRUE(w->get_voice(0)->oggv->get_info(&ch, &sps, &frames));
    EXPECT_EQ(ch, 1);
    EXPECT_EQ(sps, 22050);
    EXPECT_EQ(frames, 2000);
}

TEST(Woice, UnknownFileTypesAnswerVoidAndFailedLoadsKeepTheType) {
    // Unknown type numbers return ERR_VOID before the stream is used and leave the type at NONE.
    for (int t : {0, 5, -1}) {
        auto w = new_woice();
        MemStream s(woice_wav_bytes(1, 8000, 8, {1, 2, 3}));
        EXPECT_EQ(w->read_file_by_type(&s, t), rznaERR_VOID) << t;
        EXPECT_EQ(w->get_type(), rznaWOICE_NONE);
    }
    struct Case {
        int file_type;
        std::vector<uint8_t> bytes;
        rznaErrorCode code;
    } bad[] = {
        {1, {'R', 'I', 'F', 'X'}, rznaERR_DESC_R},
        {1, Bytes().tag("RIFF").u32(0).tag("WAVX").tag("fmt ").zeros(30).vec(), rznaERR_PCM_UNKNOWN},
        {2, Bytes().tag("RZVOICE?").u32(20060111).u32(0).vec(), rznaERR_INV_CODE},
        {3, Bytes().tag("RZNOISE-").u32(20120419).varint(1).u8(0).vec(), rznaERR_FMT_NEW},
        {4, woice_wav_bytes(1, 8000, 8, std::vector<uint8_t>(64, 1)), rznaERR_VOID},
        {4, {}, rznaERR_DESC_R},
    };
    for (Case& c : bad) {
        SCOPED_TRACE(c.file_type);
        auto w = new_woice();
        // The woice first holds a good PCM read, so the check at 263 shows that a failed read
        // leaves the previously read type in place.
        MemStream pcm(woice_wav_bytes(2, 44100, 16, std::vector<uint8_t>(8, 0)));
        ASSERT_EQ(w->read_file_by_type(&pcm, 1), rznaOK);
        MemStream s(c.bytes);
        EXPECT_EQ(w->read_file_by_type(&s, c.file_type), c.code);
        EXPECT_EQ(w->get_type(), rznaWOICE_PCM);
    }
}

TEST(Woice, WavSoundsShorterThanFiveMillisecondsLoop) {
    struct Case {
        int frames;
        bool loop;
    } cases[] = {{1, true}, {220, true}, {221, false}, {4410, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        auto w = new_woice();
        MemStream s(
            woice_wav_bytes(2, 44100, 16, std::vector<uint8_t>(static_cast<size_t>(c.frames) * 4, 7)));
        ASSERT_EQ(w->read_file_by_type(&s, 1), rznaOK);
        EXPECT_EQ((w->get_voice(0)->voice_flags & rznaVOICE_FLAG_LOOP) != 0, c.loop);
        EXPECT_TRUE(w->get_voice(0)->voice_flags & rznaVOICE_FLAG_SMOOTH);
    }
}

// ---------------------------------------------------------------------------------------------
// Copies

// One woice of every type, each prepared, so that a copy must leave the prepared data behind.
struct Sample {
    const char* what;
    // The woice is held by unique_ptr so that it can be released early, as the Ogg copy test does.
    std::unique_ptr<rznaWoice> woice;
};

// The order is fixed and later tests index it: 0 is PCM, 1 is the two-voice drawn woice, 2 is
// noise and 3 is Ogg. Each woice is prepared at 44100 Hz before it is returned.
std::vector<Sample> woices_of_every_type() {
    std::vector<Sample> v;
    {
        auto w = new_woice();
        // Channels, bits and rate sit in the same places as in the chunk of the no-frames test
        // (one channel, 8 bits, 22050 Hz here), followed by a data size of 5 and five data bytes.
        MemStream s(Bytes().u32(0).u16(0).u16(0x4600).u32(1).u16(1).u16(8).u32(22050).f32(0.5f).u32(5).raw(
            std::vector<uint8_t>{1, 2, 3, 4, 5}));
        EXPECT_EQ(w->read_mate_pcm(&s), rznaOK);
        v.push_back({"pcm", std::move(w)});
    }
    {
        auto w = new_woice();
        EXPECT_TRUE(w->allocate(2));
        rznaVoiceUnit* a = w->get_voice_writable(0);
        // A negative y and a 256 resolution on the first voice, and an overtone with resolution 0
        // on the second, give the copy signed points and two different wave types to carry over.
        set_wave(a, rznaWAVE_COORDINATE, {{0, 10}, {100, -100}, {200, 50}}, 256);
        const rznaPoint tail{50, 0};
        set_envelope(a, 1000, {{0, 0}, {10, 128}}, &tail);
        a->basic_key = 0x4321;
        a->volume = 100;
        a->pan = 30;
        a->tuning = 1.5f;
        // Arbitrary flag bits, so the copy must take voice_flags as a whole rather than rebuild it
        // from the wave type.
        a->voice_flags = 7;
        rznaVoiceUnit* b = w->get_voice_writable(1);
        set_wave(b, rznaWAVE_OVERTONE, {{1, 128}, {3, 40}}, 0);
        EXPECT_TRUE(w->set_name("two voices", 10));
        v.push_back({"voice", std::move(w)});
    }
    {
        auto w = new_woice();
        MemStream s(noise_bytes(2000));
        EXPECT_EQ(w->read_file_by_type(&s, 3), rznaOK);
        v.push_back({"noise", std::move(w)});
    }
    {
        auto w = new_woice();
        MemStream s(rztest::ogg_encode(rztest::ogg_tones(3000, 2, 44100), 2, 44100));
        EXPECT_EQ(w->read_file_by_type(&s, 4), rznaOK);
        EXPECT_TRUE(w->set_name("ogg", 3));
        v.push_back({"oggv", std::move(w)});
    }
    // Preparation makes every source instance non-empty, so an empty instance in a copy shows that
    // prepared data was not carried over.
    for (Sample& s : v)
        EXPECT_EQ(s.woice->tone_ready(ready_builder(), 44100), rznaOK) << s.what;
    return v;
}

// Called with (source, copy) and a count; it requires distinct arrays with equal bytes, and skips
// n == 0 because both pointers may then be null.
void expect_points(const rznaPoint* a, const rznaPoint* b, int64_t n) {
    if (n == 0) return;
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b) << "points must be copied, not shared";
    EXPECT_EQ(std::memcmp(a, b, static_cast<size_t>(n) * sizeof(rznaPoint)), 0);
}

TEST(WoiceCopy, CopiesEveryTypeWithoutPreparedDataOrOldGenerationFields) {
    for (Sample& s : woices_of_every_type()) {
        SCOPED_TRACE(s.what);
        const rznaWoice& src = *s.woice;
        auto dst = new_woice();
        // Whatever the destination held before goes.
        MemStream old(one_voice_file({{0, 0}, {9, 9}}));
        ASSERT_EQ(dst->read_file_by_type(&old, 2), rznaOK);
        ASSERT_TRUE(dst->set_name("old", 3));

        ASSERT_TRUE(src.copy_to(dst.get()));
        EXPECT_EQ(dst->get_type(), src.get_type());
        int n1 = 0, n2 = 0;
        // Comparing 17 bytes covers the terminator and any bytes after a short name, so the whole
        // name buffer must match, not only the string.
        EXPECT_EQ(std::memcmp(dst->get_name(&n1), src.get_name(&n2), 17), 0);
        EXPECT_EQ(n1, n2);
        // The x3x key and tuning come back as zero in the copy whatever the source held.
        EXPECT_EQ(dst->get_x3x_basic_key(), 0);
        EXPECT_EQ(dst->get_x3x_tuning(), 0.0f);
        ASSERT_EQ(dst->get_voice_num(), src.get_voice_num());
        for (int i = 0; i < src.get_voice_num(); i++) {
            const rznaVoiceUnit& a = *src.get_voice(i);
            const rznaVoiceUnit& b = *dst->get_voice(i);
            EXPECT_EQ(b.basic_key, a.basic_key);
            EXPECT_EQ(b.volume, a.volume);
            EXPECT_EQ(b.pan, a.pan);
            EXPECT_EQ(b.tuning, a.tuning);
            EXPECT_EQ(b.voice_flags, a.voice_flags);
            EXPECT_EQ(b.data_flags, a.data_flags);
            EXPECT_EQ(b.wave_type, a.wave_type);
            EXPECT_EQ(b.wave_num, a.wave_num);
            EXPECT_EQ(b.wave_reso, a.wave_reso);
            expect_points(a.wave_points, b.wave_points, a.wave_num);
            EXPECT_EQ(b.envelope_fps, a.envelope_fps);
            EXPECT_EQ(b.envelope_head_num, a.envelope_head_num);
            EXPECT_EQ(b.envelope_body_num, a.envelope_body_num);
            EXPECT_EQ(b.envelope_tail_num, a.envelope_tail_num);
            expect_points(a.envelope_points, b.envelope_points,
                          a.envelope_head_num + a.envelope_body_num + a.envelope_tail_num);

            ASSERT_EQ(b.pcm->get_buffer_size(), a.pcm->get_buffer_size());
            EXPECT_EQ(b.pcm->get_sps(), a.pcm->get_sps());
            if (a.pcm->get_buffer_size()) {
                EXPECT_EQ(std::memcmp(b.pcm->get_buffer(), a.pcm->get_buffer(), a.pcm->get_buffer_size()), 0);
            }
            // compare returns 0 for equal noise designs, so the noise design is copied for every
            // voice, including voices whose wave is not noise.
            EXPECT_EQ(b.noise->compare(a.noise), 0);

            const rznaVoiceInstance* inst = dst->get_instance(i);
            EXPECT_TRUE(instance_empty(inst));
            EXPECT_EQ(inst->envelope, nullptr);
            EXPECT_EQ(inst->envelope_len, 0);
            // The source's instance is still filled, so copy_to reads its source and does not take
            // its prepared data.
            EXPECT_FALSE(instance_empty(src.get_instance(i))) << "the source stays prepared";
        }
    }
}

TEST(WoiceCopy, OggBytesAreEqualAndIndependent) {
    std::vector<Sample> all = woices_of_every_type();
    // Index 3 is the stereo 44100 Hz Ogg woice built by woices_of_every_type.
    std::unique_ptr<rznaWoice>& src = all[3].woice;
    int size = 0;
    const uint8_t* before = src->get_voice(0)->oggv->get_data(&size);
    ASSERT_GT(size, 0);
    const std::vector<uint8_t> original(before, before + size);

    auto dst = new_woice();
    ASSERT_TRUE(src->copy_to(dst.get()));
    int copy_size = 0;
    const uint8_t* copy = dst->get_voice(0)->oggv->get_data(&copy_size);
    ASSERT_EQ(copy_size, size);
    // A different pointer with equal bytes: the encoded Ogg data is duplicated, not shared.
    EXPECT_NE(copy, before);
    EXPECT_EQ(std::vector<uint8_t>(copy, copy + copy_size), original);
    int ch = 0, sps = 0, frames = 0;
    ASSERT_TRUE(dst->get_voice(0)->oggv->get_info(&ch, &sps, &frames));
    EXPECT_EQ(ch, 2);
    EXPECT_EQ(sps, 44100);
    EXPECT_EQ(frames, 3000);

    // The source is untouched, and the copy outlives it.
    const uint8_t* after = src->get_voice(0)->oggv->get_data(&size);
    EXPECT_EQ(std::vector<uint8_t>(after, after + size), original);
    // After the source is destroyed the copy still decodes; 3000 body frames at 44100 Hz match the
    // encoded length because no rate change takes place.
    src.reset();
    EXPECT_EQ(dst->tone_ready(nullptr, 44100), rznaOK);
    EXPECT_EQ(dst->get_instance(0)->body_samples, 3000);
}

TEST(WoiceCopy, ToItselfChangesNothingAndToNullFails) {
    std::vector<Sample> all = woices_of_every_type();
    rznaWoice& w = *all[1].woice;
    const rznaPoint* pts = w.get_voice(0)->wave_points;
    const uint8_t* samples = w.get_instance(0)->samples;
    // Copying onto itself returns true and keeps the same arrays and prepared buffers; the point
    // value check shows the data was not freed and reused.
    EXPECT_TRUE(w.copy_to(&w));
    EXPECT_EQ(w.get_voice_num(), 2);
    EXPECT_EQ(w.get_voice(0)->wave_points, pts);
    EXPECT_EQ(w.get_voice(0)->wave_points[1].y, -100);
    EXPECT_EQ(w.get_instance(0)->samples, samples);
    EXPECT_FALSE(w.copy_to(nullptr));
}

TEST(WoiceCopy, APcmOfNoFramesKeepsItsFormatAndStillWritesItsChunk) {
    auto src = new_woice();
    // A PCM chunk of zero frames: two channels, 16 bits, 32000 Hz. Copying it must keep the format
    // even with no buffer to copy.
    MemStream in(Bytes().u32(24).u16(0).u16(0x4500).u32(0).u16(2).u16(16).u32(32000).f32(1.0f).u32(0).vec());
    ASSERT_EQ(src->read_mate_pcm(&in), rznaOK);
    auto dst = new_woice();
    ASSERT_TRUE(src->copy_to(dst.get()));
    EXPECT_EQ(dst->get_voice(0)->pcm->get_channels(), 2);
    EXPECT_EQ(dst->get_voice(0)->pcm->get_sps(), 32000);
    MemStream a, b;
    ASSERT_TRUE(src->write_mate_pcm(&a));
    ASSERT_TRUE(dst->write_mate_pcm(&b));
    // Source and copy write identical chunks, and both equal the bytes read, so a zero-frame PCM
    // survives a read, a copy and a write unchanged.
    EXPECT_EQ(a.bytes, b.bytes);
    EXPECT_EQ(a.bytes, in.bytes);
}

TEST(WoiceCopy, AnEmptyWoiceCopiesToAnEmptyWoice) {
    auto src = new_woice();
    auto dst = new_woice();
    ASSERT_TRUE(dst->allocate(2));
    // Copying an empty woice empties the destination's two voices and resets its type to NONE.
    ASSERT_TRUE(src->copy_to(dst.get()));
    EXPECT_EQ(dst->get_voice_num(), 0);
    EXPECT_EQ(dst->get_type(), rznaWOICE_NONE);
}

// A copy holds what its source holds, voices and points alike, and counts it as the source's
// reader did: a song that takes a copy must count what a fresh read of the same file counts.
TEST(WoiceCopy, CountsWhatItHoldsAsTheReaderOfTheSameFileCounts) {
    // Coordinate points take x in 0..255 and y in -100..99; overtone points take x = 1, 2, 3, ...
    // with y fixed at 64.
    auto points = [](int n, bool overtone) {
        std::vector<rztest::BuildPoint> p;
        for (int i = 0; i < n; i++)
            p.push_back({overtone ? i + 1 : i % 256, overtone ? 64 : (i * 7) % 200 - 100});
        return p;
    };
    rztest::VoiceFileVoice thousand;
    thousand.wave = points(1000, false);
    rztest::VoiceFileVoice enveloped;
    enveloped.wave = points(300, false);
    enveloped.data_flags = 0x03;
    enveloped.envelope_head = {{0, 0}, {10, 128}, {20, 90}, {30, 60}, {40, 30}};
    rztest::VoiceFileVoice overtone;
    overtone.wave_type = 1;
    overtone.wave = points(20, true);
    rztest::VoiceFileVoice envelope_only;
    envelope_only.data_flags = 0x02;
    envelope_only.envelope_head = {{0, 128}, {500, 0}};
    rztest::VoiceFileVoice no_points;
    const struct {
        const char* what;
        int type;
        std::vector<uint8_t> file;
    } rows[] = {
        {"1000 coordinate points", 2, rztest::voice_file({thousand})},
        {"points and an envelope, an overtone wave", 2, rztest::voice_file({enveloped, overtone})},
        {"an envelope alone, a wave of no points", 2, rztest::voice_file({envelope_only, no_points})},
        {"pcm", 1, woice_wav_bytes(1, 22050, 16, std::vector<uint8_t>(400, 7))},
        {"noise", 3, noise_bytes(2000)},
        {"oggv", 4, rztest::ogg_encode(rztest::ogg_tones(3000, 2, 44100), 2, 44100)},
    };
    // For each file, three counts (bytes read, bytes held, prepare work) must be equal in the
    // source, in a copy over a larger woice, and in a copy of that copy; after both are prepared,
    // the bytes held are equal again.
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        auto src = new_woice();
        MemStream in(r.file);
        ASSERT_EQ(src->read_file_by_type(&in, r.type), rznaOK);
        // The destination held more points than the source: none of its count is left.
        auto dst = new_woice();
        // Two 1000-point voices, more than any source row holds, so a count that kept the old
        // contents would show up as a difference.
        MemStream old(rztest::voice_file({thousand, thousand}));
        ASSERT_EQ(dst->read_file_by_type(&old, 2), rznaOK);

        ASSERT_TRUE(src->copy_to(dst.get()));
        EXPECT_EQ(dst->get_read_bytes(), src->get_read_bytes());
        EXPECT_EQ(dst->get_held_bytes(), src->get_held_bytes());
        EXPECT_EQ(dst->get_prepare_work(), src->get_prepare_work());
        // A copy of the copy counts the same again.
        auto again = new_woice();
        ASSERT_TRUE(dst->copy_to(again.get()));
        EXPECT_EQ(again->get_read_bytes(), src->get_read_bytes());
        // Prepared, both hold the same.
        ASSERT_EQ(src->tone_ready(ready_builder(), 44100), rznaOK);
        ASSERT_EQ(dst->tone_ready(ready_builder(), 44100), rznaOK);
        EXPECT_EQ(dst->get_held_bytes(), src->get_held_bytes());
    }
}

// A copy's count is what a later read into it starts from: a wave read over a copied one is
// held to the budget beside what the copy holds, as over one its reader made.
TEST(WoiceCopy, AWaveReadOverACopiedOneIsHeldToWhatTheCopyHolds) {
    rztest::VoiceFileVoice big;
    for (int i = 0; i < 1000; i++)
        big.wave.push_back({i % 256, 0});
    const std::vector<uint8_t> file = rztest::voice_file({big, big});
    auto src = new_woice();
    MemStream in(file);
    ASSERT_EQ(src->read_file_by_type(&in, 2), rznaOK);
    // The same steps run on a woice read from the file and on a copy of one, and both must give
    // the same budget results.
    for (bool copied : {false, true}) {
        SCOPED_TRACE(copied);
        auto w = new_woice();
        if (copied) {
            ASSERT_TRUE(src->copy_to(w.get()));
        } else {
            MemStream again(file);
            ASSERT_EQ(w->read_file_by_type(&again, 2), rznaOK);
        }
        // Room for the first voice's wave again, not for a second wave of the same size.
        w->set_prepare_budget(src->get_held_bytes());
        w->set_prepare_work_budget(src->get_prepare_work());
        // A wave of 1000 points, read over voice 1's.
        rztest::Bytes wave;
        // Wave type 0, 1000 points, resolution 256, then each point as two bytes.
        wave.varint(0).varint(1000).varint(256);
        for (int i = 0; i < 1000; i++)
            wave.u8(static_cast<uint32_t>(i % 256)).u8(0);
        MemStream same(wave.vec());
        EXPECT_EQ(w->read_wave(&same, w->get_voice_writable(1)), rznaOK) << "the same size again fits";
        rztest::Bytes more;
        more.varint(0).varint(1001).varint(256);
        for (int i = 0; i < 1001; i++)
            more.u8(static_cast<uint32_t>(i % 256)).u8(0);
        MemStream larger(more.vec());
        // 1001 points need more than the 1000 credited back, so the read is refused with
        // ERR_MEMORY.
        EXPECT_EQ(w->read_wave(&larger, w->get_voice_writable(1)), rznaERR_MEMORY)
            << "one point more does not";
    }
}

// ---------------------------------------------------------------------------------------------
// Preparation

struct EnvelopeCase {
    // One row per envelope: the points and rate, the expected code, table length, release length
    // in samples, and chosen entries with their levels.
    const char* what;
    int fps;
    std::vector<rznaPoint> head;
    bool has_tail;
    rznaPoint tail;
    int sps;
    rznaErrorCode code;
    int len;
    int release;
    std::vector<std::pair<int, int>> probes; // (index, level)
};

TEST(WoiceToneReady, EnvelopeTables) {
    // Worked example for the first row: x values 0 + 10 + 0 + 20 = 30 ms at 44100 Hz give 1323
    // entries. The (0, 0) at index 2 is skipped, leaving keys at 0 (level 0), 441 (128) and 1323
    // (64). Entry 220 is 128·220/441 = 63, and entry 1322 is 128 − 64·881/882 = 65 after
    // truncation.
    const EnvelopeCase cases[] = {
        {"placeholder zero point skipped",
         1000,
         {{0, 0}, {10, 128}, {0, 0}, {20, 64}},
         false,
         {},
         44100,
         rznaOK,
         1323,
         0,
         {{0, 0}, {1, 0}, {220, 63}, {440, 127}, {441, 128}, {454, 128}, {455, 127}, {1322, 65}}},
        {"at half the rate",
         1000,
         {{0, 0}, {10, 128}, {0, 0}, {20, 64}},
         true,
         {100, 0},
         22050,
         rznaOK,
         661,
         2205,
         {{220, 128}, {660, 65}}},
        {"no head, a tail", 1000, {}, true, {50, 0}, 44100, rznaOK, 0, 2205, {}},
        {"head, no tail", 100, {{1, 64}}, false, {}, 44100, rznaOK, 441, 0, {{0, 0}, {440, 63}}},
        {"zero length still gets one entry", 1000, {{0, 100}}, true, {0, 0}, 44100, rznaOK, 1, 0, {{0, 100}}},
        {"fps 0", 0, {{10, 128}}, true, {10, 0}, 44100, rznaOK, 0, 0, {}},
        {"fps -1", -1, {{10, 128}}, true, {10, 0}, 44100, rznaOK, 0, 0, {}},
        {"negative x", 1000, {{-5, 128}}, true, {-5, 0}, 44100, rznaOK, 1, 0, {{0, 128}}},
        {"y beyond the level range",
         1000,
         {{0, 0}, {10, 1000}},
         false,
         {},
         44100,
         rznaOK,
         441,
         0,
         {{0, 0}, {56, 126}, {57, 128}, {440, 128}}},
        {"negative y", 1000, {{0, -500}, {10, 128}}, false, {}, 44100, rznaOK, 441, 0, {{0, 0}, {440, 126}}},
        {"x of INT32_MAX", 1, {{INT32_MAX, 128}}, true, {1, 0}, 44100, rznaERR_MEMORY, 0, 0, {}},
        {"held level after the last point",
         1000,
         {{10, 100}, {0, 0}, {0, 0}},
         false,
         {},
         44100,
         rznaOK,
         441,
         0,
         {{0, 0}, {440, 99}}},
    };
    for (const EnvelopeCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto w = new_woice();
        ASSERT_TRUE(w->allocate(1));
        rznaVoiceUnit* v = w->get_voice_writable(0);
        set_envelope(v, c.fps, c.head, c.has_tail ? &c.tail : nullptr);
        ASSERT_EQ(w->tone_ready(nullptr, c.sps), c.code);
        const rznaVoiceInstance* inst = w->get_instance(0);
        EXPECT_EQ(inst->envelope_len, c.len);
        // A table exists exactly when its length is positive.
        EXPECT_EQ(inst->envelope != nullptr, c.len > 0);
        if (c.code != rznaOK) {
            EXPECT_TRUE(instance_empty(inst));
            continue;
        }
        EXPECT_EQ(inst->release_samples, c.release);
        for (auto [index, level] : c.probes)
            EXPECT_EQ(inst->envelope[index], level) << "at " << index;
        // Whatever the points, no entry is above 128.
        for (int m = 0; m < inst->envelope_len; m++)
            ASSERT_LE(inst->envelope[m], 128);
    }
}

TEST(WoiceToneReady, EnvelopeTableOfTheDesignExampleIsMonotonicOnEachSide) {
    auto w = new_woice();
    ASSERT_TRUE(w->allocate(1));
    set_envelope(w->get_voice_writable(0), 1000, {{0, 0}, {10, 128}, {0, 0}, {20, 64}}, nullptr);
    ASSERT_EQ(w->tone_ready(nullptr, 44100), rznaOK);
    const rznaVoiceInstance* inst = w->get_instance(0);
    ASSERT_EQ(inst->envelope_len, 1323);
    // Rise then fall in closed form with integer division: 128·m/441 up to entry 440, then from
    // 128 toward 64 over 882 entries.
    for (int m = 0; m <= 440; m++)
        EXPECT_EQ(inst->envelope[m], 128 * m / 441) << m;
    for (int m = 441; m < 1323; m++)
        EXPECT_EQ(inst->envelope[m], 128 + (64 - 128) * (m - 441) / 882) << m;
}

// The table as the format defines it, entry by entry: the key points passed so far give the
// level and position to start from, and the next one is divided into afresh for every entry.
std::vector<int> envelope_reference(const std::vector<rznaPoint>& head, int fps, int sps) {
    int64_t sum = 0;
    for (auto p : head)
        sum += p.x;
    int64_t len = static_cast<int64_t>(static_cast<double>(sum) * sps / fps);
    // A zero or negative total still gives a table of one entry, as in the "negative x" row.
    if (len <= 0) len = 1;
    std::vector<std::pair<int64_t, int64_t>> keys;
    int64_t pos = 0;
    for (size_t k = 0; k < head.size(); k++) {
        if (k > 0 && head[k].x == 0 && head[k].y == 0) continue;
        pos += static_cast<int64_t>(static_cast<double>(head[k].x) * sps / fps);
        keys.push_back({pos, head[k].y});
    }
    std::vector<int> table(static_cast<size_t>(len));
    for (int64_t m = 0; m < len; m++) {
        int64_t d = 0, e = 0;
        size_t k = 0;
        // Takes the last key at or before m, so when several keys share one position the later
        // key's level wins.
        while (k < keys.size() && keys[k].first <= m) {
            e = keys[k].first;
            d = keys[k].second;
            k++;
        }
        int64_t v = d;
        // The divisor is positive: the next key lies beyond m while e is at most m. Integer
        // division truncates toward zero, as the woice's table does.
        if (k < keys.size()) v = d + (keys[k].second - d) * (m - e) / (keys[k].first - e);
        // The clamp to 0..128 comes after interpolation, so levels outside that range still shape
        // the slope before they are cut.
        table[static_cast<size_t>(m)] = static_cast<int>(v < 0 ? 0 : (v > 128 ? 128 : v));
    }
    return table;
}

TEST(WoiceToneReady, EnvelopeTablesMatchTheEntryByEntryDefinition) {
    uint32_t seed = 12345;
    // A fixed linear congruential sequence, so each of the rounds is the same on every run; next
    // returns a value in lo..hi inclusive.
    auto next = [&](int lo, int hi) {
        seed = seed * 1103515245u + 12345u;
        return lo + static_cast<int>((seed >> 8) % static_cast<uint32_t>(hi - lo + 1));
    };
    for (int round = 0; round < 300; round++) {
        std::vector<rznaPoint> head(static_cast<size_t>(next(1, 6)));
        for (auto& p : head) {
            // One x in four is zero and one y in five is zero, so (0, 0) points that must be
            // skipped turn up often, next to negative x and levels well beyond 128.
            p.x = next(0, 3) == 0 ? 0 : next(-40, 300);
            p.y = next(0, 4) == 0 ? 0 : next(-300, 1000);
        }
        // fps is 1000 in one round in four, otherwise 50..3000; sps is 44100 half the time,
        // otherwise 8000..96000.
        const int fps = next(1, 4) == 1 ? 1000 : next(50, 3000);
        const int sps = next(0, 1) ? 44100 : next(8000, 96000);
        SCOPED_TRACE(testing::Message() << "round " << round);
        auto w = new_woice();
        ASSERT_TRUE(w->allocate(1));
        set_envelope(w->get_voice_writable(0), fps, head, nullptr);
        ASSERT_EQ(w->tone_ready(nullptr, sps), rznaOK);
        const rznaVoiceInstance* inst = w->get_instance(0);
        const std::vector<int> ref = envelope_reference(head, fps, sps);
        ASSERT_EQ(inst->envelope_len, static_cast<int>(ref.size()));
        for (size_t m = 0; m < ref.size(); m++)
            ASSERT_EQ(inst->envelope[m], ref[m]) << "at " << m;
    }
}

// Long pieces, where the fill writes runs of one level: slopes of a fraction of a level per
// entry, levels far outside 0..128 on either side, flat pieces and points that step back.
TEST(WoiceToneReady, LongEnvelopePiecesMatchTheEntryByEntryDefinition) {
    uint32_t seed = 777;
    // The 64-bit remainder lets next span the whole int32 range, where hi − lo + 1 can reach 2^32.
    auto next = [&](int64_t lo, int64_t hi) {
        seed = seed * 1103515245u + 12345u;
        const uint64_t r = (static_cast<uint64_t>(seed) << 16) ^ (seed >> 8);
        return lo + static_cast<int64_t>(r % static_cast<uint64_t>(hi - lo + 1));
    };
    // One level in six spans all of int32, one in six lies in −400..600, one in six sits next to
    // the cap (126..130), and the rest lie in 0..128.
    auto level = [&]() -> int32_t {
        switch (next(0, 5)) {
        case 0:
            return static_cast<int32_t>(next(INT32_MIN, INT32_MAX));
        case 1:
            return static_cast<int32_t>(next(-400, 600));
        case 2:
            return static_cast<int32_t>(next(126, 130));
        default:
            return static_cast<int32_t>(next(0, 128));
        }
    };
    for (int round = 0; round < 120; round++) {
        std::vector<rznaPoint> head(static_cast<size_t>(next(1, 4)));
        for (auto& p : head)
            p = {static_cast<int32_t>(next(0, 6) == 0 ? next(-200, 0) : next(1, 1500)), level()};
        const int sps = next(0, 1) ? 44100 : static_cast<int>(next(8000, 96000));
        SCOPED_TRACE(testing::Message() << "round " << round);
        auto w = new_woice();
        ASSERT_TRUE(w->allocate(1));
        set_envelope(w->get_voice_writable(0), 1000, head, nullptr);
        ASSERT_EQ(w->tone_ready(nullptr, sps), rznaOK);
        const rznaVoiceInstance* inst = w->get_instance(0);
        const std::vector<int> ref = envelope_reference(head, 1000, sps);
        ASSERT_EQ(inst->envelope_len, static_cast<int>(ref.size()));
        for (size_t m = 0; m < ref.size(); m++)
            ASSERT_EQ(inst->envelope[m], ref[m]) << "at " << m;
    }
}

TEST(WoiceToneReady, ManyEnvelopePointsFillInOnePass) {
    // One point per output sample: a fill that searched the points from the start for every
    // entry would take minutes here.
    const int n = 200000;
    // With fps equal to sps and x = 1 for each point, every point advances one entry, so the table
    // has exactly n entries and levels i % 129 stay within 0..128.
    std::vector<rznaPoint> head(n);
    for (int i = 0; i < n; i++)
        head[i] = {1, i % 129};
    auto w = new_woice();
    ASSERT_TRUE(w->allocate(1));
    // At fps 44100 and sps 44100, x = 1 maps to one entry.
    set_envelope(w->get_voice_writable(0), 44100, head, nullptr);
    ASSERT_EQ(w->tone_ready(nullptr, 44100), rznaOK);
    const rznaVoiceInstance* inst = w->get_instance(0);
    ASSERT_EQ(inst->envelope_len, n);
    // The first point lies at position 1; every later one at its own index + 1.
    EXPECT_EQ(inst->envelope[0], 0);
    for (int m = 1; m < n; m++)
        ASSERT_EQ(inst->envelope[m], (m - 1) % 129) << m;
}

TEST(WoiceToneReady, CoordinateWavesAreDrawnIntoOneCycleOfFourHundredFrames) {
    auto w = new_woice();
    ASSERT_TRUE(w->allocate(1));
    // (0, 0), (100, 128) over reso 200: a rise to full level at a quarter of the x range...
    set_wave(w->get_voice_writable(0), rznaWAVE_COORDINATE, {{0, 0}, {100, 128}}, 200);
    ASSERT_EQ(w->tone_ready(nullptr, 44100), rznaOK);
    const rznaVoiceInstance* inst = w->get_instance(0);
    ASSERT_EQ(inst->body_samples, 400);
    EXPECT_EQ(inst->head_samples, 0);
    EXPECT_EQ(inst->tail_samples, 0);
    // ...at frame 100 half way (a = 50), at 200 full (1.0 x 32767), at 300 half way down.
    EXPECT_EQ(frame_at(inst, 0, 0), 0);
    // Half of 32767 truncates to 16383.
    EXPECT_EQ(frame_at(inst, 100, 0), 16383);
    EXPECT_EQ(frame_at(inst, 200, 0), 32767);
    EXPECT_EQ(frame_at(inst, 300, 1), 16383);
    EXPECT_EQ(inst->clipped, 0);
}

TEST(WoiceToneReady, PanSetsTheChannelLevelsAndLoudVoicesClip) {
    // Pan 64 gives both sides full level. Moving away from 64 lowers the opposite side linearly to
    // 0 at 0 or 128, so pan 96 halves the left and pan 32 halves the right. A volume of 256 passes
    // full scale and sets clipped; 64 halves both sides.
    struct Case {
        int pan;
        int volume;
        int16_t left, right; // at frame 200, full-scale point
        bool clipped;
    } cases[] = {
        {64, 128, 32767, 32767, false}, {96, 128, 16383, 32767, false}, {0, 128, 32767, 0, false},
        {128, 128, 0, 32767, false},    {32, 128, 32767, 16383, false}, {64, 256, 32767, 32767, true},
        {64, 64, 16383, 16383, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pan * 1000 + c.volume);
        auto w = new_woice();
        ASSERT_TRUE(w->allocate(1));
        rznaVoiceUnit* v = w->get_voice_writable(0);
        set_wave(v, rznaWAVE_COORDINATE, {{0, 0}, {100, 128}}, 200);
        v->pan = c.pan;
        v->volume = c.volume;
        ASSERT_EQ(w->tone_ready(nullptr, 44100), rznaOK);
        const rznaVoiceInstance* inst = w->get_instance(0);
        EXPECT_EQ(frame_at(inst, 200, 0), c.left);
        EXPECT_EQ(frame_at(inst, 200, 1), c.right);
        EXPECT_EQ(inst->clipped != 0, c.clipped);
    }
}

TEST(WoiceToneReady, ClippingIsSymmetricAndMonoAndEightBitDrawingKeepTheirWidths) {
    auto w = new_woice();
    ASSERT_TRUE(w->allocate(1));
    rznaVoiceUnit* v = w->get_voice_writable(0);
    set_wave(v, rznaWAVE_COORDINATE, {{0, 127}, {128, -128}}, 256);
    // Volume 300 over 128 drives both extremes beyond full scale. Both are clamped to ±32767, so
    // the negative side stops at −32767, not −32768.
    v->volume = 300;
    ASSERT_EQ(w->tone_ready(nullptr, 44100), rznaOK);
    const rznaVoiceInstance* inst = w->get_instance(0);
    EXPECT_EQ(frame_at(inst, 0, 0), 32767);
    EXPECT_EQ(frame_at(inst, 200, 0), -32767);
    EXPECT_EQ(inst->clipped, 1);

    // Drawn again as 8-bit mono into the same buffer: 128 + int(s x 127), pan ignored.
    v->pan = 0;
    // render_wave_sample is called directly, one channel, 22050 Hz, 8 bits, on the instance's
    // buffer (const_cast because get_instance returns const). At 8 bits the value is 128 +
    // int(s·127): 255 at the top and 1 at the bottom, with pan having no effect on mono.
    w->render_wave_sample(v, const_cast<rznaVoiceInstance*>(inst), 1, 22050, 8);
    EXPECT_EQ(inst->samples[0], 255);
    EXPECT_EQ(inst->samples[200], 1);
}

TEST(WoiceToneReady, OvertoneWavesSumTheirHarmonics) {
    auto w = new_woice();
    ASSERT_TRUE(w->allocate(1));
    // Each point is (harmonic, level): harmonic h adds sin(h·a) · level / h / 128. Two points at
    // 64 give sin(a)/2 + sin(2a)/4.
    set_wave(w->get_voice_writable(0), rznaWAVE_OVERTONE, {{1, 64}, {2, 64}}, 0);
    ASSERT_EQ(w->tone_ready(nullptr, 44100), rznaOK);
    const rznaVoiceInstance* inst = w->get_instance(0);
    ASSERT_EQ(inst->body_samples, 400);
    for (int i : {0, 1, 50, 100, 133, 399}) {
        const double a = 6.283185307179586 * i / 400;
        const double v = std::sin(a) * 64 / 128 + std::sin(2 * a) * 64 / 2 / 128;
        EXPECT_EQ(frame_at(inst, i, 0), static_cast<int16_t>(v * 32767)) << i;
        // At the default pan of 64, both channels carry the same value.
        EXPECT_EQ(frame_at(inst, i, 1), frame_at(inst, i, 0));
    }
}

TEST(WoiceToneReady, VoicesWithNothingToDrawGiveSilenceOrStayEmpty) {
    auto w = new_woice();
    ASSERT_TRUE(w->allocate(4));
    // 0: coordinate without points; 1: without the wave flag (still a coordinate type);
    // 2: a single point, which draws a constant; 3: a wave type no reader makes.
    w->get_voice_writable(1)->data_flags = 0;
    set_wave(w->get_voice_writable(2), rznaWAVE_COORDINATE, {{10, 64}}, 256);
    // Wave type 5 is not one of the types drawn here; the preparation still succeeds and that
    // voice's instance stays empty.
    w->get_voice_writable(3)->wave_type = 5;
    ASSERT_EQ(w->tone_ready(nullptr, 44100), rznaOK);
    for (int i : {0, 1}) {
        const rznaVoiceInstance* inst = w->get_instance(i);
        ASSERT_EQ(inst->body_samples, 400);
        for (int f = 0; f < 400; f++)
            ASSERT_EQ(frame_at(inst, f, 0) | frame_at(inst, f, 1), 0);
    }
    // A single point draws its level across the whole cycle: 64/128 of full scale is 16383 on
    // every frame.
    EXPECT_EQ(frame_at(w->get_instance(2), 399, 1), 16383);
    EXPECT_TRUE(instance_empty(w->get_instance(3)));
}

TEST(WoiceToneReady, PcmVoicesBecomeStereoSixteenBitAtFortyFourOneKilohertz) {
    // 8-bit mono at 22050 Hz: every frame doubles, each sample (u8 - 128) x 256 on both sides.
    auto w = new_woice();
    MemStream s(woice_wav_bytes(1, 22050, 8, {0, 128, 255, 64}));
    ASSERT_EQ(w->read_file_by_type(&s, 1), rznaOK);
    // The output rate passed is 48000, but the PCM is still prepared at 44100 Hz, stereo and 16
    // bits.
    ASSERT_EQ(w->tone_ready(nullptr, 48000), rznaOK);
    const rznaVoiceInstance* inst = w->get_instance(0);
    ASSERT_EQ(inst->body_samples, 8);
    // (u8 − 128)·256 gives 0 → −32768, 128 → 0, 255 → 32512 and 64 → −16384.
    const int16_t expect[8] = {-32768, -32768, 0, 0, 32512, 32512, -16384, -16384};
    for (int f = 0; f < 8; f++) {
        EXPECT_EQ(frame_at(inst, f, 0), expect[f]) << f;
        EXPECT_EQ(frame_at(inst, f, 1), expect[f]) << f;
    }
    // The source keeps its own format.
    EXPECT_EQ(w->get_voice(0)->pcm->get_sps(), 22050);
    EXPECT_EQ(w->get_voice(0)->pcm->get_bps(), 8);
}

TEST(WoiceToneReady, PcmPreparationEqualsTheSampleBuffersOwnConversion) {
    struct Case {
        // Rows cover mono and stereo, 8 and 16 bits, rates from 1 Hz to 1 MHz including 44099 and
        // 44101, and heads and tails around the body.
        int channels, sps, bits, head, body, tail;
    } cases[] = {
        {1, 22050, 8, 0, 10, 0},   {2, 22050, 8, 0, 7, 0},      {1, 44100, 16, 0, 9, 0},
        {2, 44100, 16, 0, 5, 0},   {2, 48000, 16, 0, 1, 0},     {1, 48000, 16, 0, 100, 0},
        {2, 11025, 16, 3, 17, 5},  {1, 8000, 8, 2, 31, 1},      {2, 96000, 8, 5, 77, 9},
        {1, 1, 16, 0, 3, 0},       {2, 1000000, 16, 0, 1, 0},   {1, 7, 8, 1, 1, 1},
        {2, 44099, 16, 0, 333, 0}, {1, 44101, 8, 4, 44, 4},     {2, 22050, 16, 0, 5000, 0},
        {1, 48000, 8, 0, 4801, 0}, {2, 32000, 8, 100, 3000, 7}, {1, 192000, 16, 0, 7001, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << "ch " << c.sps << "Hz " << c.bits << "bit " << c.head
                                        << "/" << c.body << "/" << c.tail);
        auto w = new_woice();
        ASSERT_TRUE(w->allocate(1));
        rznaVoiceUnit* v = w->get_voice_writable(0);
        v->wave_type = rznaWAVE_PCM;
        const int frames = c.head + c.body + c.tail;
        ASSERT_EQ(v->pcm->create(c.channels, c.sps, c.bits, frames), rznaOK);
        uint8_t* b = v->pcm->get_buffer_writable();
        for (int i = 0; i < v->pcm->get_buffer_size(); i++)
            b[i] = static_cast<uint8_t>(i * 37 + 11);
        ASSERT_TRUE(v->pcm->set_parts(c.head, c.body, c.tail));

        rznaPulse_PCM ref(RZ_MEM_CALLBACKS);
        ASSERT_TRUE(ref.copy_from(v->pcm));
        // The reference is rznaPulse_PCM's own conversion to stereo 16-bit 44100 Hz, run on a copy
        // so the voice's source PCM stays as created.
        ASSERT_TRUE(ref.convert(2, 44100, 16));

        ASSERT_EQ(w->tone_ready(nullptr, 44100), rznaOK);
        const rznaVoiceInstance* inst = w->get_instance(0);
        EXPECT_EQ(inst->head_samples, ref.get_head_samples());
        EXPECT_EQ(inst->body_samples, ref.get_body_samples());
        EXPECT_EQ(inst->tail_samples, ref.get_tail_samples());
        const int n = ref.get_buffer_size();
        // If the conversion yields no bytes, the instance must have no buffer at all.
        if (n == 0) {
            EXPECT_EQ(inst->samples, nullptr);
            continue;
        }
        ASSERT_NE(inst->samples, nullptr);
        EXPECT_EQ(std::vector<uint8_t>(inst->samples, inst->samples + n),
                  std::vector<uint8_t>(ref.get_buffer(), ref.get_buffer() + n));
    }
}

TEST(WoiceToneReady, OggVoicesDecodeAndConvert) {
    struct Case {
        int channels, sps, frames;
    } cases[] = {{1, 22050, 1000}, {2, 44100, 2500}, {2, 32000, 700}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sps);
        const std::vector<uint8_t> ogg =
            rztest::ogg_encode(rztest::ogg_tones(c.frames, c.channels, c.sps), c.channels, c.sps);
        auto w = new_woice();
        MemStream s(ogg);
        ASSERT_EQ(w->read_file_by_type(&s, 4), rznaOK);
        ASSERT_EQ(w->tone_ready(nullptr, 44100), rznaOK);

        rznaPulse_PCM ref(RZ_MEM_CALLBACKS);
        // Decoding the voice's Ogg data and converting the result the same way must give exactly
        // the prepared bytes.
        ASSERT_EQ(w->get_voice(0)->oggv->decode(&ref), rznaOK);
        ASSERT_EQ(ref.get_body_samples(), c.frames);
        ASSERT_TRUE(ref.convert(2, 44100, 16));
        const rznaVoiceInstance* inst = w->get_instance(0);
        ASSERT_EQ(inst->body_samples, ref.get_body_samples());
        EXPECT_EQ(std::memcmp(inst->samples, ref.get_buffer(), ref.get_buffer_size()), 0);
    }
}

TEST(WoiceToneReady, NoiseVoicesAreBuiltAtFortyFourOneKilohertz) {
    auto w = new_woice();
    MemStream s(noise_bytes(4410));
    ASSERT_EQ(w->read_file_by_type(&s, 3), rznaOK);
    // Prepared at an output rate of 22050, a noise voice is still built at 44100 Hz, stereo and 16
    // bits, so 4410 samples stay 4410 frames.
    ASSERT_EQ(w->tone_ready(ready_builder(), 22050), rznaOK);
    const rznaVoiceInstance* inst = w->get_instance(0);
    ASSERT_EQ(inst->body_samples, 4410);
    rznaPulse_PCM* ref = ready_builder()->build(w->get_voice_writable(0)->noise, 2, 44100, 16);
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(std::memcmp(inst->samples, ref->get_buffer(), ref->get_buffer_size()), 0);
    // build returns a new PCM that the caller deletes.
    delete ref;

    // The builder clamps the length: the prepared count follows the clamped design.
    w->get_voice_writable(0)->noise->set_sample_num(900000);
    ASSERT_EQ(w->tone_ready(ready_builder(), 44100), rznaOK);
    // A design of 900000 samples is limited to 480000 by the builder, and the instance reports the
    // limited count.
    EXPECT_EQ(w->get_instance(0)->body_samples, 480000);
}

// A service hands its builder over before its tables exist: the first noise voice makes them,
// and the sound is the one a ready builder makes; other voices leave the builder untouched.
TEST(WoiceToneReady, ABuilderMakesItsTablesAtTheFirstNoiseVoice) {
    rznaPulse_NoiseBuilder fresh(RZ_MEM_CALLBACKS);
    auto drawn = new_woice();
    ASSERT_TRUE(drawn->allocate(1));
    set_wave(drawn->get_voice_writable(0), rznaWAVE_COORDINATE, {{0, 0}, {128, 100}});
    // Preparing a woice with no noise voice leaves the fresh builder without tables.
    ASSERT_EQ(drawn->tone_ready(&fresh, 44100), rznaOK);
    EXPECT_FALSE(fresh.is_ready());

    auto w = new_woice();
    MemStream s(noise_bytes(4410));
    ASSERT_EQ(w->read_file_by_type(&s, 3), rznaOK);
    ASSERT_EQ(w->tone_ready(&fresh, 44100), rznaOK);
    // The first noise voice leaves the builder ready, and its sound equals what the shared ready
    // builder builds from the same design.
    EXPECT_TRUE(fresh.is_ready());
    rznaPulse_PCM* ref = ready_builder()->build(w->get_voice_writable(0)->noise, 2, 44100, 16);
    ASSERT_NE(ref, nullptr);
    ASSERT_EQ(w->get_instance(0)->body_samples, ref->get_body_samples());
    EXPECT_EQ(std::memcmp(w->get_instance(0)->samples, ref->get_buffer(), ref->get_buffer_size()), 0);
    delete ref;
}

TEST(WoiceToneReady, ANoiseOfNoSamplesLeavesItsInstanceEmpty) {
    auto w = new_woice();
    MemStream s(noise_bytes(0));
    ASSERT_EQ(w->read_file_by_type(&s, 3), rznaOK);
    // A noise of no samples succeeds but leaves an empty instance.
    ASSERT_EQ(w->tone_ready(ready_builder(), 44100), rznaOK);
    EXPECT_TRUE(instance_empty(w->get_instance(0)));
}

TEST(WoiceToneReady, FailuresLeaveEveryInstanceEmpty) {
    struct Case {
        const char* what;
        int bad_wave;
        bool builder;
        rznaErrorCode code;
    } cases[] = {
        {"noise without a builder", rznaWAVE_NOISE, false, rznaERR_RZN_INIT},
        {"noise of a negative length", rznaWAVE_NOISE, true, rznaERR_RZN_BUILD},
        {"pcm of no frames", rznaWAVE_PCM, true, rznaERR_PCM_CONVERT},
        {"oggv without data", rznaWAVE_OGGV, true, rznaERR_OGG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto w = new_woice();
        ASSERT_TRUE(w->allocate(3));
        set_wave(w->get_voice_writable(0), rznaWAVE_COORDINATE, {{0, 0}, {128, 100}});
        const rznaPoint tail{10, 0};
        set_envelope(w->get_voice_writable(0), 1000, {{10, 128}}, &tail);
        rznaVoiceUnit* bad = w->get_voice_writable(1);
        bad->wave_type = c.bad_wave;
        // A length of −1 is set on every row, but only the noise rows build from it.
        bad->noise->set_sample_num(-1);
        set_wave(w->get_voice_writable(2), rznaWAVE_OVERTONE, {{1, 128}});

        // Prepared once successfully (the bad voice aside), then failing.
        w->get_voice_writable(1)->wave_type = rznaWAVE_OVERTONE;
        ASSERT_EQ(w->tone_ready(nullptr, 44100), rznaOK);
        ASSERT_FALSE(instance_empty(w->get_instance(0)));
        w->get_voice_writable(1)->wave_type = c.bad_wave;

        EXPECT_EQ(w->tone_ready(c.builder ? ready_builder() : nullptr, 44100), c.code);
        for (int i = 0; i < 3; i++)
            EXPECT_TRUE(instance_empty(w->get_instance(i))) << i;
    }
}

// ---------------------------------------------------------------------------------------------
// Memory budget of prepared data

namespace {

// A PCM voice of 8-bit mono frames at the given rate, built in place (no file).
void set_pcm(rznaVoiceUnit* v, int sps, int frames) {
    v->wave_type = rznaWAVE_PCM;
    // 8-bit mono, so the PCM buffer holds one byte per frame.
    ASSERT_EQ(v->pcm->create(1, sps, 8, frames), rznaOK);
}

} // namespace

// Both voices are checked after each row: a refusal empties the drawn voice 0 as well, so nothing
// stays allocated from a failed preparation.
TEST(WoiceBudget, HostileVoicesAreRefusedWithTheMemoryCodeBeforeTheyAllocate) {
    struct Case {
        const char* what;
        int wave_type; // -1: an envelope on a drawn wave
        int pcm_sps, pcm_frames;
        int fps, x, sps;
        rznaErrorCode code;
    } cases[] = {
        // An envelope table of x x sps / fps entries.
        {"envelope at rate 1, point at 48000", -1, 0, 0, 1, 48000, 44100, rznaERR_MEMORY},
        {"envelope of 400 s at 48 kHz", -1, 0, 0, 1000, 400000, 48000, rznaERR_MEMORY},
        {"envelope one entry beyond the cap", -1, 0, 0, 44100, (16 << 20) + 1, 44100, rznaERR_MEMORY},
        {"envelope exactly at the cap", -1, 0, 0, 44100, 16 << 20, 44100, rznaOK},
        {"editor-sized envelope of 15 s", -1, 0, 0, 1000, 15000, 48000, rznaOK},
        // A PCM prepared at 44100 Hz: frames x 44100 / sps frames of 4 bytes.
        {"12 KB of PCM at 1 Hz", rznaWAVE_PCM, 1, 12000, 1000, 10, 44100, rznaERR_MEMORY},
        {"PCM prepared to 280 MB", rznaWAVE_PCM, 44, 70000, 1000, 10, 44100, rznaERR_MEMORY},
        {"PCM prepared to 200 MB", rznaWAVE_PCM, 441, 500000, 1000, 10, 44100, rznaOK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto w = new_woice();
        ASSERT_TRUE(w->allocate(2));
        set_wave(w->get_voice_writable(0), rznaWAVE_COORDINATE, {{0, 0}, {128, 100}});
        rznaVoiceUnit* v = w->get_voice_writable(1);
        if (c.wave_type == rznaWAVE_PCM)
            set_pcm(v, c.pcm_sps, c.pcm_frames);
        else
            set_wave(v, rznaWAVE_COORDINATE, {{0, 0}, {128, 100}});
        const rznaPoint tail{10, 0};
        set_envelope(v, c.fps, {{c.x, 128}}, &tail);
        EXPECT_EQ(w->tone_ready(nullptr, c.sps), c.code);
        for (int i = 0; i < 2; i++) {
            const rznaVoiceInstance* inst = w->get_instance(i);
            if (c.code == rznaOK) {
                EXPECT_FALSE(instance_empty(inst)) << i;
            } else {
                EXPECT_TRUE(instance_empty(inst)) << i;
                EXPECT_EQ(inst->envelope, nullptr) << i;
            }
        }
    }
}

TEST(WoiceBudget, AWoicesPreparedDataStaysWithinItsBudget) {
    // Each voice counts k_voice_read_bytes against the budget on top of its prepared data, so
    // every budget below adds v once per voice.
    const int64_t v = rznaWoice::k_voice_read_bytes;
    const std::vector<uint8_t> ogg = rztest::ogg_encode(rztest::ogg_tones(1000, 2, 44100), 2, 44100);
    struct Case {
        const char* what;
        int64_t budget;
        bool ogg;
        rznaErrorCode code;
        rznaPrepareRefusal refusal; // what the woice tells of a refusal for room
    } cases[] = {
        // Two drawn voices of 1600 bytes and a 441-entry table each: 4082 bytes in all, beside
        // the two voices themselves.
        {"drawn voices, room to spare", 4082 + 2 * v, false, rznaOK, {}},
        {"drawn voices, one byte short", 4081 + 2 * v, false, rznaERR_MEMORY, {1, true, 441, 440}},
        {"drawn voices, no room for the second buffer",
         2000 + 2 * v,
         false,
         rznaERR_MEMORY,
         {1, false, 1600, 400}},
        // An Ogg voice of 1000 frames decodes to 4000 bytes and prepares to 4000 more; how much
        // the decoding would have needed is not known when it stops.
        {"ogg voice, room to spare", 8000 + v, true, rznaOK, {}},
        {"ogg voice, decoded data beyond the budget", 3999 + v, true, rznaERR_MEMORY, {0, false, 0, 3999}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto w = new_woice();
        if (c.ogg) {
            MemStream s(ogg);
            ASSERT_EQ(w->read_file_by_type(&s, 4), rznaOK);
        } else {
            ASSERT_TRUE(w->allocate(2));
            for (int i = 0; i < 2; i++) {
                set_wave(w->get_voice_writable(i), rznaWAVE_COORDINATE, {{0, 0}, {128, 100}});
                set_envelope(w->get_voice_writable(i), 1000, {{10, 128}}, nullptr);
            }
        }
        w->set_prepare_budget(c.budget);
        EXPECT_EQ(w->tone_ready(nullptr, 44100), c.code);
        const rznaPrepareRefusal& r = w->get_refusal();
        EXPECT_EQ(r.voice, c.refusal.voice);
        EXPECT_EQ(r.envelope, c.refusal.envelope);
        EXPECT_EQ(r.needed, c.refusal.needed);
        EXPECT_EQ(r.allowed, c.refusal.allowed);
        int64_t held = 0;
        for (int i = 0; i < w->get_voice_num(); i++) {
            const rznaVoiceInstance* inst = w->get_instance(i);
            // Counts the prepared data as frames·4 plus one byte per envelope entry, which must
            // equal get_prepared_bytes and fit within the budget; after a refusal it is zero.
            held += (int64_t{inst->head_samples} + inst->body_samples + inst->tail_samples) * 4 +
                    inst->envelope_len;
        }
        EXPECT_EQ(held, w->get_prepared_bytes());
        EXPECT_LE(held, c.budget);
        if (c.code != rznaOK) {
            EXPECT_EQ(held, 0);
        }
    }
}

TEST(WoiceToneReady, TheEnvelopeFollowsTheOutputRateWithoutRedrawing) {
    auto w = new_woice();
    ASSERT_TRUE(w->allocate(1));
    set_wave(w->get_voice_writable(0), rznaWAVE_COORDINATE, {{0, 0}, {128, 100}});
    const rznaPoint tail{100, 0};
    set_envelope(w->get_voice_writable(0), 1000, {{100, 128}}, &tail);
    ASSERT_EQ(w->tone_ready(nullptr, 44100), rznaOK);
    const uint8_t* samples = w->get_instance(0)->samples;
    // tone_ready_envelope rebuilds only the tables: 100 ms at 11025 Hz is 1102.5, truncated to
    // 1102 for both the table and the release, and the sample buffer pointer is unchanged.
    ASSERT_EQ(w->tone_ready_envelope(11025), rznaOK);
    EXPECT_EQ(w->get_instance(0)->envelope_len, 1102);
    EXPECT_EQ(w->get_instance(0)->release_samples, 1102);
    EXPECT_EQ(w->get_instance(0)->samples, samples);
}

// ---------------------------------------------------------------------------------------------
// Slimming

TEST(WoiceSlim, SilentVoicesGoAndTheRestKeepTheirPreparedData) {
    auto w = new_woice();
    ASSERT_TRUE(w->allocate(4));
    for (int i = 0; i < 4; i++) {
        rznaVoiceUnit* v = w->get_voice_writable(i);
        // Each voice peaks at a different level (20, 40, 60, 80) and gets its own key, so the
        // survivors can be told apart after removal.
        set_wave(v, rznaWAVE_COORDINATE, {{0, 0}, {100, 20 * (i + 1)}}, 200);
        const rznaPoint tail{10, 0};
        set_envelope(v, 1000, {{10, 128}}, &tail);
        v->basic_key = 0x1000 * (i + 1);
    }
    w->get_voice_writable(1)->volume = 0;
    // Voice 1 is silenced by volume 0, and voice 2 by a coordinate wave of a single point.
    set_wave(w->get_voice_writable(2), rznaWAVE_COORDINATE, {{5, 5}});
    ASSERT_EQ(w->tone_ready(nullptr, 44100), rznaOK);
    const uint8_t* kept0 = w->get_instance(0)->samples;
    const uint8_t* kept3 = w->get_instance(3)->samples;
    const uint8_t* env3 = w->get_instance(3)->envelope;

    // The survivors move down in order (voice 3 becomes voice 1) and keep their prepared buffers
    // and tables by pointer, so nothing is redrawn.
    w->remove_silent_voices();
    ASSERT_EQ(w->get_voice_num(), 2);
    EXPECT_EQ(w->get_voice(0)->basic_key, 0x1000);
    EXPECT_EQ(w->get_voice(1)->basic_key, 0x4000);
    EXPECT_EQ(w->get_instance(0)->samples, kept0);
    EXPECT_EQ(w->get_instance(1)->samples, kept3);
    EXPECT_EQ(w->get_instance(1)->envelope, env3);
    EXPECT_EQ(w->get_instance(1)->envelope_len, 441);
    // Voice 3's peak of 80 at frame 200 is still in its buffer: 80/128 of 32767.
    EXPECT_EQ(frame_at(w->get_instance(1), 200, 0), static_cast<int16_t>(80.0 / 128 * 32767));
    // Removal also shrinks the instances: index 2 is now outside the voices.
    EXPECT_EQ(w->get_instance(2), nullptr);
    // Release (and LeakSanitizer at exit in the sanitizer build) finds nothing left behind.
    w->release();
    EXPECT_EQ(w->get_voice_num(), 0);
}

TEST(WoiceSlim, KeepsOtherWaveTypesWithFewPointsAndCanEmptyTheWoice) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> voices; // (wave type, points) at volume 128
        std::vector<int> volumes;
        int left;
    } cases[] = {
        {"first silent", {{0, 2}, {0, 3}}, {0, 128}, 1},
        {"overtone of one point stays", {{1, 1}, {0, 1}}, {128, 128}, 1},
        {"pcm stays", {{3, 0}}, {128}, 1},
        {"everything silent", {{0, 0}, {1, 4}}, {128, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto w = new_woice();
        ASSERT_TRUE(w->allocate(static_cast<int>(c.voices.size())));
        for (size_t i = 0; i < c.voices.size(); i++) {
            rznaVoiceUnit* v = w->get_voice_writable(static_cast<int>(i));
            std::vector<rznaPoint> pts;
            for (int k = 0; k < c.voices[i].second; k++)
                pts.push_back({k * 10 + 1, 50});
            set_wave(v, c.voices[i].first, pts);
            v->volume = c.volumes[i];
        }
        w->remove_silent_voices();
        EXPECT_EQ(w->get_voice_num(), c.left);
    }
}

} // namespace
