// The master, text and effect chunk readers over arbitrary bytes. Contracts: the counting pass
// agrees with the reading pass, whatever a reader accepts writes back (unless the writer refuses
// it outright) and reads back to the same settings, and the effects process any accepted
// settings without overflow.
//
// Input: a run of chunks, each preceded by a selector byte: master V5, old master, name,
// comment, delay, overdrive. After a delay or overdrive come 8 bytes of rate, tempo and beats
// and of samples to process.
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/bytes_le.h"
#include "engine/delay.h"
#include "engine/master.h"
#include "engine/numeric.h"
#include "engine/overdrive.h"
#include "engine/text.h"
#include "fuzz/support/fuzz_check.h"
#include "fuzz/support/fuzz_stream.h"

namespace {

using rzfuzz::s_read;
using rzfuzz::Stream;

bool same_master(const rznaMaster& a, const rznaMaster& b) {
    return a.get_beat_num() == b.get_beat_num() && a.get_beat_clock() == b.get_beat_clock() &&
           rzna_float_bits(a.get_tempo()) == rzna_float_bits(b.get_tempo()) &&
           a.get_repeat_meas() == b.get_repeat_meas() && a.get_last_meas() == b.get_last_meas();
}

void master_v5(Stream& s) {
    const int64_t start = s.pos;
    rznaMaster m(RZFUZZ_STREAM_CALLBACKS);
    const rznaErrorCode r = m.read_master_v5(&s);
    const int64_t end = s.pos;
    s.pos = start;
    const int n = m.count_master_v5(&s);
    if (r == rznaOK || r == rznaERR_FMT_UNKNOWN) CHECK(n == 5 || (r == rznaERR_FMT_UNKNOWN && n == 0));
    if (r == rznaOK) CHECK(s.pos == end);
    if (r == rznaERR_DESC_R) CHECK(n == 0);
    s.pos = end;
    if (r != rznaOK) return;
    CHECK(m.get_beat_clock() > 0 && m.get_beat_num() > 0 && m.get_repeat_meas() >= 0 &&
          m.get_last_meas() >= 0);
    Stream out;
    CHECK(m.write_master_v5(&out, 1));
    CHECK(out.bytes.size() == 19);
    out.pos = 0;
    rznaMaster back(RZFUZZ_STREAM_CALLBACKS);
    CHECK(back.read_master_v5(&out) == rznaOK);
    CHECK(same_master(m, back));
    Stream tune;
    m.write_master_v5(&tune, 10);
    // The measure arithmetic of a loaded master never divides by zero or overflows.
    m.adjust_meas_num(m.get_last_clock());
    m.get_clock(m.get_meas_num(), m.get_beat_num(), INT32_MAX);
}

void master_old(Stream& s) {
    const int64_t start = s.pos;
    rznaMaster m(RZFUZZ_STREAM_CALLBACKS);
    const rznaErrorCode r = m.read_master_old(&s);
    const int64_t end = s.pos;
    s.pos = start;
    const int n = m.count_master_old(&s);
    if (r == rznaOK) {
        const int32_t declared = static_cast<int32_t>(le32(s.bytes.data() + start + 8));
        CHECK(n == (declared > 0 ? declared : 0));
        CHECK(s.pos == end);
    }
    s.pos = end;
    if (r != rznaOK) return;
    CHECK(m.get_beat_clock() > 0 && m.get_beat_num() > 0);
    Stream out;
    if (!m.write_master_v5(&out, 1)) return; // settings a "MasterV5" cannot hold
    out.pos = 0;
    rznaMaster back(RZFUZZ_STREAM_CALLBACKS);
    CHECK(back.read_master_v5(&out) == rznaOK);
    CHECK(same_master(m, back));
    m.adjust_meas_num(m.get_last_clock());
}

// The length of the whole CP932 characters among the first max bytes: a lead byte whose trail
// lies at max or beyond is left out.
int cut_at_character(const uint8_t* bytes, int max) {
    int pos = 0, last_start = 0;
    while (pos < max) {
        last_start = pos;
        const uint8_t b = bytes[pos];
        pos += ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) ? 2 : 1;
    }
    return pos == max ? max : last_start;
}

void text(Stream& s, bool comment) {
    rznaText t(RZFUZZ_STREAM_CALLBACKS);
    CHECK(t.set_name("before", 6) && t.set_comment("before", 6));
    const int64_t start = s.pos;
    const bool ok = comment ? t.read_comment(&s) : t.read_name(&s);
    if (!ok) return;
    int len = -1;
    const char* p = comment ? t.get_comment(&len) : t.get_name(&len);
    CHECK(p && len >= 0 && p[len] == 0);
    // The text is cut at its maximum, at a whole CP932 character; the reader stands behind the
    // whole body all the same.
    const int32_t declared = static_cast<int32_t>(le32(s.bytes.data() + start));
    const int max = comment ? rznaText::k_comment_max : rznaText::k_name_max;
    CHECK(len == (declared <= max ? declared : cut_at_character(s.bytes.data() + start + 4, max)));
    CHECK(s.pos == start + 4 + declared);
    Stream out;
    CHECK(comment ? t.write_comment(&out) : t.write_name(&out));
    CHECK(out.bytes.size() == static_cast<size_t>(4 + len));
    CHECK(le32(out.bytes.data()) == static_cast<uint32_t>(len));
    CHECK(std::memcmp(out.bytes.data() + 4, s.bytes.data() + start + 4, static_cast<size_t>(len)) == 0);
    // A text set from its own bytes survives.
    CHECK(comment ? t.set_comment(p, len) : t.set_name(p, len));
    int len2 = -1;
    const char* q = comment ? t.get_comment(&len2) : t.get_name(&len2);
    CHECK(len2 == len &&
          (len == 0 || std::memcmp(q, s.bytes.data() + start + 4, static_cast<size_t>(len)) == 0));
}

// 8 bytes of processing parameters after an effect chunk.
struct Params {
    int sps;
    float tempo;
    int beat_num;
    int32_t sample;
};

bool params(Stream& s, Params* p) {
    uint8_t b[8];
    if (!s_read(&s, b, 1, 8)) return false;
    static const int rates[4] = {11025, 22050, 44100, 48000};
    p->sps = rates[b[0] & 3];
    p->beat_num = static_cast<int8_t>(b[1]);
    p->tempo = rzna_bits_float(le32(b + 2) ^ 0x42F00000u);
    p->sample = static_cast<int32_t>(static_cast<uint32_t>(b[6]) << 24 | static_cast<uint32_t>(b[7]) << 8);
    return true;
}

void delay(Stream& s) {
    rznaDelay d(RZFUZZ_STREAM_CALLBACKS);
    const rznaErrorCode r = d.read(&s);
    if (r != rznaOK) return;
    CHECK(d.get_time_unit() >= 0 && d.get_time_unit() <= 2 && d.get_group() >= 0 && d.get_group() < 7);
    Stream out;
    CHECK(d.write(&out));
    out.pos = 0;
    rznaDelay back(RZFUZZ_STREAM_CALLBACKS);
    CHECK(back.read(&out) == rznaOK);
    CHECK(back.get_time_unit() == d.get_time_unit() && back.get_group() == d.get_group() &&
          rzna_float_bits(back.get_rate()) == rzna_float_bits(d.get_rate()) &&
          rzna_float_bits(back.get_freq()) == rzna_float_bits(d.get_freq()));
    Params p;
    if (!params(s, &p)) return;
    const rznaErrorCode ready = d.tone_ready(p.beat_num, p.tempo, p.sps);
    CHECK(ready == rznaOK || ready == rznaERR_MEMORY);
    CHECK(d.get_ring_len() >= 0 && d.get_ring_len() <= p.sps * 60);
    // Two ring lengths of frames, at most a few thousand.
    const int frames = d.get_ring_len() > 0 && d.get_ring_len() < 2000 ? 2 * d.get_ring_len() + 1 : 64;
    int32_t sums[7] = {};
    for (int f = 0; f < frames; f++) {
        for (int c = 0; c < 2; c++) {
            for (int g = 0; g < 7; g++)
                sums[g] = f == 0 ? p.sample : sums[g] / 2;
            d.tone_supple(c, sums);
        }
        d.tone_increment();
    }
    d.tones_clear();
}

void overdrive(Stream& s) {
    rznaOverDrive o(RZFUZZ_STREAM_CALLBACKS);
    const rznaErrorCode r = o.read(&s);
    if (r != rznaOK) return;
    CHECK(rznaOverDrive::cut_in_range(o.get_cut()) && rznaOverDrive::amp_in_range(o.get_amp()));
    CHECK(o.get_group() >= 0 && o.get_group() < 7);
    Stream out;
    CHECK(o.write(&out));
    out.pos = 0;
    rznaOverDrive back(RZFUZZ_STREAM_CALLBACKS);
    CHECK(back.read(&out) == rznaOK);
    CHECK(back.get_group() == o.get_group() &&
          rzna_float_bits(back.get_cut()) == rzna_float_bits(o.get_cut()) &&
          rzna_float_bits(back.get_amp()) == rzna_float_bits(o.get_amp()));
    o.tone_ready();
    CHECK(o.get_top() >= 0 && o.get_top() <= 16383);
    Params p;
    if (!params(s, &p)) return;
    int32_t sums[7];
    for (int g = 0; g < 7; g++)
        sums[g] = p.sample;
    o.tone_supple(sums);
    for (int g = 0; g < 7; g++) {
        if (g == o.get_group())
            CHECK(sums[g] >= -16383 * 8 - 1 && sums[g] <= 16383 * 8 + 1);
        else
            CHECK(sums[g] == p.sample);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Stream s;
    s.bytes.assign(data, data + size);
    for (int chunk = 0; chunk < 16; chunk++) {
        uint8_t sel = 0;
        if (!s_read(&s, &sel, 1, 1)) break;
        switch (sel % 6) {
        case 0:
            master_v5(s);
            break;
        case 1:
            master_old(s);
            break;
        case 2:
            text(s, false);
            break;
        case 3:
            text(s, true);
            break;
        case 4:
            delay(s);
            break;
        case 5:
            overdrive(s);
            break;
        }
    }
    return 0;
}
