/*
 * Tests qoPlayPCM, a player that holds one 16-bit PCM sound from a WAV file, an Ogg file or
 * memory. It converts that sound to the output channel count and rate as it renders, and it can
 * also loop, crop and save the sound. The Sampler fixture gives each test an initialised player
 * with Ogg enabled and a temporary directory. The helpers build WAV bytes whose samples count
 * frames, so any rendered value shows which source frame it came from. Tests follow the order
 * load, open or set_pcm, then set_output_format, set_loop and start, then render or fill. File
 * tests also check lazy decoding, that failures clear the sound, and that source files are closed,
 * counting descriptors through /proc/self/fd.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bytes.h"
#include "error_capture.h"
#include "framework/base/desc.h"
#include "framework/media/play_pcm.h"
#include "framework/media/wav_io.h"
#include "ogg_encoder.h"
#include "temp_dir.h"

using rztest::Bytes;
using rztest::TempDir;
using rztest::u16;

namespace {

// A 16-bit WAV file of the given interleaved samples.
std::string wav_bytes(int channels, int rate, const std::vector<int16_t>& samples, int bits = 16) {
    // The 44-byte header is RIFF, WAVE, a 16-byte fmt chunk with format tag 1 (PCM), then the data
    // chunk. The data size counts two bytes per sample whatever bits says. Example: 1 channel,
    // 8000 Hz, 50 samples gives data 100, RIFF size 136, byte rate 16000 and block align 2.
    Bytes b;
    const uint32_t data = static_cast<uint32_t>(samples.size() * 2);
    b.tag("RIFF").u32(36 + data).tag("WAVE").tag("fmt ").u32(16).u16(1).u16(channels).u32(rate);
    // Byte rate and block align are derived from bits, so passing bits changes only these header
    // fields and the bits field, not the sample bytes written below.
    b.u32(rate * channels * bits / 8).u16(channels * bits / 8).u16(bits).tag("data").u32(data);
    for (int16_t s : samples)
        b.i16(s);
    return std::string(b.vec().begin(), b.vec().end());
}

// Samples that tell frames apart: frame i of channel c holds i × (c ? -1 : 1).
std::vector<int16_t> counting(int frames, int channels) {
    // Example: counting(3, 2) gives {0, 0, 1, -1, 2, -2}. A rendered left sample equals its source
    // frame index, and a right sample its negation.
    std::vector<int16_t> v;
    for (int i = 0; i < frames; i++)
        for (int c = 0; c < channels; c++)
            v.push_back(static_cast<int16_t>(c ? -i : i));
    return v;
}

// Copies frames × channels samples out of the player's buffer, so later changes to the player
// leave the result alone; an empty vector means the player holds no sound.
std::vector<int16_t> held(const qoPlayPCM& p) {
    int ch = 0, rate = 0, frames = 0;
    const int16_t* b = p.get_pcm(&ch, &rate, &frames);
    if (!b) return {};
    return std::vector<int16_t>(b, b + static_cast<size_t>(frames) * ch);
}

// Counts this process's open descriptors, which needs Linux's /proc. The directory iterator holds
// one descriptor of its own while listing, but it does so in every call, so differences between
// calls reflect the player's files.
int open_descriptors() {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)e;
        n++;
    }
    return n;
}

// Each test gets a fresh player that has passed init and enable_ogg; tests that need an
// uninitialised player build their own qoPlayPCM instead.
struct Sampler : ::testing::Test {
    TempDir dir;
    qoPlayPCM p;
    void SetUp() override {
        ASSERT_TRUE(p.init());
        ASSERT_TRUE(p.enable_ogg());
    }
    // Writes the bytes into the temporary directory and returns the path as UTF-16, the form open,
    // load and save_wav take through c_str().
    std::u16string file(const std::string& name, const std::string& bytes) {
        rztest::write_file(dir / name, bytes);
        return u16((dir / name).string());
    }
    std::u16string file(const std::string& name, const std::vector<uint8_t>& bytes) {
        return file(name, std::string(bytes.begin(), bytes.end()));
    }
    // Renders n frames in blocks of the given size.
    std::vector<int16_t> render(int n, int block = 1 << 30) {
        // Each block must render exactly the frames asked; the default block of 1 << 30 renders
        // everything in one call.
        std::vector<int16_t> out;
        for (int done = 0; done < n;) {
            const int k = std::min(block, n - done);
            // Sized for two channels, the most any test outputs, and filled with 0x7777 so a
            // sample the player never wrote stands out.
            std::vector<int16_t> buf(static_cast<size_t>(k) * 2, 0x7777);
            EXPECT_EQ(p.render(buf.data(), k), k);
            // Keeps only k × out_channels samples, which is why out_channels must match the
            // player's output format.
            out.insert(out.end(), buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(k) * out_channels);
            done += k;
        }
        return out;
    }
    // Tests set the output format through output() so that render slices its buffers with the
    // right channel count.
    int out_channels = 1;
    // Keeps out_channels in step with the player; a refused format fails the test before
    // out_channels changes.
    void output(int channels, int rate) {
        ASSERT_TRUE(p.set_output_format(channels, rate));
        out_channels = channels;
    }
};

// ---- rendering ----------------------------------------------------------------------------

TEST_F(Sampler, MonoAt44100RenderedToStereoAt22050TakesEverySecondSample) {
    ASSERT_TRUE(p.load(file("m.wav", wav_bytes(1, 44100, counting(200, 1))).c_str(), qoPlayPCM::KIND_WAV));
    // 44100 to 22050 steps two source frames per output frame, and mono is copied to both output
    // channels.
    output(2, 22050);
    ASSERT_TRUE(p.start(0, false));
    const auto out = render(100);
    for (int k = 0; k < 100; k++) {
        // Output frame k holds source frame 2k in both channels, e.g. frame 50 holds 100, 100.
        ASSERT_EQ(out[2 * k], 2 * k) << k;
        ASSERT_EQ(out[2 * k + 1], 2 * k) << k;
    }
}

TEST_F(Sampler, ConvertsChannelsAndStepsByTheRateRatio) {
    // Stereo to mono averages the channels and truncates toward zero, so (3 + -6) / 2 gives -1 and
    // (100 + 101) / 2 gives 100; full-scale pairs stay at -32768 and 32767. Mono to stereo
    // duplicates each sample. Doubling the rate repeats each frame. 9000 to 6000 steps 1.5 frames,
    // reading positions 0, 1.5, 3, 4.5, 6 and 7.5 down to frames 0, 1, 3, 4, 6 and 7, with no
    // interpolation.
    struct {
        int src_ch, src_rate, out_ch, out_rate;
        std::vector<int16_t> src;
        std::vector<int16_t> want;
    } cases[] = {
        {2, 8000, 1, 8000, {3, -6, 100, 101, -32768, -32768, 32767, 32767}, {-1, 100, -32768, 32767}},
        {1, 8000, 2, 8000, {5, -7}, {5, 5, -7, -7}},
        {2, 8000, 2, 8000, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {1, 8000, 1, 16000, {10, 20, 30}, {10, 10, 20, 20, 30, 30}},
        {1, 9000, 1, 6000, {0, 1, 2, 3, 4, 5, 6, 7, 8}, {0, 1, 3, 4, 6, 7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.src_ch << "ch " << c.src_rate << " -> " << c.out_ch << "ch " << c.out_rate);
        // set_pcm takes a frame count, so the sample count is divided by the source channels; each
        // case replaces the previous case's sound.
        ASSERT_TRUE(p.set_pcm(c.src_ch, c.src_rate, c.src.data(), static_cast<int>(c.src.size()) / c.src_ch));
        output(c.out_ch, c.out_rate);
        ASSERT_TRUE(p.start(0, false));
        const auto out = render(static_cast<int>(c.want.size()) / c.out_ch);
        EXPECT_EQ(out, c.want);
        // The frames asked stop short of the source's end (the 9000 Hz case reaches position 7.5
        // of 9), so no case ends the sound.
        EXPECT_FALSE(p.is_end());
    }
}

TEST_F(Sampler, PastTheEndWithoutLoopItEndsAndFillsSilence) {
    ASSERT_TRUE(p.set_pcm(2, 44100, counting(10, 2).data(), 10));
    output(2, 44100);
    // Starting at frame 4 of 10 leaves six frames, 4 to 9, before the end.
    ASSERT_TRUE(p.start(4, false));
    std::vector<int16_t> buf(32, 0x7777);
    // The call still reports all 16 frames, even though only six came from the sound.
    EXPECT_EQ(p.render(buf.data(), 16), 16);
    for (int k = 0; k < 6; k++)
        EXPECT_EQ(buf[2 * k], 4 + k);
    // Samples 12 to 31 are the ten frames past the end, and they are written as silence rather
    // than left at 0x7777.
    for (int k = 12; k < 32; k++)
        EXPECT_EQ(buf[k], 0) << k;
    EXPECT_TRUE(p.is_end());
    std::fill(buf.begin(), buf.end(), 0x7777);
    // Once ended, render returns 0 and writes nothing at all, unlike the call that crossed the
    // end.
    EXPECT_EQ(p.render(buf.data(), 16), 0) << "an ended sound renders nothing";
    EXPECT_EQ(buf[0], 0x7777);
    ASSERT_TRUE(p.start(0, false)) << "start clears the end";
    EXPECT_FALSE(p.is_end());
    EXPECT_EQ(p.render(buf.data(), 1), 1);
}

TEST_F(Sampler, LoopRunsFromStartThenBetweenLoopStartAndEnd) {
    ASSERT_TRUE(p.set_pcm(1, 1000, counting(400, 1).data(), 400));
    output(1, 1000);
    // The loop sets first 0, start 100, loop start 200 and end 300 inside a 400-frame sound.
    ASSERT_TRUE(p.set_loop(0, 100, 200, 300));
    ASSERT_TRUE(p.start(0, true));
    // Block sizes of 1, 7 and 441 move the wrap from end back to loop start into the middle of a
    // block or onto its edge; every size must give the same 1000 frames.
    for (int block : {1000, 1, 7, 441}) {
        SCOPED_TRACE(block);
        // Restarting resets the position, so each block size begins afresh. With looping on,
        // playback begins at the loop's start point 100 even though 0 is passed.
        ASSERT_TRUE(p.start(0, true));
        const auto out = render(1000, block);
        std::vector<int16_t> want;
        // Expected output is 100 to 299 once, then 200 to 299 repeated: 200 + 8 × 100 = 1000
        // frames.
        for (int i = 100; i < 300; i++)
            want.push_back(static_cast<int16_t>(i));
        while (want.size() < 1000)
            for (int i = 200; i < 300 && want.size() < 1000; i++)
                want.push_back(static_cast<int16_t>(i));
        EXPECT_EQ(out, want);
        EXPECT_FALSE(p.is_end());
    }
}

TEST_F(Sampler, ALoopThatStartsAtItsEndEndsTheSound) {
    struct {
        int start, loop_start, end;
    } cases[] = {{50, 80, 80}, {0, 400, 400}, {399, 400, 400}, {10, 10, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " " << c.loop_start << " " << c.end);
        ASSERT_TRUE(p.set_pcm(1, 1000, counting(400, 1).data(), 400));
        output(1, 1000);
        ASSERT_TRUE(p.set_loop(0, c.start, c.loop_start, c.end));
        ASSERT_TRUE(p.start(0, true));
        std::vector<int16_t> out(600, 0x7777);
        // The render that crosses the end reports all 600 frames and fills the rest with silence.
        EXPECT_EQ(p.render(out.data(), 600), 600);
        for (int i = 0; i < 600; i++) {
            // Samples before end − start count up from start; every later sample is 0.
            const int want = i < c.end - c.start ? c.start + i : 0;
            ASSERT_EQ(out[i], want) << i;
        }
        EXPECT_TRUE(p.is_end());
    }
}

TEST_F(Sampler, SetLoopKeepsThePointsInOrderInsideTheSound) {
    ASSERT_TRUE(p.set_pcm(1, 1000, counting(100, 1).data(), 100));
    struct {
        int first, start, loop_start, end;
        bool ok;
    } cases[] = {
        {0, 0, 0, 100, true},      {-7, 10, 20, 30, true},  {999, 99, 100, 100, true}, {0, 20, 10, 30, false},
        {0, 10, 40, 30, false},    {0, -1, 0, 10, false},   {0, 0, -1, 10, false},     {0, 0, 0, -1, false},
        {0, 100, 100, 100, false}, {0, 0, 101, 101, false}, {0, 0, 0, 101, false},
    };
    for (const auto& c : cases) {
        // Resets to a known loop so that a refused call can be detected by its end still reading
        // 100.
        p.set_loop(0, 0, 0, 100);
        EXPECT_EQ(p.set_loop(c.first, c.start, c.loop_start, c.end), c.ok)
            << c.first << " " << c.start << " " << c.loop_start << " " << c.end;
        int first = 0, start = 0, loop_start = 0, end = 0;
        p.get_loop(&first, &start, &loop_start, &end);
        if (c.ok) {
            EXPECT_EQ(first, c.first);
            EXPECT_EQ(start, c.start);
            EXPECT_EQ(loop_start, c.loop_start);
            EXPECT_EQ(end, c.end);
        } else {
            EXPECT_EQ(end, 100) << "a refused loop changes nothing";
        }
    }
    qoPlayPCM fresh;
    // A player that never ran init refuses any loop.
    EXPECT_FALSE(fresh.set_loop(0, 0, 0, 0)) << "not initialised";
}

TEST_F(Sampler, FillTakesWholeFramesOnly) {
    rztest::FirstErrorBuffer errors;
    std::vector<int16_t> buf(64, 0x7777);
    int given = -1, asked = 16;
    // With no output format the frame size is unknown, so fill refuses.
    EXPECT_FALSE(p.fill(buf.data(), &given, &asked)) << "no output format";
    output(2, 44100);
    // asked and given count bytes: a stereo 16-bit frame is 4 bytes, and 6 is not a multiple of 4.
    asked = 6;
    EXPECT_FALSE(p.fill(buf.data(), &given, &asked));
    // The message shows the request (6) and the frame size (4).
    EXPECT_EQ(errors.text(), "req smp inv: 6(4)");
    asked = 0;
    // A request of zero bytes is refused too.
    EXPECT_FALSE(p.fill(buf.data(), &given, &asked));

    // Without a sound, or past its end, the buffer is silence rather than what it held.
    asked = 16;
    // 16 bytes is four stereo frames, or eight samples.
    EXPECT_TRUE(p.fill(buf.data(), &given, &asked));
    EXPECT_EQ(given, 16);
    for (int k = 0; k < 8; k++)
        EXPECT_EQ(buf[k], 0);
    EXPECT_EQ(buf[8], 0x7777) << "only the bytes asked";

    ASSERT_TRUE(p.set_pcm(1, 44100, counting(3, 1).data(), 3));
    // The 3-frame mono sound starts at frame 1, so frames 1 and 2 are duplicated to both channels
    // and the last two frames are silence.
    ASSERT_TRUE(p.start(1, false));
    std::fill(buf.begin(), buf.end(), 0x7777);
    EXPECT_TRUE(p.fill(buf.data(), &given, &asked));
    EXPECT_EQ((std::vector<int16_t>(buf.begin(), buf.begin() + 8)),
              (std::vector<int16_t>{1, 1, 2, 2, 0, 0, 0, 0}));
    std::fill(buf.begin(), buf.end(), 0x7777);
    // Past the end fill still succeeds and writes silence, where render on an ended sound returns
    // 0 and writes nothing.
    EXPECT_TRUE(p.fill(buf.data(), &given, &asked));
    for (int k = 0; k < 8; k++)
        EXPECT_EQ(buf[k], 0);
}

// ---- files --------------------------------------------------------------------------------

TEST_F(Sampler, OpenRefusesWhatItCannotHold) {
    const auto wav16 = wav_bytes(1, 8000, counting(50, 1));
    const auto path = file("ok.wav", wav16);
    // A mono 8-bit PCM WAV at 8000 Hz with eight zero data bytes, which the player must refuse.
    Bytes eight;
    eight.tag("RIFF")
        .u32(36 + 8)
        .tag("WAVE")
        .tag("fmt ")
        .u32(16)
        .u16(1)
        .u16(1)
        .u32(8000)
        .u32(8000)
        .u16(1)
        .u16(8);
    eight.tag("data").u32(8).zeros(8);
    struct {
        const char* name;
        std::u16string path;
        int kind;
    } cases[] = {
        {"8-bit WAV", file("8.wav", std::string(eight.vec().begin(), eight.vec().end())),
         qoPlayPCM::KIND_WAV},
        {"WAV without frames", file("0.wav", wav_bytes(2, 8000, {})), qoPlayPCM::KIND_WAV},
        {"missing file", u16((dir / "none.wav").string()), qoPlayPCM::KIND_WAV},
        {"a folder", u16(dir.str()), qoPlayPCM::KIND_WAV},
        {"WAV opened as Ogg", path, qoPlayPCM::KIND_OGG},
        {"Ogg of 6 channels", file("6.ogg", rztest::ogg_encode(rztest::ogg_tones(2000, 6, 48000), 6, 48000)),
         qoPlayPCM::KIND_OGG},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A good WAV is opened before each bad one, so each case also shows that a failed open
        // drops the sound it replaced.
        ASSERT_TRUE(p.open(path.c_str(), qoPlayPCM::KIND_WAV));
        EXPECT_FALSE(p.open(c.path.c_str(), c.kind));
        EXPECT_EQ(p.get_source_kind(), qoPlayPCM::KIND_NONE) << "a failed open clears the sound";
        EXPECT_EQ(p.get_buffer(), nullptr);
        EXPECT_FALSE(p.has_source_open());
        // With no sound held, start fails.
        EXPECT_FALSE(p.start(0, false));
    }
    ASSERT_TRUE(p.open(path.c_str(), qoPlayPCM::KIND_WAV));
    // An unknown kind is refused up front and leaves the WAV in place.
    EXPECT_FALSE(p.open(path.c_str(), 3)) << "an unknown kind";
    EXPECT_EQ(p.get_source_kind(), qoPlayPCM::KIND_WAV) << "refused before anything changed";
    qoPlayPCM bare;
    // Before init both open and enable_ogg fail; init and enable_ogg each succeed only once.
    EXPECT_FALSE(bare.open(path.c_str(), qoPlayPCM::KIND_WAV)) << "not initialised";
    EXPECT_FALSE(bare.enable_ogg()) << "not initialised";
    ASSERT_TRUE(bare.init());
    EXPECT_FALSE(bare.init()) << "twice";
    const auto ogg = file("m.ogg", rztest::ogg_encode(rztest::ogg_tones(1000, 1, 8000), 1, 8000));
    // An initialised player without enable_ogg refuses Ogg files.
    EXPECT_FALSE(bare.open(ogg.c_str(), qoPlayPCM::KIND_OGG)) << "Ogg not enabled";
    ASSERT_TRUE(bare.enable_ogg());
    EXPECT_FALSE(bare.enable_ogg()) << "twice";
    EXPECT_TRUE(bare.open(ogg.c_str(), qoPlayPCM::KIND_OGG));
    EXPECT_FALSE(bare.is_end());
}

TEST_F(Sampler, OpenDecodesOnlyAsRenderingNeeds) {
    const auto samples = counting(5000, 2);
    ASSERT_TRUE(p.open(file("s.wav", wav_bytes(2, 44100, samples)).c_str(), qoPlayPCM::KIND_WAV));
    // Open reads only the header: 5000 frames announced, none decoded yet, but 20000 bytes (5000 ×
    // 2 channels × 2 bytes) already set aside for the whole sound.
    EXPECT_EQ(p.get_frame_count(), 5000);
    EXPECT_EQ(p.get_decoded_frames(), 0);
    EXPECT_EQ(p.get_pcm_bytes(), 20000);
    EXPECT_TRUE(p.has_source_open());
    output(2, 22050);
    ASSERT_TRUE(p.start(0, false));
    std::vector<int16_t> buf(200);
    ASSERT_EQ(p.render(buf.data(), 100), 100);
    // 100 output frames at half the source rate reach source position 200, and one frame more is
    // decoded.
    EXPECT_EQ(p.get_decoded_frames(), 201) << "int(44100 / 22050 × 100) + 1";
    // Sample 198 is the left channel of output frame 99, which is source frame 198.
    EXPECT_EQ(buf[198], 198);
    while (!p.is_end())
        p.render(buf.data(), 100);
    EXPECT_EQ(p.get_decoded_frames(), 5000);
    // Decoding the last frame closes the source file, and the full buffer then equals the WAV's
    // samples.
    EXPECT_FALSE(p.has_source_open()) << "closed once everything is decoded";
    EXPECT_EQ(held(p), samples);
}

TEST_F(Sampler, LoadsOggLinksOfOneOrTwoChannels) {
    for (int channels : {1, 2}) {
        SCOPED_TRACE(channels);
        const auto ogg =
            rztest::ogg_encode(rztest::ogg_tones(7000, channels, 22050, 330.0, 0.2), channels, 22050);
        int ch = 0, rate = 0;
        // The expected samples come from the test helper's direct decode of the same bytes, not
        // from the player.
        const auto want = rztest::ogg_decode_direct(ogg, &ch, &rate);
        // load decodes the whole stream at once, so every frame is decoded and no file stays open
        // afterwards.
        ASSERT_TRUE(p.load(file("t.ogg", ogg).c_str(), qoPlayPCM::KIND_OGG));
        EXPECT_EQ(p.get_source_kind(), qoPlayPCM::KIND_OGG);
        EXPECT_EQ(p.get_channels(), channels);
        EXPECT_EQ(p.get_frame_count(), 7000);
        EXPECT_EQ(p.get_decoded_frames(), 7000);
        EXPECT_FALSE(p.has_source_open());
        EXPECT_EQ(held(p), want);
    }
}

TEST_F(Sampler, AChainedLinkOfAnotherShapeEndsTheSound) {
    // The first link fits one page, which vorbisfile passes over when it opens a chain: the
    // reader still starts from its first frame.
    const auto mono = rztest::ogg_encode(rztest::ogg_tones(3000, 1, 44100), 1, 44100, 0.3f, 1);
    ASSERT_LE(rztest::ogg_pages(mono).size(), 3u);
    const auto stereo = rztest::ogg_encode(rztest::ogg_tones(2000, 2, 44100), 2, 44100, 0.3f, 2);
    auto chained = mono;
    chained.insert(chained.end(), stereo.begin(), stereo.end());
    int ch = 0, rate = 0;
    const auto first = rztest::ogg_decode_direct(mono, &ch, &rate);
    // 3000 samples of a mono link means 3000 frames.
    ASSERT_EQ(first.size(), 3000u);

    // The player takes its shape from the first link and its frame count from the whole chain
    // (5000). It stops at the stereo link after 3000 frames, so load reports failure.
    EXPECT_FALSE(p.load(file("c.ogg", chained).c_str(), qoPlayPCM::KIND_OGG))
        << "fewer frames than announced";
    EXPECT_EQ(p.get_channels(), 1);
    EXPECT_EQ(p.get_frame_count(), 5000);
    EXPECT_EQ(p.get_decoded_frames(), 3000);
    EXPECT_FALSE(p.has_source_open());
    const auto got = held(p);
    EXPECT_EQ(std::vector<int16_t>(got.begin(), got.begin() + 3000), first);
    // The 2000 frames that were never decoded stay silent in the held buffer.
    EXPECT_EQ(std::vector<int16_t>(got.begin() + 3000, got.end()), std::vector<int16_t>(2000, 0));

    // Links of one shape are one sound (links of several pages, which a direct decode reads
    // whole too).
    const auto a = rztest::ogg_encode(rztest::ogg_tones(30000, 1, 22050, 330.0, 0.3), 1, 22050, 0.3f, 3);
    const auto b = rztest::ogg_encode(rztest::ogg_tones(9000, 1, 22050, 500.0, 0.2), 1, 22050, 0.3f, 4);
    ASSERT_GE(rztest::ogg_pages(a).size(), 4u);
    auto same = a;
    same.insert(same.end(), b.begin(), b.end());
    // Two mono links at 22050 Hz, 30000 and 9000 frames, load as one 39000-frame sound.
    ASSERT_TRUE(p.load(file("s.ogg", same).c_str(), qoPlayPCM::KIND_OGG));
    EXPECT_EQ(p.get_decoded_frames(), 39000);
    EXPECT_EQ(held(p), rztest::ogg_decode_direct(same, &ch, &rate));
}

TEST_F(Sampler, LyingLastGranuleNeverWritesPastTheSound) {
    const auto ogg = rztest::ogg_encode(rztest::ogg_tones(20000, 2, 44100, 330.0, 0.3), 2, 44100);
    int ch = 0, rate = 0;
    const auto direct = rztest::ogg_decode_direct(ogg, &ch, &rate);
    const auto pages = rztest::ogg_pages(ogg);
    ASSERT_GT(pages.size(), 3u);
    int opened = 0;
    // Rewrites the last page's granule position so the announced length is short, near, long or 1
    // frame, against the true 20000 frames.
    for (int64_t granule : {int64_t{5000}, int64_t{19999}, int64_t{20001}, int64_t{30000}, int64_t{1}}) {
        SCOPED_TRACE(granule);
        auto lying = ogg;
        rztest::ogg_set_granule(lying, pages.back(), granule);
        const auto path = file("l.ogg", lying);
        // A length that open refuses is skipped; at least four of the five values must open.
        if (!p.open(path.c_str(), qoPlayPCM::KIND_OGG)) continue;
        opened++;
        // The announced frame count, not the true one, sets the size of the held buffer.
        const int total = p.get_frame_count();
        const bool loaded = p.load(path.c_str(), qoPlayPCM::KIND_OGG);
        // load succeeds exactly when decoding filled every announced frame, and decoding never
        // goes past that count.
        EXPECT_EQ(loaded, p.get_decoded_frames() == total);
        EXPECT_LE(p.get_decoded_frames(), total);
        const auto got = held(p);
        ASSERT_EQ(got.size(), static_cast<size_t>(total) * 2);
        // common is half the shorter sample count, and that many leading samples are compared
        // against the direct decode.
        const size_t common = std::min(got.size(), direct.size()) / 2;
        EXPECT_EQ(std::vector<int16_t>(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(common)),
                  std::vector<int16_t>(direct.begin(), direct.begin() + static_cast<std::ptrdiff_t>(common)))
            << "the first frames are the stream's";
    }
    EXPECT_GE(opened, 4);
}

TEST_F(Sampler, TruncatedOggFailsCleanly) {
    const auto ogg = rztest::ogg_encode(rztest::ogg_tones(30000, 2, 22050, 330.0, 0.3), 2, 22050);
    const auto pages = rztest::ogg_pages(ogg);
    ASSERT_GT(pages.size(), 3u);
    for (size_t cut :
         {size_t{10}, pages[1].offset, pages[2].offset + 5, pages[pages.size() - 1].offset, ogg.size() - 1}) {
        SCOPED_TRACE(cut);
        const auto path = file(
            "cut.ogg", std::vector<uint8_t>(ogg.begin(), ogg.begin() + static_cast<std::ptrdiff_t>(cut)));
        const bool loaded = p.load(path.c_str(), qoPlayPCM::KIND_OGG);
        // A truncated file may still load; if it does, every announced frame was decoded.
        if (loaded) {
            EXPECT_EQ(p.get_decoded_frames(), p.get_frame_count());
        }
        // Whatever load returns, no source file may stay open.
        EXPECT_FALSE(p.has_source_open());
    }
}

TEST_F(Sampler, EverySourceFileIsClosedExactlyOnce) {
    const auto wav = file("a.wav", wav_bytes(2, 44100, counting(3000, 2)));
    const auto ogg = file("a.ogg", rztest::ogg_encode(rztest::ogg_tones(6000, 2, 44100), 2, 44100));
    // Starts like an Ogg page but is not a valid stream, so open must fail and release anything it
    // opened.
    const auto bad = file("bad.ogg", std::string("OggS not really"));
    // Counted after the files are written, so the base holds none of them.
    const int base = open_descriptors();
    struct Step {
        const char* name;
        std::function<void()> run;
    };
    std::vector<int16_t> buf(4000);
    // The steps run in order on one shared player, each starting from the state the previous step
    // left.
    const Step steps[] = {
        {"WAV open", [&] { ASSERT_TRUE(p.open(wav.c_str(), qoPlayPCM::KIND_WAV)); }},
        {"render part",
         [&] {
             p.set_output_format(2, 44100);
             p.start(0, false);
             p.render(buf.data(), 100);
         }},
        {"Ogg open over it", [&] { ASSERT_TRUE(p.open(ogg.c_str(), qoPlayPCM::KIND_OGG)); }},
        {"render part", [&] { p.render(buf.data(), 100); }},
        {"crop", [&] { ASSERT_TRUE(p.crop()); }},
        {"Ogg load", [&] { ASSERT_TRUE(p.load(ogg.c_str(), qoPlayPCM::KIND_OGG)); }},
        {"failed Ogg open", [&] { ASSERT_FALSE(p.open(bad.c_str(), qoPlayPCM::KIND_OGG)); }},
        {"WAV load", [&] { ASSERT_TRUE(p.load(wav.c_str(), qoPlayPCM::KIND_WAV)); }},
        {"Ogg open then clear",
         [&] {
             ASSERT_TRUE(p.open(ogg.c_str(), qoPlayPCM::KIND_OGG));
             p.clear();
         }},
        {"Ogg open then release",
         [&] {
             ASSERT_TRUE(p.open(ogg.c_str(), qoPlayPCM::KIND_OGG));
             p.render(buf.data(), 10);
             p.release();
             // release undoes init and enable_ogg, so they are repeated to bring the player back
             // to the fixture's state for the following checks.
             ASSERT_TRUE(p.init());
             ASSERT_TRUE(p.enable_ogg());
         }},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        s.run();
        // After every step, exactly one descriptor may be open, and only while the player reports
        // a source open.
        EXPECT_EQ(open_descriptors(), base + (p.has_source_open() ? 1 : 0));
    }
    p.release();
    EXPECT_EQ(open_descriptors(), base);
}

TEST_F(Sampler, CropMidDecodeKeepsTheRangeOfTheWholeSound) {
    const auto samples = counting(6000, 2);
    const auto ogg = rztest::ogg_encode(rztest::ogg_tones(6000, 2, 44100, 330.0, 0.2), 2, 44100);
    int ch = 0, rate = 0;
    const auto ogg_samples = rztest::ogg_decode_direct(ogg, &ch, &rate);
    struct {
        const char* name;
        std::u16string path;
        int kind;
        const std::vector<int16_t>& whole;
    } cases[] = {
        {"WAV", file("c.wav", wav_bytes(2, 44100, samples)), qoPlayPCM::KIND_WAV, samples},
        {"Ogg", file("c.ogg", ogg), qoPlayPCM::KIND_OGG, ogg_samples},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(p.open(c.path.c_str(), c.kind));
        output(2, 44100);
        ASSERT_TRUE(p.start(0, false));
        std::vector<int16_t> buf(2 * 300);
        ASSERT_EQ(p.render(buf.data(), 300), 300);
        // The asserts require fewer than 1000 frames decoded, so the crop must decode the rest of
        // the kept range itself.
        ASSERT_LT(p.get_decoded_frames(), 1000) << "the crop comes mid-decode";
        // The kept range is frames 1000 to 4999, 4000 frames in all; the other points move back by
        // the cut of 1000.
        ASSERT_TRUE(p.set_loop(1500, 1000, 2500, 5000));
        ASSERT_TRUE(p.crop());
        EXPECT_FALSE(p.has_source_open());
        EXPECT_EQ(p.get_frame_count(), 4000);
        EXPECT_EQ(p.get_decoded_frames(), 4000);
        // Stereo frames 1000 to 4999 are samples 2000 to 9999 of the whole sound.
        EXPECT_EQ(held(p), std::vector<int16_t>(c.whole.begin() + 2000, c.whole.begin() + 10000));
        int first = -1, start = -1, loop_start = -1, end = -1;
        p.get_loop(&first, &start, &loop_start, &end);
        EXPECT_EQ((std::vector<int>{first, start, loop_start, end}), (std::vector<int>{500, 0, 1500, 4000}));
        // Position 300 minus the 1000 frames cut would be −700, so it is clamped to 0.
        EXPECT_EQ(p.get_position(), 0) << "the position (300) moved back, not below 0";
    }
    ASSERT_TRUE(p.set_pcm(1, 8000, counting(10, 1).data(), 10));
    ASSERT_TRUE(p.set_loop(0, 4, 6, 6));
    // Crop keeps start to end (frames 4 and 5) and drops everything after end.
    ASSERT_TRUE(p.crop());
    EXPECT_EQ(held(p), (std::vector<int16_t>{4, 5}));
    // The first point is kept unchecked: moving it back saturates instead of wrapping.
    for (int first_point : {INT_MIN, INT_MIN + 1, -1, INT_MAX}) {
        SCOPED_TRACE(first_point);
        ASSERT_TRUE(p.set_pcm(1, 8000, counting(10, 1).data(), 10));
        ASSERT_TRUE(p.set_loop(first_point, 3, 5, 8));
        ASSERT_TRUE(p.crop());
        int first = 7;
        p.get_loop(&first, nullptr, nullptr, nullptr);
        // Any first point below 3 becomes 0 without wrapping, even INT_MIN; INT_MAX becomes
        // INT_MAX − 3.
        EXPECT_EQ(first, first_point < 3 ? 0 : first_point - 3);
    }
    ASSERT_TRUE(p.set_loop(0, 1, 1, 1));
    rztest::FirstErrorBuffer errors;
    // Start equals end, so the crop would keep no frames; it fails with the same message as
    // set_pcm with zero frames.
    EXPECT_FALSE(p.crop()) << "nothing between start and end";
    EXPECT_EQ(errors.text(), "** qoMEM-z **");
    p.clear();
    EXPECT_FALSE(p.crop()) << "no sound";
}

TEST_F(Sampler, SaveWavWritesEveryFrameOfTheSound) {
    const auto samples = counting(3000, 2);
    const auto src = file("src.wav", wav_bytes(2, 32000, samples));
    const std::u16string out = u16((dir / "out.wav").string());
    ASSERT_TRUE(p.open(src.c_str(), qoPlayPCM::KIND_WAV));
    EXPECT_FALSE(p.save_wav(out.c_str(), qoPlayPCM::KIND_OGG));
    // The sound is only open, not decoded; save_wav still writes every frame, with the same
    // 44-byte layout as wav_bytes.
    ASSERT_TRUE(p.save_wav(out.c_str(), qoPlayPCM::KIND_WAV)) << "saved before anything was rendered";
    EXPECT_EQ(rztest::read_file(dir / "out.wav"), wav_bytes(2, 32000, samples));
    p.clear();
    // With no sound held, save_wav fails.
    EXPECT_FALSE(p.save_wav(out.c_str(), qoPlayPCM::KIND_WAV));
}

// ---- sounds from memory -------------------------------------------------------------------

TEST_F(Sampler, SetPcmCopiesTheFrames) {
    rztest::FirstErrorBuffer errors;
    std::vector<int16_t> s = counting(5, 2);
    ASSERT_TRUE(p.set_pcm(2, 48000, s.data(), 5));
    s[0] = 99;
    EXPECT_EQ(held(p), counting(5, 2)) << "a copy, not the caller's block";
    EXPECT_EQ(p.get_source_kind(), qoPlayPCM::KIND_WAV);
    EXPECT_EQ(p.get_decoded_frames(), 5);
    // 5 frames × 2 channels × 2 bytes gives 20 bytes; sounds from memory report the WAV kind.
    EXPECT_EQ(p.get_pcm_bytes(), 20);
    EXPECT_FALSE(p.set_pcm(2, 48000, s.data(), 0));
    EXPECT_EQ(errors.text(), "** qoMEM-z **");
    EXPECT_FALSE(p.set_pcm(3, 48000, s.data(), 1));
    EXPECT_FALSE(p.set_pcm(1, 0, s.data(), 1));
    EXPECT_FALSE(p.set_pcm(1, 48000, nullptr, 1));
    EXPECT_FALSE(p.set_pcm(2, 48000, s.data(), -1));
    // The refused calls that come after a good set_pcm leave the player without a sound at all.
    EXPECT_EQ(p.get_buffer(), nullptr) << "a refused sound leaves none";

    qoPlayPCM plain; // the output's voice slots use it without init
    ASSERT_TRUE(plain.set_pcm(1, 8000, s.data(), 3));
    ASSERT_TRUE(plain.set_output_format(1, 8000));
    ASSERT_TRUE(plain.start(0, false));
    int16_t out[4] = {7, 7, 7, 7};
    EXPECT_EQ(plain.render(out, 4), 4);
    // s[0] is now 99, so the three mono frames are 99, 0 and 1, followed by one silent frame.
    EXPECT_EQ((std::vector<int16_t>{out[0], out[1], out[2], out[3]}), (std::vector<int16_t>{99, 0, 1, 0}));
    // Past the end, this uninitialised player still reports that it has not ended.
    EXPECT_FALSE(plain.is_end()) << "not initialised: never reported ended";
}

TEST_F(Sampler, MakeToneBuildsTheTestSquareWave) {
    ASSERT_TRUE(p.make_tone(0.5f, 1, 8800));
    // 0.5 s at 8800 Hz gives 4400 frames.
    EXPECT_EQ(p.get_frame_count(), 4400);
    auto v = held(p);
    struct {
        int index, value;
    } pins[] = {{0, -4096},  {19, -4096}, {20, 4096},   {40, 4096}, {41, -4096},
                {59, -4096}, {60, 4096},  {2199, 4096}, {2200, 0},  {4399, 0}};
    for (const auto& pin : pins)
        EXPECT_EQ(v[pin.index], pin.value) << pin.index;

    ASSERT_TRUE(p.make_tone(0.1f, 2, 44100));
    EXPECT_EQ(p.get_frame_count(), 4410);
    EXPECT_EQ(p.get_channels(), 2);

    struct {
        float seconds;
        int channels, rate;
    } refused[] = {{0.0f, 1, 44100},     {-1.0f, 1, 44100},     {NAN, 1, 44100},
                   {INFINITY, 1, 44100}, {1.0f, 3, 44100},      {1.0f, 1, 0},
                   {1e-6f, 1, 44100},    {100000.0f, 2, 44100}, {1.0f, 2, INT_MAX}};
    for (const auto& r : refused) {
        EXPECT_FALSE(p.make_tone(r.seconds, r.channels, r.rate))
            << r.seconds << " " << r.channels << " " << r.rate;
        // Each refusal also leaves the player without a sound.
        EXPECT_EQ(p.get_buffer(), nullptr);
    }
}

} // namespace
