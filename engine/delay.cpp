/*
 * Builds and runs the echo described in the header, and reads and writes its settings. tone_ready
 * turns time_unit, freq and the tempo into a period in frames and allocates one zeroed int32 ring
 * per channel of that length. Per frame, tone_supple or tone_supple64 runs for channel 0 and 1 at
 * the shared ring_pos, then tone_increment advances it once. rings_zero, cleared by each supple
 * call, lets tones_clear skip the memset. read and write use a 16-byte record: a 32-bit size,
 * 16-bit unit and group, then rate and freq as float bits.
 */
#include "delay.h"

#include <cstdlib>
#include <cstring>

#include "bytes_le.h"
#include "numeric.h"

rznaDelay::rznaDelay(rznaIORead read, rznaIOWrite write, rznaIOSeek seek, rznaIOPos pos) {
    set_callbacks(read, write, seek, pos);
}

rznaDelay::~rznaDelay() {
    release_rings();
}

void rznaDelay::set(int unit, float f, float r, int g) {
    time_unit = unit;
    freq = f;
    rate = r;
    group = g;
}

bool rznaDelay::toggle_played() {
    played = played ? 0 : 1;
    return played != 0;
}

void rznaDelay::release_rings() {
    for (int32_t*& r : rings) {
        std::free(r);
        r = nullptr;
    }
    ring_len = 0;
    ring_pos = 0;
    rings_zero = false;
}

rznaErrorCode rznaDelay::tone_ready(int beat_num, float tempo, int sps) {
    release_rings();
    // With no ring, ring_len stays 0 and every per-frame call returns at once.
    if (freq == 0.0f || rate == 0.0f) return rznaOK;
    rate_int = rzna_f2i(rate);

    // Single precision, as the echo period has always been computed. The settings come from
    // files: a zero tempo gives infinity, a NaN or negative frequency a length of no use.
    float len;
    // Example at sps 44100, tempo 120, freq 3: a beat gives 2646000 / 120 / 3 = 7350 frames, a
    // measure of 4 beats 29400, a second 14700.
    switch (time_unit) {
    case rznaDELAYUNIT_BEAT:
        len = static_cast<float>(static_cast<int64_t>(sps) * 60) / tempo / freq;
        break;
    case rznaDELAYUNIT_MEAS:
        len = static_cast<float>(static_cast<int64_t>(beat_num) * sps * 60) / tempo / freq;
        break;
    case rznaDELAYUNIT_SECOND:
        len = static_cast<float>(sps) / freq;
        break;
    default:
        return rznaOK;
    }
    // Written as a negation so a NaN length is refused too.
    if (!(len > 0.0f)) return rznaOK;
    // A minute of echo is the longest ring made.
    int64_t cap = static_cast<int64_t>(sps) * 60;
    if (cap <= 0) return rznaOK;
    // Compared in double before converting, so an infinite or huge length becomes the cap (2646000
    // at 44100) rather than an out-of-range integer.
    int64_t frames = static_cast<double>(len) > static_cast<double>(cap) ? cap : rzna_f2i(len);
    if (frames <= 0) return rznaOK;

    // Zeroed by the allocator, which leaves a large block to the system's zero pages.
    auto* left = static_cast<int32_t*>(std::calloc(static_cast<size_t>(frames), sizeof(int32_t)));
    auto* right = static_cast<int32_t*>(std::calloc(static_cast<size_t>(frames), sizeof(int32_t)));
    // release_rings already left both pointers null and ring_len 0, so a failure leaves no ring.
    if (!left || !right) {
        std::free(left);
        std::free(right);
        return rznaERR_MEMORY;
    }
    rings[0] = left;
    rings[1] = right;
    ring_len = static_cast<int>(frames);
    ring_pos = 0;
    rings_zero = true;
    return rznaOK;
}

void rznaDelay::tones_clear() {
    if (ring_len <= 0 || rings_zero) return;
    for (int32_t* r : rings)
        std::memset(r, 0, sizeof(int32_t) * static_cast<size_t>(ring_len));
    rings_zero = true;
}

void rznaDelay::tone_supple(int channel, int32_t* group_sums) {
    if (ring_len <= 0 || !group_sums || channel < 0 || channel > 1) return;
    int g = (group >= 0 && group < group_num) ? group : 0;
    int32_t* ring = rings[channel];
    rings_zero = false;
    // A rate of several hundred percent feeds back beyond the int range within a few periods:
    // the sum and the ring saturate instead of wrapping.
    if (played) {
        // rate_int is a percentage: an entry of 1000 at rate 33 adds 330 to the sum.
        int64_t echo = static_cast<int64_t>(ring[ring_pos]) * rate_int / 100;
        group_sums[g] = rzna_sat32(group_sums[g] + echo);
    }
    // The stored value includes the echo just added, so it returns again one period later.
    ring[ring_pos] = group_sums[g];
}

void rznaDelay::tone_supple64(int channel, int64_t* group_sums) {
    if (ring_len <= 0 || !group_sums || channel < 0 || channel > 1) return;
    const int g = (group >= 0 && group < group_num) ? group : 0;
    int32_t* ring = rings[channel];
    rings_zero = false;
    if (played) group_sums[g] += static_cast<int64_t>(ring[ring_pos]) * rate_int / 100;
    ring[ring_pos] = rzna_sat32(group_sums[g]);
}

void rznaDelay::tone_increment() {
    if (ring_len <= 0) return;
    // Called once per frame after both channels, since they share ring_pos.
    if (++ring_pos >= ring_len) ring_pos = 0;
}

rznaErrorCode rznaDelay::read(void* stream) {
    if (!stream || !cb_read) return rznaERR_DESC_R;
    uint8_t b[16];
    // The leading size field is read but not checked.
    if (!cb_read(stream, b, 1, 4) || !cb_read(stream, b + 4, 1, 12)) return rznaERR_DESC_R;
    uint32_t unit = le16(b + 4);
    uint32_t g = le16(b + 6);
    if (unit >= rznaDELAYUNIT_NUM) return rznaERR_FMT_UNKNOWN;
    time_unit = static_cast<int>(unit);
    // A group outside 0..group_num-1 is loaded as 0 instead of refusing the record.
    group = g < static_cast<uint32_t>(group_num) ? static_cast<int>(g) : 0;
    rate = rzna_bits_float(le32(b + 8));
    freq = rzna_bits_float(le32(b + 12));
    return rznaOK;
}

bool rznaDelay::write(void* stream) const {
    if (!stream || !cb_write) return false;
    if (time_unit < 0 || time_unit >= rznaDELAYUNIT_NUM || group < 0 || group >= group_num) return false;
    uint8_t b[16];
    // The size counts the 12 bytes that follow it.
    put_le32(b, 12);
    put_le16(b + 4, static_cast<uint32_t>(time_unit));
    put_le16(b + 6, static_cast<uint32_t>(group));
    put_le32(b + 8, rzna_float_bits(rate));
    put_le32(b + 12, rzna_float_bits(freq));
    return cb_write(stream, b, 1, 16);
}
