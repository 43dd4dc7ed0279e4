// Sixteen notes held on the real-time null device while the voice is rebuilt, loaded, copied and
// retuned frame after frame: the stream thread must never read frames or envelope tables being
// replaced, nor a tuning half written (the sanitizers watch).
#include <gtest/gtest.h>

#include <QThread>
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <random>

#include "engine/woice.h"
#include "framework/base/file2.h"
#include "framework/sound/player.h"
#include "framework/ui/device_config.h"
#include "project_builder.h"
#include "tests/framework/audio_tap.h"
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

    int64_t heard_after = 0;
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
        // After the churn (which may have left a silent voice: unit B copied over unit A) a
        // voice loaded once more sounds: sixteen notes held are heard.
        for (int32_t& id : ids)
            id = 0;
        refused += !Voice_LoadPath(g_voice.window, one.u16string().c_str());
        hold_all();
        const int64_t before = heard.loud.load();
        rztest::eventually([&] { return heard.loud.load() - before >= 10000; }, 10000);
        heard_after = heard.loud.load() - before;
        VoiceRun::quit();
    };
    EXPECT_EQ(v.run(), 0);
    EXPECT_EQ(held_max, 16);
    EXPECT_EQ(refused, 0) << "the player always let go in time";
    EXPECT_GT(loads, 200);
    EXPECT_GT(rebuilds, 400);
    EXPECT_GT(copies, 200);
    EXPECT_GT(tunings, 400);
    EXPECT_GE(heard_after, 10000) << "the notes held after the churn were heard";
}

// A stream thread that stops coming back for buffers while a note sounds (a device stepped by
// hand, no longer stepped): the player cannot let go of the voice, so the rebuilds, loads and
// copies that would replace what the note reads are refused and the frames stay where they are.
TEST(VoiceSoak, AStreamThatHangsKeepsTheFramesItMayStillRead) {
    VoiceRun v(true);
    Heard heard;
    v.device.set_tap(Heard::tap, &heard);
    const fs::path file = v.base / "other.rzvoice";
    rztest::write_bytes(file, rztest::voice_file({rztest::default_unit_a_in_file()}));
    bool sounded = false, wave = true, envelope = true, tone = true, loaded = true, copied = true;
    bool same_frames = false, same_woice = false, tuned = false;
    std::u16string title;
    rezonawinPlayer* player = nullptr;
    v.in_loop = [&] {
        WoiceEdit* doc = g_voice.document;
        player = g_voice.player;
        ASSERT_NE(doc->key_on(1.0f), 0);
        sounded = rztest::step_until(v.device, 441, [&] { return heard.loud.load() > 0; });
        const rznaWoice* woice = doc->woice();
        const uint8_t* frames = woice->get_instance(0)->samples;
        wave = doc->ready_wave();
        envelope = doc->ready_envelope();
        tone = doc->ready_tone(44100);
        loaded = Voice_LoadPath(g_voice.window, file.u16string().c_str());
        copied = doc->copy_unit(0, 1);
        same_woice = doc->woice() == woice;
        same_frames = doc->woice()->get_instance(0)->samples == frames;
        title = VoiceRun::title();
        // A tuning waits for no stream: the thread takes the orders lock only while it runs.
        tuned = doc->set_tuning(0, 1.5f);
        VoiceRun::quit();
    };
    EXPECT_EQ(v.run(), 0);
    EXPECT_TRUE(sounded);
    EXPECT_FALSE(wave);
    EXPECT_FALSE(envelope);
    EXPECT_FALSE(tone);
    EXPECT_FALSE(loaded);
    EXPECT_FALSE(copied);
    EXPECT_TRUE(same_woice);
    EXPECT_TRUE(same_frames);
    EXPECT_TRUE(tuned);
    EXPECT_EQ(title, u"rezona Voice [-]");
    const auto texts = v.base.log_texts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(),
                         "voice: the player did not let go of the voice; left as it was"),
              5);
    // Let the thread end before the device goes with the test.
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(rztest::step_until(v.device, 441, [&] { return !player->is_streaming(); }));
    EXPECT_TRUE(player->stop_and_wait(0.01f, 10, 3.0f));
}

} // namespace
