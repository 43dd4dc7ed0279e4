#include "unit_render.h"

#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>

#ifdef RZNA_RENDER_X86
#include <immintrin.h>
#endif

#include "numeric.h"
#include "render_kernels.h"
#include "pulse_frequency.h"
#include "unit.h"
#include "unit_tone_step.h"
#include "woice.h"

namespace {

static_assert(rznaRenderBlock::k_groups == rznaUnit::k_group_num);
constexpr int k_ring = rznaUnit::k_ring_size; // history entries before a block's frames
constexpr int k_ring_mask = k_ring - 1;
constexpr int k_full = 128;
constexpr int k_pan_unity = 64;
// A gated unit's voice is at most 2^15 in size, two voices 2^16.
constexpr int32_t k_small = 65536;

inline int16_t ld16(const uint8_t* p) {
    return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
}
inline int32_t mul_div(int32_t a, int64_t b, int64_t c) {
    return rzna_sat32(static_cast<int64_t>(a) * b / c);
}

// Exponent of the lowest set bit of a positive finite double.
int low_bit(double x) {
    const uint64_t bits = std::bit_cast<uint64_t>(x);
    const int biased = static_cast<int>(bits >> 52);
    const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
    // Normal: 1.fraction x 2^(biased - 1023); subnormal: 0.fraction x 2^-1022.
    const uint64_t mantissa = biased ? fraction | (uint64_t{1} << 52) : fraction;
    return (biased ? biased : 1) - 1075 + std::countr_zero(mantissa);
}

// 2^e for e in -1022..1023.
double power_of_two(int e) {
    return std::bit_cast<double>(static_cast<uint64_t>(e + 1023) << 52);
}

// The first three scaling steps of a gated unit (every factor 0..128, pan 0..64): products fit
// 32 bits and each division truncates toward zero, as the 64-bit steps do on these values.
inline int32_t scale3(int32_t s, int32_t velocity, int32_t volume, int32_t pan) {
    int32_t v = s * velocity / k_full;
    v = v * volume / k_full;
    return v * pan / k_pan_unity;
}

// Frames of one stretch: positions pos + k x advance (taken modulo the body when the voice
// loops inside the stretch), each read from a packed pair (left in the low half) and added to
// out_l / out_r. out_l, out_r and env may be read and written 16 entries past n.
struct Stretch {
    const uint32_t* src; // a cache, or the prepared frames themselves
    bool cached;         // src holds scaled pairs (else the three steps are applied here)
    bool mono;           // left only: the mean of both channels
    bool wrap;           // positions pass the body end and come back by its length
    double pos, advance, body;
    // Closed positions in units of 2^-fixed_shift frames are whole numbers, and a group's lanes
    // from its first frame fit 32 bits in them (-1: they do not).
    int fixed_shift;
    const int32_t* index; // when not null, the frame index of every frame (16 readable past n)
    int n;
    int32_t life, smooth; // smooth > 0: frame k has life - k and fades below smooth
    int env_mode;         // 0 none, 1 const, 2 array
    int32_t env_const;
    const int32_t* env;       // levels by frame; with env_table, only the first 16 and the
    const uint8_t* env_table; // last partial group: the others read env_table[env_offset + k]
    int32_t env_offset;
    int32_t velocity, volume, pan_left, pan_right;
    int32_t* out_l;
    int32_t* out_r;
};

inline uint32_t load_pair(const uint32_t* src, int32_t index) {
    uint32_t w;
    std::memcpy(&w, src + index, 4);
    return w;
}

inline int32_t env_scale(int32_t v, int32_t e) {
    return v * e / k_full;
}

// Positions as the frames one by one make them. One form per kind of stretch, as for the wide
// kernels: no test of the kind is made per frame, and the fields are read into locals first.
template <int Env, bool Cached, bool Mono, bool Listed> void stretch_plain_of(const Stretch& s) {
    const int n = s.n;
    const uint32_t* const src = s.src;
    const int32_t* const index = s.index;
    int32_t* const out_l = s.out_l;
    int32_t* const out_r = s.out_r;
    const int32_t* const env = s.env;
    const uint8_t* const env_table = s.env_table ? s.env_table + s.env_offset : nullptr;
    const int32_t life = s.life, smooth = s.smooth, env_const = s.env_const;
    const int32_t velocity = s.velocity, volume = s.volume, pan_left = s.pan_left, pan_right = s.pan_right;
    const bool wrap = s.wrap;
    const double advance = s.advance, body = s.body;
    double p = s.pos;
    for (int k = 0; k < n; k++) {
        int32_t at;
        if constexpr (Listed) {
            at = index[k];
        } else {
            at = static_cast<int32_t>(p);
            p += advance;
            if (wrap && p >= body) p -= body;
        }
        const uint32_t w = load_pair(src, at);
        int32_t l = static_cast<int16_t>(w & 0xFFFF);
        int32_t r = static_cast<int16_t>(w >> 16);
        if constexpr (!Cached) {
            if constexpr (Mono) l = r = (l + r) / 2;
            l = scale3(l, velocity, volume, pan_left);
            r = scale3(r, velocity, volume, pan_right);
        }
        if constexpr (Env == 1) {
            l = env_scale(l, env_const);
            r = env_scale(r, env_const);
        } else if constexpr (Env == 2) {
            const int32_t e = env_table && k > 0 ? env_table[k] : env[k];
            l = env_scale(l, e);
            r = env_scale(r, e);
        }
        if (smooth > 0 && life - k < smooth) {
            l = l * (life - k) / smooth;
            r = r * (life - k) / smooth;
        }
        out_l[k] += l;
        if constexpr (!Mono) out_r[k] += r;
    }
}

template <int Env, bool Cached, bool Mono> void stretch_plain_listed(const Stretch& s) {
    if (s.index)
        stretch_plain_of<Env, Cached, Mono, true>(s);
    else
        stretch_plain_of<Env, Cached, Mono, false>(s);
}

template <int Env> void stretch_plain_env(const Stretch& s) {
    if (s.cached) {
        if (s.mono)
            stretch_plain_listed<Env, true, true>(s);
        else
            stretch_plain_listed<Env, true, false>(s);
    } else {
        if (s.mono)
            stretch_plain_listed<Env, false, true>(s);
        else
            stretch_plain_listed<Env, false, false>(s);
    }
}

void stretch_portable(const Stretch& s) {
    switch (s.env_mode) {
    case 0:
        stretch_plain_env<0>(s);
        break;
    case 1:
        stretch_plain_env<1>(s);
        break;
    default:
        stretch_plain_env<2>(s);
        break;
    }
}

} // namespace

#ifdef RZNA_RENDER_X86
#pragma GCC push_options
#pragma GCC target("avx512f")
#define RZNA_WIDE_NS wide512
#define RZNA_WIDE_LANES 16
#include "unit_render_wide.inc"
#undef RZNA_WIDE_NS
#undef RZNA_WIDE_LANES
#pragma GCC pop_options

#pragma GCC push_options
#pragma GCC target("avx2")
#define RZNA_WIDE_NS wide256
#define RZNA_WIDE_LANES 8
#include "unit_render_wide.inc"
#undef RZNA_WIDE_NS
#undef RZNA_WIDE_LANES
#pragma GCC pop_options
#endif

namespace {

// The first three scaling steps of a gated unit for frames [from, to) of a prepared voice.
// A held envelope level other than 128 is applied too, as the fourth step.
RZNA_ALWAYS_INLINE void scale_frames_loop(const uint8_t* __restrict src, uint32_t* __restrict dst, int from,
                                          int to, int32_t velocity, int32_t volume, int32_t pan_left,
                                          int32_t pan_right, int32_t level, bool mono) {
    for (int k = from; k < to; k++) {
        int32_t l = ld16(src + 4 * k), r = ld16(src + 4 * k + 2);
        if (mono) l = r = (l + r) / 2;
        l = scale3(l, velocity, volume, pan_left);
        r = scale3(r, velocity, volume, pan_right);
        if (level != k_full) {
            l = l * level / k_full;
            r = r * level / k_full;
        }
        dst[k] = static_cast<uint16_t>(l) | static_cast<uint32_t>(static_cast<uint16_t>(r)) << 16;
    }
}
RZNA_KERNEL_FAMILIES(void, scale_frames,
                     (const uint8_t* __restrict src, uint32_t* __restrict dst, int from, int to,
                      int32_t velocity, int32_t volume, int32_t pan_left, int32_t pan_right, int32_t level,
                      bool mono),
                     (src, dst, from, to, velocity, volume, pan_left, pan_right, level, mono))

RZNA_ALWAYS_INLINE void add_to_wide_loop(int64_t* __restrict acc, const int32_t* __restrict src, int n) {
    for (int k = 0; k < n; k++)
        acc[k] += src[k];
}
RZNA_KERNEL_FAMILIES(void, add_to_wide, (int64_t* __restrict acc, const int32_t* __restrict src, int n),
                     (acc, src, n))

RZNA_ALWAYS_INLINE void render_add_loop(int32_t* __restrict acc, const int32_t* __restrict src, int n) {
    for (int k = 0; k < n; k++)
        acc[k] += src[k];
}
RZNA_KERNEL_FAMILIES(void, render_add, (int32_t* __restrict acc, const int32_t* __restrict src, int n),
                     (acc, src, n))

void run_stretch(rznaKernels kernels, const Stretch& s) {
#ifdef RZNA_RENDER_X86
    if (kernels == rznaKernels::avx512) return wide512::stretch(s);
    if (kernels == rznaKernels::avx2) return wide256::stretch(s);
#else
    (void)kernels;
#endif
    stretch_portable(s);
}

} // namespace

void rzna_render_add(rznaKernels kernels, int32_t* __restrict acc, const int32_t* __restrict src, int n) {
    RZNA_KERNEL_CALL(kernels, render_add, acc, src, n);
}

// ---------------------------------------------------------------------------------------------
// Scratch

rznaUnitRender::~rznaUnitRender() {
    release();
}

// All but the envelope levels is left uninitialised: each block writes what it reads (the sums at
// their first use, the history from the unit's rings, caches when made; forget_caches marks
// every cache empty before a playback), and what a stretch reads past its frames only comes back
// to the same place unchanged. Everything is carved from one block, so pages a song never uses
// are never touched.
bool rznaUnitRender::allocate(int unit_max) {
    release();
    // Two per tone: without an envelope level, and with the level it holds.
    const int caches_wanted = unit_max * rznaUnit::k_tone_num * 2;
    scratch = rzna_carve_block([&](rznaScratchCarver& carve) {
        for (int c = 0; c < 2; c++) {
            // Stretches may touch 16 entries past their end.
            history[c] = carve.take<int32_t>(k_ring + k_block + 16);
            for (int s = 0; s < k_slots; s++) {
                // A stretch going straight to the sums writes d + 16 entries past its frames.
                acc32[s][c] = carve.take<int32_t>(k_block + k_ring + 16);
                acc64[s][c] = carve.take<int64_t>(k_block);
            }
        }
        factors = carve.take<float>(k_block);
        positions = carve.take<int32_t>(k_block + 16);
        envelope = carve.take<int32_t>(k_block + 16);
        caches = carve.take<Cache>(caches_wanted);
        pool = carve.take<uint32_t>(k_pool_frames);
    });
    if (!scratch) {
        release();
        return false;
    }
    // The envelope levels are zeroed as far as blocks reach (begin_block), once.
    envelope_zeroed = 0;
    cache_count = caches_wanted;
    return true;
}

void rznaUnitRender::release() {
    rzna_delete_block(scratch);
    for (int c = 0; c < 2; c++) {
        history[c] = nullptr;
        for (int s = 0; s < k_slots; s++) {
            acc32[s][c] = nullptr;
            acc64[s][c] = nullptr;
        }
    }
    factors = nullptr;
    positions = nullptr;
    envelope = nullptr;
    caches = nullptr;
    pool = nullptr;
    cache_count = 0;
    caches_marked = 0;
}

void rznaUnitRender::forget_caches() {
    // Marked empty as units first ask for them (cache_for): a song of few units never touches
    // the records of the rest.
    caches_marked = 0;
    pool_used = 0;
}

void rznaUnitRender::begin_block(const rznaRenderBlock& b) {
    block = b;
    // The wide kernels' lanes past a stretch scale by up to 16 levels past its frames before
    // they are dropped; levels written later all lie in 0..128, so zeroed once, those products
    // never overflow. Only as far as blocks reach: the pages past it are never touched.
    const int reach = b.frames + 16;
    if (reach > envelope_zeroed) {
        std::memset(envelope + envelope_zeroed, 0,
                    sizeof(int32_t) * static_cast<size_t>(reach - envelope_zeroed));
        envelope_zeroed = reach;
    }
    const size_t bytes = sizeof(int32_t) * static_cast<size_t>(b.frames);
    for (int s = 0; s < b.slots; s++) {
        used64[s] = false;
        for (int c = 0; c < b.channels; c++)
            std::memset(acc32[s][c], 0, bytes);
    }
}

// ---------------------------------------------------------------------------------------------
// One unit

bool rznaUnitRender::unit_skip(rznaUnit* u) {
    const int tones = u->played_voice_num();
    for (int i = 0; i < tones; i++)
        if (u->tones[i].life_count > 0) return false;
    for (int c = 0; c < block.channels; c++)
        for (int k = 0; k < k_ring; k++)
            if (u->rings[c][k] != 0) return false;
    // Silent all through the block: its rings stay zero and only its key moves.
    for (int j = 0; j < block.frames; j++) {
        const bool sliding = u->portament_num > 0 && u->key_margin != 0;
        u->tone_increment_key();
        if (!sliding) break;
    }
    return true;
}

void rznaUnitRender::unit_begin(rznaUnit* u, int index, bool steady) {
    unit = u;
    unit_index = index;
    mute = block.unit_mute && !u->is_played();
    big_until = 0;
    const int r0 = block.ring_index;
    direct = steady && block.frames >= 2 * k_ring;
    if (direct) {
        // Frames 0..d-1 hear the rings' last d entries, in the group the unit has now.
        const int slot = block.slot(u->group);
        for (int c = 0; c < block.channels; c++) {
            const int d = u->pan_times[c] & k_ring_mask;
            delay[c] = d;
            for (int k = 0; k < d; k++) {
                const int32_t v = u->rings[c][(r0 - d + k) & k_ring_mask];
                if (v == 0) continue;
                if (v > k_small || v < -k_small)
                    wide_sums(slot)[c][k] += v;
                else
                    acc32[slot][c][k] += v;
            }
        }
        return;
    }
    for (int c = 0; c < block.channels; c++) {
        // The ring from its oldest entry on.
        int32_t* h = history[c];
        const int32_t* ring = u->rings[c];
        for (int k = 0; k < k_ring - r0; k++)
            h[k] = ring[r0 + k];
        for (int k = 0; k < r0; k++)
            h[k_ring - r0 + k] = ring[k];
        int32_t any = 0;
        bool big = false;
        for (int k = 0; k < k_ring; k++) {
            any |= h[k];
            big |= h[k] > k_small || h[k] < -k_small;
        }
        last_nonzero[c] = any ? k_ring - 1 : -1;
        if (big) big_until = k_ring;
    }
}

int64_t* const* rznaUnitRender::wide_sums(int slot) {
    if (!used64[slot]) {
        used64[slot] = true;
        for (int c = 0; c < block.channels; c++)
            std::memset(acc64[slot][c], 0, sizeof(int64_t) * static_cast<size_t>(block.frames));
    }
    return acc64[slot];
}

void rznaUnitRender::unit_end() {
    // Plain loops: a string move's start-up costs more than these 64 entries.
    const int r = (block.ring_index + block.frames) & k_ring_mask;
    for (int c = 0; c < block.channels; c++) {
        const int32_t* h = history[c] + block.frames;
        int32_t* ring = unit->rings[c];
        for (int k = 0; k < k_ring - r; k++)
            ring[r + k] = h[k];
        for (int k = 0; k < r; k++)
            ring[k] = h[k_ring - r + k];
    }
}

void rznaUnitRender::unit_run(int a, int b, bool envelope_done) {
    rznaUnit& u = *unit;
    // One key step per frame; outside a slide every step gives the same key.
    float factor = 0.0f;
    if (u.portament_num > 0 && u.key_margin != 0) {
        const_factor = false;
        for (int j = a; j < b; j++)
            factors[j] = block.frequency->get(u.tone_increment_key()) * block.rate_factor;
    } else {
        const_factor = true;
        factor = block.frequency->get(u.tone_increment_key()) * block.rate_factor;
    }

    const bool gated = u.velocity >= 0 && u.velocity <= k_full && u.volume >= 0 && u.volume <= k_full &&
                       u.pan_vols[0] >= 0 && u.pan_vols[0] <= k_pan_unity && u.pan_vols[1] >= 0 &&
                       u.pan_vols[1] <= k_pan_unity;
    const bool sampling = !mute;
    const int slot = block.slot(u.group);
    // Frames below direct_end go straight to the slot's sums; the rest through the history.
    const int direct_end = direct && gated && sampling ? block.frames - k_ring : 0;
    const int from = std::max(a, direct_end);
    for (int c = 0; c < block.channels; c++) {
        direct_out[c] = acc32[slot][c] + (direct ? delay[c] : 0);
        if (from < b)
            std::memset(history[c] + k_ring + from, 0, sizeof(int32_t) * static_cast<size_t>(b - from));
    }
    sounded = false;
    const int tones = u.played_voice_num();
    for (int i = 0; i < tones; i++)
        tone_run(i, a, b, envelope_done, sampling, gated, factor, direct_end);
    if (from >= b) return;
    if (direct) {
        // Each frame of the history to the frame it is heard on, when that lies in the block.
        if (!sounded) return;
        for (int c = 0; c < block.channels; c++) {
            const int to = std::min(b, block.frames - delay[c]);
            if (to <= from) continue;
            const int32_t* src = history[c] + k_ring + from;
            if (gated)
                rzna_render_add(block.kernels, acc32[slot][c] + from + delay[c], src, to - from);
            else
                RZNA_KERNEL_CALL(block.kernels, add_to_wide, wide_sums(slot)[c] + from + delay[c], src,
                                 to - from);
        }
        return;
    }
    if (sounded && !gated) big_until = k_ring + b;

    const int n = b - from;
    for (int c = 0; c < block.channels; c++) {
        const int32_t* h = history[c];
        if (sounded) {
            for (int k = k_ring + b - 1; k >= k_ring + from; k--) {
                if (h[k] != 0) {
                    last_nonzero[c] = k;
                    break;
                }
            }
        }
        // A pan-time delay reads d frames back (the ring is 64 entries: d is taken modulo 64).
        const int d = u.pan_times[c] & k_ring_mask;
        const int first = k_ring + from - d;
        if (last_nonzero[c] < first) continue; // everything read is 0
        const int32_t* src = h + first;
        if (first >= big_until)
            rzna_render_add(block.kernels, acc32[slot][c] + from, src, n);
        else
            RZNA_KERNEL_CALL(block.kernels, add_to_wide, wide_sums(slot)[c] + from, src, n);
    }
}

// ---------------------------------------------------------------------------------------------
// One tone

void rznaUnitRender::tone_run(int i, int a, int b, bool envelope_done, bool sampling, bool gated,
                              float factor, int direct_end) {
    rznaUnit& u = *unit;
    rznaUnitTone& t = u.tones[i];
    if (t.life_count <= 0) return;
    const rznaVoiceInstance* in = u.woice->get_instance(i);
    const rznaVoiceUnit* voice = u.woice->get_voice(i);
    const bool loop = (voice->voice_flags & rznaVOICE_FLAG_LOOP) != 0;
    const bool enveloped = rzna_has_envelope(in);
    bool step = !envelope_done;
    for (int j = a; j < b && t.life_count > 0;) {
        if (step) rzna_tone_envelope_step(t, in);
        step = true;
        Plan pl;
        const bool to_sums = j < direct_end;
        const int limit = to_sums ? std::min(b, direct_end) : b;
        const int n =
            gated || !sampling ? plan(t, in, voice->voice_flags, j, limit, sampling, factor, &pl) : 0;
        if (n < 2) {
            frame_one(t, in, voice, j, sampling, const_factor ? factor : factors[j], to_sums);
            j++;
            continue;
        }
        if (sampling) {
            Stretch s;
            // A held level goes into the cache with the other steps.
            const int32_t level = pl.mode == k_env_const ? pl.env_const : k_full;
            const uint32_t* cache = cache_for(i, in, t.life_count, pl.reach, level);
            s.cached = cache != nullptr;
            s.src = cache ? cache : reinterpret_cast<const uint32_t*>(in->samples);
            s.mono = block.channels == 1;
            s.wrap = pl.wrap;
            s.pos = t.sample_pos;
            s.advance = pl.advance;
            s.body = in->body_samples;
            s.index = pl.closed ? nullptr : positions;
            s.fixed_shift = pl.closed ? pl.fixed_shift : -1;
            s.n = n;
            s.life = t.life_count;
            s.smooth = pl.smooth;
            s.env_mode = cache && pl.mode == k_env_const ? k_env_none : pl.mode;
            s.env_const = pl.env_const;
            s.env = envelope;
            s.env_table = pl.env_table;
            s.env_offset = pl.env_offset;
            s.velocity = u.velocity;
            s.volume = u.volume;
            s.pan_left = u.pan_vols[0];
            s.pan_right = u.pan_vols[1];
            s.out_l = to_sums ? direct_out[0] + j : history[0] + k_ring + j;
            s.out_r = to_sums ? direct_out[1] + j : history[1] + k_ring + j;
            run_stretch(block.kernels, s);
            sounded = true;
        }
        // The state after n frames, as the frames one by one leave it.
        t.life_count -= n;
        t.on_count =
            static_cast<int32_t>(rzna_clamp64(static_cast<int64_t>(t.on_count) - n, INT32_MIN, INT32_MAX));
        if (pl.mode == k_env_array) {
            t.env_pos += n - 1;
            t.env_volume = pl.env_last;
        }
        double pos = pl.end_pos;
        const double body = in->body_samples;
        if (pos >= body) {
            if (loop) {
                pos -= body;
                if (!(pos < body)) pos = 0.0;
            } else {
                t.life_count = 0;
            }
        }
        t.sample_pos = pos;
        if (t.on_count == 0 && enveloped) {
            t.env_start = t.env_volume;
            t.env_pos = 0;
        }
        j += n;
    }
}

int rznaUnitRender::plan(const rznaUnitTone& t, const rznaVoiceInstance* in, uint32_t flags, int j, int b,
                         bool sampling, float factor, Plan* pl) {
    const int32_t body = in->body_samples;
    if (!in->samples || body <= 0) return 0;
    // Uncached voices are read as packed pairs, which is their layout only on little-endian hosts.
    if constexpr (std::endian::native != std::endian::little) {
        if (sampling && body > k_cache_frames) return 0;
    }
    const double p0 = t.sample_pos;
    if (!(p0 >= 0.0) || !(p0 < body)) return 0;

    // The stretch's last frame must leave the tone alive (a note's very last frame goes alone).
    int64_t n = std::min<int64_t>(b - j, static_cast<int64_t>(t.life_count) - 1);
    const int32_t sm = block.smooth_frames;
    if (sampling && (flags & rznaVOICE_FLAG_SMOOTH) && sm > 0 && t.life_count - (n - 1) < sm) {
        // Frames near the end fade by life / smooth_frames; the vector form needs the products
        // of a 16-bit level and the life below 2^24.
        if (sm < 512)
            pl->smooth = sm;
        else
            n = std::min<int64_t>(n, static_cast<int64_t>(t.life_count) - sm + 1);
    }
    if (n < 2) return 0;

    // Envelope: held until the frame whose end releases the note, from the table or at the
    // level the table ended on; released frames follow the release line.
    bool release = false;
    if (rzna_has_envelope(in)) {
        if (t.on_count > 0) {
            n = std::min<int64_t>(n, t.on_count);
            if (t.env_pos >= 0 && t.env_pos < in->envelope_len) {
                pl->mode = k_env_array;
                n = std::min<int64_t>(n, static_cast<int64_t>(in->envelope_len) - t.env_pos + 1);
            } else {
                pl->mode = k_env_const;
            }
        } else {
            pl->mode = k_env_array;
            release = true;
            n = std::min<int64_t>(n, static_cast<int64_t>(INT32_MAX) - 1 - t.env_pos);
        }
        if (n < 2) return 0;
    }
    if (pl->mode == k_env_const) {
        const int32_t e = t.env_volume;
        if (e < 0 || e > k_full) return 0;
        if (e == k_full)
            pl->mode = k_env_none;
        else
            pl->env_const = e;
    } else if (pl->mode == k_env_array) {
        // The first frame's level is the one its own step left.
        const int32_t e0 = t.env_volume;
        if (e0 < 0 || e0 > k_full) return 0;
        envelope[0] = e0;
        if (release) {
            // es - es x p / release for p = env_pos, env_pos + 1, ...: the quotient carried
            // from frame to frame instead of divided anew.
            const int64_t es = t.env_start;
            const int32_t r = in->release_samples;
            if (r > 0 && es >= 0) {
                const int64_t num = es * t.env_pos;
                int64_t q = num / r, rem = num % r;
                const int64_t step_q = es / r, step_r = es % r;
                for (int64_t k = 1; k < n; k++) {
                    const int64_t e = es - q;
                    if (e < 0 || e > k_full) {
                        n = k;
                        break;
                    }
                    envelope[k] = static_cast<int32_t>(e);
                    q += step_q;
                    rem += step_r;
                    if (rem >= r) {
                        rem -= r;
                        q++;
                    }
                }
            } else {
                for (int64_t k = 1; k < n; k++) {
                    const int32_t e = r > 0 ? rzna_sat32(es - es * (t.env_pos + k - 1) / r) : 0;
                    if (e < 0 || e > k_full) {
                        n = k;
                        break;
                    }
                    envelope[k] = e;
                }
            }
            if (n < 2) return 0;
        }
    }

    const rznaUnit& u = *unit;
    const bool loop = (flags & rznaVOICE_FLAG_LOOP) != 0;
    if (const_factor) {
        const float adv = t.step * u.tuning * factor;
        const double d = adv;
        if (adv > 0.0f && std::isfinite(adv)) {
            // A looping voice whose sixteen-frame step is shorter than its body wraps inside
            // the stretch; otherwise the stretch ends with the frame after which the position
            // passes the body.
            const bool wrap = loop && 16.0 * d < body;
            int64_t m = n;
            if (!wrap && p0 + static_cast<double>(n) * d >= body) {
                m = static_cast<int64_t>((body - p0) / d);
                if (m < 1) m = 1;
                while (m > 1 && p0 + static_cast<double>(m - 1) * d >= body)
                    m--;
                while (m < n && p0 + static_cast<double>(m) * d < body)
                    m++;
            }
            // Every position reached, wrapped or not, must be exact for sums of whole
            // advances to equal the running sum.
            int g = low_bit(d);
            if (p0 > 0.0) g = std::min(g, low_bit(p0));
            const double highest = std::max(p0 + static_cast<double>(m) * d, body + 16.0 * d);
            if (m >= 2 && (g + 53 >= 1000 || highest < power_of_two(g + 53))) {
                double end = p0 + static_cast<double>(m) * d;
                if (wrap) {
                    // Each advance is shorter than the body: every pass of its end took one
                    // body length off, so the position is the exact sum modulo the body.
                    int64_t laps = static_cast<int64_t>(end / body);
                    while (laps > 0 && end - static_cast<double>(laps) * body < 0.0)
                        laps--;
                    while (end - static_cast<double>(laps) * body >= body)
                        laps++;
                    end -= static_cast<double>(laps) * body;
                }
                pl->closed = true;
                pl->wrap = wrap;
                pl->advance = d;
                // Every position is a whole number of units of 2^-shift frames; when the 16
                // lanes of a group, counted from its first position's frame, fit 32 bits in
                // those units, the wide kernels step whole numbers instead of doubles.
                const int shift = g < 0 ? -g : 0;
                if (shift <= 31) {
                    const double unit = power_of_two(shift);
                    if (unit - 1.0 + 15.0 * d * unit < 4294967296.0) pl->fixed_shift = shift;
                }
                pl->end_pos = end;
                pl->reach = wrap ? body
                                 : std::min<int32_t>(
                                       body, static_cast<int32_t>(p0 + static_cast<double>(m - 1) * d) + 1);
                finish_levels(t, in, static_cast<int>(m), release, pl);
                return static_cast<int>(m);
            }
        }
    }
    // The positions one by one, as the frames make them; a step that is not a positive
    // number ends the stretch before its frame.
    double p = p0;
    int32_t reach = 0;
    for (int64_t k = 0; k < n; k++) {
        const float adv = t.step * u.tuning * (const_factor ? factor : factors[j + k]);
        if (!(adv > 0.0f) || !std::isfinite(adv)) {
            n = k;
            break;
        }
        positions[k] = static_cast<int32_t>(p);
        reach = std::max(reach, positions[k] + 1);
        p += static_cast<double>(adv);
        if (p >= body) {
            if (!loop) {
                n = k + 1;
                break;
            }
            p -= body;
            if (!(p < body)) p = 0.0;
        }
    }
    pl->end_pos = p;
    pl->reach = reach;
    if (n < 2) return 0;
    finish_levels(t, in, static_cast<int>(n), release, pl);
    return static_cast<int>(n);
}

void rznaUnitRender::finish_levels(const rznaUnitTone& t, const rznaVoiceInstance* in, int n, bool release,
                                   Plan* pl) {
    if (pl->mode != k_env_array) return;
    if (release) {
        pl->env_last = envelope[n - 1];
        return;
    }
    // Held inside the table: frame k >= 1 reads table[env_pos + k - 1]. The vector kernel takes
    // whole groups of 16 from the table; the first group and a last partial one come from the
    // levels listed here.
    const uint8_t* table = in->envelope + t.env_pos;
    const int head = n < 16 ? n : 16;
    for (int k = 1; k < head; k++)
        envelope[k] = table[k - 1];
    for (int k = std::max(head, n - n % 16); k < n; k++)
        envelope[k] = table[k - 1];
    pl->env_table = in->envelope;
    pl->env_offset = t.env_pos - 1;
    pl->env_last = n >= 2 ? table[n - 2] : t.env_volume;
}

void rznaUnitRender::frame_one(rznaUnitTone& t, const rznaVoiceInstance* in, const rznaVoiceUnit* voice,
                               int j, bool sampling, float factor, bool to_sums) {
    rznaUnit& u = *unit;
    const bool enveloped = rzna_has_envelope(in);
    const int32_t body = in->body_samples;
    if (sampling && in->samples && body > 0) {
        const int64_t frame = rzna_clamp64(rzna_f2i64(t.sample_pos), 0, body - 1);
        const uint8_t* f = in->samples + frame * 4;
        int32_t s[2] = {ld16(f), ld16(f + 2)};
        if (block.channels == 1) s[0] = s[1] = (s[0] + s[1]) / 2;
        const bool fading =
            (voice->voice_flags & rznaVOICE_FLAG_SMOOTH) && t.life_count < block.smooth_frames;
        for (int c = 0; c < block.channels; c++) {
            int32_t v = mul_div(s[c], u.velocity, k_full);
            v = mul_div(v, u.volume, k_full);
            v = mul_div(v, u.pan_vols[c], k_pan_unity);
            if (enveloped) v = mul_div(v, t.env_volume, k_full);
            if (fading) v = mul_div(v, t.life_count, block.smooth_frames);
            // Straight to the sums only for gated units, whose values are small.
            int32_t& h = to_sums ? direct_out[c][j] : history[c][k_ring + j];
            h = rzna_sat32(static_cast<int64_t>(h) + v);
        }
        sounded = true;
    }
    rzna_tone_advance(t, in, voice, t.step * u.tuning * factor);
}

const uint32_t* rznaUnitRender::cache_for(int tone, const rznaVoiceInstance* in, int32_t life, int32_t reach,
                                          int32_t level) {
    const int32_t body = in->body_samples;
    const int index = (unit_index * rznaUnit::k_tone_num + tone) * 2 + (level != k_full ? 1 : 0);
    if (body > k_cache_frames || index < 0 || index >= cache_count) return nullptr;
    const rznaUnit& u = *unit;
    const bool mono = block.channels == 1;
    for (; caches_marked <= index; caches_marked++) {
        Cache& e = caches[caches_marked];
        e.valid = false;
        e.frames = nullptr;
        e.capacity = 0;
    }
    Cache& c = caches[index];
    if (!c.valid || c.samples != in->samples || c.body != body || c.velocity != u.velocity ||
        c.volume != u.volume || c.pan_left != u.pan_vols[0] || c.pan_right != u.pan_vols[1] ||
        c.level != level || c.mono != mono) {
        // Scaling a long voice for a short note costs more than it saves.
        if (body > 4096 && body > 2 * static_cast<int64_t>(life)) return nullptr;
        if (c.capacity < body + k_cache_pad) {
            if (pool_used + body + k_cache_pad > k_pool_frames) return nullptr;
            c.frames = pool + pool_used;
            c.capacity = body + k_cache_pad;
            pool_used += c.capacity;
        }
        c.samples = in->samples;
        c.body = body;
        c.velocity = u.velocity;
        c.volume = u.volume;
        c.pan_left = u.pan_vols[0];
        c.pan_right = u.pan_vols[1];
        c.level = level;
        c.mono = mono;
        c.valid = true;
        c.built = 0;
    }
    // Windows of 32 pairs start at any frame read.
    const int32_t need = std::min<int64_t>(body, static_cast<int64_t>(reach) + k_cache_pad);
    if (c.built < need) {
        const int32_t to = std::max<int32_t>(need, std::min<int32_t>(body, c.built + 1024));
        RZNA_KERNEL_CALL(block.kernels, scale_frames, in->samples, c.frames, c.built, to, u.velocity,
                         u.volume, u.pan_vols[0], u.pan_vols[1], level, mono);
        c.built = to;
        // The pad repeats the body from its start, as a looping voice reads on past its end.
        if (to == body)
            for (int k = 0; k < k_cache_pad; k++)
                c.frames[body + k] = c.frames[k % body];
    }
    return c.frames;
}
