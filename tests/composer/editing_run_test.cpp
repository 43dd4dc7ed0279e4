// The editing modules in a running composer: an edit undone and redone from the menu, a note of
// the fake MIDI keyboard heard at the null device's output, and dropped files becoming voices.
#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "built_paths.h"
#include "composer/current.h"
#include "composer/edit.h"
#include "composer/preview.h"
#include "composer/project.h"
#include "composer/voices.h"
#include "composer/ui/player_panel.h"
#include "composer_run.h"
#include "loudness.h"
#include "ogg_encoder.h"
#include "engine/evelist.h"
#include "engine/render_preparation.h"
#include "engine/service.h"
#include "framework/platform/midi/midi_fake.h"
#include "framework/platform/qt/app_window.h"
#include "framework/platform/qt/drops.h"
#include "framework/sound/player.h"
#include "framework/ui/device_config.h"
#include "framework/ui/midi_in.h"
#include "framework/ui/win_messages.h"
#include "framework/ui/window_helpers.h"
#include "song_fixture.h"
#include "song_generator.h"
#include "song_stopped.h"

namespace {

namespace fs = std::filesystem;
using rztest::ComposerRun;
using rztest::Ev;
using rztest::events_of;
using rztest::pump_until;

// "w7.wav" (built by appending: GCC 12 misreads a chain of + on a temporary at -O3).
std::string numbered(int i) {
    std::string name = "w";
    name += std::to_string(i);
    name += ".wav";
    return name;
}

// The body runs in the composer's loop; the composer is closed after it however it ended
// (answering No to a save).
template <typename Body> void in_loop(ComposerRun& c, Body body) {
    c.in_loop = [&c, body] {
        body();
        c.presenter.answers.clear();
        c.presenter.answer = qoID_NO;
        ComposerRun::close();
    };
}

std::vector<uint8_t> wav(int16_t level) {
    return rztest::wav_file(rztest::constant_frames(44100, level), 1, 44100);
}

TEST(EditingRun, AnEditIsUndoneAndRedoneFromTheMenu) {
    ComposerRun c;
    in_loop(c, [&] {
        rznaService* s = g_composer.service;
        ASSERT_TRUE(s->unit_add());
        Unit_Select(0, true);
        for (int i = 0; i < 8; ++i)
            ASSERT_TRUE(s->evelist->add_event(i * 480, 0, rznaEVENTKIND_ON, 240));
        const std::vector<Ev> before = events_of(s->evelist);
        ASSERT_EQ(Edit_Delete(960, 1920), 6) << "two notes deleted, four moved";
        const std::vector<Ev> edited = events_of(s->evelist);
        ASSERT_TRUE(rzp_menu_choose(g_composer.menu, 40030));
        EXPECT_EQ(events_of(s->evelist), before);
        ASSERT_TRUE(rzp_menu_choose(g_composer.menu, 40031));
        EXPECT_EQ(events_of(s->evelist), edited);
        ASSERT_TRUE(rzp_menu_choose(g_composer.menu, 40030));
        EXPECT_EQ(events_of(s->evelist), before);
    });
    EXPECT_EQ(c.run(), 0);
    EXPECT_TRUE(c.hook_ran);
}

TEST(EditingRun, AMidiNoteIsHeardAtTheOutput) {
    rzpMidiFake midi;
    ASSERT_TRUE(midi.add_port("Keyboard 24:0"));
    composer_set_midi_backend(&midi);
    ComposerRun c;
    rztest::Loudness out;
    out.attach(c.device);
    in_loop(c, [&] {
        {
            rzDeviceConfig config(g_composer.temp, 44100, 2, 0.1f);
            config.load_all();
            std::memset(config.midi.device_name, 0, sizeof config.midi.device_name);
            std::memcpy(config.midi.device_name, u"Keyboard", sizeof u"Keyboard");
            ASSERT_TRUE(config.save_all());
        }
        rzpAppWindow_send_message(g_composer.window, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0);
        const fs::path voice = c.base / "tone.wav";
        // Ten seconds: whatever ends it within the test is the key's release.
        rztest::write_bytes(voice, rztest::wav_file(rztest::constant_frames(441000, 8000), 1, 44100));
        ASSERT_TRUE(g_composer.service->unit_add());
        ASSERT_TRUE(Woice_AddFile(g_composer.window, voice.u16string().c_str()));
        Unit_Select(0, true);
        pump_until([] { return false; }, 200);
        const int64_t silent = out.loud.load();
        const uint8_t on[3] = {0x90, 69, 100};
        ASSERT_EQ(midi.inject("Keyboard 24:0", on, 3), 1);
        // Bounds for a loaded machine under a sanitizer: each wait ends as soon as its condition holds.
        pump_until([] { return midi_in_key_velocity(69) == 100; }, 20000);
        ASSERT_EQ(midi_in_key_velocity(69), 100) << "the note reached the window";
        // The frame the note's message ran starts the preview; nothing else is called here.
        pump_until([&] { return out.sounding(); }, 20000);
        EXPECT_EQ(silent, 0) << "nothing sounded before the key";
        EXPECT_TRUE(out.sounding()) << "the held key sounds";
        // The frame of the release stops it (with its release time): the output falls silent
        // and stays so.
        const uint8_t off[3] = {0x80, 69, 0};
        midi.inject("Keyboard 24:0", off, 3);
        pump_until([] { return midi_in_key_velocity(69) == 0; }, 20000);
        EXPECT_TRUE(out.falls_silent(*g_composer.player, c.device)) << "the released key stops sounding";
    });
    EXPECT_EQ(c.run(), 0);
    EXPECT_TRUE(c.hook_ran);
    composer_set_midi_backend(nullptr);
}

TEST(EditingRun, DroppedFilesBecomeVoicesUpToTheLimitAndAFailureStopsTheRest) {
    ComposerRun c;
    const fs::path demo = c.base / "a.rzkop";
    fs::copy_file(fs::path(RZ_SOURCE_DIR) / "resources" / "demo" / "demo.rzkop", demo);
    for (int i = 0; i < 150; ++i)
        rztest::write_bytes(c.base / numbered(i), wav(static_cast<int16_t>(100 + i)));
    rztest::write_bytes(c.base / "bad.wav", {'R', 'I', 'F', 'F', 1});
    auto drop = [](const std::vector<fs::path>& paths) {
        std::vector<std::u16string> wide;
        for (const fs::path& p : paths)
            wide.push_back(p.u16string());
        std::vector<const char16_t*> ptrs;
        for (const std::u16string& w : wide)
            ptrs.push_back(w.c_str());
        return rzp_drop_simulate(g_composer.window, ptrs.data(), static_cast<int>(ptrs.size()));
    };
    in_loop(c, [&] {
        rznaService* s = g_composer.service;
        c.presenter.answer = qoID_OK;
        ASSERT_TRUE(drop({demo, c.base / "w0.wav"}));
        const int demo_voices = s->woice_num();
        ASSERT_GT(demo_voices, 0) << "the project was loaded";
        EXPECT_EQ(ComposerRun::title(), u"rezona Kalidor [a.rzkop]");

        // A song playing is stopped before the first voice; the project later in the list is
        // not loaded.
        rznaRenderPreparation prep{};
        ASSERT_TRUE(g_composer.player->play(&prep));
        ASSERT_TRUE(drop({c.base / "w0.wav", demo}));
        EXPECT_TRUE(rztest::song_stopped(*g_composer.player));
        EXPECT_EQ(s->woice_num(), demo_voices + 1);
        EXPECT_TRUE(g_composer.title_mark->is_set());

        // A fresh song: 150 files give 100 voices; a bad one stops the rest.
        s->clear();
        Project_ResetViews();
        std::vector<fs::path> many;
        for (int i = 0; i < 150; ++i)
            many.push_back(c.base / numbered(i));
        ASSERT_TRUE(drop(many));
        EXPECT_EQ(s->woice_num(), 100);
        s->clear();
        const size_t boxes = c.presenter.shown.size();
        ASSERT_TRUE(drop({c.base / "w1.wav", c.base / "bad.wav", c.base / "w2.wav"}));
        EXPECT_EQ(s->woice_num(), 1);
        ASSERT_EQ(c.presenter.shown.size(), boxes + 1);
        EXPECT_EQ(c.presenter.shown.back().text, u"add voice");
    });
    EXPECT_EQ(c.run(), 0);
    EXPECT_TRUE(c.hook_ran);
}

TEST(EditingRun, ADroppedVoiceThatCannotBePreparedLeavesTheSongAndItsTitle) {
    ComposerRun c;
    const fs::path song = c.base / "song.rzkop";
    fs::copy_file(fs::path(RZ_SOURCE_DIR) / "resources" / "demo" / "demo.rzkop", song);
    // Its header says 1 Hz: 4000 frames prepare to far more than one voice may take.
    std::vector<uint8_t> ogg = rztest::ogg_encode(rztest::ogg_tones(4000, 2, 44100), 2, 44100);
    ASSERT_TRUE(rztest::ogg_set_rate(ogg, 1));
    rztest::write_bytes(c.base / "o_rate_1.ogg", ogg);
    in_loop(c, [&] {
        rznaService* s = g_composer.service;
        c.presenter.answer = qoID_OK;
        const std::u16string song_path = song.u16string();
        const char16_t* load[] = {song_path.c_str()};
        ASSERT_TRUE(rzp_drop_simulate(g_composer.window, load, 1));
        const int voices = s->woice_num();
        ASSERT_GT(voices, 0) << "the song was loaded";
        const size_t boxes = c.presenter.shown.size();
        const std::u16string refused = (c.base / "o_rate_1.ogg").u16string();
        const char16_t* drop[] = {refused.c_str()};
        ASSERT_TRUE(rzp_drop_simulate(g_composer.window, drop, 1));
        ASSERT_EQ(c.presenter.shown.size(), boxes + 1);
        EXPECT_EQ(c.presenter.shown.back().text, u"ready voice-work");
        EXPECT_EQ(s->woice_num(), voices) << "the refused voice left the song";
        EXPECT_FALSE(g_composer.title_mark->is_set());
        EXPECT_EQ(ComposerRun::title(), u"rezona Kalidor [song.rzkop]");
    });
    EXPECT_EQ(c.run(), 0);
    EXPECT_TRUE(c.hook_ran);
}

} // namespace
