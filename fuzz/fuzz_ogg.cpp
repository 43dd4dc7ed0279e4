// The engine's Ogg Vorbis sound: a file loaded whole, or the same bytes carried in a woice
// chunk (whose numbers are not probed). Whatever loads must report believable numbers, decode
// into a buffer of exactly the reported length, export unchanged, and survive a chunk round
// trip and a copy. A refused file leaves no data.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/pulse_oggv.h"
#include "engine/pulse_pcm.h"
#include "fuzz/support/fuzz_stream.h"
#include "fuzz/support/fuzz_check.h"

namespace {

using rzfuzz::s_pos;
using rzfuzz::s_read;
using rzfuzz::s_seek;
using rzfuzz::s_write;
using rzfuzz::Stream;

bool same_pcm(const rznaPulse_PCM& a, const rznaPulse_PCM& b) {
    if (a.get_channels() != b.get_channels() || a.get_sps() != b.get_sps() ||
        a.get_body_samples() != b.get_body_samples() || a.get_buffer_size() != b.get_buffer_size())
        return false;
    if (!a.get_buffer() || !b.get_buffer()) return a.get_buffer() == b.get_buffer();
    return std::memcmp(a.get_buffer(), b.get_buffer(), static_cast<size_t>(a.get_buffer_size())) == 0;
}

void check_decode(const rznaPulse_Oggv& o, bool probed, rznaPulse_PCM* pcm) {
    int ch = 0, sps = 0, n = 0;
    CHECK(o.get_info(&ch, &sps, &n));
    const rznaErrorCode code = o.decode(pcm);
    if (!probed) {
        CHECK(code == rznaOK || code == rznaERR_OGG || code == rznaERR_MEMORY);
        return;
    }
    CHECK(code == rznaOK);
    CHECK(pcm->get_channels() == (ch == 1 ? 1 : 2));
    CHECK(pcm->get_sps() == sps);
    CHECK(pcm->get_bps() == 16);
    CHECK(pcm->get_body_samples() == n);
}

} // namespace

// The Vorbis libraries' own leaks on malformed streams (see tools/lsan.supp), built in so that
// the fuzzer needs no environment to run clean.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libvorbisfile.so\nleak:libvorbis.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Stream in;
    in.bytes.assign(data, data + size);
    rznaPulse_Oggv o(s_read, s_write, s_seek, s_pos);
    bool probed = true;
    if (o.read_ogg_file(&in) != rznaOK) {
        CHECK(!o.get_data(nullptr) && !o.get_info(nullptr, nullptr, nullptr) && o.get_mate_size() == 0);
        // The same bytes as a chunk: numbers taken as they stand.
        in.pos = 0;
        probed = false;
        if (!o.read_mate(&in)) {
            CHECK(!o.get_data(nullptr) && o.get_mate_size() == 0);
            return 0;
        }
    }
    int ch = 0, sps = 0, n = 0, held = 0;
    CHECK(o.get_info(&ch, &sps, &n));
    CHECK(ch >= 1 && sps >= 1 && n >= 0);
    const uint8_t* bytes = o.get_data(&held);
    CHECK(bytes && held > 0 && static_cast<size_t>(held) <= size);
    if (probed) {
        CHECK(static_cast<int64_t>(n) <= 4096 * static_cast<int64_t>(held));
        Stream raw;
        CHECK(o.write_raw_file(&raw));
        CHECK(raw.bytes.size() == size && std::memcmp(raw.bytes.data(), data, size) == 0);
    }

    rznaPulse_PCM pcm(s_read, s_write, s_seek, s_pos);
    check_decode(o, probed, &pcm);

    // Chunk round trip.
    Stream chunk;
    CHECK(o.write_mate(&chunk));
    CHECK(static_cast<int>(chunk.bytes.size()) == o.get_mate_size());
    chunk.pos = 0;
    rznaPulse_Oggv back(s_read, s_write, s_seek, s_pos);
    CHECK(back.read_mate(&chunk));
    int ch2 = 0, sps2 = 0, n2 = 0, held2 = 0;
    CHECK(back.get_info(&ch2, &sps2, &n2));
    CHECK(ch2 == ch && sps2 == sps && n2 == n);
    const uint8_t* bytes2 = back.get_data(&held2);
    CHECK(held2 == held && std::memcmp(bytes2, bytes, static_cast<size_t>(held)) == 0);

    // A copy decodes to the same samples.
    rznaPulse_Oggv copy(nullptr, nullptr, nullptr, nullptr);
    CHECK(copy.copy_from(&o));
    CHECK(copy.get_mate_size() == o.get_mate_size());
    if (probed && n <= 200000) {
        rznaPulse_PCM pcm2(s_read, s_write, s_seek, s_pos);
        CHECK(copy.decode(&pcm2) == rznaOK);
        CHECK(same_pcm(pcm, pcm2));
    }
    return 0;
}
