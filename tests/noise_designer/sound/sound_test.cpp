// The current sound: loading, saving, preparing, playing, selecting, scaling and building, on a
// player filled by hand (no stream thread unless a case starts one).
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "engine/woice.h"
#include "framework/platform/os/files.h"
#include "framework/ui/path_dialog.h"
#include "framework/base/file2.h"
#include "noise_designer/build_quality.h"
#include "scripted_presenter.h"
#include "sound_bench.h"
#include "tests/framework/audio_tap.h"

namespace {

namespace fs = std::filesystem;
using rztest::pcm_bytes;
using rztest::SoundBench;
using rztest::u16;

// The chunk ids of a RIFF file's top level, in order.
std::vector<std::string> chunk_ids(const std::string& bytes) {
    std::vector<std::string> ids;
    // A RIFF file opens with 12 bytes (the RIFF id, its size and the form type), so the first
    // top-level chunk starts at offset 12.
    size_t at = 12;
    // Each chunk header is 8 bytes, a 4-byte id then a 4-byte size; a header cut short by the end
    // of the string ends the walk instead of being read.
    while (at + 8 <= bytes.size()) {
        ids.push_back(bytes.substr(at, 4));
        uint32_t size = 0;
        // The size bytes are copied straight into the integer as they lie in the file.
        std::memcpy(&size, bytes.data() + at + 4, 4);
        // A chunk of odd size is followed by one pad byte, so a 5-byte chunk at 12 moves the
        // cursor to 12 + 8 + 5 + 1 = 26.
        at += 8 + size + (size & 1);
    }
    return ids;
}

// One row of the SoundEdges suite: name becomes the test's name through the generator below, and
// run does the whole case on the bench it is given.
struct EdgeCase {
    const char* name;
    std::function<void(SoundBench&)> run;
};

class SoundEdges : public ::testing::TestWithParam<EdgeCase> {};

// Each row gets a fresh SoundBench with its default argument, so the player is mixed only through
// fill and no state passes between rows.
TEST_P(SoundEdges, Hold) {
    SoundBench b;
    GetParam().run(b);
}

// The row names become gtest test names, so each must hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, SoundEdges,
    ::testing::Values(EdgeCase{"nothing_to_play_before_a_sound",
                               [](SoundBench& b) {
                                   // With nothing loaded, neither play call starts a voice: the
                                   // playing id stays 0, mixing leaves no active voice, and
                                   // ReadyTone reports failure.
                                   Sound_Play(true);
                                   Sound_PlaySelection();
                                   EXPECT_EQ(Sound_GetPlayingId(), 0);
                                   b.fill(64);
                                   EXPECT_EQ(b.player.count_active_voices(), 0);
                                   EXPECT_FALSE(Sound_ReadyTone());
                               }},
                      EdgeCase{"an_empty_range_keeps_the_old_selection",
                               [](SoundBench& b) {
                                   rztest::write_wav(b / "a.wav", 1, 44100, 16, 1000);
                                   ASSERT_TRUE(b.load(b / "a.wav"));
                                   // The end is exclusive: 10..60 gives the 50 frames checked
                                   // below.
                                   ASSERT_TRUE(Sound_SetSelection(10, 60));
                                   const auto before = pcm_bytes(Sound_GetSelectionPcm());
                                   // An empty range (100, 100) and a reversed one (200, 100) are
                                   // both refused, and the earlier selection's bytes stay as they
                                   // were.
                                   EXPECT_FALSE(Sound_SetSelection(100, 100));
                                   EXPECT_FALSE(Sound_SetSelection(200, 100));
                                   EXPECT_EQ(pcm_bytes(Sound_GetSelectionPcm()), before);
                                   EXPECT_EQ(Sound_GetSelectionPcm()->get_body_samples(), 50);
                               }},
                      EdgeCase{"a_selection_beyond_the_sound_is_refused",
                               [](SoundBench& b) {
                                   rztest::write_wav(b / "a.wav", 2, 22050, 8, 300);
                                   ASSERT_TRUE(b.load(b / "a.wav"));
                                   // With 300 frames the end may equal 300 but not pass it:
                                   // 200..300 gives 100 frames.
                                   EXPECT_FALSE(Sound_SetSelection(200, 301));
                                   EXPECT_TRUE(Sound_SetSelection(200, 300));
                                   EXPECT_EQ(Sound_GetSelectionPcm()->get_body_samples(), 100);
                               }},
                      EdgeCase{"ready_once_a_sound_and_a_selection_exist",
                               [](SoundBench& b) {
                                   rztest::write_wav(b / "a.wav", 2, 44100, 16, 4410);
                                   ASSERT_TRUE(b.load(b / "a.wav"));
                                   // A loaded sound alone is not enough for ReadyTone; the whole
                                   // sound's instance is already prepared, and a selection is what
                                   // is still needed.
                                   EXPECT_FALSE(Sound_ReadyTone()) << "no selection yet";
                                   EXPECT_GT(Sound_GetWhole()->get_instance(0)->body_samples, 0);
                                   ASSERT_TRUE(Sound_SetSelection(0, 441));
                                   EXPECT_TRUE(Sound_ReadyTone());
                               }},
                      EdgeCase{"the_whole_sound_loops_as_asked_and_the_selection_always",
                               [](SoundBench& b) {
                                   // 441 frames at 44100 Hz is 10 ms, so mixing 44100 frames (one
                                   // second) outlasts a single pass by far.
                                   rztest::write_wav(b / "a.wav", 2, 44100, 16, 441);
                                   ASSERT_TRUE(b.load(b / "a.wav"));
                                   ASSERT_TRUE(Sound_SetSelection(0, 100));
                                   Sound_ReadyTone();
                                   Sound_Play(false);
                                   EXPECT_NE(Sound_GetPlayingId(), 0);
                                   b.fill(64);
                                   EXPECT_EQ(b.player.count_active_voices(), 1);
                                   b.fill(44100);
                                   EXPECT_EQ(b.player.count_active_voices(), 0) << "played once";
                                   // Looping, the same second of mixing leaves the voice sounding.
                                   Sound_Play(true);
                                   b.fill(44100);
                                   EXPECT_EQ(b.player.count_active_voices(), 1) << "looping";
                                   // Stop(true) clears the playing id and leaves no voice after 64
                                   // frames, unlike Stop(false), which leaves a fading voice.
                                   Sound_Stop(true);
                                   EXPECT_EQ(Sound_GetPlayingId(), 0);
                                   b.fill(64);
                                   EXPECT_EQ(b.player.count_active_voices(), 0);
                                   // PlaySelection takes no loop flag and still loops: a second
                                   // outlasts the 100-frame selection and the voice remains.
                                   Sound_PlaySelection();
                                   b.fill(44100);
                                   EXPECT_EQ(b.player.count_active_voices(), 1) << "the selection loops";
                               }},
                      EdgeCase{"a_voice_still_fading_is_let_go_before_its_woice_is_replaced",
                               [](SoundBench& b) {
                                   // A one-second source keeps the voice from ending by itself
                                   // during the few frames mixed here.
                                   rztest::write_wav(b / "a.wav", 2, 44100, 16, 44100, 1);
                                   rztest::write_wav(b / "b.wav", 1, 22050, 8, 100, 2);
                                   ASSERT_TRUE(b.load(b / "a.wav"));
                                   Sound_ReadyTone();
                                   Sound_Play(true);
                                   b.fill(64);
                                   // Stop(false) lets the voice fade, so after 16 more frames it
                                   // still counts as active.
                                   Sound_Stop(false);
                                   b.fill(16);
                                   ASSERT_EQ(b.player.count_active_voices(), 1) << "still fading";
                                   // Loading over a fading voice releases that voice before its
                                   // woice goes, leaving none active.
                                   ASSERT_TRUE(b.load(b / "b.wav"));
                                   EXPECT_EQ(b.player.count_active_voices(), 0);
                               }},
                      EdgeCase{"scaling_changes_the_samples_and_lets_go_of_the_voice",
                               [](SoundBench& b) {
                                   // Mono 16-bit, so sample 3 is the fourth int16 of the buffer.
                                   rztest::write_wav(b / "a.wav", 1, 44100, 16, 100);
                                   ASSERT_TRUE(b.load(b / "a.wav"));
                                   Sound_ReadyTone();
                                   Sound_Play(true);
                                   b.fill(64);
                                   const int16_t first =
                                       reinterpret_cast<const int16_t*>(Sound_GetPcm()->get_buffer())[3];
                                   // The expected value uses C++ integer division, which truncates
                                   // toward zero: 1001 gives 500 and -1001 gives -500.
                                   ASSERT_TRUE(Sound_ScaleVolume(0.5f));
                                   // Scaling releases the sounding voice, so none is active
                                   // afterwards.
                                   EXPECT_EQ(b.player.count_active_voices(), 0);
                                   EXPECT_EQ(
                                       reinterpret_cast<const int16_t*>(Sound_GetPcm()->get_buffer())[3],
                                       first / 2);
                                   // A NaN factor is refused.
                                   EXPECT_FALSE(Sound_ScaleVolume(std::numeric_limits<float>::quiet_NaN()));
                               }}),
    [](const auto& info) { return std::string(info.param.name); });

// Loading and saving must round-trip byte for byte, with the chunks fmt, fact, data and no LIST
// chunk.
TEST(SoundWav, AWavSavedAfterLoadingKeepsItsFormatAndHasNoTextChunk) {
    SoundBench b;
    rztest::write_wav(b / "in.wav", 1, 22050, 8, 2205, 3);
    ASSERT_TRUE(b.load(b / "in.wav"));
    ASSERT_TRUE(Sound_SaveWav(u16(b / "out.wav").c_str()));
    const std::string in = rztest::read_file(b / "in.wav"), out = rztest::read_file(b / "out.wav");
    // 44 bytes is the size of a plain WAV header alone, so a shorter file holds no samples.
    ASSERT_GT(out.size(), 44u);
    EXPECT_EQ(chunk_ids(out), (std::vector<std::string>{"fmt ", "fact", "data"}));
    EXPECT_EQ(out.find("LIST"), std::string::npos);
    uint16_t channels = 0, bits = 0;
    uint32_t rate = 0;
    // The fmt body starts at 12 + 8 = 20; after its 2-byte format tag, channels sit at 22, the
    // rate at 24, and bits per sample at 20 + 14 = 34.
    std::memcpy(&channels, out.data() + 22, 2);
    std::memcpy(&rate, out.data() + 24, 4);
    std::memcpy(&bits, out.data() + 34, 2);
    EXPECT_EQ(channels, 1);
    EXPECT_EQ(rate, 22050u);
    EXPECT_EQ(bits, 8);
    // Full equality also means the file write_wav made already has this chunk layout.
    EXPECT_EQ(out, in);
}

TEST(SoundWav, AFailedLoadKeepsTheSoundThereWas) {
    SoundBench b;
    rztest::write_wav(b / "a.wav", 2, 44100, 16, 500, 4);
    // The RIFF and WAVE marks are there, but nothing after them loads.
    rztest::write_file(b / "bad.wav", "RIFF\x10\0\0\0WAVEjunkjunkjunk");
    ASSERT_TRUE(b.load(b / "a.wav"));
    const auto before = pcm_bytes(Sound_GetPcm());
    // The woice pointer itself is compared, so a failed load must not replace the woice object at
    // all.
    const rznaWoice* whole = Sound_GetWhole();
    for (const char* name : {"bad.wav", "missing.wav"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(b.load(b / name));
        EXPECT_EQ(Sound_GetWhole(), whole);
        EXPECT_EQ(pcm_bytes(Sound_GetPcm()), before);
    }
    // A folder named like a WAV file is refused too, and the samples stay.
    fs::create_directory(b / "folder.wav");
    EXPECT_FALSE(b.load(b / "folder.wav"));
    EXPECT_EQ(pcm_bytes(Sound_GetPcm()), before);
}

TEST(SoundWav, AFailedSaveKeepsTheOldFile) {
    SoundBench b;
    rztest::write_wav(b / "a.wav", 2, 44100, 16, 500, 5);
    const fs::path target = b / "target.wav";
    // Nothing loaded: the engine refuses, and nothing is written.
    rztest::write_file(target, "old");
    // With no sound loaded the save is refused before anything touches the target.
    EXPECT_FALSE(Sound_SaveWav(u16(target).c_str()));
    EXPECT_EQ(rztest::read_file(target), "old");
    ASSERT_TRUE(b.load(b / "a.wav"));
    // Each fault fails a different step of the save; whichever one fails, the target keeps its old
    // bytes.
    for (rzpFault f : {rzpFault::flush, rzpFault::sync, rzpFault::close, rzpFault::rename}) {
        SCOPED_TRACE(static_cast<int>(f));
        rzp_fault_arm(f);
        EXPECT_FALSE(Sound_SaveWav(u16(target).c_str()));
        // The fault is cleared before the ASSERT, which could return early and leave it armed for
        // later tests.
        rzp_fault_clear();
        ASSERT_EQ(rztest::read_file(target), "old");
    }
    // Only the source and the target remain, so no failed save leaves a temporary file behind.
    EXPECT_EQ(b.dir.names(), (std::vector<std::string>{"a.wav", "target.wav"})) << "no temporary left";
    EXPECT_TRUE(Sound_SaveWav(u16(target).c_str()));
    // Once the faults are gone, the save writes the loaded bytes unchanged.
    EXPECT_EQ(rztest::read_file(target), rztest::read_file(b / "a.wav"));
}

// A build replaces the current sound in the build's format and plays once.
TEST(SoundBuild, ABuildAtLowQualityBecomesTheSoundAndPlaysOnce) {
    SoundBench b;
    rznaPulse_Noise design(io_read, io_write, io_seek, io_pos);
    rztest::default_design(&design, 22050);
    const BuildQuality q{1, 22050, 8};
    ASSERT_TRUE(Sound_BuildAndPlay(&design, &q));
    const rznaPulse_PCM* pcm = Sound_GetPcm();
    EXPECT_EQ(pcm->get_channels(), 1);
    EXPECT_EQ(pcm->get_sps(), 22050);
    EXPECT_EQ(pcm->get_bps(), 8);
    // The design's 22050 samples come out as 11025 frames at 22050 Hz.
    EXPECT_EQ(pcm->get_body_samples(), 11025);
    EXPECT_NE(Sound_GetPlayingId(), 0);
    b.fill(64);
    EXPECT_EQ(b.player.count_active_voices(), 1);
    // 26460 frames of mixing run past the 11025 frames, so a looped build would still sound here.
    b.fill(22050 + 4410);
    EXPECT_EQ(b.player.count_active_voices(), 0) << "heard once, never looped";
}

// A design with a negative sample count makes the build fail, and the loaded sound and its bytes
// stay.
TEST(SoundBuild, ANegativeLengthBuildsAndPlaysNothing) {
    SoundBench b;
    rztest::write_wav(b / "a.wav", 2, 44100, 16, 500, 6);
    ASSERT_TRUE(b.load(b / "a.wav"));
    const auto before = pcm_bytes(Sound_GetPcm());
    rznaPulse_Noise design(io_read, io_write, io_seek, io_pos);
    rztest::default_design(&design, -1);
    const BuildQuality q{2, 44100, 16};
    EXPECT_FALSE(Sound_BuildAndPlay(&design, &q));
    EXPECT_EQ(Sound_GetPlayingId(), 0);
    b.fill(64);
    EXPECT_EQ(b.player.count_active_voices(), 0);
    EXPECT_EQ(pcm_bytes(Sound_GetPcm()), before);
}

TEST(SoundBuild, ABuildMakesTheNextPlainSaveAskForAName) {
    SoundBench b;
    rztest::ScriptedPresenter presenter;
    qoMessage_set_presenter(&presenter);
    // The folder must exist and RZ_BASE_DIR must name its parent before temp.init, which takes
    // temp_rzn under that base.
    ASSERT_TRUE(rzp_ensure_folder((b.dir.str() + "/temp_rzn").c_str()));
    setenv("RZ_BASE_DIR", b.dir.str().c_str(), 1);
    qoFile2 temp;
    ASSERT_TRUE(temp.init(u"temp_rzn", true));
    qoPathDialog dialog;
    ASSERT_TRUE(dialog.init(qoPATHDLG_SAVE, &temp, u"wav {*.wav}\0*.wav\0", u"wav", u"rzn-wav.path",
                            u"Save wav", nullptr));
    // The dialog, presenter and environment are reset at the end so later tests do not see them.
    g_noise.wav_dialog = &dialog;
    rztest::write_wav(b / "a.wav", 2, 44100, 16, 500, 7);
    ASSERT_TRUE(b.load(b / "a.wav"));
    const std::string loaded = rztest::read_file(b / "a.wav");
    // With the loaded file's path remembered, the first plain save writes over it without asking,
    // so the presenter records no file dialog.
    ASSERT_TRUE(dialog.set_path(u16(b / "a.wav").c_str()));
    // Remembered: a plain save writes over the loaded file without a dialog.
    Wav_Save(nullptr, false);
    EXPECT_TRUE(presenter.files.empty());

    rznaPulse_Noise design(io_read, io_write, io_seek, io_pos);
    rztest::default_design(&design, 4410);
    const BuildQuality q{2, 44100, 16};
    ASSERT_TRUE(Sound_BuildAndPlay(&design, &q));
    // The answer is queued before the save: a built sound has no file of its own, so the plain
    // save now shows one save dialog.
    presenter.file_answers.push_back(u16(b / "built.wav"));
    Wav_Save(nullptr, false);
    ASSERT_EQ(presenter.files.size(), 1u);
    EXPECT_TRUE(presenter.files[0].save);
    EXPECT_TRUE(fs::exists(b / "built.wav"));
    // Saving the build elsewhere leaves the loaded file's bytes as they were.
    EXPECT_EQ(rztest::read_file(b / "a.wav"), loaded) << "the loaded file stays";
    g_noise.wav_dialog = nullptr;
    qoMessage_set_presenter(nullptr);
    unsetenv("RZ_BASE_DIR");
}

// While the stream thread waits on an unstepped device it takes no request, so every change is
// refused and the sound stays as it was.
TEST(SoundStream, AStreamThatDoesNotLetGoKeepsTheSoundAsItWas) {
    SoundBench b;
    rztest::write_wav(b / "a.wav", 2, 44100, 16, 500, 8);
    rztest::write_wav(b / "b.wav", 2, 44100, 16, 800, 9);
    ASSERT_TRUE(b.load(b / "a.wav"));
    ASSERT_TRUE(Sound_SetSelection(0, 100));
    ASSERT_TRUE(Sound_ReadyTone());
    const auto before = pcm_bytes(Sound_GetPcm());
    const auto selection = pcm_bytes(Sound_GetSelectionPcm());
    // A manual device stepped by hand: the stream thread waits on it between steps.
    ASSERT_TRUE(b.player.start_stream(2, 44100, 0.01f));
    // Two buffers queued, the thread then waits for the device.
    ASSERT_TRUE(b.device.wait_submits(2, 5000));
    // Both woices sound: one buffer used lets the thread start the two looping voices with the
    // next buffer. Then the device is stepped no more, and the thread takes no request.
    Sound_Play(true);
    Sound_PlaySelection();
    // One step of 441 frames uses one 0.01 s buffer at 44100 Hz and lets the thread submit its
    // third.
    b.device.step(441);
    ASSERT_TRUE(b.device.wait_submits(3, 5000));
    // Load, scale, select and ReadyTone are all refused while the thread waits.
    EXPECT_FALSE(b.load(b / "b.wav"));
    EXPECT_FALSE(Sound_ScaleVolume(0.5f));
    EXPECT_FALSE(Sound_SetSelection(0, 200));
    EXPECT_FALSE(Sound_ReadyTone());
    EXPECT_EQ(pcm_bytes(Sound_GetPcm()), before);
    EXPECT_EQ(pcm_bytes(Sound_GetSelectionPcm()), selection);
    EXPECT_GT(Sound_GetWhole()->get_instance(0)->body_samples, 0) << "still prepared";
    // The stream is asked to stop and stepped to its end, so that the player can go.
    EXPECT_FALSE(b.player.stop_and_wait(0.01f, 1, 0.1f));
    EXPECT_TRUE(rztest::step_until(b.device, 441, [&] { return !b.player.is_streaming(); }));
    EXPECT_TRUE(b.player.stop_and_wait(0.01f, 10, 3.0f));
}

} // namespace

namespace {

// The loop setting is one byte in loop.bin under the folder given to Loop_SetFolder.
TEST(LoopFile, AFailedSaveKeepsTheByteThereWas) {
    rztest::TempDir dir;
    setenv("RZ_BASE_DIR", dir.str().c_str(), 1);
    qoFile2 temp;
    ASSERT_TRUE(temp.init(u"temp_rzn", true));
    Loop_SetFolder(&temp);
    const fs::path file = dir / "temp_rzn" / "loop.bin";
    // Both a missing file and an empty one fail to load and leave looping off.
    EXPECT_FALSE(Loop_Load()) << "missing";
    EXPECT_FALSE(Loop_Get());
    rztest::write_file(file, "");
    EXPECT_FALSE(Loop_Load()) << "short";
    EXPECT_FALSE(Loop_Get());
    // Turning looping on writes the single byte 1.
    Cmd_ToggleLoop(nullptr);
    EXPECT_EQ(rztest::read_file(file), std::string(1, '\1'));
    for (rzpFault f : {rzpFault::flush, rzpFault::sync, rzpFault::close, rzpFault::rename}) {
        SCOPED_TRACE(static_cast<int>(f));
        rzp_fault_arm(f);
        // With a step of the save failing, the in-memory flag still flips off, but the file keeps
        // its old byte.
        Cmd_ToggleLoop(nullptr);
        rzp_fault_clear();
        EXPECT_FALSE(Loop_Get());
        EXPECT_EQ(rztest::read_file(file), std::string(1, '\1')) << "the old byte stays";
        // Toggling again turns looping back on, and the byte written is again 1.
        Cmd_ToggleLoop(nullptr);
        EXPECT_EQ(rztest::read_file(file), std::string(1, '\1'));
    }
    // Only the temp_rzn folder remains at the base, so no failed save left a temporary behind.
    EXPECT_EQ(dir.names(), std::vector<std::string>{"temp_rzn"});
    Cmd_ToggleLoop(nullptr);
    EXPECT_EQ(rztest::read_file(file), std::string(1, '\0'));
    // Of two bytes only the first is read: 1 turns looping on.
    rztest::write_file(file, std::string("\1\7", 2));
    EXPECT_TRUE(Loop_Load()) << "the first byte counts";
    EXPECT_TRUE(Loop_Get());
    // The folder and the environment are reset so later tests start without them.
    Loop_SetFolder(nullptr);
    unsetenv("RZ_BASE_DIR");
}

} // namespace
