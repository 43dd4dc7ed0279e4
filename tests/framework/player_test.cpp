/*
 * Tests the preview player: the orders a caller queues, which are applied when a buffer is filled;
 * the voice mixer, with its pan, pan-time delay ring, release and clipping at ±32766; and the
 * stream thread on the null audio device, including how it recovers when the device fails. The
 * Offline fixture fills buffers by hand, as the stream thread would, so the queue and mix rules
 * can be checked without threads. A reference PreviewModel gets the same requests and must give
 * the same samples and the same count of active voices. The Streaming fixture runs the real stream
 * on a null device, stepped by hand or in real time, with an AudioTap that keeps what each device
 * voice played. The order of calls is always init, then orders, then fill or start_stream; forgets
 * and stops that touch voices the thread owns wait for the thread to let go.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "audio_tap.h"
#include "engine/master.h"
#include "engine/service.h"
#include "framework/base/debug_output.h"
#include "framework/platform/audio/audio_null.h"
#include "framework/sound/player.h"
#include "framework/sound/xaudio2.h"
#include "memstream.h"
#include "preview_model.h"
#include "preview_woices.h"
#include "queued_orders.h"

namespace {

using rztest::AudioTap;
using rztest::constant_frames;
using rztest::eventually;
using rztest::make_preview_woice;
using rztest::PreviewVoiceDesc;

// A player filled by hand, as the stream thread would fill it, with no stream running.
struct Offline {
    // Passed only to init, never started: true makes the device one stepped by hand, as the
    // Streaming fixture shows.
    rzpNullAudioDevice device{true};
    rznaService service{RZ_MEM_CALLBACKS};
    rezonawinPlayer player;
    int channels;
    // voices and orders are the player's voice slots and order-queue slots. The mixer quality is
    // set directly because no stream exists to set it.
    Offline(int voices, int orders, int ch = 2, int sps = 44100) : channels(ch) {
        service.init();
        player.init(&service, voices, orders, &device);
        player.set_mixer_quality(ch, sps);
    }
    std::vector<int16_t> fill(int frames) {
        // Filled with 123 rather than 0, so a sample that fill leaves unwritten shows up as a
        // wrong value. A silent voice must therefore write its zeros.
        std::vector<int16_t> out(static_cast<size_t>(frames) * channels, 123);
        // Bytes of 16-bit interleaved samples: 100 stereo frames are 200 samples, or 400 bytes.
        const int bytes = frames * channels * 2;
        int written = 0;
        // fill takes the size by pointer and reports the bytes it wrote, which must be the whole
        // buffer.
        player.fill(out.data(), &written, &bytes);
        EXPECT_EQ(written, bytes);
        return out;
    }
};

// pan -1 and pan_time -1 mean both channels at full level with no delay, as the pan and pan-time
// tests show. Velocity 128 is full level on both sides.
VoiceOrder note(const rznaWoice* w, bool loop = false, float freq = 1.0f) {
    VoiceOrder o = VoiceOrder();
    o.woice = w;
    o.loop = loop ? 1 : 0;
    o.frequency = freq;
    o.pan = -1;
    o.velocities[0] = o.velocities[1] = 128;
    o.pan_time = -1;
    return o;
}

// Takes every channels-th sample starting at offset c, so channel(v, 1) is the right channel of a
// stereo buffer.
std::vector<int16_t> channel(const std::vector<int16_t>& v, int c, int channels = 2) {
    std::vector<int16_t> out;
    for (size_t i = static_cast<size_t>(c); i < v.size(); i += static_cast<size_t>(channels))
        out.push_back(v[i]);
    return out;
}

// The index of the first sounding sample, or -1 for all silence. Applied to one channel, this
// index is the frame at which that channel starts.
int first_nonzero(const std::vector<int16_t>& v) {
    for (size_t i = 0; i < v.size(); i++)
        if (v[i]) return static_cast<int>(i);
    return -1;
}

TEST(PlayerInit, NeedsAServiceAndRefusesEverythingUntilReady) {
    rzpNullAudioDevice device(true);
    rznaService service(RZ_MEM_CALLBACKS);
    ASSERT_EQ(service.init(), rznaOK);
    rezonawinPlayer p;
    // With no service the init fails, and every later call below finds the player not ready.
    EXPECT_FALSE(p.init(nullptr, 16, 16, &device));
    EXPECT_FALSE(p.start_stream(2, 44100, 0.1f));
    VoiceOrder o = VoiceOrder();
    // An id of 0 means refused. A zeroed order would be refused anyway, because its woice is null.
    EXPECT_EQ(p.order_new(&o), 0);
    EXPECT_FALSE(p.order_stop(5, true));
    EXPECT_FALSE(p.order_volume(0.5f));
    EXPECT_FALSE(p.order_stop_all());
    EXPECT_FALSE(p.is_playing());
    // A stop with no stream to stop succeeds, so shutdown code can call it unconditionally.
    EXPECT_TRUE(p.stop_and_wait(0.1f, 30, 3.0f)) << "nothing to stop";
    ASSERT_TRUE(p.init(&service, 16, 16, &device));
    // A second init on a ready player is refused, not repeated.
    EXPECT_FALSE(p.init(&service, 16, 16, &device));
    int ch = 0, sps = 0;
    float seconds = 0;
    // Before any stream is started, the quality reads back the defaults: stereo, 44100 Hz and 0.1
    // s buffers.
    ASSERT_TRUE(p.get_quality(&ch, &sps, &seconds));
    EXPECT_EQ(ch, 2);
    EXPECT_EQ(sps, 44100);
    EXPECT_FLOAT_EQ(seconds, 0.1f);
    EXPECT_STREQ(p.get_device_name(), "null");
    p.release();
    // release returns the player to the not-ready state.
    EXPECT_FALSE(p.is_ready());
}

TEST(PlayerOrders, AQueueOfSixteenTakesSixteenOrdersBetweenTwoBuffers) {
    // Sixteen voices and sixteen order slots, so each queued note can get a voice.
    Offline o(16, 16);
    auto w = make_preview_woice({{constant_frames(100, 10, 10)}}, 44100);
    const VoiceOrder n = note(w.get());
    for (int i = 0; i < 16; i++)
        EXPECT_NE(o.player.order_new(&n), 0) << i;
    // With all sixteen slots taken, a new note, a frequency and a volume are all refused with 0 or
    // false. A stop is different, as the next test shows.
    EXPECT_EQ(o.player.order_new(&n), 0) << "the 17th";
    EXPECT_FALSE(o.player.order_frequency(2, 1.0f));
    EXPECT_FALSE(o.player.order_volume(1.0f));
    // One frame is enough to drain the queue. The 100-frame notes are still sounding afterwards,
    // so all sixteen voices count.
    o.fill(1);
    EXPECT_EQ(o.player.count_active_voices(), 16);
    // The order is queued, but when it runs every voice is busy. It is dropped without being
    // counted or stealing a voice.
    EXPECT_NE(o.player.order_new(&n), 0) << "the queue is free again after a buffer";
    o.fill(1);
    EXPECT_EQ(o.player.count_active_voices(), 16) << "no free voice: the new order is dropped";
}

// A key released while the device takes nothing must still end its note: a stop finds room
// on a full queue, whatever fills it. The note loops with a release of 20 ms; the other notes
// are 10 frames played once, over before the first check.
TEST(PlayerOrders, AStopOnAFullQueueIsNeverLost) {
    PreviewVoiceDesc desc{constant_frames(100, 1000, 1000)};
    // One envelope point at full level. Release of 20 ms is 882 frames at 44100 Hz, longer than
    // the 100 frames filled after the stop.
    desc.head = {{0, 128}};
    desc.release_ms = 20;
    auto w = make_preview_woice({desc}, 44100);
    auto short_w = make_preview_woice({{constant_frames(10, 500, 500)}}, 44100);
    ASSERT_TRUE(w && short_w);
    const VoiceOrder n = note(w.get(), true), other = note(short_w.get());
    enum class Fill { other_notes, bends_of_the_note, its_release_and_other_notes };
    const struct {
        const char* name;
        bool started; // the note sounds before the queue fills
        Fill fill;
        bool immediately;
    } cases[] = {
        {"sounding, the queue full of other notes", true, Fill::other_notes, false},
        {"sounding, the queue full of other notes, at once", true, Fill::other_notes, true},
        {"sounding, the queue full of its bends", true, Fill::bends_of_the_note, false},
        {"sounding, its release queued, then at once", true, Fill::its_release_and_other_notes, true},
        {"queued, behind other notes", false, Fill::other_notes, false},
        {"queued, with its bends behind it", false, Fill::bends_of_the_note, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Thirty-two voices, so a note never lacks a voice; only the eight order slots fill up.
        Offline o(32, 8);
        if (!c.started) {
            ASSERT_NE(o.player.order_new(&other), 0);
        }
        const int32_t id = o.player.order_new(&n);
        ASSERT_NE(id, 0);
        // The note starts in this buffer, so a later stop has to release a voice that is sounding.
        if (c.started) o.fill(100);
        if (c.fill == Fill::its_release_and_other_notes) {
            // In this case the note's own release is already queued, so the stop below has to find
            // room on a queue that holds it.
            ASSERT_TRUE(o.player.order_stop(id, false));
        }
        // copy_queued_orders with no buffer returns the number of orders queued. The loop runs
        // until all eight slots are taken.
        while (o.player.copy_queued_orders(nullptr, 0) < 8) {
            if (c.fill == Fill::bends_of_the_note) {
                ASSERT_TRUE(o.player.order_frequency(id, 1.0f));
            } else {
                ASSERT_NE(o.player.order_new(&other), 0);
            }
        }
        // Counts the queued orders that belong to other notes. Only orders carrying this note's id
        // may be replaced to make room for its stop.
        auto others = [&] {
            int k = 0;
            for (const VoiceOrder& q : rztest::queued_orders(o.player))
                k += q.id != id ? 1 : 0;
            return k;
        };
        const int others_before = others();
        EXPECT_TRUE(o.player.order_stop(id, c.immediately));
        EXPECT_EQ(others(), others_before) << "only the note's own orders may give way";
        o.fill(100);
        // A release sounds for 882 frames, longer than the 100 just filled. A cut stop, or a note
        // stopped before it started, leaves nothing. The other 10-frame notes have already ended.
        EXPECT_EQ(o.player.count_active_voices(), c.started && !c.immediately ? 1 : 0)
            << "a release sounds on for a while; a cut or a note never started does not";
        // 2000 frames covers the 882-frame release with room to spare.
        o.fill(2000);
        EXPECT_EQ(o.player.count_active_voices(), 0);
    }
}

TEST(PlayerOrders, RefusesWhatWouldSoundFromNothing) {
    Offline o(4, 4);
    // note(nullptr) produces an order whose woice is null.
    VoiceOrder n = note(nullptr);
    EXPECT_EQ(o.player.order_new(&n), 0) << "a null woice";
    EXPECT_EQ(o.player.order_new(nullptr), 0);
    EXPECT_FALSE(o.player.order_stop(0, true)) << "id 0 is no voice";
    // NaN and infinity are refused at once, because no clamp could make them a volume.
    EXPECT_FALSE(o.player.order_volume(std::nanf("")));
    EXPECT_FALSE(o.player.order_volume(std::numeric_limits<float>::infinity()));
    // An id of -1 is never given out, so the stop is queued and matches no voice when it runs. 0
    // is refused before it is queued.
    EXPECT_TRUE(o.player.order_stop(-1, false)) << "-1 is queued and matches nothing";
    // Out of range but finite: accepted, and clamped only when the order runs.
    EXPECT_TRUE(o.player.order_volume(7.0f)) << "clamped when it runs";
}

TEST(PlayerOrders, IdsWrapAsUnsignedAndAreNeverZero) {
    Offline o(4, 8);
    auto w = make_preview_woice({{constant_frames(10, 1, 1)}}, 44100);
    const VoiceOrder n = note(w.get());
    // The counter is incremented before it is used, so the first id is 2.
    EXPECT_EQ(o.player.order_new(&n), 2) << "the counter starts at 1";
    // Three steps before the 32-bit counter wraps.
    o.player.set_order_id_counter(0xFFFFFFFDu);
    EXPECT_EQ(o.player.order_new(&n), static_cast<int32_t>(0xFFFFFFFEu));
    // 0xFFFFFFFF read as int32_t is -1.
    EXPECT_EQ(o.player.order_new(&n), -1);
    // The counter wraps past 0 without returning it, since 0 means refused: ...FFFF, then 1.
    EXPECT_EQ(o.player.order_new(&n), 1);
    EXPECT_EQ(o.player.order_new(&n), 2);
}

TEST(PlayerPreview, AStoppedVoiceWithoutEnvelopeSoundsATenthOfASecondMore) {
    struct Case {
        int sps;
        bool loop;
    } cases[] = {{44100, false}, {44100, true}, {22050, false}, {11025, true}, {48000, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sps << (c.loop ? " looping" : " once"));
        Offline o(4, 4, 2, c.sps);
        // 30000 frames long, so the sound never runs out during the test.
        auto w = make_preview_woice({{constant_frames(30000, 1000, -1000)}}, c.sps);
        const VoiceOrder n = note(w.get(), c.loop);
        const int32_t id = o.player.order_new(&n);
        // The voice sounds for 50 frames before it is stopped.
        o.fill(50);
        ASSERT_TRUE(o.player.order_stop(id, false));
        // At 44100 Hz the release is 4410 frames, and the smoothing is 441.
        const int release = c.sps / 10, smoothing = c.sps / 100;
        const std::vector<int16_t> left = channel(o.fill(release + 20), 0);
        // The frame that follows the release-plus-20 buffer. Its right sample must already be
        // silent.
        const std::vector<int16_t> right = channel(o.fill(1), 1);
        for (int j = 0; j < release + 20; j++) {
            int want = j < release ? 1000 : 0;
            // A looping voice fades linearly over the last smoothing frames. At 44100 Hz, frame
            // 4310 expects 1000 × (4410 − 4310) / 441 = 226. A voice played once drops straight to
            // 0.
            if (c.loop && j < release && j > release - smoothing) want = 1000 * (release - j) / smoothing;
            ASSERT_EQ(left[static_cast<size_t>(j)], want) << "frame " << j << " after the stop";
        }
        EXPECT_EQ(right[0], 0);
        EXPECT_EQ(o.player.count_active_voices(), 0);
    }
}

TEST(PlayerPreview, PanSetsTheLevelOfTheFarChannel) {
    struct Case {
        int pan, left, right;
    } cases[] = {{-1, 1000, 1000}, {0, 1000, 0},    {32, 1000, 500},
                 {64, 1000, 1000}, {96, 500, 1000}, {128, 0, 1000}};
    for (const Case& c : cases) {
        Offline o(4, 4);
        auto w = make_preview_woice({{constant_frames(200, 1000, 1000)}}, 44100);
        VoiceOrder n = note(w.get());
        n.pan = c.pan;
        o.player.order_new(&n);
        // out[2] and out[3] are the left and right samples of frame 1.
        const std::vector<int16_t> out = o.fill(4);
        EXPECT_EQ(out[2], c.left) << "pan " << c.pan;
        EXPECT_EQ(out[3], c.right) << "pan " << c.pan;
    }
    Offline mono(4, 4, 1, 44100);
    // Left and right differ, so the mono mean can be seen. 3001 / 2 truncates to 1500.
    auto w = make_preview_woice({{constant_frames(200, 1000, 2001)}}, 44100);
    VoiceOrder n = note(w.get());
    n.pan = 0;
    mono.player.order_new(&n);
    // With one channel, index 1 is frame 1.
    EXPECT_EQ(mono.fill(2)[1], 1500) << "one channel: the mean of both, pan ignored";
}

TEST(PlayerPreview, PanTimeDelaysTheFarChannelThroughTheRing) {
    struct Case {
        int sps, pan_time;
        // The far channel is delayed through a 64-frame ring. The delay is counted in 44100 Hz
        // frames and scaled to the output rate, so it shrinks at 48000 and wraps modulo 64 at low
        // rates.
        int left_start, right_start;
    } cases[] = {
        {44100, 0, 0, 63},                                    // 63 frames at the prepared rate
        {44100, 128, 63, 0},                                  // the other side
        {44100, 60, 0, 4},         {48000, 0, 0, 57},         // 63 × 44100 / 48000, truncated
        {22050, 0, 0, 62},                                    // 126 frames wrap in the 64-frame ring
        {11025, 0, 0, 60},                                    // 252 likewise
        {44100, -1, 0, 0},         {44100, INT32_MIN, 0, 63}, // far outside: the longest delay
        {44100, INT32_MAX, 63, 0},
    };
    for (const Case& c : cases) {
        Offline o(4, 4, 2, c.sps);
        auto w = make_preview_woice({{constant_frames(1000, 1000, 1000)}}, c.sps);
        VoiceOrder n = note(w.get());
        n.pan_time = c.pan_time;
        o.player.order_new(&n);
        // The longest delay is 63 frames, so 100 frames always shows where both channels start.
        const std::vector<int16_t> out = o.fill(100);
        EXPECT_EQ(first_nonzero(channel(out, 0)), c.left_start) << c.sps << " Hz, pan time " << c.pan_time;
        EXPECT_EQ(first_nonzero(channel(out, 1)), c.right_start) << c.sps << " Hz, pan time " << c.pan_time;
    }
}

TEST(PlayerPreview, TheSumClipsOneStepInsideTheSampleRange) {
    Offline o(4, 4);
    // One voice gives ±30000, so two together give ±60000, far beyond 16 bits.
    auto hi = make_preview_woice({{constant_frames(100, 30000, -30000)}}, 44100);
    const VoiceOrder n = note(hi.get());
    o.player.order_new(&n);
    o.player.order_new(&n);
    const std::vector<int16_t> out = o.fill(3);
    // The sum is clipped to ±32766, one step short of the int16 limits on both sides.
    EXPECT_EQ(out[0], 32766);
    EXPECT_EQ(out[1], -32766);
}

TEST(PlayerPreview, LevelsFarOutsideTheirRangeNeitherOverflowNorWrap) {
    Offline o(4, 4);
    auto w = make_preview_woice({{constant_frames(100, 1000, 1000)}}, 44100);
    VoiceOrder n = note(w.get());
    // An extreme velocity on the left and an extreme pan on the right. The products must saturate
    // in a wide integer rather than wrap.
    n.velocities[0] = INT32_MAX;
    n.pan = INT32_MIN; // the right level becomes very negative
    o.player.order_new(&n);
    const std::vector<int16_t> out = o.fill(2);
    EXPECT_EQ(out[0], 32766);
    // The right level is very negative, so a positive sample comes out at the negative limit
    // instead of wrapping to positive.
    EXPECT_EQ(out[1], -32766);
}

TEST(PlayerPreview, SoundsOnlyTheFirstTwoVoicesOfAWoice) {
    Offline o(4, 4);
    auto w = make_preview_woice({{constant_frames(100, 100, 100)},
                                 {constant_frames(100, 200, 200)},
                                 {constant_frames(100, 400, 400)}},
                                44100);
    const VoiceOrder n = note(w.get());
    o.player.order_new(&n);
    // The voices give 100, 200 and 400. Only the first two are mixed, so the sum is 300, not 700.
    EXPECT_EQ(o.fill(2)[0], 300);
}

TEST(PlayerPreview, TonesThatCannotMoveThroughTheirFramesStartSilent) {
    struct Case {
        float freq;
        float tuning;
        bool empty_voice;
        const char* why;
    } cases[] = {
        {0.0f, 1.0f, false, "ratio 0"},
        {-1.0f, 1.0f, false, "negative ratio"},
        {std::nanf(""), 1.0f, false, "NaN"},
        {std::numeric_limits<float>::infinity(), 1.0f, false, "infinite"},
        {1e38f, 4.0f, false, "a step times ratio beyond float"},
        {1.0f, -1.0f, false, "a negative tuning"},
        {1.0f, 1.0f, true, "no prepared frames"},
    };
    for (const Case& c : cases) {
        Offline o(4, 4);
        PreviewVoiceDesc desc{constant_frames(100, 500, 500)};
        desc.tuning = c.tuning;
        // The woice's only voice has no frames at all.
        auto w = c.empty_voice ? make_preview_woice({{}}, 44100) : make_preview_woice({desc}, 44100);
        ASSERT_TRUE(w) << c.why;
        VoiceOrder n = note(w.get(), true, c.freq);
        EXPECT_NE(o.player.order_new(&n), 0) << c.why;
        for (int16_t s : o.fill(64))
            ASSERT_EQ(s, 0) << c.why;
        EXPECT_EQ(o.player.count_active_voices(), 0) << c.why;
    }
}

TEST(PlayerPreview, IgnoresFrequencyOrdersThatWouldStopOrReverseAVoice) {
    // Each call builds a fresh player, plays 10 frames, optionally applies one frequency order,
    // then plays 200 frames. Equal outputs mean the order changed nothing.
    auto reference = [](float ratio, bool order) {
        Offline o(4, 4);
        auto w = make_preview_woice({{rztest::pattern_frames(97, 3)}}, 44100);
        const VoiceOrder n = note(w.get(), true);
        const int32_t id = o.player.order_new(&n);
        o.fill(10);
        if (order) o.player.order_frequency(id, ratio);
        return o.fill(200);
    };
    const std::vector<int16_t> unchanged = reference(1.0f, false);
    // A zero, negative, NaN or infinite ratio leaves the voice exactly as it was.
    for (float bad : {0.0f, -2.0f, std::nanf(""), std::numeric_limits<float>::infinity()})
        EXPECT_EQ(reference(bad, true), unchanged) << bad;
    EXPECT_NE(reference(1.5f, true), unchanged) << "a usable ratio retunes";
}

TEST(PlayerPreview, ALoopingVoiceWithAReleaseButNoEnvelopeTableStillEnds) {
    Offline o(4, 4);
    PreviewVoiceDesc desc{constant_frames(50, 700, 700)};
    desc.release_ms = 500; // a release length, but no envelope points to release along
    auto w = make_preview_woice({desc}, 44100);
    // Confirms the case under test: no envelope points, yet a release length greater than zero.
    ASSERT_EQ(w->get_instance(0)->envelope_len, 0);
    ASSERT_GT(w->get_instance(0)->release_samples, 0);
    const VoiceOrder n = note(w.get(), true);
    const int32_t id = o.player.order_new(&n);
    o.fill(100);
    o.player.order_stop(id, false);
    // 4410 frames is a tenth of a second at 44100 Hz, the length a stopped voice without an
    // envelope sounds on. The voice must end within it.
    o.fill(4410);
    EXPECT_EQ(o.player.count_active_voices(), 0);
    for (int16_t s : o.fill(10))
        EXPECT_EQ(s, 0);
}

TEST(PlayerPreview, StopAllRunsBeforeTheOrdersWaitingWithItButKeepsVolumeOrders) {
    // Eight order slots hold all five orders queued before the fill.
    Offline o(4, 8);
    auto w = make_preview_woice({{constant_frames(500, 1000, 1000)}}, 44100);
    const VoiceOrder n = note(w.get(), true);
    const int32_t playing = o.player.order_new(&n);
    o.fill(5);
    // The volume order is queued before the stop-all, and it is the one thing the stop keeps.
    o.player.order_volume(0.5f);
    o.player.order_new(&n); // asked just before the stop: must not sound after it
    // A retune of the playing note, queued before the stop, is dropped along with the note.
    o.player.order_frequency(playing, 2.0f);
    ASSERT_TRUE(o.player.order_stop_all());
    const int32_t after = o.player.order_new(&n);
    EXPECT_NE(after, 0);
    const std::vector<int16_t> out = o.fill(5);
    // The note runs at the kept volume of 0.5, so 1000 becomes 500. The looping note that was
    // playing is silent.
    EXPECT_EQ(out[0], 500) << "only the note asked after the stop sounds, at the kept volume";
    EXPECT_EQ(o.player.count_active_voices(), 1);
}

TEST(PlayerPreview, ForgettingAWoiceSilencesItsVoicesAtOnceAndDropsItsNewOrders) {
    Offline o(4, 8);
    // Levels 1000 and 10 let the output show which woice is sounding.
    auto a = make_preview_woice({{constant_frames(500, 1000, 1000)}}, 44100);
    auto b = make_preview_woice({{constant_frames(500, 10, 10)}}, 44100);
    VoiceOrder na = note(a.get(), true);
    na.pan_time = 0; // a delayed channel still holds frames in the ring
    const VoiceOrder nb = note(b.get(), true);
    // Two voices start, and the third order, placed after the fill, is still queued when the
    // forget happens.
    o.player.order_new(&na);
    o.player.order_new(&nb);
    o.fill(20);
    o.player.order_new(&na);
    // With no stream thread, the forget ends a's voices, its delayed frames in the ring, and its
    // queued note immediately.
    EXPECT_TRUE(o.player.forget_woice(a.get())) << "no stream runs: at once";
    // 70 frames is more than the 63-frame delay, so any of a's frames still in the ring would show
    // up.
    std::vector<int16_t> out = o.fill(70);
    for (int16_t s : out)
        ASSERT_EQ(s, 10) << "only b sounds";
    // A null woice means every woice, so b ends as well.
    EXPECT_TRUE(o.player.forget_woice(nullptr));
    out = o.fill(4);
    for (int16_t s : out)
        EXPECT_EQ(s, 0);
    EXPECT_EQ(o.player.count_active_voices(), 0);
}

// What a note start reads from its woice (tuning, basic key, flags) is written under the orders
// lock: the stream thread takes it for every buffer's orders, so a queued note waits for it.
TEST(PlayerPreview, AHeldOrdersLockHoldsAQueuedNoteBack) {
    Offline o(4, 8);
    auto w = make_preview_woice({{constant_frames(500, 1000, 1000)}}, 44100);
    const VoiceOrder n = note(w.get(), true);
    // The note is queued before the lock is taken. Only a fill can start it.
    ASSERT_NE(o.player.order_new(&n), 0);
    std::atomic<bool> filled{false};
    std::vector<int16_t> out;
    std::thread stream;
    {
        // The hold is scoped: leaving the block releases the lock and lets the waiting fill
        // continue.
        const rezonawinPlayer::OrdersHold hold = o.player.lock_orders();
        EXPECT_TRUE(hold.holds());
        stream = std::thread([&] {
            out = o.fill(64);
            filled.store(true);
        });
        // A buffer takes microseconds: one not filled after this long waits on the lock.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // The fill on the other thread is still blocked on the orders lock.
        EXPECT_FALSE(filled.load());
    }
    // Joined after the hold is gone. Joining inside the block would deadlock.
    stream.join();
    ASSERT_TRUE(filled.load());
    // Once the lock is free, the held-back note sounds for the whole buffer.
    for (int16_t v : out)
        ASSERT_EQ(v, 1000);
    EXPECT_EQ(o.player.count_active_voices(), 1);

    rezonawinPlayer idle;
    // A player that was never initialised returns a hold that holds nothing, and does not block.
    EXPECT_FALSE(idle.lock_orders().holds()) << "a player not ready has no lock to take";
}

TEST(PlayerPreview, WritesOrderLinesOnlyWhenAsked) {
    Offline o(4, 4);
    auto w = make_preview_woice({{constant_frames(10, 1, 1)}}, 44100);
    const VoiceOrder n = note(w.get());
    // The global debug output is switched on for this test and restored afterwards, so other tests
    // are not affected.
    const bool was = qoDebug_is_output_enabled();
    qoDebug_set_output_enabled(true);
    testing::internal::CaptureStderr();
    const int32_t id = o.player.order_new(&n);
    o.fill(1);
    // The player's own order log is still off, so nothing is written even though debug output is
    // on.
    std::string quiet = testing::internal::GetCapturedStderr();
    o.player.set_voice_order_log(true);
    testing::internal::CaptureStderr();
    o.player.order_frequency(id, 1.0f);
    o.player.order_stop(id, true);
    o.player.order_new(&n);
    o.fill(1);
    std::string lines = testing::internal::GetCapturedStderr();
    qoDebug_set_output_enabled(was);
    EXPECT_EQ(quiet, "");
    // One line per order, in queue order, of the form "vc odr <kind> <id> proc". Ids 2 and 3 are
    // the first and second given out.
    EXPECT_EQ(lines, "vc odr freq 2 proc\nvc odr stop 2 proc\nvc odr new 3 proc\n");
}

// ---- the reference model ---------------------------------------------------------------------

// A generator of our own, so scripts are the same on every library.
struct Rng {
    uint64_t s;
    // The +1 keeps the state nonzero for a seed of 0. An xorshift state of zero would stay zero
    // and repeat forever.
    explicit Rng(uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 1) {}
    uint32_t next() {
        // The xorshift steps use shifts of 13, 7 and 17, so results depend only on this code and
        // not on the standard library.
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        // Bits 16 to 47 of the state become the result.
        return static_cast<uint32_t>(s >> 16);
    }
    // Modulo, so n must be greater than zero. The slight bias is the same on every platform.
    int below(int n) { return static_cast<int>(next() % static_cast<uint32_t>(n)); }
    template <typename T, size_t N> T pick(const T (&a)[N]) { return a[below(static_cast<int>(N))]; }
};

// Six woices that exercise different paths in the mixer: a plain voice; an envelope with release
// paired with a beat-fit voice; an envelope table without release; a release without a table;
// three voices with different basic keys and tuning, of which only two sound; and an empty first
// voice paired with an enveloped one.
std::vector<std::unique_ptr<rznaWoice>> model_woices(int sps) {
    std::vector<std::unique_ptr<rznaWoice>> w;
    using rztest::pattern_frames;
    PreviewVoiceDesc plain{pattern_frames(40, 1)};
    PreviewVoiceDesc enveloped{pattern_frames(30, 2)};
    enveloped.head = {{0, 0}, {3, 128}, {4, 60}};
    enveloped.release_ms = 6;
    PreviewVoiceDesc beat{pattern_frames(17, 3)};
    beat.beat_fit = true;
    beat.tuning = 0.25f;
    PreviewVoiceDesc table_only{pattern_frames(23, 4)};
    table_only.head = {{0, 128}, {5, 20}};
    PreviewVoiceDesc release_only{pattern_frames(19, 5)};
    release_only.release_ms = 4;
    PreviewVoiceDesc keyed{pattern_frames(11, 6, 30000)};
    // Basic keys set below and above 0x4500, so the same frequency ratio plays the two voices at
    // different rates.
    keyed.basic_key = 0x4500 - 0x700;
    keyed.tuning = 1.5f;
    PreviewVoiceDesc low{pattern_frames(57, 7)};
    low.basic_key = 0x4500 + 0x1000;
    w.push_back(make_preview_woice({plain}, sps));
    w.push_back(make_preview_woice({enveloped, beat}, sps));
    w.push_back(make_preview_woice({table_only}, sps));
    w.push_back(make_preview_woice({release_only}, sps));
    w.push_back(make_preview_woice({keyed, low, plain}, sps));
    // The first voice has no frames, so it stays silent; only the second one can sound.
    w.push_back(make_preview_woice({{}, enveloped}, sps));
    return w;
}

TEST(PlayerPreview, StopAllKeepsTheVolumeOrdersInTheirOrderAsTheReferenceModel) {
    // a, b, c: volume 0.5, 0.25, 1.0; n: a note; s: stop all; |: one buffer of 300 frames.
    const char* scripts[] = {
        "absn|", "nabsn|", "abcsn|", "n|absn|", "ansb sn|", "aaaaasn|", "cbabsn|n|", "absabsn|", "aaaaabsn|",
    };
    for (const char* script : scripts) {
        SCOPED_TRACE(script);
        auto woices = model_woices(44100);
        // Six order slots, so the longest script, nine orders, cannot all fit before a buffer.
        // Some orders are refused, and the model must refuse the same ones.
        Offline o(4, 6, 2, 44100);
        rznaPulse_Frequency table(RZ_MEM_CALLBACKS);
        ASSERT_TRUE(table.init());
        rztest::PreviewModel model(4, 6, 2, 44100, &table);
        for (const char* p = script; *p; p++) {
            switch (*p) {
            case 'a':
            case 'b':
            case 'c': {
                const float v = *p == 'a' ? 0.5f : *p == 'b' ? 0.25f : 1.0f;
                // Every request has to return the same answer as the model, including refusals on
                // a full queue.
                ASSERT_EQ(o.player.order_volume(v), model.order_volume(v));
                break;
            }
            case 'n': {
                rztest::PreviewModel::Request r;
                r.woice = woices[0].get();
                r.freq = 1.0f;
                r.pan = -1;
                r.vel[0] = r.vel[1] = 128;
                r.pan_time = -1;
                VoiceOrder n = note(r.woice);
                // A fixed tempo of 120 for the model; the service's tempo is left alone in this
                // test.
                ASSERT_EQ(o.player.order_new(&n), model.order_new(r, 120.0f));
                break;
            }
            case 's':
                ASSERT_EQ(o.player.order_stop_all(), model.order_stop_all());
                break;
            case '|': {
                std::vector<int16_t> got = o.fill(300);
                std::vector<int16_t> want(got.size(), 0);
                // The model mixes onto the zeros of want, just as the player overwrote the 123s in
                // got.
                model.mix(want.data(), static_cast<int>(want.size()));
                ASSERT_EQ(got, want);
                break;
            }
            default:
                break;
            }
        }
    }
}

TEST(PlayerPreview, MixesSampleForSampleAsTheReferenceModelOnRandomOrderScripts) {
    // Includes ratios the player must ignore or treat as silent: 0, −1, NaN and 1e30.
    const float ratios[] = {1.0f, 0.5f, 2.0f, 1.37f, 0.013f, 3.3f, 0.0f, -1.0f, std::nanf(""), 1e30f};
    const int vels[] = {-1, 0, 64, 104, 128};
    const int pans[] = {-1, 0, 10, 64, 100, 128};
    const int pan_times[] = {-1, 0, 5, 64, 90, 128};
    // Volumes that have to be clamped (1.2, −0.1) or refused (NaN).
    const float volumes[] = {0.0f, 0.3f, 1.0f, 1.2f, -0.1f, std::nanf("")};
    const float tempos[] = {120.0f, 87.5f, 300.0f};
    for (int channels : {1, 2}) {
        for (int sps : {11025, 22050, 44100, 48000}) {
            for (uint64_t seed : {1u, 2u, 3u, 4u}) {
                // The last script runs on a queue of two, full at most steps: stops then find
                // no slot.
                const int order_slots = seed == 4u ? 2 : 6;
                SCOPED_TRACE(testing::Message() << channels << " ch, " << sps << " Hz, seed " << seed);
                auto woices = model_woices(sps);
                for (auto& w : woices)
                    ASSERT_TRUE(w);
                Offline o(4, order_slots, channels, sps);
                rznaPulse_Frequency table(RZ_MEM_CALLBACKS);
                ASSERT_TRUE(table.init());
                rztest::PreviewModel model(4, order_slots, channels, sps, &table);
                // The seed depends on the rate and channel count, so each combination gets its own
                // script.
                Rng rng(seed * 1000 + static_cast<uint64_t>(sps) + static_cast<uint64_t>(channels));
                std::vector<int32_t> ids;
                for (int step = 0; step < 70; step++) {
                    // Between zero and three requests before each buffer, so some buffers take no
                    // orders at all.
                    const int actions = rng.below(4);
                    for (int a = 0; a < actions; a++) {
                        // Out of nine outcomes: three start a note, one retunes, two stop, one
                        // sets the volume, one stops all or forgets, and one does nothing.
                        switch (rng.below(9)) {
                        case 0:
                        case 1:
                        case 2: {
                            const float tempo = rng.pick(tempos);
                            // The song tempo is changed before every note and passed to the model
                            // too. Only beat-fit voices depend on it.
                            o.service.master->set_beat(4, tempo, 480);
                            rztest::PreviewModel::Request r;
                            r.woice =
                                woices[static_cast<size_t>(rng.below(static_cast<int>(woices.size())))].get();
                            r.loop = rng.below(2) == 1;
                            // Two times in three the ratio is 1.0; otherwise it is picked from the
                            // list, unusable ratios included.
                            r.freq = rng.below(3) ? 1.0f : rng.pick(ratios);
                            r.pan = rng.pick(pans);
                            r.vel[0] = rng.pick(vels);
                            r.vel[1] = rng.pick(vels);
                            r.pan_time = rng.pick(pan_times);
                            VoiceOrder n = VoiceOrder();
                            n.woice = r.woice;
                            n.loop = r.loop;
                            n.frequency = r.freq;
                            n.pan = r.pan;
                            n.velocities[0] = r.vel[0];
                            n.velocities[1] = r.vel[1];
                            n.pan_time = r.pan_time;
                            const int32_t id = o.player.order_new(&n);
                            ASSERT_EQ(id, model.order_new(r, tempo));
                            if (id) ids.push_back(id);
                            break;
                        }
                        case 3: {
                            // One time in five, or whenever no id exists, the id is 0, 1 or 2.
                            // These may be refused or match no voice.
                            const int32_t id =
                                ids.empty() || rng.below(5) == 0
                                    ? rng.below(3)
                                    : ids[static_cast<size_t>(rng.below(static_cast<int>(ids.size())))];
                            const float f = rng.pick(ratios);
                            ASSERT_EQ(o.player.order_frequency(id, f), model.order_freq(id, f));
                            break;
                        }
                        case 4:
                        case 5: {
                            const int32_t id =
                                ids.empty() || rng.below(5) == 0
                                    ? rng.below(3)
                                    : ids[static_cast<size_t>(rng.below(static_cast<int>(ids.size())))];
                            const bool now = rng.below(3) == 0;
                            ASSERT_EQ(o.player.order_stop(id, now), model.order_stop(id, now));
                            break;
                        }
                        case 6: {
                            const float v = rng.pick(volumes);
                            ASSERT_EQ(o.player.order_volume(v), model.order_volume(v));
                            break;
                        }
                        case 7:
                            if (rng.below(4) == 0) {
                                ASSERT_EQ(o.player.order_stop_all(), model.order_stop_all());
                            } else {
                                // 0 means forget every woice by passing null; 1 to 6 picks one
                                // woice.
                                const int which = rng.below(static_cast<int>(woices.size()) + 1);
                                const rznaWoice* w =
                                    which == 0 ? nullptr : woices[static_cast<size_t>(which - 1)].get();
                                EXPECT_TRUE(o.player.forget_woice(w));
                                // No stream runs, so the player's forget takes effect at once,
                                // just as it does in the model.
                                model.forget(w);
                            }
                            break;
                        default:
                            break;
                        }
                    }
                    // Usually 1 to 300 frames; one time in four up to 2000, enough for releases
                    // and short woices to end within one buffer.
                    const int frames = 1 + rng.below(rng.below(4) == 0 ? 2000 : 300);
                    std::vector<int16_t> got = o.fill(frames);
                    std::vector<int16_t> want(got.size(), 0);
                    model.mix(want.data(), static_cast<int>(want.size()));
                    ASSERT_EQ(got, want) << "step " << step;
                    // The voices that are sounding, not only the samples, must match the model
                    // after every buffer.
                    ASSERT_EQ(o.player.count_active_voices(), model.active_count()) << "step " << step;
                }
            }
        }
    }
}

// ---- the stream --------------------------------------------------------------------------------

struct Streaming {
    rzpNullAudioDevice device;
    AudioTap tap;
    rznaService service{RZ_MEM_CALLBACKS};
    rezonawinPlayer player;
    // manual chooses a device stepped by hand (true) or a real-time device (false).
    explicit Streaming(bool manual, int voices = 8, int orders = 8) : device(manual) {
        tap.attach(device);
        service.init();
        player.init(&service, voices, orders, &device);
    }
    ~Streaming() {
        std::unique_ptr<rztest::Stepper> stepper;
        // A stream on a device stepped by hand can only end if something steps it, so a Stepper
        // runs while the fixture stops.
        if (device.is_manual()) stepper = std::make_unique<rztest::Stepper>(device, 256);
        // The stop's own bound is a program's, a few buffer lengths: on a busy machine the stream
        // thread can take longer to end, and the device it plays on goes with this fixture.
        rztest::eventually([&] { return player.stop_and_wait(0.01f, 10, 3.0f); }, 30000);
    }
    std::string error() const {
        // The error text goes into a fixed buffer of 256 bytes; an empty string means no error.
        char text[256];
        player.get_stream_error(text, sizeof text);
        return text;
    }
};

TEST(PlayerStream, StartsOnlyWhenNoStreamRunsAndAtAUsableQuality) {
    Streaming s(true);
    // Three channels, a rate of 0 and 2-second buffers are all refused. The last is refused by the
    // stream itself.
    EXPECT_FALSE(s.player.start_stream(3, 44100, 0.1f));
    EXPECT_FALSE(s.player.start_stream(2, 0, 0.1f));
    EXPECT_FALSE(s.player.start_stream(2, 44100, 2.0f)) << "the stream refuses it";
    ASSERT_TRUE(s.player.start_stream(1, 22050, 0.05f));
    EXPECT_TRUE(s.player.is_streaming());
    EXPECT_FALSE(s.player.start_stream(2, 44100, 0.1f)) << "already streaming";
    // Once streaming, the mixer quality can change only through a new start.
    EXPECT_FALSE(s.player.set_mixer_quality(2, 44100)) << "the mixer belongs to the stream now";
    int ch = 0, sps = 0;
    float seconds = 0;
    s.player.get_quality(&ch, &sps, &seconds);
    EXPECT_EQ(ch, 1);
    EXPECT_EQ(sps, 22050);
    EXPECT_FLOAT_EQ(seconds, 0.05f);
    int service_ch = 0, service_sps = 0;
    // The start also sets the service's quality to the stream's channels and rate.
    s.service.get_quality(&service_ch, &service_sps);
    EXPECT_EQ(service_ch, 1);
    EXPECT_EQ(service_sps, 22050);
}

TEST(PlayerStream, AStartClearsVoicesAndOrdersLeftFromBefore) {
    auto w = make_preview_woice({{constant_frames(500, 1000, 1000)}}, 44100);
    Streaming s(true);
    ASSERT_TRUE(s.player.set_mixer_quality(2, 44100));
    const VoiceOrder n = note(w.get(), true);
    // A looping note sounds from a fill before any stream exists. The second order below is left
    // queued.
    s.player.order_new(&n);
    std::vector<int16_t> buf(200, 0);
    int written = 0;
    const int bytes = 400;
    s.player.fill(buf.data(), &written, &bytes);
    ASSERT_EQ(s.player.count_active_voices(), 1);
    s.player.order_new(&n);
    ASSERT_TRUE(s.player.start_stream(2, 44100, 0.01f));
    // Both buffers are queued once two submits have been made. The step plays 882 frames, which is
    // two 441-frame buffers.
    ASSERT_TRUE(s.device.wait_submits(2, 5000));
    s.device.step(882);
    for (int16_t v : s.tap.samples(1))
        ASSERT_EQ(v, 0) << "neither the old voice nor the old order sounds";
}

TEST(PlayerStream, StopAndWaitAnswersTrueWhenNothingRuns) {
    Streaming s(true);
    EXPECT_TRUE(s.player.stop_and_wait(0.1f, 30, 3.0f)) << "no stream was ever opened";
    EXPECT_FALSE(s.player.is_streaming());
}

TEST(PlayerStream, StopAndWaitLetsLongBuffersDrainWhateverTheTries) {
    Streaming s(false);
    // 8000 Hz and 0.25 s make 2000-frame buffers, which take a quarter of a second each to drain.
    ASSERT_TRUE(s.player.start_stream(2, 8000, 0.25f));
    ASSERT_TRUE(s.device.wait_submits(2, 5000));
    // Two tries 10 ms apart would give up long before a stop of 0.25 s buffers has drained.
    EXPECT_TRUE(s.player.stop_and_wait(0.01f, 2, 3.0f));
    EXPECT_FALSE(s.player.is_streaming());
    // The stream ended with exactly one end-of-stream flag.
    EXPECT_EQ(s.device.get_counters().end_of_stream_flags, 1u);
}

TEST(PlayerStream, ForgettingAWoiceWaitsForTheStreamThreadToLetGo) {
    auto w = make_preview_woice({{constant_frames(500, 1000, 1000)}}, 44100);
    Streaming s(true);
    ASSERT_TRUE(s.player.start_stream(2, 44100, 0.01f));
    ASSERT_TRUE(s.device.wait_submits(2, 5000));
    const VoiceOrder n = note(w.get(), true);
    // The note is queued while the thread waits on a device that nobody steps.
    s.player.order_new(&n);
    // The thread waits on a device nobody steps: it cannot take the request.
    EXPECT_FALSE(s.player.forget_woice(w.get()));
    {
        // A step of 441 frames is one buffer of 0.01 s at 44100 Hz. Stepping lets the thread take
        // the forget.
        rztest::Stepper stepper(s.device, 441);
        EXPECT_TRUE(s.player.forget_woice(w.get()));
        const size_t heard = s.tap.samples(1).size();
        // 882 samples are one stereo buffer. The wait is for more than four buffers after the
        // forget.
        ASSERT_TRUE(eventually([&] { return s.tap.samples(1).size() > heard + 4 * 882; }));
        const std::vector<int16_t> out = s.tap.samples(1);
        // The first three buffers are skipped, because they could have been filled before the
        // forget took effect. Everything after them must be silent.
        for (size_t i = heard + 3 * 882; i < out.size(); i++)
            ASSERT_EQ(out[i], 0) << i;
    }
}

// A sound server on a busy machine can keep the stream thread from its next buffer for more
// than a second: a forget asked meanwhile waits for it, as the stops wait, and is answered once
// the device moves again, not refused (a refused forget keeps a program from loading a song).
TEST(PlayerStream, ForgettingAWoiceOutlastsASecondsStallOfTheDevice) {
    auto w = make_preview_woice({{constant_frames(500, 1000, 1000)}}, 44100);
    Streaming s(true);
    // Buffers of 0.1 s, a tenth as many wakeups as in the other stream tests.
    ASSERT_TRUE(s.player.start_stream(2, 44100, 0.1f));
    ASSERT_TRUE(s.device.wait_submits(2, 5000));
    const VoiceOrder n = note(w.get(), true);
    s.player.order_new(&n);
    // The note is in the stream thread's voices: only the thread can let go of it.
    {
        rztest::Stepper stepper(s.device, 441);
        // Once the queue is empty, the note has moved into the thread's voices and is no longer a
        // queued order.
        ASSERT_TRUE(eventually([&] { return s.player.copy_queued_orders(nullptr, 0) == 0; }));
    }
    std::thread stalled_server([&] {
        // The stall itself, not a wait for something.
        std::this_thread::sleep_for(std::chrono::milliseconds(1200));
        // The device starts moving again only after the stall, so the forget below stays waiting
        // until then.
        rztest::Stepper stepper(s.device, 441);
        ASSERT_TRUE(eventually([&] { return !s.player.is_woice_sounding(w.get()); }));
    });
    // Blocks through the 1.2 s stall and returns true once the thread has let go.
    EXPECT_TRUE(s.player.forget_woice(w.get()));
    stalled_server.join();
    EXPECT_FALSE(s.player.is_woice_sounding(w.get()));
}

// The stream thread publishes the woice each of its voices reads, from the voice's start until
// after its last read; with the queue under the orders lock, forget_woice sees whether anything
// reads the woice or is about to. Only then does it need the thread, which here waits on a device
// nobody steps and cannot answer.
TEST(PlayerStream, ForgettingAWoiceNothingReadsOrWillReadAnswersAtOnce) {
    auto sounding = make_preview_woice({{constant_frames(500, 1000, 1000)}}, 44100);
    // A 100-frame note that is played once, so it ends soon while the held note keeps sounding.
    auto ended = make_preview_woice({{constant_frames(100, 7, 7)}}, 44100);
    auto queued = make_preview_woice({{constant_frames(500, 20, 20)}}, 44100);
    auto never = make_preview_woice({{constant_frames(500, 30, 30)}}, 44100);
    Streaming s(true);
    ASSERT_TRUE(s.player.start_stream(2, 44100, 0.01f));
    const VoiceOrder short_note = note(ended.get());
    const VoiceOrder held = note(sounding.get(), true);
    ASSERT_NE(s.player.order_new(&short_note), 0);
    ASSERT_NE(s.player.order_new(&held), 0);
    {
        // Steps of 147 frames.
        rztest::Stepper stepper(s.device, 147);
        // 1000 alone: the short note has played out, in a buffer the device has used. Each look
        // scans all the tap has heard, under the lock the device's output takes: under
        // ThreadSanitizer on a busy machine the stepped device moves slowly while it is read.
        ASSERT_TRUE(eventually([&] { return s.tap.heard(1007) && s.tap.heard(1000); }, 30000));
    }
    // Both buffers queued: the thread waits on the device and takes no more orders.
    ASSERT_TRUE(eventually([&] {
        const rzpAudioCounters c = s.device.get_counters();
        // Two submits not yet ended mean both buffers are queued, and the thread is waiting on the
        // device.
        return c.submits - c.buffers_ended >= 2;
    }));
    const VoiceOrder waiting = note(queued.get(), true);
    // This order stays in the queue, because the thread takes no orders while it waits.
    ASSERT_NE(s.player.order_new(&waiting), 0);

    struct Case {
        const char* what;
        const rznaWoice* woice;
        bool at_once;
    } cases[] = {
        {"never ordered", never.get(), true},
        {"its voice has ended", ended.get(), true},
        {"a voice sounds from it", sounding.get(), false},
        {"a new order for it waits", queued.get(), false},
        {"every woice, while one sounds", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The forget answers at once only when no voice reads the woice and no queued order names
        // it. Otherwise it needs the thread, and the thread cannot answer.
        EXPECT_EQ(s.player.forget_woice(c.woice), c.at_once);
    }
    // The forgets that were refused left the stream running.
    EXPECT_TRUE(s.player.is_streaming());
}

// The stream thread starts the device voice itself: a voice that will not start is a start
// that failed, not a stream that seems to run until a moment later.
TEST(PlayerStream, AVoiceThatWillNotStartFailsTheStartAndTheNextStartPlays) {
    for (const bool manual : {true, false}) {
        SCOPED_TRACE(manual ? "stepped by hand" : "real time");
        Streaming s(manual);
        // The next voice start on the device fails.
        s.device.inject_fault(rzpNullAudioDevice::FAULT_START);
        EXPECT_FALSE(s.player.start_stream(2, 44100, 0.01f));
        EXPECT_FALSE(s.player.is_streaming());
        EXPECT_EQ(s.error(), "null audio device: the voice could not start");
        // No buffer was ever submitted to the device.
        EXPECT_EQ(s.device.get_counters().submits, 0u);
        // A failed start leaves no thread behind, so a stop succeeds with nothing to stop.
        EXPECT_TRUE(s.player.stop_and_wait(0.01f, 10, 3.0f)) << "nothing is left to stop";

        ASSERT_TRUE(s.player.start_stream(2, 44100, 0.01f));
        EXPECT_TRUE(s.player.is_streaming());
        EXPECT_EQ(s.error(), "");
        EXPECT_GE(s.device.get_counters().submits, 1u) << "the first buffer is queued before the answer";
        std::unique_ptr<rztest::Stepper> stepper;
        if (manual) stepper = std::make_unique<rztest::Stepper>(s.device, 147);
        // Three buffers played on the real-time device, or on the manual one stepped by the
        // Stepper, show the second start runs.
        EXPECT_TRUE(s.device.wait_buffers_ended(3, 5000));
    }
}

// A device stepped by hand that nobody steps still runs the stream: the thread queues its first
// buffer before it first waits on the device, and that is what the start waits for (a start
// that waited for the device to play would wait until its bound and answer false).
TEST(PlayerStream, AStartOnADeviceNeverSteppedAnswersOnceTheFirstBufferIsQueued) {
    Streaming s(true);
    ASSERT_TRUE(s.player.start_stream(2, 44100, 0.25f));
    EXPECT_TRUE(s.player.is_streaming());
    const rzpAudioCounters c = s.device.get_counters();
    // At least one submit, even though the device has played nothing.
    EXPECT_GE(c.submits, 1u);
    EXPECT_EQ(c.buffers_ended, 0u) << "nothing has played";
    EXPECT_EQ(s.error(), "");
}

// A device that fails while the stream runs (a sound server that restarts, a sink suspended, a
// device switched or unplugged) is opened again by the stream itself: the stream never stops
// running, and a note played afterwards sounds from a new voice without a new start.
TEST(PlayerStream, ADeviceThatFailsWhileTheStreamRunsComesBackByItself) {
    struct Case {
        rzpNullAudioDevice::Fault fault;
        int64_t after;
        bool manual;
    } cases[] = {
        {rzpNullAudioDevice::FAULT_ERROR, 1000, true},
        {rzpNullAudioDevice::FAULT_STALL, 300, true},
        {rzpNullAudioDevice::FAULT_ERROR, 2000, false},
        {rzpNullAudioDevice::FAULT_STALL, 2000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.fault == rzpNullAudioDevice::FAULT_STALL ? "stall" : "error")
                                        << (c.manual ? ", stepped by hand" : ", real time"));
        auto w = make_preview_woice({{constant_frames(500, 1000, 1000)}}, 44100);
        Streaming s(c.manual);
        // The fault is set before the start, so it hits a stream that is already running.
        s.device.inject_fault(c.fault, c.after);
        ASSERT_TRUE(s.player.start_stream(2, 44100, 0.01f));
        std::unique_ptr<rztest::Stepper> stepper;
        if (c.manual) stepper = std::make_unique<rztest::Stepper>(s.device, 147);
        // The voice the device failed is replaced by a second one, which plays.
        ASSERT_TRUE(eventually([&] { return !s.tap.samples(2).empty(); }, 10000));
        EXPECT_TRUE(s.player.is_streaming());
        EXPECT_EQ(s.error(), "");
        // The device holds one voice, the new one.
        EXPECT_EQ(s.device.get_voice_count(), 1) << "the failed voice is gone";

        const VoiceOrder n = note(w.get(), true);
        ASSERT_NE(s.player.order_new(&n), 0);
        // The new note is heard on the replacement voice without a new start.
        EXPECT_TRUE(eventually([&] {
            const std::vector<int16_t> heard = s.tap.samples(2);
            return std::find(heard.begin(), heard.end(), 1000) != heard.end();
        }));
        // Stepping stops here, before the fixture's destructor starts its own Stepper.
        stepper.reset();
    }
}

std::vector<rezonawinStreamNotice::Kind> take_notices(rezonawinPlayer& player,
                                                      std::string* reason = nullptr) {
    std::vector<rezonawinStreamNotice::Kind> kinds;
    rezonawinStreamNotice n;
    while (player.take_stream_notice(&n)) {
        kinds.push_back(n.kind);
        if (reason && n.kind == rezonawinStreamNotice::STOPPED) *reason = n.reason;
    }
    return kinds;
}

// The program is told once that the device stopped, and then once whether it came back or
// stayed gone; gone, the stream plays on silently on its own null device, keeping its clock,
// until a new start (Setting > Config > OK) opens the device again.
TEST(PlayerStream, TellsOnceThatTheDeviceStoppedAndWhetherItCameBack) {
    using K = rezonawinStreamNotice;
    struct Case {
        const char* what;
        // The number of reopen tries the device refuses; -1 refuses every one.
        int refuse;
        std::vector<K::Kind> told;
    } cases[] = {
        {"back at the first try", 0, {K::STOPPED, K::BACK}},
        {"back at the third try", 2, {K::STOPPED, K::BACK}},
        {"gone for good", -1, {K::STOPPED, K::SILENT}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rztest::UnpluggableDevice device(false);
        rznaService service(RZ_MEM_CALLBACKS);
        service.init();
        rezonawinPlayer player;
        ASSERT_TRUE(player.init(&service, 8, 8, &device));
        // Sets the stream's reopen tries to 3, with 20 passed as the second argument.
        player.set_stream_restart(3, 20);
        device.inner.inject_fault(rzpNullAudioDevice::FAULT_STALL, 2000);
        ASSERT_TRUE(player.start_stream(2, 44100, 0.01f));
        // The stall is found a wait bound (over half a second) later.
        device.refuse.store(c.refuse);
        std::vector<K::Kind> told;
        std::string reason;
        // Collects notices until two have arrived: the stop, followed by either the return or the
        // silence.
        ASSERT_TRUE(eventually(
            [&] {
                for (K::Kind k : take_notices(player, &reason))
                    told.push_back(k);
                return told.size() >= 2;
            },
            10000));
        EXPECT_EQ(told, c.told);
        EXPECT_EQ(reason, "the audio device stopped using buffers");
        EXPECT_TRUE(player.is_streaming()) << "the stream never ended";
        const bool gone = c.refuse < 0;
        // With the device gone, the stream plays to no device at all; with the device back, it is
        // not silent.
        EXPECT_EQ(player.is_stream_silent(), gone);
        rzpAudioCounters before{}, after{};
        ASSERT_TRUE(player.get_stream_counters(&before));
        // The stream's own counters keep rising either way, which shows it keeps its clock.
        EXPECT_TRUE(eventually([&] {
            return player.get_stream_counters(&after) && after.buffers_ended >= before.buffers_ended + 5;
        })) << "the stream keeps its clock";
        // A device that is gone has no voice; a device that came back has exactly one.
        EXPECT_EQ(device.inner.get_voice_count(), gone ? 0 : 1);
        EXPECT_TRUE(take_notices(player).empty()) << "told once";

        // Started again by hand, on the device that is back.
        ASSERT_TRUE(player.stop_and_wait(0.01f, 10, 3.0f));
        // The device now accepts opens again, so the restart by hand below succeeds.
        device.refuse.store(0);
        ASSERT_TRUE(player.start_stream(2, 44100, 0.01f));
        EXPECT_FALSE(player.is_stream_silent());
        // A clean start sends no new notices.
        EXPECT_TRUE(take_notices(player).empty());
        EXPECT_TRUE(device.inner.wait_buffers_ended(device.inner.get_counters().buffers_ended + 3, 5000));
        EXPECT_TRUE(player.stop_and_wait(0.01f, 10, 3.0f));
    }
}

// While the device stands still and the stream tries it again, the preview voices are let go:
// a held note does not sound on when the device is back, a note asked for meanwhile does not
// burst out late, a woice is forgotten at once, and a stop ends the tries at once.
TEST(PlayerStream, WhileTheDeviceIsTriedAgainThePreviewsAreLetGo) {
    auto held = make_preview_woice({{constant_frames(500, 1000, 1000)}}, 44100);
    auto late = make_preview_woice({{constant_frames(500, 2000, 2000)}}, 44100);
    for (const bool stop_while_waiting : {false, true}) {
        SCOPED_TRACE(stop_while_waiting ? "stopped while it waits" : "comes back");
        Streaming s(true);
        // One reopen try. 60000 keeps the stream waiting far longer than the test, so the stop
        // lands during the wait; 300 lets it come back.
        s.player.set_stream_restart(1, stop_while_waiting ? 60000 : 300);
        ASSERT_TRUE(s.player.start_stream(2, 44100, 0.01f));
        const VoiceOrder n = note(held.get(), true);
        ASSERT_NE(s.player.order_new(&n), 0);
        auto stepper = std::make_unique<rztest::Stepper>(s.device, 147);
        ASSERT_TRUE(eventually([&] { return s.tap.heard(1000); }));
        // Stalls the device while the held note is sounding.
        s.device.inject_fault(rzpNullAudioDevice::FAULT_STALL);
        rezonawinStreamNotice told;
        ASSERT_TRUE(eventually([&] { return s.player.take_stream_notice(&told); }, 10000));
        EXPECT_EQ(told.kind, rezonawinStreamNotice::STOPPED);

        // The thread pauses before its try.
        const VoiceOrder n2 = note(late.get(), true);
        // A note requested during the wait is queued and returns an id, but it never sounds.
        EXPECT_NE(s.player.order_new(&n2), 0);
        const auto t0 = std::chrono::steady_clock::now();
        // Answers at once even though the thread is paused, because the previews have already been
        // let go.
        EXPECT_TRUE(s.player.forget_woice(held.get()));
        EXPECT_TRUE(eventually([&] { return !s.player.is_woice_sounding(nullptr); }, 2000))
            << "the note asked for meanwhile is let go";
        if (stop_while_waiting) {
            EXPECT_TRUE(s.player.stop_and_wait(0.01f, 10, 3.0f));
            // The stop interrupts the wait, so it returns in well under the 60-second pause.
            EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(3));
            EXPECT_FALSE(s.player.is_streaming());
            continue;
        }
        ASSERT_TRUE(eventually([&] { return s.player.take_stream_notice(&told); }, 10000));
        EXPECT_EQ(told.kind, rezonawinStreamNotice::BACK);
        // No song plays, so the frames the stalled voice had not played were only the held
        // note's: the voice opened again starts with none of them, and nothing of either note.
        const size_t first = s.tap.samples(2).size();
        // 441 × 2 × 6 samples are six stereo buffers of 441 frames.
        ASSERT_TRUE(eventually([&] { return s.tap.samples(2).size() >= first + 441 * 2 * 6; }));
        const std::vector<int16_t> heard = s.tap.samples(2);
        EXPECT_TRUE(std::all_of(heard.begin(), heard.end(), [](int16_t v) { return v == 0; }))
            << "a fragment of the held note was heard when the device came back";
        EXPECT_FALSE(std::find(heard.begin(), heard.end(), 2000) != heard.end())
            << "the late note never sounds";
        const VoiceOrder n3 = note(late.get(), true);
        // A note requested after the device is back sounds normally.
        ASSERT_NE(s.player.order_new(&n3), 0);
        EXPECT_TRUE(eventually([&] {
            const std::vector<int16_t> now = s.tap.samples(2);
            return std::find(now.begin(), now.end(), 2000) != now.end();
        })) << "a note asked for now sounds";
    }
}

// A volume asked while the device is tried again goes behind the volumes asked before it, as
// every order does: the orders let go meanwhile leave no hole for it to take ahead of them, and
// the sound comes back at the last volume asked, as loud as without the failure.
TEST(PlayerStream, AVolumeAskedWhileTheDeviceIsTriedAgainWinsOverTheOlderOne) {
    auto quiet = make_preview_woice({{constant_frames(50, 100, 100)}}, 44100);
    // A loud note of 2000 frames at 10000, long enough to measure its peak.
    auto loud = make_preview_woice({{constant_frames(2000, 10000, 10000)}}, 44100);
    int peaks[2] = {};
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "the device fails between the two volumes" : "without a failure");
        Streaming s(true);
        // One reopen try, with 200 passed as the second argument.
        s.player.set_stream_restart(1, 200);
        ASSERT_TRUE(s.player.start_stream(2, 44100, 0.01f));
        // The thread has queued two buffers and waits for the device, which nobody steps yet.
        ASSERT_TRUE(s.device.wait_submits(2, 5000));
        const VoiceOrder q = note(quiet.get());
        ASSERT_NE(s.player.order_new(&q), 0);
        ASSERT_TRUE(s.player.order_volume(0.2f));
        if (fails) {
            s.device.inject_fault(rzpNullAudioDevice::FAULT_ERROR);
            // A single step lets the device report the error the fault injected.
            s.device.step(147);
            rezonawinStreamNotice told;
            ASSERT_TRUE(eventually([&] { return s.player.take_stream_notice(&told); }, 10000));
            EXPECT_EQ(told.kind, rezonawinStreamNotice::STOPPED);
        }
        ASSERT_TRUE(s.player.order_volume(0.9f));
        std::vector<float> volumes;
        // The queued volume orders come out in the order they were requested, and the orders
        // dropped during the failure leave no gap ahead of them.
        for (const VoiceOrder& o : rztest::queued_orders(s.player))
            if (o.type == VoiceOrder::TYPE_VOLUME) volumes.push_back(o.volume);
        EXPECT_EQ(volumes, (std::vector<float>{0.2f, 0.9f})) << "in the order asked";

        rztest::Stepper stepper(s.device, 147);
        // After a failure the sound comes from the tap's second voice; without one, from the
        // first.
        const int serial = fails ? 2 : 1;
        ASSERT_TRUE(eventually(
            [&] { return s.player.copy_queued_orders(nullptr, 0) == 0 && !s.tap.samples(serial).empty(); }));
        const size_t from = s.tap.samples(serial).size();
        const VoiceOrder l = note(loud.get());
        ASSERT_NE(s.player.order_new(&l), 0);
        // 2000 frames × 2 channels × 2 gives room for the whole loud note to be heard.
        ASSERT_TRUE(eventually([&] { return s.tap.samples(serial).size() >= from + 2000 * 2 * 2; }));
        const std::vector<int16_t> heard = s.tap.samples(serial);
        for (size_t i = from; i < heard.size(); i++)
            peaks[fails] = std::max(peaks[fails], std::abs(static_cast<int>(heard[i])));
    }
    EXPECT_GT(peaks[0], 5000);
    // Both peaks come from the volume of 0.9 requested last, so they must be equal.
    EXPECT_EQ(peaks[1], peaks[0]) << "the note after the failure sounds at the volume asked last";
}

} // namespace
