/*
 * Renders a noise design into interleaved 8- or 16-bit PCM one frame and one channel at a time.
 * reference_build validates the request, clamps the design with fix_limits, and turns each enabled
 * unit into a Layer holding pan factors, envelope keys in frames and three Osc states from
 * make_osc. Each frame first sums every enabled layer into each channel, using osc_value for the
 * main and volume oscillators and the linearly interpolated envelope. It then advances every
 * layer: the freq oscillator bends the main oscillator's step through the key table, wrap keeps
 * each phase within one 441-step cycle and pulls new random values, and pass_zero_keys skips keys
 * of zero length.
 */
#include "noise_reference_builder.h"

#include "engine/numeric.h"

namespace rzref {

namespace {

// Running state of one oscillator, whose phase runs from 0 to 441 per cycle.
struct Osc {
    int mode = 0; // 0 table, 1 random ramp, 2 random hold
    // Read only in mode 0; both random modes read Ctx::random instead.
    const int16_t* slot = nullptr;
    // increment is the phase added per frame before any bend; amplitude is the oscillator's volume
    // as a fraction.
    double increment = 0, phase = 0, amplitude = 0;
    bool reverse = false;
    // base is the random value at the start of the current cycle, delta the distance from it to
    // the next value, and index the next random-table position, kept in 0 to 44099.
    int base = 0, delta = 0, index = 0;
};

// position counts frames from the previous key, because the layer's counter restarts at every key;
// level is a fraction where 100 % is 1.0.
struct Key {
    int64_t position;
    double level;
};

struct Layer {
    bool enabled = false;
    double pan[2] = {0, 0};
    std::vector<Key> keys;
    // index is the key being approached, start the level reached at the previous key, delta the
    // rise towards the current key, and counter the frames since the previous key. Once index
    // passes the last key the level stays at start.
    int index = 0;
    double start = 0, delta = 0;
    int64_t counter = 0;
    // main sounds, freq bends main's pitch each frame, and volume scales the loudness.
    Osc main, freq, volume;
};

struct Ctx {
    const int16_t* random;
    const rznaPulse_NoiseBuilder* tables;
};

Osc make_osc(const Ctx& cx, const rznaNoiseOscillator& o, int sps) {
    Osc s;
    s.mode = o.type == 4 ? 1 : (o.type == 8 ? 2 : 0);
    s.slot = cx.tables->get_wave(o.type).values;
    // Phase steps per frame for a 441-step cycle: 441 Hz gives 4.41 at 44100 Hz and 8.82 at 22050
    // Hz, that is 100 and 50 frames per cycle.
    s.increment = static_cast<double>(o.freq) / 100.0 * 44100.0 / static_cast<double>(sps);
    float offset_ratio = o.offset / 100.0f;
    // The offset ratio stays in float before widening, so the phase matches the single-precision
    // value; the random modes start at phase 0 and apply the offset to index instead.
    s.phase = s.mode == 0 ? static_cast<double>(offset_ratio) * 441.0 : 0.0;
    s.amplitude = static_cast<double>(o.volume / 100.0f);
    s.reverse = o.reverse != 0;
    s.base = 0;
    float start = (o.offset / 100.0f) * 44100.0f;
    s.index = rzna_f2i(start);
    // An offset of 100 % gives index 44100, one full pass, so it wraps to the table start and acts
    // like no offset.
    if (s.index == 44100) s.index = 0;
    // With base 0 and delta the first random value, mode 1 ramps from 0 to that value over the
    // first cycle and mode 2 holds 0 until the first wrap.
    s.delta = cx.random[s.index];
    return s;
}

// Phase 441 is not wrapped yet, because wrap acts only past 441, so it reads slot index 0.
int table_index(double phase) {
    int i = rzna_f2i(phase);
    if (i == 441) i = 0;
    return i;
}

// m, v and the unscaled bend share this rule.
int osc_value(const Osc& o) {
    int v;
    if (o.mode == 0)
        v = o.slot[table_index(o.phase)];
    else if (o.mode == 1)
        v = rzna_f2i(o.phase) * o.delta / 441 + o.base;
    else
        v = o.base;
    return v;
}

// Wraps only once the phase passes 441, and subtracts a single cycle.
void wrap(const Ctx& cx, Osc& o) {
    if (o.phase > 441.0) {
        o.phase = o.phase - 441.0;
        // A step of two cycles or more is not carried over: the phase restarts at 0.
        if (o.phase >= 441.0) o.phase = 0.0;
        if (o.mode == 1 || o.mode == 2) {
            // Each wrap moves the random modes one table entry on, so the next ramp runs from this
            // value to the following one; index 44099 wraps back to 0.
            o.base = cx.random[o.index];
            o.index = o.index + 1;
            if (o.index == 44100) o.index = 0;
            o.delta = cx.random[o.index] - o.base;
        }
    }
}

// Consumes every key at position 0 so that it sets the level at once, then stops at the first key
// that has length, with delta already set for it.
void pass_zero_keys(Layer& l) {
    while (l.index < static_cast<int>(l.keys.size())) {
        l.delta = l.keys[l.index].level - l.start;
        if (l.keys[l.index].position != 0) break;
        l.start = l.keys[l.index].level;
        l.index++;
    }
}

} // namespace

bool reference_build(const rznaPulse_NoiseBuilder& tables, rznaPulse_Noise* design, int channels, int sps,
                     int bits, std::vector<uint8_t>* out, int32_t* frames_out) {
    // Readiness is checked before clamping, but fix_limits runs before the format checks, so the
    // caller's design is clamped even when the format then fails.
    if (!tables.is_ready()) return false;
    design->fix_limits();
    if (channels != 1 && channels != 2) return false;
    if (sps <= 0) return false;
    if (bits != 8 && bits != 16) return false;
    if (design->get_sample_num() < 0) return false;

    Ctx cx{tables.get_random_table(), &tables};
    const rznaPulse_Frequency* key_table = tables.get_frequency();

    // One Layer per unit, disabled ones included, so layer and unit indices stay aligned.
    std::vector<Layer> layers(static_cast<size_t>(design->get_unit_num()));
    for (int i = 0; i < design->get_unit_num(); i++) {
        const rznaNoiseUnit& u = *design->get_unit(i);
        Layer& l = layers[static_cast<size_t>(i)];
        l.enabled = u.enabled != 0;
        // Disabled layers are not clamped and never sound: nothing of theirs is read.
        if (!l.enabled) continue;
        // Centre pan keeps both sides full. A negative pan lowers only the right side (-50 gives
        // 0.5), and a positive pan lowers only the left side.
        if (u.pan == 0) {
            l.pan[0] = 1.0;
            l.pan[1] = 1.0;
        } else if (u.pan < 0) {
            l.pan[0] = 1.0;
            l.pan[1] = (u.pan + 100) / 100.0;
        } else {
            l.pan[1] = 1.0;
            l.pan[0] = (100 - u.pan) / 100.0;
        }
        for (int e = 0; e < u.envelope_num; e++) {
            Key k;
            // Milliseconds become frames in 64 bits: 10 ms at 44100 Hz is 441 frames.
            k.position = static_cast<int64_t>(u.envelope_points[e].x) * sps / 1000;
            k.level = u.envelope_points[e].y / 100.0;
            l.keys.push_back(k);
        }
        l.index = 0;
        l.start = 0;
        l.delta = 0;
        l.counter = 0;
        pass_zero_keys(l);
        l.main = make_osc(cx, u.main, sps);
        l.freq = make_osc(cx, u.freq, sps);
        l.volume = make_osc(cx, u.volume, sps);
    }

    // Sample counts are at 44100 Hz: 1000 samples at 48000 Hz give 1088.4, which the tests expect
    // as 1088 frames.
    double exact = static_cast<double>(design->get_sample_num()) / (44100.0 / static_cast<double>(sps));
    if (exact >= 2147483648.0) return false;
    int32_t frames = rzna_f2i(exact);
    *frames_out = frames;
    out->clear();

    for (int32_t frame = 0; frame < frames; frame++) {
        // All channels of a frame are computed before any oscillator moves, so both channels read
        // the same state and differ only by pan.
        for (int c = 0; c < channels; c++) {
            double sum = 0.0;
            for (Layer& l : layers) {
                if (!l.enabled) continue;
                int m = osc_value(l.main);
                if (l.main.reverse) m = -m;
                int vi = osc_value(l.volume);
                if (l.volume.reverse) vi = -vi;
                // Volume output from -32767 to 32767 scales the layer by (v + 32767) / 65534: 0
                // for full negative, one half for a silent volume oscillator, and 1 for full
                // positive.
                double v = static_cast<double>(vi) * l.volume.amplitude;
                double e;
                // Linear interpolation from start towards the key level: counter 220 of a
                // 441-frame rise from 0 to 1.0 gives about 0.499.
                if (l.index < static_cast<int>(l.keys.size()))
                    e = static_cast<double>(l.counter) * l.delta /
                            static_cast<double>(l.keys[l.index].position) +
                        l.start;
                else
                    e = l.start;
                // Example: e 1.0, pan 1.0, amplitude 1.0, m 32766 and v 0 give 32766 * 32767 /
                // 65534 = 16383.
                double contribution =
                    e * l.pan[c] * l.main.amplitude * static_cast<double>(m) * (v + 32767.0) / 65534.0;
                sum = sum + contribution;
            }
            int value = rzna_f2i(sum);
            // The clip is symmetric, so -32768 never appears.
            if (value > 32767) value = 32767;
            if (value < -32767) value = -32767;
            if (bits == 16) {
                out->push_back(static_cast<uint8_t>(value & 0xFF));
                out->push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
            } else {
                // The 8-bit sample is the high byte of the signed value, offset by 128: -16383
                // shifts to -64 and gives 64.
                out->push_back(static_cast<uint8_t>((value >> 8) + 128));
            }
        }
        for (Layer& l : layers) {
            if (!l.enabled) continue;
            int f = osc_value(l.freq);
            // Only table waves are rescaled, so that full scale 32767 becomes key 12800; the
            // random modes pass their raw values.
            if (l.freq.mode == 0) f = f * 12800 / 32767;
            if (l.freq.reverse) f = -f;
            int k = rzna_f2i(static_cast<double>(f) * l.freq.amplitude);
            // The key is taken relative to the table's unit ratio, so f 0 leaves the pitch
            // unchanged.
            double ratio = key_table->get_relative(k);
            // Only the main oscillator is bent; freq and volume advance at their own fixed steps.
            l.main.phase = l.main.phase + ratio * l.main.increment;
            wrap(cx, l.main);
            l.freq.phase = l.freq.phase + l.freq.increment;
            wrap(cx, l.freq);
            l.volume.phase = l.volume.phase + l.volume.increment;
            wrap(cx, l.volume);
            // The envelope stops counting after the last key.
            if (l.index < static_cast<int>(l.keys.size())) {
                l.counter = l.counter + 1;
                if (l.counter == l.keys[l.index].position) {
                    l.counter = 0;
                    l.start = l.keys[l.index].level;
                    l.index++;
                    l.delta = 0;
                    // delta is cleared and then recomputed by pass_zero_keys for the next key,
                    // which also consumes any zero-length keys that follow.
                    pass_zero_keys(l);
                }
            }
        }
    }
    return true;
}

} // namespace rzref
