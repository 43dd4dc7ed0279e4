// The voice editor as a user starts it on a sound server (RZ_AUDIO=pulse), playing into a null
// sink of a server of the test's own: the start loads the voice named on the command line and a
// note played on it is heard in the sink (recorded from its monitor), and it goes on sounding
// through a load of another voice, which the player lets go of through its stream thread.
// Nothing records while the program starts: a recording keeps the sink awake, and an idle sink
// is what a user's start meets. Skipped where PulseAudio is missing.
#include <gtest/gtest.h>

#include <filesystem>

#include "framework/sound/player.h"
#include "project_builder.h"
#include "pulse_sink.h"
#include "qt_pump.h"
#include "scoped_env.h"
#include "voice_editor/document/woice_edit.h"
#include "voice_fixtures.h"
#include "voice_run.h"

namespace {

namespace fs = std::filesystem;
using rztest::VoiceRun;

constexpr int k_rate = 44100;

TEST(VoiceRealDevice, TheStartLoadsTheVoiceAndANotePlayedOnItReachesTheSink) {
    rztest::PulseServer server;
    if (!server.skip_reason().empty()) GTEST_SKIP() << server.skip_reason();
    rztest::TempDir dir;
    const rztest::ScopedEnv audio("RZ_AUDIO", "pulse");
    VoiceRun v;
    v.output = nullptr;
    const fs::path voice = v.base / "bright.rzvoice";
    rztest::VoiceFileVoice unit = rztest::default_unit_a_in_file();
    unit.wave = {{0, 0}, {32, 100}, {255, -100}};
    rztest::write_bytes(voice, rztest::voice_file({unit}));
    const fs::path other = v.base / "other.rzvoice";
    rztest::write_bytes(other, rztest::voice_file({rztest::default_unit_a_in_file()}));
    rztest::PulseRecorder rec;
    std::u16string title;
    bool loaded_again = false;
    const auto play = [&] {
        title = VoiceRun::title();
        ASSERT_STREQ(g_voice.player->get_device_name(), "pulse");
        ASSERT_TRUE(rec.start((dir / "sink.raw").string()));
        ASSERT_TRUE(rec.wait_flowing()) << "the sink's monitor delivers nothing";
        rztest::HeardFrames sounding(rec, rec.frames());
        const int32_t id = g_voice.document->key_on(1.0f);
        ASSERT_NE(id, 0);
        // The other voice is loaded once the note is heard, while it sounds on.
        EXPECT_TRUE(rztest::pump_until([&] { return sounding() >= k_rate / 4; }, 30000))
            << sounding() << " frames heard";
        loaded_again = Voice_LoadPath(g_voice.window, other.u16string().c_str());
        ASSERT_NE(g_voice.document->key_on(1.0f), 0);
        // The new note is held: a second of the two reaches the sink however late the machine
        // lets it through.
        EXPECT_TRUE(rztest::pump_until([&] { return sounding() >= k_rate; }, 30000))
            << sounding() << " frames heard while the notes played";
    };
    v.in_loop = [&] {
        // A failed assertion leaves the lambda: the program is ended all the same.
        play();
        VoiceRun::quit();
    };
    ASSERT_EQ(v.run({voice.string()}), 0);
    ASSERT_TRUE(v.hook_ran);
    EXPECT_EQ(title, u"rezona Voice [bright.rzvoice]");
    EXPECT_TRUE(loaded_again);
    EXPECT_TRUE(v.presenter.shown.empty()) << "no box";
}

} // namespace
