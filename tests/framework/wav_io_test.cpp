/*
 * Checks the WAV reader over memory and file handles, the whole-file writer and the streaming
 * writer. Inputs are built byte by byte. wav_head gives the RIFF/WAVE start and a format chunk,
 * chunk wraps a body with its tag and size, and ramp gives recognisable sample bytes. Reader
 * tables state which headers open and what format and frame count they report. Writer tests read
 * the written file back and compare header fields and samples, and check that a failure leaves an
 * existing file as it was. One test shells out to the sox tool and fails when it is absent.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bytes.h"
#include "framework/base/desc.h"
#include "framework/platform/os/files.h"
#include "framework/media/wav_io.h"
#include "temp_dir.h"

using rztest::Bytes;
using rztest::TempDir;
using rztest::u16;

namespace {

// "RIFF" size "WAVE" and a "fmt " chunk of fmt_size bytes (16 read, the rest zeros).
Bytes wav_head(int channels, uint32_t rate, int bits, uint32_t fmt_size = 16) {
    // The RIFF size is written as 0, and the reader still opens these files.
    Bytes b;
    b.tag("RIFF").u32(0).tag("WAVE").tag("fmt ").u32(fmt_size);
    // Byte rate is rate*channels*bits/8 and block align is channels*bits/8; for 44100 Hz stereo
    // 16-bit that gives 176400 and 4.
    b.u16(1).u16(channels).u32(rate).u32(rate * channels * bits / 8).u16(channels * bits / 8).u16(bits);
    // Padding is added only for sizes between 17 and 63. A huge claimed size such as 2^31 is
    // therefore written in the header with no body behind it.
    if (fmt_size > 16 && fmt_size < 64) b.zeros(fmt_size - 16);
    return b;
}

Bytes chunk(const char* id, const std::vector<uint8_t>& body) {
    // The size field is the body's exact length, and no pad byte is added after an odd body, which
    // the odd LIST case relies on.
    return Bytes().tag(id).u32(static_cast<uint32_t>(body.size())).raw(body);
}

std::vector<uint8_t> ramp(size_t n) {
    // Each byte is i*7+3 cut to eight bits: 3, 10, 17 and so on. A byte read from the wrong offset
    // then shows up in memcmp.
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; i++)
        v[i] = static_cast<uint8_t>(i * 7 + 3);
    return v;
}

std::string str(const Bytes& b) {
    return std::string(b.vec().begin(), b.vec().end());
}

struct Opened {
    bool ok = false;
    int channels = -1, rate = -1, bits = -1, frames = -1;
};

// Opens the bytes through a memory handle or through a file, the handle left open in d.
Opened open_wav(qoWavReader& r, qoDesc& d, const Bytes& bytes, bool as_file, TempDir& dir) {
    // On a failed open, ok stays false and the outputs stay -1. In memory mode the handle points
    // at the bytes' own storage, so the bytes must outlive the handle's use.
    Opened o;
    if (as_file) {
        rztest::write_file(dir / "t.wav", str(bytes));
        if (!d.open_file_r(u16((dir / "t.wav").string()).c_str())) return o;
    } else if (!d.set_memory_r(bytes.vec().data(), static_cast<int>(bytes.size()))) {
        return o;
    }
    o.ok = r.open(&d, &o.channels, &o.rate, &o.bits, &o.frames);
    return o;
}

// Frames are the data bytes divided by channels*bits/8. For example, 40 bytes give 10 stereo
// 16-bit frames or 40 mono 8-bit frames. A data size beyond the file is held to the bytes present,
// and 10 stereo 16-bit bytes give 2 frames, dropping the last 2 bytes.
TEST(WavReader, OpensHeadersByTheFormatTable) {
    const auto data40 = ramp(40);
    struct {
        const char* name;
        Bytes bytes;
        bool ok;
        int channels, rate, bits, frames;
    } cases[] = {
        {"stereo 16-bit", wav_head(2, 44100, 16).raw(chunk("data", data40)), true, 2, 44100, 16, 10},
        {"mono 8-bit", wav_head(1, 8000, 8).raw(chunk("data", data40)), true, 1, 8000, 8, 40},
        {"an 18-byte format chunk", wav_head(1, 22050, 16, 18).raw(chunk("data", data40)), true, 1, 22050, 16,
         20},
        {"LIST between format and data",
         wav_head(2, 48000, 16).raw(chunk("LIST", ramp(26))).raw(chunk("data", data40)), true, 2, 48000, 16,
         10},
        {"odd LIST skipped without a pad byte",
         wav_head(2, 48000, 16).raw(chunk("LIST", ramp(3))).raw(chunk("data", data40)), true, 2, 48000, 16,
         10},
        {"empty chunk before data", wav_head(1, 11025, 16).raw(chunk("fact", {})).raw(chunk("data", data40)),
         true, 1, 11025, 16, 20},
        {"data larger than the file is held to it", wav_head(2, 44100, 16).tag("data").u32(1000).raw(data40),
         true, 2, 44100, 16, 10},
        {"a part frame at the end is left out", wav_head(2, 44100, 16).raw(chunk("data", ramp(10))), true, 2,
         44100, 16, 2},
        {"data chunk claiming 4 GB", wav_head(1, 44100, 16).tag("data").u32(0xFFFFFFFF).raw(data40), true, 1,
         44100, 16, 20},
        {"empty data", wav_head(1, 44100, 16).tag("data").u32(0), true, 1, 44100, 16, 0},
        {"LIST before the format",
         Bytes().tag("RIFF").u32(0).tag("WAVE").raw(chunk("LIST", ramp(4))).raw(wav_head(1, 8000, 8).vec()),
         false, 0, 0, 0, 0},
        {"24-bit", wav_head(2, 44100, 24).raw(chunk("data", data40)), false, 0, 0, 0, 0},
        {"3 channels", wav_head(3, 44100, 16).raw(chunk("data", data40)), false, 0, 0, 0, 0},
        {"0 channels", wav_head(0, 44100, 16).raw(chunk("data", data40)), false, 0, 0, 0, 0},
        {"rate 0", wav_head(1, 0, 16).raw(chunk("data", data40)), false, 0, 0, 0, 0},
        {"rate past int32", wav_head(1, 0x80000000u, 16).raw(chunk("data", data40)), false, 0, 0, 0, 0},
        {"format chunk of 14 bytes", wav_head(1, 8000, 16, 14).raw(chunk("data", data40)), false, 0, 0, 0, 0},
        {"format chunk size 2^31", wav_head(1, 8000, 16, 0x80000000u).raw(chunk("data", data40)), false, 0, 0,
         0, 0},
        {"chunk size 0x7FFFFFFF",
         wav_head(1, 8000, 16).tag("LIST").u32(0x7FFFFFFF).raw(chunk("data", data40)), false, 0, 0, 0, 0},
        {"chunk size 0x80000000",
         wav_head(1, 8000, 16).tag("LIST").u32(0x80000000u).raw(chunk("data", data40)), false, 0, 0, 0, 0},
        {"chunk size 0xFFFFFFF8",
         wav_head(1, 8000, 16).tag("LIST").u32(0xFFFFFFF8u).raw(chunk("data", data40)), false, 0, 0, 0, 0},
        {"chunk past the end", wav_head(1, 8000, 16).tag("LIST").u32(100).raw(ramp(20)), false, 0, 0, 0, 0},
        {"no data chunk", wav_head(1, 8000, 16).raw(chunk("LIST", ramp(6))), false, 0, 0, 0, 0},
        {"not RIFF",
         Bytes().tag("RIFX").u32(0).tag("WAVE").raw(wav_head(1, 8000, 16).vec()).raw(chunk("data", data40)),
         false, 0, 0, 0, 0},
        {"not WAVE", Bytes().tag("RIFF").u32(0).tag("AVI ").tag("fmt ").u32(16).zeros(16), false, 0, 0, 0, 0},
        {"cut in the format", Bytes().tag("RIFF").u32(0).tag("WAVE").tag("fmt ").u32(16).zeros(9), false, 0,
         0, 0, 0},
    };
    TempDir dir;
    for (const auto& c : cases) {
        // Each case runs through both handle kinds, so memory and file reading must agree.
        for (bool as_file : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (as_file ? " (file)" : " (memory)"));
            qoWavReader r;
            qoDesc d;
            const Opened o = open_wav(r, d, c.bytes, as_file, dir);
            ASSERT_EQ(o.ok, c.ok);
            EXPECT_EQ(r.is_ready(), c.ok);
            if (!c.ok) continue;
            EXPECT_EQ(o.channels, c.channels);
            EXPECT_EQ(o.rate, c.rate);
            EXPECT_EQ(o.bits, c.bits);
            EXPECT_EQ(o.frames, c.frames);
        }
    }
}

// read returns the frames copied, and 0 before open, for a zero or negative count, for a null
// handle and at the end. Asking for 1000 frames with 300 left copies 1200 bytes, and the 0xEE
// guard at byte 4000 proves nothing more was written.
TEST(WavReader, HandsOutFramesUntilNoneAreLeft) {
    const auto data = ramp(1000 * 4);
    const Bytes bytes = wav_head(2, 44100, 16).raw(chunk("data", data));
    TempDir dir;
    for (bool as_file : {false, true}) {
        SCOPED_TRACE(as_file ? "file" : "memory");
        qoWavReader r;
        qoDesc d;
        EXPECT_EQ(r.read(&d, nullptr, 10), 0) << "not ready";
        ASSERT_TRUE(open_wav(r, d, bytes, as_file, dir).ok);
        std::vector<uint8_t> got(1000 * 4 + 16, 0xEE);
        EXPECT_EQ(r.read(&d, got.data(), 700), 700);
        EXPECT_EQ(r.read(&d, got.data() + 700 * 4, 0), 0);
        EXPECT_EQ(r.read(&d, got.data() + 700 * 4, -5), 0);
        EXPECT_EQ(r.read(&d, got.data() + 700 * 4, 1000), 300) << "1000 asked with 300 left";
        EXPECT_EQ(r.read(&d, got.data() + 1000 * 4, 1000), 0);
        EXPECT_EQ(r.get_frames_read(), 1000);
        EXPECT_EQ(0, std::memcmp(got.data(), data.data(), data.size()));
        EXPECT_EQ(got[4000], 0xEE) << "nothing past the frames";
        EXPECT_EQ(r.read(nullptr, got.data(), 1), 0);
    }
}

// sox makes a 30 ms 440 Hz tone in each format and then converts it to headerless samples. The
// reader must hand out exactly those bytes. 8-bit WAV samples are unsigned and 16-bit samples
// signed, hence the two encodings.
TEST(WavReader, ReadsWhatSoxWrites) {
    ASSERT_EQ(std::system("sox --version >/dev/null 2>&1"), 0)
        << "sox is missing (tools/setup.sh installs it)";
    TempDir dir;
    struct {
        int rate, channels, bits;
    } cases[] = {{44100, 2, 16}, {22050, 1, 16}, {8000, 1, 8}, {48000, 2, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " " << c.channels << " " << c.bits);
        const std::string wav = (dir / "s.wav").string(), raw = (dir / "s.raw").string();
        const std::string enc = c.bits == 8 ? "-e unsigned-integer -b 8" : "-e signed-integer -b 16";
        ASSERT_EQ(
            std::system(("sox -D -n -r " + std::to_string(c.rate) + " -c " + std::to_string(c.channels) +
                         " " + enc + " " + wav + " synth 0.03 sine 440 vol 0.8 2>/dev/null")
                            .c_str()),
            0);
        ASSERT_EQ(std::system(("sox -D " + wav + " -t raw " + enc + " " + raw + " 2>/dev/null").c_str()), 0);
        const std::string want = rztest::read_file(raw);
        qoDesc d;
        ASSERT_TRUE(d.open_file_r(u16(wav).c_str()));
        qoWavReader r;
        int ch = 0, rate = 0, bits = 0, frames = 0;
        ASSERT_TRUE(r.open(&d, &ch, &rate, &bits, &frames));
        EXPECT_EQ(ch, c.channels);
        EXPECT_EQ(rate, c.rate);
        EXPECT_EQ(bits, c.bits);
        ASSERT_EQ(static_cast<size_t>(frames) * ch * bits / 8, want.size());
        std::string got(want.size(), '\0');
        EXPECT_EQ(r.read(&d, got.data(), frames), frames);
        EXPECT_EQ(got, want);
    }
}

// ---- whole-file writer --------------------------------------------------------------------

struct FaultGuard {
    // Clears any armed fault when the test leaves, even after a failing ASSERT, so no later test
    // meets an injected failure.
    ~FaultGuard() { rzp_fault_clear(); }
};

// A header is 44 bytes and the RIFF size is 36 plus the data bytes. Here 3 stereo frames are 12
// bytes, so the RIFF size is 48, and the byte rate is 22050*4 = 88200.
TEST(WavWriteFile, WritesTheHeaderAndFramesByTheTable) {
    TempDir dir;
    const std::u16string path = u16((dir / "out.wav").string());
    const std::vector<int16_t> frames = {1, -1, 300, -300, 32767, -32768};
    ASSERT_TRUE(qoWav_write_file(path.c_str(), 2, 22050, 3, frames.data()));
    Bytes want;
    want.tag("RIFF")
        .u32(36 + 12)
        .tag("WAVE")
        .tag("fmt ")
        .u32(16)
        .u16(1)
        .u16(2)
        .u32(22050)
        .u32(22050 * 4)
        .u16(4)
        .u16(16);
    want.tag("data").u32(12);
    for (int16_t s : frames)
        want.i16(s);
    // Comparing hex text makes a mismatch print readable bytes.
    EXPECT_EQ(rztest::hex(std::vector<uint8_t>(want.vec())), rztest::hex([&] {
                  const std::string s = rztest::read_file(dir / "out.wav");
                  return std::vector<uint8_t>(s.begin(), s.end());
              }()));
    ASSERT_TRUE(qoWav_write_file(path.c_str(), 1, 8000, 0, nullptr)) << "no frames: a header alone";
    EXPECT_EQ(rztest::read_file(dir / "out.wav").size(), 44u);
}

// INT_MAX stereo frames of 4 bytes, or a rate of INT_MAX times 4, cannot fit the 32-bit size
// fields. Like the other bad formats, these are refused with the old file left untouched.
TEST(WavWriteFile, RefusesBadFormatsAndKeepsTheOldFileOnFailure) {
    TempDir dir;
    const std::u16string path = u16((dir / "keep.wav").string());
    rztest::write_file(dir / "keep.wav", "old contents");
    const int16_t s[4] = {};
    struct {
        const char* name;
        int channels, rate, frames;
        const void* data;
    } refused[] = {
        {"0 channels", 0, 44100, 1, s},
        {"3 channels", 3, 44100, 1, s},
        {"rate 0", 1, 0, 1, s},
        {"negative frames", 1, 44100, -1, s},
        {"frames without data", 1, 44100, 1, nullptr},
        {"data past the 32-bit fields", 2, 44100, INT_MAX, s},
        {"bytes per second past 32 bits", 2, INT_MAX, 1, s},
    };
    for (const auto& c : refused) {
        EXPECT_FALSE(qoWav_write_file(path.c_str(), c.channels, c.rate, c.frames, c.data)) << c.name;
        EXPECT_EQ(rztest::read_file(dir / "keep.wav"), "old contents") << c.name;
    }
    FaultGuard guard;
    // Each armed fault (write, sync or rename) must fail the call, keep the old contents and leave
    // only keep.wav in the folder.
    for (rzpFault fault : {rzpFault::write, rzpFault::sync, rzpFault::rename}) {
        rzp_fault_arm(fault);
        EXPECT_FALSE(qoWav_write_file(path.c_str(), 2, 44100, 2, s));
        rzp_fault_clear();
        EXPECT_EQ(rztest::read_file(dir / "keep.wav"), "old contents");
        EXPECT_EQ(dir.names(), std::vector<std::string>{"keep.wav"}) << "no temporary file is left";
    }
    EXPECT_FALSE(qoWav_write_file(u16((dir / "no/such/folder.wav").string()).c_str(), 1, 8000, 1, s));
    EXPECT_FALSE(qoWav_write_file(nullptr, 1, 8000, 1, s));
}

// ---- streaming writer ---------------------------------------------------------------------

uint32_t u32_at(const std::string& s, size_t at) {
    // Reads a little-endian 32-bit field. The top byte is widened to uint32_t before the shift by
    // 24, so a byte of 0x80 or more cannot shift into an int's sign bit.
    return static_cast<uint8_t>(s[at]) | (static_cast<uint8_t>(s[at + 1]) << 8) |
           (static_cast<uint8_t>(s[at + 2]) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(s[at + 3])) << 24);
}

// begin announces 0 frames. The writes of 400, 0, 350 and 250 frames cover bytes 0, 1600, 3000 and
// 4000 of the ramp without gaps. finish then patches the RIFF size to 4044-8 = 4036 and the data
// size to 4000.
TEST(WavWriter, FinishSettlesTheSizesToWhatWasWritten) {
    TempDir dir;
    const std::u16string path = u16((dir / "build.wav").string());
    const auto samples = ramp(1000 * 4);
    qoDesc d;
    ASSERT_TRUE(d.open_file_w(path.c_str()));
    qoWavWriter w;
    ASSERT_TRUE(w.begin(&d, 2, 44100, 16, 0));
    EXPECT_TRUE(w.is_active());
    ASSERT_TRUE(w.write(&d, samples.data(), 400));
    ASSERT_TRUE(w.write(&d, samples.data() + 1600, 0));
    ASSERT_TRUE(w.write(&d, samples.data() + 1600, 350));
    ASSERT_TRUE(w.write(&d, samples.data() + 3000, 250));
    EXPECT_EQ(w.get_frames_written(), 1000);
    ASSERT_TRUE(w.finish(&d));
    EXPECT_FALSE(w.is_active());
    int pos = 0;
    ASSERT_TRUE(d.get_pos(&pos));
    EXPECT_EQ(pos, 44) << "left after the data-size field";
    ASSERT_TRUE(d.close());

    const std::string file = rztest::read_file(dir / "build.wav");
    ASSERT_EQ(file.size(), 4044u);
    EXPECT_EQ(u32_at(file, 4), 4036u);
    EXPECT_EQ(u32_at(file, 40), 4000u);
    EXPECT_EQ(file.substr(0, 4), "RIFF");
    EXPECT_EQ(file.substr(36, 4), "data");
    EXPECT_EQ(0, std::memcmp(file.data() + 44, samples.data(), 4000));

    // The reader takes what the writer made.
    qoDesc in;
    // Reopening the finished file with the reader confirms the patched header is one it accepts.
    ASSERT_TRUE(in.open_file_r(path.c_str()));
    qoWavReader r;
    int ch = 0, rate = 0, bits = 0, frames = 0;
    ASSERT_TRUE(r.open(&in, &ch, &rate, &bits, &frames));
    EXPECT_EQ(frames, 1000);
}

TEST(WavWriter, SamplesGoOutLittleEndianWhateverTheMachineAndOnlyTo16Bits) {
    TempDir dir;
    for (int channels : {1, 2}) {
        SCOPED_TRACE(channels);
        const std::u16string path = u16((dir / "s.wav").string());
        // More samples than one piece of a conversion holds.
        std::vector<int16_t> samples(3001 * static_cast<size_t>(channels));
        for (size_t i = 0; i < samples.size(); i++)
            samples[i] = static_cast<int16_t>(0x1234 + static_cast<int>(i) * 7 - (i % 2 ? 0x4000 : 0));
        qoDesc d;
        ASSERT_TRUE(d.open_file_w(path.c_str()));
        qoWavWriter w;
        ASSERT_TRUE(w.begin(&d, channels, 22050, 16, 3001));
        ASSERT_TRUE(w.write_samples(&d, samples.data(), 1000));
        ASSERT_TRUE(w.write_samples(&d, samples.data() + 1000 * channels, 2001));
        EXPECT_EQ(w.get_frames_written(), 3001);
        ASSERT_TRUE(w.finish(&d));
        ASSERT_TRUE(d.close());
        const std::string file = rztest::read_file(dir / "s.wav");
        ASSERT_EQ(file.size(), 44 + samples.size() * 2);
        // Every sample must appear low byte first at offset 44 + 2*i.
        for (size_t i = 0; i < samples.size(); i++) {
            const auto u = static_cast<uint16_t>(samples[i]);
            ASSERT_EQ(static_cast<uint8_t>(file[44 + 2 * i]), u & 0xFF) << i;
            ASSERT_EQ(static_cast<uint8_t>(file[45 + 2 * i]), u >> 8) << i;
        }
    }
    qoDesc d;
    ASSERT_TRUE(d.open_file_w(u16((dir / "e.wav").string()).c_str()));
    qoWavWriter w;
    ASSERT_TRUE(w.begin(&d, 1, 8000, 8, 1));
    const int16_t one = 1;
    // write_samples only takes 16-bit files; in an 8-bit file the call is refused.
    EXPECT_FALSE(w.write_samples(&d, &one, 1)) << "an 8-bit file takes no 16-bit samples";
    d.abandon();
}

// begin writes a 44-byte header announcing frames*channels*bits/8 data bytes. For example,
// 441000*4 = 1764000. An overflowing size is held at 0xFFFFFFFF and negative frames announce 0.
// The later calls show that write and finish need an active writer, a handle and data, and that
// finish only succeeds once.
TEST(WavWriter, AnnouncesSizesHeldToTheFieldAndRefusesBadUse) {
    struct {
        const char* name;
        int channels, rate, bits, frames;
        bool ok;
        uint32_t data_size;
    } cases[] = {
        {"mono 8-bit", 1, 8000, 8, 1000, true, 1000},
        {"stereo 16-bit", 2, 44100, 16, 441000, true, 1764000},
        {"past 32 bits: held", 2, 44100, 16, INT_MAX, true, 0xFFFFFFFFu},
        {"negative frames announce none", 1, 44100, 16, -5, true, 0},
        {"3 channels", 3, 44100, 16, 1, false, 0},
        {"12 bits", 1, 44100, 12, 1, false, 0},
        {"rate 0", 1, 0, 16, 1, false, 0},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::u16string path = u16((dir / "a.wav").string());
        qoDesc d;
        ASSERT_TRUE(d.open_file_w(path.c_str()));
        qoWavWriter w;
        ASSERT_EQ(w.begin(&d, c.channels, c.rate, c.bits, c.frames), c.ok);
        EXPECT_EQ(w.is_active(), c.ok);
        ASSERT_TRUE(d.close());
        if (!c.ok) continue;
        // A build cancelled before finish keeps the announced size and a RIFF size of 0.
        const std::string file = rztest::read_file(dir / "a.wav");
        ASSERT_EQ(file.size(), 44u);
        EXPECT_EQ(u32_at(file, 4), 0u);
        EXPECT_EQ(u32_at(file, 40), c.data_size);
        // The byte rate at offset 28 is rate*channels*bits/8, as in the whole-file header.
        EXPECT_EQ(u32_at(file, 28), static_cast<uint32_t>(c.rate * c.channels * c.bits / 8));
    }

    qoWavWriter w;
    qoDesc d;
    const uint8_t frame[4] = {};
    EXPECT_FALSE(w.write(&d, frame, 1)) << "inactive";
    EXPECT_FALSE(w.finish(&d)) << "inactive";
    EXPECT_FALSE(w.begin(nullptr, 2, 44100, 16, 0));
    ASSERT_TRUE(d.open_file_w(u16((dir / "b.wav").string()).c_str()));
    ASSERT_TRUE(w.begin(&d, 2, 44100, 16, 0));
    EXPECT_FALSE(w.write(&d, nullptr, 1));
    EXPECT_FALSE(w.write(nullptr, frame, 1));
    EXPECT_FALSE(w.write(&d, frame, -1));
    EXPECT_FALSE(w.finish(nullptr));
    qoDesc memory;
    ASSERT_TRUE(memory.set_memory_r(frame, 4));
    EXPECT_FALSE(w.finish(&memory)) << "only a file is patched";
    EXPECT_TRUE(w.finish(&d));
    EXPECT_FALSE(w.finish(&d)) << "finished once";
}

} // namespace
