// Ogg Vorbis files as the PCM play sampler opens them: the framework's Ogg reader over a file
// stream (fmemopen) and over a memory handle must agree; decoding never passes the announced
// length (the buffer is sized exactly, so the sanitizer sees any write past it); the sampler
// loads the same frames from a file and renders them the same in any block size.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "framework/base/desc.h"
#include "framework/media/play_pcm.h"
#include "fuzz/support/fuzz_player_file.h"

namespace {

// Longer announced sounds are opened but not decoded whole, to keep each run short.
constexpr int k_max_decoded_frames = 1 << 20;

struct Decoded {
    bool ok = false;
    int channels = 0, rate = 0, bits = 0, frames = 0;
    int delivered = 0;
    std::vector<int16_t> samples;
};

Decoded decode(qoDesc& d, int block) {
    Decoded o;
    qoOggvReader r;
    CHECK(r.init());
    o.ok = r.open(&d, &o.channels, &o.rate, &o.bits, &o.frames);
    if (!o.ok) return o;
    CHECK(o.channels >= 1 && o.rate >= 1 && o.bits == 16 && o.frames >= 1);
    if (o.frames > k_max_decoded_frames) return o;
    o.samples.assign(static_cast<size_t>(o.frames) * o.channels, 0);
    for (;;) {
        const int got = r.read(o.samples.data() + static_cast<size_t>(o.delivered) * o.channels, block);
        CHECK(got >= 0 && got <= block);
        if (got == 0) break;
        o.delivered += got;
        CHECK(o.delivered <= o.frames);
    }
    CHECK(!r.is_open());
    CHECK(r.get_frames_delivered() == o.delivered);
    return o;
}

} // namespace

// libvorbisfile and libvorbis lose memory of their own on some malformed streams (see
// tools/lsan.supp); built in so that the fuzzer needs no environment to run clean.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libvorbisfile.so\nleak:libvorbis.so\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    rzfuzz::make_temp_file("/tmp/rz_fuzz_ogg_XXXXXX");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint8_t steer = data[0];
    const uint8_t* ogg = data + 1;
    const size_t n = size - 1;
    const int block = 1 + (steer & 63) * 131;

    FILE* f = fmemopen(const_cast<uint8_t*>(ogg), n, "rb");
    CHECK(f);
    qoDesc file;
    CHECK(file.set_file_r(f));
    const Decoded a = decode(file, block);
    file.close();
    qoDesc memory;
    CHECK(memory.set_memory_r(ogg, static_cast<int>(n)));
    const Decoded b = decode(memory, 4096);
    CHECK(a.ok == b.ok);
    if (!a.ok) return 0;
    CHECK(a.channels == b.channels && a.rate == b.rate && a.frames == b.frames);
    CHECK(a.delivered == b.delivered && a.samples == b.samples);
    if (a.frames > k_max_decoded_frames || rzfuzz::temp_file().path.empty()) return 0;

    FILE* out = std::fopen(rzfuzz::temp_file().path.c_str(), "wb");
    CHECK(out);
    CHECK(std::fwrite(ogg, 1, n, out) == n);
    std::fclose(out);
    qoPlayPCM p;
    CHECK(p.init() && p.enable_ogg());
    const bool loaded = p.load(rzfuzz::temp_file().path16.c_str(), qoPlayPCM::KIND_OGG);
    CHECK(!p.has_source_open());
    if (a.channels > 2) {
        CHECK(!loaded && !p.get_buffer());
        return 0;
    }
    CHECK(loaded == (a.delivered == a.frames));
    CHECK(p.get_decoded_frames() == a.delivered);
    int ch = 0, rate = 0, frames = 0;
    const int16_t* pcm = p.get_pcm(&ch, &rate, &frames);
    CHECK(pcm && ch == a.channels && rate == a.rate && frames == a.frames);
    CHECK(std::memcmp(pcm, a.samples.data(), a.samples.size() * 2) == 0);

    const int out_channels = 1 + ((steer >> 6) & 1);
    CHECK(p.set_output_format(out_channels, (steer & 0x80) ? 48000 : 22050));
    CHECK(p.start(0, false));
    const auto whole = rzfuzz::render_blocks(p, 2000, 2000, out_channels);
    CHECK(p.start(0, false));
    const auto pieces = rzfuzz::render_blocks(p, 2000, block, out_channels);
    CHECK(whole == pieces);
    return 0;
}
