// The current sound under a running stream: the whole sound and the selection keep sounding,
// looping and fading, while loads, builds, selections and scalings replace what they read.
#include <gtest/gtest.h>

#include "engine/pulse_noise.h"
#include "noise_designer/build_quality.h"
#include "sound_bench.h"

namespace {

using rztest::SoundBench;

TEST(SoundSoak, VoicesSoundWhileTheirWoicesAreReplaced) {
    SoundBench b(true);
    rztest::write_wav(b / "a.wav", 2, 44100, 16, 4410, 1);
    rztest::write_wav(b / "b.wav", 1, 22050, 8, 3000, 2);
    rznaPulse_Noise design(io_read, io_write, io_seek, io_pos);
    rztest::default_design(&design, 2205);
    const BuildQuality qualities[] = {{1, 22050, 8}, {2, 44100, 16}};
    // Short buffers: each replacement waits for the stream thread's next one.
    ASSERT_TRUE(b.player.start_stream(2, 44100, 0.002f));
    ASSERT_TRUE(b.load(b / "a.wav"));
    Sound_ReadyTone();
    int failed = 0;
    for (int i = 0; i < 2000; ++i) {
        const int frames = Sound_GetPcm()->get_body_samples();
        switch (i % 4) {
        case 0:
            failed += !b.load(b / (i % 8 ? "a.wav" : "b.wav"));
            Sound_ReadyTone();
            break;
        case 1:
            failed += !Sound_BuildAndPlay(&design, &qualities[(i / 4) % 2]);
            break;
        case 2:
            failed += !Sound_SetSelection(i % (frames / 2), frames / 2 + i % (frames / 2));
            break;
        default:
            failed += !Sound_ScaleVolume(i % 8 == 3 ? 1.5f : 0.7f);
            Sound_ReadyTone();
            break;
        }
        // Both voices sounding again: the whole sound looping or not, the selection looping;
        // every other round one of them is left fading.
        Sound_Play(i % 3 == 0);
        Sound_PlaySelection();
        if (i % 2) Sound_Stop(false);
    }
    Sound_Stop(false);
    EXPECT_EQ(failed, 0);
    EXPECT_TRUE(b.player.stop_and_wait(0.1f, 30, 3.0f));
    EXPECT_GT(b.device.get_counters().buffers_ended, 10u);
}

} // namespace
