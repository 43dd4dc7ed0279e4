/*
 * Renders a song frame by frame from the engine's service data, as a reference to compare against.
 * prepare() must run first: it derives samples per clock, the start, end and repeat positions and
 * the fade, resets every unit, and points current at the first event. render() then calls frame()
 * once per output frame. Each frame runs envelopes, applies the events that are due through
 * event(), writes unit output into 64-entry rings, sums the rings by group through the overdrives
 * and delays, applies fade, volume and clipping, and advances keys, samples and the position. At
 * the end position the song loops or stops.
 */
#include "render_reference.h"

#include <cstring>

#include "engine/delay.h"
#include "engine/evelist.h"
#include "engine/master.h"
#include "engine/numeric.h"
#include "engine/overdrive.h"
#include "engine/pulse_frequency.h"
#include "engine/service.h"
#include "engine/unit.h"
#include "engine/woice.h"

namespace rztest {

// The frequency table is built here and owned by this object; the destructor deletes it.
RenderReference::RenderReference(rznaService& song) : s(song) {
    frequency = new rznaPulse_Frequency(nullptr, nullptr, nullptr, nullptr);
    frequency->init();
}

RenderReference::~RenderReference() {
    delete frequency;
}

// Without a usable song, end is set and the answer is false. With p null, loop, unit_mute and
// master_volume keep whatever values they already had.
bool RenderReference::prepare(const rznaRenderPreparation* p) {
    s.get_quality(&channels, &sps);
    if (!s.is_valid_data() || !channels || !sps) {
        end = true;
        return false;
    }
    // A last measure of 0 means the song plays through all of its measures.
    int end_meas = s.master->get_last_meas() ? s.master->get_last_meas() : s.master->get_meas_num();
    int repeat_meas = s.master->get_repeat_meas();
    int start_meas = 0, start_at = 0;
    float start_ratio = 0.0f, fade_in = 0.0f;
    if (p) {
        start_meas = p->start_meas;
        start_at = p->start_sample;
        start_ratio = p->start_ratio;
        // Flag bit 1 turns looping on and bit 2 mutes units; a zero end or repeat measure in p
        // keeps the song's own value.
        unit_mute = (p->flags & 2) != 0;
        loop = (p->flags & 1) != 0;
        master_volume = p->master_volume;
        if (p->end_meas != 0) end_meas = p->end_meas;
        if (p->repeat_meas != 0) repeat_meas = p->repeat_meas;
        fade_in = p->fade_in_seconds;
    }
    beat_clock = s.master->get_beat_clock();
    beat_num = s.master->get_beat_num();
    tempo = s.master->get_tempo();
    clip_top = 0x7FFF;
    ring_index = 0;
    // At 44100 Hz, tempo 120 and beat_clock 480: 2646000 / 57600 = 45.9375 samples per clock.
    samples_per_clock = static_cast<float>(sps * 60.0 / (static_cast<double>(tempo) * beat_clock));
    // Scales pitch steps for rates other than 44100 Hz: 1 at 44100, 2 at 22050.
    rate_factor = static_cast<float>(44100.0 / sps);
    // With 4 measures of 4 beats at 480 clocks each, 7680 clocks × 45.9375 = 352800 samples, 8 s
    // at 44100 Hz.
    end_sample = rzna_f2i(static_cast<double>(end_meas) * beat_num * beat_clock *
                          static_cast<double>(samples_per_clock));
    repeat_sample = rzna_f2i(static_cast<double>(repeat_meas) * beat_num * beat_clock *
                             static_cast<double>(samples_per_clock));
    // The start is chosen in order of priority: a ratio of the whole song first, then an explicit
    // sample, then a measure.
    if (start_ratio != 0.0f)
        start_sample = rzna_f2i(static_cast<float>(get_total_samples()) * start_ratio);
    else if (start_at != 0)
        start_sample = start_at;
    else
        start_sample = rzna_f2i(static_cast<double>(start_meas) * beat_num * beat_clock *
                                static_cast<double>(samples_per_clock));
    now_sample = start_sample;
    // 176 frames at 44100 Hz.
    smooth_frames = sps / 250;
    fade_direction = fade_in > 0.0f ? 1 : 0;
    fade_count = 0;
    // fade_max counts the fade in units of 256 frames: a 1 s fade at 44100 Hz gives 172, and
    // fade_count climbs to 44032. A fade shorter than 256 frames gives 0, which turns the fade
    // off.
    fade_max = rzna_f2i(static_cast<float>(sps) * fade_in) >> 8;
    if (fade_max <= 0) fade_direction = 0;
    s.tones_clear();
    current = s.evelist->get_first();
    reset_units();
    end = false;
    return true;
}

// Each unit's tone state is cleared, and the unit is given woice 0 when the song has any woices.
void RenderReference::reset_units() {
    for (int u = 0; u < s.unit_num(); u++) {
        s.unit_get_writable(u)->reset_tone_state();
        if (s.woice_num() > 0) set_woice(u, 0);
    }
}

// A woice index with no woice is ignored. Only the first two voices are set up, matching the two
// tones event() starts.
void RenderReference::set_woice(int unit, int woice_index) {
    const rznaWoice* w = s.woice_get(woice_index);
    if (!w) return;
    rznaUnit* u = s.unit_get_writable(unit);
    u->set_woice(w);
    for (int i = 0; i < w->get_voice_num() && i < 2; i++) {
        const rznaVoiceUnit* v = w->get_voice(i);
        const rznaVoiceInstance* in = w->get_instance(i);
        // The release is kept in clocks so that event() can compare it with event clocks.
        const int release_clocks = rzna_f2i(static_cast<float>(in->release_samples) / samples_per_clock);
        float step;
        // A beat-fit voice steps so that its body lasts a span set by the tempo; any other voice
        // steps by the relative frequency of its basic key's distance from 0x4500, times its
        // tuning.
        if (v->voice_flags & rznaVOICE_FLAG_BEAT_FIT)
            step = static_cast<float>(in->body_samples) * tempo / (v->tuning * 2646000.0f);
        else
            step =
                frequency->get_relative(rzna_sat32(0x4500 - static_cast<int64_t>(v->basic_key))) * v->tuning;
        u->tone_reset(i, release_clocks, step);
    }
}

// A fade out counts down from the frame count rounded down to a multiple of 256 (0.5 s at 44100
// Hz: 22050 becomes 22016), and frame() ends the render when it reaches 0. Direction 0 stops any
// fade.
bool RenderReference::start_fade(int direction, float seconds) {
    const int b = rzna_f2i(static_cast<float>(sps) * seconds);
    fade_max = b >> 8;
    if (direction < 0) {
        fade_count = b & ~0xFF;
        fade_direction = -1;
    } else {
        fade_count = 0;
        fade_direction = direction > 0 ? 1 : 0;
        if (fade_max <= 0) fade_direction = 0;
    }
    return true;
}

bool RenderReference::set_loop(bool on) {
    loop = on;
    return true;
}

bool RenderReference::set_unit_mute(bool on) {
    unit_mute = on;
    return true;
}

// Clamps the volume to [0, 1]; NaN fails the > test and becomes 0.
bool RenderReference::set_master_volume(float volume) {
    if (volume > 1.0f) volume = 1.0f;
    if (!(volume > 0.0f)) volume = 0.0f;
    master_volume = volume;
    return true;
}

// Answers 0 while samples_per_clock is zero, rather than dividing by it.
int RenderReference::get_now_clock() const {
    return samples_per_clock == 0.0f ? 0 : rzna_f2i(static_cast<float>(now_sample) / samples_per_clock);
}

int RenderReference::get_end_clock() const {
    return samples_per_clock == 0.0f ? 0 : rzna_f2i(static_cast<float>(end_sample) / samples_per_clock);
}

// Counts every measure and ignores last_meas: 16 beats at tempo 120 and 44100 Hz give 352800
// samples.
int RenderReference::get_total_samples() const {
    const float t = s.master->get_tempo();
    if (!s.is_valid_data() || t == 0.0f) return 0;
    const uint32_t beats =
        static_cast<uint32_t>(s.master->get_beat_num()) * static_cast<uint32_t>(s.master->get_meas_num());
    int sp = 0;
    s.get_quality(nullptr, &sp);
    return rzna_f2i(beats * (sp * 60.0) / t);
}

// byte_size must be a whole number of frames, 4 bytes per frame in stereo. Once the render has
// ended, the buffer is filled with silence.
bool RenderReference::render(void* buffer, int byte_size) {
    const int frame_bytes = 2 * channels;
    if (!buffer || byte_size < 0 || frame_bytes == 0 || byte_size % frame_bytes != 0) return false;
    if (end || !s.is_valid_data()) {
        std::memset(buffer, 0, static_cast<size_t>(byte_size));
        return false;
    }
    auto* out = static_cast<int16_t*>(buffer);
    const int frames = byte_size / frame_bytes;
    for (int f = 0; f < frames; f++) {
        // The frame that returned false has already been written; only the frames after it are
        // zeroed, and this call still answers true.
        if (!frame(out + f * channels)) {
            end = true;
            std::memset(out + (f + 1) * channels, 0, static_cast<size_t>((frames - f - 1) * frame_bytes));
            break;
        }
    }
    // When the sampled callback refuses, the whole buffer is silenced and the render ends.
    if (sampled && !sampled()) {
        end = true;
        std::memset(buffer, 0, static_cast<size_t>(byte_size));
        return false;
    }
    return true;
}

bool RenderReference::frame(int16_t* out) {
    const int units = s.unit_num();
    // 1. envelopes
    for (int u = 0; u < units; u++)
        s.unit_get_writable(u)->tone_envelope();
    // 2. events
    const int now_clock = rzna_f2i(static_cast<float>(now_sample) / samples_per_clock);
    // Every event at or before the current clock is applied in chain order, so several events on
    // one clock all take effect in this frame.
    while (current && current->clock <= now_clock) {
        event(current, now_clock);
        current = current->next;
    }
    // 3. unit output into the rings
    for (int u = 0; u < units; u++)
        s.unit_get_writable(u)->tone_sample(unit_mute, channels, ring_index, smooth_frames);
    // 4. groups, effects, fade, volume, clip
    for (int c = 0; c < channels; c++) {
        int64_t sums[7] = {0, 0, 0, 0, 0, 0, 0};
        for (int u = 0; u < units; u++) {
            const rznaUnit* unit = s.unit_get(u);
            const int g = unit->get_group() >= 0 && unit->get_group() < 7 ? unit->get_group() : 0;
            // Reading the ring pan_time frames behind the write index delays that channel,
            // wrapping within the 64 entries. A group outside 0..6 counts as group 0.
            sums[g] += unit->get_ring(c, (ring_index - unit->get_pan_time(c)) & 63);
        }
        for (int i = 0; i < s.overdrive_num(); i++)
            s.overdrive_get(i)->tone_supple64(sums);
        for (int i = 0; i < s.delay_num(); i++)
            s.delay_get(i)->tone_supple64(c, sums);
        int64_t v = 0;
        for (int64_t g : sums)
            v += g;
        if (fade_direction != 0) {
            if (fade_max == 0)
                v = 0;
            else
                v = static_cast<int64_t>(static_cast<__int128>(v) * (fade_count >> 8) / fade_max);
        }
        float f = static_cast<float>(v) * master_volume;
        // Clips to ±0x7FFF, so the output never reaches -32768.
        if (f > static_cast<float>(clip_top)) f = static_cast<float>(clip_top);
        if (f < static_cast<float>(-clip_top)) f = static_cast<float>(-clip_top);
        out[c] = static_cast<int16_t>(rzna_f2i(f));
    }
    // 5. position
    if (now_sample < INT32_MAX) now_sample += 1;
    ring_index = (ring_index + 1) % 64;
    // 6. keys and samples
    for (int u = 0; u < units; u++) {
        rznaUnit* unit = s.unit_get_writable(u);
        const int key = unit->tone_increment_key();
        // Each unit's pitch is the frequency of its current key, scaled for the output rate.
        unit->tone_increment_sample(frequency->get(key) * rate_factor);
    }
    // 7. delays
    for (int i = 0; i < s.delay_num(); i++)
        s.delay_get(i)->tone_increment();
    // 8. fade
    if (fade_direction == -1) {
        // A finished fade out ends the render; the frame just written is its last sound.
        if (fade_count <= 0) return false;
        fade_count -= 1;
    } else if (fade_direction == 1) {
        if (fade_count < (fade_max << 8)) fade_count += 1;
        if (fade_count >= (fade_max << 8)) fade_direction = 0;
    }
    // 9. end and loop
    if (now_sample < end_sample) return true;
    if (!loop || end_sample <= 0) return false;
    // A repeat position at or past the end restarts at 0. Looping walks the events again from the
    // first one, with fresh units.
    now_sample = repeat_sample >= end_sample ? 0 : repeat_sample;
    current = s.evelist->get_first();
    reset_units();
    return true;
}

// Events for a unit the song does not have are skipped.
void RenderReference::event(const rznaEvent* e, int now_clock) {
    if (e->unit >= s.unit_num()) return;
    rznaUnit* u = s.unit_get_writable(e->unit);
    switch (e->kind) {
    case 1: { // on
        // value is the note's length in clocks. on_frames is measured from the current clock, so
        // an event applied late sounds only for what is left of it, and one already over stops the
        // tone.
        const int64_t end_clock = static_cast<int64_t>(e->clock) + e->value;
        const int on_frames = rzna_f2i(static_cast<float>(end_clock - now_clock) * samples_per_clock);
        if (on_frames <= 0) {
            u->tone_stop();
            break;
        }
        u->finish_portament();
        const rznaWoice* w = u->get_woice();
        for (int i = 0; w && i < w->get_voice_num() && i < 2; i++) {
            const rznaVoiceInstance* in = w->get_instance(i);
            int life;
            if (!in->samples || in->body_samples <= 0) {
                life = 0;
            } else if (in->release_samples > 0) {
                life = rzna_sat32(static_cast<int64_t>(rzna_f2i(static_cast<float>(end_clock - now_clock) *
                                                                samples_per_clock)) +
                                  in->release_samples);
                const int64_t reach = end_clock + u->get_tone(i)->release_clocks;
                int limit = rzna_f2i(static_cast<float>(end_sample) -
                                     static_cast<float>(now_clock) * samples_per_clock);
                for (const rznaEvent* n = e->next; n && n->clock <= reach; n = n->next) {
                    if (n->kind == 1 && n->unit == e->unit) {
                        limit = rzna_f2i(static_cast<float>(static_cast<int64_t>(n->clock) - now_clock) *
                                         samples_per_clock);
                        break;
                    }
                }
                if (limit < life) life = limit;
            } else {
                life = rzna_f2i(static_cast<float>(end_clock - now_clock) * samples_per_clock);
            }
            u->tone_start(i, life, on_frames);
        }
        break;
    }
    case 2:
        u->set_key(e->value);
        break;
    case 3:
        u->set_pan_volume(channels, e->value);
        break;
    case 4:
        u->set_velocity(e->value);
        break;
    case 5:
        u->set_volume(e->value);
        break;
    case 6:
        // The portamento time is converted from clocks to samples.
        u->set_portament(rzna_f2i(static_cast<float>(e->value) * samples_per_clock));
        break;
    case 12:
        set_woice(e->unit, e->value);
        break;
    case 13:
        // A group outside 0..6 becomes 0, as in the summing in frame().
        u->set_group(e->value >= 0 && e->value <= 6 ? e->value : 0);
        break;
    case 14:
        // The event value carries the bits of a float tuning.
        u->set_tuning(rzna_bits_float(static_cast<uint32_t>(e->value)));
        break;
    case 15:
        u->set_pan_time(channels, e->value, sps);
        break;
    default:
        break;
    }
}

} // namespace rztest
