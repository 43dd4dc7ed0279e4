#include "render_mix.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "delay.h"
#include "numeric.h"
#include "overdrive.h"
#include "render_kernels.h"
#include "unit_render.h"

namespace {

constexpr int k_groups = rznaRenderBlock::k_groups;
// Sums of the 32-bit path stay below this, so seven groups and the rest add up inside 2^30.
constexpr int64_t k_limit32 = int64_t{1} << 27;
// A unit of the 32-bit path adds at most this per channel and frame.
constexpr int64_t k_unit_most = 65536;

constexpr auto group_of = rznaRenderBlock::group_index;
constexpr int32_t k_clip_top = 0x7FFF;

RZNA_ALWAYS_INLINE void overdrive_loop(int32_t* __restrict x, int n, int32_t top, float amp) {
    for (int j = 0; j < n; j++) {
        int32_t v = x[j];
        v = v > top ? top : v;
        v = v < -top ? -top : v;
        x[j] = static_cast<int32_t>(static_cast<float>(v) * amp);
    }
}
RZNA_KERNEL_FAMILIES(void, overdrive, (int32_t* __restrict x, int n, int32_t top, float amp),
                     (x, n, top, amp))

// One delay over n frames of one channel whose ring entries are ring[0..n): each is read
// before it is written, and none twice. Answers the largest magnitude written.
RZNA_ALWAYS_INLINE int32_t delay_loop(int32_t* __restrict x, int32_t* __restrict ring, int n, int32_t rate,
                                      bool played) {
    int32_t most = 0;
    if (played) {
        for (int j = 0; j < n; j++) {
            const int32_t v = x[j] + ring[j] * rate / 100;
            ring[j] = v;
            x[j] = v;
            const int32_t m = v < 0 ? -v : v;
            most = m > most ? m : most;
        }
    } else {
        for (int j = 0; j < n; j++) {
            const int32_t v = x[j];
            ring[j] = v;
            const int32_t m = v < 0 ? -v : v;
            most = m > most ? m : most;
        }
    }
    return most;
}
RZNA_KERNEL_FAMILIES(int32_t, delay,
                     (int32_t* __restrict x, int32_t* __restrict ring, int n, int32_t rate, bool played),
                     (x, ring, n, rate, played))

// Volume and clip in single precision, then truncation: the clip comes first, so the
// conversion never leaves the 16-bit range (the volume is finite here).
RZNA_ALWAYS_INLINE void output_32_loop(const int32_t* __restrict l, const int32_t* __restrict r,
                                       int16_t* __restrict out, int n, bool stereo, float volume) {
    const float top = k_clip_top;
    if (stereo) {
        for (int j = 0; j < n; j++) {
            float a = static_cast<float>(l[j]) * volume, b = static_cast<float>(r[j]) * volume;
            a = a > top ? top : a;
            a = a < -top ? -top : a;
            b = b > top ? top : b;
            b = b < -top ? -top : b;
            out[2 * j] = static_cast<int16_t>(static_cast<int32_t>(a));
            out[2 * j + 1] = static_cast<int16_t>(static_cast<int32_t>(b));
        }
    } else {
        for (int j = 0; j < n; j++) {
            float a = static_cast<float>(l[j]) * volume;
            a = a > top ? top : a;
            a = a < -top ? -top : a;
            out[j] = static_cast<int16_t>(static_cast<int32_t>(a));
        }
    }
}
RZNA_KERNEL_FAMILIES(void, output_32,
                     (const int32_t* __restrict l, const int32_t* __restrict r, int16_t* __restrict out,
                      int n, bool stereo, float volume),
                     (l, r, out, n, stereo, volume))

// Each step of the mix in 32-bit lanes (the kernels above) and in 64-bit ones, whose ring
// entries saturate and whose sums do not.
void load_sums(const rznaRenderMix::Input& in, int slot, int c, int64_t* to) {
    const int32_t* narrow = in.units->sums32(slot, c);
    const int64_t* wide = in.units->sums64(slot, c);
    for (int j = 0; j < in.block->frames; j++)
        to[j] = narrow[j] + (wide ? wide[j] : 0);
}

// Each step of the mix for the template below, in the block's family (the 64-bit forms are
// rare and stay plain).
void overdrive(rznaKernels k, int32_t* x, int n, int32_t top, float amp) {
    RZNA_KERNEL_CALL(k, overdrive, x, n, top, amp);
}

int32_t delay(rznaKernels k, int32_t* x, int32_t* ring, int n, int32_t rate, bool played) {
    return RZNA_KERNEL_CALL(k, delay, x, ring, n, rate, played);
}

void add(rznaKernels k, int32_t* s, const int32_t* x, int n) {
    rzna_render_add(k, s, x, n);
}

void overdrive(rznaKernels, int64_t* x, int n, int32_t top, float amp) {
    const int64_t hi = top, lo = -static_cast<int64_t>(top);
    for (int j = 0; j < n; j++) {
        int64_t v = x[j];
        if (v > hi) v = hi;
        if (v < lo) v = lo;
        x[j] = rzna_f2i(static_cast<float>(v) * amp);
    }
}

int32_t delay(rznaKernels, int64_t* x, int32_t* ring, int n, int32_t rate, bool played) {
    int32_t most = 0;
    for (int j = 0; j < n; j++) {
        if (played) x[j] += static_cast<int64_t>(ring[j]) * rate / 100;
        const int32_t v = rzna_sat32(x[j]);
        ring[j] = v;
        const int32_t m = v == INT32_MIN ? INT32_MAX : (v < 0 ? -v : v);
        most = std::max(most, m);
    }
    return most;
}

void add(rznaKernels, int64_t* s, const int64_t* x, int n) {
    for (int j = 0; j < n; j++)
        s[j] += x[j];
}

int16_t output_64(int64_t s, float volume) {
    float v = static_cast<float>(s) * volume;
    const float top = static_cast<float>(k_clip_top);
    if (v > top) v = top;
    if (v < -top) v = -top;
    return static_cast<int16_t>(rzna_f2i(v));
}

} // namespace

template <class T> void rznaRenderMix::mix_groups(const Input& in, int c, T* s, T* const* group) {
    const rznaRenderBlock& b = *in.block;
    const int n = b.frames;
    for (int i = 0; i < in.overdrive_count; i++) {
        const rznaOverDrive& o = *in.overdrives[i];
        if (o.played) overdrive(b.kernels, group[group_of(o.group)], n, o.top, o.amp);
    }
    for (int i = 0; i < in.delay_count; i++) {
        rznaDelay& d = *in.delays[i];
        if (d.ring_len <= 0) continue;
        d.rings_zero = false;
        T* x = group[group_of(d.group)];
        // In runs that end at the ring's end, so that each reads and writes consecutive entries.
        int p = d.ring_pos;
        int32_t most = 0;
        for (int j = 0; j < n;) {
            const int chunk = std::min(n - j, d.ring_len - p);
            most = std::max(most, delay(b.kernels, x + j, d.rings[c] + p, chunk, d.rate_int, d.played != 0));
            j += chunk;
            p += chunk;
            if (p == d.ring_len) p = 0;
        }
        if (i < k_delays) peak[i] = std::max(peak[i], most);
    }
    for (int g = 0; g < k_groups; g++)
        if (b.slot_of_group[g]) add(b.kernels, s, group[g], n);
}

rznaRenderMix::~rznaRenderMix() {
    release();
}

// Uninitialised: every block loads the sums before it reads them.
bool rznaRenderMix::allocate(int block_frames) {
    release();
    // One block for every sum, each written before it is read.
    scratch = rzna_carve_block([&](rznaScratchCarver& carve) {
        for (int g = 0; g < k_groups; g++)
            group64[g] = carve.take<int64_t>(block_frames);
        for (int c = 0; c < 2; c++)
            sum64[c] = carve.take<int64_t>(block_frames);
    });
    if (!scratch) {
        release();
        return false;
    }
    return true;
}

void rznaRenderMix::release() {
    rzna_delete_block(scratch);
    for (int g = 0; g < k_groups; g++)
        group64[g] = nullptr;
    for (int c = 0; c < 2; c++)
        sum64[c] = nullptr;
}

void rznaRenderMix::reset_peaks() {
    for (int32_t& p : peak)
        p = 0;
}

bool rznaRenderMix::fits_32(const Input& in) const {
    const rznaRenderBlock& b = *in.block;
    if (!std::isfinite(in.master_volume)) return false;
    for (int s = 0; s < b.slots; s++)
        for (int c = 0; c < b.channels; c++)
            if (in.units->sums64(s, c)) return false;
    const int64_t units = static_cast<int64_t>(in.unit_count) * k_unit_most;
    if (units >= k_limit32) return false;
    int64_t bound[k_groups];
    for (int64_t& v : bound)
        v = units;
    for (int i = 0; i < in.overdrive_count; i++) {
        const rznaOverDrive& o = *in.overdrives[i];
        if (!o.played) continue;
        if (o.top < 0 || o.top > (1 << 24) || !std::isfinite(o.amp) || std::fabs(o.amp) > 64.0f) return false;
        int64_t& v = bound[group_of(o.group)];
        v = static_cast<int64_t>(static_cast<double>(std::min<int64_t>(v, o.top)) * std::fabs(o.amp)) + 1;
    }
    for (int i = 0; i < in.delay_count && i < k_delays; i++) {
        const rznaDelay& d = *in.delays[i];
        if (d.ring_len <= 0) continue;
        int64_t& v = bound[group_of(d.group)];
        const int64_t rate = d.rate_int < 0 ? -static_cast<int64_t>(d.rate_int) : d.rate_int;
        // A ring shorter than the block brings back values of the block itself.
        const int64_t rounds = (b.frames + d.ring_len - 1) / d.ring_len;
        if (rounds > 64) return false;
        int64_t held = peak[i], out = v;
        for (int64_t r = 0; r < rounds; r++) {
            out = d.played ? v + held * rate / 100 + 1 : v;
            held = std::max(held, out);
            // out first: with it below the limit, held stays within 32 bits and the product
            // cannot overflow.
            if (out >= k_limit32 || held * rate >= (int64_t{1} << 31)) return false;
        }
        v = out;
    }
    for (int64_t v : bound)
        if (v >= k_limit32) return false;
    return true;
}

bool rznaRenderMix::mix(const Input& in, int32_t* fade_direction, int32_t* fade_count, int32_t fade_max) {
    const rznaRenderBlock& b = *in.block;
    bool ended = false;
    if (*fade_direction == 0 && fits_32(in))
        mix_32(in);
    else
        mix_64(in, fade_direction, fade_count, fade_max, &ended);
    for (int i = 0; i < in.delay_count; i++) {
        rznaDelay& d = *in.delays[i];
        if (d.ring_len > 0)
            d.ring_pos = static_cast<int>((d.ring_pos + static_cast<int64_t>(b.frames)) % d.ring_len);
    }
    return !ended;
}

// On the units' own sums: nothing reads them after the mix, and the next block zeroes them.
void rznaRenderMix::mix_32(const Input& in) {
    const rznaRenderBlock& b = *in.block;
    int32_t* sums[2] = {};
    for (int c = 0; c < b.channels; c++) {
        int32_t* group[k_groups] = {};
        for (int g = 0; g < k_groups; g++)
            if (b.slot_of_group[g]) group[g] = in.units->sums32(b.slot_of_group[g], c);
        sums[c] = in.units->sums32(0, c);
        mix_groups(in, c, sums[c], group);
    }
    RZNA_KERNEL_CALL(b.kernels, output_32, sums[0], b.channels == 2 ? sums[1] : sums[0], in.out, b.frames,
                     b.channels == 2, in.master_volume);
}

void rznaRenderMix::mix_64(const Input& in, int32_t* fade_direction, int32_t* fade_count, int32_t fade_max,
                           bool* ended) {
    const rznaRenderBlock& b = *in.block;
    const int n = b.frames;
    for (int c = 0; c < b.channels; c++) {
        load_sums(in, 0, c, sum64[c]);
        for (int g = 0; g < k_groups; g++)
            if (b.slot_of_group[g]) load_sums(in, b.slot_of_group[g], c, group64[g]);
        mix_groups(in, c, sum64[c], group64);
    }
    // The fade steps once per frame, after both channels.
    for (int j = 0; j < n; j++) {
        for (int c = 0; c < b.channels; c++) {
            int64_t v = sum64[c][j];
            if (*fade_direction != 0) {
                // A fade-out shorter than one gain step is silence.
                v = fade_max > 0
                        ? static_cast<int64_t>(static_cast<__int128>(v) * (*fade_count >> 8) / fade_max)
                        : 0;
            }
            in.out[static_cast<size_t>(j) * static_cast<size_t>(b.channels) + static_cast<size_t>(c)] =
                output_64(v, in.master_volume);
        }
        if (*fade_direction < 0) {
            if (*fade_count <= 0) {
                *ended = true;
                return;
            }
            (*fade_count)--;
        } else if (*fade_direction > 0) {
            if (*fade_count < (fade_max << 8)) (*fade_count)++;
            if (*fade_count >= (fade_max << 8)) *fade_direction = 0;
        }
    }
}
