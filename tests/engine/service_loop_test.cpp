// The loop's way back to the repeat point. Every pass after the first must sound as if the
// events before the repeat point were applied again from a reset, which is what the
// step-by-step reference does; a pass must not cost those events again.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/evelist.h"
#include "engine/master.h"
#include "engine/service.h"
#include "engine/unit.h"
#include "engine/woice.h"
#include "memstream.h"
#include "project_builder.h"
#include "render_reference.h"
#include "song_generator.h"

using rztest::PcmVoice;

namespace {

constexpr uint32_t k_flag_loop = rznaVOICE_FLAG_LOOP;
constexpr uint32_t k_flag_smooth = rznaVOICE_FLAG_SMOOTH;

using Build = std::function<void(rznaService&)>;

void ev(rznaService& s, int clock, int unit, int kind, int32_t value) {
    EXPECT_TRUE(s.evelist->add_event(clock, unit, kind, value)) << clock << " " << unit << " " << kind;
}

void evf(rznaService& s, int clock, int unit, int kind, float value) {
    EXPECT_TRUE(s.evelist->add_event_float(clock, unit, kind, value));
}

std::unique_ptr<rznaService> make(const Build& build, int channels, int sps) {
    auto s = std::make_unique<rznaService>(RZ_MEM_CALLBACKS);
    EXPECT_EQ(s->init_for_edit(20000), rznaOK);
    build(*s);
    EXPECT_TRUE(s->set_quality(channels, sps));
    EXPECT_EQ(s->tones_ready(), rznaOK);
    return s;
}

PcmVoice voice(std::vector<int16_t> frames, uint32_t flags) {
    PcmVoice v;
    v.left = std::move(frames);
    v.flags = flags;
    return v;
}

// Woice 0: a looped level that rises through an envelope and falls through a release;
// woice 1: two voices, a looped ramp and a smoothed level; woice 2: a ramp that is not looped
// and ends inside long notes.
void woices(rznaService& s) {
    PcmVoice held = voice(rztest::constant_frames(1000, 6000), k_flag_loop);
    held.envelope = {{0, 0}, {2000, 128}, {3000, 90}};
    held.release_x = 3000;
    EXPECT_TRUE(rztest::add_pcm_woice(s, {held}));
    PcmVoice ramp = voice(rztest::ramp_frames(700, -9000, 9000), k_flag_loop);
    ramp.basic_key = 0x4800;
    ramp.tuning = 1.25f;
    EXPECT_TRUE(rztest::add_pcm_woice(
        s, {ramp, voice(rztest::constant_frames(400, 2500), k_flag_loop | k_flag_smooth)}));
    EXPECT_TRUE(rztest::add_pcm_woice(s, {voice(rztest::ramp_frames(3000, 12000, -12000), 0)}));
}

// One beat a measure of 0.1 s, 480 clocks a beat (about 9.19 frames a clock), four measures,
// repeat at measure 2 (clock 960).
void master(rznaService& s) {
    s.master->set_beat(1, 600.0f, 480);
    s.master->set_meas_num(4);
    s.master->set_repeat_meas(2);
}

// Units whose events before the repeat point leave every kind of state behind: a note still
// held across it, a portamento still sliding, voices changed, levels, pans, groups, tunings,
// events on the repeat clock itself and just before it, notes that end before it or on it.
void rich(rznaService& s) {
    master(s);
    woices(s);
    for (int u = 0; u < 6; u++)
        EXPECT_TRUE(s.unit_add());
    EXPECT_TRUE(s.delay_add(0, 3.0f, 40.0f, 1));
    EXPECT_TRUE(s.overdrive_add(60.0f, 2.0f, 2));
    // 0: a note held across the repeat point, with release.
    ev(s, 0, 0, rznaEVENTKIND_VELOCITY, 120);
    ev(s, 600, 0, rznaEVENTKIND_ON, 800);
    ev(s, 1500, 0, rznaEVENTKIND_ON, 200);
    // 1: everything on the repeat clock.
    ev(s, 100, 1, rznaEVENTKIND_ON, 300);
    ev(s, 960, 1, rznaEVENTKIND_KEY, 0x5000);
    ev(s, 960, 1, rznaEVENTKIND_VELOCITY, 90);
    ev(s, 960, 1, rznaEVENTKIND_VOLUME, 70);
    ev(s, 960, 1, rznaEVENTKIND_PAN_VOLUME, 20);
    ev(s, 960, 1, rznaEVENTKIND_PAN_TIME, 100);
    ev(s, 960, 1, rznaEVENTKIND_GROUP_NO, 1);
    evf(s, 960, 1, rznaEVENTKIND_TUNING, 1.5f);
    ev(s, 960, 1, rznaEVENTKIND_VOICE_NO, 1);
    ev(s, 960, 1, rznaEVENTKIND_ON, 300);
    // 2: everything just before it, a slide still going and a note crossing it.
    ev(s, 900, 2, rznaEVENTKIND_VOICE_NO, 2);
    ev(s, 900, 2, rznaEVENTKIND_ON, 200);
    ev(s, 940, 2, rznaEVENTKIND_PORTAMENT, 300);
    ev(s, 955, 2, rznaEVENTKIND_KEY, 0x5800);
    ev(s, 959, 2, rznaEVENTKIND_VELOCITY, 100);
    ev(s, 959, 2, rznaEVENTKIND_VOLUME, 110);
    ev(s, 959, 2, rznaEVENTKIND_PAN_VOLUME, 100);
    ev(s, 959, 2, rznaEVENTKIND_PAN_TIME, 20);
    ev(s, 959, 2, rznaEVENTKIND_GROUP_NO, 2);
    evf(s, 959, 2, rznaEVENTKIND_TUNING, 0.75f);
    ev(s, 1200, 2, rznaEVENTKIND_KEY, 0x6400);
    // 3: notes that end before the repeat point and on it.
    ev(s, 100, 3, rznaEVENTKIND_ON, 200);
    ev(s, 700, 3, rznaEVENTKIND_ON, 260);
    ev(s, 1000, 3, rznaEVENTKIND_ON, 500);
    // 4: two voices sounding through the whole song; one voice from before the loop on, then
    // two again inside it.
    ev(s, 0, 4, rznaEVENTKIND_VOICE_NO, 1);
    ev(s, 0, 4, rznaEVENTKIND_ON, 2000);
    ev(s, 500, 4, rznaEVENTKIND_VOICE_NO, 0);
    ev(s, 1400, 4, rznaEVENTKIND_VOICE_NO, 1);
    ev(s, 1450, 4, rznaEVENTKIND_ON, 300);
    // 5: a note from the last measure sounding into the loop's end, and a voice change with
    // nothing after it.
    ev(s, 300, 5, rznaEVENTKIND_VOICE_NO, 2);
    ev(s, 1700, 5, rznaEVENTKIND_ON, 1000);
}

// The shape a file of many events can take: tempo 2646000 with one beat a measure makes a
// measure one frame at 44100 Hz (clock_frames frames at a tempo that many times slower); the
// loop is the measure between 1 and 2, and all but its own events come before it. Read from a
// file, since an edit keeps one event of a kind per clock and unit.
void one_frame_loop(rznaService& s, int events, int clock_frames = 1) {
    std::vector<rztest::SongEvent> list;
    for (int i = 0; i < events; i++) {
        const uint8_t u = static_cast<uint8_t>(i % 4);
        const int32_t clock = static_cast<int32_t>(int64_t{i} * 480 / events);
        switch ((i / 4) % 6) {
        case 0:
            list.push_back({clock, u, rznaEVENTKIND_VELOCITY, 40 + i % 80});
            break;
        case 1:
            list.push_back({clock, u, rznaEVENTKIND_KEY, 0x5000 + (i % 24) * 0x100});
            break;
        case 2:
            list.push_back({clock, u, rznaEVENTKIND_PAN_VOLUME, i % 129});
            break;
        case 3:
            list.push_back({clock, u, rznaEVENTKIND_VOICE_NO, i % 3});
            break;
        case 4:
            list.push_back({clock, u, rznaEVENTKIND_ON, 200 + i % 400});
            break;
        default:
            list.push_back({clock, u, rznaEVENTKIND_VOLUME, 30 + i % 90});
            break;
        }
    }
    // A measure of one frame is 479 clocks in single precision: notes held from there sound
    // through every pass.
    for (uint8_t u = 0; u < 4; u++)
        list.push_back({479, u, rznaEVENTKIND_ON, 480 * 1000});
    for (uint8_t u = 0; u < 4; u++) {
        list.push_back({480, u, rznaEVENTKIND_KEY, 0x6000 + u * 0x300});
        list.push_back({480, u, rznaEVENTKIND_ON, 480 * 1000 + u});
        list.push_back({480, u, rznaEVENTKIND_PORTAMENT, 480 * 3 + u});
    }
    rztest::MemStream st(rztest::ProjectBuilder::project(5)
                             .master_v5(480, 1, 2646000.0f / static_cast<float>(clock_frames), 480, 960)
                             .event_v5(list)
                             .num_unit(4)
                             .end()
                             .bytes());
    ASSERT_EQ(s.read_project(&st), rznaOK);
    ASSERT_EQ(s.evelist->count_all(), events + 16);
    woices(s);
}

struct Playback {
    int channels = 2;
    int sps = 44100;
    int frames = 0;
    std::vector<int> buffers;
    rznaRenderPreparation prep;
    // After each buffer, with the frames rendered so far, done to both songs alike (the
    // engine's is the first).
    std::function<void(int buffer, int rendered, rznaService&, rznaService&, rztest::RenderReference&)>
        between;
    // A song that never sounds (else silence counts as a failure: it would prove nothing).
    bool silent = false;
};

// Renders both ways in the same buffers and compares every buffer, the position and the end.
// Answers "" or where they part.
std::string against_reference(const Build& build, const Playback& run) {
    auto engine = make(build, run.channels, run.sps);
    auto literal = make(build, run.channels, run.sps);
    rztest::RenderReference ref(*literal);
    if (!engine->prepare_render(&run.prep) || !ref.prepare(&run.prep)) return "preparation";
    int k = 0;
    int64_t sounding = 0;
    for (int at = 0; at < run.frames; k++) {
        const int n = std::min(run.buffers[static_cast<size_t>(k) % run.buffers.size()], run.frames - at);
        std::vector<int16_t> a(static_cast<size_t>(n * run.channels), 0x1111), c(a);
        const bool ra = engine->render(a.data(), n * run.channels * 2);
        const bool rc = ref.render(c.data(), n * run.channels * 2);
        const std::string where = "buffer " + std::to_string(k) + " at frame " + std::to_string(at) + ": ";
        if (ra != rc) return where + "one ended";
        for (int16_t v : a)
            sounding += v != 0;
        const std::string d = rztest::sample_difference(a, c, run.channels);
        if (!d.empty()) return where + d;
        if (engine->get_now_sample() != ref.get_now_sample())
            return where + "position " + std::to_string(engine->get_now_sample()) + " against " +
                   std::to_string(ref.get_now_sample());
        if (engine->is_render_end() != ref.is_render_end()) return where + "end";
        at += n;
        if (run.between) run.between(k, at, *engine, *literal, ref);
    }
    if (!run.silent && sounding < run.frames / 4) return "hardly a sound: " + std::to_string(sounding);
    return "";
}

Playback looping(int frames, std::vector<int> buffers) {
    Playback r;
    r.frames = frames;
    r.buffers = std::move(buffers);
    r.prep.flags = rznaRENDER_FLAG_LOOP;
    return r;
}

} // namespace

TEST(ServiceLoop, EveryPassSoundsAsTheEventsBeforeTheRepeatPointReplayedWould) {
    // The rich song is 17640 frames with its loop back at 8820: 90000 frames are ten passes.
    const std::vector<int> big = {4410}, small = {1, 3, 700, 16, 15, 17, 2, 5000}, one = {1};
    struct Row {
        const char* name;
        Playback run;
        Build build;
    };
    std::vector<Row> rows;
    auto add = [&](const char* name, Playback run, Build build = rich) {
        rows.push_back({name, std::move(run), build});
    };
    add("blocks", looping(90000, big));
    add("buffers of every size", looping(90000, small));
    add("frame by frame", looping(40000, one));
    {
        Playback r = looping(90000, small);
        r.channels = 1;
        r.sps = 22050;
        add("mono at 22050", r);
    }
    {
        Playback r = looping(90000, big);
        r.sps = 48000;
        add("stereo at 48000", r);
    }
    {
        Playback r = looping(60000, small);
        r.channels = 1;
        r.sps = 11025;
        add("mono at 11025", r);
    }
    add("repeat at 0", looping(90000, small), [](rznaService& s) {
        rich(s);
        s.master->set_repeat_meas(0);
    });
    add("repeat at the last measure", looping(90000, small), [](rznaService& s) {
        rich(s);
        s.master->set_repeat_meas(3);
    });
    {
        Playback r = looping(90000, small);
        r.prep.repeat_meas = 1;
        r.prep.end_meas = 3;
        add("the preparation's repeat and end", r);
    }
    {
        Playback r = looping(60000, small);
        r.prep.repeat_meas = 2;
        r.prep.end_meas = 2;
        add("repeat at the end: back to the start", r);
    }
    {
        Playback r = looping(90000, small);
        r.prep.fade_in_seconds = 0.3f;
        add("a fade-in longer than a pass", r);
    }
    {
        Playback r = looping(90000, small);
        r.between = [](int k, int, rznaService& e, rznaService&, rztest::RenderReference& ref) {
            if (k == 9) {
                e.start_fade(-1, 0.5f);
                ref.start_fade(-1, 0.5f);
            }
        };
        add("a fade-out through several passes", r);
    }
    {
        Playback r = looping(90000, small);
        r.prep.start_meas = 3;
        add("starting after the repeat point", r);
    }
    {
        Playback r = looping(90000, small);
        r.prep.start_meas = 1;
        add("starting before the repeat point", r);
    }
    {
        Playback r = looping(90000, small);
        r.prep.start_sample = 9000;
        add("starting just after the repeat point", r);
    }
    {
        Playback r = looping(90000, small);
        r.prep.flags |= rznaRENDER_FLAG_UNIT_MUTE;
        r.between = [](int k, int, rznaService& e, rznaService& l, rztest::RenderReference&) {
            if (k % 5 == 2) {
                e.unit_solo(k % 6);
                l.unit_solo(k % 6);
            }
        };
        add("units muted and played by turns", r);
    }
    {
        Playback r = looping(90000, small);
        r.between = [](int k, int, rznaService& e, rznaService&, rztest::RenderReference& ref) {
            if (k % 4 == 3) {
                e.set_loop(k % 8 == 3);
                ref.set_loop(k % 8 == 3);
            }
        };
        add("the loop switched off and on", r);
    }
    add("one frame looped after many events", looping(6000, small),
        [](rznaService& s) { one_frame_loop(s, 3000); });
    add("one frame looped, frame by frame", looping(3000, one),
        [](rznaService& s) { one_frame_loop(s, 800); });
    Playback silent = looping(60000, small);
    silent.silent = true;
    add("a song without voices", silent, [](rznaService& s) {
        master(s);
        for (int u = 0; u < 2; u++)
            EXPECT_TRUE(s.unit_add());
        ev(s, 100, 0, rznaEVENTKIND_KEY, 0x5000);
        ev(s, 900, 0, rznaEVENTKIND_ON, 400);
        ev(s, 950, 1, rznaEVENTKIND_PORTAMENT, 100);
        ev(s, 959, 1, rznaEVENTKIND_KEY, 0x5000);
    });
    add("a generated song", looping(200000, small), [](rznaService& s) {
        rztest::SongOptions o;
        o.seed = 5;
        o.units = 8;
        o.measures = 3;
        o.delays = 2;
        o.overdrives = 1;
        EXPECT_TRUE(rztest::generate_song_into(s, o));
        s.master->set_repeat_meas(1);
    });
    for (const Row& row : rows)
        EXPECT_EQ(against_reference(row.build, row.run), "") << row.name;
}

TEST(ServiceLoop, GeneratedSongsLoopAsTheReplayDoes) {
    // Songs of every shape at a fast tempo, looped many times from random repeat points and
    // starts, in random buffers; what changes between buffers changes in both.
    for (uint64_t seed = 1; seed <= 16; seed++) {
        rztest::SongRng r(seed * 104729);
        rztest::SongOptions o;
        o.seed = seed;
        o.units = r.range(1, 10);
        o.measures = r.range(1, 4);
        o.delays = r.range(0, 4);
        o.overdrives = r.range(0, 2);
        o.grid = r.chance(50) ? 120 : 60;
        o.tempo = static_cast<float>(r.range(300, 900));
        o.beat_num = r.range(1, 4);
        const int repeat = r.range(0, o.measures);
        const Build build = [o, repeat](rznaService& s) {
            EXPECT_TRUE(rztest::generate_song_into(s, o));
            s.master->set_repeat_meas(repeat);
        };
        Playback run = looping(150000, {r.range(1, 40), r.range(1, 9000), r.range(1, 300)});
        if (seed % 4 == 1) {
            run.channels = 1;
            run.sps = 22050;
        }
        if (r.chance(40)) run.prep.start_meas = r.range(0, o.measures);
        if (r.chance(30)) run.prep.fade_in_seconds = 0.1f * static_cast<float>(r.range(1, 10));
        if (r.chance(30)) run.prep.flags |= rznaRENDER_FLAG_UNIT_MUTE;
        run.between = [seed](int k, int, rznaService& e, rznaService& l, rztest::RenderReference&) {
            if ((k + static_cast<int>(seed)) % 7 == 0) {
                const int solo = (k / 7) % (e.unit_num() + 1);
                e.unit_solo(solo);
                l.unit_solo(solo);
            }
        };
        run.silent = true; // a song may happen to be quiet where it loops
        EXPECT_EQ(against_reference(build, run), "") << "seed " << seed;
    }
}

TEST(ServiceLoop, APassCostsNoEventBeforeTheRepeatPoint) {
    // The events before the repeat point are applied once, when the playback first comes back;
    // each later pass costs only the events inside the loop.
    struct Row {
        const char* name;
        int events;
        int frames;
        std::vector<int> buffers;
    } rows[] = {
        {"one frame looped, blocks", 4000, 5000, {4096}},
        {"one frame looped, frame by frame", 4000, 3000, {1}},
        {"one frame looped, buffers of every size", 2000, 5000, {1, 3, 700, 16, 15, 17}},
    };
    for (const Row& r : rows) {
        auto s = make([&](rznaService& song) { one_frame_loop(song, r.events); }, 2, 44100);
        rznaRenderPreparation p;
        p.flags = rznaRENDER_FLAG_LOOP;
        // Twice: a new preparation takes the state at its own first way back.
        for (int playback = 0; playback < 2; playback++) {
            ASSERT_TRUE(s->prepare_render(&p));
            std::vector<int16_t> out(4096 * 2);
            int k = 0;
            for (int at = 0; at < r.frames; k++) {
                const int n = std::min(r.buffers[static_cast<size_t>(k) % r.buffers.size()], r.frames - at);
                ASSERT_TRUE(s->render(out.data(), n * 4));
                at += n;
            }
            // The first pass applies all of them, the way back once more, and every pass after
            // it nothing but the events on the loop's own frame (none: they come before it).
            EXPECT_LE(s->get_events_applied(), 2 * (r.events + 16)) << r.name << " playback " << playback;
        }
    }
    // A loop of 300 frames after many events: a block's worth each pass.
    auto s = make([](rznaService& song) { one_frame_loop(song, 19000, 300); }, 2, 44100);
    rznaRenderPreparation p;
    p.flags = rznaRENDER_FLAG_LOOP;
    ASSERT_TRUE(s->prepare_render(&p));
    std::vector<int16_t> out(44100 * 2);
    ASSERT_TRUE(s->render(out.data(), 44100 * 4));
    EXPECT_LE(s->get_events_applied(), 2 * (19000 + 16));
}

TEST(ServiceLoop, WhatChangesBetweenPassesIsHeardAtTheNextPass) {
    // Edits, units and voices changed between buffers: the next way back applies the events
    // as they stand then, as the replay did, and never a voice that is gone.
    struct Row {
        const char* name;
        std::function<void(rznaService&)> change;
    } rows[] = {
        {"an event added before the repeat point",
         [](rznaService& s) { ev(s, 500, 0, rznaEVENTKIND_VOLUME, 30); }},
        {"events before the repeat point deleted",
         [](rznaService& s) { s.evelist->delete_range(0, 959, 2); }},
        {"a unit added, with events",
         [](rznaService& s) {
             EXPECT_TRUE(s.unit_add());
             ev(s, 200, 6, rznaEVENTKIND_ON, 1000);
         }},
        {"the last unit removed",
         [](rznaService& s) {
             EXPECT_TRUE(s.unit_remove(5));
             s.evelist->unit_removed(5);
         }},
        {"a voice removed", [](rznaService& s) { EXPECT_TRUE(s.woice_remove(2)); }},
        {"voices reordered", [](rznaService& s) { EXPECT_TRUE(s.woice_move(0, 2)); }},
    };
    for (const auto& row : rows) {
        Playback r = looping(90000, {1, 3, 700, 16, 15, 17, 2, 5000});
        bool changed = false;
        r.between = [&](int, int rendered, rznaService& e, rznaService& l, rztest::RenderReference&) {
            // After the first way back (at frame 17640) and before the next (26460).
            if (!changed && rendered > 17640 + 20) {
                changed = true;
                row.change(e);
                row.change(l);
            }
        };
        EXPECT_EQ(against_reference(rich, r), "") << row.name;
        EXPECT_TRUE(changed);
    }
}

TEST(ServiceLoop, APassAfterTheQualityChangedTakesTheEventsAtTheNewQuality) {
    // Pan by volume to the far right: in stereo the left is silent, in mono both halves sound.
    // A playback switched to mono between passes must come back as a mono playback does.
    const Build build = [](rznaService& s) {
        master(s);
        woices(s);
        EXPECT_TRUE(s.unit_add());
        ev(s, 0, 0, rznaEVENTKIND_PAN_VOLUME, 128);
        ev(s, 0, 0, rznaEVENTKIND_PAN_TIME, 100);
        ev(s, 960, 0, rznaEVENTKIND_ON, 2000);
    };
    const int end = 17640, back = 8820;
    auto engine = make(build, 2, 44100);
    rznaRenderPreparation p;
    p.flags = rznaRENDER_FLAG_LOOP;
    ASSERT_TRUE(engine->prepare_render(&p));
    std::vector<int16_t> stereo(static_cast<size_t>(end + 100) * 2);
    ASSERT_TRUE(engine->render(stereo.data(), (end + 100) * 4));
    ASSERT_EQ(engine->get_now_sample(), back + 100);
    ASSERT_TRUE(engine->set_quality(1, 44100));
    // Up to the next way back, then a part of the pass after it.
    const int to_end = end - (back + 100), after = 3000;
    std::vector<int16_t> mono(static_cast<size_t>(to_end + after));
    ASSERT_TRUE(engine->render(mono.data(), (to_end + after) * 2));

    auto fresh = make(build, 1, 44100);
    ASSERT_TRUE(fresh->prepare_render(&p));
    std::vector<int16_t> want(static_cast<size_t>(end + after));
    ASSERT_TRUE(fresh->render(want.data(), (end + after) * 2));
    const std::vector<int16_t> got_pass(mono.begin() + to_end, mono.end());
    const std::vector<int16_t> want_pass(want.begin() + end, want.end());
    EXPECT_NE(want_pass[1000], 0);
    EXPECT_EQ(rztest::sample_difference(got_pass, want_pass, 1), "");
}

TEST(ServiceLoop, EachPreparationComesBackByItsOwnEvents) {
    // A second playback of the same song and service that comes back to the same repeat clock
    // but ends elsewhere (a held note's release is cut at the end), or with another tempo,
    // takes what it comes back to from its own first way back, not the last playback's.
    struct Row {
        const char* name;
        int end_first, end_second;
        float tempo_second;
    } rows[] = {
        {"another end", 4, 3, 600.0f},
        {"the same end", 4, 4, 600.0f},
        {"another tempo", 4, 4, 450.0f},
    };
    const Build build = [](rznaService& s) {
        rich(s);
        // A release longer than the loop's last measure: the end cuts it.
        // Smoothed: the last frames of its life fade, so where the end cuts it is heard.
        PcmVoice long_release = voice(rztest::constant_frames(1000, 7000), k_flag_loop | k_flag_smooth);
        long_release.envelope = {{0, 128}};
        long_release.release_x = 40000;
        EXPECT_TRUE(rztest::add_pcm_woice(s, {long_release}));
        EXPECT_TRUE(s.unit_add());
        ev(s, 0, 6, rznaEVENTKIND_VOICE_NO, 3);
        ev(s, 900, 6, rznaEVENTKIND_ON, 100);
    };
    for (const Row& row : rows) {
        auto engine = make(build, 2, 44100);
        auto literal = make(build, 2, 44100);
        rztest::RenderReference ref(*literal);
        std::string failure;
        for (int playback = 0; playback < 2 && failure.empty(); playback++) {
            rznaRenderPreparation p;
            p.flags = rznaRENDER_FLAG_LOOP;
            p.end_meas = playback == 0 ? row.end_first : row.end_second;
            if (playback == 1 && row.tempo_second != 600.0f) {
                for (rznaService* s : {engine.get(), literal.get()}) {
                    s->master->set_beat(1, row.tempo_second, 480);
                    EXPECT_EQ(s->tones_ready(), rznaOK);
                }
            }
            ASSERT_TRUE(engine->prepare_render(&p));
            ASSERT_TRUE(ref.prepare(&p));
            for (int k = 0; k < 20 && failure.empty(); k++) {
                std::vector<int16_t> a(4000 * 2), c(4000 * 2);
                engine->render(a.data(), 4000 * 4);
                ref.render(c.data(), 4000 * 4);
                const std::string d = rztest::sample_difference(a, c, 2);
                if (!d.empty())
                    failure =
                        "playback " + std::to_string(playback) + " buffer " + std::to_string(k) + ": " + d;
            }
        }
        EXPECT_EQ(failure, "") << row.name;
    }
}
