// The composer as a user starts it on a sound server (RZ_AUDIO=pulse), playing into a null sink
// of a server of the test's own: every start loads the song named on the command line, plays it
// where it is heard (recorded from the sink's monitor), and loads it again under a held note,
// whose woice the player lets go through its stream thread. Nothing records while the composer
// starts: a recording keeps the sink awake, and an idle sink is what a user's start meets (it
// takes a new stream's first frames and then nothing for up to two seconds). Skipped where
// PulseAudio is missing.
#include <filesystem>
#include <string>

#include "built_paths.h"
#include "composer/preview.h"
#include "composer/project.h"
#include "composer/ui/player_panel.h"
#include "composer/ui/mouse.h"
#include "composer_run.h"
#include "engine/service.h"
#include "engine/woice.h"
#include "framework/sound/player.h"
#include "pulse_sink.h"
#include "qt_pump.h"
#include "scoped_env.h"
#include "qt_events.h"

namespace {

namespace fs = std::filesystem;
using rztest::ComposerRun;

constexpr int k_starts = 20;
constexpr int k_rate = 44100;

int lines_with(const std::vector<std::string>& lines, const std::string& text) {
    int n = 0;
    for (const std::string& l : lines)
        n += l.find(text) != std::string::npos ? 1 : 0;
    return n;
}

void space() {
    rztest::key(rztest::view_of(g_composer.window), true, Qt::Key_Space);
    rztest::key(rztest::view_of(g_composer.window), false, Qt::Key_Space);
}

// A voice of the song that sounds until it is stopped, as a held key's does.
int looping_woice() {
    for (int i = 0; i < g_composer.service->woice_num(); i++) {
        const rznaVoiceUnit* v = g_composer.service->woice_get(i)->get_voice(0);
        if (v && (v->voice_flags & rznaVOICE_FLAG_LOOP)) return i;
    }
    return -1;
}

TEST(ComposerRealDevice, EveryStartOnTheDemoSongLoadsItPlaysItAudiblyAndLoadsItAgainUnderAHeldNote) {
    rztest::PulseServer server;
    if (!server.skip_reason().empty()) GTEST_SKIP() << server.skip_reason();
    rztest::TempDir dir;
    const rztest::ScopedEnv audio("RZ_AUDIO", "pulse");
    const std::string demo = (fs::path(RZ_SOURCE_DIR) / "resources" / "demo" / "demo.rzkop").string();

    int loaded = 0, heard = 0;
    for (int start = 0; start < k_starts; start++) {
        SCOPED_TRACE(testing::Message() << "start " << start + 1);
        ComposerRun c;
        c.output = nullptr;
        rztest::PulseRecorder rec;
        c.in_loop = [&] {
            const std::vector<std::string> log = c.base.log_texts();
            ASSERT_EQ(lines_with(log, "read project ok"), 1);
            ASSERT_EQ(lines_with(log, "ready work ok"), 1);
            ASSERT_NE(rztest::narrow(ComposerRun::title()).find("demo.rzkop"), std::string::npos)
                << rztest::narrow(ComposerRun::title());
            ASSERT_STREQ(g_composer.player->get_device_name(), "pulse");
            EXPECT_EQ(lines_with(log, "audio device: "), 1);
            EXPECT_EQ(lines_with(log, "audio device: pulse"), 1);
            loaded++;

            ASSERT_TRUE(rec.start((dir / "sink.raw").string()));
            ASSERT_TRUE(rec.wait_flowing()) << "the sink's monitor delivers nothing";
            rztest::HeardFrames sounding(rec, rec.frames());
            space();
            ASSERT_EQ(if_Player_GetState(), PLAYER_PLAYING);
            // The song sounds for half a minute: a second of it reaches the sink however late
            // the machine lets it through.
            const bool audible = rztest::pump_until([&] { return sounding() >= k_rate; }, 30000);
            EXPECT_TRUE(audible) << sounding() << " frames heard";
            heard += audible ? 1 : 0;

            const int woice = looping_woice();
            ASSERT_GE(woice, 0) << "the demo song has a looping voice";
            ASSERT_GT(Preview_NewWoiceVoice(woice), 0);
            // The load comes once the stream thread plays the note, which it must then let go.
            EXPECT_TRUE(
                rztest::pump_until([] { return g_composer.player->copy_queued_orders(nullptr, 0) == 0; }));
            EXPECT_TRUE(LoadProject(g_composer.window, rztest::u16(demo).c_str(), nullptr, nullptr));
            EXPECT_EQ(lines_with(c.base.log_texts(), "read project ok"), 2);
            ComposerRun::close();
        };
        ASSERT_EQ(c.run({demo}), 0);
        ASSERT_TRUE(c.hook_ran);
        for (const auto& box : c.presenter.shown)
            ADD_FAILURE() << "a box: " << rztest::narrow(box.text);
    }
    EXPECT_EQ(loaded, k_starts);
    EXPECT_EQ(heard, k_starts);
}

// The log says once which device a start plays on, or that it plays on none, and why.
TEST(ComposerAudioDevice, TheLogSaysOnceWhichDeviceSoundsOrThatNoneDoesAndWhy) {
    rztest::TempDir dir;
    rztest::write_alsa_config_without_card((dir / "alsa.conf").string());
    const rztest::ScopedEnv config("ALSA_CONFIG_PATH", (dir / "alsa.conf").c_str());
    struct Case {
        const char* wanted;
        bool given; // the test's own null device, handed in
        const char* line;
    } cases[] = {
        {"null", false, "audio device: none, nothing is heard"},
        {"alsa", false, "audio device: none, nothing is heard (alsa: cannot find card 'rz_no_card')"},
        {"alsa", true, "audio device: none, nothing is heard"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.wanted << (c.given ? ", given" : ""));
        const rztest::ScopedEnv audio("RZ_AUDIO", c.wanted);
        ComposerRun run;
        if (!c.given) run.output = nullptr;
        run.in_loop = [] { ComposerRun::close(); };
        ASSERT_EQ(run.run(), 0);
        std::vector<std::string> said;
        for (const std::string& l : run.base.log_texts())
            if (l.rfind("audio device: ", 0) == 0) said.push_back(l);
        EXPECT_EQ(said, std::vector<std::string>{c.line});
    }
}

} // namespace
