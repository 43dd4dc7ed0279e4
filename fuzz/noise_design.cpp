// The noise design file and the builder: whatever the reader accepts builds (at a quality
// taken from the input's last byte) exactly as the plain reference build does, writes, reads
// back as the same design, and writes again byte for byte. A refused file leaves no layers.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/pulse_noise.h"
#include "engine/pulse_noise_builder.h"
#include "tests/engine/noise_reference_builder.h"
#include "fuzz/support/fuzz_stream.h"

namespace {

using rzfuzz::s_pos;
using rzfuzz::s_read;
using rzfuzz::s_seek;
using rzfuzz::s_write;
using rzfuzz::Stream;

#define CALLBACKS s_read, s_write, s_seek, s_pos

const rznaPulse_NoiseBuilder& builder() {
    static rznaPulse_NoiseBuilder* b = [] {
        auto* nb = new rznaPulse_NoiseBuilder(CALLBACKS);
        if (!nb->init()) std::abort();
        return nb;
    }();
    return *b;
}

// Longer sounds only repeat what short ones show, slower.
constexpr int32_t k_max_fuzz_samples = 6000;

std::vector<uint8_t> write(const rznaPulse_Noise& n) {
    Stream out;
    int counter = 0;
    if (!n.write_rznoise(&out, &counter)) std::abort();
    if (counter != static_cast<int>(out.bytes.size()) || out.pos != counter) std::abort();
    return out.bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Stream in;
    in.bytes.assign(data, data + size);
    rznaPulse_Noise design(CALLBACKS);
    const rznaErrorCode r = design.read_rznoise(&in);
    if (r != rznaOK) {
        if (design.get_unit_num() != 0 || design.get_unit(0)) std::abort();
        return 0;
    }
    if (design.get_sample_num() > k_max_fuzz_samples) design.set_sample_num(k_max_fuzz_samples);

    const uint8_t q = size ? data[size - 1] : 0;
    const int rates[] = {11025, 22050, 44100, 48000};
    int channels = 1 + (q & 1);
    int sps = rates[(q >> 1) & 3];
    int bits = (q & 8) ? 16 : 8;
    if ((q & 0x70) == 0x70) channels = (q & 0x80) ? 0 : 3;
    if ((q & 0x70) == 0x60) sps = (q & 0x80) ? 0 : -1;
    if ((q & 0x70) == 0x50) bits = 12;

    rznaPulse_Noise copy(CALLBACKS);
    if (!copy.copy_from(&design)) std::abort();
    rznaPulse_PCM* pcm = builder().build(&design, channels, sps, bits);
    std::vector<uint8_t> expect;
    int32_t frames = -1;
    const bool ref_ok = rzref::reference_build(builder(), &copy, channels, sps, bits, &expect, &frames);
    if (ref_ok != (pcm != nullptr)) std::abort();
    if (pcm) {
        if (pcm->get_body_samples() != frames || pcm->get_buffer_size() != static_cast<int>(expect.size()))
            std::abort();
        if (!expect.empty() && std::memcmp(pcm->get_buffer(), expect.data(), expect.size()) != 0)
            std::abort();
        delete pcm;
    }

    // Oscillators that are off are not stored: their other fields do not survive a save.
    for (int i = 0; i < design.get_unit_num(); i++) {
        rznaNoiseUnit* u = design.get_unit(i);
        for (rznaNoiseOscillator* o : {&u->main, &u->freq, &u->volume})
            if (o->type == rznaNOISE_NONE) *o = rznaNoiseOscillator{};
    }
    const std::vector<uint8_t> first = write(design);
    Stream back;
    back.bytes = first;
    rznaPulse_Noise again(CALLBACKS);
    if (again.read_rznoise(&back) != rznaOK) std::abort();
    if (back.pos != static_cast<int64_t>(first.size())) std::abort();
    // The build clamped the design; clamped values travel exactly.
    if (again.compare(&design) != 0) std::abort();
    if (write(again) != first) std::abort();
    return 0;
}
