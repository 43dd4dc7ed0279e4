/*
 * Checks how a song service turns events, voices and effects into interleaved 16-bit frames. It
 * covers timing, hand-computed voice levels, fades, end and loop, master volume and clipping,
 * refused calls and states, and whole generated songs checked against a step-by-step reference and
 * pinned digests. The Song helper builds an edit-mode service in code: a test adds woices, units
 * and events, then play() readies the tones, prepares with the given preparation and renders in
 * fixed buffers, while more() continues from the current position. No frames come out until tones
 * are readied and a preparation is made. Kernel-family tests run once per family and skip the
 * families this processor lacks, and the last test counts the heap allocations made while
 * rendering.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <new>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/delay.h"
#include "engine/evelist.h"
#include "engine/master.h"
#include "engine/numeric.h"
#include "engine/overdrive.h"
#include "engine/service.h"
#include "engine/unit.h"
#include "engine/unit_render.h"
#include "engine/woice.h"
#include "memstream.h"
#include "project_builder.h"
#include "render_reference.h"
#include "sha256.h"
#include "song_generator.h"

using rztest::PcmVoice;

// Counting replacements of the allocation functions, for the test that rendering allocates
// nothing. Release builds only: the sanitizers keep their own.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define RZ_COUNT_ALLOCATIONS 1
// The C library's own allocator entry points, which glibc exports under these names. The
// replacements below forward to them, so counting never re-enters the replaced malloc.
extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);
extern "C" void __libc_free(void*);

namespace {
// Counting is per thread and off by default. Allocations made on other threads, or outside the
// span a test switches on, leave g_allocations untouched.
thread_local bool g_counting = false;
thread_local long g_allocations = 0;
// Adds one only while the calling thread has switched counting on.
inline void count_one() {
    if (g_counting) g_allocations++;
}
} // namespace

// Every malloc, calloc, realloc and new counts as one allocation. free and the deletes are
// forwarded without counting, because the test only counts acquisitions.
extern "C" void* malloc(size_t n) {
    count_one();
    return __libc_malloc(n);
}
extern "C" void* calloc(size_t n, size_t size) {
    count_one();
    return __libc_calloc(n, size);
}
// A realloc counts even when it shrinks a block or gets a null pointer, because each call may
// reach the allocator.
extern "C" void* realloc(void* p, size_t n) {
    count_one();
    return __libc_realloc(p, n);
}
extern "C" void free(void* p) {
    __libc_free(p);
}

// A request of zero bytes is raised to one, so that a distinct non-null pointer comes back. A
// failed allocation throws bad_alloc, as the replaceable operator new must.
void* operator new(size_t n) {
    count_one();
    if (void* p = __libc_malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t n) {
    count_one();
    if (void* p = __libc_malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    __libc_free(p);
}
void operator delete[](void* p) noexcept {
    __libc_free(p);
}
// The sized forms ignore the size and release memory like the plain forms, so every delete path
// ends in the same free.
void operator delete(void* p, size_t) noexcept {
    __libc_free(p);
}
void operator delete[](void* p, size_t) noexcept {
    __libc_free(p);
}
#endif

namespace {

// Short names for the two voice flags the tests combine. The constant voices are 100 or 1000
// frames long but sound under notes of thousands of frames, which only the loop flag makes
// possible.
constexpr uint32_t k_loop = rznaVOICE_FLAG_LOOP;
constexpr uint32_t k_smooth = rznaVOICE_FLAG_SMOOTH;

// A song built in code in an edit-mode service: 4 beats of 480 clocks at tempo 120, one
// measure, unless a test changes the master.
struct Song {
    // Owns the service. Tests reach its master, event list, units and woices through this pointer
    // directly.
    std::unique_ptr<rznaService> s;

    // Creates the service in edit mode, then fixes the channel count and output rate that
    // preparation and render use. Failures are EXPECTs rather than ASSERTs, so a broken setup
    // still lets the test run on and report.
    explicit Song(int channels = 2, int sps = 44100) {
        s = std::make_unique<rznaService>(RZ_MEM_CALLBACKS);
        EXPECT_EQ(s->init_for_edit(4096), rznaOK);
        EXPECT_TRUE(s->set_quality(channels, sps));
    }
    // Each call adds one woice made of the given voices. Woices are numbered in the order they are
    // added, and VOICE_NO events refer to those numbers.
    Song& woice(const std::vector<PcmVoice>& voices) {
        EXPECT_TRUE(rztest::add_pcm_woice(*s, voices));
        return *this;
    }
    // Unit numbers follow the order of addition, and they are the unit argument of ev().
    Song& units(int n) {
        for (int i = 0; i < n; i++)
            EXPECT_TRUE(s->unit_add());
        return *this;
    }
    // Adds an integer-valued event at a clock for a unit. Each builder returns *this, so a test
    // can chain its events.
    Song& ev(int clock, int unit, int kind, int32_t value) {
        EXPECT_TRUE(s->evelist->add_event(clock, unit, kind, value));
        return *this;
    }
    // Float-valued events, such as tuning, go through the event list's float entry.
    Song& evf(int clock, int unit, int kind, float value) {
        EXPECT_TRUE(s->evelist->add_event_float(clock, unit, kind, value));
        return *this;
    }
    // Velocity and volume 128: a voice's frames reach the output unscaled.
    Song& full_level(int unit) {
        // Without these two events a voice level of 16384 comes out as 10816, which is the level
        // the other tests expect from it.
        return ev(0, unit, rznaEVENTKIND_VELOCITY, 128).ev(0, unit, rznaEVENTKIND_VOLUME, 128);
    }
    // Events read from a song file of one measure at tempo 120 and `n` units, as it holds them:
    // an edit would shorten a note the next one of its unit overlaps. Woices come after.
    Song& file(const std::vector<rztest::SongEvent>& events, int n) {
        // Builds a version-5 project in memory with 480 clocks per beat, 4 beats, tempo 120 and n
        // units, and reads it into the service, replacing the song it held.
        rztest::MemStream st(rztest::ProjectBuilder::project(5)
                                 .master_v5(480, 4, 120.0f)
                                 .event_v5(events)
                                 .num_unit(n)
                                 .end()
                                 .bytes());
        EXPECT_EQ(s->read_project(&st), rznaOK);
        return *this;
    }
    // Readies the tones of every woice for the current quality. play() calls it each time, so
    // woices added or removed between plays are taken into account.
    void ready() { EXPECT_EQ(s->tones_ready(), rznaOK); }
    // Reads the channel count back from the service instead of storing it, so more() follows a
    // later set_quality.
    int channels() const {
        int c = 0;
        s->get_quality(&c, nullptr);
        return c;
    }
    // Prepares (loop off unless asked) and renders `frames` frames in buffers of `buffer` frames.
    std::vector<int16_t> play(int frames, rznaRenderPreparation p = plain(), int buffer = 4096) {
        // Tones are readied before the preparation, the order the service needs for render to
        // produce frames.
        ready();
        EXPECT_TRUE(s->prepare_render(&p));
        return more(frames, buffer);
    }
    // Renders in chunks of at most `buffer` frames. render takes a byte count of two bytes per
    // channel per frame, so 10000 frames in buffers of 4096 become calls of 4096, 4096 and 1808
    // frames. Return values are ignored, so frames past the song's end stay as render left them.
    std::vector<int16_t> more(int frames, int buffer = 4096) {
        const int ch = channels();
        std::vector<int16_t> out(static_cast<size_t>(frames * ch));
        for (int at = 0; at < frames; at += buffer) {
            const int n = std::min(buffer, frames - at);
            s->render(out.data() + static_cast<size_t>(at * ch), n * ch * 2);
        }
        return out;
    }
    // Only the flags are set, which turns loop and unit mute off. The other fields keep whatever
    // the type's own initialization gives them.
    static rznaRenderPreparation plain() {
        rznaRenderPreparation p;
        p.flags = 0;
        return p;
    }
};

// Left channel of stereo output.
int16_t L(const std::vector<int16_t>& v, int frame) {
    // Stereo frames are interleaved: frame k's left sample is at index 2k and its right sample at
    // 2k + 1.
    return v[static_cast<size_t>(frame * 2)];
}
int16_t R(const std::vector<int16_t>& v, int frame) {
    return v[static_cast<size_t>(frame * 2 + 1)];
}

// Fills only the left channel with `frames` copies of `level`.
// MonoOutputTakesTheMeanOfBothChannels sets a right channel separately.
PcmVoice constant_voice(int16_t level, int frames, uint32_t flags) {
    PcmVoice v;
    v.left = rztest::constant_frames(frames, level);
    v.flags = flags;
    return v;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Timing

TEST(ServiceRender, TimingFollowsRateTempoAndClocks) {
    // samples_per_clock is sps × 60 / (tempo × 480). At 44100 and tempo 120 that is 2646000 /
    // 57600 = 45.9375, so one measure of 1920 clocks is 88200 frames; at tempo 90 it is 61.25, and
    // the measure is 117600 frames. Every expected value is exact in float, so the comparisons use
    // plain equality.
    struct Row {
        int sps;
        float tempo;
        float samples_per_clock;
        int end_sample;
        int total;
    } rows[] = {
        {44100, 120.0f, 45.9375f, 88200, 88200},   {22050, 120.0f, 22.96875f, 44100, 44100},
        {11025, 120.0f, 11.484375f, 22050, 22050}, {48000, 120.0f, 50.0f, 96000, 96000},
        {44100, 90.0f, 61.25f, 117600, 117600},
    };
    for (const Row& r : rows) {
        Song song(2, r.sps);
        song.s->master->set_beat(4, r.tempo, 480);
        song.ready();
        rznaRenderPreparation p = Song::plain();
        ASSERT_TRUE(song.s->prepare_render(&p));
        EXPECT_EQ(song.s->get_samples_per_clock(), r.samples_per_clock) << r.sps << " " << r.tempo;
        EXPECT_EQ(song.s->get_end_sample(), r.end_sample) << r.sps;
        EXPECT_EQ(song.s->get_total_samples(), r.total) << r.sps;
        EXPECT_EQ(song.s->get_end_clock(), 1920) << r.sps;
        // The rate factor is 44100 over the output rate, computed in double and then narrowed to
        // float: 2 at 22050, 0.91875 at 48000.
        EXPECT_EQ(song.s->get_rate_factor(), static_cast<float>(44100.0 / r.sps));
        // Smoothing spans sps / 250 frames in integer division, for example 176 at 44100 and 44 at
        // 11025.
        EXPECT_EQ(song.s->get_smooth_frames(), r.sps / 250);
        // The free function gives the same frame count for one measure of four beats, without any
        // service or preparation.
        EXPECT_EQ(calc_sample_num(1, 4, r.sps, r.tempo), r.total);
    }
}

// Zero and NaN tempos give no frames. A negative tempo gives a negative count, -88200, the mirror
// of tempo 120. A tiny tempo saturates at INT32_MAX instead of overflowing. The song still has a
// note, a key change and a portamento, so every per-clock conversion runs on these values.
TEST(ServiceRender, TemposThatGiveNoTimingRenderWithoutUndefinedArithmetic) {
    struct Row {
        float tempo;
        int total;
    } rows[] = {
        {0.0f, 0}, {std::numeric_limits<float>::quiet_NaN(), 0}, {-120.0f, -88200}, {1e-30f, INT32_MAX}};
    for (const Row& r : rows) {
        Song song;
        song.woice({constant_voice(1000, 100, k_loop)}).units(1);
        song.ev(0, 0, rznaEVENTKIND_ON, 480)
            .ev(10, 0, rznaEVENTKIND_KEY, 0x6100)
            .ev(20, 0, rznaEVENTKIND_PORTAMENT, 40);
        song.s->master->set_beat(4, r.tempo, 480);
        // Buffers of 700 frames split the 3000 frames into four full calls and one of 200.
        song.play(3000, Song::plain(), 700);
        EXPECT_EQ(song.s->get_total_samples(), r.total) << r.tempo;
        EXPECT_EQ(calc_sample_num(1, 4, 44100, r.tempo), r.total) << r.tempo;
        // The loop cannot spin on a song without length.
        rznaRenderPreparation p = Song::plain();
        p.flags = rznaRENDER_FLAG_LOOP;
        song.play(3000, p, 1000);
    }
}

// ---------------------------------------------------------------------------------------------
// Hand-computed voices

TEST(ServiceRender, LoopingSmoothConstantNoteGivesFullLevelThenSmoothEnd) {
    // The voice of 1000 frames loops under a note of 480 clocks, which is 22050 frames at tempo
    // 120.
    Song song;
    song.woice({constant_voice(16384, 1000, k_loop | k_smooth)}).units(1).ev(0, 0, rznaEVENTKIND_ON, 480);
    const std::vector<int16_t> out = song.play(23000);
    for (int k = 0; k < 23000; k++) {
        // The note stays at full level until its last 176 frames (44100 / 250), then ramps down
        // linearly as 10816 × (22050 − k) / 176 in integer division. Frame 21875 gives 10754,
        // frame 22049 gives 61, and from 22050 on the note is over.
        const int expected = k < 21875 ? 10816 : (k < 22050 ? 10816 * (22050 - k) / 176 : 0);
        ASSERT_EQ(L(out, k), expected) << k;
        ASSERT_EQ(R(out, k), expected) << k;
    }
}

// Pan volume 64 is the centre. Below it the right channel falls linearly to 0 at pan 0, and above
// it the left channel does. At 32 steps from the centre the far channel is at half level, 5408.
TEST(ServiceRender, PanByVolumeSetsOneChannelsLevel) {
    struct Row {
        int pan, left, right;
    } rows[] = {{0, 10816, 0}, {32, 10816, 5408}, {64, 10816, 10816}, {96, 5408, 10816}, {128, 0, 10816}};
    for (const Row& r : rows) {
        Song song;
        song.woice({constant_voice(16384, 1000, k_loop)}).units(1);
        song.ev(0, 0, rznaEVENTKIND_PAN_VOLUME, r.pan).ev(0, 0, rznaEVENTKIND_ON, 480);
        const std::vector<int16_t> out = song.play(100);
        EXPECT_EQ(L(out, 50), r.left) << r.pan;
        EXPECT_EQ(R(out, 50), r.right) << r.pan;
    }
}

// At 22050 the voice advances two of its frames per output frame. A ramp whose frame i holds i,
// played at full level, gives output frame k the value 2k, and 1500 output frames read 3000 of its
// 4000 frames.
TEST(ServiceRender, HalfRateOutputStepsTwoVoiceFramesPerFrame) {
    Song song(2, 22050);
    PcmVoice ramp;
    ramp.left = rztest::ramp_frames(4000, 0, 3999);
    song.woice({ramp}).units(1).full_level(0).ev(0, 0, rznaEVENTKIND_ON, 480);
    const std::vector<int16_t> out = song.play(1500);
    for (int k = 0; k < 1500; k++)
        ASSERT_EQ(L(out, k), 2 * k) << k;
}

// The portamento of 480 clocks is set before the notes. The first key 0x6000 comes at clock 0, and
// the slide's target 0x6C00 at clock 480.
TEST(ServiceRender, PortamentoSlidesTheKeyOneStepPerFrameOverItsClocks) {
    Song song;
    song.woice({constant_voice(1000, 100, k_loop)}).units(1);
    song.ev(0, 0, rznaEVENTKIND_PORTAMENT, 480)
        .ev(0, 0, rznaEVENTKIND_ON, 1920)
        .ev(0, 0, rznaEVENTKIND_KEY, 0x6000);
    song.ev(480, 0, rznaEVENTKIND_KEY, 0x6C00);
    // The key event is processed on frame 22050; 480 clocks of slide are 22050 frames.
    song.play(22050 + 11025);
    const rznaUnit* u = song.s->unit_get(0);
    // The portamento's clocks become frames: 480 × 45.9375 = 22050.
    EXPECT_EQ(u->get_portament_num(), 22050);
    // Half the slide has been rendered: 0x6000 + 11025 × 0xC00 / 22050 = 0x6600, since the key
    // moves linearly.
    EXPECT_EQ(u->get_key_now(), 0x6600);
    song.more(11024);
    // One frame before the end of the slide, 22049 of the 22050 steps have been taken, and the
    // product is truncated.
    EXPECT_EQ(u->get_key_now(), 0x6000 + static_cast<int>(22049.0 * 0xC00 / 22050));
    song.more(1);
    // The last step lands exactly on the target and leaves no margin, so no rounding residue
    // remains.
    EXPECT_EQ(u->get_key_now(), 0x6C00);
    EXPECT_EQ(u->get_key_margin(), 0);
}

// Pan time makes one channel start later by a number of frames: below 64 the right channel, above
// 64 the left. Pan time 0 or 128 delays by 63 frames at 44100, 60 delays by 4 frames at 44100, and
// 70 delays by 12 frames at 22050.
TEST(ServiceRender, PanTimeDelaysOneChannelByItsFrames) {
    struct Row {
        int sps, pan_time, delayed_channel, frames;
    } rows[] = {
        {44100, 0, 1, 63}, {44100, 128, 0, 63}, {44100, 60, 1, 4 * 44100 / 44100}, {22050, 70, 0, 6 * 2}};
    for (const Row& r : rows) {
        Song song(2, r.sps);
        song.woice({constant_voice(1000, 100, k_loop)}).units(1).full_level(0);
        song.ev(0, 0, rznaEVENTKIND_PAN_TIME, r.pan_time).ev(0, 0, rznaEVENTKIND_ON, 480);
        const std::vector<int16_t> out = song.play(200);
        const int other = 1 - r.delayed_channel;
        // The undelayed channel carries the full 1000 from its first frame.
        EXPECT_EQ(out[static_cast<size_t>(other)], 1000) << r.pan_time;
        for (int k = 0; k < 150; k++) {
            const int expect = k < r.frames ? 0 : 1000;
            ASSERT_EQ(out[static_cast<size_t>(k * 2 + r.delayed_channel)], expect)
                << r.pan_time << " frame " << k;
        }
    }
}

// The envelope's x offsets of 128 and 64 give a table of 192 levels, which rises to 128 and then
// falls toward 32. render reads one level per frame.
TEST(ServiceRender, EnvelopedVoiceStartsSilentAndFollowsItsTable) {
    Song song;
    PcmVoice v = constant_voice(12800, 1000, k_loop);
    v.envelope = {{0, 0}, {128, 128}, {64, 32}};
    song.woice({v}).units(1).full_level(0).ev(0, 0, rznaEVENTKIND_ON, 480);
    const std::vector<int16_t> out = song.play(400);
    const rznaVoiceInstance* in = song.s->woice_get(0)->get_instance(0);
    ASSERT_EQ(in->envelope_len, 192);
    // The note starts after the frame's envelope step: its first frame has level 0.
    EXPECT_EQ(L(out, 0), 0);
    // Frame k takes table entry k − 1, scaled as 12800 × entry / 128 in integer arithmetic.
    for (int k = 1; k <= 192; k++)
        ASSERT_EQ(L(out, k), 12800 * in->envelope[k - 1] / 128) << k;
    // Past the table the last level holds.
    EXPECT_EQ(L(out, 300), 12800 * in->envelope[191] / 128);
    // Frame 100 lies on the rise to 128 and frame 190 lies near the falling end at 32, so the
    // earlier frame is louder.
    EXPECT_GT(L(out, 100), L(out, 190));
}

TEST(ServiceRender, ReleaseFadesAfterTheNoteAndTheNextNoteCutsIt) {
    // A held level of 128 and a release of 441 frames (10 ms at 1000 points per second).
    PcmVoice v = constant_voice(12800, 1000, k_loop);
    v.envelope = {{0, 128}};
    v.envelope_fps = 1000;
    v.release_x = 10;
    // Level after p frames of release: 128 − 128p / 441 in integer division, then scaled. p = 0
    // gives 12800, p = 220 gives 12800 × 65 / 128 = 6500, and p = 440 gives 100.
    const auto released = [](int p) { return 12800 * (128 - 128 * p / 441) / 128; };
    {
        Song song;
        song.woice({v}).units(1).full_level(0).ev(0, 0, rznaEVENTKIND_ON, 48);
        const std::vector<int16_t> out = song.play(4000);
        // 441 frames divided by 45.9375 frames per clock is 9.6, which is kept as 9 clocks.
        EXPECT_EQ(song.s->unit_get(0)->get_tone(0)->release_clocks, 9);
        // 48 clocks are 2205 frames; the release follows for 441 frames.
        EXPECT_EQ(L(out, 2204), 12800);
        for (int p = 0; p < 441; p++)
            ASSERT_EQ(L(out, 2205 + p), released(p)) << p;
        EXPECT_EQ(L(out, 2205 + 441), 0);
    }
    // The next note of the unit lies inside the release: the first stops at its clock
    // (2388.75 frames), and the second begins on the first frame whose clock reaches 52
    // (2389, in single precision). The same when a file holds a first note overlapping the
    // next and lasting past the largest clock: its end, and that end plus the release, are
    // taken in 64 bits.
    struct Row {
        int clock, length, at_2387;
    } rows[] = {{0, 48, released(2387 - 2205)}, {0, INT32_MAX - 5, 12800}, {1, INT32_MAX, 12800}};
    for (const Row& r : rows) {
        Song song;
        song.file({{0, 0, rznaEVENTKIND_VELOCITY, 128},
                   {0, 0, rznaEVENTKIND_VOLUME, 128},
                   {r.clock, 0, rznaEVENTKIND_ON, r.length},
                   {52, 0, rznaEVENTKIND_ON, 48}},
                  1)
            .woice({v});
        const std::vector<int16_t> out = song.play(4000);
        EXPECT_EQ(L(out, 2387), r.at_2387) << r.clock << " + " << r.length;
        EXPECT_EQ(L(out, 2388), 0) << r.clock << " + " << r.length;
        // An enveloped note's first frame is silent.
        EXPECT_EQ(L(out, 2389), 0);
        EXPECT_EQ(L(out, 2390), 12800);
    }
    {
        // An envelope whose release is 0 frames has no release: a note is not cut before the
        // next one comes, and ends at its length.
        PcmVoice none = v;
        none.release_x = 0;
        Song song;
        song.file({{0, 0, rznaEVENTKIND_VELOCITY, 128},
                   {0, 0, rznaEVENTKIND_VOLUME, 128},
                   {0, 0, rznaEVENTKIND_ON, 100},
                   {52, 0, rznaEVENTKIND_ON, 48}},
                  1)
            .woice({none});
        const std::vector<int16_t> out = song.play(5000);
        // With release_x 0 the voice instance has no release frames at all.
        EXPECT_EQ(song.s->woice_get(0)->get_instance(0)->release_samples, 0);
        EXPECT_EQ(L(out, 2388), 12800);
        EXPECT_EQ(L(out, 2389), 0);
        EXPECT_EQ(L(out, 2390), 12800);
        // The second note lasts its 48 clocks, 2205 frames from its start at 2389, so frame 2389 +
        // 2204 is its last sounding frame.
        EXPECT_EQ(L(out, 2389 + 2204), 12800);
        EXPECT_EQ(L(out, 2389 + 2205), 0);
    }
}

namespace {

// Effects whose group lies outside 0..6 (only a program can give them one) act on group 0.
// A velocity above 128 takes the unit's sums, and so the mix, to 64 bits.
struct EffectGroupRow {
    int group, velocity;
};
// The delay test and the overdrive test share these rows, so both effect kinds are checked with
// the same out-of-range groups and doubled velocity.
constexpr EffectGroupRow k_effect_group_rows[] = {{0, 128}, {7, 128}, {-1, 128}, {7, 256}, {-1, 256}};

} // namespace

// The impulse is 1000 at frame 0 followed by silence, so every later nonzero frame is an echo on
// its own.
TEST(ServiceRender, DelayEchoesHalveOneRingApart) {
    for (const EffectGroupRow& r : k_effect_group_rows) {
        Song song;
        PcmVoice impulse;
        impulse.left = rztest::constant_frames(2000, 0);
        impulse.left[0] = 1000;
        song.woice({impulse}).units(1);
        song.ev(0, 0, rznaEVENTKIND_VELOCITY, r.velocity)
            .ev(0, 0, rznaEVENTKIND_VOLUME, 128)
            .ev(0, 0, rznaEVENTKIND_ON, 480);
        // A second-based delay of 441 per second: a ring of 100 frames, echo at 50 %.
        ASSERT_TRUE(song.s->delay_add(rznaDELAYUNIT_SECOND, 441.0f, 50.0f, r.group));
        const std::vector<int16_t> out = song.play(500);
        EXPECT_EQ(song.s->delay_get(0)->get_ring_len(), 100);
        // The first frame is the dry impulse scaled by velocity, 1000 or 2000. Each echo 100
        // frames later is half the one before, in integer division: 1000, 500, 250, 125, 62.
        int echo = 1000 * r.velocity / 128;
        for (int k = 0; k < 500; k++) {
            ASSERT_EQ(L(out, k), k % 100 == 0 ? echo : 0) << "group " << r.group << " frame " << k;
            if (k % 100 == 0) echo = echo * 50 / 100;
        }
    }
}

// Inputs of 10000 and 20000 give the same 6552. Both are therefore above the clip, and the clip
// level times the gain alone sets the output, whatever the group or velocity.
TEST(ServiceRender, OverdriveClipsThenAmplifies) {
    for (const EffectGroupRow& r : k_effect_group_rows) {
        Song song;
        song.woice({constant_voice(10000, 1000, k_loop)}).units(1);
        song.ev(0, 0, rznaEVENTKIND_VELOCITY, r.velocity)
            .ev(0, 0, rznaEVENTKIND_VOLUME, 128)
            .ev(0, 0, rznaEVENTKIND_ON, 480);
        ASSERT_TRUE(song.s->overdrive_add(90.0f, 2.0f, r.group));
        const std::vector<int16_t> out = song.play(100);
        EXPECT_EQ(L(out, 50), 6552) << r.group << " " << r.velocity;
        EXPECT_EQ(R(out, 50), 6552) << r.group << " " << r.velocity;
    }
}

// The left channel is 1000 and the right 3001. The mono frame is (1000 + 3001) / 2 in integer
// division, 2000, so the mean truncates.
TEST(ServiceRender, MonoOutputTakesTheMeanOfBothChannels) {
    Song song(1, 44100);
    PcmVoice v;
    v.left = rztest::constant_frames(100, 1000);
    v.right = rztest::constant_frames(100, 3001);
    v.flags = k_loop;
    song.woice({v})
        .units(1)
        .full_level(0)
        .ev(0, 0, rznaEVENTKIND_PAN_VOLUME, 0)
        .ev(0, 0, rznaEVENTKIND_ON, 480);
    const std::vector<int16_t> out = song.play(10);
    // Pan has no effect in mono.
    EXPECT_EQ(out[5], 2000);
}

// The voice is a drawn wave read through woice_read from voice-file bytes, not PCM. The test
// counts rises from a negative to a non-negative sample over one second, which measures the pitch
// as cycles per second. It expects about 220 at every output rate, within one for the partial
// cycles at either end.
TEST(ServiceRender, SineVoicePlaysItsKeysPitchAtEveryRate) {
    // One cycle of a drawn voice is 400 frames at 44100 Hz: 110.25 Hz at its basic key, here
    // raised by one octave by the key, at every output rate.
    rztest::VoiceFileVoice sine;
    sine.basic_key = 0x4500;
    sine.voice_flags = k_loop;
    sine.data_flags = rznaDATA_FLAG_WAVE;
    sine.wave_type = 1;
    sine.wave = {{1, 128}};
    sine.envelope_fps = 0;
    sine.has_tail = false;
    const std::vector<uint8_t> file = rztest::voice_file({sine});
    for (int sps : {11025, 22050, 44100, 48000}) {
        Song song(1, sps);
        rztest::MemStream st(file);
        ASSERT_EQ(song.s->woice_read(0, &st, rznaWOICE_VOICE), rznaOK);
        song.units(1).ev(0, 0, rznaEVENTKIND_KEY, 0x6C00).ev(0, 0, rznaEVENTKIND_ON, 1920);
        const std::vector<int16_t> out = song.play(sps);
        int rises = 0;
        for (int k = 1; k < sps; k++)
            if (out[static_cast<size_t>(k - 1)] < 0 && out[static_cast<size_t>(k)] >= 0) rises++;
        EXPECT_NEAR(rises, 220, 1) << sps;
    }
}

// ---------------------------------------------------------------------------------------------
// Fades

namespace {

// A note of 10816 on both channels for the whole measure.
Song& held_note(Song& song) {
    // A looping voice at default velocity and volume, with a note of 1920 clocks that fills the
    // measure's 88200 frames.
    song.woice({constant_voice(16384, 1000, k_loop)}).units(1).ev(0, 0, rznaEVENTKIND_ON, 1920);
    return song;
}

} // namespace

// A fade of one second is 44100 frames in steps of 256 frames: 44100 >> 8 = 172 steps, and 172 ×
// 256 = 44032 frames. The remaining 68 frames of the second are not part of the fade.
TEST(ServiceRender, FadeOutOfOneSecondRunsWholeStepsThenEndsTheSong) {
    Song song;
    held_note(song);
    song.ready();
    rznaRenderPreparation p = Song::plain();
    ASSERT_TRUE(song.s->prepare_render(&p));
    ASSERT_TRUE(song.s->start_fade(-1, 1.0f));
    EXPECT_EQ(song.s->get_fade_max(), 172);
    EXPECT_EQ(song.s->get_fade_count(), 44032);
    // The guard pattern 0x5555 shows that frames after the fade are written as zeros, not left
    // untouched.
    std::vector<int16_t> out(50000 * 2, 0x5555);
    EXPECT_TRUE(song.s->render(out.data(), 50000 * 4));
    for (int k = 0; k < 50000; k++) {
        // The gain falls by one step every 256 frames. Frames 0 to 255 have all 172 steps left,
        // frame 256 has 171, frames 43776 to 44031 have 0, and after the count comes silence.
        const int expected = k < 44032 ? static_cast<int>(10816LL * ((44032 - k) >> 8) / 172) : 0;
        ASSERT_EQ(L(out, k), expected) << k;
    }
    // Reaching the end of the fade ends the song. The buffer that contains that end still returns
    // true; the next call returns false.
    EXPECT_TRUE(song.s->is_render_end());
    EXPECT_FALSE(song.s->render(out.data(), 400));
}

// The fade-in gain is (k >> 8) / 172: zero for the first 256 frames, and full from frame 44032.
// Buffers of 999 frames don't line up with the 256-frame steps, so the gain follows the absolute
// frame, not the buffer.
TEST(ServiceRender, FadeInReachesFullGainAfterItsLastStep) {
    Song song;
    held_note(song);
    rznaRenderPreparation p = Song::plain();
    p.fade_in_seconds = 1.0f;
    const std::vector<int16_t> out = song.play(50000, p, 999);
    for (int k = 0; k < 50000; k++) {
        const int expected = k < 172 * 256 ? static_cast<int>(10816LL * (k >> 8) / 172) : 10816;
        ASSERT_EQ(L(out, k), expected) << k;
    }
    // A completed fade-in sets the fade direction back to 0.
    EXPECT_EQ(song.s->get_fade_direction(), 0);
}

// 200 / 44100 seconds is 200 frames, less than one step of 256, and so are zero, negative and NaN
// durations. A fade-out of no steps silences the song and ends it at once, a fade-in of no steps
// changes nothing, and direction 0 changes nothing. Ten frames are rendered first, so each fade
// starts mid-song.
TEST(ServiceRender, FadesShorterThanOneStepAreSilenceOrNone) {
    struct Row {
        int direction;
        float seconds;
        bool ends;
    } rows[] = {{-1, 200.0f / 44100.0f, true},
                {-1, 0.0f, true},
                {-1, -1.0f, true},
                {-1, std::numeric_limits<float>::quiet_NaN(), true},
                {1, 200.0f / 44100.0f, false},
                {1, 0.0f, false},
                {0, 1.0f, false}};
    for (const Row& r : rows) {
        Song song;
        held_note(song);
        song.ready();
        rznaRenderPreparation p = Song::plain();
        ASSERT_TRUE(song.s->prepare_render(&p));
        song.more(10);
        ASSERT_TRUE(song.s->start_fade(r.direction, r.seconds));
        std::vector<int16_t> out(100 * 2, 0x5555);
        EXPECT_TRUE(song.s->render(out.data(), 400));
        EXPECT_EQ(song.s->is_render_end(), r.ends) << r.direction << " " << r.seconds;
        // Frame 0 of the buffer after start_fade is already silent for the fades that end the
        // song.
        EXPECT_EQ(L(out, 0), r.ends ? 0 : 10816) << r.direction << " " << r.seconds;
        EXPECT_EQ(L(out, 99), r.ends ? 0 : 10816) << r.direction << " " << r.seconds;
    }
    // A fade-in too short to make one step is no fade-in at all.
    Song song;
    held_note(song);
    rznaRenderPreparation p = Song::plain();
    p.fade_in_seconds = 200.0f / 44100.0f;
    EXPECT_EQ(L(song.play(10, p), 0), 10816);
    EXPECT_EQ(song.s->get_fade_direction(), 0);
}

// The first 1000 frames go in buffers of 333, so the fade begins at frame 1000 and not on a buffer
// edge.
TEST(ServiceRender, FadeOutBegunInsideABufferCountsFromItsOwnFrame) {
    Song song;
    held_note(song);
    const std::vector<int16_t> head = song.play(1000, Song::plain(), 333);
    ASSERT_TRUE(song.s->start_fade(-1, 0.5f));
    // 22050 frames: 86 steps of 256 = 22016 frames.
    const std::vector<int16_t> out = song.more(30000, 4096);
    // Frames are counted from the fade's own first frame: 22016 frames, with gain ((22016 − k) >>
    // 8) / 86.
    for (int k = 0; k < 30000; k++) {
        const int expected = k < 22016 ? static_cast<int>(10816LL * ((22016 - k) >> 8) / 86) : 0;
        ASSERT_EQ(L(out, k), expected) << k;
    }
    EXPECT_EQ(L(head, 999), 10816);
}

// Two identical services are built. The engine renders while the twin backs the step-by-step
// reference, and any difference in samples fails. A master volume of 2^-40 brings the enormous
// sums back into 16-bit range.
TEST(ServiceRender, FadeOfSumsBeyondThirtyTwoBitsIsExact) {
    // A delay feeding back 10^9 per cent carries the group sum to 10000 + (2^31 - 1) x 10^7
    // from its second echo on; times the fade's 17226 steps that leaves 64 bits.
    auto build = [] {
        auto song = std::make_unique<Song>();
        song->woice({constant_voice(10000, 1000, k_loop)}).units(1).full_level(0);
        song->ev(0, 0, rznaEVENTKIND_ON, 1920);
        EXPECT_TRUE(song->s->delay_add(rznaDELAYUNIT_SECOND, 441.0f, 1e9f, 0));
        song->ready();
        return song;
    };
    auto engine = build();
    auto twin = build();
    rztest::RenderReference ref(*twin->s);
    rznaRenderPreparation p = Song::plain();
    p.master_volume = std::ldexp(1.0f, -40);
    ASSERT_TRUE(engine->s->prepare_render(&p));
    ASSERT_TRUE(ref.prepare(&p));
    ASSERT_TRUE(engine->s->start_fade(-1, 100.0f));
    ASSERT_TRUE(ref.start_fade(-1, 100.0f));
    // 100 s is 4410000 frames, and 4410000 >> 8 = 17226 steps.
    ASSERT_EQ(engine->s->get_fade_max(), 17226);
    std::vector<int16_t> a(1000 * 2), c(1000 * 2);
    EXPECT_TRUE(engine->s->render(a.data(), 1000 * 4));
    EXPECT_TRUE(ref.render(c.data(), 1000 * 4));
    EXPECT_EQ(rztest::sample_difference(a, c), "");
    // Frame 500: 21474836470010000 x 17224 / 17226 = 21472343164951366, x 2^-40.
    EXPECT_EQ(L(a, 500), 19528);
}

// ---------------------------------------------------------------------------------------------
// End and loop

TEST(ServiceRender, EndWithoutLoopReturnsTheLastBufferWholeThenFalse) {
    // One 100000-frame buffer spans the end at 88200. The measure's last frame is played, every
    // later frame is written as zero, and the call still returns true.
    Song song;
    held_note(song);
    song.ready();
    rznaRenderPreparation p = Song::plain();
    ASSERT_TRUE(song.s->prepare_render(&p));
    std::vector<int16_t> out(100000 * 2, 0x5555);
    EXPECT_TRUE(song.s->render(out.data(), 100000 * 4));
    EXPECT_EQ(L(out, 88199), 10816);
    for (int k = 88200; k < 100000; k++)
        ASSERT_EQ(L(out, k) | R(out, k), 0) << k;
    EXPECT_TRUE(song.s->is_render_end());
    // At the end without loop, the position goes back to 0.
    EXPECT_EQ(song.s->get_now_sample(), 0);
    std::fill(out.begin(), out.end(), 0x5555);
    // After the end, a render call returns false, zeroes exactly the 1000 frames its 4000 bytes
    // cover, and leaves the guard beyond them.
    EXPECT_FALSE(song.s->render(out.data(), 4000));
    for (int k = 0; k < 1000; k++)
        ASSERT_EQ(L(out, k) | R(out, k), 0);
    EXPECT_EQ(L(out, 1000), 0x5555);
}

namespace {

// Two measures: unit 0 plays a ramp in measure 0 and a constant in measure 1, neither
// crossing the bar, so a loop rebuilds exactly the state the first pass had.
Song& two_measures(Song& song) {
    // Voice 0 is a ramp whose frame i holds i, so any shift in the loop shows in the samples. Its
    // note of 600 clocks, 27562.5 frames, stays inside measure 0. Measure 1 plays the constant 777
    // from clock 1920 and the ramp again from clock 2400 for 300 clocks, which ends at 2700,
    // before 3840.
    PcmVoice ramp;
    ramp.left = rztest::ramp_frames(30000, 0, 29999);
    song.woice({ramp}).woice({constant_voice(777, 100, k_loop)}).units(1).full_level(0);
    song.s->master->set_meas_num(2);
    song.ev(0, 0, rznaEVENTKIND_ON, 600)
        .ev(1920, 0, rznaEVENTKIND_VOICE_NO, 1)
        .ev(1920, 0, rznaEVENTKIND_ON, 600);
    song.ev(2400, 0, rznaEVENTKIND_VOICE_NO, 0).ev(2400, 0, rznaEVENTKIND_ON, 300);
    return song;
}

// Returns frames from `from` up to `from + frames` of interleaved stereo.
std::vector<int16_t> slice(const std::vector<int16_t>& v, int from, int frames) {
    return std::vector<int16_t>(v.begin() + from * 2, v.begin() + (from + frames) * 2);
}

} // namespace

// Each row renders 30000 frames past the end and compares them with the 30000 frames from the loop
// target, then requires the position to be that target plus 30000. A repeat measure set in the
// preparation works like the master's. One at or past the end falls back to the start. 88200
// frames is one measure and 176400 is two.
TEST(ServiceRender, LoopGoesBackToTheRepeatPoint) {
    struct Row {
        int master_repeat, prep_repeat, prep_end;
        int end, back_to;
    } rows[] = {
        {1, 0, 0, 176400, 88200}, // the master's repeat measure
        {0, 0, 0, 176400, 0},     // no repeat: the start
        {0, 1, 0, 176400, 88200}, // the preparation's repeat measure
        {0, 0, 1, 88200, 0},      // the preparation's end
        {0, 5, 1, 88200, 0},      // repeat past the end: back to the start
        {0, 1, 1, 88200, 0},      // repeat at the end: back to the start
    };
    for (const Row& r : rows) {
        Song song;
        two_measures(song);
        song.s->master->set_repeat_meas(r.master_repeat);
        rznaRenderPreparation p = Song::plain();
        p.flags = rznaRENDER_FLAG_LOOP;
        p.repeat_meas = r.prep_repeat;
        p.end_meas = r.prep_end;
        const std::vector<int16_t> out = song.play(r.end + 30000, p, 4410);
        EXPECT_FALSE(song.s->is_render_end());
        EXPECT_EQ(song.s->get_now_sample(), r.back_to + 30000);
        EXPECT_EQ(slice(out, r.end, 30000), slice(out, r.back_to, 30000))
            << r.master_repeat << r.prep_repeat << r.prep_end;
    }
}

// With end_meas -1 the song ends at its start. Only frame 0 plays, and the loop flag does not keep
// it going.
TEST(ServiceRender, SongEndingAtItsStartEndsEvenWithLoop) {
    Song song;
    held_note(song);
    rznaRenderPreparation p = Song::plain();
    p.flags = rznaRENDER_FLAG_LOOP;
    p.end_meas = -1;
    const std::vector<int16_t> out = song.play(10, p);
    EXPECT_TRUE(song.s->is_render_end());
    EXPECT_EQ(L(out, 0), 10816);
    EXPECT_EQ(L(out, 1), 0);
}

// A note of INT32_MAX clocks keeps the voice sounding wherever the position lands.
TEST(ServiceRender, PositionNeverStepsPastTheLargestFrame) {
    // 30000 measures end past 2^31 frames: the end is the largest frame, and so is the start.
    for (bool loop : {false, true}) {
        Song song;
        song.woice({constant_voice(16384, 1000, k_loop)}).units(1).ev(0, 0, rznaEVENTKIND_ON, INT32_MAX);
        song.s->master->set_meas_num(30000);
        song.ready();
        rznaRenderPreparation p = Song::plain();
        p.flags = loop ? uint32_t{rznaRENDER_FLAG_LOOP} : 0u;
        // start_sample INT32_MAX puts the first frame on the largest representable position.
        p.start_sample = INT32_MAX;
        ASSERT_TRUE(song.s->prepare_render(&p));
        EXPECT_EQ(song.s->get_end_sample(), INT32_MAX);
        EXPECT_EQ(song.s->get_now_sample(), INT32_MAX);
        std::vector<int16_t> out(10 * 2, 0x5555);
        EXPECT_TRUE(song.s->render(out.data(), 10 * 4));
        // The frame there is played; the next ends the song, or loops to its start.
        EXPECT_EQ(L(out, 0), 10816);
        EXPECT_EQ(song.s->is_render_end(), !loop);
        EXPECT_EQ(L(out, 1), loop ? 10816 : 0);
        EXPECT_EQ(L(out, 9), loop ? 10816 : 0);
        // With loop, the position wraps to 0 after that frame and nine more frames play, so it
        // stands at 9 and the clock is still 0. Without loop, the end resets the position to 0.
        EXPECT_EQ(song.s->get_now_sample(), loop ? 9 : 0);
        if (loop) {
            EXPECT_EQ(song.s->get_now_clock(), 0);
        }
    }
}

// The callback runs once per render call, with the position already at the end of that buffer. The
// third call returns false: that render returns false, its buffer is all zeros and the song is at
// its end. A later render doesn't call it again.
TEST(ServiceRender, SampledCallbackSeesEveryBufferAndCanEndTheSong) {
    Song song;
    held_note(song);
    struct Seen {
        int calls = 0;
        int stop_at = 3;
        const rznaService* service = nullptr;
        int now = 0;
    } seen;
    // A captureless lambda converts to the plain function pointer that set_sampled_callback takes.
    // The user pointer carries the test's state.
    auto callback = [](void* user, const rznaService* s) {
        auto* k = static_cast<Seen*>(user);
        k->service = s;
        k->now = s->get_now_sample();
        return ++k->calls < k->stop_at;
    };
    ASSERT_TRUE(song.s->set_sampled_callback(callback, &seen));
    song.ready();
    rznaRenderPreparation p = Song::plain();
    ASSERT_TRUE(song.s->prepare_render(&p));
    std::vector<int16_t> out(200, 0x5555);
    EXPECT_TRUE(song.s->render(out.data(), 400));
    EXPECT_TRUE(song.s->render(out.data(), 400));
    EXPECT_EQ(seen.now, 200);
    EXPECT_EQ(seen.service, song.s.get());
    EXPECT_FALSE(song.s->render(out.data(), 400));
    EXPECT_EQ(seen.calls, 3);
    for (int16_t v : out)
        ASSERT_EQ(v, 0);
    EXPECT_TRUE(song.s->is_render_end());
    EXPECT_FALSE(song.s->render(out.data(), 400));
    EXPECT_EQ(seen.calls, 3);
}

// ---------------------------------------------------------------------------------------------
// Volume and clip

TEST(ServiceRender, MasterVolumeScalesBeforeTheClip) {
    // Two units each give `level`, so the output is 2 × level × volume before the clip.
    // set_master_volume clamps into 0..1, while the preparation's master_volume is used as given.
    // NaN gives silence either way. Sums clip symmetrically to ±32767, so -32768 never comes out:
    // 2 × -32768 gives -32767. 501 × 2 × 0.5 is exactly 501.
    struct Row {
        int level; // of each of two units
        float volume;
        bool by_setter; // else by the preparation, not limited
        int expected;
    } rows[] = {
        {1001, 0.5f, true, 1001},   // two units: 2002 x 0.5
        {-1001, 0.5f, true, -1001}, //
        {1001, 1.5f, true, 2002},   // the setter clamps to 1
        {1001, -1.0f, true, 0},     //
        {1001, std::numeric_limits<float>::quiet_NaN(), true, 0},
        {1001, 2.0f, false, 4004},  // the preparation takes it as it is
        {20000, 1.0f, true, 32767}, // 40000 clips
        {-20000, 1.0f, true, -32767},
        {-32768, 1.0f, true, -32767},
        {501, 0.5f, true, 501},
        {1001, std::numeric_limits<float>::quiet_NaN(), false, 0},
        // Products far outside 32 bits: clipped before they are made integers.
        {1001, 1e7f, false, 32767},
        {-1001, 1e7f, false, -32767},
        {1001, std::numeric_limits<float>::infinity(), false, 32767},
        {-1001, std::numeric_limits<float>::infinity(), false, -32767},
    };
    for (const Row& r : rows) {
        Song song;
        song.woice({constant_voice(static_cast<int16_t>(r.level), 100, k_loop)})
            .units(2)
            .full_level(0)
            .full_level(1);
        song.ev(0, 0, rznaEVENTKIND_ON, 480).ev(0, 1, rznaEVENTKIND_ON, 480);
        rznaRenderPreparation p = Song::plain();
        // Only the rows marked by_setter=false give the volume through the preparation, which
        // takes the value without clamping.
        if (!r.by_setter) p.master_volume = r.volume;
        song.ready();
        ASSERT_TRUE(song.s->prepare_render(&p));
        if (r.by_setter) {
            ASSERT_TRUE(song.s->set_master_volume(r.volume));
        }
        // A few frames go one by one, a longer buffer in blocks: both mixes must agree.
        const std::vector<int16_t> single = song.more(4);
        const std::vector<int16_t> block = song.more(100);
        EXPECT_EQ(L(single, 2), r.expected) << r.level << " x " << r.volume;
        EXPECT_EQ(L(block, 50), r.expected) << r.level << " x " << r.volume << " in a block";
    }
}

// 1001 × 0.5 = 500.5 comes out as 500, so the conversion truncates instead of rounding.
TEST(ServiceRender, HalfVolumeTruncatesTowardZero) {
    Song song;
    song.woice({constant_voice(1001, 100, k_loop)}).units(1).full_level(0).ev(0, 0, rznaEVENTKIND_ON, 480);
    rznaRenderPreparation p = Song::plain();
    p.master_volume = 0.5f;
    EXPECT_EQ(L(song.play(4, p), 2), 500);
}

// ---------------------------------------------------------------------------------------------
// Calls, sizes and states

TEST(ServiceRender, BadBuffersAreRefusedAndLeftAlone) {
    // Refused calls: a null buffer, a negative length, and byte counts that are not a multiple of
    // the 4-byte stereo frame (6 and 1). In each case the buffer and the position stay as they
    // were. Zero bytes succeed and do nothing, and 16 bytes render 4 frames.
    Song song;
    held_note(song);
    song.ready();
    rznaRenderPreparation p = Song::plain();
    ASSERT_TRUE(song.s->prepare_render(&p));
    std::vector<int16_t> out(8, 0x5555);
    EXPECT_FALSE(song.s->render(nullptr, 16));
    EXPECT_FALSE(song.s->render(out.data(), -4));
    EXPECT_FALSE(song.s->render(out.data(), 6));
    EXPECT_FALSE(song.s->render(out.data(), 1));
    for (int16_t v : out)
        EXPECT_EQ(v, 0x5555);
    EXPECT_EQ(song.s->get_now_sample(), 0);
    EXPECT_TRUE(song.s->render(out.data(), 0));
    EXPECT_TRUE(song.s->render(out.data(), 16));
    EXPECT_EQ(song.s->get_now_sample(), 4);
}

TEST(ServiceRender, NothingRendersBeforePreparationOrWithoutSong) {
    {
        // Before any preparation the service reports the song ended and render fails, but it still
        // zeroes the buffer it was given.
        Song song;
        held_note(song);
        std::vector<int16_t> out(8, 0x5555);
        EXPECT_TRUE(song.s->is_render_end());
        EXPECT_FALSE(song.s->render(out.data(), 16));
        for (int16_t v : out)
            EXPECT_EQ(v, 0);
    }
    {
        // A service without a song read has no valid data.
        rznaService s(RZ_MEM_CALLBACKS);
        rznaRenderPreparation p;
        EXPECT_FALSE(s.prepare_render(&p));
        EXPECT_FALSE(s.start_fade(-1, 1.0f));
        EXPECT_FALSE(s.set_loop(true));
        EXPECT_FALSE(s.set_master_volume(0.5f));
        EXPECT_TRUE(s.is_render_end());
        EXPECT_EQ(s.get_total_samples(), 0);
        // init without read_project still holds no song, so setting a quality alone doesn't make
        // it renderable.
        ASSERT_EQ(s.init(), rznaOK);
        ASSERT_TRUE(s.set_quality(2, 44100));
        EXPECT_FALSE(s.prepare_render(&p));
        EXPECT_FALSE(s.is_valid_data());
        EXPECT_EQ(s.get_total_samples(), 0);
    }
    {
        // Edit mode without a quality set.
        rznaService s(RZ_MEM_CALLBACKS);
        // An edit-mode service has an empty song that can be prepared, but only after set_quality
        // has given it a rate. A null preparation is accepted.
        ASSERT_EQ(s.init_for_edit(16), rznaOK);
        EXPECT_FALSE(s.prepare_render(nullptr));
        ASSERT_TRUE(s.set_quality(1, 11025));
        EXPECT_TRUE(s.prepare_render(nullptr));
    }
}

// After set_quality switches to mono without a new preparation, render uses the new channel count.
// 6000 bytes are 3000 mono frames, and nothing is written past them.
TEST(ServiceRender, QualityChangedWithoutPreparationStaysInsideTheBuffer) {
    Song song;
    held_note(song);
    song.ready();
    rznaRenderPreparation p = Song::plain();
    ASSERT_TRUE(song.s->prepare_render(&p));
    song.more(3000);
    ASSERT_TRUE(song.s->set_quality(1, 44100));
    // Exactly the mono buffer and a guard after it.
    std::vector<int16_t> out(3000 + 8, 0x5555);
    EXPECT_TRUE(song.s->render(out.data(), 3000 * 2));
    for (int k = 3000; k < 3008; k++)
        EXPECT_EQ(out[static_cast<size_t>(k)], 0x5555);
    // The held note keeps sounding at 10816 in mono, the same as the value each stereo channel
    // carried.
    EXPECT_EQ(out[1000], 10816);
}

// prepare_render(nullptr) restarts at sample 0 but keeps the current loop, unit mute and master
// volume, including changes made through setters after the last preparation.
TEST(ServiceRender, PreparationWithoutRecordKeepsLoopMuteAndVolume) {
    Song song;
    held_note(song);
    song.ready();
    rznaRenderPreparation p = Song::plain();
    p.flags = rznaRENDER_FLAG_LOOP | rznaRENDER_FLAG_UNIT_MUTE;
    p.master_volume = 0.25f;
    ASSERT_TRUE(song.s->prepare_render(&p));
    ASSERT_TRUE(song.s->set_loop(false));
    ASSERT_TRUE(song.s->set_master_volume(0.5f));
    ASSERT_TRUE(song.s->prepare_render(nullptr));
    EXPECT_FALSE(song.s->is_loop());
    EXPECT_TRUE(song.s->is_unit_mute());
    EXPECT_EQ(song.s->get_master_volume(), 0.5f);
    EXPECT_EQ(song.s->get_now_sample(), 0);
}

TEST(ServiceRender, UnstatedPrecisionsAreSingle) {
    // Products of an integer and samples_per_clock are taken in single precision, as C's
    // usual conversions do; each row checks a value where double would differ.
    const float tempo = 133.7f;
    // spc is computed in double and then narrowed to float. Each block picks a value whose single-
    // and double-precision results differ, asserts that they do, then expects the single-precision
    // one.
    const float spc = static_cast<float>(44100 * 60.0 / (static_cast<double>(tempo) * 480));
    // release: frames of release (at 44100 envelope points per second), 0 for none.
    auto make = [&](int meas, uint32_t flags, int release) {
        auto song = std::make_unique<Song>();
        PcmVoice v = constant_voice(1000, 1000, flags);
        if (release > 0) {
            v.envelope = {{0, 128}};
            v.release_x = release;
        }
        song->woice({v}).units(1);
        song->s->master->set_beat(4, tempo, 480);
        song->s->master->set_meas_num(meas);
        return song;
    };
    {
        // A note's frames: (clock + length - now) x samples_per_clock.
        const int length = 7777777;
        const int32_t single = rzna_f2i(static_cast<float>(length) * spc);
        ASSERT_NE(single, rzna_f2i(static_cast<double>(length) * spc));
        auto song = make(5000, k_loop, 0);
        song->ev(0, 0, rznaEVENTKIND_ON, length);
        song->play(1);
        // Both counts stand at the computed frames minus the one frame rendered.
        EXPECT_EQ(song->s->unit_get(0)->get_tone(0)->life_count, single - 1);
        EXPECT_EQ(song->s->unit_get(0)->get_tone(0)->on_count, single - 1);
    }
    {
        // Portamento frames: value x samples_per_clock.
        const int value = 7777777;
        const int32_t single = rzna_f2i(static_cast<float>(value) * spc);
        ASSERT_NE(single, rzna_f2i(static_cast<double>(value) * spc));
        auto song = make(4, k_loop, 0);
        song->ev(0, 0, rznaEVENTKIND_PORTAMENT, value);
        song->play(1);
        EXPECT_EQ(song->s->unit_get(0)->get_portament_num(), single);
    }
    {
        // A released note's limit at the end of the song: end - now x samples_per_clock.
        auto song = make(1000, k_loop, 441);
        song->ev(0, 0, rznaEVENTKIND_ON, 10000000);
        song->play(1);
        const int32_t end = song->s->get_end_sample();
        // Past 2^24 a float cannot hold every integer, so converting end to float changes it, and
        // the next assertion proves that. The note starts at clock 0, so the now term is 0 × spc.
        ASSERT_GT(end, 1 << 24);
        const int32_t single = rzna_f2i(static_cast<float>(end) - 0.0f * spc);
        ASSERT_NE(single, end);
        EXPECT_EQ(song->s->unit_get(0)->get_tone(0)->life_count, single - 1);
    }
    {
        // A voice's release in clocks: its frames / samples_per_clock.
        const int frames = 86089;
        const int32_t single = rzna_f2i(static_cast<float>(frames) / spc);
        ASSERT_NE(single, rzna_f2i(static_cast<double>(frames) / static_cast<double>(spc)));
        auto song = make(4, k_loop, frames);
        song->play(1);
        // release_samples equals the release asked for in make, 86089 frames.
        EXPECT_EQ(song->s->woice_get(0)->get_instance(0)->release_samples, frames);
        EXPECT_EQ(song->s->unit_get(0)->get_tone(0)->release_clocks, single);
    }
    {
        // A start by ratio: the song's frames x the ratio.
        auto song = make(5000, k_loop, 0);
        song->ready();
        rznaRenderPreparation p = Song::plain();
        p.start_ratio = 0.3f;
        ASSERT_TRUE(song->s->prepare_render(&p));
        const int total = song->s->get_total_samples();
        const int32_t single = rzna_f2i(static_cast<float>(total) * 0.3f);
        ASSERT_NE(single, rzna_f2i(static_cast<double>(total) * 0.3f));
        EXPECT_EQ(song->s->get_start_sample(), single);
    }
    {
        // A beat-fit voice's step: (float)body x tempo / (tuning x 2646000.0f).
        const float tuning = 0.7f;
        const float single = static_cast<float>(402) * tempo / (tuning * 2646000.0f);
        ASSERT_NE(single, static_cast<float>(402.0 * tempo / (static_cast<double>(tuning) * 2646000.0)));
        auto song = std::make_unique<Song>();
        PcmVoice v = constant_voice(1000, 402, k_loop | rznaVOICE_FLAG_BEAT_FIT);
        v.tuning = tuning;
        song->woice({v}).units(1);
        song->s->master->set_beat(4, tempo, 480);
        song->play(1);
        EXPECT_EQ(song->s->unit_get(0)->get_tone(0)->step, single);
    }
}

TEST(ServiceRender, StartPointsComeFromRatioSampleOrMeasure) {
    // A ratio is of the whole song's two measures, whatever part of it plays.
    struct Row {
        int meas, sample;
        float ratio;
        int prep_end, last_meas;
        int expected;
    } rows[] = {{1, 0, 0.0f, 0, 0, 88200}, {1, 1000, 0.0f, 0, 0, 1000}, {1, 1000, 0.5f, 0, 0, 88200},
                {0, -5, 0.0f, 0, 0, -5},   {0, 0, 0.25f, 0, 0, 44100},  {0, 0, 0.25f, 1, 0, 44100},
                {0, 0, 0.25f, 0, 1, 44100}};
    for (const Row& r : rows) {
        Song song;
        held_note(song);
        song.s->master->set_meas_num(2);
        song.s->master->set_last_meas(r.last_meas);
        song.ready();
        rznaRenderPreparation p = Song::plain();
        p.start_meas = r.meas;
        p.start_sample = r.sample;
        p.start_ratio = r.ratio;
        p.end_meas = r.prep_end;
        ASSERT_TRUE(song.s->prepare_render(&p));
        EXPECT_EQ(song.s->get_end_sample(), r.prep_end || r.last_meas ? 88200 : 176400);
        EXPECT_EQ(song.s->get_start_sample(), r.expected);
        EXPECT_EQ(song.s->get_now_sample(), r.expected);
    }
}

// Unit 1 is marked not played and sends to group 3, which has a 100-frame delay at 50 %. With unit
// mute on, only unit 0's 1000 sounds and the delay gets nothing. Unmuted, the two units give 2000,
// and 100 frames later the delay's first echo of unit 1 adds 500.
TEST(ServiceRender, UnitMuteSilencesUnitsNotPlayedAndTheirEffects) {
    Song song;
    song.woice({constant_voice(1000, 100, k_loop)}).units(2).full_level(0).full_level(1);
    song.ev(0, 0, rznaEVENTKIND_ON, 480).ev(0, 1, rznaEVENTKIND_ON, 480).ev(0, 1, rznaEVENTKIND_GROUP_NO, 3);
    ASSERT_TRUE(song.s->delay_add(rznaDELAYUNIT_SECOND, 441.0f, 50.0f, 3));
    song.s->unit_get_writable(1)->set_played(false);
    rznaRenderPreparation p = Song::plain();
    p.flags = rznaRENDER_FLAG_UNIT_MUTE;
    std::vector<int16_t> out = song.play(300, p);
    EXPECT_EQ(L(out, 0), 1000);
    EXPECT_EQ(L(out, 150), 1000);
    // The switch changes between buffers; the muted unit's tones ran on meanwhile.
    ASSERT_TRUE(song.s->set_unit_mute(false));
    out = song.more(300);
    EXPECT_EQ(L(out, 0), 2000);
    EXPECT_EQ(L(out, 99), 2000);
    EXPECT_EQ(L(out, 100), 2500);
}

// ---------------------------------------------------------------------------------------------
// Values no song should hold

TEST(ServiceRender, EventsOutsideTheSongAreSkippedOrTakenAsGroupZero) {
    Song song;
    song.woice({constant_voice(1000, 100, k_loop)})
        .woice({constant_voice(3000, 100, k_loop)})
        .units(1)
        .full_level(0);
    // The overdrive is only in group 0, so its doubling marks which frames went through group 0.
    ASSERT_TRUE(song.s->overdrive_add(90.0f, 2.0f, 0));
    // Unit 60 doesn't exist, so its three events are skipped and change nothing.
    song.ev(0, 60, rznaEVENTKIND_ON, 480)
        .ev(0, 60, rznaEVENTKIND_VOICE_NO, 1)
        .ev(0, 60, rznaEVENTKIND_GROUP_NO, 2);
    song.ev(0, 0, rznaEVENTKIND_VOICE_NO, 5)
        .ev(0, 0, rznaEVENTKIND_GROUP_NO, 7)
        .ev(0, 0, rznaEVENTKIND_ON, 480);
    song.ev(100, 0, rznaEVENTKIND_GROUP_NO, -1).ev(200, 0, rznaEVENTKIND_GROUP_NO, 2);
    song.evf(300, 0, rznaEVENTKIND_TUNING, std::numeric_limits<float>::quiet_NaN());
    song.evf(400, 0, rznaEVENTKIND_TUNING, 1.0f)
        .ev(400, 0, rznaEVENTKIND_VOICE_NO, 1)
        .ev(400, 0, rznaEVENTKIND_ON, 480);
    const std::vector<int16_t> out = song.play(88200, Song::plain(), 10000);
    // Converts a clock to a frame at 45.9375 frames per clock and reads two frames later, clear of
    // the frame on which that clock's events are processed.
    auto at_clock = [&](int clock) { return L(out, static_cast<int>(clock * 45.9375f) + 2); };
    // Voice 5 of 2 kept woice 0; groups 7 and -1 sound in group 0, through its overdrive.
    EXPECT_EQ(at_clock(0), 2000);
    EXPECT_EQ(at_clock(150), 2000);
    // Group 2 has no effect, so from clock 200 the level is the plain 1000.
    EXPECT_EQ(at_clock(250), 1000);
    // A NaN tuning makes the position meaningless: the tone stops.
    EXPECT_EQ(at_clock(350), 0);
    // Events after the skipped ones still come: woice 1 in group 2 past the overdrive.
    EXPECT_EQ(at_clock(450), 3000);
    // The voice event at clock 400 did take effect: the unit now points at woice 1.
    EXPECT_EQ(song.s->unit_get(0)->get_woice(), song.s->woice_get(1));
}

TEST(ServiceRender, ThirdVoiceOfAWoiceIsNotPlayed) {
    // Voices with a release, whose length a note-on looks up for each voice it starts.
    const auto voice = [](int16_t level) {
        PcmVoice v = constant_voice(level, 100, k_loop);
        v.envelope = {{0, 128}};
        v.envelope_fps = 1000;
        v.release_x = 10;
        return v;
    };
    // The woice a unit starts with, or one a voice event gives it.
    for (bool by_event : {false, true}) {
        Song song;
        if (by_event) song.woice({voice(5)});
        song.woice({voice(1000), voice(200), voice(30)});
        song.units(1).full_level(0);
        if (by_event) song.ev(0, 0, rznaEVENTKIND_VOICE_NO, 1);
        song.ev(0, 0, rznaEVENTKIND_ON, 480);
        // Frame 5 is past the envelope's silent first frame. 1000 + 200 = 1200 shows that the
        // first two voices sound and the third, 30, does not.
        EXPECT_EQ(L(song.play(10), 5), 1200) << by_event;
    }
}

TEST(ServiceRender, VoiceWithoutSamplesGetsNoLife) {
    // Voice 0 is given a wave type that nothing prepares. The note's tone 0 then gets no life, and
    // only voice 1's 200 sounds.
    Song song;
    song.woice({constant_voice(1000, 100, k_loop), constant_voice(200, 100, k_loop)});
    // A wave type nothing prepares leaves the instance empty.
    song.s->woice_get_writable(0)->get_voice_writable(0)->wave_type = 5;
    song.units(1).full_level(0).ev(0, 0, rznaEVENTKIND_ON, 480);
    EXPECT_EQ(L(song.play(10), 5), 200);
    EXPECT_EQ(song.s->unit_get(0)->get_tone(0)->life_count, 0);
    EXPECT_GT(song.s->unit_get(0)->get_tone(1)->life_count, 0);
}

TEST(ServiceRender, WoiceRemovedAfterAPlayLeavesUnitsSafe) {
    // Unit 0 takes woice 1 through an event, and unit 1 keeps woice 0.
    Song song;
    song.woice({constant_voice(1000, 100, k_loop)}).woice({constant_voice(3000, 100, k_loop)}).units(2);
    song.ev(0, 0, rznaEVENTKIND_VOICE_NO, 1)
        .ev(0, 0, rznaEVENTKIND_ON, 1920)
        .ev(0, 1, rznaEVENTKIND_ON, 1920);
    song.play(1000);
    ASSERT_TRUE(song.s->woice_remove(1));
    // Removing woice 1 clears unit 0's woice pointer instead of leaving it pointing at the removed
    // woice.
    EXPECT_EQ(song.s->unit_get(0)->get_woice(), nullptr);
    song.play(1000);
    ASSERT_TRUE(song.s->woice_remove(0));
    // No woice at all: units keep none and the song plays silence.
    const std::vector<int16_t> out = song.play(1000);
    for (int16_t v : out)
        ASSERT_EQ(v, 0);
}

// ---------------------------------------------------------------------------------------------
// Whole songs: buffer sizes and the reference

namespace {

// A normal-mode service with a song read from bytes. The quality is set after the read, then tones
// are readied for it, the order preparation needs.
std::unique_ptr<rznaService> read_song(const std::vector<uint8_t>& bytes, int channels, int sps) {
    auto s = std::make_unique<rznaService>(RZ_MEM_CALLBACKS);
    EXPECT_EQ(s->init(), rznaOK);
    rztest::MemStream st(bytes);
    EXPECT_EQ(s->read_project(&st), rznaOK);
    EXPECT_TRUE(s->set_quality(channels, sps));
    EXPECT_EQ(s->tones_ready(), rznaOK);
    return s;
}

// Prepares once, then renders `frames` in buffer sizes that cycle through `pattern`: {1, 441}
// gives 1, 441, 1, 441 and so on, and the last buffer is cut to what remains. render's results are
// ignored, so callers compare samples only.
std::vector<int16_t> render_all(rznaService& s, int frames, const std::vector<int>& pattern,
                                const rznaRenderPreparation& p) {
    int channels = 0;
    s.get_quality(&channels, nullptr);
    EXPECT_TRUE(s.prepare_render(&p));
    std::vector<int16_t> out(static_cast<size_t>(frames * channels));
    size_t k = 0;
    for (int at = 0; at < frames;) {
        const int n = std::min(pattern[k++ % pattern.size()], frames - at);
        s.render(out.data() + static_cast<size_t>(at * channels), n * channels * 2);
        at += n;
    }
    return out;
}

} // namespace

TEST(ServiceRender, NothingRendersAfterAFailedReadNorFromASongNotPrepared) {
    rztest::SongOptions o;
    o.seed = 11;
    const std::vector<uint8_t> bytes = rztest::generate_song(o);
    auto s = read_song(bytes, 2, 44100);
    const rznaRenderPreparation p = Song::plain();
    // A first render of the song gives non-silent output to compare against at the end.
    const std::vector<int16_t> first = render_all(*s, 3000, {1000}, p);
    ASSERT_NE(first, std::vector<int16_t>(first.size()));
    std::vector<int16_t> out(1000 * 2);
    auto expect_silence = [&](const char* when) {
        std::fill(out.begin(), out.end(), 0x5555);
        EXPECT_TRUE(s->is_render_end()) << when;
        EXPECT_FALSE(s->render(out.data(), 1000 * 4)) << when;
        EXPECT_EQ(out, std::vector<int16_t>(out.size())) << when;
    };
    // A read that fails leaves no song, and the playback of the one before ends.
    rztest::MemStream cut(
        std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(bytes.size() / 2)));
    EXPECT_NE(s->read_project(&cut), rznaOK);
    EXPECT_FALSE(s->is_valid_data());
    expect_silence("after a failed read");
    // A song read in its place plays once prepared.
    rztest::MemStream whole(bytes);
    ASSERT_EQ(s->read_project(&whole), rznaOK);
    ASSERT_EQ(s->tones_ready(), rznaOK);
    expect_silence("before a preparation");
    EXPECT_EQ(render_all(*s, 3000, {1000}, p), first);
}

TEST(ServiceRender, CrowdsOfEventsComeOnTheirFrames) {
    // More events in a few frames than a block lists at once (a clock is two frames here):
    // ten units change velocity, volume, pan and key on every clock and start enveloped notes;
    // the step-by-step reference must agree.
    auto build = [] {
        auto s = std::make_unique<rznaService>(RZ_MEM_CALLBACKS);
        EXPECT_EQ(s->init_for_edit(100000), rznaOK);
        // Tempo 600 at 11025 gives 11025 × 60 / (600 × 480) = 2.296875 frames per clock.
        s->master->set_beat(4, 600.0f, 480);
        s->master->set_meas_num(2);
        rztest::PcmVoice v;
        v.left = rztest::ramp_frames(500, -20000, 20000);
        v.flags = k_loop;
        v.envelope = {{0, 0}, {20000, 128}};
        EXPECT_TRUE(rztest::add_pcm_woice(*s, {v}));
        for (int u = 0; u < 10; u++) {
            EXPECT_TRUE(s->unit_add());
            for (int clock = 0; clock < 2000; clock++) {
                // Every clock gets four events per unit, with values varying by clock and unit. A
                // note starts where clock % 100 equals the unit number, so each unit gets 20
                // notes.
                s->evelist->add_event(clock, u, rznaEVENTKIND_VELOCITY, 20 + (clock * 7 + u) % 100);
                s->evelist->add_event(clock, u, rznaEVENTKIND_VOLUME, 40 + (clock * 3 + u) % 80);
                s->evelist->add_event(clock, u, rznaEVENTKIND_PAN_VOLUME, (clock * 5 + u) % 129);
                s->evelist->add_event(clock, u, rznaEVENTKIND_KEY, 0x5800 + ((clock + u) % 24) * 0x100);
                if (clock % 100 == u) s->evelist->add_event(clock, u, rznaEVENTKIND_ON, 90);
            }
        }
        EXPECT_TRUE(s->set_quality(2, 11025));
        EXPECT_EQ(s->tones_ready(), rznaOK);
        return s;
    };
    auto engine = build();
    auto literal = build();
    // 10 units × 2000 clocks × 4 events already make 80000, and the notes come on top.
    ASSERT_GT(engine->evelist->count_all(), 80000);
    rztest::RenderReference ref(*literal);
    rznaRenderPreparation p = Song::plain();
    ASSERT_TRUE(engine->prepare_render(&p));
    ASSERT_TRUE(ref.prepare(&p));
    std::vector<int16_t> a(5000 * 2), c(5000 * 2);
    engine->render(a.data(), 5000 * 4);
    ref.render(c.data(), 5000 * 4);
    EXPECT_EQ(rztest::sample_difference(a, c), "");
    // Besides the samples, the position after 5000 frames must agree, which shows both consumed
    // the events at the same frames.
    EXPECT_EQ(engine->get_now_sample(), ref.get_now_sample());
}

TEST(ServiceRender, BufferSizesDoNotChangeTheSound) {
    rztest::SongOptions o;
    o.seed = 11;
    const std::vector<uint8_t> bytes = rztest::generate_song(o);
    ASSERT_FALSE(bytes.empty());
    for (int channels : {1, 2}) {
        // Each channel count renders three seconds with loop on. One 44100-frame buffer is the
        // baseline, compared with single frames, 4096-byte buffers and an irregular pattern. Every
        // render_all prepares again, so each pass starts from sample 0 with the same state.
        auto s = read_song(bytes, channels, 44100);
        rznaRenderPreparation p;
        p.flags = rznaRENDER_FLAG_LOOP;
        const int frames = 3 * 44100;
        const std::vector<int16_t> whole = render_all(*s, frames, {44100}, p);
        EXPECT_EQ(rztest::sample_difference(render_all(*s, frames, {1}, p), whole, channels), "");
        EXPECT_EQ(
            rztest::sample_difference(render_all(*s, frames, {4096 / (2 * channels)}, p), whole, channels),
            "");
        EXPECT_EQ(rztest::sample_difference(render_all(*s, frames, {1, 441, 7, 450, 4096, 13, 3, 2000}, p),
                                            whole, channels),
                  "");
    }
}

// ---------------------------------------------------------------------------------------------
// Kernel families: every one the processor runs gives the plain loops' samples. CI runs these
// under each family this processor has; the others are skipped.

TEST(ServiceRender, KernelFamiliesAreNamedAndTheChoiceIsOneThisProcessorRuns) {
    const struct {
        const char* text;
        bool known;
        rznaKernels kernels;
    } cases[] = {
        {"avx512", true, rznaKernels::avx512}, {"avx2", true, rznaKernels::avx2},
        {"plain", true, rznaKernels::plain},   {"AVX2", false, rznaKernels::plain},
        {"avx", false, rznaKernels::plain},    {"avx2 ", false, rznaKernels::plain},
        {"", false, rznaKernels::plain},       {nullptr, false, rznaKernels::plain},
    };
    for (const auto& c : cases) {
        rznaKernels k = rznaKernels::avx2;
        // Parsing is exact and case-sensitive: only "avx512", "avx2" and "plain" are accepted, and
        // the name of a parsed family gives back the same text. Null and trailing spaces are
        // refused.
        EXPECT_EQ(rzna_kernels_parse(c.text, &k), c.known) << (c.text ? c.text : "null");
        if (c.known) {
            EXPECT_EQ(k, c.kernels) << c.text;
            EXPECT_STREQ(rzna_kernels_name(k), c.text);
        }
    }
    EXPECT_TRUE(rzna_kernels_supported(rznaKernels::plain));
    EXPECT_TRUE(rzna_kernels_supported(rzna_kernels_best()));
    // A processor with AVX-512 has AVX2.
    if (rzna_kernels_supported(rznaKernels::avx512)) {
        EXPECT_TRUE(rzna_kernels_supported(rznaKernels::avx2));
    }
    // rzna_kernels_chosen returns the same object on each call.
    const rznaKernelChoice& chosen = rzna_kernels_chosen();
    EXPECT_TRUE(rzna_kernels_supported(chosen.kernels));
    EXPECT_EQ(&chosen, &rzna_kernels_chosen());
    // The RZ_KERNELS variable picks the family. A supported name is taken with no refusal. A
    // nonempty name that fails to parse, or names a family the processor lacks, leaves the best
    // family and a refusal message. An unset or empty variable gives the best family.
    const char* asked = std::getenv("RZ_KERNELS");
    rznaKernels k;
    if (asked && rzna_kernels_parse(asked, &k) && rzna_kernels_supported(k)) {
        EXPECT_EQ(chosen.kernels, k);
        EXPECT_EQ(chosen.refusal, nullptr);
    } else if (asked && *asked) {
        EXPECT_NE(chosen.refusal, nullptr);
        EXPECT_EQ(chosen.kernels, rzna_kernels_best());
    } else {
        EXPECT_EQ(chosen.kernels, rzna_kernels_best());
    }
    auto s = std::make_unique<rznaService>(RZ_MEM_CALLBACKS);
    EXPECT_EQ(s->get_render_kernels(), chosen.kernels);
    // A service starts with the chosen family. set_render_kernels accepts only supported families
    // and keeps the current one when it refuses.
    for (int i = 0; i < rznaKERNEL_FAMILIES; i++) {
        const auto family = static_cast<rznaKernels>(i);
        const rznaKernels before = s->get_render_kernels();
        EXPECT_EQ(s->set_render_kernels(family), rzna_kernels_supported(family));
        EXPECT_EQ(s->get_render_kernels(), rzna_kernels_supported(family) ? family : before);
    }
}

// Outside the anonymous namespace: the tests derived from it are declared outside it too.
class ServiceRenderKernels : public testing::TestWithParam<rznaKernels> {
  protected:
    void SetUp() override {
        // Skips families this build or processor cannot run, so those instantiations report as
        // skipped instead of failing.
        if (!rzna_kernels_supported(GetParam()))
            GTEST_SKIP() << "this build or processor has no " << rzna_kernels_name(GetParam()) << " kernels";
    }
    // The song read into a service that renders with the family under test.
    std::unique_ptr<rznaService> read(const std::vector<uint8_t>& bytes, int channels, int sps) const {
        auto s = read_song(bytes, channels, sps);
        EXPECT_TRUE(s->set_render_kernels(GetParam()));
        return s;
    }
};

// Each instantiated test's name ends in the family's name, so a failure names the family.
INSTANTIATE_TEST_SUITE_P(Families, ServiceRenderKernels,
                         testing::Values(rznaKernels::avx512, rznaKernels::avx2, rznaKernels::plain),
                         [](const testing::TestParamInfo<rznaKernels>& info) {
                             return std::string(rzna_kernels_name(info.param));
                         });

// Each song renders twice from one service: first with the family under test, then re-prepared
// with the plain loops. The two renders must match sample for sample. Seeds 40 to 55 vary density,
// looped PCM, unit and effect counts, channels, rates and fade-in.
TEST_P(ServiceRenderKernels, GiveWhatThePlainLoopsGive) {
    if (GetParam() == rznaKernels::plain) GTEST_SKIP() << "the plain loops are the reference here";
    // Songs of every shape, the dense and the looped-PCM benchmark songs among them, and a fast
    // one whose steps pass the wide kernels' two-load windows.
    for (uint64_t seed = 40; seed < 56; seed++) {
        rztest::SongOptions o;
        o.seed = seed;
        o.dense = seed % 3 == 0;
        o.looped_pcm = seed % 5 == 2;
        o.units = o.dense ? 16 : (o.looped_pcm ? 32 : 6);
        o.measures = o.looped_pcm ? 2 : 4;
        o.delays = static_cast<int>(seed % 4);
        o.overdrives = static_cast<int>(seed % 3);
        const std::vector<uint8_t> bytes = rztest::generate_song(o);
        ASSERT_FALSE(bytes.empty());
        // Odd seeds are mono. seed % 4 < 2 gives 44100, otherwise seed % 8 < 6 gives 22050, else
        // 11025. So seed 42 renders at 22050 and seed 46 at 11025.
        const int channels = seed % 2 ? 1 : 2, sps = seed % 4 < 2 ? 44100 : (seed % 8 < 6 ? 22050 : 11025);
        rznaRenderPreparation p;
        p.flags = rznaRENDER_FLAG_LOOP;
        p.fade_in_seconds = seed % 7 == 0 ? 0.2f : 0.0f;
        auto s = read(bytes, channels, sps);
        // Buffers longer than the longest block among them: blocks split inside a buffer.
        const std::vector<int> buffers = {4410, 333, 1, 2048, rznaUnitRender::k_block + 3001};
        const std::vector<int16_t> wide = render_all(*s, 3 * sps, buffers, p);
        ASSERT_TRUE(s->set_render_kernels(rznaKernels::plain));
        const std::vector<int16_t> plain = render_all(*s, 3 * sps, buffers, p);
        EXPECT_EQ(rztest::sample_difference(wide, plain, channels), "") << "seed " << seed;
    }
}

TEST_P(ServiceRenderKernels, MatchesTheStepByStepReferenceOnGeneratedSongs) {
    // Songs of every shape at the four rates in mono and stereo, rendered in buffers of random
    // sizes (single frames among them), with fades, solo, unit mute and volume changed between
    // buffers; samples and play state must agree after every buffer.
    struct Quality {
        int channels, sps;
    } qualities[] = {{2, 44100}, {1, 22050}, {2, 48000}, {1, 11025},
                     {1, 44100}, {2, 22050}, {2, 11025}, {1, 48000}};
    // RZ_RENDER_SONGS=N runs N songs instead of the usual 120 for a deeper search.
    uint64_t songs = 120;
    // The count comes from strtoull, so a value that isn't a number gives 0 songs.
    if (const char* env = std::getenv("RZ_RENDER_SONGS")) songs = std::strtoull(env, nullptr, 10);
    for (uint64_t seed = 1; seed <= songs; seed++) {
        // Every choice comes from a generator seeded by seed × 7919, so each seed reproduces the
        // same song, buffer sizes and setter calls.
        rztest::SongRng r(seed * 7919);
        rztest::SongOptions o;
        o.seed = seed;
        o.dense = r.chance(15);
        o.units = o.dense ? r.range(4, 12) : r.range(1, 10);
        o.measures = r.range(1, 3);
        o.delays = r.range(0, 4);
        o.overdrives = r.range(0, 2);
        o.grid = r.chance(50) ? 120 : (r.chance(50) ? 60 : 240);
        o.pcm = r.chance(80);
        o.voice = r.chance(80);
        o.noise = r.chance(60);
        o.loop_points = r.chance(70);
        const std::vector<uint8_t> bytes = rztest::generate_song(o);
        ASSERT_FALSE(bytes.empty());
        const Quality q = qualities[seed % 8];
        auto engine = read(bytes, q.channels, q.sps);
        // Two services for one song: engine renders with the family, and literal backs the
        // reference. Solo and operated-unit changes go to literal, the service the reference was
        // built on, while fade, mute, loop and volume go through the reference.
        auto literal = read_song(bytes, q.channels, q.sps);
        rztest::RenderReference ref(*literal);
        rznaRenderPreparation p;
        p.flags = (r.chance(50) ? uint32_t{rznaRENDER_FLAG_LOOP} : 0u) |
                  (r.chance(20) ? uint32_t{rznaRENDER_FLAG_UNIT_MUTE} : 0u);
        p.fade_in_seconds = r.chance(30) ? 0.05f * static_cast<float>(r.range(0, 10)) : 0.0f;
        p.start_meas = r.chance(20) ? r.range(0, o.measures) : 0;
        p.master_volume = r.chance(80) ? 1.0f : r.unit();
        ASSERT_TRUE(engine->prepare_render(&p));
        ASSERT_TRUE(ref.prepare(&p));
        const int frame_bytes = 2 * q.channels;
        const int buffers = 12 + r.range(0, 12);
        // After every buffer the return value, the samples and the whole play state must agree.
        // Then each setter fires with a 10 % chance, in the same order on both sides.
        for (int b = 0; b < buffers; b++) {
            const int frames = r.chance(15) ? r.range(1, 3) : r.range(1, 6000);
            // Both buffers start filled with 0x1111, so a frame that one side leaves unwritten
            // also shows as a difference.
            std::vector<int16_t> a(static_cast<size_t>(frames * q.channels), 0x1111);
            std::vector<int16_t> c(a);
            const bool ra = engine->render(a.data(), frames * frame_bytes);
            const bool rc = ref.render(c.data(), frames * frame_bytes);
            const std::string where = "seed " + std::to_string(seed) + " buffer " + std::to_string(b);
            ASSERT_EQ(ra, rc) << where;
            ASSERT_EQ(rztest::sample_difference(a, c, q.channels), "") << where << " of " << frames;
            ASSERT_EQ(engine->get_now_sample(), ref.get_now_sample()) << where;
            ASSERT_EQ(engine->get_end_sample(), ref.get_end_sample()) << where;
            ASSERT_EQ(engine->get_now_clock(), ref.get_now_clock()) << where;
            ASSERT_EQ(engine->is_render_end(), ref.is_render_end()) << where;
            ASSERT_EQ(engine->get_fade_count(), ref.get_fade_count()) << where;
            ASSERT_EQ(engine->get_fade_direction(), ref.get_fade_direction()) << where;
            if (r.chance(10)) {
                const float sec = static_cast<float>(r.range(0, 30)) / 100.0f;
                const int dir = r.range(-1, 1);
                engine->start_fade(dir, sec);
                ref.start_fade(dir, sec);
            }
            if (r.chance(10)) {
                const int solo = r.range(0, o.units);
                engine->unit_solo(solo);
                literal->unit_solo(solo);
            }
            if (r.chance(10)) {
                engine->unit_set_operated_all(true);
                literal->unit_set_operated_all(true);
            }
            if (r.chance(10)) {
                const bool m = r.chance(50);
                engine->set_unit_mute(m);
                ref.set_unit_mute(m);
            }
            if (r.chance(10)) {
                const bool l = r.chance(50);
                engine->set_loop(l);
                ref.set_loop(l);
            }
            if (r.chance(10)) {
                const float v = r.unit();
                engine->set_master_volume(v);
                ref.set_master_volume(v);
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Golden renders

namespace {

// The ten golden songs: every voice kind but Ogg Vorbis (whose decoded frames belong to the
// library), effects of both kinds, loop points, a dense one.
rztest::SongOptions golden_song(int i) {
    // Seeds run from 9000 to 9009. Units range from 2 to 7, or 12 for the dense song 9. Every song
    // has two measures, and the counts of delays and overdrives follow i.
    rztest::SongOptions o;
    o.seed = 9000 + static_cast<uint64_t>(i);
    o.units = 2 + i % 6;
    o.measures = 2;
    o.delays = i % 3;
    o.overdrives = i % 2;
    o.dense = i == 9;
    if (o.dense) o.units = 12;
    o.grid = i % 3 == 0 ? 60 : 120;
    return o;
}

// The whole song without loop, in 0.1 s buffers, as little-endian bytes' digest.
std::string golden_digest(const std::vector<uint8_t>& bytes, int channels, int sps, rznaKernels kernels) {
    auto s = read_song(bytes, channels, sps);
    EXPECT_TRUE(s->set_render_kernels(kernels));
    rznaRenderPreparation p;
    p.flags = 0;
    EXPECT_TRUE(s->prepare_render(&p));
    const int frames = s->get_end_sample() + sps / 10;
    std::vector<int16_t> out = render_all(*s, frames, {sps / 10}, p);
    return rztest::pcm_sha256(out);
}

} // namespace

TEST_P(ServiceRenderKernels, GeneratedSongsRenderToTheirPinnedDigests) {
    // The hash helper is checked on a fixed input first, so a digest mismatch below points at the
    // rendering and not at the hash.
    ASSERT_EQ(rztest::sha256_hex("abc", 3),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    static const char* const pinned[10][8] = {
        // 11025 mono, stereo; 22050 mono, stereo; 44100 mono, stereo; 48000 mono, stereo
        {
            "6899acaccb16d8bdd94107e0c67c14a523330400eaa8fdfcb81464c7c732e565",
            "4b78bbdc3d4a6fd2774a7d3aa541bdee0e5b23900b38a96b620e35d9e69631be",
            "873d57b5f20da40c7dac7f7fed26e455bc8eed053f9cea8effdafed4c5ef8255",
            "75e28a685a0589436734034987872905f19591b53bae3cd0d2af2a1db3246cc7",
            "aefe0514f43b6f939a1ae53cba4f51d39106728e72a024b2f26ac52f0b6707db",
            "41a2e2c43353fd83746823f4426c0d5f3bc1d0584661339e13401e1d10e74bbd",
            "7634a422e213cbe658cdc99aab27133555bd6c6013611a04c9306e2c4d00fdcb",
            "1182adc8344600c5490fad4c68788b37874f6496c2c467ae1a4fc2f775c832ec",
        },
        {
            "13f39ecacf1aeb24160786b242cf7ea62c02938edf439697cbbd1ac0f4fbc6e3",
            "c7c5b7cca4cb94e6069e599000db731a337787cb2cdeed930c7f5a417bd76bda",
            "ff0255d05cee1988d6041c1548504c64ee55436aa13b905b374d66724efcd074",
            "a4015ec49319e3efe4beefe95347315e218caffefaf06f5d0f70cdaa36e7e551",
            "b793446e0054eb4b0e7082a912da3d7d7981e5bb77ab92dd1986255f6595479a",
            "12baa209b7ee51145fa8c7a754c3f64a03b3e4f8bec15140826cc3ff391c5535",
            "41af5dce52a566b72f87bce9b1a97f63b27bf008abac000cfb6098201a466335",
            "9c7e17e21d8a6ad15c200a5669a8950894ee618345517a261ff640d7b770f5f1",
        },
        {
            "5d4e5701e2811985bc0d2f473d24822213b188726b9945139ceaac350485b26f",
            "4fe1d89699fa43bb967ae3a2452de5a4e151edc9bfe5c80f0f45c2a40a2ed03e",
            "e6ff129cc0e1cb44bdaccf3ed1ec68f859f5aa8042844856f8afb569781e646a",
            "d58841e7fa17213ca23f8560c742f200d9c74b16a9e5715c47c9c9fd9c9f2029",
            "c35cf63384a6ba7bf8ec25bdf0eb26a937edd96a9f63f7f5b8373f1b099d0add",
            "71570023069f33641d562f33f3cf22468a8ce7407c47653461f6b83c64ff4e0a",
            "2c990b497e25510f8f08bd5147febb0d1f0d9143eda4a36b74f07002ec20ddde",
            "fba632274a1c30738e924f4d3e3113ebf9f14bdd25577955204bedfe23f2d265",
        },
        {
            "553edf2f3f8c0b94e43104fb6e575e033d4ced04d0bf01fc6f35951ae9625308",
            "3a1e0e1b1226864076828cb76b037d9e4d6ffb84147301a4f8250813150f86fd",
            "c2b353d44b8067728e0996377e748bf48a6b5ee4ef60cc6b779db4162a1726ae",
            "2d21da6dd7b1fb99b9626c5700038edfe45a721cb65f29c98936114f9490dac6",
            "b4d0246d0630e09011c76052ba1d3c6a6555e70f5aede0da7103a35c3d28e635",
            "7f00307dbcc52f98446844c99dd898a6f50d447651eea64d6315f7a7844278e2",
            "07cfdf0956613d387f18c3f49d519b35ad7e347549c70f6bc143135c30b07b23",
            "54bf1cdb7e834da42a35853807b3fbcec53240609ffb7e95330b907978e584e8",
        },
        {
            "28d534c76562461c3e409452c0213845cec9052173c6c7f66bd9eed135e44882",
            "91292d031603c5159e570a59ac65e2c970c0ef0ce7e3c3e74790b7ca97dc0cd8",
            "bfa1f148f70de5389231167274a215b6b8d8707a8062fde6c75a0eed0a882e27",
            "6a29b75028bd989956e104cfd6d9a3ff073b494e7add4f88a3c7b64aa2f14c81",
            "21a9f08fab0c56447e369d309f972f12312036bbb177de5daa810a9aed6dccea",
            "7a0a8b2d2b1b7ee74a85c426162d1a21feb8324a961c86e8c6f009ee55af3643",
            "ee82a57214c52a4f5495a6950194c088724ee86052b46d9a3118777550bd7adb",
            "f607100e24a664a84275213f81dfaa0050c6990d2e271f2a30caec06d016faff",
        },
        {
            "9e87308cf4c824e399f692c261d874bcc6f8e91e72b7138f213848e55f465a4b",
            "c86aba4666912e3a9c351cda117065c99ee46f43619a7cdf28e5d4e57b3b46f0",
            "d48afc53a7cdd957323702a7cb33ff5e1b75953117cbb1ba1c4436e6f02dd6cb",
            "92c88e3a18188e392858895757df0568e442a018d07b3d15a3439195e2bdf7b1",
            "d1e50014ca944baa37cf287cc8bbed4c3e64c39a2073e20b9d9518426be1ce91",
            "19fa6717284e95880f60e60487c076d6b21fcd09bd971a18fd5b7501b51c57ec",
            "2526d7ed0cd03712ba5aaa7fee8672ee983d8ac0d102e069432bbf94aeb8fdb8",
            "dbcf597a6183134fe73a1ca265a681a9121aac8a7a25cac304609b79beef7554",
        },
        {
            "9e9e95c5732f21cc33d60a19b9a67ac500f741b9ab4f1add993ceb1583931dfd",
            "bcd42a5cae0d006b31bcf9acea0b5c332b07d966e5a64fab5eb825539bc66b1d",
            "91d9a9bf17a24b50448eb31c5016e09e0cd3147ac039960653de6dd41c7a9b90",
            "39c4af3855f2bea81b4e5d7e9671cb10b06ad57b5fc69b06575a5423123d5ae1",
            "215b9b5060f1806bfcb499b4963f4ef000f38bf50356da8b76f3e67ba36218ee",
            "088de5b57801e5cc9a9d7be6a9e60323c7c357d323d1a1502af08ab9223bd244",
            "ea4ccb6cd54f05606b7d5cbc9c9b94dc7d618867a238173fd3f2d659ca274741",
            "eac984e9fd80d5352a8f21ada3bce7bbe4bc59ad83493309c22f45b10ec03d97",
        },
        {
            "57d0b0604b47196585903dc0ed2340d8cb3e0827d26562587f880bd47e4a256d",
            "0801bbca6f9b5c8763753126ba8c083f31f8062d50c3734e33a931cab93057d1",
            "679fc569472f3c855e22e10a2341772f24fb5ffdb8f78753cbf43f1cde4e327b",
            "4fdfadd749e6b309a606caf978a751e70bc729b11b8a963d9f1211e7e1b635da",
            "dac727bda053d6e7cc5c65baf76621e186a94a2b4513ccfeeeb0927be79f7770",
            "2d9502d2222271b5eb9b60a5be788d67db05e7ed5b2b4ef5dcce2ff6e3ae0b7e",
            "748b5da02a8150f547b94aec5a94bcddf35b169c75f7a83607d7148e202dc98c",
            "e6b4d02ddc72effc0186c1c42a480fcfa7db75aabbf3863b67839b588ccf806b",
        },
        {
            "9f335d6b4f6e70ec25b5c380e30948a8e5cb925599dc77879249fc32edc4bb5e",
            "ec58de0a2b5ef7d50e04efadf0056727df1ee0405985b016903e6af49fc3a457",
            "903fcefd97762e8a671c261f175eaccf3164b81d129916ff295a164525cd4b28",
            "c473797a8543790263de1a29a11f60c2b84485c7dcee5c50af48757f6ab7ae68",
            "edb9d18aee2da8a618b8bcd6f59a9878e0d292601d2506c6dc329eb383e420eb",
            "686b944b59f2c59931145edd8b253793d07e0851644cd99de3b5e81f3c4ef769",
            "9bebdc8ab958647248bda3f6cc0d9324f0ece735933d10dbd13e71130accaaaa",
            "984c840f022b7d7e25d3010093a1e51b04d08425e1bf9c0777989cede9d13373",
        },
        {
            "1d28c9bd8651de946012e402a635e596332c4a926b9e4a0a3d865b74ed9c7d39",
            "d7f7b6190857601daf50c46e927f4451b78a8ca43a8f2edaaf65a7f71252d38c",
            "7170c0c08da456f5551ee5628fa4424eedd4a2651867657fe42167aa69adcb53",
            "3fbde721f1379b64fed53e4f2ff2c6b1140103b39181c52e8a3debadbc294de6",
            "160fed4964e5927bf7c7a7f0b74fd27b3f313e9cbb24e141e787eb6d1341e206",
            "42ed4393138dced921ca1e55d4b2bdc51d167e09a6ead3dec84a8ef55e162a89",
            "dd9331da16bbcf0da63dd1edbc02be2edac3823a2e0e5a34f5d5dcc4f7c7c24d",
            "7f35517ed203eb6ffb851c23b49f8868015dcbda6149669bd0d2db7a4e7784a2",
        },
    };
    // Column q uses q % 2 + 1 channels at rate rates[q / 2], in the order the table's comment
    // lists. Every kernel family must reach the same digest.
    static const int rates[4] = {11025, 22050, 44100, 48000};
    for (int i = 0; i < 10; i++) {
        const std::vector<uint8_t> bytes = rztest::generate_song(golden_song(i));
        ASSERT_FALSE(bytes.empty());
        for (int q = 0; q < 8; q++) {
            EXPECT_EQ(golden_digest(bytes, q % 2 + 1, rates[q / 2], GetParam()), pinned[i][q])
                << "song " << i << " quality " << q;
        }
    }
}

// The golden songs and the generator's other paths (no Ogg Vorbis: its bytes belong to the
// encoder) are the same files under every compiler and library, so that a golden digest that
// differs points at the renderer, not at the song it was given.
TEST(GeneratedSongs, AreTheSameFilesUnderEveryCompiler) {
    struct Case {
        const char* what;
        rztest::SongOptions options;
        const char* sha256;
    };
    // Copies the options, applies the change and returns the copy, so one golden song's settings
    // can be varied inside the table.
    auto with = [](rztest::SongOptions o, auto change) {
        change(o);
        return o;
    };
    const Case cases[] = {
        {"golden song 1", golden_song(1), "510a66099dcbaac727f0250c2f8e2a61bf847b5dc6f4143849d25d8428fe328d"},
        {"golden song 5", golden_song(5), "b562dc8056890a87b6f2f63e753ab0d76b6c164a297a1209fc3438e76fe2e52d"},
        {"dense golden song", golden_song(9),
         "911324e3c67b77457084c7c0b0198fe4eaacbe2e16e9c47a4bbee86a55464765"},
        {"effects, no event kinds beyond notes",
         with(golden_song(2),
              [](rztest::SongOptions& o) {
                  o.delays = 3;
                  o.overdrives = 2;
                  o.events_all_kinds = false;
              }),
         "55b056ad7e26d3c7b766ae96d1acc736ea0a0335aa4850ced52cbd2fcf57ffad"},
        {"looped PCM", with(golden_song(4), [](rztest::SongOptions& o) { o.looped_pcm = true; }),
         "87db2696af08692b934683853ae47d89cdc7fa2f53a5f1456f5939a50a93b52a"},
        {"PCM only, set beat and tempo, no loop points",
         with(golden_song(7),
              [](rztest::SongOptions& o) {
                  o.voice = o.noise = o.loop_points = false;
                  o.beat_num = 5;
                  o.tempo = 133.0f;
                  o.grid = 30;
              }),
         "91b2e20288c89ca21178e655e1f43a5d324a7efc5f1692a627a6f6a58d2324d4"},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> bytes = rztest::generate_song(c.options);
        ASSERT_FALSE(bytes.empty()) << c.what;
        EXPECT_EQ(rztest::sha256_hex(bytes.data(), bytes.size()), c.sha256) << c.what;
    }
}

// ---------------------------------------------------------------------------------------------
// The audio thread's calls

TEST(ServiceRender, RenderingAndItsSettersAllocateNothing) {
#ifndef RZ_COUNT_ALLOCATIONS
    GTEST_SKIP() << "counted in release builds only";
#else
    rztest::SongOptions dense;
    dense.seed = 77;
    dense.dense = true;
    dense.units = 20;
    dense.delays = 4;
    dense.overdrives = 2;
    rztest::SongOptions light;
    light.seed = 78;
    light.units = 8;
    light.measures = 3;
    // The counters see what they should.
    void* (*volatile allocate)(size_t) = std::malloc;
    g_allocations = 0;
    g_counting = true;
    void* probe = allocate(8);
    g_counting = false;
    std::free(probe);
    ASSERT_EQ(g_allocations, 1);
    for (const rztest::SongOptions& o : {dense, light}) {
        const std::vector<uint8_t> bytes = rztest::generate_song(o);
        auto s = read_song(bytes, 2, 44100);
        std::vector<int16_t> buffer(48000 * 2);
        rznaRenderPreparation p;
        p.flags = rznaRENDER_FLAG_LOOP;
        p.fade_in_seconds = 0.5f;
        // Counting covers the quality changes, the preparation, renders from one frame to 48000,
        // and the setters mid-play: a fade-out, a re-preparation and a fade-in.
        g_allocations = 0;
        g_counting = true;
        bool ok = s->set_quality(1, 22050) && s->set_quality(2, 44100) && s->prepare_render(&p);
        const int sizes[] = {4410, 1, 441, 7, 48000, 2, 4096};
        for (int round = 0; round < 40; round++) {
            // sizes × 4 is the stereo byte count, and every size fits the 48000-frame buffer.
            s->render(buffer.data(), sizes[round % 7] * 4);
            if (round == 10)
                ok = ok && s->set_master_volume(0.5f) && s->set_unit_mute(true) && s->set_loop(false);
            if (round == 20) ok = ok && s->start_fade(-1, 0.3f);
            if (round == 25) ok = ok && s->prepare_render(nullptr) && s->start_fade(1, 0.2f);
        }
        g_counting = false;
        EXPECT_TRUE(ok);
        // Any allocation at all, in either song, fails the test.
        EXPECT_EQ(g_allocations, 0) << "song of " << o.units << " units";
    }
#endif
}
