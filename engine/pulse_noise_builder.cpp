#include "pulse_noise_builder.h"

#include <cmath>
#include <cstring>

#include "numeric.h"
#include "pulse_oscillator.h"

namespace {

constexpr int k_wave_num = rznaPulse_NoiseBuilder::k_wave_num;
constexpr int k_random_num = rznaPulse_NoiseBuilder::k_random_num;
constexpr int k_key_num = rznaPulse_Frequency::k_table_size;

double clamp_unit(double v) {
    return v < -1.0 ? -1.0 : (v > 1.0 ? 1.0 : v);
}

// Steps of a stepped wave: value for i < end, in order.
struct Step {
    int end;
    int16_t value;
};

void fill_steps(int16_t* w, const Step* steps, int n) {
    int i = 0;
    for (int s = 0; s < n; s++)
        for (; i < steps[s].end; i++)
            w[i] = steps[s].value;
}

void fill_overtone(int16_t* w, const int* harmonics, int n) {
    rznaPoint pts[16];
    for (int k = 0; k < n; k++)
        pts[k] = {harmonics[k], 128};
    rznaPulse_Oscillator osc(nullptr, nullptr, nullptr, nullptr);
    osc.ready(pts, n, 128, k_wave_num, 0);
    for (int i = 0; i < k_wave_num; i++)
        w[i] = static_cast<int16_t>(rzna_f2i(clamp_unit(osc.get_overtone(i)) * 32767.0));
}

// The random slot: the generator's first 44100 values from its seeds (as random_reset and
// random_next), made by the compiler, so a builder neither computes nor writes its 88 KB.
struct RandomTable {
    int16_t values[k_random_num];
};

// One step of the generator: the sum's bytes swapped, read as a signed 16-bit value.
constexpr int32_t random_step(int32_t& a, int32_t& b) {
    const uint32_t s = static_cast<uint32_t>(a + b) & 0xFFFFu;
    b = a;
    a = static_cast<int16_t>(static_cast<uint16_t>(((s & 0xFFu) << 8) | (s >> 8)));
    return a;
}

constexpr RandomTable make_random_table() {
    RandomTable t{};
    int32_t a = 0x4444, b = 0x8888;
    for (int i = 0; i < k_random_num; i++)
        t.values[i] = static_cast<int16_t>(random_step(a, b));
    return t;
}

constexpr RandomTable k_random_table = make_random_table();

} // namespace

rznaPulse_NoiseBuilder::rznaPulse_NoiseBuilder(rznaIORead read, rznaIOWrite write, rznaIOSeek seek,
                                               rznaIOPos pos) {
    set_callbacks(read, write, seek, pos);
}

rznaPulse_NoiseBuilder::~rznaPulse_NoiseBuilder() {
    delete frequency;
    free_slots();
}

void rznaPulse_NoiseBuilder::free_slots() {
    for (int t = 0; t < k_slot_num; t++) {
        if (t != rznaNOISE_RANDOM) delete[] slots[t].values;
        slots[t].values = nullptr;
        slots[t].num = 0;
    }
    for (std::atomic<int16_t*>& w : overtones)
        delete[] w.exchange(nullptr);
}

namespace {

int overtone_index(int type) {
    return type == rznaNOISE_SINE ? 0 : type == rznaNOISE_SAW2 ? 1 : type == rznaNOISE_RECT2 ? 2 : -1;
}

} // namespace

const int16_t* rznaPulse_NoiseBuilder::wave_values(int type) const {
    if (type < 0 || type >= k_slot_num) return nullptr;
    const int i = overtone_index(type);
    if (i < 0 || !ready) return slots[type].values;
    if (int16_t* made = overtones[i].load(std::memory_order_acquire)) return made;
    int16_t* w = rzna_new_scratch<int16_t>(k_wave_num);
    if (!w) return nullptr;
    static const int sine[] = {1};
    static const int saw2[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    static const int rect2[] = {1, 3, 5, 7, 9, 11, 13, 15};
    if (i == 0)
        fill_overtone(w, sine, 1);
    else if (i == 1)
        fill_overtone(w, saw2, 16);
    else
        fill_overtone(w, rect2, 8);
    int16_t* first = nullptr;
    if (overtones[i].compare_exchange_strong(first, w, std::memory_order_acq_rel)) return w;
    delete[] w;
    return first;
}

rznaNoiseWaveTable rznaPulse_NoiseBuilder::get_wave(int type) const {
    if (type < 0 || type >= k_slot_num) return {nullptr, 0};
    const int16_t* values = wave_values(type);
    return {values, values ? slots[type].num : 0};
}

void rznaPulse_NoiseBuilder::random_reset() {
    random_a = 0x4444;
    random_b = 0x8888;
}

int32_t rznaPulse_NoiseBuilder::random_next() {
    return random_step(random_a, random_b);
}

bool rznaPulse_NoiseBuilder::make_slots() {
    int16_t* w[k_slot_num] = {};
    for (int t = 0; t < k_slot_num; t++) {
        if (t == rznaNOISE_RANDOM2 || t == rznaNOISE_RANDOM) continue;
        slots[t].num = k_wave_num;
        if (overtone_index(t) >= 0) continue; // made at the first use (wave_values)
        // Only the empty wave is left as zeros: every other one is filled below.
        w[t] =
            t == rznaNOISE_NONE ? rzna_new_array<int16_t>(k_wave_num) : rzna_new_scratch<int16_t>(k_wave_num);
        slots[t].values = w[t];
        if (!w[t]) return false;
    }
    slots[rznaNOISE_RANDOM].values = k_random_table.values;
    slots[rznaNOISE_RANDOM].num = k_random_num;

    for (int i = 0; i < k_wave_num; i++)
        w[rznaNOISE_SAW][i] = static_cast<int16_t>(rzna_f2i(32767.0 - i * 65534.0 / 441));

    {
        const rznaPoint pts[] = {{0, 0}, {110, 128}, {330, -128}, {441, 0}};
        rznaPulse_Oscillator osc(nullptr, nullptr, nullptr, nullptr);
        osc.ready(pts, 4, 128, k_wave_num, k_wave_num);
        for (int i = 0; i < k_wave_num; i++)
            w[rznaNOISE_TRIANGLE][i] =
                static_cast<int16_t>(rzna_f2i(clamp_unit(osc.get_coordinate(i)) * 32767.0));
    }

    const Step rect[] = {{220, 32767}, {441, -32767}};
    const Step rect3[] = {{147, 32767}, {441, -32767}};
    const Step rect4[] = {{110, 32767}, {441, -32767}};
    const Step rect8[] = {{55, 32767}, {441, -32767}};
    const Step rect16[] = {{27, 32767}, {441, -32767}};
    const Step saw3[] = {{147, 32767}, {294, 0}, {441, -32767}};
    const Step saw4[] = {{110, 32767}, {220, 10922}, {330, -10922}, {441, -32767}};
    const Step saw6[] = {{73, 32767}, {147, 19661}, {220, 6553}, {294, -6553}, {367, -19661}, {441, -32767}};
    const Step saw8[] = {{55, 32767},  {110, 23405},  {165, 14043},  {220, 4681},
                         {275, -4681}, {330, -14043}, {385, -23405}, {441, -32767}};
    fill_steps(w[rznaNOISE_RECT], rect, 2);
    fill_steps(w[rznaNOISE_RECT3], rect3, 2);
    fill_steps(w[rznaNOISE_RECT4], rect4, 2);
    fill_steps(w[rznaNOISE_RECT8], rect8, 2);
    fill_steps(w[rznaNOISE_RECT16], rect16, 2);
    fill_steps(w[rznaNOISE_SAW3], saw3, 3);
    fill_steps(w[rznaNOISE_SAW4], saw4, 4);
    fill_steps(w[rznaNOISE_SAW6], saw6, 6);
    fill_steps(w[rznaNOISE_SAW8], saw8, 8);
    return true;
}

bool rznaPulse_NoiseBuilder::init() {
    if (ready) return true;
    if (!frequency) {
        frequency = rzna_new<rznaPulse_Frequency>(cb_read, cb_write, cb_seek, cb_pos);
        if (!frequency) return false;
    }
    if (!frequency->init() || !make_slots()) {
        free_slots();
        return false;
    }
    ready = 1;
    return true;
}

void rznaPulse_NoiseBuilder::oscillator_setup(rznaNoiseBuildOscillator* st, const rznaNoiseOscillator& osc,
                                              int sps) const {
    std::memset(st, 0, sizeof(*st));
    st->mode = osc.type == rznaNOISE_RANDOM    ? rznaNoiseBuildOscillator::k_random_ramp
               : osc.type == rznaNOISE_RANDOM2 ? rznaNoiseBuildOscillator::k_random_hold
                                               : rznaNoiseBuildOscillator::k_table;
    st->increment = static_cast<double>(osc.freq) / 100.0 * rznaBASE_SPS / sps;
    st->phase = st->mode == rznaNoiseBuildOscillator::k_table
                    ? static_cast<double>(osc.offset / 100.0f) * 441.0
                    : 0.0;
    st->amplitude = static_cast<double>(osc.volume / 100.0f);
    st->wave = wave_values(osc.type);
    st->reverse = osc.reverse ? 1 : 0;
    st->random_base = 0;
    // An offset of 100 % would start one past the table's end; a whole cycle on is the start.
    int32_t index = rzna_f2i((osc.offset / 100.0f) * static_cast<float>(rznaBASE_SPS));
    if (index < 0 || index >= k_random_num) index = 0;
    st->random_index = index;
    st->random_delta = slots[rznaNOISE_RANDOM].values[index];
}

namespace {

// Wave kinds of one oscillator for the whole build: the three modes, and "none" for a
// frequency or volume oscillator that is off (its value is 0 whatever its phase, so its state
// is not walked at all: a bend of 0 is a ratio of exactly 1.0, a volume of 0 adds 32767).
enum Kind : int { k_table = 0, k_ramp = 1, k_hold = 2, k_none = 3 };

Kind kind_of(const rznaNoiseBuildOscillator& o, bool off) {
    if (off) return k_none;
    return o.mode == rznaNoiseBuildOscillator::k_random_ramp   ? k_ramp
           : o.mode == rznaNoiseBuildOscillator::k_random_hold ? k_hold
                                                               : k_table;
}

// Wraps a phase that passed 441 and moves a random oscillator on to its next value.
template <bool Random> inline void wrap(rznaNoiseBuildOscillator& o, const int16_t* random) {
    if (!(o.phase > 441.0)) return;
    o.phase -= 441.0;
    if (o.phase >= 441.0) o.phase = 0.0;
    if constexpr (Random) {
        o.random_base = random[o.random_index];
        // An index of 44100 is the start of the table again.
        if (++o.random_index >= k_random_num) o.random_index = 0;
        o.random_delta = random[o.random_index] - o.random_base;
    }
}

// The integer part of a phase, the hottest conversion of the build. A phase stays within
// 0..441 (the offset is clamped, increments are finite and not negative, and every wrap
// brings it back below 441), so truncation equals the saturating conversion here without its
// range checks.
inline int phase_int(double phase) {
    return static_cast<int>(phase);
}

// The raw random value of a ramp at its phase: it reaches the next value at a phase of 441.
inline int32_t ramp_value(const rznaNoiseBuildOscillator& o) {
    return phase_int(o.phase) * o.random_delta / 441 + o.random_base;
}

// The key table's relative ratio for a key offset, as rznaPulse_Frequency::get_relative: the
// entry ((k + 0x6000) x 16) / 256 truncated toward zero and held to the table.
inline float key_ratio(const float* table, int32_t k) {
    int64_t index = ((static_cast<int64_t>(k) + 0x6000) * 16) / 256;
    if (index < 0) index = 0;
    if (index >= k_key_num) index = k_key_num - 1;
    return table[index];
}

// The pitch bend of a frequency oscillator, in key units, from its raw value: a full-scale
// table wave bends 50 semitones, random values are taken unscaled.
inline int32_t bend_key(int32_t raw, bool table, const rznaNoiseBuildOscillator& o) {
    if (table) raw = raw * 12800 / 32767;
    if (o.reverse) raw = -raw;
    return rzna_f2i(static_cast<double>(raw) * o.amplitude);
}

// Per-layer lookups made once per build, each exactly the value the frame loop would compute
// at that slot index; entry 441 repeats entry 0 (a phase of exactly 441 reads the start).
struct LayerTables {
    double main[k_wave_num + 1];   // the main value, reversed
    double volume[k_wave_num + 1]; // the volume value, reversed, times its amplitude
    double step[k_wave_num + 1];   // the main phase advance for a frequency slot index
};

void make_tables(LayerTables* t, const rznaNoiseBuildLayer& l, const float* key_table) {
    for (int i = 0; i <= k_wave_num; i++) {
        const int j = i == k_wave_num ? 0 : i;
        if (l.main.mode == rznaNoiseBuildOscillator::k_table) {
            const int32_t m = l.main.wave[j];
            t->main[i] = static_cast<double>(l.main.reverse ? -m : m);
        }
        if (l.volume.mode == rznaNoiseBuildOscillator::k_table) {
            const int32_t v = l.volume.wave[j];
            t->volume[i] = static_cast<double>(l.volume.reverse ? -v : v) * l.volume.amplitude;
        }
        if (l.freq.mode == rznaNoiseBuildOscillator::k_table) {
            const int32_t k = bend_key(l.freq.wave[j], true, l.freq);
            t->step[i] = static_cast<double>(key_ratio(key_table, k)) * l.main.increment;
        }
    }
}

constexpr int k_block = 128;

// The block loops below are plain per-lane arithmetic; wider vectors give the same bits and
// fewer instructions around the divisions. Not under ThreadSanitizer: its runtime is not up
// yet when the loader runs the clones' resolvers, and the program dies before main.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define RZNA_VECTOR_CLONES __attribute__((target_clones("avx512f", "avx2", "default")))
#else
#define RZNA_VECTOR_CLONES
#endif

struct Block {
    double m[k_block];
    double v[k_block];
    double e[k_block];
    double out[2][k_block];
};

// A random oscillator's value changes only when it wraps (held) or when its integer phase
// moves (ramp); until then the last value it gave is kept, already reversed and scaled.
struct RandomCache {
    int ip = -1; // -1: nothing kept
    double value = 0.0;
};

template <Kind K, typename Scale>
inline double random_value(const rznaNoiseBuildOscillator& o, RandomCache& c, Scale scale) {
    if constexpr (K == k_hold) {
        if (c.ip < 0) {
            c.ip = 0;
            c.value = scale(o.random_base);
        }
    } else {
        const int ip = phase_int(o.phase);
        if (ip != c.ip) {
            c.ip = ip;
            c.value = scale(ramp_value(o));
        }
    }
    return c.value;
}

// Advances a phase by step and wraps it; a wrap of a random oscillator drops its kept value.
template <Kind K>
inline void advance(rznaNoiseBuildOscillator& o, double step, const int16_t* random, RandomCache& c) {
    o.phase += step;
    if (o.phase > 441.0) {
        wrap<K == k_ramp || K == k_hold>(o, random);
        c.ip = -1;
    }
}

// Walks one layer's oscillators over n frames: m and v for each frame from the state as it
// stands, then the advance (bend, main phase, frequency phase, volume phase).
template <Kind MK, Kind FK, Kind VK>
void walk(rznaNoiseBuildLayer& l, const LayerTables& t, const int16_t* random, const float* key_table, int n,
          double* m, double* v) {
    rznaNoiseBuildOscillator mo = l.main, fo = l.freq, vo = l.volume;
    RandomCache mc, fc, vc;
    auto main_of = [&mo](int32_t raw) { return static_cast<double>(mo.reverse ? -raw : raw); };
    auto volume_of = [&vo](int32_t raw) {
        return static_cast<double>(vo.reverse ? -raw : raw) * vo.amplitude;
    };
    auto step_of = [&fo, &mo, key_table](int32_t raw) {
        return static_cast<double>(key_ratio(key_table, bend_key(raw, false, fo))) * mo.increment;
    };

    for (int i = 0; i < n; i++) {
        // The sounding oscillator is usually fast: its ramp moves every frame, nothing to keep.
        if constexpr (MK == k_table)
            m[i] = t.main[phase_int(mo.phase)];
        else if constexpr (MK == k_ramp)
            m[i] = main_of(ramp_value(mo));
        else
            m[i] = random_value<MK>(mo, mc, main_of);

        if constexpr (VK == k_none)
            v[i] = 0.0;
        else if constexpr (VK == k_table)
            v[i] = t.volume[phase_int(vo.phase)];
        else
            v[i] = random_value<VK>(vo, vc, volume_of);

        double step;
        if constexpr (FK == k_none)
            step = mo.increment;
        else if constexpr (FK == k_table)
            step = t.step[phase_int(fo.phase)];
        else
            step = random_value<FK>(fo, fc, step_of);

        advance<MK>(mo, step, random, mc);
        if constexpr (FK != k_none) advance<FK>(fo, fo.increment, random, fc);
        if constexpr (VK != k_none) advance<VK>(vo, vo.increment, random, vc);
    }
    l.main = mo;
    if constexpr (FK != k_none) l.freq = fo;
    if constexpr (VK != k_none) l.volume = vo;
}

using WalkFn = void (*)(rznaNoiseBuildLayer&, const LayerTables&, const int16_t*, const float*, int, double*,
                        double*);

template <Kind MK, Kind FK> constexpr WalkFn pick_walk_v(Kind vk) {
    switch (vk) {
    case k_table:
        return walk<MK, FK, k_table>;
    case k_ramp:
        return walk<MK, FK, k_ramp>;
    case k_hold:
        return walk<MK, FK, k_hold>;
    default:
        return walk<MK, FK, k_none>;
    }
}

template <Kind MK> constexpr WalkFn pick_walk_f(Kind fk, Kind vk) {
    switch (fk) {
    case k_table:
        return pick_walk_v<MK, k_table>(vk);
    case k_ramp:
        return pick_walk_v<MK, k_ramp>(vk);
    case k_hold:
        return pick_walk_v<MK, k_hold>(vk);
    default:
        return pick_walk_v<MK, k_none>(vk);
    }
}

WalkFn pick_walk(Kind mk, Kind fk, Kind vk) {
    switch (mk) {
    case k_ramp:
        return pick_walk_f<k_ramp>(fk, vk);
    case k_hold:
        return pick_walk_f<k_hold>(fk, vk);
    default:
        return pick_walk_f<k_table>(fk, vk);
    }
}

// Moves past keys of position 0, readying the delta towards the next key.
void envelope_pass(rznaNoiseBuildLayer* l) {
    while (l->key_index < l->key_num) {
        l->delta = l->keys[l->key_index].level - l->start;
        if (l->keys[l->key_index].position != 0) break;
        l->start = l->keys[l->key_index].level;
        l->key_index++;
    }
}

// The envelope level of n frames, then the walker moved on by as many: a run of frames within
// one segment differs only in its counter, so the division runs over the whole run.
RZNA_VECTOR_CLONES void envelope_block(rznaNoiseBuildLayer* l, int n, double* e) {
    int i = 0;
    while (i < n) {
        if (l->key_index >= l->key_num) {
            for (; i < n; i++)
                e[i] = l->start;
            return;
        }
        const int64_t position = l->keys[l->key_index].position;
        const int64_t left = position - l->counter;
        const int run = left < n - i ? static_cast<int>(left) : n - i;
        // The counter stays below the frame count, which fits in int32.
        const int32_t c0 = static_cast<int32_t>(l->counter);
        const double delta = l->delta, start = l->start, pos = static_cast<double>(position);
        for (int j = 0; j < run; j++)
            e[i + j] = static_cast<double>(c0 + j) * delta / pos + start;
        i += run;
        l->counter += run;
        if (l->counter >= position) {
            l->counter = 0;
            l->start = l->keys[l->key_index].level;
            l->key_index++;
            l->delta = 0.0;
            envelope_pass(l);
        }
    }
}

// contribution = ((((e x pan) x amplitude) x m) x (v + 32767)) / 65534, added in layer order.
RZNA_VECTOR_CLONES void mix_mono(int n, const Block& b, double pan, double amp, double* out) {
    for (int i = 0; i < n; i++)
        out[i] += (((b.e[i] * pan) * amp) * b.m[i]) * (b.v[i] + 32767.0) / 65534.0;
}

// Both pan factors 1.0: the same contribution for both channels.
RZNA_VECTOR_CLONES void mix_centre(int n, const Block& b, double amp, double* left, double* right) {
    for (int i = 0; i < n; i++) {
        const double c = (((b.e[i] * 1.0) * amp) * b.m[i]) * (b.v[i] + 32767.0) / 65534.0;
        left[i] += c;
        right[i] += c;
    }
}

RZNA_VECTOR_CLONES void mix_stereo(int n, const Block& b, const double* pan, double amp, double* left,
                                   double* right) {
    for (int i = 0; i < n; i++) {
        const double w = b.v[i] + 32767.0;
        left[i] += (((b.e[i] * pan[0]) * amp) * b.m[i]) * w / 65534.0;
        right[i] += (((b.e[i] * pan[1]) * amp) * b.m[i]) * w / 65534.0;
    }
}

// The sums of a block as samples: truncated and saturated, clamped to -32767..32767, stored as
// 16-bit little endian or as (value >> 8) + 128 (an arithmetic shift: -1 becomes 127).
RZNA_VECTOR_CLONES void store_block(const Block& b, int n, int channels, int bits, uint8_t* out) {
    int32_t s[2][k_block];
    for (int c = 0; c < channels; c++) {
        for (int i = 0; i < n; i++) {
            int32_t v = rzna_f2i(b.out[c][i]);
            v = v > 32767 ? 32767 : v;
            s[c][i] = v < -32767 ? -32767 : v;
        }
    }
    // One loop per layout, so that each packs whole vectors.
    if (bits == 16 && channels == 2) {
        for (int i = 0; i < n; i++) {
            out[i * 4] = static_cast<uint8_t>(s[0][i]);
            out[i * 4 + 1] = static_cast<uint8_t>(s[0][i] >> 8);
            out[i * 4 + 2] = static_cast<uint8_t>(s[1][i]);
            out[i * 4 + 3] = static_cast<uint8_t>(s[1][i] >> 8);
        }
    } else if (bits == 16) {
        for (int i = 0; i < n; i++) {
            out[i * 2] = static_cast<uint8_t>(s[0][i]);
            out[i * 2 + 1] = static_cast<uint8_t>(s[0][i] >> 8);
        }
    } else if (channels == 2) {
        for (int i = 0; i < n; i++) {
            out[i * 2] = static_cast<uint8_t>((s[0][i] >> 8) + 128);
            out[i * 2 + 1] = static_cast<uint8_t>((s[1][i] >> 8) + 128);
        }
    } else {
        for (int i = 0; i < n; i++)
            out[i] = static_cast<uint8_t>((s[0][i] >> 8) + 128);
    }
}

} // namespace

void rznaPulse_NoiseBuilder::oscillator_step(rznaNoiseBuildOscillator* st) const {
    if (st->mode == rznaNoiseBuildOscillator::k_table)
        wrap<false>(*st, slots[rznaNOISE_RANDOM].values);
    else
        wrap<true>(*st, slots[rznaNOISE_RANDOM].values);
}

bool rznaPulse_NoiseBuilder::setup_layer(rznaNoiseBuildLayer* l, const rznaNoiseUnit& u, int sps) const {
    l->enabled = u.enabled;
    // A disabled layer is not clamped by fix_limits; its values are never read.
    if (!l->enabled) return true;
    if (u.pan == 0) {
        l->pan[0] = l->pan[1] = 1.0;
    } else if (u.pan < 0) {
        l->pan[0] = 1.0;
        l->pan[1] = (u.pan + 100) / 100.0;
    } else {
        l->pan[0] = (100 - u.pan) / 100.0;
        l->pan[1] = 1.0;
    }
    if (u.envelope_num > 0 && u.envelope_points) {
        l->keys = rzna_new_array<rznaNoiseEnvelopeKey>(u.envelope_num);
        if (!l->keys) return false;
        l->key_num = u.envelope_num;
        for (int e = 0; e < u.envelope_num; e++) {
            // 64 bits: milliseconds times the rate leaves int32 for high rates.
            l->keys[e].position = static_cast<int64_t>(u.envelope_points[e].x) * sps / 1000;
            l->keys[e].level = u.envelope_points[e].y / 100.0;
        }
    }
    l->key_index = 0;
    l->start = 0.0;
    l->delta = 0.0;
    l->counter = 0;
    envelope_pass(l);
    oscillator_setup(&l->main, u.main, sps);
    oscillator_setup(&l->freq, u.freq, sps);
    oscillator_setup(&l->volume, u.volume, sps);
    // A table wave that could not be made fails the build.
    for (const rznaNoiseBuildOscillator* o : {&l->main, &l->freq, &l->volume})
        if (o->mode == rznaNoiseBuildOscillator::k_table && !o->wave) return false;
    return true;
}

namespace {

// The frame loop, a block of frames at a time: each sounding layer is walked over the block,
// then its contributions are added for the block, so the divisions run over whole blocks and
// overlap the next walk. Per frame and channel the sum is the same as frame by frame.
void render(rznaNoiseBuildLayer* layers, LayerTables* tables, int layer_num, const int16_t* none_wave,
            const int16_t* random, const float* key_table, int channels, int bits, int32_t frames,
            uint8_t* out) {
    // A layer whose main oscillator is off adds only zeros, and its state feeds nothing else.
    auto sounds = [none_wave](const rznaNoiseBuildLayer& l) { return l.enabled && l.main.wave != none_wave; };
    for (int i = 0; i < layer_num; i++)
        if (sounds(layers[i])) make_tables(&tables[i], layers[i], key_table);

    Block b;
    for (int32_t done = 0; done < frames;) {
        const int n = frames - done < k_block ? frames - done : k_block;
        for (int c = 0; c < channels; c++)
            for (int i = 0; i < n; i++)
                b.out[c][i] = 0.0;

        for (int li = 0; li < layer_num; li++) {
            rznaNoiseBuildLayer& l = layers[li];
            if (!sounds(l)) continue;
            // Once its envelope has ended at 0 a layer adds only zeros for the rest of the sound,
            // as does one at no amplitude or, in mono, hard right.
            if ((l.key_index >= l.key_num && l.start == 0.0) || l.main.amplitude == 0.0 ||
                (channels == 1 && l.pan[0] == 0.0))
                continue;
            const WalkFn walk = pick_walk(kind_of(l.main, false), kind_of(l.freq, l.freq.wave == none_wave),
                                          kind_of(l.volume, l.volume.wave == none_wave));
            walk(l, tables[li], random, key_table, n, b.m, b.v);
            envelope_block(&l, n, b.e);
            if (channels == 1)
                mix_mono(n, b, l.pan[0], l.main.amplitude, b.out[0]);
            else if (l.pan[0] == l.pan[1])
                mix_centre(n, b, l.main.amplitude, b.out[0], b.out[1]);
            else
                mix_stereo(n, b, l.pan, l.main.amplitude, b.out[0], b.out[1]);
        }

        store_block(b, n, channels, bits, out);
        out += static_cast<size_t>(n) * channels * (bits / 8);
        done += n;
    }
}

} // namespace

rznaPulse_PCM* rznaPulse_NoiseBuilder::build(rznaPulse_Noise* design, int channels, int sps, int bits) const {
    if (!ready || !design) return nullptr;
    design->fix_limits();
    if ((channels != 1 && channels != 2) || sps <= 0 || (bits != 8 && bits != 16)) return nullptr;
    if (design->get_sample_num() < 0) return nullptr;

    const double exact_frames =
        static_cast<double>(design->get_sample_num()) / (static_cast<double>(rznaBASE_SPS) / sps);
    if (!(exact_frames < 2147483648.0)) return nullptr;
    const int32_t frames = rzna_f2i(exact_frames);

    const int layer_num = design->get_unit_num();
    rznaNoiseBuildLayer* layers = rzna_new_array<rznaNoiseBuildLayer>(layer_num);
    LayerTables* tables = rzna_new_array<LayerTables>(layer_num);
    rznaPulse_PCM* pcm = nullptr;
    bool ok = layers && tables;
    for (int i = 0; i < layer_num && ok; i++)
        ok = setup_layer(&layers[i], *design->get_unit(i), sps);
    if (ok) {
        pcm = rzna_new<rznaPulse_PCM>(cb_read, cb_write, cb_seek, cb_pos);
        if (pcm && pcm->create(channels, sps, bits, frames) != rznaOK) {
            delete pcm;
            pcm = nullptr;
        }
        if (pcm && frames > 0)
            render(layers, tables, layer_num, slots[rznaNOISE_NONE].values, slots[rznaNOISE_RANDOM].values,
                   frequency->get_table(nullptr), channels, bits, frames, pcm->get_buffer_writable());
    }
    if (layers)
        for (int i = 0; i < layer_num; i++)
            rzna_delete_array(layers[i].keys);
    rzna_delete_array(layers);
    rzna_delete_array(tables);
    return pcm;
}
