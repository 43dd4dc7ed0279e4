// The WAV build's render against the build done one frame per render call, the fade-out
// started on the frame T - F: the same samples whatever the calls, through a fade that starts
// inside a long call, past the song's end, over a loop and with fades too short to step.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/master.h"
#include "engine/numeric.h"
#include "engine/render_build.h"
#include "engine/service.h"
#include "memstream.h"
#include "song_generator.h"

namespace {

struct Quality {
    int channels = 2, sps = 44100;
    bool loop = false, units_mute = false;
    float volume = 1.0f;
};

std::unique_ptr<rznaService> song(uint64_t seed, int measures, const Quality& p) {
    auto s = std::make_unique<rznaService>(RZ_MEM_CALLBACKS);
    if (s->init_for_edit(100000) != rznaOK) return nullptr;
    rztest::SongOptions o;
    o.seed = seed;
    o.measures = measures;
    o.units = 4;
    if (!rztest::generate_song_into(*s, o)) return nullptr;
    if (!s->set_quality(p.channels, p.sps) || s->tones_ready() != rznaOK) return nullptr;
    s->set_unit_mute(p.units_mute);
    s->set_master_volume(p.volume);
    s->set_loop(p.loop);
    if (!s->prepare_render(nullptr)) return nullptr;
    return s;
}

// The build as its design has it: one frame a call, the fade-out started before frame T - F.
std::vector<int16_t> frame_by_frame(rznaService& s, int64_t total, float fade_seconds, int channels,
                                    int sps) {
    // The fade length in frames is sps times fade_seconds, e.g. 0.2 s at 44100 gives 8820. With a
    // zero fade, i never reaches total inside the loop, so no fade starts.
    const int64_t fade = rzna_f2i(static_cast<float>(sps) * fade_seconds);
    std::vector<int16_t> out;
    // Two samples hold one frame, mono or stereo. Each render call asks for channels * 2, the size
    // of one frame of 16-bit samples.
    int16_t frame[2];
    for (int64_t i = 0; i < total; i++) {
        if (i == total - fade) s.start_fade(-1, fade_seconds);
        s.render(frame, channels * 2);
        out.insert(out.end(), frame, frame + channels);
    }
    return out;
}

// The sink's state: samples gathers every accepted sample in order, and calls keeps the frame
// count of each accepted call.
struct Collected {
    std::vector<int16_t> samples;
    std::vector<int> calls;
    int channels = 2;
    int stop_after = -1; // calls taken before the sink says no; -1 never
};

// Once stop_after calls are recorded, this returns false without storing anything. With stop_after
// 3, calls one to three are kept and the fourth is refused. Otherwise it appends frames * channels
// samples.
bool collect(void* user, const int16_t* samples, int frames) {
    auto* c = static_cast<Collected*>(user);
    if (c->stop_after >= 0 && static_cast<int>(c->calls.size()) >= c->stop_after) return false;
    c->samples.insert(c->samples.end(), samples, samples + static_cast<size_t>(frames) * c->channels);
    c->calls.push_back(frames);
    return true;
}

} // namespace

TEST(RenderBuild, GivesTheFrameByFrameBuildWhateverTheCalls) {
    struct Case {
        const char* what;
        Quality setup;
        float play_seconds, fade_seconds;
        int buffer_frames;
    } cases[] = {
        {"the song and a fade-out that starts in a long call", {}, 0.0f, 0.7f, 0},
        {"mono at 22050, a play time cut by a fade", {1, 22050}, 2.5f, 0.3f, 0},
        {"a play time past the song's end: silence after it", {2, 48000}, 9.0f, 0.0f, 0},
        {"looping past the end into the fade", {2, 11025, true}, 7.0f, 1.5f, 0},
        {"a fade-out under 256 frames ends at once", {2, 44100, true}, 1.5f, 0.003f, 0},
        {"muted units, half the volume, odd calls", {2, 44100, false, true, 0.5f}, 0.0f, 0.25f, 441},
        {"a fade longer than the song", {2, 22050, true}, 0.5f, 2.0f, 1000},
    };
    // Two services built from seed 7 with the same setup start in the same state, so the long-call
    // build on a and the frame-by-frame build on b must give equal samples.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto a = song(7, 2, c.setup);
        auto b = song(7, 2, c.setup);
        ASSERT_TRUE(a && b);
        // Both builds use this same frame count, so the fade starts on the same frame in each.
        const int64_t total = rzna_build_frames(*a, c.setup.sps, c.play_seconds, c.fade_seconds);
        ASSERT_GT(total, 0);
        Collected got;
        got.channels = c.setup.channels;
        ASSERT_EQ(rzna_render_build(*a, total, c.fade_seconds, c.buffer_frames, collect, &got),
                  rznaBuildEnd::done);
        const std::vector<int16_t> want =
            frame_by_frame(*b, total, c.fade_seconds, c.setup.channels, c.setup.sps);
        ASSERT_EQ(got.samples.size(), want.size());
        EXPECT_EQ(got.samples, want);
        // Some calls were long: the render did not fall back to a frame at a time.
        EXPECT_LT(got.calls.size(), static_cast<size_t>(total) / 100);
    }
}

TEST(RenderBuild, CallsAreShortThroughTheFirstSecondAndCutWhereTheFadeStarts) {
    Quality p;
    auto s = song(3, 4, p);
    ASSERT_TRUE(s);
    // 1.5 s of play time and 0.2 s of fade at 44100: the fade starts at frame 66150.
    const int64_t total = rzna_build_frames(*s, 44100, 1.5f, 0.2f);
    // 1.5 s at 44100 is 66150 frames of play, and 0.2 s of fade adds 8820.
    ASSERT_EQ(total, 66150 + 8820);
    Collected got;
    ASSERT_EQ(rzna_render_build(*s, total, 0.2f, 0, collect, &got), rznaBuildEnd::done);
    int64_t at = 0;
    bool cut_at_fade = false;
    for (int frames : got.calls) {
        // Before frame 44100 each call must be 1024 frames, or whatever is left if less. After it,
        // the comparison is with itself and always passes, so the next check does that part.
        EXPECT_EQ(frames, at < 44100 ? std::min<int64_t>(1024, total - at) : frames) << at;
        // Past the first second, only the call that ends at the fade start or the last call may be
        // shorter than 4096.
        if (at >= 44100 && at + frames < total && at + frames != 66150) {
            EXPECT_EQ(frames, 4096) << at;
        }
        if (at + frames == 66150) cut_at_fade = true;
        at += frames;
    }
    EXPECT_EQ(at, total);
    EXPECT_TRUE(cut_at_fade);
}

TEST(RenderBuild, ASinkThatSaysNoStopsAfterTheCallsItTook) {
    Quality p;
    auto s = song(5, 2, p);
    ASSERT_TRUE(s);
    Collected got;
    got.stop_after = 3;
    // With stop_after 3, the sink refuses the fourth call, and the build reports stopped with only
    // three calls taken.
    EXPECT_EQ(rzna_render_build(*s, 100000, 0.0f, 0, collect, &got), rznaBuildEnd::stopped);
    EXPECT_EQ(got.calls.size(), 3u);
    Collected none;
    // A build of zero frames calls the sink no times and still reports done.
    EXPECT_EQ(rzna_render_build(*s, 0, 0.0f, 0, collect, &none), rznaBuildEnd::done);
    EXPECT_TRUE(none.calls.empty());
}

TEST(RenderBuild, LengthIsThePlayMeasuresOrThePlayTimeAndTheFadeIn64Bits) {
    rznaService s(RZ_MEM_CALLBACKS);
    ASSERT_EQ(s.init_for_edit(100), rznaOK);
    struct Row {
        const char* what;
        int beats;
        float tempo;
        int measures, last;
        int sps;
        float play, fade;
        int64_t frames;
    } rows[] = {
        {"4 measures at 120 and 1 s of fade", 4, 120.0f, 4, 0, 44100, 0.0f, 1.0f, 396900},
        {"the last measure set", 4, 120.0f, 8, 2, 44100, 0.0f, 0.0f, 176400},
        {"a play time instead of the measures", 4, 120.0f, 4, 0, 22050, 2.5f, 0.0f, 55125},
        {"a fade of 3 ms", 3, 90.0f, 2, 0, 48000, 0.0f, 0.003f, 192000 + 144},
        {"tempo 0: the fade alone", 4, 0.0f, 4, 0, 44100, 0.0f, 0.5f, 22050},
        {"a song longer than the int range holds", 16, 20.0f, 9999, 0, 48000, 0.0f, 60.0f,
         int64_t{INT32_MAX} + 2880000},
    };
    // For example, 4 beats a measure at 120 gives 0.5 s a beat. Four measures are then 8 s, or
    // 352800 frames, and 1 s of fade makes 396900. A last measure of 2 takes the place of the 8
    // measures, giving 176400. In the last row, the measures alone run far past INT32_MAX, so
    // their part is expected at INT32_MAX, and 60 s of fade at 48000 adds 2880000 on top.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // One service serves every row. Each row sets the beat, the measure count and the last
        // measure again, so no row depends on the one before.
        s.master->set_beat(r.beats, r.tempo, 480);
        s.master->set_meas_num(r.measures);
        s.master->set_last_meas(r.last);
        EXPECT_EQ(rzna_build_frames(s, r.sps, r.play, r.fade), r.frames);
    }
}
