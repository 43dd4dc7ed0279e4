// The WAV build against the renders it must equal: the built rzrender's file byte for byte for
// the same song and options, a song rendered a frame at a time where rzrender cannot (units
// mute, a loop without a play time), the demo song built from the menu and then played on the
// device as its offline render, and a build while the stream runs, previews sound from a held
// MIDI key and requests wait: the song is the worker's alone until it is joined.
#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>

#include "build_fixture.h"
#include "built_paths.h"
#include "child_process.h"
#include "composer/project.h"
#include "composer/ui/player_panel.h"
#include "engine/numeric.h"
#include "engine/render_preparation.h"
#include "engine/unit.h"
#include "framework/base/file2.h"
#include "framework/platform/audio/audio_rtaudio.h"
#include "framework/platform/qt/app_window.h"
#include "framework/platform/midi/midi_fake.h"
#include "framework/sound/player.h"
#include "framework/ui/device_config.h"
#include "framework/ui/midi_in.h"
#include "pulse_sink.h"
#include "qt_pump.h"
#include "tests/framework/audio_tap.h"
#include "song_stopped.h"

namespace {

namespace fs = std::filesystem;
using rztest::BuildChoice;
using rztest::ComposerRun;
using rztest::pump_until;

void set_panel_loop(bool on) {
    if (((if_Player_GetFlags() & if_Player_flag_loop) != 0) == on) return;
    float x = 0, y = 0;
    if_Player_GetPosition(&x, &y);
    ASSERT_TRUE(if_Player_ClickOption(x + 20, y + 20));
}

// The built rzrender over the song with the options, into a file.
std::vector<uint8_t> rzrender_file(const fs::path& song, const fs::path& out,
                                   const std::vector<std::string>& options) {
    std::vector<std::string> args = {song.string(), "-o", out.string()};
    args.insert(args.end(), options.begin(), options.end());
    rztest::ChildProcess p;
    EXPECT_TRUE(p.start(RZRENDER_EXE, args));
    EXPECT_TRUE(p.wait_for_finished(120000));
    EXPECT_EQ(p.exit_code(), 0);
    return rztest::read_bytes(out);
}

// The build as its design has it: a fresh service at the quality, the switches set, one frame a
// render call, the fade-out started before the frame T - F.
std::vector<int16_t> frame_by_frame(const std::vector<uint8_t>& song, const BuildChoice& c, float play,
                                    float fade, float volume, bool loop, int muted_unit) {
    rznaService s(RZ_MEM_CALLBACKS);
    EXPECT_EQ(s.init(), rznaOK);
    rztest::MemStream st(song);
    EXPECT_EQ(s.read_project(&st), rznaOK);
    EXPECT_TRUE(s.set_quality(c.channels, c.sps));
    EXPECT_EQ(s.tones_ready(), rznaOK);
    if (muted_unit >= 0) s.unit_get_writable(muted_unit)->set_played(false);
    s.set_unit_mute(c.units_mute);
    s.set_master_volume(volume);
    s.set_loop(loop);
    EXPECT_TRUE(s.prepare_render(nullptr));
    const rznaMaster& m = *s.master;
    const int64_t f = rzna_f2i(static_cast<float>(c.sps) * fade);
    const int64_t t =
        (c.scope == 1 ? rzna_f2i(static_cast<float>(c.sps) * play)
                      : calc_sample_num(m.get_play_meas(), m.get_beat_num(), c.sps, m.get_tempo())) +
        f;
    std::vector<int16_t> out;
    int16_t frame[2];
    for (int64_t i = 0; i < t; i++) {
        if (i == t - f) s.start_fade(-1, fade);
        s.render(frame, c.channels * 2);
        out.insert(out.end(), frame, frame + c.channels);
    }
    return out;
}

// Injects MIDI from a thread of its own, as a keyboard's thread does, until stopped or its notes
// are played: a bounded run, so that a main thread slower than the keys (a sanitizer build on a
// loaded machine) still reaches the build's end behind them. Its taps are shorter than a stream
// buffer and may start and end in one mix, silent, so the run ends on a key held until the
// keyboard is finished.
struct Keyboard {
    explicit Keyboard(rzpMidiFake* f) : fake(f) {}
    static constexpr int k_notes = 200;
    static constexpr uint8_t k_last = 74;
    rzpMidiFake* fake;
    std::atomic<bool> stop{false};
    std::thread t;
    void hold(uint8_t note, uint8_t velocity) {
        const uint8_t on[3] = {0x90, note, velocity};
        std::thread k([&] { fake->inject("Keyboard 24:0", on, 3); });
        k.join();
    }
    void release(uint8_t note) {
        const uint8_t off[3] = {0x80, note, 0};
        std::thread k([&] { fake->inject("Keyboard 24:0", off, 3); });
        k.join();
    }
    void play_on() {
        t = std::thread([this] {
            for (int i = 0; i < k_notes && !stop.load(); i++) {
                const uint8_t note = static_cast<uint8_t>(62 + i % 12);
                const uint8_t on[3] = {0x90, note, 90};
                const uint8_t off[3] = {0x80, note, 0};
                fake->inject("Keyboard 24:0", on, 3);
                std::this_thread::sleep_for(std::chrono::milliseconds(3));
                fake->inject("Keyboard 24:0", off, 3);
            }
            const uint8_t on[3] = {0x90, k_last, 90};
            fake->inject("Keyboard 24:0", on, 3);
        });
    }
    void finish() {
        stop.store(true);
        if (!t.joinable()) return;
        t.join();
        const uint8_t off[3] = {0x80, k_last, 0};
        fake->inject("Keyboard 24:0", off, 3);
    }
    ~Keyboard() { finish(); }
};

// Pressed once the build is over: a key none of the build's keys uses.
constexpr uint8_t k_after_build = 76;

void use_keyboard() {
    qoFile2 temp;
    ASSERT_TRUE(temp.init(u"temp_rzk", true));
    rzDeviceConfig config(&temp, 44100, 2, 0.1f);
    config.load_all();
    std::memset(config.midi.device_name, 0, sizeof config.midi.device_name);
    std::memcpy(config.midi.device_name, u"Keyboard", sizeof u"Keyboard");
    ASSERT_TRUE(config.save_all());
}

// The demo song built while the stream plays on the device, the key 60 held so its preview
// sounds, more keys played through the build, and song requests left waiting meanwhile: the
// file is the built rzrender's. A unit is muted, and the build takes no unit mute: a unit-mute
// request reaching the song during the build would silence it.
void build_while_the_stream_runs(ComposerRun& c, const char* name, rztest::AudioTap* tap) {
    rzpMidiFake fake;
    ASSERT_TRUE(fake.add_port("Keyboard 24:0"));
    composer_set_midi_backend(&fake);
    use_keyboard();
    c.presenter.answer = qoID_OK;
    const fs::path out = c.base / (std::string(name) + ".wav");
    const fs::path song = c.base / "demo.rzkop";
    fs::copy_file(rztest::shipped_demo_song(), song);
    Keyboard keys(&fake);
    c.in_loop = [&] {
        struct Close {
            ~Close() { ComposerRun::close(); }
        } close;
        ASSERT_TRUE(LoadProject(g_composer.window, song.u16string().c_str(), nullptr, nullptr));
        set_panel_loop(true);
        g_composer.service->unit_get_writable(2)->set_played(false);
        // The sampled callback is the song's while it plays, until the build stops it.
        ASSERT_TRUE(if_Player_StartPlay());
        ASSERT_TRUE(pump_until([] { return g_composer.player->get_position() > 0; }));
        keys.hold(60, 100);
        ASSERT_TRUE(pump_until([] { return midi_in_key_velocity(60) == 100; }));
        size_t heard_before = 0;
        rztest::script_build(c.presenter, {1, 22050, 1, u"40", u"1", u"0.7"}, out.u16string(),
                             [&](rzpWindow*) {
                                 if (tap) heard_before = tap->samples(1).size();
                                 keys.play_on();
                                 g_composer.player->set_loop(false);
                                 g_composer.player->set_unit_mute(true);
                                 g_composer.player->set_volume(0.2f);
                             });
        rztest::build_menu();
        // The build lets every preview go as it starts and again as it gives the voices back:
        // a key held across either stays silent until it is pressed again, as a key is after
        // any stop. The last key may be held across the end, so the build's keys may all have
        // been silent; a key pressed once the build is over sounds.
        keys.finish();
        keys.hold(k_after_build, 90);
        if (tap) {
            // The song is held and the voices let go before the build starts, but the device may
            // still hold three buffers (0.1 s of 44100 stereo) mixed before: what it plays after
            // those is the keys' previews, the taps mixed during the build or the key pressed
            // after it. The taps can fill the player's order queue, which refuses a key's note;
            // it is asked again at the next frame, and only messages run frames: the window is
            // repainted meanwhile, as a desktop's windows are.
            const size_t mixed_after = heard_before + 3 * 4410 * 2;
            EXPECT_TRUE(pump_until(
                [&] {
                    rzpAppWindow_invalidate(g_composer.window);
                    const std::vector<int16_t> heard = tap->samples(1);
                    return heard.size() > mixed_after &&
                           std::any_of(heard.begin() + static_cast<std::ptrdiff_t>(mixed_after), heard.end(),
                                       [](int16_t v) { return v != 0; });
                },
                20000))
                << "no key was heard after the build started";
        }
        keys.release(k_after_build);
        EXPECT_TRUE(rztest::narrow(c.presenter.shown.back().text).rfind("Build Completed -> ", 0) == 0)
            << rztest::last_box(c.presenter);
        EXPECT_TRUE(rztest::song_stopped(*g_composer.player)) << "the build stopped the song";
    };
    ASSERT_EQ(c.run(), 0);
    ASSERT_TRUE(c.hook_ran);
    composer_set_midi_backend(nullptr);
    EXPECT_EQ(rztest::read_bytes(out), rzrender_file(song, c.base / "reference.wav",
                                                     {"--channels", "1", "--rate", "22050", "--seconds", "40",
                                                      "--loop", "--fade-out", "1", "--volume", "0.7"}));
}

} // namespace

TEST(ComposerBuildEqual, FilesAreTheBuiltRzrendersByteForByte) {
    ComposerRun c;
    c.presenter.answer = qoID_OK;
    struct Row {
        const char* what;
        BuildChoice choice;
        std::vector<std::string> rzrender;
    } rows[] = {
        {"stereo at 44100 with a second of fade", {2, 44100, 0, u"0", u"1.0"}, {"--fade-out", "1.0"}},
        {"mono at 22050, 2.5 s by time",
         {1, 22050, 1, u"2.5"},
         {"--channels", "1", "--rate", "22050", "--seconds", "2.5"}},
        {"48000 at half the volume",
         {2, 48000, 0, u"0", u"0", u"0.5"},
         {"--rate", "48000", "--volume", "0.5"}},
    };
    const fs::path song = c.base / "demo.rzkop";
    fs::copy_file(rztest::shipped_demo_song(), song);
    c.in_loop = [&] {
        ASSERT_TRUE(LoadProject(g_composer.window, song.u16string().c_str(), nullptr, nullptr));
        // rzrender loops only with a play time: the song ends where its measures do.
        set_panel_loop(false);
        int n = 0;
        for (const Row& r : rows) {
            SCOPED_TRACE(r.what);
            const fs::path out = c.base / ("built" + std::to_string(n) + ".wav");
            rztest::script_build(c.presenter, r.choice, out.u16string());
            rztest::build_menu();
            const std::vector<uint8_t> built = rztest::read_bytes(out);
            const std::vector<uint8_t> want =
                rzrender_file(song, c.base / ("want" + std::to_string(n++) + ".wav"), r.rzrender);
            ASSERT_GT(want.size(), 44u);
            EXPECT_TRUE(built == want) << built.size() << " bytes against " << want.size();
        }
        ComposerRun::close();
    };
    ASSERT_EQ(c.run(), 0);
    ASSERT_TRUE(c.hook_ran);
}

TEST(ComposerBuildEqual, UnitsMuteAndALoopWithoutAPlayTimeAreTheFrameByFrameBuild) {
    ComposerRun c;
    c.presenter.answer = qoID_OK;
    const std::vector<uint8_t> song = rztest::beat_song({4, 4, 120.0f, 1, 0, 3});
    struct Row {
        const char* what;
        BuildChoice choice;
        float fade, volume;
        bool loop;
    } rows[] = {
        {"units mute, the loop on past the end into the fade",
         {2, 44100, 0, u"0", u"1.5", u"0.9", true},
         1.5f,
         0.9f,
         true},
        {"units mute off: the muted unit sounds", {1, 11025, 0, u"0", u"0.5", u"1", false}, 0.5f, 1.0f, true},
        {"the loop off: silence after the end", {2, 22050, 0, u"0", u"1", u"1", true}, 1.0f, 1.0f, false},
    };
    const fs::path path = c.base / "beats.rzkop";
    rztest::write_bytes(path, song);
    c.in_loop = [&] {
        ASSERT_TRUE(LoadProject(g_composer.window, path.u16string().c_str(), nullptr, nullptr));
        g_composer.service->unit_get_writable(1)->set_played(false);
        int n = 0;
        for (const Row& r : rows) {
            SCOPED_TRACE(r.what);
            set_panel_loop(r.loop);
            const fs::path out = c.base / ("muted" + std::to_string(n++) + ".wav");
            rztest::script_build(c.presenter, r.choice, out.u16string());
            rztest::build_menu();
            const rztest::WavFile w{rztest::read_bytes(out)};
            const std::vector<int16_t> want =
                frame_by_frame(song, r.choice, 0.0f, r.fade, r.volume, r.loop, 1);
            rztest::expect_header(w, r.choice.channels, r.choice.sps,
                                  static_cast<int64_t>(want.size()) / r.choice.channels);
            EXPECT_TRUE(w.samples() == want);
        }
        ComposerRun::close();
    };
    ASSERT_EQ(c.run(), 0);
    ASSERT_TRUE(c.hook_ran);
}

// The user's road: the demo song opened from the menu, built from the menu with its options and
// path, the completion read; the file is the built rzrender's. Then the song plays on the device
// as its offline render at the stream's quality: the build gave it back prepared for it.
TEST(ComposerBuildEqual, TheDemoSongBuiltFromTheMenuIsRzrendersAndThenPlaysAsItsOfflineRender) {
    ComposerRun c(true);
    rztest::AudioTap tap;
    tap.attach(c.device);
    c.presenter.answer = qoID_OK;
    const fs::path song = c.base / "demo.rzkop";
    fs::copy_file(rztest::shipped_demo_song(), song);
    const fs::path out = c.base / "demo.wav";
    std::unique_ptr<rztest::Stepper> stepper;
    std::vector<int16_t> heard, want;
    c.in_loop = [&] {
        c.presenter.file_answers.push_back(song.u16string());
        ASSERT_TRUE(rzp_menu_choose(g_composer.menu, 40016));
        ASSERT_NE(ComposerRun::title().find(u"demo.rzkop"), std::u16string::npos)
            << rztest::narrow(ComposerRun::title());
        rztest::script_build(c.presenter, {2, 44100, 1, u"20", u"2", u"0.8"}, out.u16string());
        rztest::build_menu();
        ASSERT_FALSE(c.presenter.shown.empty());
        EXPECT_EQ(rztest::narrow(c.presenter.shown.back().text)
                      .rfind("Build Completed -> " + out.string() + " (", 0),
                  0u)
            << rztest::last_box(c.presenter);

        // The buffers queued before the play are silent; then the song as it renders offline.
        const int frames = 4410;
        const rzpAudioCounters before = c.device.get_counters();
        const uint64_t queued = before.submits - before.buffers_ended;
        rznaRenderPreparation prep;
        if_Player_MakePreparation(&prep);
        tap.clear();
        ASSERT_TRUE(if_Player_StartPlay());
        uint64_t submitted = before.submits;
        for (int k = 0; k < 40; k++) {
            c.device.step(frames);
            ASSERT_TRUE(c.device.wait_submits(++submitted, 5000));
        }
        heard = tap.samples(1);
        want.assign(queued * frames * 2, 0);
        rznaService s(RZ_MEM_CALLBACKS);
        ASSERT_EQ(s.init(), rznaOK);
        rztest::MemStream st(rztest::read_bytes(song));
        ASSERT_EQ(s.read_project(&st), rznaOK);
        ASSERT_TRUE(s.set_quality(2, 44100));
        ASSERT_EQ(s.tones_ready(), rznaOK);
        ASSERT_TRUE(s.prepare_render(&prep));
        std::vector<int16_t> buffer(frames * 2);
        while (want.size() < heard.size()) {
            s.render(buffer.data(), frames * 4);
            for (int16_t v : buffer)
                want.push_back(static_cast<int16_t>(std::clamp<int>(v, -32766, 32766)));
        }
        stepper = std::make_unique<rztest::Stepper>(c.device, frames);
        ComposerRun::close();
    };
    ASSERT_EQ(c.run(), 0);
    stepper.reset();
    ASSERT_TRUE(c.hook_ran);
    EXPECT_TRUE(rztest::read_bytes(out) ==
                rzrender_file(song, c.base / "reference.wav",
                              {"--seconds", "20", "--loop", "--fade-out", "2", "--volume", "0.8"}));
    ASSERT_EQ(heard.size(), 40u * 4410 * 2);
    EXPECT_TRUE(std::any_of(heard.begin(), heard.end(), [](int16_t v) { return v != 0; }));
    EXPECT_TRUE(heard == want);
}

TEST(ComposerBuildThreads, TheSongIsTheWorkersAloneUntilItIsJoinedWhileTheStreamRunsAndKeysSound) {
    ComposerRun c;
    rztest::AudioTap tap;
    tap.attach(c.device);
    build_while_the_stream_runs(c, "null", &tap);
}

// The same on a real device: a private PulseAudio server's null sink.
TEST(ComposerBuildThreads, TheSameBuildOnTheRealDeviceIsTheSameFile) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "libpulse is not built for ThreadSanitizer";
#endif
    rztest::PulseServer server;
    if (!server.skip_reason().empty()) GTEST_SKIP() << server.skip_reason();
    char error[256];
    std::unique_ptr<rzpAudioDevice> pulse(rzp_audio_open_rtaudio("pulse", error, sizeof error));
    ASSERT_NE(pulse, nullptr) << error;
    ComposerRun c;
    c.output = pulse.get();
    build_while_the_stream_runs(c, "pulse", nullptr);
}
