// The engine's WAV reader and the PCM operations behind it. Whatever the reader accepts must be
// self-consistent, survive a conversion to the prepared form, a range copy and a volume change
// within its buffer, and write out a file that reads back equal. A refused file leaves an
// empty PCM.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/pulse_pcm.h"
#include "fuzz/support/fuzz_stream.h"
#include "fuzz/support/fuzz_check.h"

namespace {

using rzfuzz::s_pos;
using rzfuzz::s_read;
using rzfuzz::s_seek;
using rzfuzz::s_write;
using rzfuzz::Stream;

int64_t frames_of(const rznaPulse_PCM& p) {
    return static_cast<int64_t>(p.get_head_samples()) + p.get_body_samples() + p.get_tail_samples();
}

bool same(const rznaPulse_PCM& a, const rznaPulse_PCM& b) {
    if (a.get_channels() != b.get_channels() || a.get_sps() != b.get_sps() || a.get_bps() != b.get_bps() ||
        frames_of(a) != frames_of(b) || a.get_buffer_size() != b.get_buffer_size())
        return false;
    if (!a.get_buffer() || !b.get_buffer()) return a.get_buffer() == b.get_buffer();
    return std::memcmp(a.get_buffer(), b.get_buffer(), static_cast<size_t>(a.get_buffer_size())) == 0;
}

uint32_t tail_u32(const uint8_t* data, size_t size, size_t back) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; i++)
        if (size >= back + i + 1) v |= static_cast<uint32_t>(data[size - back - i - 1]) << (8 * i);
    return v;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Stream in;
    in.bytes.assign(data, data + size);
    rznaPulse_PCM pcm(s_read, s_write, s_seek, s_pos);
    if (pcm.read_wav(&in) != rznaOK) {
        CHECK(!pcm.get_buffer() && pcm.get_channels() == 0 && frames_of(pcm) == 0);
        return 0;
    }
    const int ch = pcm.get_channels(), bits = pcm.get_bps(), sps = pcm.get_sps();
    CHECK(ch == 1 || ch == 2);
    CHECK(bits == 8 || bits == 16);
    CHECK(sps > 0);
    CHECK(pcm.get_head_samples() == 0 && pcm.get_tail_samples() == 0);
    const int64_t frame = ch * bits / 8;
    CHECK(frames_of(pcm) * frame <= static_cast<int64_t>(size));
    CHECK((pcm.get_buffer() != nullptr) == (frames_of(pcm) > 0));
    CHECK(pcm.get_buffer_size() == frames_of(pcm) * frame);

    // Written and read back: equal.
    Stream out;
    const char* text = (size & 1) ? "fuzz" : nullptr;
    if (pcm.get_buffer()) {
        CHECK(pcm.write_wav(&out, text));
        out.pos = 0;
        rznaPulse_PCM back(s_read, s_write, s_seek, s_pos);
        CHECK(back.read_wav(&out) == rznaOK);
        CHECK(same(back, pcm));
    } else {
        CHECK(!pcm.write_wav(&out, text));
    }

    // A range chosen by the input's last bytes; out-of-range choices must be refused.
    const int body = pcm.get_body_samples();
    const int start = static_cast<int>(tail_u32(data, size, 0) % static_cast<uint32_t>(body + 3)) - 1;
    const int end = static_cast<int>(tail_u32(data, size, 4) % static_cast<uint32_t>(body + 3)) - 1;
    rznaPulse_PCM cut(s_read, s_write, s_seek, s_pos);
    const bool in_range = 0 <= start && start <= end && end <= body;
    const bool cut_ok = pcm.copy_range_to(&cut, start, end);
    CHECK(cut_ok == (in_range || !pcm.get_buffer()));
    if (cut_ok && pcm.get_buffer()) {
        CHECK(cut.get_body_samples() == end - start);
        if (end > start)
            CHECK(std::memcmp(cut.get_buffer(), pcm.get_buffer() + start * frame,
                              static_cast<size_t>((end - start) * frame)) == 0);
    }

    // Volume: a factor of 1 changes nothing; any finite factor stays in range (by the width).
    rznaPulse_PCM scaled(s_read, s_write, s_seek, s_pos);
    CHECK(scaled.copy_from(&pcm));
    if (scaled.get_buffer()) {
        CHECK(scaled.scale_volume(1.0f));
        CHECK(same(scaled, pcm));
        float factor;
        uint32_t bits_of = tail_u32(data, size, 8);
        std::memcpy(&factor, &bits_of, 4);
        CHECK(scaled.scale_volume(factor) == std::isfinite(factor));
    }

    // Into the prepared form, when the result stays small enough for the fuzzer's memory.
    rznaPulse_PCM prepared(s_read, s_write, s_seek, s_pos);
    CHECK(prepared.copy_from(&pcm));
    if (prepared.get_buffer()) {
        const int64_t b = frames_of(pcm) * 4;
        const double scaled_bytes = (static_cast<double>(b) * 44100 + sps - 1) / sps;
        if (scaled_bytes < 64.0 * 1024 * 1024) {
            CHECK(prepared.convert(2, 44100, 16));
            CHECK(prepared.get_channels() == 2 && prepared.get_sps() == 44100 && prepared.get_bps() == 16);
            CHECK(prepared.get_body_samples() == static_cast<int64_t>(scaled_bytes) / 4);
            CHECK(prepared.get_buffer_size() == prepared.get_body_samples() * 4);
        }
    }
    return 0;
}
