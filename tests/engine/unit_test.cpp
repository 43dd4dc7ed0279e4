/*
 * Exercises the unit's tone pipeline and its two unit-chunk readers. The helpers build a prepared
 * woice from 16-bit stereo PCM voices and attach it to a unit, starting each tone it has room for.
 * They then run frames in the renderer's order: envelope, then sample into the two rings, then key
 * step, then position step. Each test checks ring entries, tone state (sample_pos, life_count,
 * on_count, env_volume) or tone_supple sums against values worked out by hand. The chunk tests
 * feed byte images built with Bytes through a MemStream and check the result, the fields read and
 * where the stream stops.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "bytes.h"
#include "engine/numeric.h"
#include "engine/pulse_pcm.h"
#include "engine/unit.h"
#include "engine/woice.h"
#include "memstream.h"

using rztest::Bytes;
using rztest::MemStream;

namespace {

// One voice of a test woice: its frames (left, right), flags and an optional envelope.
struct VoiceSetup {
    // Left-channel frames. Their count is the voice's frame count, so right must hold at least as
    // many values, because make_woice reads right[f] for every frame of left.
    std::vector<int16_t> left;
    std::vector<int16_t> right;
    uint32_t flags = 0;
    // Only a value above 0 attaches an envelope. The points are then copied into a fresh array,
    // and the voice gets rznaDATA_FLAG_ENVELOPE.
    int envelope_fps = 0;                 // 0: no envelope
    // Head points in order. Their count becomes envelope_head_num, whether or not a tail follows.
    std::vector<rznaPoint> envelope_head; // with envelope_fps
    // When 0 or more, one tail point (release_x, 0) is appended after the head, and
    // envelope_tail_num becomes 1.
    int release_x = -1;                   // tail point x; -1: none
    // make_woice still fills a PCM buffer for any type. Only the preparation in tone_ready looks
    // at the type.
    int wave_type = rznaWAVE_PCM;         // another type prepares to an empty instance
};

// Same value in both channels for every frame, so mono averaging and stereo panning both start
// from one known level.
VoiceSetup constant_unit_voice(int16_t value, int frames, uint32_t flags = 0) {
    VoiceSetup v;
    v.left.assign(static_cast<size_t>(frames), value);
    v.right.assign(static_cast<size_t>(frames), value);
    v.flags = flags;
    return v;
}

// A woice of PCM voices at 44100 Hz, prepared at the given output rate.
std::unique_ptr<rznaWoice> make_woice(const std::vector<VoiceSetup>& setups, int sps = 44100) {
    auto w = std::make_unique<rznaWoice>(RZ_MEM_CALLBACKS);
    // EXPECT rather than ASSERT because a helper returning a value cannot use ASSERT. A failure is
    // reported and the build goes on.
    EXPECT_TRUE(w->allocate(static_cast<int>(setups.size())));
    for (size_t i = 0; i < setups.size(); i++) {
        const VoiceSetup& s = setups[i];
        rznaVoiceUnit* v = w->get_voice_writable(static_cast<int>(i));
        v->wave_type = s.wave_type;
        v->voice_flags = s.flags;
        const int frames = static_cast<int>(s.left.size());
        // Every voice gets a 2-channel, 44100 Hz, 16-bit buffer. The sps argument only changes the
        // rate passed to tone_ready.
        EXPECT_EQ(v->pcm->create(2, 44100, 16, frames), rznaOK);
        uint8_t* b = v->pcm->get_buffer_writable();
        for (int f = 0; f < frames; f++) {
            // The casts to uint16_t make the shifts act on the two's-complement bits. For example,
            // -2 becomes 0xFFFE and is stored as 0xFE, 0xFF.
            const uint16_t l = static_cast<uint16_t>(s.left[f]), r = static_cast<uint16_t>(s.right[f]);
            // Frames are interleaved at 4 bytes each: left low byte, left high byte, right low
            // byte, right high byte.
            b[f * 4 + 0] = static_cast<uint8_t>(l);
            b[f * 4 + 1] = static_cast<uint8_t>(l >> 8);
            b[f * 4 + 2] = static_cast<uint8_t>(r);
            b[f * 4 + 3] = static_cast<uint8_t>(r >> 8);
        }
        if (s.envelope_fps > 0) {
            std::vector<rznaPoint> pts = s.envelope_head;
            // The tail goes after the head, so the array is head points followed by at most one
            // release point.
            if (s.release_x >= 0) pts.push_back({s.release_x, 0});
            // The array is sized for head plus tail and is handed to the voice, which holds it
            // from here on.
            v->envelope_points = rzna_new_array<rznaPoint>(static_cast<int64_t>(pts.size()));
            for (size_t k = 0; k < pts.size(); k++)
                v->envelope_points[k] = pts[k];
            v->envelope_fps = s.envelope_fps;
            v->envelope_head_num = static_cast<int>(s.envelope_head.size());
            v->envelope_tail_num = s.release_x >= 0 ? 1 : 0;
            v->data_flags |= rznaDATA_FLAG_ENVELOPE;
        }
    }
    // Preparation at the output rate builds the per-voice instances (samples, envelope table,
    // release length) that the tone code reads.
    EXPECT_EQ(w->tone_ready(nullptr, sps), rznaOK);
    return w;
}

std::unique_ptr<rznaUnit> make_unit() {
    return std::make_unique<rznaUnit>(RZ_MEM_CALLBACKS);
}

// A unit playing the woice: every voice started for `life` frames, released after `on`.
std::unique_ptr<rznaUnit> playing_unit(const rznaWoice& w, int life = 1000, int on = 1000) {
    auto u = make_unit();
    EXPECT_TRUE(u->set_woice(&w));
    // The loop stops at k_tone_num as well as at the voice count, so voices past the unit's tone
    // slots are never started.
    for (int i = 0; i < w.get_voice_num() && i < rznaUnit::k_tone_num; i++) {
        // Each tone restarts at position 0 with a step of 1.0 before it is started with its life
        // and on counts.
        u->tone_reset(i, 0, 1.0f);
        u->tone_start(i, life, on);
    }
    return u;
}

// One frame as the renderer runs it, for output channels `channels`; the two ring entries
// written at ring_index come back.
struct Frame {
    // The values written to ring 0 and ring 1 at the frame's ring index.
    int32_t left, right;
};

// smooth_frames defaults to 176, the smoothing length for 44100 Hz; factor scales this frame's
// position step.
Frame run_frame(rznaUnit& u, int channels, int ring_index, bool mute = false, int smooth_frames = 176,
                float factor = 1.0f) {
    // Envelope first, so the sample written this frame already uses this frame's env_volume.
    u.tone_envelope();
    u.tone_sample(mute, channels, ring_index, smooth_frames);
    // The rings are read right after sampling, before the increments move the tone on.
    Frame f{u.get_ring(0, ring_index), u.get_ring(1, ring_index)};
    // Key and position advance after the frame, so the next call sees them; this matches the
    // renderer's per-frame order.
    u.tone_increment_key();
    u.tone_increment_sample(factor);
    return f;
}

} // namespace

TEST(Unit, StartsNamedNoNameWithBothSwitchesOnAndResetLevels) {
    auto u = make_unit();
    int len = -1;
    // The default name is the 7-byte "no name". Its length is written through the pointer.
    EXPECT_STREQ(u->get_name(&len), "no name");
    EXPECT_EQ(len, 7);
    // has_name is true for the default because it tests for a nonzero length, not for a user-set
    // name.
    EXPECT_TRUE(u->has_name());
    EXPECT_TRUE(u->is_operated());
    EXPECT_TRUE(u->is_played());
    EXPECT_EQ(u->get_volume(), 104);
    EXPECT_EQ(u->get_velocity(), 104);
    EXPECT_EQ(u->get_group(), 0);
    EXPECT_EQ(u->get_tuning(), 1.0f);
    EXPECT_EQ(u->get_pan_vol(0), 64);
    EXPECT_EQ(u->get_pan_vol(1), 64);
    EXPECT_EQ(u->get_woice(), nullptr);
    // Tone 0 exists and is idle; indexes 2 and -1 return null, so the unit has two tone slots.
    EXPECT_EQ(u->get_tone(0)->life_count, 0);
    EXPECT_EQ(u->get_tone(2), nullptr);
    EXPECT_EQ(u->get_tone(-1), nullptr);
}

TEST(Unit, NamesTakeZeroToSixteenBytesAndRefuseTheRest) {
    struct Case {
        const char* text;
        int len;
        bool ok;
        const char* want;
        int want_len;
    } cases[] = {
        {"bass", 4, true, "bass", 4},
        {"sixteen-letters!", 16, true, "sixteen-letters!", 16},
        {"bassline", 4, true, "bass", 4},
        {"", 0, true, "", 0},
        {"seventeen-letters", 17, false, "no name", 7},
        {"bass", -1, false, "no name", 7},
        {nullptr, 3, false, "no name", 7},
    };
    for (const Case& c : cases) {
        auto u = make_unit();
        EXPECT_EQ(u->set_name(c.text, c.len), c.ok) << c.len;
        int len = -1;
        EXPECT_STREQ(u->get_name(&len), c.want);
        EXPECT_EQ(len, c.want_len);
        EXPECT_EQ(u->has_name(), c.want_len > 0);
        // Byte 16 is always the terminator, so the buffer holds 16 characters plus a zero whatever
        // was set.
        EXPECT_EQ(u->get_name(nullptr)[16], '\0');
    }
}

TEST(Unit, ResetToneStateKeepsKeyAndWoice) {
    auto w = make_woice({constant_unit_voice(100, 10)});
    auto u = make_unit();
    ASSERT_TRUE(u->set_woice(w.get()));
    // set_key followed by finish_portament places the key at once, with no slide left running.
    u->set_key(0x7000);
    u->finish_portament();
    u->set_group(3);
    u->set_volume(10);
    u->set_velocity(20);
    u->set_tuning(2.0f);
    u->set_portament(50);
    // Pan volume 0 in stereo lowers the right side to 0, and pan time 0 delays the right channel;
    // the reset must undo both.
    u->set_pan_volume(2, 0);
    u->set_pan_time(2, 0, 44100);
    u->reset_tone_state();
    EXPECT_EQ(u->get_group(), 0);
    EXPECT_EQ(u->get_volume(), 104);
    EXPECT_EQ(u->get_velocity(), 104);
    EXPECT_EQ(u->get_tuning(), 1.0f);
    EXPECT_EQ(u->get_portament_num(), 0);
    EXPECT_EQ(u->get_pan_vol(1), 64);
    EXPECT_EQ(u->get_pan_time(1), 0);
    // The key and the woice survive the reset, while every level and pan value returns to its
    // default.
    EXPECT_EQ(u->get_key_now(), 0x7000);
    EXPECT_EQ(u->get_woice(), w.get());
}

TEST(Unit, SetWoiceRefusesNullAndStartsTheKeyAtTheNaturalPitch) {
    auto w = make_woice({constant_unit_voice(100, 10)});
    auto u = make_unit();
    // A null woice is refused before anything changes.
    EXPECT_FALSE(u->set_woice(nullptr));
    u->set_key(0x5000);
    u->finish_portament();
    ASSERT_TRUE(u->set_woice(w.get()));
    // Attaching a woice moves the key to 0x6000 whatever was set before, with start equal to now
    // and no margin left.
    EXPECT_EQ(u->get_key_now(), 0x6000);
    EXPECT_EQ(u->get_key_start(), 0x6000);
    EXPECT_EQ(u->get_key_margin(), 0);
}

// The level is sample × velocity / 128 × volume / 128, then the pan side / 64, each step
// truncating. For example, 16384 × 104 / 128 = 13312, and × 104 / 128 = 10816. With pan 32, right
// is 10816 × 32 / 64 = 5408.
TEST(UnitTone, LevelsScaleByVelocityVolumeAndPanTruncatingLeftToRight) {
    struct Case {
        int16_t left, right;
        int velocity, volume, channels, pan;
        int32_t want_left, want_right;
    } cases[] = {
        {16384, 16384, 104, 104, 2, 64, 10816, 10816},
        {16384, 16384, 104, 104, 2, 0, 10816, 0},
        {16384, 16384, 104, 104, 2, 128, 0, 10816},
        {16384, 16384, 104, 104, 2, 32, 10816, 5408},
        {16384, 16384, 104, 104, 2, 96, 5408, 10816},
        // Mono: the two channels averaged, pan ignored.
        {16384, 0, 128, 128, 1, 0, 8192, 8192},
        {16383, 0, 128, 128, 1, 128, 8191, 8191},
        // -100 x 100 / 128 = -78, x 100 / 128 = -60: each division truncates toward zero.
        {-100, -100, 100, 100, 2, 64, -60, -60},
        {32767, -32768, 128, 128, 2, 64, 32767, -32768},
    };
    for (const Case& c : cases) {
        VoiceSetup setup;
        setup.left.assign(8, c.left);
        setup.right.assign(8, c.right);
        auto w = make_woice({setup});
        // life and on are 1000 frames, so the tone is in its sustained part for the single frame
        // checked.
        auto u = playing_unit(*w);
        u->set_velocity(c.velocity);
        u->set_volume(c.volume);
        u->set_pan_volume(c.channels, c.pan);
        // Ring index 5 is arbitrary; any index below 64 is valid.
        const Frame f = run_frame(*u, c.channels, 5);
        EXPECT_EQ(f.left, c.want_left) << c.left << " pan " << c.pan << " ch " << c.channels;
        EXPECT_EQ(f.right, c.want_right) << c.left << " pan " << c.pan << " ch " << c.channels;
    }
}

// In stereo a pan below 64 lowers the right side to pan, and a pan above 64 lowers the left to 128
// − pan. For example, 65 gives 63 and 64. In mono both sides stay at 64.
TEST(UnitTone, PanByVolumeSetsOneSideOnlyInStereo) {
    struct Case {
        int channels, pan, left, right;
    } cases[] = {
        {2, 0, 64, 0},   {2, 64, 64, 64}, {2, 128, 0, 64},  {2, 63, 64, 63},
        {2, 65, 63, 64}, {1, 0, 64, 64},  {1, 128, 64, 64},
    };
    for (const Case& c : cases) {
        auto u = make_unit();
        u->set_pan_volume(c.channels, c.pan);
        EXPECT_EQ(u->get_pan_vol(0), c.left) << c.channels << "/" << c.pan;
        EXPECT_EQ(u->get_pan_vol(1), c.right) << c.channels << "/" << c.pan;
    }
}

TEST(UnitTone, PanByTimeDelaysOneChannelThroughTheSixtyFourFrameRing) {
    // The delay in frames scales with 44100 / sps; the ring holds 64 frames, so what is heard
    // is the delay modulo 64.
    struct Case {
        // Pan time is the stored per-channel delay; at 44100 Hz, pan 0 gives 63 frames on the
        // right and pan 128 gives 63 on the left.
        int pan, sps;
        int want_left, want_right; // stored delays
        int heard_left, heard_right;
    } cases[] = {
        {0, 44100, 0, 63, 0, 63},  {0, 22050, 0, 126, 0, 62},  {0, 11025, 0, 252, 0, 60},
        {0, 48000, 0, 57, 0, 57},  {128, 44100, 63, 0, 63, 0}, {64, 44100, 0, 0, 0, 0},
        {32, 44100, 0, 32, 0, 32}, {100, 44100, 36, 0, 36, 0},
    };
    for (const Case& c : cases) {
        auto w = make_woice({constant_unit_voice(1000, 4000)});
        // With a life of one frame only frame 0 sounds, so each channel's supple sum turns nonzero
        // exactly once, at its delay modulo 64.
        auto u = playing_unit(*w, 1); // sounds one frame only
        u->set_velocity(128);
        u->set_volume(128);
        u->set_pan_time(2, c.pan, c.sps);
        EXPECT_EQ(u->get_pan_time(0), c.want_left);
        EXPECT_EQ(u->get_pan_time(1), c.want_right);
        int heard[2] = {-1, -1};
        // The 64 frames cover the whole ring, so every delay from 0 to 63 is seen.
        for (int frame = 0; frame < 64; frame++) {
            u->tone_envelope();
            // Ring index equals the frame number, so ring entry k holds frame k's sample.
            u->tone_sample(false, 2, frame, 176);
            for (int ch = 0; ch < 2; ch++) {
                // Fresh sums every frame. The unit's group is 0, so only sums[0] may change.
                int32_t sums[7] = {};
                u->tone_supple(sums, ch, frame);
                if (sums[0] != 0) {
                    EXPECT_EQ(heard[ch], -1) << "heard twice";
                    // Velocity and volume at 128 and pan 64 leave the level at 1000, which shows
                    // the delayed entry arrives undamped.
                    EXPECT_EQ(sums[0], 1000);
                    heard[ch] = frame;
                }
            }
            u->tone_increment_key();
            u->tone_increment_sample(1.0f);
        }
        EXPECT_EQ(heard[0], c.heard_left) << c.pan << "@" << c.sps;
        EXPECT_EQ(heard[1], c.heard_right) << c.pan << "@" << c.sps;
    }
}

// Mono output, and any rate of 0 or below, store no delay instead of dividing by the rate.
TEST(UnitTone, PanByTimeIsNoDelayInMonoOrWithoutARate) {
    auto u = make_unit();
    u->set_pan_time(1, 0, 44100);
    EXPECT_EQ(u->get_pan_time(1), 0);
    u->set_pan_time(2, 0, 0);
    EXPECT_EQ(u->get_pan_time(1), 0);
    u->set_pan_time(2, 0, -44100);
    EXPECT_EQ(u->get_pan_time(1), 0);
}

// Each tone_increment_key call advances the slide one frame and returns the key now. For example,
// 0x6000 to 0x6400 over 4 frames moves 0x100 per frame.
TEST(UnitTone, PortamentoStepsOncePerFrameAndLandsOnTheTarget) {
    struct Case {
        int frames, from, to;
        std::vector<int> keys;
    } cases[] = {
        {4, 0x6000, 0x6400, {0x6100, 0x6200, 0x6300, 0x6400, 0x6400}},
        // Integer part of pos x margin / num + start, in double.
        {3, 0x6000, 0x6100, {0x6055, 0x60AA, 0x6100, 0x6100}},
        {3, 0x6100, 0x6000, {0x60AA, 0x6055, 0x6000, 0x6000}},
        {0, 0x6000, 0x6400, {0x6400, 0x6400}},
        {1, 0x6000, 0x5000, {0x5000, 0x5000}},
    };
    auto w = make_woice({constant_unit_voice(1, 4)});
    for (const Case& c : cases) {
        auto u = make_unit();
        ASSERT_TRUE(u->set_woice(w.get()));
        // set_key then finish_portament places the start key, so the slide under test begins from
        // c.from.
        u->set_key(c.from);
        u->finish_portament();
        u->set_portament(c.frames);
        u->set_key(c.to);
        // Each key list is one entry longer than the slide (two for no slide), showing the key
        // holds once landed.
        for (size_t i = 0; i < c.keys.size(); i++)
            EXPECT_EQ(u->tone_increment_key(), c.keys[i]) << c.frames << " frame " << i;
        EXPECT_EQ(u->get_key_now(), c.to);
        // A slide ends by moving its start; without one the target stays a margin.
        EXPECT_EQ(u->get_key_margin(), c.frames > 0 ? 0 : c.to - c.from);
    }
}

TEST(UnitTone, ANewKeyMidSlideStartsFromTheKeyNowSounding) {
    auto w = make_woice({constant_unit_voice(1, 4)});
    auto u = make_unit();
    ASSERT_TRUE(u->set_woice(w.get()));
    u->set_portament(4);
    u->set_key(0x6400);
    // The slide runs 0x6000 to 0x6400 from the key that set_woice placed.
    EXPECT_EQ(u->tone_increment_key(), 0x6100);
    EXPECT_EQ(u->tone_increment_key(), 0x6200);
    // A new key mid-slide restarts the slide from the key now sounding.
    u->set_key(0x6000); // from 0x6200
    EXPECT_EQ(u->get_key_start(), 0x6200);
    // The slide restarts from 0x6200 toward 0x6000: −0x200 over 4 frames is −0x80 per frame, so
    // the first step gives 0x6180.
    EXPECT_EQ(u->tone_increment_key(), 0x6180);
    // finish_portament ends a running slide at its target at once.
    u->finish_portament();
    EXPECT_EQ(u->get_key_now(), 0x6000);
    EXPECT_EQ(u->tone_increment_key(), 0x6000);
}

TEST(UnitTone, PositionsAdvanceByAFloatProductAddedInDouble) {
    auto w = make_woice({constant_unit_voice(1, 100000)});
    auto u = make_unit();
    ASSERT_TRUE(u->set_woice(w.get()));
    u->tone_reset(0, 0, 1.1f);
    u->tone_start(0, 100, 100);
    u->set_tuning(1.3f);
    u->tone_increment_sample(0.7f);
    // Tone step 1.1, tuning 1.3 and factor 0.7 are multiplied in float. Only the float product is
    // widened and added to the double position, so the exact comparison fails if the types or the
    // order change.
    const float product = 1.1f * 1.3f * 0.7f;
    EXPECT_EQ(u->get_tone(0)->sample_pos, static_cast<double>(product));
    u->tone_increment_sample(0.7f);
    EXPECT_EQ(u->get_tone(0)->sample_pos, static_cast<double>(product) + static_cast<double>(product));
}

TEST(UnitTone, LoopingVoicesWrapAndOthersEndAtTheBody) {
    struct Case {
        bool loop;
        float step;
        std::vector<double> positions; // after each increment
        std::vector<int> lives;
    } cases[] = {
        {true, 30.0f, {30, 60, 90, 20, 50}, {9, 8, 7, 6, 5}},
        // Past the end by more than the body: restart at 0.
        {true, 250.0f, {0, 0}, {9, 8}},
        {true, 100.0f, {0, 0}, {9, 8}},
        {false, 30.0f, {30, 60, 90, 120}, {9, 8, 7, 0}},
    };
    for (const Case& c : cases) {
        auto w = make_woice({constant_unit_voice(5, 100, c.loop ? uint32_t{rznaVOICE_FLAG_LOOP} : 0u)});
        auto u = make_unit();
        ASSERT_TRUE(u->set_woice(w.get()));
        u->tone_reset(0, 0, c.step);
        u->tone_start(0, 10, 10);
        for (size_t i = 0; i < c.positions.size(); i++) {
            u->tone_increment_sample(1.0f);
            EXPECT_EQ(u->get_tone(0)->sample_pos, c.positions[i]) << c.step << " step " << i;
            EXPECT_EQ(u->get_tone(0)->life_count, c.lives[i]) << c.step << " step " << i;
        }
    }
}

// The step that takes life to 0 moves neither the position nor on_count; both keep the values from
// the step before.
TEST(UnitTone, TheLastFrameOfLifeDoesNotMoveThePosition) {
    auto w = make_woice({constant_unit_voice(5, 100)});
    auto u = make_unit();
    ASSERT_TRUE(u->set_woice(w.get()));
    u->tone_reset(0, 0, 1.0f);
    // Life 2 and on 5, so the tone ends while still held: the second increment is the last frame
    // of life.
    u->tone_start(0, 2, 5);
    u->tone_increment_sample(1.0f);
    EXPECT_EQ(u->get_tone(0)->sample_pos, 1.0);
    EXPECT_EQ(u->get_tone(0)->on_count, 4);
    u->tone_increment_sample(1.0f);
    EXPECT_EQ(u->get_tone(0)->life_count, 0);
    EXPECT_EQ(u->get_tone(0)->sample_pos, 1.0);
    EXPECT_EQ(u->get_tone(0)->on_count, 4);
}

TEST(UnitTone, AnUnusablePositionEndsTheTone) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float tuning;
        uint32_t flags;
    } cases[] = {{nan, 0}, {nan, rznaVOICE_FLAG_LOOP}, {-1.0f, rznaVOICE_FLAG_LOOP}, {inf, 0}};
    for (const Case& c : cases) {
        auto w = make_woice({constant_unit_voice(5, 100, c.flags)});
        auto u = playing_unit(*w, 100, 100);
        u->set_tuning(c.tuning);
        u->tone_increment_sample(1.0f);
        EXPECT_EQ(u->get_tone(0)->life_count, 0) << c.tuning;
        // Once ended, the tone writes silence on the next frame.
        EXPECT_EQ(run_frame(*u, 2, 0).left, 0);
    }
    // An infinite step on a looping voice starts over at 0 and goes on.
    auto w = make_woice({constant_unit_voice(5, 100, rznaVOICE_FLAG_LOOP)});
    auto u = playing_unit(*w, 100, 100);
    u->set_tuning(inf);
    u->tone_increment_sample(1.0f);
    EXPECT_EQ(u->get_tone(0)->sample_pos, 0.0);
    // The restart at 0 uses up one frame of life like any other step.
    EXPECT_EQ(u->get_tone(0)->life_count, 99);
}

// Mute clears the rings only when the unit's played flag is off. A played unit sounds even when
// mute is requested.
TEST(UnitTone, MuteSilencesOnlyUnitsWhosePlayedFlagIsOff) {
    struct Case {
        bool mute, played;
        int channels;
        int32_t want_left, want_right;
    } cases[] = {
        {true, false, 2, 0, 0},
        {true, true, 2, 1000, 1000},
        {false, false, 2, 1000, 1000},
        // Mono output: only the first ring is cleared; the second keeps what it held.
        {true, false, 1, 0, 777},
    };
    for (const Case& c : cases) {
        auto w = make_woice({constant_unit_voice(1000, 4000)});
        auto marker = make_woice({constant_unit_voice(777, 10)});
        // Leave a mark in both rings at index 3 first.
        auto u = playing_unit(*marker);
        u->set_velocity(128);
        u->set_volume(128);
        // With velocity and volume at 128, the constant 777 is written unchanged, so it can be
        // recognised.
        u->tone_sample(false, 2, 3, 176);
        ASSERT_EQ(u->get_ring(1, 3), 777);
        ASSERT_TRUE(u->set_woice(w.get()));
        // Tone 0 is restarted for 100 frames, so the tone is alive when mute is tried.
        u->tone_start(0, 100, 100);
        u->set_played(c.played);
        // Ring index 3 again, so the writes under test land on the marked entries.
        u->tone_sample(c.mute, c.channels, 3, 176);
        EXPECT_EQ(u->get_ring(0, 3), c.want_left);
        EXPECT_EQ(u->get_ring(1, 3), c.want_right);
        // A muted tone runs on.
        const double before = u->get_tone(0)->sample_pos;
        u->tone_increment_sample(1.0f);
        // The position still advances under mute, so unmuting resumes later in the wave rather
        // than where muting began.
        EXPECT_GT(u->get_tone(0)->sample_pos, before);
    }
}

TEST(UnitTone, SmoothVoicesFadeOverTheLastFramesOfTheirLife) {
    // 44100 / 250 = 176 smooth frames: the last 175 frames of life are scaled by life / 176.
    auto w = make_woice({constant_unit_voice(1000, 4000, rznaVOICE_FLAG_SMOOTH | rznaVOICE_FLAG_LOOP)});
    auto plain = make_woice({constant_unit_voice(1000, 4000, rznaVOICE_FLAG_LOOP)});
    auto u = playing_unit(*w, 300, 300);
    auto p = playing_unit(*plain, 300, 300);
    for (auto* unit : {u.get(), p.get()}) {
        unit->set_velocity(128);
        unit->set_volume(128);
    }
    for (int frame = 0; frame < 300; frame++) {
        // Life is counted before this frame runs, 300 at frame 0 down to 1 at frame 299.
        const int life = 300 - frame;
        // Ring index wraps with & 63 to stay inside the 64-entry ring.
        const Frame f = run_frame(*u, 2, frame & 63);
        const Frame g = run_frame(*p, 2, frame & 63);
        // For example, with 88 frames of life left the smooth voice gives 1000 × 88 / 176 = 500,
        // while the plain voice stays at 1000.
        const int32_t want = life < 176 ? 1000 * life / 176 : 1000;
        ASSERT_EQ(f.left, want) << "life " << life;
        ASSERT_EQ(g.left, 1000) << "life " << life;
    }
    // After 300 frames life is 0 and the smooth voice falls silent.
    EXPECT_EQ(run_frame(*u, 2, 0).left, 0);
    // No smooth frames (a rate below 250): nothing to fade.
    auto q = playing_unit(*w, 3, 3);
    q->set_velocity(128);
    q->set_volume(128);
    // smooth_frames 0 turns fading off, so even with 3 frames of life left the level stays 1000.
    EXPECT_EQ(run_frame(*q, 2, 0, false, 0).left, 1000);
}

TEST(UnitTone, EnvelopesHoldTheirLastLevelThenFallLinearlyOverTheRelease) {
    // fps 44100: table [0, 32, 64, 96], release 8 frames.
    VoiceSetup setup = constant_unit_voice(1280, 4000, rznaVOICE_FLAG_LOOP);
    setup.envelope_fps = 44100;
    setup.envelope_head = {{0, 0}, {4, 128}};
    setup.release_x = 8;
    auto w = make_woice({setup});
    // Envelope head (0,0),(4,128) at 44100 fps prepares 4 table entries, and the release point at
    // x 8 becomes 8 release frames.
    ASSERT_EQ(w->get_instance(0)->envelope_len, 4);
    ASSERT_EQ(w->get_instance(0)->release_samples, 8);
    auto u = playing_unit(*w, 14, 6);
    u->set_velocity(128);
    u->set_volume(128);
    // env_volume starts at 0 before the first frame, the envelope's first value.
    EXPECT_EQ(u->get_tone(0)->env_volume, 0);
    // Frames 0–3 read the table, then the last value 96 holds while the note is on. After release
    // it falls 12 per frame (96 / 8), down to 12 at the last frame of life.
    const int want_env[] = {0, 32, 64, 96, 96, 96, 96, 84, 72, 60, 48, 36, 24, 12};
    for (int frame = 0; frame < 14; frame++) {
        const Frame f = run_frame(*u, 2, frame);
        EXPECT_EQ(u->get_tone(0)->env_volume, want_env[frame]) << frame;
        // The sample 1280 × env / 128 is 10 × env, so output follows the envelope exactly.
        EXPECT_EQ(f.left, 1280 * want_env[frame] / 128) << frame;
    }
    EXPECT_EQ(u->get_tone(0)->life_count, 0);
}

TEST(UnitTone, AnEnvelopeWithoutReleaseFallsSilentWhenTheNoteIsReleased) {
    VoiceSetup setup = constant_unit_voice(1280, 4000, rznaVOICE_FLAG_LOOP);
    setup.envelope_fps = 44100;
    setup.envelope_head = {{0, 0}, {2, 128}};
    auto w = make_woice({setup});
    // No release point, so there are no release frames.
    ASSERT_EQ(w->get_instance(0)->release_samples, 0);
    auto u = playing_unit(*w, 10, 3);
    u->set_velocity(128);
    u->set_volume(128);
    // The head (0,0),(2,128) makes a 2-entry table [0, 64]. The last value holds until on_count
    // runs out at 3 frames, then drops straight to 0.
    const int want_env[] = {0, 64, 64, 0, 0, 0};
    for (int frame = 0; frame < 6; frame++) {
        run_frame(*u, 2, frame);
        EXPECT_EQ(u->get_tone(0)->env_volume, want_env[frame]) << frame;
    }
}

TEST(UnitTone, VoicesWithoutEnvelopeSoundAtFullLevel) {
    auto w = make_woice({constant_unit_voice(1280, 40)});
    auto u = playing_unit(*w);
    // A voice without envelope starts its tone at the full 128.
    EXPECT_EQ(u->get_tone(0)->env_volume, 128);
    u->set_velocity(128);
    u->set_volume(128);
    EXPECT_EQ(run_frame(*u, 2, 0).left, 1280);
}

TEST(UnitTone, EmptyVoicesAreSilentAndNeverRead) {
    // A wave type preparation does not know leaves its instance empty.
    for (uint32_t flags : {0u, static_cast<uint32_t>(rznaVOICE_FLAG_LOOP)}) {
        VoiceSetup setup = constant_unit_voice(0, 4, flags);
        setup.wave_type = 5;
        auto w = make_woice({setup});
        // Wave type 5 is not one preparation knows, so the instance keeps no samples.
        ASSERT_EQ(w->get_instance(0)->samples, nullptr);
        auto u = playing_unit(*w, 100, 100);
        // Both a looping and a one-shot empty voice must write zeros without reading through the
        // null sample pointer.
        for (int frame = 0; frame < 4; frame++) {
            const Frame f = run_frame(*u, 2, frame);
            EXPECT_EQ(f.left, 0);
            EXPECT_EQ(f.right, 0);
        }
    }
}

TEST(UnitTone, OnlyTheFirstTwoVoicesOfAWoiceSound) {
    auto w = make_woice(
        {constant_unit_voice(1000, 40), constant_unit_voice(2000, 40), constant_unit_voice(4000, 40)});
    auto u = playing_unit(*w);
    u->set_velocity(128);
    u->set_volume(128);
    // Index 2 has no tone slot, so tone_start and tone_reset ignore it.
    u->tone_start(2, 100, 100); // no third tone state: ignored
    u->tone_reset(2, 0, 1.0f);
    // Only voices 0 and 1 sound: 1000 + 2000 = 3000, and the 4000 voice is left out.
    EXPECT_EQ(run_frame(*u, 2, 0).left, 3000);
    // In mono the two tones' averages still add to 3000, and the same value is written to the
    // second ring.
    EXPECT_EQ(run_frame(*u, 1, 1).right, 3000);
}

TEST(UnitTone, AUnitWithoutWoiceWritesSilenceAndDetachingStopsItsTones) {
    auto u = make_unit();
    // With no woice the unit samples zeros.
    EXPECT_EQ(run_frame(*u, 2, 0).left, 0);
    auto w = make_woice({constant_unit_voice(1000, 40)});
    // Reassigning u destroys the first unit and starts a new one playing w.
    u = playing_unit(*w);
    EXPECT_NE(run_frame(*u, 2, 1).left, 0);
    u->detach_woice();
    EXPECT_EQ(u->get_woice(), nullptr);
    // Detaching sets life to 0 on the tones, so no tone keeps a pointer into the woice it no
    // longer holds.
    EXPECT_EQ(u->get_tone(0)->life_count, 0);
    EXPECT_EQ(run_frame(*u, 2, 1).left, 0);
}

TEST(UnitTone, SuppleAddsTheRingToTheUnitsGroupAndGroupsOutsideTheSevenCountAsZero) {
    struct Case {
        int group, want_index;
    } cases[] = {{0, 0}, {3, 3}, {6, 6}, {7, 0}, {1000, 0}, {-1, 0}, {INT_MIN, 0}};
    auto w = make_woice({constant_unit_voice(1000, 40)});
    for (const Case& c : cases) {
        auto u = playing_unit(*w);
        u->set_velocity(128);
        u->set_volume(128);
        u->set_group(c.group);
        u->tone_sample(false, 2, 9, 176);
        // Every sum starts at 1, so an addition shows as 1001 and any untouched group stays 1.
        int32_t sums[7] = {1, 1, 1, 1, 1, 1, 1};
        u->tone_supple(sums, 0, 9);
        for (int g = 0; g < 7; g++)
            EXPECT_EQ(sums[g], g == c.want_index ? 1001 : 1) << c.group;
    }
    // Sums saturate rather than wrap.
    auto u = playing_unit(*w);
    u->set_velocity(128);
    u->set_volume(128);
    // Index 0 is sampled, so the supple below reads a frame that holds 1000.
    u->tone_sample(false, 2, 0, 176);
    // INT32_MAX − 10 plus 1000 would overflow; the sum stops at INT32_MAX instead.
    int32_t sums[7] = {INT32_MAX - 10, 0, 0, 0, 0, 0, 0};
    // Channel 1 at ring index 0 holds the same 1000 as channel 0, since pan is centred.
    u->tone_supple(sums, 1, 0);
    EXPECT_EQ(sums[0], INT32_MAX);
}

TEST(UnitTone, ClearRingsAndToneStopSilenceTheUnit) {
    auto w = make_woice({constant_unit_voice(1000, 40)});
    auto u = playing_unit(*w);
    u->tone_sample(false, 2, 0, 176);
    ASSERT_NE(u->get_ring(0, 0), 0);
    // clear_rings zeroes both rings without stopping the tones.
    u->clear_rings();
    EXPECT_EQ(u->get_ring(0, 0), 0);
    EXPECT_EQ(u->get_ring(1, 0), 0);
    // tone_stop ends the tones by setting life_count to 0.
    u->tone_stop();
    EXPECT_EQ(u->get_tone(0)->life_count, 0);
}

TEST(UnitTone, ExtremeValuesFromFilesStayDefined) {
    // Everything a file can put into the unit's fields; sanitizers watch the arithmetic.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        int key, portament, velocity, volume, pan, pan_time, group;
        float tuning;
    } cases[] = {
        {INT_MAX, 4, INT_MAX, INT_MAX, INT_MAX, INT_MAX, 1000, nan},
        {INT_MIN, INT_MAX, INT_MIN, INT_MAX, INT_MIN, INT_MIN, -1000, -nan},
        {INT_MAX, 1, INT_MAX, INT_MIN, 64, 64, INT_MAX, 1e38f},
        {INT_MIN, 3, 1 << 30, 1 << 30, -5, 200, 6, std::numeric_limits<float>::infinity()},
        {0, INT_MIN, 0, 0, 0, 0, 0, 0.0f},
    };
    // The first voice is loud, enveloped, smoothed and looping, and the second voice is loud and
    // looping, so every level path runs with extreme inputs.
    VoiceSetup env_voice = constant_unit_voice(-32768, 64, rznaVOICE_FLAG_LOOP | rznaVOICE_FLAG_SMOOTH);
    env_voice.envelope_fps = 1000;
    env_voice.envelope_head = {{0, 0}, {1, 128}};
    // Release at x 1 with a 1000 fps envelope gives a short release for the output rate.
    env_voice.release_x = 1;
    auto w = make_woice({env_voice, constant_unit_voice(32767, 64, rznaVOICE_FLAG_LOOP)});
    for (const Case& c : cases) {
        // Life INT_MAX keeps the tones alive through all 200 frames; on 3 sends them into release
        // almost at once.
        auto u = playing_unit(*w, INT_MAX, 3);
        u->set_velocity(c.velocity);
        u->set_volume(c.volume);
        u->set_pan_volume(2, c.pan);
        u->set_pan_time(2, c.pan_time, 44100);
        u->set_group(c.group);
        u->set_tuning(c.tuning);
        // The portament is set before the key, so each case also slides from 0x6000 toward an
        // extreme key.
        u->set_portament(c.portament);
        u->set_key(c.key);
        // There are no expectations in the loop; the case passes if all 200 frames, with supple on
        // both channels, run through.
        for (int frame = 0; frame < 200; frame++) {
            run_frame(*u, 2, frame, false, 176, 1.0f);
            int32_t sums[7] = {};
            u->tone_supple(sums, 0, frame);
            u->tone_supple(sums, 1, frame);
        }
        // The key jumps to the opposite extreme and the slide is then finished, so the widest key
        // change is sampled once.
        u->set_key(c.key == INT_MIN ? INT_MAX : INT_MIN);
        u->finish_portament();
        run_frame(*u, 1, 0);
    }
}

TEST(UnitChunk, FirstGenerationUnitsCarryNameAndGroupAndMustBeTypeOne) {
    struct Case {
        uint16_t type;
        size_t cut; // bytes of the body offered; 0 = all
        bool ok;
    } cases[] = {{1, 0, true}, {2, 0, false}, {0, 0, false}, {1, 23, false}, {1, 4, false}};
    for (const Case& c : cases) {
        Bytes b;
        // A first-generation unit body: u32 size 20, a 16-byte zero-padded name, u16 type, u16
        // group, 24 bytes in all.
        b.u32(20).padded("lead", 16).u16(c.type).u16(5);
        // Cut 23 drops the last byte of the group, and cut 4 leaves only the size.
        if (c.cut) b.b.resize(c.cut);
        MemStream s(b.vec());
        auto u = make_unit();
        int group = -1;
        EXPECT_EQ(u->read_old_unit(&s, &group), c.ok) << c.type << " cut " << c.cut;
        if (c.ok) {
            int len = 0;
            EXPECT_STREQ(u->get_name(&len), "lead");
            // The name is taken as all 16 bytes, so get_name still prints "lead" because the
            // padding is zeros.
            EXPECT_EQ(len, 16); // the padding counts
            EXPECT_EQ(group, 5);
            // A successful read stops right after the 24-byte body.
            EXPECT_EQ(s.pos, 24);
        } else {
            // On any failure the name stays the default, so nothing is kept from a partly read
            // body.
            EXPECT_STREQ(u->get_name(nullptr), "no name");
        }
    }
}

TEST(UnitChunk, ThirdGenerationUnitsCarryTypeAndGroup) {
    struct Case {
        uint16_t type;
        size_t cut;
        rznaErrorCode code;
    } cases[] = {{1, 0, rznaOK},
                 {2, 0, rznaOK},
                 {3, 0, rznaOK},
                 {0, 0, rznaERR_FMT_UNKNOWN},
                 {4, 0, rznaERR_FMT_UNKNOWN},
                 {1, 7, rznaERR_DESC_R},
                 {1, 3, rznaERR_DESC_R}};
    for (const Case& c : cases) {
        Bytes b;
        // A third-generation unit body: u32 size 4, u16 type, u16 group.
        b.u32(4).u16(c.type).u16(0xFFFF);
        if (c.cut) b.b.resize(c.cut);
        MemStream s(b.vec());
        auto u = make_unit();
        int group = -1;
        // Types 1 to 3 are accepted and 0 or 4 are refused as unknown, while a cut body is a read
        // failure whatever its type.
        EXPECT_EQ(u->read_x3x_unit(&s, &group), c.code) << c.type << " cut " << c.cut;
        if (c.code == rznaOK) {
            // The group is read as an unsigned 16-bit value, so 0xFFFF stays 65535 and is not
            // sign-extended.
            EXPECT_EQ(group, 0xFFFF);
            EXPECT_EQ(s.pos, 8);
        }
    }
}
