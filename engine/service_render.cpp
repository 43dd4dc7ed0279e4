// The service's renderer: preparation, the per-frame steps and the play-state setters.
//
// Output is pinned bit for bit: precisions, the order of truncating divisions and the
// single-precision tests that decide on which frame an event is processed are part of the sound.
#include <algorithm>
#include <cstring>

#include "delay.h"
#include "evelist.h"
#include "master.h"
#include "numeric.h"
#include "overdrive.h"
#include "pulse_frequency.h"
#include "service.h"
#include "render_mix.h"
#include "unit.h"
#include "unit_render.h"
#include "woice.h"

// Scratch of the block path, made with the renderer.
struct rznaRenderWork {
    struct Scheduled {
        int32_t frame;
        const rznaEvent* event;
    };
    // Events of one block; more in a block than this cut it short.
    static constexpr int k_schedule = 4096;
    rznaUnitRender units;
    rznaRenderMix mix;
    // What every block of the playback shares: quality, play state, the groups' slots.
    rznaRenderBlock block;
    Scheduled* schedule = nullptr;
    Scheduled* by_unit = nullptr;
    int32_t first[rznaService::k_unit_max + 1] = {};
    // What the events up to the repeat point left the units holding, the first time the
    // playback came back there, and what that depended on.
    struct LoopBack {
        bool taken = false;
        int32_t clock = 0;
        uint64_t revision = 0, song_changes = 0;
        const rznaEvent* cursor = nullptr;
        rznaUnit::PlayState units[rznaService::k_unit_max] = {};
    } loop_back;

    bool allocate() {
        // Filled block by block before they are read.
        schedule = rzna_new_scratch<Scheduled>(k_schedule);
        by_unit = rzna_new_scratch<Scheduled>(k_schedule);
        return schedule && by_unit && units.allocate(rznaService::k_unit_max) &&
               mix.allocate(rznaUnitRender::k_block);
    }
    ~rznaRenderWork() {
        rzna_delete_array(schedule);
        rzna_delete_array(by_unit);
    }
};

namespace {

// Blocks shorter than this go frame by frame: the block path's set-up would cost more.
constexpr int k_min_block = 16;

constexpr int k_ring_mask = rznaUnit::k_ring_size - 1;
constexpr int k_prepared_sps = rznaBASE_SPS;
// The key a voice's step is taken relative to.
constexpr int32_t k_step_key = 0x4500;

bool voice_has_samples(const rznaVoiceInstance* inst) {
    return inst && inst->samples && inst->body_samples > 0;
}

} // namespace

int calc_sample_num(int meas_num, int beat_num, int sps, float tempo) {
    if (tempo == 0.0f) return 0;
    const uint32_t beats = static_cast<uint32_t>(beat_num) * static_cast<uint32_t>(meas_num);
    return rzna_f2i(static_cast<double>(beats) * (static_cast<double>(sps) * 60.0) /
                    static_cast<double>(tempo));
}

// ---------------------------------------------------------------------------------------------
// Set-up

void rznaService::render_reset() {
    render_end = true;
    render_initialised = false;
    unit_mute = false;
    loop = true;
    data_valid = false;
    smooth_frames = 0;
    samples_per_clock = 0.0f;
    now_sample = start_sample = end_sample = repeat_sample = 0;
    fade_count = fade_max = fade_direction = 0;
    master_volume = 1.0f;
    rate_factor = 0.0f;
    ring_index = 0;
    render_tempo = 0.0f;
    current_event = nullptr;
    events_applied = 0;
    loop_back_pending = loop_envelope_taken = false;
    frequency = nullptr;
    sampled_callback = nullptr;
    sampled_user = nullptr;
}

bool rznaService::render_init() {
    render_release();
    frequency = rzna_new<rznaPulse_Frequency>(cb_read, cb_write, cb_seek, cb_pos);
    render_work = rzna_new<rznaRenderWork>();
    if (!frequency || !render_work || !frequency->init() || !render_work->allocate()) {
        render_release();
        return false;
    }
    render_initialised = true;
    return true;
}

void rznaService::render_release() {
    delete frequency;
    frequency = nullptr;
    delete render_work;
    render_work = nullptr;
    render_initialised = false;
    render_end = true;
    current_event = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Preparation

bool rznaService::prepare_render(const rznaRenderPreparation* prep) {
    if (!initialised || !render_initialised || !data_valid || !channels || !sps || !bytes_per_frame) {
        render_end = true;
        return false;
    }
    int32_t end_meas = master->get_play_meas();
    int32_t repeat_meas = master->get_repeat_meas();
    int32_t start_meas = 0, start_at = 0;
    float start_ratio = 0.0f, fade_in = 0.0f;
    if (prep) {
        start_meas = prep->start_meas;
        start_at = prep->start_sample;
        start_ratio = prep->start_ratio;
        unit_mute = (prep->flags & rznaRENDER_FLAG_UNIT_MUTE) != 0;
        loop = (prep->flags & rznaRENDER_FLAG_LOOP) != 0;
        master_volume = prep->master_volume;
        if (prep->end_meas) end_meas = prep->end_meas;
        if (prep->repeat_meas) repeat_meas = prep->repeat_meas;
        fade_in = prep->fade_in_seconds;
    }

    const int32_t beat_clock = master->get_beat_clock();
    const int32_t beat_num = master->get_beat_num();
    render_tempo = master->get_tempo();
    ring_index = 0;

    samples_per_clock = static_cast<float>(static_cast<double>(sps) * 60.0 /
                                           (static_cast<double>(render_tempo) * beat_clock));
    rate_factor = static_cast<float>(static_cast<double>(k_prepared_sps) / sps);

    // Positions in double, so that no measure count overflows before the truncation, and
    // multiplied left to right: with the large beat fields old files may hold, grouping the
    // factors otherwise can round differently.
    const auto meas_frames = [&](int32_t meas) {
        return rzna_f2i(static_cast<double>(meas) * beat_num * beat_clock *
                        static_cast<double>(samples_per_clock));
    };
    end_sample = meas_frames(end_meas);
    repeat_sample = meas_frames(repeat_meas);
    if (start_ratio != 0.0f)
        start_sample = rzna_f2i(static_cast<float>(get_total_samples()) * start_ratio);
    else if (start_at != 0)
        start_sample = start_at;
    else
        start_sample = meas_frames(start_meas);
    now_sample = start_sample;

    smooth_frames = sps / 250;

    fade_count = 0;
    fade_max = rzna_f2i(static_cast<float>(sps) * fade_in) >> 8;
    // A fade-in shorter than one gain step would divide by zero: it counts as none.
    fade_direction = fade_in > 0.0f && fade_max > 0 ? 1 : 0;

    tones_clear();
    render_work->units.forget_caches();
    render_work->mix.reset_peaks();
    // Groups effects act on keep their own sums; the others are only ever added together.
    rznaRenderBlock& b = render_work->block;
    b.kernels = render_kernels;
    b.channels = channels;
    b.smooth_frames = smooth_frames;
    b.rate_factor = rate_factor;
    b.frequency = frequency;
    b.slots = 1;
    for (int g = 0; g < k_group_num; g++)
        b.slot_of_group[g] = 0;
    auto own_slot = [&](int g) {
        g = rznaRenderBlock::group_index(g);
        if (b.slot_of_group[g] == 0) b.slot_of_group[g] = b.slots++;
    };
    for (int i = 0; i < overdrive_count; i++)
        own_slot(overdrives[i]->get_group());
    for (int i = 0; i < delay_count; i++)
        own_slot(delays[i]->get_group());
    current_event = evelist->get_first();
    events_applied = 0;
    loop_back_pending = loop_envelope_taken = false;
    render_work->loop_back.taken = false;
    render_reset_units();
    render_end = false;
    return true;
}

void rznaService::render_reset_units() {
    if (!initialised) return;
    const rznaWoice* first = woice_count > 0 ? woices[0] : nullptr;
    for (int u = 0; u < unit_count; u++) {
        units[u]->reset_tone_state();
        if (first) render_set_woice(u, 0);
    }
}

void rznaService::render_set_woice(int unit_index, int woice_index) {
    if (!initialised || unit_index < 0 || unit_index >= unit_count) return;
    if (woice_index < 0 || woice_index >= woice_count) return;
    const rznaWoice* w = woices[woice_index];
    rznaUnit* u = units[unit_index];
    u->set_woice(w);
    const int n = w->get_voice_num() < rznaUnit::k_tone_num ? w->get_voice_num() : rznaUnit::k_tone_num;
    for (int i = 0; i < n; i++) {
        const rznaVoiceUnit* voice = w->get_voice(i);
        const rznaVoiceInstance* inst = w->get_instance(i);
        const int release_clocks = rzna_f2i(static_cast<float>(inst->release_samples) / samples_per_clock);
        float step;
        if (voice->voice_flags & rznaVOICE_FLAG_BEAT_FIT)
            step = static_cast<float>(inst->body_samples) * render_tempo / (voice->tuning * 2646000.0f);
        else
            step =
                frequency->get_relative(rzna_sat32(int64_t{k_step_key} - voice->basic_key)) * voice->tuning;
        u->tone_reset(i, release_clocks, step);
    }
}

// ---------------------------------------------------------------------------------------------
// Play-state setters and getters

bool rznaService::start_fade(int direction, float seconds) {
    if (!render_initialised) return false;
    const int32_t b = rzna_f2i(static_cast<float>(sps) * seconds);
    fade_max = b >> 8;
    if (direction < 0) {
        fade_count = b & ~0xFF;
        fade_direction = -1;
    } else {
        fade_count = 0;
        // A fade-in shorter than one gain step counts as none.
        fade_direction = direction > 0 && fade_max > 0 ? 1 : 0;
    }
    return true;
}

bool rznaService::set_render_kernels(rznaKernels kernels) {
    if (!rzna_kernels_supported(kernels)) return false;
    render_kernels = kernels;
    return true;
}

bool rznaService::set_loop(bool on) {
    if (!render_initialised) return false;
    loop = on;
    return true;
}

bool rznaService::set_unit_mute(bool on) {
    if (!render_initialised) return false;
    unit_mute = on;
    return true;
}

bool rznaService::set_master_volume(float volume) {
    if (!render_initialised) return false;
    master_volume = volume > 1.0f ? 1.0f : (volume > 0.0f ? volume : 0.0f);
    return true;
}

int rznaService::get_now_sample() const {
    return render_initialised && !render_end ? now_sample : 0;
}

int rznaService::get_end_sample() const {
    return render_initialised && !render_end ? end_sample : 0;
}

int rznaService::get_now_clock() const {
    if (!render_initialised || samples_per_clock == 0.0f) return 0;
    return rzna_f2i(static_cast<float>(now_sample) / samples_per_clock);
}

int rznaService::get_end_clock() const {
    if (!render_initialised || samples_per_clock == 0.0f) return 0;
    return rzna_f2i(static_cast<float>(end_sample) / samples_per_clock);
}

int rznaService::get_total_samples() const {
    if (!initialised || !render_initialised || !data_valid) return 0;
    return calc_sample_num(master->get_meas_num(), master->get_beat_num(), sps, master->get_tempo());
}

// ---------------------------------------------------------------------------------------------
// Rendering

bool rznaService::render(void* buffer, int byte_size) {
    if (!buffer || byte_size < 0 || bytes_per_frame <= 0 || byte_size % bytes_per_frame != 0) return false;
    auto* out = static_cast<int16_t*>(buffer);
    if (!initialised || !render_initialised || !data_valid || render_end) {
        std::memset(buffer, 0, static_cast<size_t>(byte_size));
        return false;
    }
    const int frames = byte_size / bytes_per_frame;
    for (int f = 0; f < frames;) {
        int done = 0;
        const bool more = render_block(out + static_cast<size_t>(f) * channels, frames - f, &done);
        f += done;
        if (!more) {
            render_end = true;
            const size_t at = static_cast<size_t>(f) * static_cast<size_t>(bytes_per_frame);
            std::memset(static_cast<uint8_t*>(buffer) + at, 0, static_cast<size_t>(byte_size) - at);
            break;
        }
    }
    if (sampled_callback && !sampled_callback(sampled_user, this)) {
        render_end = true;
        std::memset(buffer, 0, static_cast<size_t>(byte_size));
        return false;
    }
    return true;
}

int32_t rznaService::render_clock_at(int64_t frame) const {
    return rzna_f2i(static_cast<float>(static_cast<int64_t>(now_sample) + frame) / samples_per_clock);
}

bool rznaService::render_block(int16_t* out, int max_frames, int* done) {
    if (loop_back_pending) render_loop_back();
    // The block ends with the frame that reaches the end, or the one a fade-out ends on.
    int64_t frames = max_frames < rznaUnitRender::k_block ? max_frames : rznaUnitRender::k_block;
    const int64_t to_end = static_cast<int64_t>(end_sample) - now_sample;
    frames = std::min<int64_t>(frames, to_end > 1 ? to_end : 1);
    if (fade_direction < 0)
        frames = std::min<int64_t>(frames, (fade_count > 0 ? int64_t{fade_count} : 0) + 1);
    int L = static_cast<int>(frames);

    // Which frame each event comes on: the first whose clock, in single precision as frame by
    // frame, reaches the event's. Events keep list order, so their frames never go back.
    rznaRenderWork& w = *render_work;
    int count = 0;
    const rznaEvent* e = current_event;
    if (L >= k_min_block) {
        const bool monotone = !(samples_per_clock < 0.0f);
        int f = 0;
        while (e) {
            if (!(e->clock <= render_clock_at(f))) {
                int found = -1;
                if (monotone) {
                    if (e->clock <= render_clock_at(L - 1)) {
                        int lo = f + 1, hi = L - 1;
                        while (lo < hi) {
                            const int mid = lo + (hi - lo) / 2;
                            if (e->clock <= render_clock_at(mid))
                                hi = mid;
                            else
                                lo = mid + 1;
                        }
                        found = lo;
                    }
                } else {
                    for (int g = f + 1; g < L; g++) {
                        if (e->clock <= render_clock_at(g)) {
                            found = g;
                            break;
                        }
                    }
                }
                if (found < 0) break;
                f = found;
            }
            if (count == rznaRenderWork::k_schedule) {
                // Full: the block ends before this event's frame, and the events already
                // listed for that frame wait for the next block with it.
                L = f;
                while (count > 0 && w.schedule[count - 1].frame >= L)
                    e = w.schedule[--count].event;
                break;
            }
            w.schedule[count++] = {f, e};
            e = e->next;
        }
    }
    if (L < k_min_block) {
        const int n = L > 0 ? L : 1;
        for (int f = 0; f < n; f++) {
            if (!render_sample(out + static_cast<size_t>(f) * channels)) {
                *done = f + 1;
                return false;
            }
        }
        *done = n;
        return true;
    }
    current_event = e;
    // Back at the repeat point, the units' envelopes stepped before its events were applied.
    const bool first_envelope_taken = loop_envelope_taken;
    loop_envelope_taken = false;

    // Events by unit, in list order; those of units the song lacks are passed over.
    for (int u = 0; u <= unit_count; u++)
        w.first[u] = 0;
    for (int i = 0; i < count; i++)
        if (w.schedule[i].event->unit < unit_count) w.first[w.schedule[i].event->unit + 1]++;
    for (int u = 0; u < unit_count; u++)
        w.first[u + 1] += w.first[u];
    {
        int32_t fill[k_unit_max];
        for (int u = 0; u < unit_count; u++)
            fill[u] = w.first[u];
        for (int i = 0; i < count; i++) {
            const int u = w.schedule[i].event->unit;
            if (u < unit_count) w.by_unit[fill[u]++] = w.schedule[i];
        }
    }

    rznaRenderBlock& block = w.block;
    block.frames = L;
    // The buffer is laid out at the quality set now, whatever it was at the preparation.
    block.channels = channels;
    block.unit_mute = unit_mute;
    block.ring_index = ring_index;
    rznaUnitRender& ur = w.units;
    ur.begin_block(block);

    for (int u = 0; u < unit_count; u++) {
        rznaUnit* unit = units[u];
        if (w.first[u] == w.first[u + 1] && ur.unit_skip(unit)) continue;
        // A unit whose frames are heard later (pan time) must keep its delay and its group
        // through the block for its frames to go straight to the sums they are heard in.
        bool pan_time = false, group = false;
        for (int i = w.first[u]; i < w.first[u + 1]; i++) {
            pan_time |= w.by_unit[i].event->kind == rznaEVENTKIND_PAN_TIME;
            group |= w.by_unit[i].event->kind == rznaEVENTKIND_GROUP_NO;
        }
        const bool delayed =
            (unit->get_pan_time(0) & 63) != 0 || (channels == 2 && (unit->get_pan_time(1) & 63) != 0);
        ur.unit_begin(unit, u, !pan_time && !(group && delayed));
        int a = 0;
        bool envelope_done = first_envelope_taken;
        for (int i = w.first[u]; i < w.first[u + 1]; i++) {
            const int f = w.by_unit[i].frame;
            if (f > a) {
                ur.unit_run(a, f, envelope_done);
                a = f;
                envelope_done = false;
            }
            if (!envelope_done) {
                unit->tone_envelope();
                envelope_done = true;
            }
            render_event(w.by_unit[i].event, render_clock_at(f));
        }
        ur.unit_run(a, L, envelope_done);
        ur.unit_end();
    }

    const bool going = render_mix(out);
    *done = L;
    return render_block_end(L, going);
}

bool rznaService::render_mix(int16_t* out) {
    rznaRenderWork& w = *render_work;
    rznaRenderMix::Input in;
    in.block = &w.block;
    in.units = &w.units;
    in.unit_count = unit_count;
    in.delays = delays;
    in.delay_count = delay_count;
    in.overdrives = overdrives;
    in.overdrive_count = overdrive_count;
    in.master_volume = master_volume;
    in.out = out;
    return w.mix.mix(in, &fade_direction, &fade_count, fade_max);
}

bool rznaService::render_block_end(int frames, bool going) {
    now_sample =
        static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(now_sample) + frames, INT32_MAX));
    ring_index = (ring_index + frames) & k_ring_mask;
    if (!going) return false;
    if (now_sample < end_sample) return true;
    if (!loop || end_sample <= 0) return false;
    now_sample = repeat_sample < end_sample ? repeat_sample : 0;
    current_event = evelist->get_first();
    render_reset_units();
    loop_back_pending = true;
    return true;
}

// The first pass through the frame after the repeat point applied every event up to it, in
// list order, on units just reset; and the envelope step each unit took first did nothing, since
// the reset silenced every tone of the woice it gave them. So what those events leave behind is
// the same at every pass, whatever the units held before the reset, but for what no later step
// reads while it stays so: the envelope of a silent tone (a tone that starts again sets it) and
// the tones beyond the woice's voices (a woice with more voices resets them). The rings keep
// what was heard, as do the effects.
void rznaService::render_loop_back() {
    loop_back_pending = false;
    // Without woices the reset gives no unit one; a unit that still held one would play on.
    if (woice_count <= 0)
        for (int u = 0; u < unit_count; u++)
            if (units[u]->get_woice()) return;
    rznaRenderWork::LoopBack& back = render_work->loop_back;
    const int32_t clock = render_clock_at(0);
    if (back.taken && back.clock == clock && back.revision == evelist->get_revision() &&
        back.song_changes == song_changes) {
        for (int u = 0; u < unit_count; u++)
            units[u]->set_play_state(back.units[u]);
        current_event = back.cursor;
    } else {
        const rznaEvent* e = current_event;
        while (e && e->clock <= clock) {
            render_event(e, clock);
            e = e->next;
        }
        current_event = e;
        for (int u = 0; u < unit_count; u++)
            units[u]->get_play_state(&back.units[u]);
        back.clock = clock;
        back.revision = evelist->get_revision();
        back.song_changes = song_changes;
        back.cursor = e;
        back.taken = true;
    }
    loop_envelope_taken = true;
}

bool rznaService::render_sample(int16_t* frame) {
    if (loop_back_pending) render_loop_back();
    if (loop_envelope_taken)
        loop_envelope_taken = false;
    else
        for (int u = 0; u < unit_count; u++)
            units[u]->tone_envelope();

    const int32_t now_clock = rzna_f2i(static_cast<float>(now_sample) / samples_per_clock);
    while (current_event && current_event->clock <= now_clock) {
        render_event(current_event, now_clock);
        current_event = current_event->next;
    }

    for (int u = 0; u < unit_count; u++)
        units[u]->tone_sample(unit_mute, channels, ring_index, smooth_frames);

    // The group sums of this one frame, then effects, fade, volume and clip as for a block.
    rznaRenderWork& w = *render_work;
    rznaRenderBlock& block = w.block;
    block.frames = 1;
    block.channels = channels;
    block.unit_mute = unit_mute;
    block.ring_index = ring_index;
    w.units.begin_block(block);
    for (int u = 0; u < unit_count; u++) {
        const rznaUnit* unit = units[u];
        const int slot = block.slot(unit->get_group());
        for (int c = 0; c < channels; c++)
            w.units.add_wide(slot, c, 0,
                             unit->get_ring(c, (ring_index - unit->get_pan_time(c)) & k_ring_mask));
    }
    for (int u = 0; u < unit_count; u++) {
        rznaUnit* unit = units[u];
        const int key = unit->tone_increment_key();
        unit->tone_increment_sample(frequency->get(key) * rate_factor);
    }
    const bool going = render_mix(frame);
    return render_block_end(1, going);
}

void rznaService::render_event(const rznaEvent* e, int32_t now_clock) {
    // Events of units the song does not have are passed over.
    if (e->unit >= unit_count) return;
    events_applied++;
    rznaUnit* u = units[e->unit];
    switch (e->kind) {
    case rznaEVENTKIND_ON:
        render_note_on(e, u, now_clock);
        break;
    case rznaEVENTKIND_KEY:
        u->set_key(e->value);
        break;
    case rznaEVENTKIND_PAN_VOLUME:
        u->set_pan_volume(channels, e->value);
        break;
    case rznaEVENTKIND_VELOCITY:
        u->set_velocity(e->value);
        break;
    case rznaEVENTKIND_VOLUME:
        u->set_volume(e->value);
        break;
    case rznaEVENTKIND_PORTAMENT:
        u->set_portament(rzna_f2i(static_cast<float>(e->value) * samples_per_clock));
        break;
    case rznaEVENTKIND_VOICE_NO:
        render_set_woice(e->unit, e->value);
        break;
    case rznaEVENTKIND_GROUP_NO:
        u->set_group(e->value >= 0 && e->value < k_group_num ? e->value : 0);
        break;
    case rznaEVENTKIND_TUNING:
        u->set_tuning(rzna_bits_float(static_cast<uint32_t>(e->value)));
        break;
    case rznaEVENTKIND_PAN_TIME:
        u->set_pan_time(channels, e->value, sps);
        break;
    default:
        break;
    }
}

void rznaService::render_note_on(const rznaEvent* e, rznaUnit* u, int32_t now_clock) {
    const int64_t end_clock = static_cast<int64_t>(e->clock) + e->value;
    const int32_t on_frames = rzna_f2i(static_cast<float>(end_clock - now_clock) * samples_per_clock);
    if (on_frames <= 0) {
        u->tone_stop();
        return;
    }
    u->finish_portament();
    const rznaWoice* w = u->get_woice();
    if (!w) return;
    const int n = w->get_voice_num() < rznaUnit::k_tone_num ? w->get_voice_num() : rznaUnit::k_tone_num;
    for (int i = 0; i < n; i++) {
        const rznaVoiceInstance* inst = w->get_instance(i);
        int32_t life = on_frames;
        if (!voice_has_samples(inst)) {
            life = 0;
        } else if (inst->release_samples > 0) {
            life = rzna_sat32(static_cast<int64_t>(on_frames) + inst->release_samples);
            const int64_t reach = end_clock + u->get_tone(i)->release_clocks;
            const rznaEvent* next = e->next;
            while (next && next->clock <= reach && !(next->kind == rznaEVENTKIND_ON && next->unit == e->unit))
                next = next->next;
            int32_t limit;
            if (next && next->clock <= reach)
                limit = rzna_f2i(static_cast<float>(static_cast<int64_t>(next->clock) - now_clock) *
                                 samples_per_clock);
            else
                limit = rzna_f2i(static_cast<float>(end_sample) -
                                 static_cast<float>(now_clock) * samples_per_clock);
            if (limit < life) life = limit;
        }
        u->tone_start(i, life, on_frames);
    }
}
