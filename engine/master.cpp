/*
 * Keeps the song's time frame (beats per measure, tempo, clocks per beat, measure count, repeat
 * and last measures), converts between measures and clocks, and reads and writes it as chunk
 * bodies. Products that turn measures into clocks are formed in 128 bits and saturated to int.
 * Files store the repeat and last positions as clocks, which the readers turn back into whole
 * measures. Each reader decodes and checks the whole body before it assigns any field, so a
 * refused chunk leaves the master as it was. The counters read the same bytes without storing
 * anything, and answer 0 on a short read or a header they do not accept.
 */
#include "master.h"

#include <cstring>

#include "evelist.h"
#include "bytes_le.h"
#include "numeric.h"

namespace {

// A product of three ints can pass even the 64-bit range, so such products are formed in 128 bits
// and clamped here.
int32_t sat32_wide(__int128 v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// A clock stored in a master chunk turned into whole measures (never negative).
int clock_to_meas(int32_t clock, int beat_clock, int beat_num) {
    // Both callers check for a positive beat length and beat count first, so this never divides by
    // zero; the quotient truncates: clock 3000 with 4 beats of 480 is 3000 / 1920 = measure 1.
    int64_t per_meas = static_cast<int64_t>(beat_clock) * beat_num;
    int64_t m = clock / per_meas;
    return m < 0 ? 0 : static_cast<int>(m);
}

// Body bytes after the 4-byte size: 2 for clocks per beat, 1 for beats per measure, 4 for tempo
// bits, 4 for the repeat clock and 4 for the last clock.
const int k_v5_body = 15;

} // namespace

rznaMaster::rznaMaster(rznaIORead read, rznaIOWrite write, rznaIOSeek seek, rznaIOPos pos) {
    set_callbacks(read, write, seek, pos);
}

rznaMaster::~rznaMaster() = default;

void rznaMaster::reset() {
    beat_num = 4;
    tempo = 120.0f;
    beat_clock = 480;
    meas_num = 1;
    repeat_meas = 0;
    last_meas = 0;
}

void rznaMaster::set_beat(int num, float bpm, int clocks) {
    beat_num = num;
    tempo = bpm;
    beat_clock = clocks;
}

void rznaMaster::set_beat_clock(int clocks) {
    beat_clock = clocks < 0 ? 0 : clocks;
}

void rznaMaster::get_all(int* num, float* bpm, int* clocks, int* meas) const {
    if (num) *num = beat_num;
    if (bpm) *bpm = tempo;
    if (clocks) *clocks = beat_clock;
    if (meas) *meas = meas_num;
}

int rznaMaster::get_clock(int meas, int beat, int clock) const {
    // Example: measure 2, beat 1, clock 10 with 4 beats of 480 clocks gives (2 * 4 + 1) * 480 + 10
    // = 4330.
    __int128 beats = static_cast<__int128>(meas) * beat_num + beat;
    return sat32_wide(beats * beat_clock + clock);
}

int rznaMaster::get_last_clock() const {
    return sat32_wide(static_cast<__int128>(last_meas) * beat_clock * beat_num);
}

void rznaMaster::set_meas_num(int meas) {
    // The order matters: the count is raised above the repeat measure, then up to the last
    // measure, in 64 bits because repeat_meas + 1 overflows at INT32_MAX; meas 0, repeat 3, last 2
    // gives 1, then 4.
    int64_t m = meas < 1 ? 1 : meas;
    if (m <= repeat_meas) m = static_cast<int64_t>(repeat_meas) + 1;
    if (m < last_meas) m = last_meas;
    meas_num = rzna_sat32(m);
}

void rznaMaster::set_repeat_meas(int meas) {
    repeat_meas = meas < 0 ? 0 : meas;
}

void rznaMaster::set_last_meas(int meas) {
    last_meas = meas < 0 ? 0 : meas;
}

int rznaMaster::adjust_meas_num(int clock) {
    // Without a beat length the measure count cannot be derived; it stays.
    if (beat_clock > 0 && beat_num > 0) {
        // Rounds up twice: clock 1921 at 480 clocks and 4 beats is 5 beats, then 2 measures; the
        // count only ever grows here.
        int64_t beats = (static_cast<int64_t>(clock) + beat_clock - 1) / beat_clock;
        int64_t m = (beats + beat_num - 1) / beat_num;
        if (m >= meas_num) meas_num = rzna_sat32(m);
    }
    // Once the count is settled, a repeat at or past the end is dropped and the last measure is
    // cut down to the count.
    if (repeat_meas >= meas_num) repeat_meas = 0;
    if (last_meas > meas_num) last_meas = meas_num;
    return meas_num;
}

bool rznaMaster::write_master_v5(void* stream, int divisor) const {
    if (!stream || !cb_write || divisor <= 0) return false;
    // A divisor that leaves a beat under one clock makes clocks 0, and the write is refused.
    int clocks = beat_clock / divisor;
    // What the fields cannot hold, and what the reader would refuse, is not written: the
    // file would describe another song.
    if (clocks <= 0 || clocks > 0xFFFF || beat_num <= 0 || beat_num > 0xFF) return false;
    // Positions are written in the divided clocks: 480 clocks, divisor 1, 4 beats and repeat
    // measure 2 give 3840.
    __int128 repeat_clock = static_cast<__int128>(clocks) * repeat_meas * beat_num;
    __int128 last_clock = static_cast<__int128>(clocks) * last_meas * beat_num;
    if (repeat_clock < 0 || repeat_clock > INT32_MAX || last_clock < 0 || last_clock > INT32_MAX)
        return false;
    uint8_t b[4 + k_v5_body];
    put_le32(b, k_v5_body);
    put_le16(b + 4, static_cast<uint32_t>(clocks));
    b[6] = static_cast<uint8_t>(beat_num);
    put_le32(b + 7, rzna_float_bits(tempo));
    put_le32(b + 11, static_cast<uint32_t>(repeat_clock));
    put_le32(b + 15, static_cast<uint32_t>(last_clock));
    return cb_write(stream, b, 1, sizeof b);
}

rznaErrorCode rznaMaster::read_master_v5(void* stream) {
    if (!stream || !cb_read) return rznaERR_DESC_R;
    uint8_t b[k_v5_body];
    // The size is read into the body buffer first; a size other than the body length is an unknown
    // format, not a read error.
    if (!cb_read(stream, b, 1, 4)) return rznaERR_DESC_R;
    if (le32(b) != static_cast<uint32_t>(k_v5_body)) return rznaERR_FMT_UNKNOWN;
    if (!cb_read(stream, b, 1, k_v5_body)) return rznaERR_DESC_R;
    int clocks = static_cast<int>(le16(b));
    int num = b[2];
    // Fields are assigned only after this check, so a refused chunk changes nothing; the tempo is
    // taken as stored.
    if (clocks <= 0 || num <= 0) return rznaERR_FMT_UNKNOWN;
    beat_clock = clocks;
    beat_num = num;
    tempo = rzna_bits_float(le32(b + 3));
    repeat_meas = clock_to_meas(static_cast<int32_t>(le32(b + 7)), clocks, num);
    last_meas = clock_to_meas(static_cast<int32_t>(le32(b + 11)), clocks, num);
    return rznaOK;
}

int rznaMaster::count_master_v5(void* stream) const {
    if (!stream || !cb_read) return 0;
    uint8_t b[k_v5_body];
    if (!cb_read(stream, b, 1, 4) || le32(b) != static_cast<uint32_t>(k_v5_body)) return 0;
    if (!cb_read(stream, b, 1, k_v5_body)) return 0;
    // Checks only the size and that the body can be read; no field value is examined.
    return 5;
}

rznaErrorCode rznaMaster::read_master_old(void* stream) {
    if (!stream || !cb_read) return rznaERR_DESC_R;
    uint8_t h[12];
    // The first four bytes are read and not checked; the next eight hold two 16-bit fields that
    // must be 3 and 0, then the record count.
    if (!cb_read(stream, h, 1, 4) || !cb_read(stream, h + 4, 1, 8)) return rznaERR_DESC_R;
    if (le16(h + 4) != 3 || le16(h + 6) != 0) return rznaERR_FMT_UNKNOWN;
    int32_t count = static_cast<int32_t>(le32(h + 8));

    // Defaults for any setting the chunk leaves out; a count of zero or below reads no records and
    // loads exactly these.
    int num = 4;
    uint32_t tempo_bits = rzna_float_bits(120.0f);
    int clocks = 480;
    int32_t repeat_clock = 0, last_clock = 0;
    // The clock is the running sum of the deltas, added unsigned so that wrapping is defined, then
    // read back as signed.
    uint32_t running = 0;
    for (int32_t i = 0; i < count; i++) {
        int kind = 0, delta = 0, value = 0;
        if (!read_varint(stream, &kind) || !read_varint(stream, &delta) || !read_varint(stream, &value))
            return rznaERR_DESC_BROKEN;
        running += static_cast<uint32_t>(delta);
        int32_t clock = static_cast<int32_t>(running);
        switch (kind) {
        case rznaEVENTKIND_BEAT_CLOCK:
        case rznaEVENTKIND_BEAT_TEMPO:
        case rznaEVENTKIND_BEAT_NUM:
            // A beat setting counts only at clock 0; a later setting of the same kind overwrites
            // the earlier one.
            if (clock != 0) return rznaERR_DESC_BROKEN;
            if (kind == rznaEVENTKIND_BEAT_CLOCK)
                clocks = value;
            else if (kind == rznaEVENTKIND_BEAT_TEMPO)
                tempo_bits = static_cast<uint32_t>(value);
            else
                num = value;
            break;
        case rznaEVENTKIND_REPEAT:
        case rznaEVENTKIND_LAST:
            // Repeat and last marks carry their position in the clock and must hold value 0.
            if (value != 0) return rznaERR_DESC_BROKEN;
            if (kind == rznaEVENTKIND_REPEAT)
                repeat_clock = clock;
            else
                last_clock = clock;
            break;
        default:
            return rznaERR_FMT_UNKNOWN;
        }
    }
    if (clocks <= 0 || num <= 0) return rznaERR_FMT_UNKNOWN;
    beat_num = num;
    beat_clock = clocks;
    tempo = rzna_bits_float(tempo_bits);
    repeat_meas = clock_to_meas(repeat_clock, clocks, num);
    last_meas = clock_to_meas(last_clock, clocks, num);
    return rznaOK;
}

int rznaMaster::count_master_old(void* stream) const {
    if (!stream || !cb_read) return 0;
    uint8_t h[12];
    if (!cb_read(stream, h, 1, 4) || !cb_read(stream, h + 4, 1, 8)) return 0;
    if (le16(h + 4) != 3) return 0;
    int32_t count = static_cast<int32_t>(le32(h + 8));
    // A negative count would shrink the pool the service sizes from these counts.
    if (count <= 0) return 0;
    // Walks each record's three varints, answering 0 when any of them cannot be read.
    for (int32_t i = 0; i < count; i++) {
        int v = 0;
        for (int f = 0; f < 3; f++)
            if (!read_varint(stream, &v)) return 0;
    }
    return count;
}
