/*
 * Tests for the rzrender command-line renderer, run in this process through rzrender_run and,
 * where a signal or a forced environment is needed, as a spawned program. Songs are built in
 * memory, either by editing a service and writing it out or by ProjectBuilder, and are saved into
 * a per-test temporary Folder that removes itself. The tests check frame counts and the WAV
 * layout, and they check that bad arguments exit with 2 and other failures with 1. They also cover
 * how output targets such as links, fifos, devices, read-only files and interrupted runs are
 * handled, the limits applied before a song file is read, and the RZ_KERNELS choice of render
 * kernels.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "built_paths.h"
#include "bytes.h"
#include "demo_piece.h"
#include "engine/evelist.h"
#include "engine/master.h"
#include "engine/render_kernels.h"
#include "engine/service.h"
#include "engine/woice.h"
#include "memstream.h"
#include "project_builder.h"
#include "rzrender.h"
#include "sha256.h"
#include "song_generator.h"
#include "tests/support/eventually.h"

namespace fs = std::filesystem;

namespace {

// A folder of the test's own, removed at the end.
struct Folder {
    // Unique per process and per instance, so parallel test binaries and several Folders in one
    // test never share a directory.
    fs::path path;
    Folder() {
        // The static counter separates Folders made in the same process, and the pid separates
        // concurrent test processes.
        static int serial = 0;
        path = fs::temp_directory_path() /
               ("rzrender_test_" + std::to_string(::getpid()) + "_" + std::to_string(serial++));
        fs::create_directories(path);
    }
    ~Folder() {
        // The error_code overload keeps the destructor from throwing if removal fails.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    // Writes the bytes as a new file or over an existing one, and returns its full path for use as
    // a program argument.
    std::string file(const std::string& name, const std::vector<uint8_t>& bytes) const {
        const fs::path p = path / name;
        std::ofstream f(p, std::ios::binary);
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return p.string();
    }
    // Only builds the path; nothing is created, so a test can check whether the program made the
    // file.
    std::string at(const std::string& name) const { return (path / name).string(); }
};

// Reads the whole file. A missing file gives an empty vector because the stream fails, and on a
// fifo the read blocks until the writer closes.
std::vector<uint8_t> read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// status is the program's exit code; out and err collect what it would print to stdout and stderr.
struct RenderRun {
    int status;
    std::string out, err;
};

// The pointers from c_str stay valid because args outlives the call. argv[0] is fixed so the
// program sees the usual program-name slot.
RenderRun render_run(const std::vector<std::string>& args) {
    std::vector<const char*> argv = {"rzrender"};
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    RenderRun r;
    r.status = rzrender_run(static_cast<int>(argv.size()), argv.data(), &r.out, &r.err);
    return r;
}

// Four measures of four beats at tempo 120: a looping PCM note on every beat.
std::vector<uint8_t> four_measure_song() {
    // 480 ticks per beat at tempo 120 is half a second a beat, so 16 beats last 8 s, the 8 × 44100
    // frames the first test expects.
    rznaService s(RZ_MEM_CALLBACKS);
    EXPECT_EQ(s.init_for_edit(1000), rznaOK);
    s.master->set_beat(4, 120.0f, 480);
    s.master->set_meas_num(4);
    rztest::PcmVoice v;
    v.left = rztest::ramp_frames(300, -12000, 12000);
    v.flags = rznaVOICE_FLAG_LOOP | rznaVOICE_FLAG_SMOOTH;
    EXPECT_TRUE(rztest::add_pcm_woice(s, {v}));
    EXPECT_TRUE(s.unit_add());
    for (int beat = 0; beat < 16; beat++) {
        // The key cycles through five pitches, 0x6000 plus 0 to 4 steps of 0x200, and each note
        // lasts 360 ticks, three quarters of a beat.
        s.evelist->add_event(beat * 480, 0, rznaEVENTKIND_KEY, 0x6000 + (beat % 5) * 0x200);
        s.evelist->add_event(beat * 480, 0, rznaEVENTKIND_ON, 360);
    }
    rztest::MemStream out;
    EXPECT_EQ(s.write_project(&out, false, 1), rznaOK);
    return out.bytes;
}

// Failures are reported by EXPECT, but the service is still returned, so later checks in the
// caller run against whatever was read.
std::unique_ptr<rznaService> read_service(const std::vector<uint8_t>& bytes) {
    auto s = std::make_unique<rznaService>(RZ_MEM_CALLBACKS);
    EXPECT_EQ(s->init(), rznaOK);
    rztest::MemStream st(bytes);
    EXPECT_EQ(s->read_project(&st), rznaOK);
    return s;
}

// Little-endian 32-bit read; the caller must make sure at + 3 is inside the buffer.
uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
           static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// Assumes the canonical 44-byte header and reads the data as interleaved 16-bit little-endian
// samples; an odd trailing byte is dropped.
std::vector<int16_t> wav_samples(const std::vector<uint8_t>& file) {
    std::vector<int16_t> out;
    for (size_t i = 44; i + 1 < file.size(); i += 2)
        out.push_back(static_cast<int16_t>(static_cast<uint16_t>(file[i] | file[i + 1] << 8)));
    return out;
}

} // namespace

// Each row's frame count must show up in three places: the file length, the data-chunk size and
// the frame count reported on stdout.
TEST(Rzrender, BuildsAsManyFramesAsTheWavBuild) {
    Folder dir;
    const std::string song = dir.file("four.rzkop", four_measure_song());
    struct Row {
        std::vector<std::string> options;
        int sps, channels;
        int64_t frames;
    } rows[] = {
        {{"--fade-out", "1.0"}, 44100, 2, 9 * 44100},               // 8 s of song and 1 s of fade
        {{"--loop", "--fade-out", "1.0"}, 44100, 2, 9 * 44100},     // the same, the song going on
        {{}, 44100, 2, 8 * 44100},                                  //
        {{"--seconds", "2.5", "--rate", "22050"}, 22050, 2, 55125}, // the play time, no fade
        {{"--seconds", "1", "--loop", "--fade-out", "0.5", "--channels", "1", "--rate", "11025"},
         11025,
         1,
         11025 + 5512},
        {{"--rate", "48000", "--buffer", "1"}, 48000, 2, 8 * 48000},
    };
    // Every row writes to the same out.wav, so each run replaces the file left by the one before.
    for (const Row& r : rows) {
        std::vector<std::string> args = {song, "-o", dir.at("out.wav")};
        args.insert(args.end(), r.options.begin(), r.options.end());
        const RenderRun result = render_run(args);
        ASSERT_EQ(result.status, 0) << result.err;
        const std::vector<uint8_t> wav = read_file(dir.at("out.wav"));
        // 44 header bytes plus frames × 2 bytes × channels; for the 2.5 s row that is 55125 × 2 ×
        // 2 + 44 = 220544, and the mono row is 1 s plus a 0.5 s fade, 11025 + 5512 with the half
        // frame dropped.
        ASSERT_EQ(wav.size(), 44 + static_cast<size_t>(r.frames) * 2 * static_cast<size_t>(r.channels));
        EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
        // Offset 24 holds the sample rate and offset 40 the size of the data chunk in the
        // canonical header.
        EXPECT_EQ(le32(wav, 24), static_cast<uint32_t>(r.sps));
        EXPECT_EQ(le32(wav, 40), static_cast<uint32_t>(r.frames) * 2u * static_cast<uint32_t>(r.channels));
        EXPECT_NE(result.out.find(std::to_string(r.frames) + " frames"), std::string::npos) << result.out;
    }
}

// A fade-out after the whole song is silence unless the song goes on under it: with --loop it
// comes back from its repeat measure and fades out there, as the composer's build does with
// the player's loop switch on.
TEST(Rzrender, AWholeSongWithLoopFadesOutInsteadOfFallingSilent) {
    // Compares peaks of the song's last second and of each quarter of the one-second fade, with
    // and without --loop.
    Folder dir;
    const std::string song = dir.file("four.rzkop", four_measure_song());
    // Peaks of the song's last second and of the fade-out's four quarters.
    auto peaks = [&](const std::vector<std::string>& extra) {
        std::vector<std::string> args = {song, "-o", dir.at("out.wav"), "--fade-out", "1.0"};
        args.insert(args.end(), extra.begin(), extra.end());
        const RenderRun r = render_run(args);
        EXPECT_EQ(r.status, 0) << r.err;
        const std::vector<int16_t> pcm = wav_samples(read_file(dir.at("out.wav")));
        std::vector<int> out;
        // An output of the wrong length gives an empty result so the caller's size ASSERT fails
        // instead of indexing past the samples.
        if (pcm.size() != 9u * 44100 * 2) return out;
        auto peak_of = [&](size_t from, size_t to) {
            int p = 0;
            for (size_t i = from; i < to; i++)
                p = std::max(p, std::abs(static_cast<int>(pcm[i])));
            return p;
        };
        // Indices count interleaved stereo samples, so second 7 starts at 7 × 44100 × 2.
        out.push_back(peak_of(7u * 44100 * 2, 8u * 44100 * 2));
        for (size_t q = 0; q < 4; q++)
            out.push_back(peak_of((8u * 44100 + q * 11025) * 2, (8u * 44100 + (q + 1) * 11025) * 2));
        return out;
    };
    const std::vector<int> plain = peaks({});
    ASSERT_EQ(plain.size(), 5u);
    EXPECT_GT(plain[0], 1000);
    // Peaks are never negative, so a zero sum means every quarter of the fade is silent.
    EXPECT_EQ(plain[1] + plain[2] + plain[3] + plain[4], 0) << "without --loop the song has ended";
    const std::vector<int> looped = peaks({"--loop"});
    ASSERT_EQ(looped.size(), 5u);
    EXPECT_EQ(looped[0], plain[0]) << "the song itself is the same";
    // The first quarter after the song must hold more than half the song's last peak, since the
    // fade only begins there.
    EXPECT_GT(looped[1], plain[0] / 2) << "the fade starts near full level";
    EXPECT_GT(looped[1], looped[2]);
    EXPECT_GT(looped[2], looped[3]);
    EXPECT_GT(looped[3], looped[4]);
    EXPECT_GT(looped[4], 0) << "it fades to its very end";
}

// A generated song with delays and overdrive, rendered by the program twice and in process once;
// all three must agree, and a golden hash pins the result.
TEST(Rzrender, FileHoldsTheInProcessRenderAndItsGolden) {
    Folder dir;
    rztest::SongOptions o;
    o.seed = 4242;
    o.units = 5;
    o.measures = 2;
    o.delays = 2;
    o.overdrives = 1;
    const std::vector<uint8_t> song = rztest::generate_song(o);
    const std::string in = dir.file("gen.rzkop", song);
    // The second run, with --buffer 1, renders one frame per call; the files must match byte for
    // byte, so the buffer size must not change the samples.
    ASSERT_EQ(render_run({in, "-o", dir.at("a.wav"), "--fade-out", "0.75", "--volume", "0.8"}).status, 0);
    ASSERT_EQ(
        render_run({in, "-o", dir.at("b.wav"), "--fade-out", "0.75", "--volume", "0.8", "--buffer", "1"})
            .status,
        0);
    const std::vector<int16_t> file = wav_samples(read_file(dir.at("a.wav")));
    // One frame per call, as the build renders, gives the same file.
    EXPECT_EQ(read_file(dir.at("a.wav")), read_file(dir.at("b.wav")));

    auto s = read_service(song);
    RzRenderOptions opt;
    opt.fade_out = 0.75f;
    opt.volume = 0.8f;
    std::vector<int16_t> pcm;
    std::string error;
    // The same options in process must give exactly the samples that follow the file's 44-byte
    // header.
    ASSERT_TRUE(rzrender_song(*s, opt, &pcm, &error)) << error;
    EXPECT_EQ(pcm, file);
    // The output is interleaved stereo, so its sample count is twice the frame count.
    EXPECT_EQ(static_cast<int64_t>(pcm.size()), 2 * rzrender_frames(*s, opt));
    // The fade-out ends the song: its last 256 frames and what follows are silent.
    for (size_t i = pcm.size() - 512; i < pcm.size(); i++)
        ASSERT_EQ(pcm[i], 0) << i;
    // Any change to the render's arithmetic changes this hash, even when every other check still
    // passes.
    EXPECT_EQ(rztest::pcm_sha256(pcm), "d4f13f20c374ca5984218e2908aa90530ec53c10101726dad37aa9e381b81673");
}

// Usage errors exit with 2 and read or write failures with 1. In every row, stderr says something
// and the existing target keeps its four bytes.
TEST(Rzrender, RefusesBadArgumentsAndLeavesTheTargetOnFailure) {
    Folder dir;
    const std::string song = dir.file("four.rzkop", four_measure_song());
    const std::string target = dir.file("keep.wav", {'k', 'e', 'e', 'p'});
    struct Row {
        std::vector<std::string> args;
        int status;
    } rows[] = {
        {{}, 2},
        {{song}, 2},
        {{song, "-o"}, 2},
        {{song, "-o", target, "--loop"}, 2}, // nothing to loop into: no play time, no fade-out
        {{song, "-o", target, "--rate", "12345"}, 2},
        {{song, "-o", target, "--channels", "3"}, 2},
        {{song, "-o", target, "--volume", "1.5"}, 2},
        {{song, "-o", target, "--volume", "0"}, 2},
        {{song, "-o", target, "--fade-out", "-1"}, 2},
        {{song, "-o", target, "--seconds", "0"}, 2},
        {{song, "-o", target, "--buffer", "0"}, 2},
        {{song, "-o", target, "--seconds", "x"}, 2},
        {{song, "-o", target, "--unknown"}, 2},
        {{song, song, "-o", target}, 2},
        {{dir.at("missing.rzkop"), "-o", target}, 1},
        {{dir.file("junk.rzkop", {'n', 'o', 't', ' ', 'a', ' ', 's', 'o', 'n', 'g'}), "-o", target}, 1},
        {{song, "-o", dir.at("no/such/folder/out.wav")}, 1},
    };
    // Rows are independent runs; the message shows the last argument so a failing row can be told
    // apart.
    for (const Row& r : rows) {
        const RenderRun result = render_run(r.args);
        // The ternary guards the row with no arguments, where back() would be undefined.
        EXPECT_EQ(result.status, r.status) << (r.args.empty() ? "" : r.args.back()) << result.err;
        EXPECT_FALSE(result.err.empty());
        EXPECT_EQ(read_file(target), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
    }
    // Nothing half written is left beside the target.
    int files = 0;
    for (const auto& e : fs::directory_iterator(dir.path))
        files += e.path().filename().string()[0] == '.';
    EXPECT_EQ(files, 0);
}

// Checks that the committed demo file matches its generator, and checks its woice kinds, unit and
// delay counts, length, constant sound and DC balance.
TEST(Rzrender, DemoSongIsTheWrittenPieceWithHalfAMinuteOfSound) {
    // Not beside __FILE__: a compiler cache may make that path relative to the build folder.
    const fs::path demo = fs::path(RZ_SOURCE_DIR) / "resources/demo/demo.rzkop";
    const std::vector<uint8_t> bytes = read_file(demo.string());
    ASSERT_FALSE(bytes.empty()) << demo;
    // The committed file is what the generator makes, byte for byte.
    EXPECT_EQ(bytes, rztest::demo_piece());
    auto s = read_service(bytes);
    // Melody and bass on designed voices, drums on noise designs; no samples.
    int kinds[5] = {};
    // kinds has five slots indexed by get_type, so this relies on every woice type being below 5.
    for (int i = 0; i < s->woice_num(); i++)
        kinds[s->woice_get(i)->get_type()]++;
    EXPECT_EQ(kinds[rznaWOICE_VOICE], 2);
    EXPECT_EQ(kinds[rznaWOICE_NOISE], 3);
    EXPECT_EQ(kinds[rznaWOICE_PCM] + kinds[rznaWOICE_OGGV], 0);
    EXPECT_EQ(s->unit_num(), 5);
    EXPECT_EQ(s->delay_num(), 1);
    RzRenderOptions o;
    o.channels = 1;
    o.sps = 22050;
    // With mono at 22050 the length must fall between 25 and 40 seconds.
    const int64_t frames = rzrender_frames(*s, o);
    EXPECT_GE(frames, 25 * 22050);
    EXPECT_LE(frames, 40 * 22050);
    std::vector<int16_t> pcm;
    std::string error;
    ASSERT_TRUE(rzrender_song(*s, o, &pcm, &error)) << error;
    // Sound all through: every second holds some.
    for (int64_t second = 0; second + 1 < frames / 22050; second++) {
        int64_t energy = 0;
        for (int64_t k = second * 22050; k < (second + 1) * 22050; k++)
            energy += std::abs(pcm[static_cast<size_t>(k)]);
        EXPECT_GT(energy, 0) << "second " << second;
    }
    // Centred: a voice played far below its pitch, or a drum that leans one way, moves the
    // song's mean off zero (the demo once sat at 2.6 % of full scale).
    int64_t sum = 0;
    for (int16_t v : pcm)
        sum += v;
    // The mean is scaled to full scale 32768, so the 0.001 limit is a tenth of a percent.
    const double mean = static_cast<double>(sum) / static_cast<double>(pcm.size()) / 32768.0;
    EXPECT_LT(std::abs(mean), 0.001);
}

// ---- the output file's safety ------------------------------------------------------------

namespace {

// The four-measure song at another tempo.
std::vector<uint8_t> song_at_tempo(float tempo) {
    // Only the tempo changes; the notes and voice are those of the four-measure song.
    auto s = read_service(four_measure_song());
    s->master->set_beat(4, tempo, 480);
    rztest::MemStream out;
    EXPECT_EQ(s->write_project(&out, false, 1), rznaOK);
    return out.bytes;
}

// Sorted so that directory listings can be compared with a fixed expected vector whatever order
// the filesystem returns.
std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The WAV the four-measure song renders to, made from the format's table and the render.
std::vector<uint8_t> expected_wav(const std::vector<uint8_t>& song) {
    // Builds the expected file without the program's writer. Default options are taken to mean
    // 44100 Hz stereo 16-bit, hence a byte rate of 44100 × 4 and a block align of 4.
    auto s = read_service(song);
    RzRenderOptions o;
    std::vector<int16_t> pcm;
    std::string error;
    EXPECT_TRUE(rzrender_song(*s, o, &pcm, &error)) << error;
    const uint32_t data = static_cast<uint32_t>(pcm.size() * 2);
    rztest::Bytes b;
    // The RIFF size 36 + data counts everything after the first 8 bytes; the fmt chunk is 16 bytes
    // with format 1, integer PCM.
    b.tag("RIFF").u32(36 + data).tag("WAVE").tag("fmt ").u32(16).u16(1).u16(2).u32(44100).u32(44100 * 4);
    b.u16(4).u16(16).tag("data").u32(data);
    for (int16_t v : pcm)
        b.u16(static_cast<uint16_t>(v));
    return b.vec();
}

} // namespace

// A song that its memory budget cannot prepare: the refusal names the woice, what it needed and
// the budget it went over (it gave only the code, "13 memory").
TEST(Rzrender, ASongOverItsMemoryBudgetNamesTheBudgetAndWhatWentOverIt) {
    // Over one voice's cap: 2000 frames at 1 Hz prepare to 2000 x 4 x 44100 bytes.
    Folder dir;
    // The refusal comes from a single voice's cap: 2000 × 4 × 44100 = 352800000 bytes, more than
    // the 268435456 allowed.
    rztest::ProjectBuilder p = rztest::ProjectBuilder::project(5).master_v5(480, 4, 120.0f);
    p.mate_pcm(0x4500, 0, 1, 8, 1, 1.0f, std::vector<uint8_t>(2000, 128)).assi_woice(0, "slow");
    const std::string song = dir.file("song.rzkop", p.end().bytes());
    const RenderRun r = render_run({song, "-o", dir.at("out.wav"), "--seconds", "1"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "rzrender: the voices and effects cannot be prepared: woice 0 \"slow\" needs 352800000 "
              "bytes of prepared samples, more than the 268435456 bytes (256 MiB) one voice may take\n");

    // Over what the song's budget left: three woices of 1600 prepared bytes in 3500 beside their
    // three voices.
    rznaService s(RZ_MEM_CALLBACKS);
    ASSERT_EQ(s.init(), rznaOK);
    s.master->set_beat(4, 120.0f, 480);
    for (const char* name : {"a", "b", "c"}) {
        rztest::PcmVoice v;
        v.left = rztest::constant_frames(400, 1000);
        ASSERT_TRUE(rztest::add_pcm_woice(s, {v}));
        ASSERT_TRUE(s.woice_get_writable(s.woice_num() - 1)->set_name(name, 1));
    }
    // After a and b take 1600 each, 3500 − 3200 leaves 300, so the third woice, c, is the one
    // named in the refusal.
    const int64_t budget = 3500 + 3 * rznaWoice::k_voice_read_bytes;
    s.set_prepare_budget(budget);
    RzRenderOptions o;
    o.seconds = 1.0f;
    std::vector<int16_t> pcm;
    std::string error;
    EXPECT_FALSE(rzrender_song(s, o, &pcm, &error));
    EXPECT_EQ(error, "the voices and effects cannot be prepared: woice 2 \"c\" needs 1600 bytes of prepared "
                     "samples, more than the 300 bytes left of the song's budget of " +
                         std::to_string(budget) + " bytes");
}

// The same file reached four ways: its own path, a symbolic link, a hard link and a path with a
// "." component. The hard link has a different name, so the program has to recognise the file
// itself, not just compare path text.
TEST(RzrenderOutput, RefusesToWriteOverTheSongItself) {
    Folder dir;
    const std::vector<uint8_t> bytes = four_measure_song();
    const std::string song = dir.file("song.rzkop", bytes);
    fs::create_symlink(song, dir.at("link.wav"));
    fs::create_hard_link(song, dir.at("hard.wav"));
    for (const std::string& target :
         {song, dir.at("link.wav"), dir.at("hard.wav"), (dir.path / "." / "song.rzkop").string()}) {
        SCOPED_TRACE(target);
        const RenderRun r = render_run({song, "-o", target});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("is the song itself"), std::string::npos) << r.err;
        EXPECT_EQ(read_file(song), bytes);
        // The link must not be replaced by a regular file even though the run is refused.
        EXPECT_TRUE(fs::is_symlink(dir.at("link.wav")));
    }
    // No temporary file is left and neither link was removed.
    EXPECT_EQ(names_in(dir.path), (std::vector<std::string>{"hard.wav", "link.wav", "song.rzkop"}));
}

TEST(RzrenderOutput, WritesThroughALinkAndIntoAFifoAsTheyAre) {
    Folder dir;
    const std::vector<uint8_t> bytes = four_measure_song();
    const std::string song = dir.file("song.rzkop", bytes);
    // The expected bytes come from expected_wav, which builds the file independently of the
    // program's own writer.
    const std::vector<uint8_t> want = expected_wav(bytes);

    ASSERT_EQ(render_run({song, "-o", dir.at("plain.wav")}).status, 0);
    EXPECT_EQ(read_file(dir.at("plain.wav")), want) << "the header from the table, then the frames";

    dir.file("real.wav", {'o', 'l', 'd'});
    // Writing through the link must fill real.wav and leave the link in place.
    fs::create_symlink(dir.at("real.wav"), dir.at("link.wav"));
    ASSERT_EQ(render_run({song, "-o", dir.at("link.wav")}).status, 0);
    EXPECT_TRUE(fs::is_symlink(dir.at("link.wav")));
    EXPECT_EQ(read_file(dir.at("real.wav")), want);

    // Opening a fifo blocks until both ends are open, so the reader has to run on another thread
    // while the program writes from this one.
    ASSERT_EQ(::mkfifo(dir.at("pipe.wav").c_str(), 0600), 0);
    std::vector<uint8_t> heard;
    std::thread reader([&] { heard = read_file(dir.at("pipe.wav")); });
    const RenderRun r = render_run({song, "-o", dir.at("pipe.wav")});
    reader.join();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(heard, want);
    // The fifo must still be a fifo: the program writes into it and does not replace it.
    EXPECT_TRUE(fs::is_fifo(dir.at("pipe.wav")));
    EXPECT_EQ(names_in(dir.path),
              (std::vector<std::string>{"link.wav", "pipe.wav", "plain.wav", "real.wav", "song.rzkop"}));
}

// Links without an end are refused with the system's own reason, as the kernel names it for
// an open through them: a loop of two, a link to itself, and a chain longer than the kernel
// follows.
TEST(RzrenderOutput, LinksWithoutAnEndAreRefusedWithTheirReason) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> links; // name, target
    };
    std::vector<std::pair<std::string, std::string>> chain;
    // c0 to c40 are 41 links, each pointing to the next, and the chain ends at c41, which does not
    // exist; the first is renamed to the target name.
    for (int i = 0; i < 41; i++)
        chain.emplace_back("c" + std::to_string(i), "c" + std::to_string(i + 1));
    chain[0].first = "out.wav";
    const Case cases[] = {
        {"la to lb to la", {{"out.wav", "lb"}, {"lb", "out.wav"}}},
        {"a link to itself", {{"out.wav", "out.wav"}}},
        {"a chain of 41 links", chain},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Folder dir;
        const std::string song = dir.file("song.rzkop", four_measure_song());
        for (const auto& [name, target] : c.links)
            fs::create_symlink(target, dir.at(name));
        const std::vector<std::string> before = names_in(dir.path);
        const RenderRun r = render_run({song, "-o", dir.at("out.wav")});
        EXPECT_EQ(r.status, 1);
        // The message is the system's text for ELOOP, the error an open gets on such a path.
        EXPECT_EQ(r.err,
                  "rzrender: cannot write " + dir.at("out.wav") + ": Too many levels of symbolic links\n");
        // Nothing is created or removed beside the links.
        EXPECT_EQ(names_in(dir.path), before);
    }
}

// Character devices are opened and written as they are: /dev/null takes everything, while
// /dev/full fails every write with ENOSPC.
TEST(RzrenderOutput, DevicesAreWrittenAsTheyAreAndAFullOneGivesTheReason) {
    Folder dir;
    const std::string song = dir.file("song.rzkop", four_measure_song());
    for (const char* device : {"/dev/null", "/dev/full"}) {
        // Systems without one of these devices just skip that case.
        if (!fs::exists(device)) continue;
        SCOPED_TRACE(device);
        const RenderRun r = render_run({song, "-o", device});
        // The device must not have been replaced by a regular file.
        EXPECT_TRUE(fs::is_character_file(device));
        if (std::string(device) == "/dev/null") {
            EXPECT_EQ(r.status, 0) << r.err;
        } else {
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err, "rzrender: cannot write /dev/full: No space left on device\n");
        }
    }
}

TEST(RzrenderOutput, ARegularTargetTheUserMayNotWriteIsRefused) {
    // Root gets past the permission bits, so the refusal could not happen.
    if (::geteuid() == 0) GTEST_SKIP() << "root may write any file";
    Folder dir;
    const std::string song = dir.file("song.rzkop", four_measure_song());
    const std::string target = dir.file("locked.wav", {'k', 'e', 'e', 'p'});
    // Leaves only read permission for the owner, so an open for writing fails with EACCES.
    fs::permissions(target, fs::perms::owner_read);
    const RenderRun r = render_run({song, "-o", target});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Permission denied"), std::string::npos) << r.err;
    EXPECT_EQ(read_file(target), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
}

// Zero, NaN, infinite, huge and negative tempos give no finite length. They are refused with one
// line, even when --seconds sets the play time, and before any file is created.
TEST(RzrenderOutput, SongsWithoutAFiniteLengthAreRefusedBeforeAnythingIsWritten) {
    Folder dir;
    const float tempos[] = {0.0f, std::nanf(""), INFINITY, 3e38f, -120.0f};
    for (float tempo : tempos) {
        SCOPED_TRACE(tempo);
        const std::string song = dir.file("song.rzkop", song_at_tempo(tempo));
        for (const std::vector<std::string>& extra : {std::vector<std::string>{}, {"--seconds", "2"}}) {
            std::vector<std::string> args = {song, "-o", dir.at("out.wav")};
            args.insert(args.end(), extra.begin(), extra.end());
            const RenderRun r = render_run(args);
            EXPECT_EQ(r.status, 1);
            // rfind with position 0 only matches at the start, so this is a prefix check.
            EXPECT_EQ(r.err.rfind("rzrender: " + song + " cannot be rendered: its tempo ", 0), 0u) << r.err;
            // Exactly one newline means the refusal is a single line.
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
            EXPECT_EQ(names_in(dir.path), std::vector<std::string>{"song.rzkop"});
        }
    }
}

// Needs the real program, because the signal has to end a separate process. The ten-minute looped
// render at one frame per call takes long enough to be interrupted mid-write.
TEST(RzrenderOutput, SigintAndSigtermDuringARenderLeaveNoFileBehind) {
    Folder dir;
    const std::string song = dir.file("song.rzkop", four_measure_song());
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        const std::string target = dir.at("long.wav");
        // Ten minutes of song, written one frame per call: long enough to be stopped.
        const char* argv[] = {RZRENDER_EXE, song.c_str(), "-o", target.c_str(), "--seconds", "600",
                              "--loop",     "--buffer",   "1",  nullptr};
        pid_t pid = 0;
        // The child inherits this process's environment and standard streams.
        ASSERT_EQ(
            ::posix_spawn(&pid, RZRENDER_EXE, nullptr, nullptr, const_cast<char* const*>(argv), environ), 0);
        // Stopped once its temporary file holds something.
        const bool started = rztest::eventually(
            [&] {
                for (const std::string& name : names_in(dir.path))
                    if (name[0] == '.' && fs::file_size(dir.path / name) > 100000) return true;
                return false;
            },
            20000);
        EXPECT_TRUE(started);
        ::kill(pid, sig);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // The program must end by the same signal, not by a normal exit, once it has removed its
        // temporary file.
        EXPECT_TRUE(WIFSIGNALED(status));
        if (WIFSIGNALED(status)) {
            EXPECT_EQ(WTERMSIG(status), sig);
        }
        // Only the song remains: the temporary file is gone and the target was never created.
        EXPECT_EQ(names_in(dir.path), std::vector<std::string>{"song.rzkop"});
    }
}

// ---------------------------------------------------------------------------------------------
// Start-up: the song read in one pass, the kernels chosen from the environment

TEST(Rzrender, ReadsOnlyWholeRegularSongFiles) {
    // Directories, fifos, empty files and truncated files are all refused with status 1; only the
    // whole file renders.
    Folder dir;
    const std::vector<uint8_t> bytes = four_measure_song();
    const std::string target = dir.file("keep.wav", {'k', 'e', 'e', 'p'});
    fs::create_directories(dir.at("folder.rzkop"));
    ASSERT_EQ(::mkfifo(dir.at("fifo.rzkop").c_str(), 0600), 0);
    const struct {
        std::string song;
        int status;
    } rows[] = {
        {dir.at("folder.rzkop"), 1},
        {dir.at("fifo.rzkop"), 1}, // refused before it is opened for reading, so no wait for a writer
        {dir.file("empty.rzkop", {}), 1},
        {dir.file("half.rzkop", std::vector<uint8_t>(bytes.begin(), bytes.begin() + bytes.size() / 2)), 1},
        {dir.file("whole.rzkop", bytes), 0},
    };
    // Every row writes to keep.wav, which only the whole song's row replaces.
    for (const auto& r : rows) {
        const RenderRun result = render_run({r.song, "-o", target});
        EXPECT_EQ(result.status, r.status) << r.song << ": " << result.err;
    }
}

// A song file is held in memory whole while it is read: its version code is looked at first,
// and a file larger than the song's memory budget is refused before it is read. Both files are
// sparse: two gigabytes of zeros, and a valid version code with 1.5 GB of zeros behind it.
TEST(Rzrender, LooksAtTheVersionCodeAndTheLengthBeforeReadingTheWholeFile) {
    Folder dir;
    const std::string target = dir.at("out.wav");
    // truncate extends the file with zeros without writing them, so multi-gigabyte files take
    // almost no disk space.
    auto sparse = [&](const std::string& name, const std::vector<uint8_t>& head, off_t length) {
        const std::string p = dir.file(name, head);
        EXPECT_EQ(::truncate(p.c_str(), length), 0);
        return p;
    };
    std::vector<uint8_t> code = {'R', 'Z', 'K', 'A', 'L', 'I', 'D', 'O', 'R', '-',
                                 '0', '7', '1', '1', '1', '9', 0,   0,   0,   0};
    // 2147483647 zero bytes are refused on the version code alone, before the length is
    // considered.
    const std::string zeros = sparse("zeros.rzkop", {}, 2147483647);
    // A valid code followed by 1500000000 bytes, which is more than the 1073741824-byte budget.
    // 1500000000 / 1048576 is about 1430.5, shown rounded as 1431 MiB.
    const std::string large = sparse("large.rzkop", code, 1500000000);
    const struct {
        std::string song;
        std::string err;
    } rows[] = {
        {zeros, "rzrender: cannot read " + zeros + ": 10 fmt unknown \n"},
        {large, "rzrender: cannot read " + large +
                    ": it holds 1500000000 bytes (1431 MiB), more than the song's memory budget of "
                    "1073741824 bytes (1024 MiB)\n"},
    };
    for (const auto& r : rows) {
        const RenderRun result = render_run({r.song, "-o", target});
        EXPECT_EQ(result.status, 1) << r.song;
        EXPECT_EQ(result.err, r.err);
        // Neither refusal may create the target.
        EXPECT_FALSE(fs::exists(target));
    }
}

// Songs that claim much in a few bytes on disk: 64 million events are refused as the composer
// refuses them, before their pool is made; a comment of 1000 MB is cut to a few pages and the
// song behind it renders.
TEST(Rzrender, SongsThatClaimMuchAreRefusedOrRenderedFromWhatTheyKeep) {
    // Like the earlier sparse helper, but resize_file pads with zeros and then a tail is appended
    // after the hole.
    Folder dir;
    const std::string target = dir.at("out.wav");
    auto sparse = [&](const std::string& name, const std::vector<uint8_t>& head, uint64_t zeros,
                      const std::vector<uint8_t>& tail) {
        const std::string p = dir.file(name, head);
        fs::resize_file(p, head.size() + zeros);
        std::ofstream(p, std::ios::binary | std::ios::app)
            .write(reinterpret_cast<const char*>(tail.data()), static_cast<std::streamsize>(tail.size()));
        return p;
    };
    const uint32_t events = 64000000;
    rztest::ProjectBuilder many = rztest::ProjectBuilder::project(5).master_v5(480, 4, 120.0f);
    std::vector<uint8_t> head = many.tag("Event V5").bytes();
    // Appends two little-endian 32-bit values after the tag: 4 × events + 4 and then events.
    for (const uint32_t v : {4 * events + 4, events})
        for (int i = 0; i < 4; i++)
            head.push_back(static_cast<uint8_t>(v >> (8 * i)));
    // Four zero bytes per event, 256000000 bytes of hole, so the claimed events seem to be present
    // on disk.
    const std::string song_of_events = sparse("events.rzkop", head, uint64_t{4} * events, {});
    const RenderRun refused = render_run({song_of_events, "-o", target, "--seconds", "1"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "rzrender: cannot read " + song_of_events + ": 23 event full\n");
    EXPECT_FALSE(fs::exists(target));

    rztest::ProjectBuilder commented = rztest::ProjectBuilder::project(5).master_v5(480, 4, 120.0f);
    // A second project's bytes with its first 16 bytes dropped, so the units and end follow the
    // huge comment chunk directly.
    const std::vector<uint8_t> tail =
        rztest::ProjectBuilder::with_code("0123456789abcdef", false).num_unit(1).end().bytes();
    const std::string song_commented =
        sparse("comment.rzkop", commented.text_chunk("textCOMM", 1000000000, "").bytes(), 1000000000,
               std::vector<uint8_t>(tail.begin() + 16, tail.end()));
    const RenderRun rendered = render_run({song_commented, "-o", target, "--seconds", "1"});
    EXPECT_EQ(rendered.status, 0) << rendered.err;
    EXPECT_TRUE(fs::exists(target));
}

namespace {

// The program run with RZ_KERNELS set: its status and what it wrote to stderr.
RenderRun run_program(const char* kernels, const std::vector<std::string>& args, const Folder& dir) {
    const std::string err_path = dir.at("stderr.txt");
    std::vector<std::string> env_strings = {std::string("RZ_KERNELS=") + kernels};
    for (char** e = environ; *e; e++)
        if (std::strncmp(*e, "RZ_KERNELS=", 11) != 0) env_strings.push_back(*e);
    std::vector<char*> envp;
    // The char pointers point into env_strings and arg_strings, which outlive the spawn, so they
    // stay valid for it.
    for (std::string& e : env_strings)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> arg_strings = {RZRENDER_PROGRAM};
    arg_strings.insert(arg_strings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : arg_strings)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    RenderRun r{-1, "", ""};
    if (posix_spawn(&pid, RZRENDER_PROGRAM, &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) r.status = WEXITSTATUS(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    // stderr.txt is rewritten by each run because of O_TRUNC, so only this run's output is read
    // back.
    const std::vector<uint8_t> err = read_file(err_path);
    r.err.assign(err.begin(), err.end());
    return r;
}

} // namespace

// Each kernel family the machine supports must render the same bytes as this process's own choice.
// Unsupported families and malformed names exit with 2, mention RZ_KERNELS and leave the output
// alone.
TEST(Rzrender, KernelsForcedByTheEnvironmentRenderTheSameFileOrAreRefused) {
    Folder dir;
    const std::string song = dir.file("four.rzkop", four_measure_song());
    const std::string target = dir.file("keep.wav", {'k', 'e', 'e', 'p'});
    // The file this process writes, in its own family.
    const std::string reference = dir.at("reference.wav");
    // The reference uses whatever family this process picked, so equality shows the families
    // render identically.
    ASSERT_EQ(render_run({song, "-o", reference, "--seconds", "3", "--loop"}).status, 0);
    const std::vector<uint8_t> expected = read_file(reference);
    ASSERT_GT(expected.size(), 44u);
    for (int i = 0; i < rznaKERNEL_FAMILIES; i++) {
        const auto family = static_cast<rznaKernels>(i);
        const char* name = rzna_kernels_name(family);
        const std::string out = dir.at(std::string(name) + ".wav");
        const RenderRun r = run_program(name, {song, "-o", out, "--seconds", "3", "--loop"}, dir);
        // Whether a family is supported decides which of the two outcomes is required.
        if (rzna_kernels_supported(family)) {
            EXPECT_EQ(r.status, 0) << name << ": " << r.err;
            EXPECT_EQ(read_file(out), expected) << name;
        } else {
            EXPECT_EQ(r.status, 2) << name;
            EXPECT_NE(r.err.find("RZ_KERNELS"), std::string::npos) << r.err;
            EXPECT_FALSE(fs::exists(out)) << name;
        }
    }
    // Names that differ in case or spelling, or have a trailing space, are all refused.
    for (const char* bad : {"avx", "AVX2", "sse2", "avx512 "}) {
        const RenderRun r = run_program(bad, {song, "-o", target}, dir);
        EXPECT_EQ(r.status, 2) << bad;
        EXPECT_NE(r.err.find("RZ_KERNELS"), std::string::npos) << bad << ": " << r.err;
        EXPECT_EQ(read_file(target), (std::vector<uint8_t>{'k', 'e', 'e', 'p'})) << bad;
    }
}
