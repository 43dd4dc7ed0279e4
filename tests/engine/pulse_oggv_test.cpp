/*
 * Exercises rznaPulse_Oggv, which loads an Ogg Vorbis stream from a callback stream, reports its
 * shape, decodes it into a 16-bit rznaPulse_PCM, and carries the undecoded bytes in a chunk of
 * four 32-bit numbers followed by the stream. Fixtures come from a test encoder writing 330 Hz
 * tones. Decoded samples are compared with a direct decode of the same bytes by the test helpers.
 * A load or chunk read either yields a usable object or leaves none of its data, which
 * expect_no_data checks. The last test drives the oggv_mem read, seek, tell and close callbacks
 * over a held byte range.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "bytes.h"
#include "engine/pulse_oggv.h"
#include "engine/pulse_pcm.h"
#include "memstream.h"
#include "ogg_encoder.h"

using rztest::Bytes;
using rztest::MemStream;

namespace {

// Rebuilds little-endian 16-bit samples from the PCM buffer, so bytes 0x34, 0x12 give 0x1234. A
// trailing odd byte is dropped, and a null buffer gives an empty vector.
std::vector<int16_t> samples16(const rznaPulse_PCM& p) {
    std::vector<int16_t> out;
    const uint8_t* b = p.get_buffer();
    for (int i = 0; b && i + 1 < p.get_buffer_size(); i += 2)
        out.push_back(static_cast<int16_t>(b[i] | (b[i + 1] << 8)));
    return out;
}

// serial sets the Ogg stream serial number. Links joined into one chain below are given distinct
// serials.
std::vector<uint8_t> encode(int frames, int channels, int rate, int serial = 1, double noise = 0.0) {
    return rztest::ogg_encode(rztest::ogg_tones(frames, channels, rate, 330.0, noise), channels, rate, 0.3f,
                              serial);
}

// Encoded once and shared by the tests that need a small mono stream.
const std::vector<uint8_t>& mono22050() {
    static const std::vector<uint8_t> b = encode(1000, 1, 22050);
    return b;
}

rznaErrorCode load(rznaPulse_Oggv& o, const std::vector<uint8_t>& bytes) {
    MemStream s(bytes);
    return o.read_ogg_file(&s);
}

// n starts at -1 to show that get_data writes 0 when there is no data.
void expect_no_data(const rznaPulse_Oggv& o) {
    int n = -1;
    EXPECT_EQ(o.get_data(&n), nullptr);
    EXPECT_EQ(n, 0);
    EXPECT_FALSE(o.get_info(nullptr, nullptr, nullptr));
    EXPECT_EQ(o.get_mate_size(), 0);
}

// The direct decode's interleaved samples of frames [from, from + n) at the given channels.
std::vector<int16_t> pick(const std::vector<int16_t>& all, int channels, int left, int right, size_t frames) {
    std::vector<int16_t> out;
    for (size_t i = 0; i < frames; i++) {
        out.push_back(all[i * channels + left]);
        if (right >= 0) out.push_back(all[i * channels + right]);
    }
    return out;
}

TEST(OggDecode, MonoAndStereoDecodeAsVorbisfileDoes) {
    struct Row {
        int channels, rate, frames;
    } rows[] = {{1, 22050, 1000}, {2, 44100, 3000}, {2, 8000, 1}, {1, 48000, 20000}};
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.channels << "ch " << r.rate << "Hz " << r.frames);
        const auto bytes =
            r.channels == 1 && r.rate == 22050 ? mono22050() : encode(r.frames, r.channels, r.rate);
        ASSERT_FALSE(bytes.empty());
        rznaPulse_Oggv o(RZ_MEM_CALLBACKS);
        ASSERT_EQ(load(o, bytes), rznaOK);
        int ch = 0, sps = 0, n = 0;
        ASSERT_TRUE(o.get_info(&ch, &sps, &n));
        EXPECT_EQ(ch, r.channels);
        EXPECT_EQ(sps, r.rate);
        // get_info counts frames per channel, so the stereo row reports 3000, not 6000.
        EXPECT_EQ(n, r.frames);

        rznaPulse_PCM pcm(RZ_MEM_CALLBACKS);
        ASSERT_EQ(o.decode(&pcm), rznaOK);
        EXPECT_EQ(pcm.get_channels(), r.channels);
        EXPECT_EQ(pcm.get_sps(), r.rate);
        EXPECT_EQ(pcm.get_bps(), 16);
        // Output is always 16-bit, and the body length equals get_info's frame count.
        EXPECT_EQ(pcm.get_body_samples(), r.frames);
        int dch = 0, drate = 0;
        const auto direct = rztest::ogg_decode_direct(bytes, &dch, &drate);
        EXPECT_EQ(samples16(pcm), direct);
        EXPECT_EQ(o.get_info(nullptr, nullptr, nullptr), true) << "null pointers are allowed";
    }
}

TEST(OggDecode, MoreThanTwoChannelsFoldToFrontLeftAndRight) {
    struct Row {
        int channels, rate, left, right;
    } rows[] = {{6, 48000, 0, 2}, {3, 22050, 0, 2}, {4, 22050, 0, 1},
                {5, 22050, 0, 2}, {8, 22050, 0, 2}, {10, 22050, 0, 1}};
    // More than two channels fold to stereo from two source channels. Three, five, six and eight
    // take channels 0 and 2, while four and ten take 0 and 1. get_info still reports the stream's
    // own count.
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.channels << " channels");
        const auto bytes = encode(1500, r.channels, r.rate);
        ASSERT_FALSE(bytes.empty());
        rznaPulse_Oggv o(RZ_MEM_CALLBACKS);
        ASSERT_EQ(load(o, bytes), rznaOK);
        int ch = 0;
        ASSERT_TRUE(o.get_info(&ch, nullptr, nullptr));
        EXPECT_EQ(ch, r.channels) << "the stream's own count is kept";
        rznaPulse_PCM pcm(RZ_MEM_CALLBACKS);
        ASSERT_EQ(o.decode(&pcm), rznaOK);
        EXPECT_EQ(pcm.get_channels(), 2);
        ASSERT_EQ(pcm.get_body_samples(), 1500);
        const auto direct = rztest::ogg_decode_direct(bytes, nullptr, nullptr);
        ASSERT_EQ(direct.size(), 1500u * r.channels);
        EXPECT_EQ(samples16(pcm), pick(direct, r.channels, r.left, r.right, 1500));
    }
}

TEST(OggDecode, AFirstLinkOfOnePageIsNotLost) {
    // A short first link fits one page; opening the chain leaves the decoder in the second.
    const auto a = encode(3000, 1, 22050, 21);
    const auto b = encode(2000, 1, 22050, 22);
    const auto first = rztest::ogg_decode_direct(a, nullptr, nullptr);
    const auto second = rztest::ogg_decode_direct(b, nullptr, nullptr);
    ASSERT_EQ(first.size(), 3000u);
    ASSERT_EQ(second.size(), 2000u);
    std::vector<uint8_t> chained = a;
    chained.insert(chained.end(), b.begin(), b.end());
    rznaPulse_Oggv o(RZ_MEM_CALLBACKS);
    ASSERT_EQ(load(o, chained), rznaOK);
    rznaPulse_PCM pcm(RZ_MEM_CALLBACKS);
    ASSERT_EQ(o.decode(&pcm), rznaOK);
    // 3000 + 2000 frames, with each link's samples in order.
    ASSERT_EQ(pcm.get_body_samples(), 5000);
    const auto got = samples16(pcm);
    EXPECT_EQ(std::vector<int16_t>(got.begin(), got.begin() + 3000), first);
    EXPECT_EQ(std::vector<int16_t>(got.begin() + 3000, got.end()), second);
}

TEST(OggDecode, ChainedLinksOfAnotherShapeLeaveTheRestSilent) {
    // Links of several pages each, so that each shape lands in its own pages.
    const auto a = encode(20000, 1, 22050, 11, 0.2);
    ASSERT_GE(rztest::ogg_pages(a).size(), 4u);
    struct Row {
        const char* name;
        std::vector<uint8_t> second;
        bool whole; // the second link is decoded too
    };
    // A second link with another channel count or rate is counted in the length but decoded as
    // silence. A second link of the same shape decodes as the direct decode does.
    const Row rows[] = {
        {"1 then 6 channels", encode(8000, 6, 22050, 12, 0.2), false},
        {"22050 then 44100 Hz", encode(8000, 1, 44100, 13, 0.2), false},
        {"two links alike", encode(8000, 1, 22050, 14, 0.2), true},
    };
    const auto first = rztest::ogg_decode_direct(a, nullptr, nullptr);
    ASSERT_EQ(first.size(), 20000u);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        std::vector<uint8_t> chained = a;
        chained.insert(chained.end(), r.second.begin(), r.second.end());
        rznaPulse_Oggv o(RZ_MEM_CALLBACKS);
        ASSERT_EQ(load(o, chained), rznaOK);
        int ch = 0, sps = 0, n = 0;
        ASSERT_TRUE(o.get_info(&ch, &sps, &n));
        EXPECT_EQ(ch, 1);
        EXPECT_EQ(sps, 22050);
        EXPECT_EQ(n, 28000) << "the total counts every link";
        rznaPulse_PCM pcm(RZ_MEM_CALLBACKS);
        ASSERT_EQ(o.decode(&pcm), rznaOK);
        EXPECT_EQ(pcm.get_channels(), 1);
        EXPECT_EQ(pcm.get_sps(), 22050);
        ASSERT_EQ(pcm.get_body_samples(), 28000);
        const auto got = samples16(pcm);
        EXPECT_EQ(std::vector<int16_t>(got.begin(), got.begin() + 20000), first);
        if (r.whole) {
            EXPECT_EQ(got, rztest::ogg_decode_direct(chained, nullptr, nullptr));
        } else {
            // The 8000 frames of a mismatched link stay zero.
            EXPECT_EQ(std::vector<int16_t>(got.begin() + 20000, got.end()), std::vector<int16_t>(8000, 0));
        }
    }
}

// A stream long enough for several audio pages.
const std::vector<uint8_t>& long_stereo() {
    static const std::vector<uint8_t> b = encode(40000, 2, 44100, 1, 0.2);
    return b;
}

TEST(OggDecode, DamagedStreamsStayInsideTheBuffer) {
    const auto& good = long_stereo();
    const auto pages = rztest::ogg_pages(good);
    ASSERT_GE(pages.size(), 5u);
    const auto& last = pages.back();
    const auto& mid = pages[pages.size() / 2];
    ASSERT_GT(last.granule, 0);

    struct Row {
        const char* name;
        std::vector<uint8_t> bytes;
        int64_t frames; // expected total; -1 when the load must be refused
    };
    // Rewrites the last page's granule, which the loader reports as the total length.
    auto with_granule = [&](int64_t g) {
        auto b = good;
        rztest::ogg_set_granule(b, last, g);
        return b;
    };
    // XORs a byte in the middle of the middle page's body. With fix_crc the page checksum is
    // recomputed so the damage reaches the decoder; otherwise the page fails its check.
    auto flipped = [&](bool fix_crc) {
        auto b = good;
        b[mid.offset + mid.header_size + mid.body_size / 2] ^= 0x5A;
        if (fix_crc) rztest::ogg_fix_crc(b, mid);
        return b;
    };
    const Row rows[] = {
        {"final granule halved", with_granule(last.granule / 2), last.granule / 2},
        {"final granule raised", with_granule(last.granule * 3), last.granule * 3},
        {"final granule absurd", with_granule(int64_t{1} << 40), -1},
        {"final granule beyond 4096 frames a byte",
         with_granule(4096 * static_cast<int64_t>(good.size()) + 1), -1},
        {"truncated mid-page", std::vector<uint8_t>(good.begin(), good.begin() + mid.offset + mid.size() / 2),
         0},
        {"a flipped byte, CRC left", flipped(false), 40000},
        {"a flipped byte, CRC fixed", flipped(true), 40000},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        rznaPulse_Oggv o(RZ_MEM_CALLBACKS);
        const rznaErrorCode code = load(o, r.bytes);
        if (r.frames < 0) {
            EXPECT_EQ(code, rznaERR_VOID);
            expect_no_data(o);
            // Carried in a chunk the length is not probed; decoding refuses it.
            rznaPulse_Oggv m(RZ_MEM_CALLBACKS);
            // The chunk header claims two channels, 44100 Hz, 40000 frames and the blob's size.
            // read_mate accepts it without probing, and decode then fails with the Ogg code.
            MemStream s(
                Bytes().i32(2).i32(44100).i32(40000).i32(static_cast<int32_t>(r.bytes.size())).raw(r.bytes));
            ASSERT_TRUE(m.read_mate(&s));
            rznaPulse_PCM pcm(RZ_MEM_CALLBACKS);
            EXPECT_EQ(m.decode(&pcm), rznaERR_OGG);
            continue;
        }
        ASSERT_EQ(code, rznaOK);
        int n = 0;
        ASSERT_TRUE(o.get_info(nullptr, nullptr, &n));
        // The halved, raised and flipped rows check the reported length. The truncated row is
        // checked through the decode only.
        if (r.frames > 0) {
            EXPECT_EQ(n, r.frames);
        }
        rznaPulse_PCM pcm(RZ_MEM_CALLBACKS);
        ASSERT_EQ(o.decode(&pcm), rznaOK);
        // The PCM length follows the reported count even where the stream delivers fewer frames.
        ASSERT_EQ(pcm.get_body_samples(), n);
        // Whatever was decoded agrees with vorbisfile as far as both go.
        const auto got = samples16(pcm);
        const auto direct = rztest::ogg_decode_direct(r.bytes, nullptr, nullptr);
        // Samples are compared only as far as both decodes go. Frames past what the direct decode
        // yields must be zero.
        const size_t common = std::min(got.size(), direct.size());
        EXPECT_TRUE(std::equal(got.begin(), got.begin() + static_cast<long>(common), direct.begin()));
        if (got.size() > direct.size()) {
            EXPECT_EQ(std::vector<int16_t>(got.begin() + static_cast<long>(direct.size()), got.end()),
                      std::vector<int16_t>(got.size() - direct.size(), 0))
                << "frames the stream does not deliver stay silent";
        }
    }
}

TEST(OggFile, RefusesWhatIsNotOggVorbis) {
    struct Row {
        const char* name;
        std::vector<uint8_t> bytes;
        rznaErrorCode code;
    };
    Bytes wav;
    wav.tag("RIFF").u32(36 + 8).tag("WAVEfmt ").u32(16).u16(1).u16(1).u32(8000).u32(8000).u16(1).u16(8);
    wav.tag("data").u32(8).zeros(8);
    // The empty file fails as a read error and the rest as not Ogg Vorbis. The 58-byte prefix
    // stands for the first page alone.
    const Row rows[] = {
        {"a WAV file", wav.vec(), rznaERR_VOID},
        {"an empty file", {}, rznaERR_DESC_R},
        {"the first page only", std::vector<uint8_t>(mono22050().begin(), mono22050().begin() + 58),
         rznaERR_VOID},
        {"OggS and noise", Bytes().tag("OggS").zeros(200).vec(), rznaERR_VOID},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        rznaPulse_Oggv o(RZ_MEM_CALLBACKS);
        // A good stream is loaded first, so each refusal is also seen to drop data already held.
        ASSERT_EQ(load(o, mono22050()), rznaOK);
        EXPECT_EQ(load(o, r.bytes), r.code);
        expect_no_data(o);
    }
}

TEST(OggFile, EveryFailingCallLeavesNoData) {
    const auto& bytes = mono22050();
    MemStream clean(bytes);
    rznaPulse_Oggv probe(RZ_MEM_CALLBACKS);
    ASSERT_EQ(probe.read_ogg_file(&clean), rznaOK);
    // A clean load counts its seeks, position queries and reads. The loops below fail one call of
    // a kind.
    ASSERT_GT(clean.seeks + clean.pos_queries + clean.reads, 0);
    // Failing any single seek or position query makes the load answer the read code and keep
    // nothing.
    for (int k = 0; k < clean.seeks; k++) {
        rznaPulse_Oggv o(RZ_MEM_CALLBACKS);
        MemStream s(bytes);
        s.fail_seek_at = k;
        EXPECT_EQ(o.read_ogg_file(&s), rznaERR_DESC_R) << "seek " << k;
        expect_no_data(o);
    }
    for (int k = 0; k < clean.pos_queries; k++) {
        rznaPulse_Oggv o(RZ_MEM_CALLBACKS);
        MemStream s(bytes);
        s.fail_pos_at = k;
        EXPECT_EQ(o.read_ogg_file(&s), rznaERR_DESC_R) << "position " << k;
        expect_no_data(o);
    }
    // Reads fail after none, one, or all but one byte of the stream.
    for (int64_t k : {int64_t{0}, int64_t{1}, static_cast<int64_t>(bytes.size()) - 1}) {
        rznaPulse_Oggv o(RZ_MEM_CALLBACKS);
        MemStream s(bytes);
        s.fail_read_after = k;
        EXPECT_EQ(o.read_ogg_file(&s), rznaERR_DESC_R) << "read after " << k;
        expect_no_data(o);
    }
}

// write_raw_file writes back the loaded bytes unchanged. A failing stream or an object with no
// data answers false.
TEST(OggFile, RawExportIsByteIdentical) {
    rznaPulse_Oggv o(RZ_MEM_CALLBACKS);
    ASSERT_EQ(load(o, long_stereo()), rznaOK);
    MemStream out;
    ASSERT_TRUE(o.write_raw_file(&out));
    EXPECT_EQ(out.bytes, long_stereo());
    MemStream failing;
    failing.fail_write_after = 100;
    EXPECT_FALSE(o.write_raw_file(&failing));
    rznaPulse_Oggv empty(RZ_MEM_CALLBACKS);
    MemStream none;
    EXPECT_FALSE(empty.write_raw_file(&none));
}

TEST(OggMate, RoundTripsAndCountsItsSize) {
    // The chunk's numbers are taken as they stand; the bytes are not probed.
    const std::vector<uint8_t> blob(5000, 0x33);
    MemStream in(Bytes().i32(2).i32(32000).i32(12345).i32(5000).raw(blob).u8(0xEE).vec());
    rznaPulse_Oggv o(RZ_MEM_CALLBACKS);
    ASSERT_TRUE(o.read_mate(&in));
    // read_mate stops after the 16-byte header and the 5000 stream bytes, leaving the trailing
    // 0xEE unread.
    EXPECT_EQ(in.pos, 16 + 5000) << "the chunk's bytes only";
    // The chunk size is the 16-byte header plus the stream bytes: 16 + 5000.
    EXPECT_EQ(o.get_mate_size(), 5016);
    int ch = 0, sps = 0, n = 0;
    ASSERT_TRUE(o.get_info(&ch, &sps, &n));
    EXPECT_EQ(ch, 2);
    EXPECT_EQ(sps, 32000);
    EXPECT_EQ(n, 12345);
    MemStream out;
    ASSERT_TRUE(o.write_mate(&out));
    // write_mate writes the same chunk back, without the 0xEE.
    EXPECT_EQ(out.bytes, std::vector<uint8_t>(in.bytes.begin(), in.bytes.end() - 1));

    rznaPulse_Oggv real(RZ_MEM_CALLBACKS);
    ASSERT_EQ(load(real, mono22050()), rznaOK);
    MemStream chunk;
    // A chunk made from a real load is exactly get_mate_size bytes, and reading it back yields an
    // object that decodes the same samples.
    ASSERT_TRUE(real.write_mate(&chunk));
    EXPECT_EQ(static_cast<int>(chunk.bytes.size()), real.get_mate_size());
    chunk.rewind();
    rznaPulse_Oggv back(RZ_MEM_CALLBACKS);
    ASSERT_TRUE(back.read_mate(&chunk));
    rznaPulse_PCM a(RZ_MEM_CALLBACKS), b(RZ_MEM_CALLBACKS);
    ASSERT_EQ(real.decode(&a), rznaOK);
    ASSERT_EQ(back.decode(&b), rznaOK);
    EXPECT_EQ(samples16(a), samples16(b));

    rznaPulse_Oggv empty(RZ_MEM_CALLBACKS);
    MemStream none;
    // With no data write_mate answers false, and it does so too when the stream fails after 20
    // bytes.
    EXPECT_FALSE(empty.write_mate(&none));
    MemStream failing;
    failing.fail_write_after = 20;
    EXPECT_FALSE(real.write_mate(&failing));
}

TEST(OggMate, RefusesBadNumbersBeforeAllocating) {
    struct Row {
        const char* name;
        int32_t channels, sps, frames, size;
        size_t bytes_behind;
    } rows[] = {
        {"size 0", 1, 22050, 10, 0, 10},
        {"negative size", 1, 22050, 10, -1, 10},
        {"size beyond the bytes left", 1, 22050, 10, 11, 10},
        {"size of 2 GiB", 1, 22050, 10, INT32_MAX, 10},
        {"0 channels", 0, 22050, 10, 10, 10},
        {"negative channels", -2, 22050, 10, 10, 10},
        {"0 Hz", 1, 0, 10, 10, 10},
        {"negative frames", 1, 22050, -1, 10, 10},
    };
    // Each bad number refuses the chunk and leaves no data. "Size beyond the bytes left" claims 11
    // with only 10 behind.
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        rznaPulse_Oggv o(RZ_MEM_CALLBACKS);
        MemStream s(Bytes().i32(r.channels).i32(r.sps).i32(r.frames).i32(r.size).zeros(r.bytes_behind).vec());
        EXPECT_FALSE(o.read_mate(&s));
        expect_no_data(o);
    }
    const auto full = Bytes().i32(1).i32(22050).i32(10).i32(10).zeros(10).vec();
    // Every shorter prefix of a valid chunk fails too, including cuts inside the header fields.
    for (size_t cut = 0; cut < full.size(); cut++) {
        rznaPulse_Oggv o(RZ_MEM_CALLBACKS);
        MemStream s(std::vector<uint8_t>(full.begin(), full.begin() + static_cast<long>(cut)));
        EXPECT_FALSE(o.read_mate(&s)) << cut;
        expect_no_data(o);
    }
}

// The decoded size is known from the stream's declared length before anything is decoded, so a
// bound below it refuses the sound with the memory code and no buffer, even where the length is
// a lie (a raised final granule) far beyond what the file's audio holds.
TEST(OggDecode, ADecodedSizeBeyondTheBoundIsRefusedBeforeAnyBufferIsMade) {
    const auto pages = rztest::ogg_pages(long_stereo());
    ASSERT_FALSE(pages.empty());
    const int64_t real = pages.back().granule;
    auto raised = long_stereo();
    rztest::ogg_set_granule(raised, pages.back(), real * 3);
    struct Row {
        const char* what;
        const std::vector<uint8_t>* bytes;
        int64_t frames; // declared
    } rows[] = {{"the real length", &long_stereo(), real}, {"a length raised threefold", &raised, real * 3}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        rznaPulse_Oggv o(RZ_MEM_CALLBACKS);
        ASSERT_EQ(load(o, *r.bytes), rznaOK);
        // Two channels of 16-bit samples make four bytes a frame, so 40000 declared frames would
        // need 160000 bytes. One byte less gives the memory code and no buffer, and the exact size
        // succeeds with a buffer of that size.
        const int64_t bytes = r.frames * 4;
        rznaPulse_PCM over(RZ_MEM_CALLBACKS);
        EXPECT_EQ(o.decode(&over, bytes - 1), rznaERR_MEMORY);
        EXPECT_EQ(over.get_buffer(), nullptr);
        rznaPulse_PCM fits(RZ_MEM_CALLBACKS);
        ASSERT_EQ(o.decode(&fits, bytes), rznaOK);
        EXPECT_EQ(fits.get_buffer_size(), bytes);
    }
}

TEST(OggDecode, CopiesAreEqualAndIndependent) {
    rznaPulse_Oggv src(RZ_MEM_CALLBACKS);
    ASSERT_EQ(load(src, mono22050()), rznaOK);
    // Null callbacks, which copy_from replaces with the source's, as get_read shows below.
    rznaPulse_Oggv dst(nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(dst.copy_from(&src));
    int n1 = 0, n2 = 0;
    const uint8_t* d1 = src.get_data(&n1);
    const uint8_t* d2 = dst.get_data(&n2);
    ASSERT_EQ(n1, n2);
    // The samples go into a new buffer with equal contents.
    EXPECT_NE(d1, d2);
    EXPECT_EQ(0, std::memcmp(d1, d2, static_cast<size_t>(n1)));
    EXPECT_EQ(dst.get_read(), src.get_read());
    int ch = 0, sps = 0, n = 0;
    ASSERT_TRUE(dst.get_info(&ch, &sps, &n));
    EXPECT_EQ(ch, 1);
    EXPECT_EQ(sps, 22050);
    EXPECT_EQ(n, 1000);

    // A self-copy answers true and keeps the same buffer pointer.
    ASSERT_TRUE(src.copy_from(&src));
    EXPECT_EQ(src.get_data(nullptr), d1) << "a self-copy changes nothing";

    rznaPulse_Oggv empty(RZ_MEM_CALLBACKS);
    // Copying from an empty object drops the data, and a null source answers false.
    ASSERT_TRUE(dst.copy_from(&empty));
    expect_no_data(dst);
    EXPECT_FALSE(dst.copy_from(nullptr));
}

TEST(OggDecode, NothingToDecodeAnswersTheDecoderCode) {
    rznaPulse_Oggv empty(RZ_MEM_CALLBACKS);
    rznaPulse_PCM pcm(RZ_MEM_CALLBACKS);
    EXPECT_EQ(empty.decode(&pcm), rznaERR_OGG);
    EXPECT_FALSE(empty.probe());
    // An empty object with a null PCM answers the parameter code, so the null check comes before
    // the data check.
    EXPECT_EQ(empty.decode(nullptr), rznaERR_PARAM);
}

TEST(OggMem, CallbacksKeepToTheHeldBytes) {
    const uint8_t bytes[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    uint8_t dst[16];
    struct Row {
        const char* name;
        int32_t pos;
        size_t size, count;
        size_t result;
        int32_t pos_after;
    } reads[] = {
        {"whole items", 0, 2, 3, 3, 6},
        {"all that is left", 6, 1, 10, 4, 10},
        {"items that do not fit", 3, 4, 4, 1, 10},
        {"exactly the rest", 4, 3, 2, 2, 10},
        {"one item of four with seven left", 3, 4, 1, 1, 7},
        {"two items of three with seven left", 3, 3, 2, 2, 9},
        {"one item of four with eight left", 2, 4, 1, 1, 6},
        {"size 0", 0, 0, 5, 0, 0},
        {"count 0", 2, 1, 0, 0, 2},
        {"at the end", 10, 1, 1, 0, 10},
        {"past the end", 50, 1, 1, 0, 50},
        {"a dead position", -1, 1, 1, 0, -1},
        {"a count that overflows", 0, 2, SIZE_MAX, 5, 10},
    };
    // oggv_mem_read copies min(size*count, bytes left) bytes, advances pos by that, and answers
    // how many whole items it is. For example, pos 3 with size 4 and count 4 copies the last 7
    // bytes and answers 1. A position below zero, at the end or past it reads nothing. An
    // overflowing size*count is capped by what is left, so 2 by SIZE_MAX reads 10 bytes and
    // answers 5.
    for (const auto& r : reads) {
        SCOPED_TRACE(r.name);
        rznaOggvMemSource s{bytes, 10, r.pos};
        std::memset(dst, 0xFF, sizeof dst);
        EXPECT_EQ(oggv_mem_read(dst, r.size, r.count, &s), r.result);
        EXPECT_EQ(s.pos, r.pos_after);
        if (r.pos_after > r.pos && r.pos >= 0) {
            EXPECT_EQ(0, std::memcmp(dst, bytes + r.pos, static_cast<size_t>(r.pos_after - r.pos)));
        }
        // Nothing is written beyond what was answered.
        const size_t written =
            r.pos_after > r.pos && r.pos >= 0 ? static_cast<size_t>(r.pos_after - r.pos) : 0;
        for (size_t i = written; i < sizeof dst; i++)
            EXPECT_EQ(dst[i], 0xFF) << i;
    }
    // A null source reads nothing and answers 0.
    EXPECT_EQ(oggv_mem_read(dst, 1, 1, nullptr), 0u);

    struct Seek {
        int32_t pos;
        int64_t offset;
        int origin;
        int result;
        int32_t pos_after;
    } seeks[] = {
        {5, 3, SEEK_SET, 0, 3},
        {5, 3, SEEK_CUR, 0, 8},
        {5, 0, SEEK_END, 0, 10},
        {5, 7, SEEK_END, 0, 17},
        {5, -1, SEEK_CUR, -1, -1},
        {-1, 0, SEEK_SET, -1, -1},
        {5, 1, 7, -1, 5},
        {5, INT64_MAX - 2, SEEK_CUR, -1, 5},
        {5, int64_t{1} << 31, SEEK_SET, -1, 5},
    };
    // Seeks may go past the end, as 17 shows. A negative target answers -1 and leaves pos at -1,
    // from which even SEEK_SET 0 fails. An unknown origin, an overflowing sum, or a target beyond
    // 32 bits answers -1 and keeps pos. tell answers pos.
    for (const auto& r : seeks) {
        rznaOggvMemSource s{bytes, 10, r.pos};
        EXPECT_EQ(oggv_mem_seek(&s, r.offset, r.origin), r.result)
            << r.pos << " " << r.offset << " " << r.origin;
        EXPECT_EQ(s.pos, r.pos_after);
        EXPECT_EQ(oggv_mem_tell(&s), r.pos_after);
    }
    // A null source answers -1 to seek and tell. close answers 0, or -1 for null.
    EXPECT_EQ(oggv_mem_seek(nullptr, 0, SEEK_SET), -1);
    EXPECT_EQ(oggv_mem_tell(nullptr), -1);
    rznaOggvMemSource s{bytes, 10, 0};
    EXPECT_EQ(oggv_mem_close(&s), 0);
    EXPECT_EQ(oggv_mem_close(nullptr), -1);
}

} // namespace
