// The WAV build in the running composer, chosen from the menu with its dialogs scripted: the
// files' lengths and headers, a cancel, failing files, a song too long for a file, a failed
// preparation, a settings file that cannot be saved, the progress on a long song, and the song
// given back at the stream's quality with its voices prepared for it every time.
#include <QProgressBar>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "build_fixture.h"
#include "built_paths.h"
#include "project_builder.h"
#include "composer/project.h"
#include "composer/voices.h"
#include "composer/ui/player_panel.h"
#include "framework/platform/os/files.h"
#include "framework/platform/qt/qt_widget.h"
#include "framework/platform/qt/window_ops.h"
#include "framework/sound/player.h"
#include "framework/ui/window_helpers.h"
#include "tests/framework/audio_tap.h"

namespace {

namespace fs = std::filesystem;
using rztest::BuildChoice;
using rztest::ComposerRun;
using rztest::WavFile;

void load(const fs::path& song) {
    ASSERT_TRUE(LoadProject(g_composer.window, song.u16string().c_str(), nullptr, nullptr));
}

fs::path put_song(const ComposerRun& c, const std::string& name, const std::vector<uint8_t>& bytes) {
    const fs::path p = c.base / name;
    rztest::write_bytes(p, bytes);
    return p;
}

bool starts_with(const std::u16string& s, const std::u16string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

// The song renders at the stream's quality as a fresh service reading the same file does: its
// delays and envelopes are prepared for that quality, whatever the build did with them.
void expect_ready_for_the_stream(const std::vector<uint8_t>& song) {
    rznaService* s = g_composer.service;
    int channels = 0, sps = 0;
    ASSERT_TRUE(s->get_quality(&channels, &sps));
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(sps, 44100);
    rznaService fresh(RZ_MEM_CALLBACKS);
    ASSERT_EQ(fresh.init(), rznaOK);
    rztest::MemStream st(song);
    ASSERT_EQ(fresh.read_project(&st), rznaOK);
    ASSERT_TRUE(fresh.set_quality(2, 44100));
    ASSERT_EQ(fresh.tones_ready(), rznaOK);
    ASSERT_TRUE(g_composer.player->hold_song());
    s->set_sampled_callback(nullptr, nullptr);
    std::vector<int16_t> got(2 * 44100 * 2), want(got.size());
    for (rznaService* r : {s, &fresh}) {
        r->set_unit_mute(false);
        r->set_master_volume(1.0f);
        r->set_loop(true);
        ASSERT_TRUE(r->prepare_render(nullptr));
        r->render(r == s ? got.data() : want.data(), static_cast<int>(got.size() * 2));
    }
    s->set_sampled_callback(if_Player_OnSampled, g_composer.window);
    g_composer.player->release_song();
    EXPECT_TRUE(got == want);
}

// A song that sounds through a delay and enveloped voices, whose preparation depends on the rate.
std::vector<uint8_t> rich_song() {
    rztest::SongOptions o;
    o.seed = 77;
    o.units = 4;
    o.measures = 2;
    o.delays = 2;
    o.overdrives = 1;
    return rztest::generate_song(o);
}

// The song with one more voice, whose envelope rises for six minutes: its table fits the
// preparation's limit at 44100 Hz and not at 48000.
std::vector<uint8_t> with_slow_envelope(const std::vector<uint8_t>& song) {
    rznaService s(RZ_MEM_CALLBACKS);
    EXPECT_EQ(s.init_for_edit(100000), rznaOK);
    rztest::MemStream in(song);
    EXPECT_EQ(s.read_project(&in), rznaOK);
    rztest::VoiceFileVoice v;
    v.data_flags = rznaDATA_FLAG_WAVE | rznaDATA_FLAG_ENVELOPE;
    v.wave = {{0, 0}, {64, 100}, {192, -100}};
    v.envelope_fps = 1000;
    v.envelope_head = {{0, 0}, {360000, 128}};
    rztest::MemStream voice(rztest::voice_file({v}));
    EXPECT_EQ(s.woice_read(s.woice_num(), &voice, rznaWOICE_VOICE), rznaOK);
    rztest::MemStream out;
    EXPECT_EQ(s.write_project(&out, false, 1), rznaOK);
    return out.bytes;
}

} // namespace

TEST(ComposerBuild, FilesHoldTheSongsFramesAndTheFadeBehindTheWritersHeader) {
    ComposerRun c;
    c.presenter.answer = qoID_OK;
    struct Row {
        const char* what;
        rztest::BeatSong song;
        BuildChoice choice;
        int64_t frames;
        int silent_tail; // frames at the end that must be silent, after sound
    } rows[] = {
        {"4 measures at 120 with a second of fade: 68 frames after the fade's last step",
         {},
         {2, 44100, 0, u"0", u"1.0"},
         396900,
         68 + 256},
        {"2.5 s by time at 22050 without fade", {}, {2, 22050, 1, u"2.5", u"0"}, 55125, 0},
        {"to the last measure", {4, 4, 120.0f, 0, 2}, {2, 44100}, 176400, 0},
        {"by time past the end, looping from the repeat measure, mono",
         {4, 4, 120.0f, 2},
         {1, 11025, 1, u"12", u"0.5"},
         12 * 11025 + 5512,
         0},
        {"a fade under 256 frames ends at once", {}, {2, 44100, 0, u"0", u"0.003"}, 352800 + 132, 132},
        {"mono at 48000, half the volume", {2, 3, 90.0f}, {1, 48000, 0, u"0", u"0", u"0.5"}, 192000, 0},
    };
    c.in_loop = [&] {
        int n = 0;
        for (const Row& r : rows) {
            SCOPED_TRACE(r.what);
            load(put_song(c, "song" + std::to_string(n) + ".rzkop", rztest::beat_song(r.song)));
            const fs::path out = c.base / ("out" + std::to_string(n++) + ".wav");
            c.presenter.shown.clear();
            rztest::script_build(c.presenter, r.choice, out.u16string());
            rztest::build_menu();
            ASSERT_TRUE(c.presenter.dialog_acts.empty());
            WavFile w{rztest::read_bytes(out)};
            rztest::expect_header(w, r.choice.channels, r.choice.sps, r.frames);
            ASSERT_FALSE(c.presenter.shown.empty());
            const auto& box = c.presenter.shown.back();
            EXPECT_TRUE(starts_with(box.text, u"Build Completed -> " + out.u16string() + u" ("))
                << rztest::narrow(box.text);
            EXPECT_EQ(box.text.substr(box.text.size() - 4), u"sec)");
            EXPECT_EQ(box.caption, u"rezona Kalidor");
            EXPECT_EQ(box.style, static_cast<unsigned>(qoMB_ICONINFORMATION));
            if (r.silent_tail > 0) {
                const std::vector<int16_t> s = w.samples();
                const auto tail = static_cast<std::ptrdiff_t>(r.silent_tail * r.choice.channels);
                const auto half_second = static_cast<std::ptrdiff_t>(r.choice.sps / 2 * r.choice.channels);
                EXPECT_TRUE(std::all_of(s.end() - tail, s.end(), [](int16_t v) { return v == 0; }));
                EXPECT_TRUE(std::any_of(s.end() - tail - half_second, s.end() - tail, [](int16_t v) {
                    return v != 0;
                })) << "sound up to the silent tail";
            }
            int channels = 0, sps = 0;
            g_composer.service->get_quality(&channels, &sps);
            EXPECT_EQ(channels, 2);
            EXPECT_EQ(sps, 44100);
            EXPECT_TRUE(rzpAppWindow_is_visible(g_composer.window)) << "the window is back";
        }
        // The first name offered is the project's with the build's extension (later ones are the
        // dialog's last).
        EXPECT_EQ(c.presenter.files.front().title, u"output *.wav");
        EXPECT_EQ(fs::path(c.presenter.files.front().path_in).filename(), "song0.wav");
        ComposerRun::close();
    };
    ASSERT_EQ(c.run(), 0);
    ASSERT_TRUE(c.hook_ran);
}

// The main window hides while the song is built: the progress still opens where the window
// was, not in the middle of the screen, and the report is owned by the progress, so that a
// window manager shows both over the composer's place.
TEST(ComposerBuild, TheProgressAndItsReportOpenWhereTheHiddenWindowIs) {
    ComposerRun c;
    c.presenter.answer = qoID_OK;
    rzpRect main{}, progress{};
    rzpWindow* progress_window = nullptr;
    c.in_loop = [&] {
        load(put_song(c, "song.rzkop", rztest::beat_song({})));
        rzpRect work{};
        ASSERT_TRUE(rzp_screen_work_area(&work));
        // Off the middle of the screen, where the two places differ.
        rzp_window_move(g_composer.window, work.left + 8, work.top + 8);
        QCoreApplication::processEvents();
        ASSERT_TRUE(rzp_window_get_rect(g_composer.window, &main));
        rztest::script_build(c.presenter, {2, 44100}, (c.base / "out.wav").u16string(), [&](rzpWindow* d) {
            progress_window = d;
            rzp_window_get_rect(d, &progress);
        });
        rztest::build_menu();
        ComposerRun::close();
    };
    ASSERT_EQ(c.run(), 0);
    EXPECT_NEAR((progress.left + progress.right) / 2, (main.left + main.right) / 2, 2);
    EXPECT_NEAR((progress.top + progress.bottom) / 2, (main.top + main.bottom) / 2, 2);
    ASSERT_FALSE(c.presenter.shown.empty());
    EXPECT_TRUE(starts_with(c.presenter.shown.front().text, u"Build Completed"));
    EXPECT_EQ(c.presenter.shown.front().owner, progress_window);
}

TEST(ComposerBuild, CancelLeavesNoFileKeepsAnOldOneShowsNothingAndTheNextBuildStartsAtOnce) {
    ComposerRun c;
    c.presenter.answer = qoID_OK;
    const std::vector<uint8_t> old = {'o', 'l', 'd', ' ', 'w', 'a', 'v'};
    struct Row {
        const char* what;
        std::function<void(rzpWindow*)> stop;
        bool existing;
    } rows[] = {
        {"the Cancel button", [](rzpWindow* d) { rzp_dlg_user_click(d, IDCANCEL); }, false},
        {"Esc", [](rzpWindow* d) { rzp_dlg_user_key(d, VK_ESCAPE); }, true},
        {"the close box", [](rzpWindow* d) { rzp_dlg_user_close(d); }, true},
    };
    c.in_loop = [&] {
        // Long enough that the worker is still at it when the user acts.
        load(put_song(c, "long.rzkop", rztest::beat_song({400, 4, 120.0f, 0, 0, 3})));
        int n = 0;
        for (const Row& r : rows) {
            SCOPED_TRACE(r.what);
            const fs::path out = c.base / ("cancelled" + std::to_string(n++) + ".wav");
            if (r.existing) rztest::write_bytes(out, old);
            const std::vector<std::string> before = rztest::names_in(c.base.dir.path);
            c.presenter.shown.clear();
            bool stayed = false, disabled = false;
            rztest::script_build(c.presenter, {2, 48000}, out.u16string(), [&](rzpWindow* d) {
                r.stop(d);
                stayed = !rzp_dlg_is_ended(d, nullptr);
                disabled = !rzp_window_is_enabled(rzp_dlg_item(d, IDCANCEL));
                // Enter is no way out either.
                rzp_dlg_user_key(d, VK_RETURN);
                stayed = stayed && !rzp_dlg_is_ended(d, nullptr);
            });
            rztest::build_menu();
            EXPECT_TRUE(stayed) << "the dialog waits for the worker";
            EXPECT_TRUE(disabled);
            EXPECT_TRUE(c.presenter.shown.empty()) << rztest::last_box(c.presenter);
            if (r.existing)
                EXPECT_EQ(rztest::read_bytes(out), old);
            else
                EXPECT_FALSE(fs::exists(out));
            // Nothing of the cancelled file stays beside it.
            EXPECT_EQ(rztest::names_in(c.base.dir.path), before);
        }
        // The next build starts at once and is whole.
        load(put_song(c, "song.rzkop", rztest::beat_song({})));
        const fs::path out = c.base / "after.wav";
        rztest::script_build(c.presenter, {}, out.u16string());
        rztest::build_menu();
        rztest::expect_header(WavFile{rztest::read_bytes(out)}, 2, 44100, 352800);
        ComposerRun::close();
    };
    ASSERT_EQ(c.run(), 0);
    ASSERT_TRUE(c.hook_ran);
}

TEST(ComposerBuild, AFileThatFailsShowsBuildAndKeepsTheOldOne) {
    ComposerRun c;
    c.presenter.answer = qoID_OK;
    const std::vector<uint8_t> old = {'k', 'e', 'e', 'p'};
    const rzpFault faults[] = {rzpFault::write, rzpFault::sync, rzpFault::close, rzpFault::rename};
    c.in_loop = [&] {
        load(put_song(c, "song.rzkop", rztest::beat_song({})));
        for (rzpFault fault : faults) {
            SCOPED_TRACE(static_cast<int>(fault));
            const fs::path out = c.base / "kept.wav";
            rztest::write_bytes(out, old);
            c.presenter.shown.clear();
            rztest::script_build(c.presenter, {}, out.u16string());
            // Armed as the progress dialog is asked for, for the worker, which the dialog starts
            // and which writes the file: the main thread's saves (the options, the main window's
            // place from a posted message) pass it by.
            c.presenter.driver = [fault](void* owner, const char* name, qoDialogProc proc, intptr_t param,
                                         const rztest::ScriptedPresenter::DialogAct& act) {
                if (std::string(name) == "DLG_BUILDPROGRESS") rzp_fault_arm_elsewhere(fault);
                return rztest::build_driver(owner, name, proc, param, act);
            };
            rztest::build_menu();
            rzp_fault_clear();
            ASSERT_EQ(c.presenter.shown.size(), 1u);
            EXPECT_EQ(c.presenter.shown[0].text,
                      u"build\n" + out.u16string() +
                          u"\nThe file can't be written (Input/output error): nothing was saved.");
            EXPECT_EQ(c.presenter.shown[0].caption, u"error");
            EXPECT_EQ(rztest::read_bytes(out), old);
        }
        ComposerRun::close();
    };
    ASSERT_EQ(c.run(), 0);
    ASSERT_TRUE(c.hook_ran);
}

TEST(ComposerBuild, ASongPastTheFileSizeLimitFailsBeforeAnythingIsWritten) {
    ComposerRun c;
    c.presenter.answer = qoID_OK;
    c.in_loop = [&] {
        put_song(c, "song.rzkop", rztest::beat_song({}));
        struct Row {
            const char* what;
            const char* song;
            BuildChoice choice;
        } rows[] = {
            // 691200000 frames of 4 bytes: past 32 bits, and past the largest file.
            {"4 hours by time at 48000", "song.rzkop", {2, 48000, 1, u"14400"}},
            {"9999 measures of the song's own", "long.rzkop", {2, 44100}},
        };
        put_song(c, "long.rzkop", rztest::beat_song({9999}));
        for (const auto& r : rows) {
            SCOPED_TRACE(r.what);
            load(c.base / r.song);
            const fs::path out = c.base / "huge.wav";
            c.presenter.shown.clear();
            // Nothing rendered and written: the progress never moves.
            int moved = 0;
            rztest::script_build(c.presenter, r.choice, out.u16string(), [&](rzpWindow* d) {
                auto* bar = qobject_cast<QProgressBar*>(rzpq_widget(rzp_dlg_item(d, 1100)));
                ASSERT_NE(bar, nullptr);
                QObject::connect(bar, &QProgressBar::valueChanged, [&](int) { moved++; });
            });
            rztest::build_menu();
            ASSERT_EQ(c.presenter.shown.size(), 1u);
            EXPECT_EQ(c.presenter.shown[0].text, u"build\n" + out.u16string() + u"\nNothing was saved.");
            EXPECT_FALSE(fs::exists(out));
            EXPECT_EQ(moved, 0);
        }
        ComposerRun::close();
    };
    ASSERT_EQ(c.run(), 0);
    ASSERT_TRUE(c.hook_ran);
}

TEST(ComposerBuild, TheSongIsBackAtTheStreamsQualityAfterABuildACancelAndAFailedPreparation) {
    ComposerRun c;
    c.presenter.answer = qoID_OK;
    c.in_loop = [&] {
        const std::vector<uint8_t> song = rich_song();
        load(put_song(c, "rich.rzkop", song));
        expect_ready_for_the_stream(song);

        // Built at another quality: the delays and envelopes were prepared for it.
        const fs::path out = c.base / "rich.wav";
        rztest::script_build(c.presenter, {1, 11025}, out.u16string());
        rztest::build_menu();
        ASSERT_TRUE(fs::exists(out));
        expect_ready_for_the_stream(song);

        // Cancelled at once.
        rztest::script_build(c.presenter, {1, 22050, 1, u"600"}, (c.base / "gone.wav").u16string(),
                             [](rzpWindow* d) { rzp_dlg_user_click(d, IDCANCEL); });
        rztest::build_menu();
        EXPECT_FALSE(fs::exists(c.base / "gone.wav"));
        expect_ready_for_the_stream(song);

        // A voice whose six-minute envelope fits the preparation's limit at 44100 Hz and not at
        // 48000: the build cannot prepare it, says so, and puts the stream's quality back.
        const std::vector<uint8_t> slow = with_slow_envelope(song);
        load(put_song(c, "slow.rzkop", slow));
        c.presenter.shown.clear();
        c.presenter.driver = rztest::build_driver;
        c.presenter.dialog_acts.push_back({"DLG_BUILDOPTION", rztest::choose({2, 48000})});
        c.presenter.file_answers.push_back((c.base / "never.wav").u16string());
        rztest::build_menu();
        EXPECT_TRUE(c.presenter.dialog_acts.empty());
        ASSERT_EQ(c.presenter.shown.size(), 1u);
        EXPECT_EQ(c.presenter.shown[0].text, u"ready tones.");
        EXPECT_FALSE(fs::exists(c.base / "never.wav"));
        expect_ready_for_the_stream(slow);

        // And the stream plays the song again.
        if_Player_StartPlay();
        EXPECT_TRUE(g_composer.player->is_playing());
        EXPECT_TRUE(Player_StopAndWait());
        ComposerRun::close();
    };
    ASSERT_EQ(c.run(), 0);
    ASSERT_TRUE(c.hook_ran);
}

TEST(ComposerBuild, ASettingsFileThatCannotBeSavedIsToldAndTheBuildGoesOn) {
    ComposerRun c;
    c.presenter.answer = qoID_OK;
    c.in_loop = [&] {
        load(put_song(c, "song.rzkop", rztest::beat_song({2})));
        // The first build keeps its options; the second's save fails and the old file stays.
        const fs::path settings = c.base.temp() / "bld_cfg.bin";
        rztest::script_build(c.presenter, {1, 22050, 0, u"0", u"0.25", u"0.5"},
                             (c.base / "a.wav").u16string());
        rztest::build_menu();
        const std::vector<uint8_t> kept = rztest::read_bytes(settings);
        ASSERT_EQ(kept.size(), 93u);
        c.presenter.shown.clear();
        rzp_fault_arm(rzpFault::rename);
        rztest::script_build(c.presenter, {2, 44100}, (c.base / "b.wav").u16string());
        rztest::build_menu();
        rzp_fault_clear();
        ASSERT_EQ(c.presenter.shown.size(), 2u);
        EXPECT_EQ(c.presenter.shown[0].text, u"Save Build Config.");
        EXPECT_EQ(c.presenter.shown[0].caption, u"error");
        EXPECT_TRUE(starts_with(c.presenter.shown[1].text, u"Build Completed"));
        rztest::expect_header(WavFile{rztest::read_bytes(c.base / "b.wav")}, 2, 44100, 176400);
        EXPECT_EQ(rztest::read_bytes(settings), kept);

        // The options come back from the file the next time the dialog opens.
        std::u16string shown_fade;
        c.presenter.driver = rztest::build_driver;
        c.presenter.dialog_acts.push_back({"DLG_BUILDOPTION", [&](rzpWindow* d) {
                                               char16_t t[32] = {};
                                               rzp_window_get_text(rzp_dlg_item(d, 1174), t, 32);
                                               shown_fade = t;
                                               rzp_dlg_user_click(d, IDCANCEL);
                                           }});
        rztest::build_menu();
        EXPECT_EQ(shown_fade, u"0.25");
        EXPECT_TRUE(c.presenter.files.size() == 2u) << "a cancelled dialog asks no path";
        ComposerRun::close();
    };
    ASSERT_EQ(c.run(), 0);
    ASSERT_TRUE(c.hook_ran);
}

TEST(ComposerBuild, ProgressRisesPercentByPercentTo100OnASongOfSixteenMinutes) {
    ComposerRun c;
    c.presenter.answer = qoID_OK;
    std::vector<int> seen;
    c.in_loop = [&] {
        // 480 measures of 4 beats at 120: 16 minutes.
        load(put_song(c, "long.rzkop", rztest::beat_song({480})));
        // At 48000 Hz its frames times 100 pass the int range.
        rztest::script_build(c.presenter, {1, 48000}, (c.base / "long.wav").u16string(), [&](rzpWindow* d) {
            auto* bar = qobject_cast<QProgressBar*>(rzpq_widget(rzp_dlg_item(d, 1100)));
            ASSERT_NE(bar, nullptr);
            QObject::connect(bar, &QProgressBar::valueChanged, [&](int v) { seen.push_back(v); });
        });
        rztest::build_menu();
        ComposerRun::close();
    };
    ASSERT_EQ(c.run(), 0);
    ASSERT_TRUE(c.hook_ran);
    std::vector<int> want(100);
    for (int i = 0; i < 100; i++)
        want[static_cast<size_t>(i)] = i + 1;
    EXPECT_EQ(seen, want);
}

// A preview voice reads the prepared voices: while one sounds and the stream will not let go of
// it (the device has stopped taking buffers), the build leaves the voices as they are and says
// so instead of preparing them again under the voice.
TEST(ComposerBuild, AVoiceTheStreamWillNotLetGoOfKeepsTheVoicesAsTheyAreAndNothingIsBuilt) {
    ComposerRun c(true);
    c.presenter.answer = qoID_OK;
    const fs::path demo = fs::path(RZ_SOURCE_DIR) / "resources" / "demo" / "demo.rzkop";
    std::unique_ptr<rztest::Stepper> stepper;
    c.in_loop = [&] {
        load(demo);
        const rznaWoice* w = g_composer.service->woice_get(0);
        ASSERT_NE(w, nullptr);
        const rznaVoiceInstance before = *w->get_instance(0);
        ASSERT_GT(before.envelope_len, 0);
        VoiceOrder n = VoiceOrder();
        n.woice = w;
        n.loop = 1;
        n.frequency = 1.0f;
        n.pan = n.pan_time = n.velocities[0] = n.velocities[1] = -1;
        ASSERT_NE(g_composer.player->order_new(&n), 0);
        // The stream thread takes the order with the next buffer it fills, then waits for a
        // device that takes no more.
        const uint64_t submitted = c.device.get_counters().submits;
        c.device.step(4410);
        ASSERT_TRUE(c.device.wait_submits(submitted + 1, 5000));

        c.presenter.shown.clear();
        c.presenter.driver = rztest::build_driver;
        c.presenter.dialog_acts.push_back({"DLG_BUILDOPTION", rztest::choose({1, 11025})});
        c.presenter.file_answers.push_back((c.base / "never.wav").u16string());
        rztest::build_menu();
        ASSERT_EQ(c.presenter.shown.size(), 1u);
        EXPECT_EQ(c.presenter.shown[0].text, u"ready tones.");
        EXPECT_TRUE(c.presenter.dialog_acts.empty());
        EXPECT_FALSE(fs::exists(c.base / "never.wav"));
        const rznaVoiceInstance& after = *w->get_instance(0);
        EXPECT_EQ(after.samples, before.samples);
        EXPECT_EQ(after.envelope, before.envelope);
        EXPECT_EQ(after.envelope_len, before.envelope_len);
        int channels = 0, sps = 0;
        g_composer.service->get_quality(&channels, &sps);
        EXPECT_EQ(channels, 2);
        EXPECT_EQ(sps, 44100);
        stepper = std::make_unique<rztest::Stepper>(c.device, 4410);
        ComposerRun::close();
    };
    ASSERT_EQ(c.run(), 0);
    stepper.reset();
    ASSERT_TRUE(c.hook_ran);
}

// Every output of the composer onto the open song's own file (named as it is, through a link,
// or as a second hard link) is refused with a box naming it: the song's file, title and mark
// stay. Another file is still written, and a song without a file refuses nothing.
TEST(ComposerBuild, AnOutputOntoTheOpenSongsFileIsRefusedAndWritesNothing) {
    ComposerRun c;
    c.presenter.answer = qoID_OK;
    enum Output { build, tune, voice };
    c.in_loop = [&] {
        const fs::path song = put_song(c, "song.rzkop", rztest::beat_song({}));
        const std::vector<uint8_t> bytes = rztest::read_bytes(song);
        fs::create_symlink(song, c.base / "link.wav");
        fs::create_hard_link(song, c.base / "hard.wav");
        load(song);
        ASSERT_GT(g_composer.service->woice_num(), 0);
        const std::u16string title = ComposerRun::title();
        auto output = [&](Output o, const fs::path& target) {
            if (o == build) {
                rztest::script_build(c.presenter, {2, 44100}, target.u16string());
                // A refused target opens no progress.
                if (target != c.base / "other.wav") c.presenter.dialog_acts.pop_back();
                rztest::build_menu();
            } else if (o == tune) {
                c.presenter.file_answers.push_back(target.u16string());
                Project_OutputTune(g_composer.window);
            } else {
                c.presenter.file_answers.push_back(target.u16string());
                Woice_Export(0);
            }
        };
        for (Output o : {build, tune, voice}) {
            for (const char* name : {"song.rzkop", "link.wav", "hard.wav"}) {
                SCOPED_TRACE(std::to_string(o) + " onto " + name);
                for (bool marked : {false, true}) {
                    if (marked)
                        g_composer.title_mark->set();
                    else
                        g_composer.title_mark->clear();
                    const std::u16string shown_title = ComposerRun::title();
                    c.presenter.shown.clear();
                    output(o, c.base / name);
                    EXPECT_TRUE(c.presenter.dialog_acts.empty());
                    ASSERT_EQ(c.presenter.shown.size(), 1u);
                    EXPECT_EQ(c.presenter.shown[0].text, (c.base / name).u16string() +
                                                             u" is the file being edited.\r\nChoose another "
                                                             u"file to output to.");
                    EXPECT_TRUE(rztest::read_bytes(song) == bytes) << "the song's file is as it was";
                    EXPECT_TRUE(fs::is_symlink(c.base / "link.wav"));
                    EXPECT_EQ(g_composer.title_mark->is_set(), marked);
                    EXPECT_EQ(ComposerRun::title(), shown_title);
                }
            }
            SCOPED_TRACE(std::to_string(o) + " onto another file");
            g_composer.title_mark->clear();
            c.presenter.shown.clear();
            fs::remove(c.base / "other.wav");
            output(o, c.base / "other.wav");
            EXPECT_TRUE(fs::exists(c.base / "other.wav"));
            EXPECT_EQ(ComposerRun::title(), title);
        }
        // A new song has no file: the old one may take its output.
        c.presenter.driver = rztest::run_dialog_script;
        c.presenter.dialog_acts.push_back({"DLG_YESNO", [](rzpWindow* d) { rzp_dlg_user_click(d, IDOK); }});
        ASSERT_TRUE(Project_Initialize(g_composer.window));
        c.presenter.shown.clear();
        c.presenter.file_answers.push_back(song.u16string());
        EXPECT_TRUE(Project_OutputTune(g_composer.window));
        EXPECT_TRUE(c.presenter.shown.empty());
        EXPECT_FALSE(rztest::read_bytes(song) == bytes) << "the tune replaced the old file";
        ComposerRun::close();
    };
    ASSERT_EQ(c.run(), 0);
    ASSERT_TRUE(c.hook_ran);
}
