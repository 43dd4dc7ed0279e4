/*
 * Tests the listen preview, which loads one sound file of a kind chosen by its extension and plays
 * it as a single voice on a player that mixes into a null audio device. The helpers build WAV,
 * noise, voice and Ogg files in memory and save them to a temporary folder. The Preview fixture
 * wires service, player and preview together in that order. Each test then calls play_file and
 * checks the info text, the voice id, and how many voices are still active after frames are pulled
 * through player.fill.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/numeric.h"
#include "engine/pulse_noise.h"
#include "engine/pulse_pcm.h"
#include "engine/service.h"
#include "engine/woice.h"
#include "framework/sound/listen_preview.h"
#include "framework/platform/audio/audio_null.h"
#include "framework/sound/player.h"
#include "memstream.h"
#include "ogg_encoder.h"
#include "temp_dir.h"

namespace {

// Widens each byte to one UTF-16 unit, so the result is only right for ASCII input.
std::u16string u16(const std::string& s) {
    return std::u16string(s.begin(), s.end());
}

// No write error is checked, so a failed save only shows up later as a file the preview cannot
// read.
void save(const std::filesystem::path& p, const std::vector<uint8_t>& bytes) {
    std::ofstream f(p, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A WAV of a slow ramp, so that a frame's value tells where the preview reads.
std::vector<uint8_t> wav_bytes(int channels, int sps, int bits, int frames) {
    rznaPulse_PCM pcm(RZ_MEM_CALLBACKS);
    EXPECT_EQ(pcm.create(channels, sps, bits, frames), rznaOK);
    uint8_t* b = pcm.get_buffer_writable();
    // Counts interleaved values: 1000 stereo frames give 2000 samples, which is 4000 bytes at 16
    // bits.
    const int samples = frames * channels;
    for (int i = 0; i < samples; i++) {
        if (bits == 8)
            b[i] = static_cast<uint8_t>(160);
        else {
            // The 16-bit values cycle through 1000 to 1006 and are never zero, which is why a
            // mixed frame of a playing WAV reads non-zero in PlaysAtTheKeyOffsetAndStops. memcpy
            // writes them without an aligned int16 store.
            const int16_t v = static_cast<int16_t>(1000 + i % 7);
            std::memcpy(b + 2 * i, &v, 2);
        }
    }
    rztest::MemStream s;
    // The stream's byte vector becomes the file's contents.
    EXPECT_TRUE(pcm.write_wav(&s, nullptr));
    return s.bytes;
}

std::vector<uint8_t> noise_bytes(int sample_num) {
    rznaPulse_Noise n(RZ_MEM_CALLBACKS);
    EXPECT_TRUE(n.allocate(1, 0));
    rznaNoiseUnit* u = n.get_unit(0);
    u->enabled = 1;
    u->main = rznaNoiseOscillator{rznaNOISE_SINE, 440.0f, 100.0f, 0.0f, 0};
    // The length that the info reports follows from this count: 22050 gives "0.50 sec" in the
    // table below.
    n.set_sample_num(sample_num);
    rztest::MemStream s;
    EXPECT_TRUE(n.write_rznoise(&s, nullptr));
    return s.bytes;
}

// Two units share one setup: a three-point coordinate wave and a three-point envelope. The first
// two envelope points are the head and the last one is the tail, at 1000 points per second. At an
// output rate of 22050 Hz the head, which ends at x 10, becomes 220 samples (10/1000 × 22050 =
// 220.5), and the tail at x 50 becomes 1102 release samples.
std::vector<uint8_t> voice_bytes() {
    rznaWoice w(RZ_MEM_CALLBACKS);
    EXPECT_TRUE(w.allocate(2));
    for (int i = 0; i < 2; i++) {
        rznaVoiceUnit* v = w.get_voice_writable(i);
        v->wave_type = rznaWAVE_COORDINATE;
        v->wave_num = 3;
        v->wave_reso = 400;
        v->wave_points = rzna_new_array<rznaPoint>(3);
        v->wave_points[0] = {0, 0};
        v->wave_points[1] = {100, 100};
        v->wave_points[2] = {300, -100};
        v->data_flags = rznaDATA_FLAG_WAVE | rznaDATA_FLAG_ENVELOPE;
        v->envelope_fps = 1000;
        v->envelope_head_num = 2;
        v->envelope_tail_num = 1;
        v->envelope_points = rzna_new_array<rznaPoint>(3);
        v->envelope_points[0] = {0, 0};
        v->envelope_points[1] = {10, 128};
        v->envelope_points[2] = {50, 0};
    }
    rztest::MemStream s;
    EXPECT_TRUE(w.write_rzvoice(&s, nullptr));
    return s.bytes;
}

std::vector<uint8_t> ogg_bytes(int channels, int rate, int frames) {
    return rztest::ogg_encode(rztest::ogg_tones(frames, channels, rate), channels, rate);
}

// Members are destroyed in reverse order, so the preview goes before the player, and the player
// before the service and the device.
struct Preview {
    rzpNullAudioDevice device{true};
    rznaService service{RZ_MEM_CALLBACKS};
    rezonawinPlayer player;
    rezonawinWoice preview;
    rztest::TempDir dir;
    Preview() {
        service.init();
        player.init(&service, 16, 16, &device);
        // fill below takes 4 bytes per frame, two interleaved 16-bit values, to match this
        // setting.
        player.set_mixer_quality(2, 44100);
        preview.init(&player);
        // Voice files need this rate; play_rzvoice refuses them while it is 0.
        preview.set_output_sps(44100);
    }
    std::u16string file(const std::string& name, const std::vector<uint8_t>& bytes) {
        save(dir / name, bytes);
        return u16((dir / name).string());
    }
    // The text comes back in a fixed buffer of k_info_size units.
    // CutsADescriptionThatWouldOverrunItsText shows longer descriptions are cut to 259 units.
    std::u16string info() const {
        char16_t text[rezonawinWoice::k_info_size];
        EXPECT_TRUE(preview.get_info_text(text));
        return text;
    }
    std::vector<int16_t> fill(int frames) {
        std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
        // A byte count, not a frame count: fill(3000) asks for 12000 bytes. The written count is
        // ignored.
        const int bytes = frames * 4;
        int written = 0;
        player.fill(out.data(), &written, &bytes);
        return out;
    }
};

// A preview that has not been initialised refuses every call. init refuses a null player and a
// second player. release makes it not ready again.
TEST(ListenPreview, BindsToAPlayerOnce) {
    rezonawinWoice p;
    char16_t text[rezonawinWoice::k_info_size];
    EXPECT_FALSE(p.get_info_text(text));
    EXPECT_FALSE(p.play_file(u"/x.wav", false, 0, nullptr));
    EXPECT_FALSE(p.stop(true));
    EXPECT_FALSE(p.init(nullptr));
    Preview f;
    EXPECT_TRUE(f.preview.is_ready());
    EXPECT_FALSE(f.preview.init(&f.player));
    EXPECT_EQ(f.info(), u"") << "nothing played yet";
    EXPECT_EQ(f.preview.get_voice_id(), -1);
    f.preview.release();
    EXPECT_FALSE(f.preview.is_ready());
}

// The layout of the text depends on the kind of file. WAV gives channels, rate, bits and seconds.
// Ogg omits the bits. Noise gives only seconds, and a voice file only its voice count. Seconds are
// shown to two decimals: 66150/44100 = 1.50, and 100/48000 ≈ 0.002 shows as "0.00".
TEST(ListenPreview, DescribesEachKindOfFileExactly) {
    struct Case {
        std::string name;
        std::vector<uint8_t> bytes;
        std::u16string info;
    } cases[] = {
        {"tone.wav", wav_bytes(1, 22050, 8, 11025), u"tone.wav\r\n Mono\r\n 22050 Hz\r\n 8 bps\r\n 0.50 sec"},
        {"pad.wav", wav_bytes(2, 44100, 16, 66150),
         u"pad.wav\r\n Stereo\r\n 44100 Hz\r\n 16 bps\r\n 1.50 sec"},
        {"tick.wav", wav_bytes(2, 48000, 16, 100),
         u"tick.wav\r\n Stereo\r\n 48000 Hz\r\n 16 bps\r\n 0.00 sec"},
        {"song.ogg", ogg_bytes(2, 44100, 44100), u"song.ogg\r\n Stereo\r\n 44100 Hz\r\n 1.00 sec"},
        {"bell.ogg", ogg_bytes(1, 22050, 5513), u"bell.ogg\r\n Mono\r\n 22050 Hz\r\n 0.25 sec"},
        {"hiss.rznoise", noise_bytes(22050), u"hiss.rznoise\r\n0.50 sec"},
        {"organ.rzvoice", voice_bytes(), u"organ.rzvoice\r\n2 voice"},
    };
    for (const Case& c : cases) {
        Preview f;
        bool short_sound = false;
        EXPECT_TRUE(f.preview.play_file(f.file(c.name, c.bytes).c_str(), false, 0, &short_sound)) << c.name;
        EXPECT_EQ(f.info(), c.info) << c.name;
        // Positive once a play has started, against -1 before any play.
        EXPECT_GT(f.preview.get_voice_id(), 0) << c.name;
    }
}

// The short limit lies between 220 and 221 frames at 44100 Hz (0.00499 s and 0.00501 s). Short WAV
// and noise files loop even when not asked to. A short Ogg is reported as short but loops only on
// request. A voice file always loops and is always reported as short.
TEST(ListenPreview, ShortSoundsLoopAndAreReported) {
    struct Case {
        std::string name;
        std::vector<uint8_t> bytes;
        bool loop;
        bool sounding_after; // still sounding once the file's length has passed
        bool short_sound;
    } cases[] = {
        {"a.wav", wav_bytes(2, 44100, 16, 100), false, true, true},   // 0.002 s: always loops
        {"b.wav", wav_bytes(2, 44100, 16, 220), false, true, true},   // 0.00499 s
        {"c.wav", wav_bytes(2, 44100, 16, 221), false, false, false}, // 0.005 s: as asked
        {"d.wav", wav_bytes(2, 44100, 16, 221), true, true, false},
        {"e.rznoise", noise_bytes(100), false, true, true},
        {"f.rznoise", noise_bytes(1000), false, false, false},
        {"g.ogg", ogg_bytes(2, 44100, 150), false, false, true}, // short, but loops only when asked
        {"h.ogg", ogg_bytes(2, 44100, 150), true, true, true},
        {"i.rzvoice", voice_bytes(), false, true, true}, // a voice file always loops
    };
    for (const Case& c : cases) {
        Preview f;
        bool short_sound = false;
        ASSERT_TRUE(f.preview.play_file(f.file(c.name, c.bytes).c_str(), c.loop, 0, &short_sound)) << c.name;
        // 3000 frames is longer than every file in the table, so one active voice afterwards means
        // the sound is looping.
        f.fill(3000);
        EXPECT_EQ(f.player.count_active_voices() == 1, c.sounding_after) << c.name;
        EXPECT_EQ(short_sound, c.short_sound) << c.name;
        bool left_alone = true;
        // The flag starts true here. It ends true for every case, so a play only ever sets it and
        // never clears it.
        f.preview.play_file(f.file(c.name, c.bytes).c_str(), c.loop, 0, &left_alone);
        EXPECT_TRUE(left_alone) << c.name << ": a long sound leaves the flag as it was";
    }
}

// The extension is matched without regard to case. An unknown extension, or none at all, returns
// false and keeps the previous text and voice.
TEST(ListenPreview, PicksTheReaderByExtensionInAnyCase) {
    Preview f;
    const std::vector<uint8_t> wav = wav_bytes(1, 22050, 16, 2205);
    EXPECT_TRUE(f.preview.play_file(f.file("LOUD.WAV", wav).c_str(), false, 0, nullptr));
    EXPECT_EQ(f.info(), u"LOUD.WAV\r\n Mono\r\n 22050 Hz\r\n 16 bps\r\n 0.10 sec");
    const int32_t id = f.preview.get_voice_id();
    EXPECT_FALSE(f.preview.play_file(f.file("notes.txt", wav).c_str(), false, 0, nullptr));
    EXPECT_FALSE(f.preview.play_file(f.file("noext", wav).c_str(), false, 0, nullptr));
    EXPECT_EQ(f.info(), u"LOUD.WAV\r\n Mono\r\n 22050 Hz\r\n 16 bps\r\n 0.10 sec") << "nothing changed";
    EXPECT_EQ(f.preview.get_voice_id(), id);
    EXPECT_TRUE(
        f.preview.play_file(f.file("Mixed.OgG", ogg_bytes(1, 44100, 4410)).c_str(), false, 0, nullptr));
    EXPECT_EQ(f.info(), u"Mixed.OgG\r\n Mono\r\n 44100 Hz\r\n 0.10 sec");
}

TEST(ListenPreview, RefusesAVoiceFileUntilTheOutputRateIsSet) {
    Preview f;
    f.preview.set_output_sps(0);
    bool short_sound = false;
    const std::u16string path = f.file("v.rzvoice", voice_bytes());
    // play_file returns true for a known extension even though the load below fails, so true does
    // not prove that anything played.
    EXPECT_TRUE(f.preview.play_file(path.c_str(), false, 0, &short_sound)) << "the extension is known";
    EXPECT_FALSE(f.preview.play_rzvoice(path.c_str(), 0, &short_sound));
    EXPECT_FALSE(short_sound);
    EXPECT_EQ(f.info(), u"");
    EXPECT_EQ(f.preview.get_voice_id(), -1);
    f.preview.set_output_sps(22050);
    EXPECT_TRUE(f.preview.play_rzvoice(path.c_str(), 0, &short_sound));
    EXPECT_TRUE(short_sound);
    // The envelope follows the output rate: 60 ms of points at 22050 Hz.
    EXPECT_EQ(f.preview.get_woice()->get_instance(0)->envelope_len, 220);
    EXPECT_EQ(f.preview.get_woice()->get_instance(0)->release_samples, 1102);
}

// A file that is missing, malformed, or of any known kind but unreadable still makes play_file
// return true, yet the text from the last good file stays.
TEST(ListenPreview, AFileThatCannotBeReadLeavesThePreviousText) {
    Preview f;
    ASSERT_TRUE(
        f.preview.play_file(f.file("good.wav", wav_bytes(1, 8000, 8, 800)).c_str(), false, 0, nullptr));
    const std::u16string before = f.info();
    const std::string junk = "RIFF not really";
    const std::vector<uint8_t> bad(junk.begin(), junk.end());
    for (const std::u16string& path :
         {f.file("bad.wav", bad), f.file("bad.ogg", bad), f.file("bad.rznoise", bad),
          f.file("bad.rzvoice", bad), u16((f.dir / "missing.wav").string())}) {
        EXPECT_TRUE(f.preview.play_file(path.c_str(), false, 0, nullptr));
        EXPECT_EQ(f.info(), before);
    }
    // A path whose name is only ".wav" is treated the same way.
    EXPECT_TRUE(f.preview.play_file(u16(f.dir.str()).append(u"/.wav").c_str(), false, 0, nullptr));
    EXPECT_EQ(f.info(), before);
}

TEST(ListenPreview, CutsADescriptionThatWouldOverrunItsText) {
    Preview f;
    const std::string name = std::string(230, 'n') + ".wav";
    ASSERT_TRUE(f.preview.play_file(f.file(name, wav_bytes(1, 8000, 8, 800)).c_str(), false, 0, nullptr));
    const std::u16string full = u16(name) + u"\r\n Mono\r\n 8000 Hz\r\n 8 bps\r\n 0.10 sec";
    // Makes sure the description is really longer than the cut, so the comparison checks the cut.
    ASSERT_GT(full.size(), 259u);
    EXPECT_EQ(f.info(), full.substr(0, 259));
}

TEST(ListenPreview, StopBeforeAnyPlayMatchesNoVoice) {
    Preview f;
    EXPECT_TRUE(f.preview.stop(true)) << "a stop of id -1 is queued";
    f.fill(10);
    EXPECT_EQ(f.player.count_active_voices(), 0);
}

// The key offset changes the playback speed. At 0x0C00 the 1000-frame sound ends after 500 frames,
// and at -0x0C00 after 2000.
TEST(ListenPreview, PlaysAtTheKeyOffsetAndStops) {
    struct Case {
        int key;
        int frames_sounding; // a 1000-frame sound at 44100 Hz
    } cases[] = {{0, 1000}, {0x0C00, 500}, {-0x0C00, 2000}};
    for (const Case& c : cases) {
        Preview f;
        ASSERT_TRUE(f.preview.play_file(f.file("s.wav", wav_bytes(2, 44100, 16, 1000)).c_str(), false, c.key,
                                        nullptr));
        // One frame short of the end the voice still sounds, and the next frame ends it: this
        // checks the exact boundary.
        f.fill(c.frames_sounding - 1);
        EXPECT_EQ(f.player.count_active_voices(), 1) << c.key;
        f.fill(1);
        EXPECT_EQ(f.player.count_active_voices(), 0) << c.key;
    }
    Preview f;
    ASSERT_TRUE(
        f.preview.play_file(f.file("s.wav", wav_bytes(2, 44100, 16, 1000)).c_str(), true, 0, nullptr));
    // A looping sound is stopped by stop(true), which takes effect within the next single frame.
    EXPECT_NE(f.fill(4)[0], 0);
    EXPECT_TRUE(f.preview.stop(true));
    f.fill(1);
    EXPECT_EQ(f.player.count_active_voices(), 0);
}

TEST(ListenPreview, LetsThePlayerGoOfTheWoiceBeforeReloadingIt) {
    Preview f;
    ASSERT_TRUE(
        f.preview.play_file(f.file("a.wav", wav_bytes(2, 44100, 16, 5000)).c_str(), true, 0, nullptr));
    f.fill(100);
    ASSERT_EQ(f.player.count_active_voices(), 1);
    // A new play without a stop first: the previous voice must not read the reloaded woice.
    ASSERT_TRUE(f.preview.play_file(f.file("b.rznoise", noise_bytes(3000)).c_str(), true, 0, nullptr));
    // The new play removes the old voice at once. The new voice appears only once the next fill
    // has run.
    EXPECT_EQ(f.player.count_active_voices(), 0) << "silenced before the load";
    f.fill(1);
    EXPECT_EQ(f.player.count_active_voices(), 1);
    f.preview.release();
    EXPECT_EQ(f.player.count_active_voices(), 0) << "released: nothing reads the woice";
}

} // namespace

namespace {

// The player is deleted while the preview still holds it. Afterwards the preview reports not ready
// and refuses stop.
TEST(ListenPreview, OutlivesAPlayerDeletedFirstAsProgramsDoAtExit) {
    rzpNullAudioDevice device(true);
    rznaService service(RZ_MEM_CALLBACKS);
    service.init();
    auto player = std::make_unique<rezonawinPlayer>();
    ASSERT_TRUE(player->init(&service, 4, 4, &device));
    rezonawinWoice preview;
    ASSERT_TRUE(preview.init(player.get()));
    player.reset();
    EXPECT_FALSE(preview.is_ready());
    EXPECT_FALSE(preview.stop(true));
    preview.release(); // and again in its destructor: neither touches the gone player
}

} // namespace
