#include "pulse_noise_builder.h"

#include <cmath>
#include <cstring>

#include "numeric.h"
#include "pulse_oscillator.h"

namespace {

constexpr int k_wave_num = rznaPulse_NoiseBuilder::k_wave_num;
constexpr int k_random_num = rznaPulse_NoiseBuilder::k_random_num;

double clamp_unit(double v) { return v < -1.0 ? -1.0 : (v > 1.0 ? 1.0 : v); }

// Steps of a stepped wave: value for i < end, in order.
struct Step {
    int end;
    int16_t value;
};

void fill_steps(int16_t* w, const Step* steps, int n) {
    int i = 0;
    for (int s = 0; s < n; s++)
        for (; i < steps[s].end; i++) w[i] = steps[s].value;
}

void fill_overtone(int16_t* w, const int* harmonics, int n) {
    rznaPoint pts[16];
    for (int k = 0; k < n; k++) pts[k] = {harmonics[k], 128};
    rznaPulse_Oscillator osc(nullptr, nullptr, nullptr, nullptr);
    osc.ready(pts, n, 128, k_wave_num, 0);
    for (int i = 0; i < k_wave_num; i++) w[i] = static_cast<int16_t>(rzna_f2i(clamp_unit(osc.get_overtone(i)) * 32767.0));
}

} // namespace

rznaPulse_NoiseBuilder::rznaPulse_NoiseBuilder(rznaIORead read, rznaIOWrite write, rznaIOSeek seek, rznaIOPos pos) {
    set_callbacks(read, write, seek, pos);
}

rznaPulse_NoiseBuilder::~rznaPulse_NoiseBuilder() {
    delete frequency;
    free_slots();
}

void rznaPulse_NoiseBuilder::free_slots() {
    for (auto& s : slots) {
        rzna_delete_array(s.values);
        s.num = 0;
    }
}

void rznaPulse_NoiseBuilder::random_reset() {
    random_a = 0x4444;
    random_b = 0x8888;
}

int32_t rznaPulse_NoiseBuilder::random_next() {
    const uint32_t s = static_cast<uint32_t>(random_a + random_b) & 0xFFFFu;
    random_b = random_a;
    random_a = static_cast<int16_t>(static_cast<uint16_t>(((s & 0xFFu) << 8) | (s >> 8)));
    return random_a;
}

bool rznaPulse_NoiseBuilder::make_slots() {
    for (int t = 0; t < k_slot_num; t++) {
        if (t == rznaNOISE_RANDOM2) continue;
        const int n = (t == rznaNOISE_RANDOM) ? k_random_num : k_wave_num;
        slots[t].values = rzna_new_array<int16_t>(n);
        if (!slots[t].values) return false;
        slots[t].num = n;
    }

    for (int i = 0; i < k_wave_num; i++)
        slots[rznaNOISE_SAW].values[i] = static_cast<int16_t>(rzna_f2i(32767.0 - i * 65534.0 / 441));

    random_reset();
    for (int i = 0; i < k_random_num; i++) slots[rznaNOISE_RANDOM].values[i] = static_cast<int16_t>(random_next());

    const int sine[] = {1};
    const int saw2[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const int rect2[] = {1, 3, 5, 7, 9, 11, 13, 15};
    fill_overtone(slots[rznaNOISE_SINE].values, sine, 1);
    fill_overtone(slots[rznaNOISE_SAW2].values, saw2, 16);
    fill_overtone(slots[rznaNOISE_RECT2].values, rect2, 8);

    {
        const rznaPoint pts[] = {{0, 0}, {110, 128}, {330, -128}, {441, 0}};
        rznaPulse_Oscillator osc(nullptr, nullptr, nullptr, nullptr);
        osc.ready(pts, 4, 128, k_wave_num, k_wave_num);
        for (int i = 0; i < k_wave_num; i++)
            slots[rznaNOISE_TRIANGLE].values[i] =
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
    const Step saw8[] = {{55, 32767},   {110, 23405},  {165, 14043},  {220, 4681},
                         {275, -4681},  {330, -14043}, {385, -23405}, {441, -32767}};
    fill_steps(slots[rznaNOISE_RECT].values, rect, 2);
    fill_steps(slots[rznaNOISE_RECT3].values, rect3, 2);
    fill_steps(slots[rznaNOISE_RECT4].values, rect4, 2);
    fill_steps(slots[rznaNOISE_RECT8].values, rect8, 2);
    fill_steps(slots[rznaNOISE_RECT16].values, rect16, 2);
    fill_steps(slots[rznaNOISE_SAW3].values, saw3, 3);
    fill_steps(slots[rznaNOISE_SAW4].values, saw4, 4);
    fill_steps(slots[rznaNOISE_SAW6].values, saw6, 6);
    fill_steps(slots[rznaNOISE_SAW8].values, saw8, 8);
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
    st->increment = static_cast<double>(osc.freq) / 100.0 * 44100.0 / sps;
    st->phase = st->mode == rznaNoiseBuildOscillator::k_table ? static_cast<double>(osc.offset / 100.0f) * 441.0 : 0.0;
    st->amplitude = static_cast<double>(osc.volume / 100.0f);
    st->wave = (osc.type >= 0 && osc.type < k_slot_num) ? slots[osc.type].values : nullptr;
    st->reverse = osc.reverse ? 1 : 0;
    st->random_base = 0;
    // An offset of 100 % would start one past the table's end; a whole cycle on is the start.
    int32_t index = rzna_f2i((osc.offset / 100.0f) * 44100.0f);
    if (index < 0 || index >= k_random_num) index = 0;
    st->random_index = index;
    st->random_delta = slots[rznaNOISE_RANDOM].values[index];
}

void rznaPulse_NoiseBuilder::oscillator_step(rznaNoiseBuildOscillator* st) const {
    if (!(st->phase > 441.0)) return;
    st->phase -= 441.0;
    if (st->phase >= 441.0) st->phase = 0.0;
    if (st->mode != rznaNoiseBuildOscillator::k_table) {
        const int16_t* random = slots[rznaNOISE_RANDOM].values;
        st->random_base = random[st->random_index];
        st->random_index++;
        if (st->random_index >= k_random_num) st->random_index = 0;
        st->random_delta = random[st->random_index] - st->random_base;
    }
}

namespace {

// Moves past keys of position 0, readying the delta towards the next key.
void envelope_pass(rznaNoiseBuildLayer* l) {
    while (l->key_index < l->key_num) {
        l->delta = l->keys[l->key_index].level - l->start;
        if (l->keys[l->key_index].position != 0) break;
        l->start = l->keys[l->key_index].level;
        l->key_index++;
    }
}

void envelope_advance(rznaNoiseBuildLayer* l) {
    if (l->key_index >= l->key_num) return;
    l->counter++;
    if (l->counter < l->keys[l->key_index].position) return;
    l->counter = 0;
    l->start = l->keys[l->key_index].level;
    l->key_index++;
    l->delta = 0.0;
    envelope_pass(l);
}

double envelope_value(const rznaNoiseBuildLayer* l) {
    if (l->key_index < l->key_num)
        return static_cast<double>(l->counter) * l->delta / static_cast<double>(l->keys[l->key_index].position) +
               l->start;
    return l->start;
}

// A slot index from a phase; a phase of exactly 441 reads the start of the cycle.
inline int wave_index(double phase) {
    const int i = rzna_f2i(phase);
    return i >= k_wave_num ? 0 : i;
}

// The oscillator's raw value: the slot value, or the random ramp or hold, not yet reversed.
inline int32_t raw_value(const rznaNoiseBuildOscillator& o) {
    switch (o.mode) {
    case rznaNoiseBuildOscillator::k_random_ramp:
        return rzna_f2i(o.phase) * o.random_delta / 441 + o.random_base;
    case rznaNoiseBuildOscillator::k_random_hold:
        return o.random_base;
    default:
        return o.wave[wave_index(o.phase)];
    }
}

inline int32_t sounding_value(const rznaNoiseBuildOscillator& o) {
    const int32_t v = raw_value(o);
    return o.reverse ? -v : v;
}

// The pitch bend in key units: a full-scale table wave bends 50 semitones; random values are
// taken as they are.
inline int32_t bend_value(const rznaNoiseBuildOscillator& o) {
    int32_t v = raw_value(o);
    if (o.mode == rznaNoiseBuildOscillator::k_table) v = v * 12800 / 32767;
    if (o.reverse) v = -v;
    return rzna_f2i(static_cast<double>(v) * o.amplitude);
}

} // namespace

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
    return true;
}

void rznaPulse_NoiseBuilder::render(rznaNoiseBuildLayer* layers, int layer_num, int channels, int bits,
                                    int32_t frames, uint8_t* out) const {
    // A layer whose main oscillator is off adds only zeros, and its state feeds nothing else.
    const int16_t* none = slots[rznaNOISE_NONE].values;
    auto sounds = [none](const rznaNoiseBuildLayer& l) { return l.enabled && l.main.wave != none; };
    for (int32_t f = 0; f < frames; f++) {
        double sum[2] = {0.0, 0.0};
        for (int li = 0; li < layer_num; li++) {
            const rznaNoiseBuildLayer& l = layers[li];
            if (!sounds(l)) continue;
            const double m = sounding_value(l.main);
            const double v = static_cast<double>(sounding_value(l.volume)) * l.volume.amplitude;
            const double e = envelope_value(&l);
            for (int c = 0; c < channels; c++)
                sum[c] += e * l.pan[c] * l.main.amplitude * m * (v + 32767.0) / 65534.0;
        }
        for (int c = 0; c < channels; c++) {
            int32_t s = rzna_f2i(sum[c]);
            if (s > 32767) s = 32767;
            if (s < -32767) s = -32767;
            if (bits == 8) {
                *out++ = static_cast<uint8_t>((s >> 8) + 128);
            } else {
                *out++ = static_cast<uint8_t>(s);
                *out++ = static_cast<uint8_t>(static_cast<uint32_t>(s) >> 8);
            }
        }
        for (int li = 0; li < layer_num; li++) {
            rznaNoiseBuildLayer& l = layers[li];
            if (!sounds(l)) continue;
            const int32_t k = bend_value(l.freq);
            const double ratio = frequency->get_relative(k);
            l.main.phase += ratio * l.main.increment;
            oscillator_step(&l.main);
            l.freq.phase += l.freq.increment;
            oscillator_step(&l.freq);
            l.volume.phase += l.volume.increment;
            oscillator_step(&l.volume);
            envelope_advance(&l);
        }
    }
}

rznaPulse_PCM* rznaPulse_NoiseBuilder::build(rznaPulse_Noise* design, int channels, int sps, int bits) const {
    if (!ready || !design) return nullptr;
    design->fix_limits();
    if ((channels != 1 && channels != 2) || sps <= 0 || (bits != 8 && bits != 16)) return nullptr;
    if (design->get_sample_num() < 0) return nullptr;

    const double exact_frames = static_cast<double>(design->get_sample_num()) / (44100.0 / sps);
    if (!(exact_frames < 2147483648.0)) return nullptr;
    const int32_t frames = rzna_f2i(exact_frames);

    const int layer_num = design->get_unit_num();
    rznaNoiseBuildLayer* layers = rzna_new_array<rznaNoiseBuildLayer>(layer_num);
    if (!layers) return nullptr;
    rznaPulse_PCM* pcm = nullptr;
    bool ok = true;
    for (int i = 0; i < layer_num && ok; i++) ok = setup_layer(&layers[i], *design->get_unit(i), sps);
    if (ok) {
        pcm = rzna_new<rznaPulse_PCM>(cb_read, cb_write, cb_seek, cb_pos);
        if (pcm && pcm->create(channels, sps, bits, frames) != rznaOK) {
            delete pcm;
            pcm = nullptr;
        }
        if (pcm && frames > 0) render(layers, layer_num, channels, bits, frames, pcm->get_buffer_writable());
    }
    for (int i = 0; i < layer_num; i++) rzna_delete_array(layers[i].keys);
    rzna_delete_array(layers);
    return pcm;
}
