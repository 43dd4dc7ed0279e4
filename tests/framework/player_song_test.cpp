// The player with songs: generated songs streamed on the manual null device against their
// offline render (and the preview model on top), the song requests' edge cases, and a soak of
// everything at once on the real-time device.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "audio_tap.h"
#include "engine/master.h"
#include "engine/numeric.h"
#include "engine/pulse_frequency.h"
#include "engine/pulse_pcm.h"
#include "engine/render_preparation.h"
#include "engine/service.h"
#include "framework/sound/listen_preview.h"
#include "framework/platform/audio/audio_null.h"
#include "framework/sound/player.h"
#include "memstream.h"
#include "preview_model.h"
#include "preview_woices.h"
#include "song_generator.h"
#include "temp_dir.h"

namespace {

using rztest::AudioTap;
using rztest::eventually;

constexpr int16_t clamp_out(int32_t v) {
    return static_cast<int16_t>(v < -32766 ? -32766 : (v > 32766 ? 32766 : v));
}

std::unique_ptr<rznaService> song_service(uint64_t seed, int measures) {
    auto s = std::make_unique<rznaService>(RZ_MEM_CALLBACKS);
    if (s->init_for_edit(500000) != rznaOK) return nullptr;
    rztest::SongOptions o;
    o.seed = seed;
    o.measures = measures;
    if (!rztest::generate_song_into(*s, o)) return nullptr;
    return s;
}

// What the stream plays, buffer by buffer: the song's render (raw, as the service gives it),
// or nothing for the buffers before the play and after the end.
struct OfflineSong {
    std::unique_ptr<rznaService> service;
    int channels, sps, frames;
    bool started = false;
    bool ended = false;
    OfflineSong(uint64_t seed, int measures, int ch, int rate, int buffer_frames)
        : service(song_service(seed, measures)), channels(ch), sps(rate), frames(buffer_frames) {
        service->set_quality(ch, rate);
        service->tones_ready();
    }
    void play(const rznaRenderPreparation& p) {
        service->set_quality(channels, sps);
        started = service->prepare_render(&p);
        ended = !started;
    }
    std::vector<int16_t> next() {
        std::vector<int16_t> b(static_cast<size_t>(frames) * channels, 0);
        if (started && !ended) {
            const bool ok = service->render(b.data(), static_cast<int>(b.size() * 2));
            if (!ok || service->is_render_end()) ended = true;
        }
        return b;
    }
};

struct Streamed {
    rzpNullAudioDevice device{true};
    AudioTap tap;
    std::unique_ptr<rznaService> service;
    rezonawinPlayer player;
    int frames = 0;
    int channels = 0;
    uint64_t submitted = 0;
    Streamed(uint64_t seed, int measures, int ch, int sps, float seconds)
        : service(song_service(seed, measures)) {
        tap.attach(device);
        player.init(service.get(), 8, 8, &device);
        EXPECT_TRUE(player.start_stream(ch, sps, seconds));
        frames = rzna_f2i(static_cast<float>(sps) * seconds);
        channels = ch;
        EXPECT_TRUE(device.wait_submits(2, 5000));
        submitted = 2;
    }
    // Plays the oldest queued buffer; the thread fills the next one (submission number
    // submitted + 1), with every request made before this call applied.
    void step() {
        device.step(frames);
        submitted++;
        ASSERT_TRUE(device.wait_submits(submitted, 5000));
    }
    ~Streamed() {
        rztest::Stepper s(device, frames);
        // The stop's own bound is a program's, a few buffer lengths: on a busy machine the stream
        // thread can take longer to end, and the device it plays on goes with this fixture.
        rztest::eventually([&] { return player.stop_and_wait(0.01f, 10, 3.0f); }, 30000);
    }
};

TEST(PlayerSong, StreamsAGeneratedSongAsItsOfflineRenderAfterTwoSilentBuffers) {
    struct Case {
        int sps, channels;
        float seconds;
        uint64_t seed;
        int fade_at; // submission whose buffer starts the fade-out (0: none)
        float fade_seconds;
        bool loop;
        int extra; // buffers stepped past the song's end
        float volume;
        const char* what;
    } cases[] = {
        {44100, 2, 0.1f, 1, 0, 0.0f, false, 3, 1.0f, "to the end"},
        {22050, 1, 0.05f, 2, 9, 0.5f, false, 3, 1.0f, "with a fade-out"},
        {48000, 2, 0.02f, 3, 0, 0.0f, true, 60, 0.8f, "looping"},
        {11025, 2, 0.01f, 4, 40, 0.3f, true, 0, 1.0f, "a fade-out ends a looping song"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rznaRenderPreparation prep;
        prep.flags = c.loop ? uint32_t{rznaRENDER_FLAG_LOOP} : 0u;
        prep.master_volume = c.volume;
        Streamed s(c.seed, 2, c.channels, c.sps, c.seconds);
        OfflineSong off(c.seed, 2, c.channels, c.sps, s.frames);
        std::vector<int16_t> want;
        for (int i = 0; i < 2; i++) {
            const std::vector<int16_t> b = off.next();
            want.insert(want.end(), b.begin(), b.end());
        }
        ASSERT_TRUE(s.player.play(&prep));
        off.play(prep);
        // A looping song without a fade never ends: play its length once more.
        const int limit = c.loop && !c.fade_at
                              ? 2 * static_cast<int>(off.service->get_end_sample() / s.frames) + c.extra
                              : 100000;
        int after_end = 0;
        for (int k = 3; k < limit && after_end <= c.extra; k++) {
            if (k == c.fade_at) {
                ASSERT_TRUE(s.player.fade_out(c.fade_seconds));
                off.service->start_fade(-1, c.fade_seconds);
            }
            s.step();
            const std::vector<int16_t> b = off.next();
            for (int16_t v : b)
                want.push_back(clamp_out(v));
            if (off.ended) after_end++;
        }
        // Two buffers more played; the thread fills the two after them before the position
        // below is read.
        s.device.step(2 * s.frames);
        ASSERT_TRUE(s.device.wait_submits(s.submitted + 2, 5000));
        const std::vector<int16_t> got = s.tap.samples(1);
        ASSERT_EQ(got.size(), want.size());
        size_t diff = 0;
        while (diff < want.size() && got[diff] == want[diff])
            diff++;
        EXPECT_EQ(diff, want.size()) << "first difference at buffer "
                                     << diff / static_cast<size_t>(s.frames * c.channels);
        bool any = false;
        for (size_t i = 2 * static_cast<size_t>(s.frames * c.channels); i < want.size(); i++)
            any = any || want[i] != 0;
        EXPECT_TRUE(any) << "the song sounds";
        if (off.ended) {
            EXPECT_FALSE(s.player.is_playing());
            EXPECT_EQ(s.player.get_position(), 0) << "an ended song is at no position";
        } else {
            EXPECT_TRUE(s.player.is_playing());
            // The last two steps let the thread render two buffers more.
            off.next();
            off.next();
            EXPECT_EQ(s.player.get_position(), off.service->get_now_sample());
        }
    }
}

TEST(PlayerSong, MixesPreviewVoicesOnTopOfTheSongAsTheModelSays) {
    for (int channels : {1, 2}) {
        const int sps = 22050;
        SCOPED_TRACE(testing::Message() << channels << " ch");
        // The woices outlive the stream that reads them.
        rztest::PreviewVoiceDesc loud{rztest::pattern_frames(301, 11, 30000)};
        loud.head = {{0, 0}, {20, 128}};
        loud.release_ms = 30;
        auto a = rztest::make_preview_woice({loud}, sps);
        auto b = rztest::make_preview_woice({rztest::pattern_frames(97, 12)}, sps);
        Streamed s(7, 1, channels, sps, 0.02f);
        OfflineSong off(7, 1, channels, sps, s.frames);
        rznaPulse_Frequency table(RZ_MEM_CALLBACKS);
        ASSERT_TRUE(table.init());
        rztest::PreviewModel model(8, 8, channels, sps, &table);
        std::vector<int16_t> want;
        for (int i = 0; i < 2; i++) {
            std::vector<int16_t> buf = off.next();
            model.mix(buf.data(), static_cast<int>(buf.size()));
            want.insert(want.end(), buf.begin(), buf.end());
        }
        rznaRenderPreparation prep;
        ASSERT_TRUE(s.player.play(&prep));
        off.play(prep);
        std::vector<int32_t> ids;
        for (int k = 3; k < 60; k++) {
            rztest::PreviewModel::Request r;
            r.woice = (k % 2) ? a.get() : b.get();
            r.loop = k % 3 == 0;
            r.pan = (k * 37) % 129;
            r.pan_time = (k * 11) % 129;
            r.vel[0] = r.vel[1] = 128;
            const float tempo = s.service->master->get_tempo();
            if (k % 5 == 3) {
                VoiceOrder n = VoiceOrder();
                n.woice = r.woice;
                n.loop = r.loop;
                n.frequency = r.freq;
                n.pan = r.pan;
                n.velocities[0] = n.velocities[1] = 128;
                n.pan_time = r.pan_time;
                const int32_t id = s.player.order_new(&n);
                ASSERT_EQ(id, model.order_new(r, tempo));
                ids.push_back(id);
            }
            if (k % 7 == 0 && !ids.empty()) {
                ASSERT_EQ(s.player.order_stop(ids.front(), k % 2 == 0),
                          model.order_stop(ids.front(), k % 2 == 0));
                ids.erase(ids.begin());
            }
            if (k % 13 == 0) {
                const int32_t id = ids.empty() ? 1 : ids.back();
                ASSERT_EQ(s.player.order_frequency(id, 1.5f), model.order_freq(id, 1.5f));
            }
            if (k == 40) {
                ASSERT_EQ(s.player.order_volume(0.5f), model.order_volume(0.5f));
            }
            s.step();
            std::vector<int16_t> buf = off.next();
            model.mix(buf.data(), static_cast<int>(buf.size()));
            want.insert(want.end(), buf.begin(), buf.end());
        }
        s.device.step(2 * s.frames);
        const std::vector<int16_t> got = s.tap.samples(1);
        ASSERT_EQ(got.size(), want.size());
        size_t diff = 0;
        while (diff < want.size() && got[diff] == want[diff])
            diff++;
        EXPECT_EQ(diff, want.size()) << "first difference at buffer "
                                     << diff / static_cast<size_t>(s.frames * channels);
    }
}

TEST(PlayerSong, RequestsBeforeTheNextBufferAreAppliedTogether) {
    // A play and at once a fade-out of 0: nothing is rendered, the song is not playing.
    {
        Streamed s(5, 1, 2, 44100, 0.01f);
        rznaRenderPreparation prep;
        ASSERT_TRUE(s.player.play(&prep));
        EXPECT_TRUE(s.player.is_playing());
        ASSERT_TRUE(s.player.fade_out(0.0f));
        s.step();
        // Asked while the thread waits on the device with two buffers queued: once the device
        // is stepped again, the thread fills under the render lock and counts as playing.
        EXPECT_FALSE(s.player.is_playing());
        s.device.step(2 * s.frames);
        for (int16_t v : s.tap.samples(1))
            ASSERT_EQ(v, 0);
    }
    // Two volumes before the next buffer: the later one is heard.
    {
        Streamed s(5, 1, 2, 44100, 0.01f);
        OfflineSong off(5, 1, 2, 44100, s.frames);
        rznaRenderPreparation prep;
        ASSERT_TRUE(s.player.play(&prep));
        ASSERT_TRUE(s.player.set_volume(0.9f));
        ASSERT_TRUE(s.player.set_volume(0.25f));
        off.play(prep);
        off.service->set_master_volume(0.25f);
        std::vector<int16_t> want(2 * static_cast<size_t>(s.frames) * 2, 0);
        for (int k = 0; k < 30; k++) {
            s.step();
            for (int16_t v : off.next())
                want.push_back(clamp_out(v));
        }
        s.device.step(2 * s.frames);
        EXPECT_EQ(s.tap.samples(1), want);
    }
    // Loop and unit mute by themselves; a play is refused without a stream.
    {
        rzpNullAudioDevice device(true);
        rznaService service(RZ_MEM_CALLBACKS);
        service.init();
        rezonawinPlayer p;
        ASSERT_TRUE(p.init(&service, 4, 4, &device));
        rznaRenderPreparation prep;
        EXPECT_FALSE(p.play(&prep)) << "no stream thread would ever end it";
        EXPECT_FALSE(p.is_playing());
        EXPECT_FALSE(p.play(nullptr));
        EXPECT_TRUE(p.set_loop(true));
        EXPECT_TRUE(p.set_unit_mute(true));
        EXPECT_TRUE(p.fade_out(1.0f));
    }
}

// The sampled callback runs on the stream thread between the render and the end-of-song
// check: a play asked there stands for one from the main thread that lands while the last
// buffer renders.
struct PlayAtTheEnd {
    rezonawinPlayer* player;
    rznaRenderPreparation prep;
    std::atomic<int> plays{0};
    static bool callback(void* user, const rznaService* service) {
        auto* self = static_cast<PlayAtTheEnd*>(user);
        if (service->is_render_end() && self->plays == 0) {
            self->plays++;
            self->player->play(&self->prep);
        }
        return true;
    }
};

TEST(PlayerSong, APlayAskedWhileTheLastBufferRendersStartsTheSongAgain) {
    Streamed s(6, 1, 2, 44100, 0.05f);
    PlayAtTheEnd again;
    again.player = &s.player;
    s.service->set_sampled_callback(&PlayAtTheEnd::callback, &again);
    rznaRenderPreparation prep;
    ASSERT_TRUE(s.player.play(&prep));
    for (int k = 0; k < 10000 && again.plays.load() == 0; k++)
        s.step();
    ASSERT_EQ(again.plays.load(), 1);
    s.step();
    s.step();
    EXPECT_TRUE(s.player.is_playing());
    EXPECT_GT(s.player.get_position(), 0) << "the song runs again from its start";
}

TEST(PlayerSong, SongAndPreviewTogetherClipOneStepInsideTheRange) {
    auto w = rztest::make_preview_woice({{rztest::constant_frames(2000, 32700, -32700)}}, 44100);
    Streamed s(5, 1, 2, 44100, 0.01f);
    VoiceOrder n = VoiceOrder();
    n.woice = w.get();
    n.loop = 1;
    n.frequency = 1.0f;
    n.pan = n.pan_time = -1;
    n.velocities[0] = n.velocities[1] = 128;
    rznaRenderPreparation prep;
    ASSERT_TRUE(s.player.play(&prep));
    s.player.order_new(&n);
    for (int k = 0; k < 20; k++)
        s.step();
    s.device.step(s.frames);
    const std::vector<int16_t> got = s.tap.samples(1);
    int lo = 0, hi = 0;
    for (int16_t v : got) {
        lo = std::min<int>(lo, v);
        hi = std::max<int>(hi, v);
    }
    EXPECT_EQ(hi, 32766);
    EXPECT_EQ(lo, -32766);
}

// A held song is the service's own renderer's: the stream takes no song request and renders
// nothing while previews go on mixing; the requests made meanwhile apply once the hold ends.
TEST(PlayerSong, AHeldSongLeavesTheServiceAloneAndItsRequestsPendingWhilePreviewsMix) {
    auto w = rztest::make_preview_woice({{rztest::constant_frames(4000, 9000, 9000)}}, 44100);
    Streamed s(5, 1, 2, 44100, 0.01f);
    ASSERT_TRUE(s.player.hold_song());
    rznaRenderPreparation prep;
    prep.master_volume = 0.75f;
    ASSERT_TRUE(s.player.play(&prep));
    ASSERT_TRUE(s.player.set_volume(0.5f));
    ASSERT_TRUE(s.player.set_loop(false));
    ASSERT_TRUE(s.player.set_unit_mute(true));
    VoiceOrder n = VoiceOrder();
    n.woice = w.get();
    n.loop = 1;
    n.frequency = 1.0f;
    n.pan = n.pan_time = n.velocities[0] = n.velocities[1] = -1;
    ASSERT_NE(s.player.order_new(&n), 0);
    const float volume_before = s.service->get_master_volume();
    const bool loop_before = s.service->is_loop();
    for (int k = 0; k < 6; k++)
        s.step();
    // The stream has taken nothing of the song: it is neither prepared nor changed.
    EXPECT_TRUE(s.service->is_render_end());
    EXPECT_EQ(s.service->get_master_volume(), volume_before);
    EXPECT_EQ(s.service->is_loop(), loop_before);
    EXPECT_FALSE(s.service->is_unit_mute());
    EXPECT_EQ(s.player.get_position(), 0);
    EXPECT_TRUE(s.player.is_playing()) << "the play waits";
    const std::vector<int16_t> held = s.tap.samples(1);
    EXPECT_TRUE(std::any_of(held.begin(), held.end(), [](int16_t v) { return v != 0; })) << "previews mix";

    // The service is the holder's meanwhile: the stream's quality changed and back is no harm.
    ASSERT_TRUE(s.service->set_quality(1, 22050));
    ASSERT_EQ(s.service->tones_ready(), rznaOK);
    ASSERT_TRUE(s.service->set_quality(2, 44100));
    ASSERT_EQ(s.service->tones_ready(), rznaOK);

    s.player.release_song();
    s.step();
    s.step();
    EXPECT_FALSE(s.service->is_render_end()) << "the waiting play started";
    EXPECT_EQ(s.service->get_master_volume(), 0.5f) << "the later volume wins";
    EXPECT_FALSE(s.service->is_loop());
    EXPECT_TRUE(s.service->is_unit_mute());
    EXPECT_GT(s.player.get_position(), 0);
}

// The hold is answered only once the stream thread has left the service: a request it took
// just before is applied before the holder may touch the song. On the real-time device under
// the sanitizers a hold that answered early shows as a race on the service.
TEST(PlayerSong, AHoldWaitsForTheStreamToLeaveTheServiceOnTheRealTimeDevice) {
    rzpNullAudioDevice device(false);
    auto service = song_service(4, 1);
    ASSERT_TRUE(service);
    rezonawinPlayer player;
    ASSERT_TRUE(player.init(service.get(), 4, 4, &device));
    ASSERT_TRUE(player.start_stream(2, 44100, 0.01f));
    rznaRenderPreparation prep;
    prep.flags = rznaRENDER_FLAG_LOOP;
    for (int k = 0; k < 150; k++) {
        if (k % 3 == 0) player.play(&prep);
        player.set_volume(static_cast<float>(k % 10) / 10.0f);
        player.set_loop(k % 2 == 0);
        std::this_thread::sleep_for(std::chrono::microseconds(100 * (k % 7)));
        ASSERT_TRUE(player.hold_song());
        const float v = static_cast<float>(k % 4) / 4.0f;
        service->set_master_volume(v);
        service->set_loop(k % 5 == 0);
        service->set_quality(k % 2 ? 1 : 2, 44100);
        ASSERT_TRUE(service->prepare_render(nullptr));
        int16_t frames[64];
        service->render(frames, static_cast<int>(sizeof frames));
        EXPECT_EQ(service->get_master_volume(), v) << "nothing changed the song under the holder";
        service->set_quality(2, 44100);
        player.release_song();
    }
    EXPECT_TRUE(player.stop_and_wait(0.1f, 30, 3.0f));
}

// Everything at once on the real-time device: reloads of a sounding preview, orders, forgets,
// plays, fades and restarts, for a while. Run under the sanitizers it shows any data race or
// use of freed memory; here it checks that nothing hangs and the stream keeps playing.
TEST(PlayerSong, SurvivesEverythingHammeredAtOnceOnTheRealTimeDevice) {
    auto w = rztest::make_preview_woice({{rztest::pattern_frames(500, 1)}, {rztest::pattern_frames(300, 2)}},
                                        44100);
    rzpNullAudioDevice device(false);
    auto service = song_service(3, 2);
    ASSERT_TRUE(service);
    rezonawinPlayer player;
    ASSERT_TRUE(player.init(service.get(), 16, 16, &device));
    rezonawinWoice preview;
    ASSERT_TRUE(preview.init(&player));
    preview.set_output_sps(44100);
    rztest::TempDir dir;
    std::vector<std::u16string> files;
    {
        rznaPulse_PCM pcm(RZ_MEM_CALLBACKS);
        ASSERT_EQ(pcm.create(2, 44100, 16, 3000), rznaOK);
        std::memset(pcm.get_buffer_writable(), 0x11, 12000);
        rztest::MemStream m;
        ASSERT_TRUE(pcm.write_wav(&m, nullptr));
        for (const char* name : {"a.wav", "b.wav"}) {
            std::ofstream f(dir / name, std::ios::binary);
            f.write(reinterpret_cast<const char*>(m.bytes.data()),
                    static_cast<std::streamsize>(m.bytes.size()));
            const std::string p = (dir / name).string();
            files.emplace_back(p.begin(), p.end());
        }
    }
    ASSERT_TRUE(player.start_stream(2, 44100, 0.01f));
    rztest::SongRng r(99);
    std::vector<int32_t> ids;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    int restarts = 0;
    while (std::chrono::steady_clock::now() < until) {
        switch (r.range(0, 11)) {
        case 0: {
            rznaRenderPreparation prep;
            prep.flags = r.chance(50) ? uint32_t{rznaRENDER_FLAG_LOOP} : 0u;
            prep.start_ratio = r.unit();
            player.play(&prep);
            break;
        }
        case 1:
            player.fade_out(r.chance(30) ? 0.0f : 0.05f);
            break;
        case 2:
            player.set_volume(r.unit());
            break;
        case 3:
            player.set_loop(r.chance(50));
            break;
        case 4:
            preview.play_file(files[static_cast<size_t>(r.range(0, 1))].c_str(), r.chance(50),
                              r.range(-0x800, 0x800), nullptr);
            break;
        case 5:
            preview.stop(r.chance(50));
            break;
        case 6: {
            VoiceOrder n = VoiceOrder();
            n.woice = w.get();
            n.loop = r.chance(50) ? 1 : 0;
            n.frequency = 0.5f + r.unit();
            n.pan = n.pan_time = n.velocities[0] = n.velocities[1] = -1;
            const int32_t id = player.order_new(&n);
            if (id) ids.push_back(id);
            break;
        }
        case 7:
            if (!ids.empty())
                player.order_stop(ids[static_cast<size_t>(r.range(0, static_cast<int>(ids.size()) - 1))],
                                  r.chance(50));
            break;
        case 8:
            player.order_stop_all();
            break;
        case 9:
            EXPECT_TRUE(player.forget_woice(r.chance(50) ? w.get() : nullptr));
            break;
        case 10:
            player.is_playing();
            player.get_position();
            break;
        case 11:
            if (r.chance(10)) {
                ASSERT_TRUE(player.stop_and_wait(0.01f, 10, 3.0f));
                ASSERT_TRUE(player.start_stream(2, r.chance(50) ? 44100 : 22050, 0.01f));
                restarts++;
            }
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(r.range(0, 2000)));
    }
    ASSERT_TRUE(player.is_streaming());
    const uint64_t ended = device.get_counters().buffers_ended;
    EXPECT_TRUE(device.wait_buffers_ended(ended + 3, 5000)) << "still streaming";
    EXPECT_TRUE(player.stop_and_wait(0.1f, 30, 3.0f));
    char error[256];
    player.get_stream_error(error, sizeof error);
    EXPECT_STREQ(error, "");
    const rzpAudioCounters c = device.get_counters();
    EXPECT_EQ(c.resubmits_while_queued, 0u);
    EXPECT_LE(c.most_queued, 2);
    preview.release();
}

} // namespace
