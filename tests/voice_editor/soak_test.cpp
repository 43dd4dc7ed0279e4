// Sixteen notes held on the real-time null device while the voice is rebuilt, loaded, copied and
// retuned frame after frame: the stream thread must never read frames or envelope tables being
// replaced, nor a tuning half written (the sanitizers watch).
#include <gtest/gtest.h>

#include <QThread>
#include <atomic>
#include <filesystem>
#include <random>

#include "engine/woice.h"
#include "framework/base/file2.h"
#include "framework/sound/player.h"
#include "framework/ui/device_config.h"
#include "project_builder.h"
#include "voice_editor/document/woice_edit.h"
#include "voice_fixtures.h"
#include "voice_run.h"

namespace {

namespace fs = std::filesystem;
using rztest::VoiceRun;

struct Heard {
    std::atomic<int64_t> loud{0};
    static void tap(void* user, int, const int16_t* samples, int frames, int channels) {
        int64_t n = 0;
        for (int i = 0; i < frames * channels; i++)
            n += samples[i] != 0;
        static_cast<Heard*>(user)->loud.fetch_add(n, std::memory_order_relaxed);
    }
};

TEST(VoiceSoak, SixteenNotesHeldThroughRebuildsLoadsCopiesAndTuningWrites) {
    VoiceRun v;
    Heard heard;
    v.device.set_tap(Heard::tap, &heard);
    {
        // The shortest buffers, so that each hand-over with the stream thread is quick.
        fs::create_directories(v.base.temp());
        qoFile2 temp;
        ASSERT_TRUE(temp.init(u"temp_rzv", true));
        rzDeviceConfig config(&temp, 44100, 2, 0.01f);
        ASSERT_TRUE(config.save_all());
    }
    rztest::VoiceFileVoice a = rztest::default_unit_a_in_file();
    a.envelope_head = {{0, 64}, {200, 128}};
    a.tail = {300, 0};
    rztest::VoiceFileVoice b = rztest::default_unit_a_in_file();
    b.wave_type = 1;
    b.wave = {{1, 90}, {3, 40}};
    b.volume = 30;
    const fs::path one = v.base / "one.rzvoice", two = v.base / "two.rzvoice";
    rztest::write_bytes(one, rztest::voice_file({a, b}));
    rztest::write_bytes(two, rztest::voice_file({b}));

    int held_max = 0, loads = 0, rebuilds = 0, copies = 0, tunings = 0, refused = 0;
    v.in_loop = [&] {
        WoiceEdit* doc = g_voice.document;
        std::mt19937 rng(33);
        int32_t ids[16] = {};
        auto hold_all = [&] {
            int held = 0;
            for (int32_t& id : ids) {
                if (!id) id = doc->key_on(0.5f + static_cast<float>(&id - ids) / 16.0f);
                held += id != 0;
            }
            held_max = std::max(held_max, held);
        };
        for (int frame = 0; frame < 2000; frame++) {
            hold_all();
            bool cut = true;
            switch (rng() % 6) {
            case 0:
                // What a frame does for a changed wave or envelope.
                refused += !doc->ready_wave();
                rebuilds++;
                break;
            case 1:
                refused += !doc->ready_envelope();
                rebuilds++;
                break;
            case 2:
                refused += !Voice_LoadPath(g_voice.window, (rng() % 2 ? one : two).u16string().c_str());
                loads++;
                break;
            case 3:
                refused += !doc->copy_unit(static_cast<int>(rng() % 2), static_cast<int>(rng() % 2));
                Voice_AfterChange();
                copies++;
                break;
            default:
                refused += !doc->set_tuning(static_cast<int>(rng() % 2),
                                            0.5f + static_cast<float>(rng() % 100) / 50.0f);
                tunings++;
                cut = false;
                break;
            }
            // A rebuild or a new voice cut the notes: they are played again at the next frame.
            if (cut)
                for (int32_t& id : ids) {
                    doc->key_off(id, true);
                    id = 0;
                }
            Main_Frame(g_voice.window, frame % 8 == 0);
            if (frame % 50 == 0) QThread::msleep(2);
        }
        VoiceRun::quit();
    };
    EXPECT_EQ(v.run(), 0);
    EXPECT_EQ(held_max, 16);
    EXPECT_EQ(refused, 0) << "the player always let go in time";
    EXPECT_GT(loads, 200);
    EXPECT_GT(rebuilds, 400);
    EXPECT_GT(copies, 200);
    EXPECT_GT(tunings, 400);
    EXPECT_GT(heard.loud.load(), 10000) << "the notes were heard";
}

} // namespace
