// WAV files as the PCM play sampler opens them: the framework's reader over a memory handle and
// over a file stream must agree on the header and the frames; the frames fit in the stream; the
// sampler loads the same frames from a file; and rendering them gives the same output whatever
// the block size.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "framework/base/desc.h"
#include "framework/media/play_pcm.h"
#include "framework/media/wav_io.h"
#include "fuzz/support/fuzz_player_file.h"

namespace {

struct Opened {
    bool ok = false;
    int channels = 0, rate = 0, bits = 0, frames = 0;
    std::vector<uint8_t> bytes;
};

// Opens and reads every frame in blocks of the given size.
Opened read_all(qoDesc& d, int block) {
    Opened o;
    qoWavReader r;
    o.ok = r.open(&d, &o.channels, &o.rate, &o.bits, &o.frames);
    CHECK(o.ok == r.is_ready());
    if (!o.ok) return o;
    const int frame = o.channels * o.bits / 8;
    o.bytes.assign(static_cast<size_t>(o.frames) * frame + 8, 0xA5);
    int done = 0;
    for (;;) {
        const int got = r.read(&d, o.bytes.data() + static_cast<size_t>(done) * frame, block);
        CHECK(got >= 0 && got <= block);
        if (got == 0) break;
        done += got;
    }
    CHECK(done == o.frames);
    for (size_t k = o.bytes.size() - 8; k < o.bytes.size(); k++)
        CHECK(o.bytes[k] == 0xA5);
    o.bytes.resize(o.bytes.size() - 8);
    return o;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    rzfuzz::make_temp_file("/tmp/rz_fuzz_wav_XXXXXX");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint8_t steer = data[0];
    const uint8_t* wav = data + 1;
    const size_t n = size - 1;
    const int block = 1 + (steer & 31) * 37;

    qoDesc memory;
    CHECK(memory.set_memory_r(wav, static_cast<int>(n)));
    const Opened a = read_all(memory, block);
    FILE* f = fmemopen(const_cast<uint8_t*>(wav), n, "rb");
    CHECK(f);
    qoDesc file;
    CHECK(file.set_file_r(f));
    const Opened b = read_all(file, 1000);
    file.close();
    CHECK(a.ok == b.ok);
    if (!a.ok) return 0;
    CHECK(a.channels == b.channels && a.rate == b.rate && a.bits == b.bits && a.frames == b.frames);
    CHECK(a.bytes == b.bytes);
    CHECK((a.channels == 1 || a.channels == 2) && (a.bits == 8 || a.bits == 16) && a.rate >= 1);
    CHECK(a.bytes.size() <= n);

    // The sampler loads the same frames from a file.
    if (rzfuzz::temp_file().path.empty()) return 0;
    FILE* out = std::fopen(rzfuzz::temp_file().path.c_str(), "wb");
    CHECK(out);
    CHECK(std::fwrite(wav, 1, n, out) == n);
    std::fclose(out);
    qoPlayPCM p;
    CHECK(p.init());
    const bool loaded = p.load(rzfuzz::temp_file().path16.c_str(), qoPlayPCM::KIND_WAV);
    CHECK(loaded == (a.bits == 16 && a.frames > 0));
    CHECK(!p.has_source_open());
    if (!loaded) return 0;
    int ch = 0, rate = 0, frames = 0;
    const int16_t* pcm = p.get_pcm(&ch, &rate, &frames);
    CHECK(ch == a.channels && rate == a.rate && frames == a.frames);
    CHECK(std::memcmp(pcm, a.bytes.data(), a.bytes.size()) == 0);

    // Rendering, with or without a loop, does not depend on the block size.
    static const int k_rates[] = {1, 8000, 11025, 22050, 44100, 48000, 96000, 7};
    const int out_channels = 1 + ((steer >> 5) & 1);
    CHECK(p.set_output_format(out_channels, k_rates[(steer >> 6) + (a.frames & 4)]));
    const bool loop = steer & 0x80;
    if (loop) {
        const int s = a.frames / 3, e = a.frames - a.frames / 4;
        CHECK(p.set_loop(0, s, (s + e) / 2, e));
    }
    const int want = 3000;
    CHECK(p.start(steer & 3, loop));
    const auto whole = rzfuzz::render_blocks(p, want, want, out_channels);
    CHECK(p.start(steer & 3, loop));
    const auto pieces = rzfuzz::render_blocks(p, want, block, out_channels);
    CHECK(whole == pieces);
    return 0;
}
