/*
 * Holds an overdrive for one mixing group: a cut percentage, a gain and a group number, read and
 * written as a 4-byte size and a 16-byte body. Once cut changes, tone_ready derives the clip level
 * top. While the effect is played, tone_supple then clips the group's mixed sum to plus or minus
 * top and multiplies it by amp.
 */
#include "overdrive.h"

#include "bytes_le.h"
#include "numeric.h"

rznaOverDrive::rznaOverDrive(rznaIORead read, rznaIOWrite write, rznaIOSeek seek, rznaIOPos pos) {
    set_callbacks(read, write, seek, pos);
}

rznaOverDrive::~rznaOverDrive() = default;

// Stores the values as given; the range checks sit in read and write, and tone_ready must run
// again before a new cut takes effect.
void rznaOverDrive::set(float c, float a, int g) {
    cut = c;
    amp = a;
    group = g;
}

// Flips played between 0 and 1 and answers the new state.
bool rznaOverDrive::toggle_played() {
    played = played ? 0 : 1;
    return played != 0;
}

void rznaOverDrive::tone_ready() {
    // Single precision throughout: the clip level of cut 90.0 is 3276, not 3277.
    float t = (100.0f - cut) * 32767.0f / 100.0f;
    // Cut 0 gives top 32767; cut 50 gives 16383.5, truncated to 16383.
    top = rzna_f2i(t);
}

void rznaOverDrive::tone_supple(int32_t* group_sums) const {
    if (!played || !group_sums) return;
    // An out-of-range group falls back to sum 0 instead of indexing past the array.
    int g = (group >= 0 && group < group_num) ? group : 0;
    int64_t v = group_sums[g];
    int64_t hi = top, lo = -static_cast<int64_t>(top);
    if (v > hi) v = hi;
    if (v < lo) v = lo;
    // The clip comes before the gain: top 3276, sum 5000 and amp 2.0 give 6552; rzna_f2i truncates
    // and saturates the product.
    group_sums[g] = rzna_f2i(static_cast<float>(v) * amp);
}

void rznaOverDrive::tone_supple64(int64_t* group_sums) const {
    if (!played || !group_sums) return;
    const int g = (group >= 0 && group < group_num) ? group : 0;
    int64_t v = group_sums[g];
    const int64_t hi = top, lo = -static_cast<int64_t>(top);
    if (v > hi) v = hi;
    if (v < lo) v = lo;
    // The result still lies in the int32 range, because rzna_f2i saturates it.
    group_sums[g] = rzna_f2i(static_cast<float>(v) * amp);
}

rznaErrorCode rznaOverDrive::read(void* stream) {
    if (!stream || !cb_read) return rznaERR_DESC_R;
    uint8_t b[20];
    if (!cb_read(stream, b, 1, 4) || !cb_read(stream, b + 4, 1, 16)) return rznaERR_DESC_R;
    // The size field is read and not checked; the body holds a reserved 16-bit field, the group,
    // then cut, amp and a tail as float bits.
    uint32_t reserved = le16(b + 4);
    uint32_t g = le16(b + 6);
    float c = rzna_bits_float(le32(b + 8));
    float a = rzna_bits_float(le32(b + 12));
    float tail = rzna_bits_float(le32(b + 16));
    // A NaN tail fails the equality and is refused, while -0.0 passes; a refused chunk changes no
    // field.
    if (reserved != 0 || !(tail == 0.0f) || !cut_in_range(c) || !amp_in_range(a)) return rznaERR_FMT_UNKNOWN;
    // The renderer has seven group sums; like the delay, a group beyond them sounds into 0.
    group = g < static_cast<uint32_t>(group_num) ? static_cast<int>(g) : 0;
    cut = c;
    amp = a;
    return rznaOK;
}

bool rznaOverDrive::write(void* stream) const {
    if (!stream || !cb_write) return false;
    // Refuses the values the reader would refuse, and also a group the reader would replace by 0.
    if (!cut_in_range(cut) || !amp_in_range(amp) || group < 0 || group >= group_num) return false;
    uint8_t b[20];
    put_le32(b, 16);
    put_le16(b + 4, 0);
    put_le16(b + 6, static_cast<uint32_t>(group));
    put_le32(b + 8, rzna_float_bits(cut));
    put_le32(b + 12, rzna_float_bits(amp));
    put_le32(b + 16, 0);
    return cb_write(stream, b, 1, 20);
}
