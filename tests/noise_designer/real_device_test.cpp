// The noise designer as a user starts it on a sound server (RZ_AUDIO=pulse), playing into a
// null sink of a server of the test's own: every start opens the design named on the command
// line, builds it and plays it where it is heard (recorded from the sink's monitor), then builds
// it again while the first sound plays, whose woice the player lets go through its stream
// thread. Nothing records while the program starts: a recording keeps the sink awake, and an
// idle sink is what a user's start meets. Skipped where PulseAudio is missing.
#include <cstdio>
#include <string>

#include "design_fixture.h"
#include "framework/sound/player.h"
#include "pulse_sink.h"
#include "qt_pump.h"
#include "scoped_env.h"

namespace {

namespace fs = std::filesystem;
using namespace rztest;

constexpr int k_starts = 20;
constexpr int k_rate = 44100;

// One layer that sounds at full level for eight seconds: a busy machine's sound server drops
// what comes too late, and a second of the sound must still reach the sink.
void write_eight_seconds(const fs::path& path) {
    rznaPulse_Noise d(io_read, io_write, io_seek, io_pos);
    ASSERT_TRUE(d.allocate(1, 3));
    d.set_sample_num(8 * k_rate);
    rznaNoiseUnit* u = d.get_unit(0);
    u->enabled = 1;
    u->envelope_points[0] = {10, 100};
    u->envelope_points[1] = {7980, 100};
    u->envelope_points[2] = {10, 0};
    u->main = {rznaNOISE_SAW, 330.0f, 80.0f, 0.0f, 0};
    qoDesc desc;
    ASSERT_TRUE(desc.open_file_w(u16(path).c_str()));
    ASSERT_TRUE(d.write_rznoise(desc.get_file(), nullptr));
    ASSERT_TRUE(desc.close());
}

TEST(NoiseRealDevice, EveryStartOpensTheDesignBuildsItPlaysItAudiblyAndBuildsItAgainWhileItPlays) {
    PulseServer server;
    if (!server.skip_reason().empty()) GTEST_SKIP() << server.skip_reason();
    TempDir dir;
    const rztest::ScopedEnv audio("RZ_AUDIO", "pulse");

    int built = 0, heard = 0;
    for (int start = 0; start < k_starts; start++) {
        SCOPED_TRACE(testing::Message() << "start " << start + 1);
        NoiseRun n;
        n.output = nullptr;
        const fs::path design = n.base / "eight.rznoise";
        write_eight_seconds(design);
        PulseRecorder rec;
        const auto play_twice = [&] {
            rzpWindow* w = design_window();
            ASSERT_EQ(text_of(w, 0), u"Design Noise [eight.rznoise]");
            ASSERT_STREQ(g_noise.player->get_device_name(), "pulse");
            int said = 0;
            for (const std::string& l : n.base.log_texts())
                said += l.rfind("audio device: ", 0) == 0 ? 1 : 0;
            EXPECT_EQ(said, 1);

            ASSERT_TRUE(rec.start((dir / "sink.raw").string()));
            ASSERT_TRUE(rec.wait_flowing()) << "the sink's monitor delivers nothing";
            HeardFrames sounding(rec, rec.frames());
            ASSERT_TRUE(rzp_dlg_user_click(w, IDC_NOISE_BUILD));
            const int32_t first = playing();
            ASSERT_NE(first, 0);
            // Built again once the first sound is heard, while it plays on.
            EXPECT_TRUE(rztest::pump_until([&] { return sounding() >= k_rate / 4; }, 30000))
                << sounding() << " frames heard";
            ASSERT_TRUE(rzp_dlg_user_click(w, IDC_NOISE_BUILD));
            EXPECT_EQ(playing(), first + 1) << "built and played again";
            // A second of the two sounds reaches the sink however late the machine lets it
            // through.
            const bool audible = rztest::pump_until([&] { return sounding() >= k_rate; }, 30000);
            EXPECT_TRUE(audible) << sounding() << " frames heard";
            // What the program said of its device, for a sound that stopped short.
            if (!audible)
                for (const std::string& l : n.base.log_texts())
                    if (l.rfind("sound device", 0) == 0 || l.rfind("audio", 0) == 0)
                        std::printf("log: %s\n", l.c_str());
            heard += audible ? 1 : 0;
            built++;
        };
        n.in_loop = [&] {
            // A failed assertion leaves the lambda: the program is ended all the same.
            play_twice();
            NoiseRun::quit();
        };
        ASSERT_EQ(n.run({design.string()}), 0);
        ASSERT_TRUE(n.hook_ran);
        for (const auto& box : n.presenter.shown)
            ADD_FAILURE() << "a box: " << std::string(box.text.begin(), box.text.end());
    }
    EXPECT_EQ(built, k_starts);
    EXPECT_EQ(heard, k_starts);
}

} // namespace
