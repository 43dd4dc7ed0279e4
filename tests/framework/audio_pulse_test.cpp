// Real sound: the stream played through RtAudio's PulseAudio API into a null sink of a server of
// the test's own, recorded from the sink's monitor with parec and compared with what the player
// gives offline. Skipped where PulseAudio or parec is missing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio_tap.h"
#include "engine/render_preparation.h"
#include "engine/service.h"
#include "framework/platform/audio/audio_device.h"
#include "framework/platform/audio/audio_rtaudio.h"
#include "framework/sound/player.h"
#include "memstream.h"
#include "preview_woices.h"
#include "pulse_sink.h"
#include "scoped_env.h"
#include "song_generator.h"
#include "temp_dir.h"

namespace {

size_t first_sound(const std::vector<int16_t>& v) {
    for (size_t i = 0; i < v.size(); i++)
        if (v[i]) return i & ~size_t{1};
    return v.size();
}

size_t last_sound(const std::vector<int16_t>& v) {
    for (size_t i = v.size(); i > 0; i--)
        if (v[i - 1]) return (i + 1) & ~size_t{1};
    return 0;
}

// The server and the recorder are not the system under test, and on a loaded machine either may
// drop or delay a few milliseconds without telling: a run that does not match is played again,
// up to this many times. A fault of our own differs every time.
constexpr int k_attempts = 3;

// A sound server that waits too long for a stream plays silence meanwhile (not always
// recorded) and drops what then comes too late to be played: the recording goes on from a later
// point of the sound, after a run of silent frames or none. Such a gap is the server's: our side
// counts its own underruns, which the run taken must have none of, and the null device's tests
// compare every sample. Any other difference (a wrong sample, a repeat, a step back, a gap that skips
// more than this or lands mid-frame) is a fault. A run with more than a few gaps is played again.
constexpr size_t k_gap_skip_limit = 44100; // samples: half a second of stereo
constexpr int k_gaps_per_run = 4;
constexpr size_t k_resume_match = 256; // samples that must match where the sound resumes

bool same_run(const std::vector<int16_t>& got, size_t g, const std::vector<int16_t>& want, size_t w,
              size_t n) {
    return std::equal(got.begin() + static_cast<ptrdiff_t>(g), got.begin() + static_cast<ptrdiff_t>(g + n),
                      want.begin() + static_cast<ptrdiff_t>(w));
}

// Empty when the recording holds the sound of want sample for sample, but for the server's gaps,
// then silence; else where it differs. gaps counts the server's gaps seen.
std::string compare_heard(const std::vector<int16_t>& got, const std::vector<int16_t>& want, int* gaps) {
    *gaps = 0;
    const size_t g0 = first_sound(got), w0 = first_sound(want), w1 = last_sound(want);
    if (w0 >= w1) return "nothing to hear";
    size_t g = g0, w = w0;
    while (w < w1) {
        if (g >= got.size()) return "the recording does not hold the whole sound";
        if (got[g] == want[w]) {
            g++, w++;
            continue;
        }
        const std::string differs =
            "first difference at sample " + std::to_string(w - w0) + " of " + std::to_string(w1 - w0);
        // A gap starts on a frame boundary.
        if ((g - g0) % 2 || (w - w0) % 2) return differs;
        size_t resume = g;
        while (resume + 1 < got.size() && !got[resume] && !got[resume + 1])
            resume += 2;
        const size_t n = std::min(k_resume_match, w1 - w);
        if (resume + n > got.size()) return differs + " (silence to the end)";
        size_t to = w;
        while (to <= w + k_gap_skip_limit && to + n <= w1 && !same_run(got, resume, want, to, n))
            to += 2;
        if (to > w + k_gap_skip_limit || to + n > w1 || (resume == g && to == w) || ++*gaps > k_gaps_per_run)
            return differs;
        g = resume, w = to;
    }
    for (size_t i = g; i < got.size(); i++)
        if (got[i]) return "sound after the end, at sample " + std::to_string(i);
    return "";
}

VoiceOrder pulse_note(const rznaWoice* w) {
    VoiceOrder o = VoiceOrder();
    o.woice = w;
    o.frequency = 1.0f;
    o.pan = o.pan_time = -1;
    o.velocities[0] = o.velocities[1] = 128;
    return o;
}

// Runs play (which starts the player and what it plays, and waits for it) while the sink is
// recorded, until a run that never ran dry on our side has a recording that matches want, or
// k_attempts runs did not; every run ends its stream cleanly. Empty when a run matched, else how
// the last differed.
template <typename Play> std::string heard_as(const std::vector<int16_t>& want, Play play) {
    std::string mismatch;
    for (int attempt = 0; attempt < k_attempts; attempt++) {
        rztest::TempDir dir;
        rztest::PulseRecorder rec;
        if (!rec.start((dir / "rec.raw").string())) return "parec did not start";
        if (!rec.wait_flowing()) return "the server's monitor delivers nothing";
        rezonawinPlayer player;
        if (!play(player)) return "the player did not play";
        EXPECT_TRUE(player.stop_and_wait(0.1f, 30, 3.0f));
        rzpAudioCounters c;
        EXPECT_TRUE(player.get_stream_counters(&c));
        char stream_error[256];
        player.get_stream_error(stream_error, sizeof stream_error);
        EXPECT_STREQ(stream_error, "");
        // What the sink played last reaches the recording through parec's own buffers: a third
        // of a second more of the monitor holds it, however late parec comes to it.
        EXPECT_TRUE(rec.wait_frames(rec.frames() + 44100 / 3, 10000));
        const std::vector<int16_t> got = rec.stop();
        // A busy machine can keep the stream thread from its next buffer for longer than the
        // queue lasts (or the server from its client): the device then plays silence, and counts
        // it. Such a run is played again, as one with the server's gaps is; a stream that runs
        // dry every time is a fault.
        if (c.device_underruns || c.underrun_frames) {
            mismatch = "the stream ran dry: " + std::to_string(c.underrun_frames) + " frames of silence, " +
                       std::to_string(c.device_underruns) + " times told by the device";
            std::printf("%s\n", mismatch.c_str());
            continue;
        }
        int gaps = 0;
        mismatch = compare_heard(got, want, &gaps);
        if (gaps) std::printf("the sound server left %d gap%s in the recording\n", gaps, gaps > 1 ? "s" : "");
        if (mismatch.empty()) break;
    }
    return mismatch;
}

TEST(PulseAudioOutput, PlaysExactlyWhatThePlayerGivesOffline) {
    // The stream's own threads are checked under ThreadSanitizer on the null device.
    rztest::PulseServer server;
    if (!server.skip_reason().empty()) GTEST_SKIP() << server.skip_reason();
    char error[256];
    std::unique_ptr<rzpAudioDevice> probe(rzp_audio_open_rtaudio("pulse", error, sizeof error));
    if (!probe) GTEST_SKIP() << "no PulseAudio server: " << error;
    EXPECT_STREQ(probe->get_name(), "pulse");

    for (int sps : {44100, 11025}) {
        SCOPED_TRACE(testing::Message() << sps << " Hz");
        rznaService service(RZ_MEM_CALLBACKS);
        ASSERT_EQ(service.init(), rznaOK);
        // 0.4 s of a pattern that is never silent for long.
        auto w = rztest::make_preview_woice({{rztest::pattern_frames(17640, 9)}}, sps);
        ASSERT_TRUE(w);
        const VoiceOrder n = pulse_note(w.get());

        // Offline: the same order from the first buffer on.
        rezonawinPlayer offline;
        ASSERT_TRUE(offline.init(&service, 4, 4, probe.get()));
        ASSERT_TRUE(offline.set_mixer_quality(2, sps));
        offline.order_new(&n);
        std::vector<int16_t> want(static_cast<size_t>(sps) * 2);
        int written = 0;
        const int bytes = static_cast<int>(want.size() * 2);
        offline.fill(want.data(), &written, &bytes);
        // The sink runs at 44100 Hz: a slower stream has every frame repeated.
        const int repeat = 44100 / sps;
        std::vector<int16_t> heard_rate;
        for (size_t f = 0; f + 1 < want.size(); f += 2)
            for (int r = 0; r < repeat; r++) {
                heard_rate.push_back(want[f]);
                heard_rate.push_back(want[f + 1]);
            }
        want.swap(heard_rate);

        const std::string mismatch = heard_as(want, [&](rezonawinPlayer& player) {
            if (!player.init(&service, 4, 4, probe.get()) || !player.start_stream(2, sps, 0.1f)) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            if (player.order_new(&n) == 0) return false;
            // The stop waits for the note to have played out in the buffers the stream made,
            // however late the stream thread came to them.
            return rztest::eventually([&] { return !player.is_woice_sounding(w.get()); }, 10000);
        });
        EXPECT_EQ(mismatch, "") << "in each of " << k_attempts << " runs";
    }
}

// The device, with every open and close the stream makes kept beside the test's own steps, each
// with its time: when the device does not come back, the test says what each try met and when.
class KeptDevice : public rzpAudioDevice {
  public:
    explicit KeptDevice(rzpAudioDevice* device) : device_(device) {}

    const char* get_name() const override { return device_->get_name(); }
    void set_buffer_seconds(float seconds) override { device_->set_buffer_seconds(seconds); }

    rzpAudioVoice* create_voice(int channels, int rate) override {
        const long asked = now_ms();
        rzpAudioVoice* voice = device_->create_voice(channels, rate);
        char error[rzpAudioVoice::k_error_size] = {};
        if (!voice) {
            device_->get_error(error, sizeof error);
            set_error(error);
        }
        mark("open from " + std::to_string(asked) +
             " ms: " + (voice ? "opened" : "refused: " + std::string(error)));
        return voice;
    }

    void destroy_voice(rzpAudioVoice* voice) override {
        const long asked = now_ms();
        device_->destroy_voice(voice);
        mark("close from " + std::to_string(asked) + " ms");
    }

    void mark(const std::string& what) {
        const std::string line = std::to_string(now_ms()) + " ms: " + what + "\n";
        std::lock_guard<std::mutex> hold(lock_);
        story_ += line;
    }

    std::string story() const {
        std::lock_guard<std::mutex> hold(lock_);
        return story_;
    }

  private:
    long now_ms() const {
        return static_cast<long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - from_)
                .count());
    }

    rzpAudioDevice* device_;
    const std::chrono::steady_clock::time_point from_ = std::chrono::steady_clock::now();
    mutable std::mutex lock_;
    std::string story_;
};

// A looping note's woice on a player of the private server's sink, recorded from its monitor.
class PulseLoopingNote : public testing::Test {
  protected:
    void SetUp() override {
        if (!server.skip_reason().empty()) GTEST_SKIP() << server.skip_reason();
        char error[256];
        device.reset(rzp_audio_open_rtaudio("pulse", error, sizeof error));
        ASSERT_TRUE(device) << error;
        kept = std::make_unique<KeptDevice>(device.get());
        ASSERT_TRUE(rec.start((dir / "rec.raw").string()));
        ASSERT_TRUE(rec.wait_flowing()) << "the server's monitor delivers nothing";
        ASSERT_EQ(service.init(), rznaOK);
        w = rztest::make_preview_woice({{rztest::constant_frames(4410, 3000, -3000)}}, 44100);
        ASSERT_TRUE(w);
        note = pulse_note(w.get());
        note.loop = 1;
        ASSERT_TRUE(player.init(&service, 4, 4, kept.get()));
    }

    rztest::PulseServer server;
    std::unique_ptr<rzpAudioDevice> device;
    std::unique_ptr<KeptDevice> kept;
    rztest::TempDir dir;
    rztest::PulseRecorder rec;
    rznaService service{RZ_MEM_CALLBACKS};
    std::unique_ptr<rznaWoice> w;
    VoiceOrder note{};
    // Declared last, so that it ends before the woice and the device it uses.
    rezonawinPlayer player;
};

// A woice a note sounds from is let go through the stream thread on the real device: the
// forget answers, the woice can go at once, and nothing of it reaches the sink after.
TEST_F(PulseLoopingNote, ASoundingWoiceIsLetGoThroughTheStreamThreadAndIsHeardNoMore) {
    for (const float seconds : {0.1f, 0.03f}) {
        SCOPED_TRACE(testing::Message() << seconds << " s buffers");
        ASSERT_TRUE(player.start_stream(2, 44100, seconds));
        const int64_t from = rec.frames();
        ASSERT_NE(player.order_new(&note), 0);
        const auto heard = [&] { return rztest::sounding_frames(rec.samples(from)) > 4410; };
        ASSERT_TRUE(rztest::eventually(heard, 5000)) << "the note reaches the sink";
        EXPECT_TRUE(player.forget_woice(w.get()));
        // What was queued before the forget still plays (two buffers and the server's latency),
        // and parec writes what the sink played some time after: on a busy machine the file is
        // behind the sink by an unknown part of a second. The looping note, let go, falls
        // silent within a second of the sink's time after the forget, and stays so.
        const int64_t forgotten = rec.frames();
        const int64_t quiet_from = forgotten + 44100;
        ASSERT_TRUE(rec.wait_frames(quiet_from + 22050, 10000));
        EXPECT_EQ(rztest::sounding_frames(rec.samples(quiet_from)), 0);
        ASSERT_TRUE(player.stop_and_wait(0.1f, 30, 3.0f));
    }
}

// The server's sink suspended for two seconds, as a desktop suspends one or a server stalls:
// the stream finds its device stopped and opens it again until it plays, the player tells once
// that it stopped and that it came back, and a note played then reaches the sink, without a new
// start.
TEST_F(PulseLoopingNote, ASinkSuspendedForTwoSecondsStopsTheSoundWhichComesBackByItself) {
    ASSERT_TRUE(player.start_stream(2, 44100, 0.03f));
    int64_t from = rec.frames();
    ASSERT_NE(player.order_new(&note), 0);
    ASSERT_TRUE(rztest::eventually([&] { return rztest::sounding_frames(rec.samples(from)) > 4410; }, 5000));

    kept->mark("suspending the sink");
    ASSERT_TRUE(server.suspend_sink(true));
    kept->mark("suspended");
    rezonawinStreamNotice told;
    ASSERT_TRUE(rztest::eventually([&] { return player.take_stream_notice(&told); }, 10000));
    kept->mark("told " + std::to_string(told.kind));
    EXPECT_EQ(told.kind, rezonawinStreamNotice::STOPPED);
    // The pause itself, not a wait for something.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    kept->mark("resuming the sink");
    ASSERT_TRUE(server.suspend_sink(false));
    kept->mark("resumed");
    ASSERT_TRUE(rztest::eventually([&] { return player.take_stream_notice(&told); }, 20000));
    kept->mark("told " + std::to_string(told.kind));
    // Given up after every try: the last voice's reason, the device's last refusal, each open and
    // close beside the test's steps, and the server's own log say why.
    char refused[rzpAudioVoice::k_error_size] = {};
    kept->get_error(refused, sizeof refused);
    EXPECT_EQ(told.kind, rezonawinStreamNotice::BACK)
        << told.reason << "; the device: " << refused << "\nthe server: " << server.state()
        << "\nthe opens and closes:\n"
        << kept->story() << "the server's log:\n"
        << server.log_tail(12000);
    EXPECT_TRUE(player.is_streaming());
    EXPECT_FALSE(player.is_stream_silent());

    from = rec.frames();
    EXPECT_FALSE(player.is_woice_sounding(nullptr)) << "the held note was let go";
    ASSERT_NE(player.order_new(&note), 0);
    EXPECT_TRUE(rztest::eventually([&] { return rztest::sounding_frames(rec.samples(from)) > 4410; }, 5000))
        << "a note played now reaches the sink";
    EXPECT_FALSE(player.take_stream_notice(&told)) << "told once";
    ASSERT_TRUE(player.stop_and_wait(0.1f, 30, 3.0f));
}

// The environment's variables, as pointers to their texts: a change of the environment moves
// its array or one of its entries.
std::vector<const char*> environment_now() {
    std::vector<const char*> out{reinterpret_cast<const char*>(environ)};
    for (char** e = environ; e && *e; e++)
        out.push_back(*e);
    return out;
}

// The server keeps about one stream buffer of sound of its own (20 ms at least): its main
// thread, which carries the frames to the sink, is not real-time, and on a busy machine a
// server that kept only 20 ms played silence between buffers our threads gave it in time. The
// stream asks for it without the environment, which other threads read meanwhile (libpulse,
// fontconfig, the main thread) and which programs started from ours inherit; a latency the user
// set there is the one asked.
TEST(PulseAudioOutput, TheServerHoldsAboutOneStreamBufferOfSound) {
    rztest::PulseServer server;
    if (!server.skip_reason().empty()) GTEST_SKIP() << server.skip_reason();
    struct Case {
        float seconds;
        const char* users; // PULSE_LATENCY_MSEC as the user set it, or null
        int64_t least_usec, most_usec;
    } cases[] = {
        // Half a buffer at least (the server asks for more before it runs low), a buffer and a
        // little at most (the server's own default holds 145 ms here).
        {0.05f, nullptr, 25000, 60000},
        {0.1f, nullptr, 50000, 110000},
        {0.25f, nullptr, 125000, 260000},
        {0.25f, "20", 0, 40000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.seconds << " s buffers, PULSE_LATENCY_MSEC " << (c.users ? c.users : "unset"));
        rztest::ScopedEnv users("PULSE_LATENCY_MSEC", c.users);
        const std::vector<const char*> environment = environment_now();
        char error[256];
        std::unique_ptr<rzpAudioDevice> device(rzp_audio_open_rtaudio("pulse", error, sizeof error));
        ASSERT_TRUE(device) << error;
        rznaService service(RZ_MEM_CALLBACKS);
        ASSERT_EQ(service.init(), rznaOK);
        rezonawinPlayer player;
        ASSERT_TRUE(player.init(&service, 4, 4, device.get()));
        ASSERT_TRUE(player.start_stream(2, 44100, c.seconds));
        int64_t held = -1;
        EXPECT_TRUE(rztest::eventually(
            [&] {
                held = server.stream_buffer_usec();
                return held >= c.least_usec;
            },
            5000))
            << "the server holds " << held << " us, not " << c.least_usec;
        EXPECT_LE(held, c.most_usec);
        EXPECT_TRUE(environment_now() == environment) << "the environment changed as the device opened";
        // The private server's null sink, idle before the stream, starts to play it only when its
        // idle period ends, up to two seconds later here; until then the device takes what the
        // server holds, about one buffer. The stop is asked once two buffers have ended, when the
        // sink plays the stream, so that its bound covers the queue it drains and not that wait.
        rzpAudioCounters counters;
        EXPECT_TRUE(rztest::eventually(
            [&] { return player.get_stream_counters(&counters) && counters.buffers_ended >= 2; }, 10000))
            << "the sink plays the stream";
        ASSERT_TRUE(player.stop_and_wait(0.1f, 30, 3.0f));
        EXPECT_TRUE(environment_now() == environment) << "the environment changed as the device closed";
    }
}

TEST(PulseAudioOutput, PlaysASongAsItsOfflineRender) {
    // The stream's own threads are checked under ThreadSanitizer on the null device.
    rztest::PulseServer server;
    if (!server.skip_reason().empty()) GTEST_SKIP() << server.skip_reason();
    char error[256];
    std::unique_ptr<rzpAudioDevice> device(rzp_audio_open_rtaudio("pulse", error, sizeof error));
    if (!device) GTEST_SKIP() << "no PulseAudio server: " << error;
    rztest::SongOptions options;
    options.seed = 21;
    options.measures = 1;
    options.loop_points = false;
    auto make = [&] {
        auto s = std::make_unique<rznaService>(RZ_MEM_CALLBACKS);
        EXPECT_EQ(s->init_for_edit(500000), rznaOK);
        EXPECT_TRUE(rztest::generate_song_into(*s, options));
        return s;
    };
    rznaRenderPreparation prep;

    // Offline, clamped as the player clamps its output.
    auto offline = make();
    offline->set_quality(2, 44100);
    offline->tones_ready();
    ASSERT_TRUE(offline->prepare_render(&prep));
    std::vector<int16_t> want;
    std::vector<int16_t> buffer(4410 * 2);
    while (!offline->is_render_end()) {
        offline->render(buffer.data(), static_cast<int>(buffer.size() * 2));
        for (int16_t v : buffer)
            want.push_back(v < -32766 ? -32766 : (v > 32766 ? 32766 : v));
    }

    std::unique_ptr<rznaService> song;
    const std::string mismatch = heard_as(want, [&](rezonawinPlayer& player) {
        song = make();
        if (!player.init(song.get(), 4, 4, device.get()) || !player.start_stream(2, 44100, 0.1f) ||
            !player.play(&prep))
            return false;
        // A busy render lock answers as playing: the song has ended once it answers that it
        // is not.
        EXPECT_TRUE(rztest::eventually([&] { return !player.is_playing(); }, 20000)) << "the song ends";
        return true;
    });
    EXPECT_EQ(mismatch, "") << "in each of " << k_attempts << " runs";
}

} // namespace
