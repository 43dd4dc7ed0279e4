// Preparing voices for playback: every voice becomes 16-bit stereo frames at 44100 Hz and an
// envelope table at the output rate.
#include <cstdlib>
#include <cstring>

#include "numeric.h"
#include "pulse_noise.h"
#include "pulse_noise_builder.h"
#include "pulse_oggv.h"
#include "pulse_oscillator.h"
#include "pulse_pcm.h"
#include "woice.h"

namespace {

constexpr int k_frame_bytes = 4; // prepared frames: two 16-bit channels

inline int16_t ld16(const uint8_t* p) {
    return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
}

inline void st16(uint8_t* p, int v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(static_cast<unsigned>(v) >> 8);
}

void clear_samples(rznaVoiceInstance* inst) {
    std::free(inst->samples);
    inst->samples = nullptr;
    inst->head_samples = inst->body_samples = inst->tail_samples = 0;
}

// Gives the instance a buffer and its counts together; a buffer-less result stays empty.
void take_samples(rznaVoiceInstance* inst, uint8_t* buffer, int head, int body, int tail) {
    if (!buffer) {
        clear_samples(inst);
        return;
    }
    inst->samples = buffer;
    inst->head_samples = head;
    inst->body_samples = body;
    inst->tail_samples = tail;
}

// Source frame j as a prepared frame: the mono sample on both sides, 8 bits widened as
// (u8 - 128) x 256.
template <int CH, int BITS> inline void put_frame(const uint8_t* in, int64_t j, uint8_t* out) {
    const uint8_t* f = in + j * (CH * BITS / 8);
    int l, r;
    if constexpr (BITS == 16) {
        l = ld16(f);
        r = CH == 2 ? ld16(f + 2) : l;
    } else {
        l = (f[0] - 128) * 256;
        r = CH == 2 ? (f[1] - 128) * 256 : l;
    }
    st16(out, l);
    st16(out + 2, r);
}

// Frame i of the result copies source frame int(i x rate / 44100), the quotient taken in double
// precision as the PCM's own rate conversion does. While i x rate stays below 2^53 the product
// is exact, and a correctly rounded quotient below 2^31 lies within 2^-22 of the true one, whose
// fraction is 0 or at least 1/44100: truncating it gives the exact integer quotient, which is
// stepped here without a division per frame.
template <int CH, int BITS>
void prepare_frames(const uint8_t* in, uint8_t* out, int64_t n, int64_t src_frames, int rate) {
    const int64_t last = src_frames - 1;
    if (rate == rznaWoice::k_prepared_sps) {
        // Same rate: frame for frame (n is the source's frame count).
        for (int64_t i = 0; i < n; i++)
            put_frame<CH, BITS>(in, i, out + i * k_frame_bytes);
        return;
    }
    if (n * static_cast<int64_t>(rate) < (int64_t{1} << 53)) {
        const int64_t step_q = rate / rznaWoice::k_prepared_sps, step_r = rate % rznaWoice::k_prepared_sps;
        int64_t j = 0, r = 0;
        for (int64_t i = 0; i < n; i++) {
            put_frame<CH, BITS>(in, j < last ? j : last, out + i * k_frame_bytes);
            j += step_q;
            r += step_r;
            if (r >= rznaWoice::k_prepared_sps) {
                r -= rznaWoice::k_prepared_sps;
                j++;
            }
        }
        return;
    }
    for (int64_t i = 0; i < n; i++) {
        const int64_t j = rzna_f2i64(static_cast<double>(i) * rate / rznaWoice::k_prepared_sps);
        put_frame<CH, BITS>(in, j < last ? j : last, out + i * k_frame_bytes);
    }
}

// The source turned into prepared frames in one pass. The result equals a copy of the source
// converted to stereo, then to 16 bits, then to 44100 Hz by the PCM's own rules (duplicate the
// mono sample, widen as (u8 - 128) x 256, take the nearest-lower source frame, scale each
// part's byte length with rounding up), without the three intermediate buffers.
// *needed: the prepared bytes, when the limit refuses them.
rznaErrorCode convert_to_prepared(const rznaPulse_PCM& src, rznaVoiceInstance* inst, int64_t limit,
                                  int64_t* needed) {
    const uint8_t* in = src.get_buffer();
    const int ch = src.get_channels();
    const int bits = src.get_bps();
    const int rate = src.get_sps();
    if (!in || (ch != 1 && ch != 2) || (bits != 8 && bits != 16) || rate <= 0) return rznaERR_PCM_CONVERT;
    const int64_t head = src.get_head_samples(), body = src.get_body_samples(), tail = src.get_tail_samples();
    if (head < 0 || body < 0 || tail < 0) return rznaERR_PCM_CONVERT;
    const int64_t src_frames = head + body + tail;

    int64_t nh = head, nb = body, nt = tail, n = src_frames;
    if (rate != rznaWoice::k_prepared_sps) {
        auto scaled = [&](int64_t count) -> int64_t {
            const int64_t b = count * k_frame_bytes;
            return rzna_f2i64((static_cast<double>(b) * rznaWoice::k_prepared_sps + rate - 1) / rate);
        };
        const int64_t bh = scaled(head), bb = scaled(body), bt = scaled(tail);
        if (bh + bb + bt > limit) {
            *needed = bh + bb + bt;
            return rznaERR_MEMORY;
        }
        if (bh + bb + bt > INT32_MAX) return rznaERR_PCM_CONVERT;
        nh = bh / k_frame_bytes;
        nb = bb / k_frame_bytes;
        nt = bt / k_frame_bytes;
        n = (bh + bb + bt) / k_frame_bytes;
    }
    if (n * k_frame_bytes > limit) {
        *needed = n * k_frame_bytes;
        return rznaERR_MEMORY;
    }
    if (n * k_frame_bytes > INT32_MAX) return rznaERR_PCM_CONVERT;
    if (n == 0) {
        clear_samples(inst);
        return rznaOK;
    }
    uint8_t* out = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(n * k_frame_bytes)));
    if (!out) return rznaERR_MEMORY;

    const int kind = (ch == 2 ? 2 : 0) + (bits == 16 ? 1 : 0);
    if (kind == 3 && rate == rznaWoice::k_prepared_sps) {
        std::memcpy(out, in, static_cast<size_t>(n * k_frame_bytes));
    } else {
        switch (kind) {
        case 0:
            prepare_frames<1, 8>(in, out, n, src_frames, rate);
            break;
        case 1:
            prepare_frames<1, 16>(in, out, n, src_frames, rate);
            break;
        case 2:
            prepare_frames<2, 8>(in, out, n, src_frames, rate);
            break;
        default:
            prepare_frames<2, 16>(in, out, n, src_frames, rate);
            break;
        }
    }
    take_samples(inst, out, static_cast<int>(nh), static_cast<int>(nb), static_cast<int>(nt));
    return rznaOK;
}

// Adds without leaving a range far wider than any table can be; positions from files may be
// anything a 32-bit x allows, times the rate.
constexpr int64_t k_position_limit = int64_t{1} << 61;

int64_t add_position(int64_t a, int64_t b) {
    return rzna_clamp64(rzna_clamp64(a, -k_position_limit, k_position_limit) +
                            rzna_clamp64(b, -k_position_limit, k_position_limit),
                        -k_position_limit, k_position_limit);
}

struct EnvelopeKey {
    int64_t position;
    int64_t level;
};

// One straight piece of the envelope, from (e, d) toward the next key point. The level at m is
// d + (level - d) x (m - e) / (position - e) truncated toward zero; it is stepped by adding the
// quotient and remainder of |level - d| / span each sample instead of dividing every sample.
struct EnvelopeSegment {
    int64_t d = 0;
    int64_t sign = 1;
    int64_t span = 1;
    int64_t step_q = 0, step_r = 0; // |level - d| = step_q x span + step_r
    int64_t q = 0, r = 0;           // |level - d| x (m - e) = q x span + r

    void start(int64_t level_from, int64_t from, const EnvelopeKey& to, int64_t m) {
        d = level_from;
        span = to.position - from; // > 0: the next key lies beyond m, m at or beyond from
        const int64_t dy = to.level - level_from;
        sign = dy < 0 ? -1 : 1;
        const int64_t a = dy < 0 ? -dy : dy;
        step_q = a / span;
        step_r = a % span;
        // Far-apart positions (hostile files only) need the product in 128 bits.
        const __int128 num = static_cast<__int128>(a) * (m - from);
        q = static_cast<int64_t>(num / span);
        r = static_cast<int64_t>(num % span);
    }
    void next() {
        q += step_q;
        r += step_r;
        if (r >= span) {
            r -= span;
            q++;
        }
    }
    int64_t level() const { return d + sign * q; }
};

uint8_t clamp_level(int64_t v) {
    return static_cast<uint8_t>(rzna_clamp64(v, 0, 128));
}

// The table is zeroed when it is made: a run of level 0 is left as it is, so that its pages are
// not touched.
void put_run(uint8_t* table, int64_t from, int64_t to, uint8_t level) {
    if (level != 0 && to > from) std::memset(table + from, level, static_cast<size_t>(to - from));
}

// Fills table[from, to) on the piece from (e, d) toward the key point `to_key`, e <= from and
// to <= to_key.position. The clamped level changes at most 129 times along a piece, since the
// level only moves one way: the piece is written as runs of one level found by division, and
// entry by entry only where the level changes every few entries. Stepping every entry made a
// hostile envelope of a few bytes (one point 380 seconds away) cost 16 million steps per voice
// each time it was prepared.
void fill_piece(uint8_t* table, int64_t from, int64_t to, int64_t e, int64_t d, const EnvelopeKey& to_key) {
    EnvelopeSegment seg;
    seg.start(d, e, to_key, from);
    const __int128 a = seg.step_q * static_cast<__int128>(seg.span) + seg.step_r;
    int64_t m = from;
    while (m < to) {
        const int64_t v = seg.level();
        const uint8_t level = clamp_level(v);
        // Flat, or at an end of the range and moving away from it: the rest is this level.
        if (a == 0 || (seg.sign > 0 ? v >= 128 : v <= 0)) {
            put_run(table, m, to, level);
            return;
        }
        if (seg.sign > 0 ? v < 0 : v > 128) {
            // Outside the range and moving toward it: the level stays clamped until the
            // quotient reaches the first value whose level differs.
            const __int128 target = seg.sign > 0 ? 1 - d : d - 127;
            const __int128 steps = (target * seg.span + a - 1) / a; // the first m - e with it
            const int64_t next = steps >= to - e ? to : e + static_cast<int64_t>(steps);
            put_run(table, m, next, level);
            m = next;
            if (m < to) seg.start(d, e, to_key, m);
            continue;
        }
        if (seg.step_q == 0 && seg.step_r <= seg.span / 4) {
            // Less than a quarter level per entry: the entries until the remainder wraps hold
            // this level, and the quotient then grows by one.
            const int64_t n = (seg.span - seg.r + seg.step_r - 1) / seg.step_r;
            const int64_t next = n >= to - m ? to : m + n;
            put_run(table, m, next, level);
            if (next == to) return;
            seg.r += n * seg.step_r - seg.span;
            seg.q++;
            m = next;
            continue;
        }
        table[m] = level;
        seg.next();
        m++;
    }
}

} // namespace

void rznaWoice::free_instance_samples() {
    for (int i = 0; i < voice_num; i++)
        clear_samples(&instances[i]);
}

void rznaWoice::free_instance_envelopes() {
    for (int i = 0; i < voice_num; i++) {
        std::free(instances[i].envelope);
        instances[i].envelope = nullptr;
        instances[i].envelope_len = 0;
    }
}

int64_t rznaWoice::get_prepared_bytes() const {
    int64_t bytes = 0;
    for (int i = 0; i < voice_num; i++) {
        const rznaVoiceInstance& inst = instances[i];
        bytes += (int64_t{inst.head_samples} + inst.body_samples + inst.tail_samples) * k_frame_bytes;
        bytes += inst.envelope_len;
    }
    return bytes;
}

int64_t rznaWoice::budget_left(int64_t cap) const {
    return room_left(get_prepared_bytes(), cap);
}

int64_t rznaWoice::get_held_bytes() const {
    int64_t cycles = 0;
    for (int i = 0; i < voice_num; i++)
        if (voices[i].wave_type == rznaWAVE_COORDINATE || voices[i].wave_type == rznaWAVE_OVERTONE)
            cycles += k_wave_prepared_bytes;
    const int64_t prepared = get_prepared_bytes();
    return read_bytes + (prepared > cycles ? prepared : cycles);
}

int64_t rznaWoice::get_prepare_work() const {
    int64_t work = 0;
    for (int i = 0; i < voice_num; i++) {
        const rznaVoiceUnit& v = voices[i];
        if ((v.wave_type == rznaWAVE_COORDINATE || v.wave_type == rznaWAVE_OVERTONE) && v.wave_points &&
            v.wave_num > 0)
            work += int64_t{v.wave_num} * k_wave_cycle;
    }
    return work;
}

int64_t rznaWoice::room_left(int64_t held, int64_t cap) const {
    const int64_t left = prepare_budget - read_bytes - held;
    return left < 0 ? 0 : left < cap ? left : cap;
}

rznaErrorCode rznaWoice::tone_ready(rznaPulse_NoiseBuilder* builder, int sps) {
    rznaErrorCode code = tone_ready_sample(builder);
    if (code != rznaOK) return code;
    code = tone_ready_envelope(sps);
    // Nothing half prepared is ever played.
    if (code != rznaOK) free_instance_samples();
    return code;
}

rznaErrorCode rznaWoice::tone_ready_sample(rznaPulse_NoiseBuilder* builder) {
    free_instance_samples();
    refusal = rznaPrepareRefusal{};
    // The reader refuses such waves unread; voices made or changed by a program are held to the
    // same bound before any is drawn.
    if (get_prepare_work() > prepare_work_budget) return rznaERR_MEMORY;
    // The total is kept as the voices are prepared: summing every voice's bytes again for each
    // voice made a woice of 100000 voices take 19 seconds.
    int64_t held = get_prepared_bytes();
    for (int i = 0; i < voice_num; i++) {
        const int64_t limit = room_left(held, k_max_prepared_sample_bytes);
        int64_t needed = -1;
        const rznaErrorCode code = prepare_voice_sample(builder, voices[i], &instances[i], limit, &needed);
        if (code != rznaOK) {
            if (code == rznaERR_MEMORY && needed >= 0) refusal = {i, false, needed, limit};
            free_instance_samples();
            return code;
        }
        const rznaVoiceInstance& inst = instances[i];
        held += (int64_t{inst.head_samples} + inst.body_samples + inst.tail_samples) * k_frame_bytes;
    }
    return rznaOK;
}

rznaErrorCode rznaWoice::prepare_voice_sample(rznaPulse_NoiseBuilder* builder, const rznaVoiceUnit& voice,
                                              rznaVoiceInstance* inst, int64_t limit, int64_t* needed) {
    switch (voice.wave_type) {
    case rznaWAVE_COORDINATE:
    case rznaWAVE_OVERTONE: {
        if (int64_t{k_wave_cycle} * k_frame_bytes > limit) {
            *needed = int64_t{k_wave_cycle} * k_frame_bytes;
            return rznaERR_MEMORY;
        }
        uint8_t* p = static_cast<uint8_t*>(std::calloc(k_wave_cycle, k_frame_bytes));
        if (!p) return rznaERR_MEMORY;
        take_samples(inst, p, 0, k_wave_cycle, 0);
        render_wave_sample(&voice, inst, 2, k_prepared_sps, 16);
        return rznaOK;
    }
    case rznaWAVE_NOISE: {
        if (!builder) return rznaERR_RZN_INIT;
        if (!voice.noise) return rznaERR_RZN_BUILD;
        // A builder makes its tables on first use; failing that is an allocation failure.
        if (!builder->init()) return rznaERR_RZN_INIT;
        rznaPulse_PCM* built = builder->build(voice.noise, 2, k_prepared_sps, 16);
        if (!built) return rznaERR_RZN_BUILD;
        const int head = built->get_head_samples(), body = built->get_body_samples(),
                  tail = built->get_tail_samples();
        // A design is clamped to 10.9 seconds, so only a nearly spent budget refuses it here.
        if ((int64_t{head} + body + tail) * k_frame_bytes > limit) {
            *needed = (int64_t{head} + body + tail) * k_frame_bytes;
            delete built;
            return rznaERR_MEMORY;
        }
        take_samples(inst, built->take_buffer(), head, body, tail);
        delete built;
        return rznaOK;
    }
    case rznaWAVE_PCM:
        if (!voice.pcm) return rznaERR_PCM_UNKNOWN;
        return convert_to_prepared(*voice.pcm, inst, limit, needed);
    case rznaWAVE_OGGV: {
        if (!voice.oggv) return rznaERR_VOID;
        rznaPulse_PCM work(cb_read, cb_write, cb_seek, cb_pos);
        // The decoded sound is held beside the prepared one while it converts: each must fit.
        const rznaErrorCode code = voice.oggv->decode(&work, limit);
        // Decoding stops where the room ends: how much more it needed is not known.
        if (code == rznaERR_MEMORY) *needed = 0;
        if (code != rznaOK) return code;
        if (work.get_channels() == 2 && work.get_bps() == 16 && work.get_sps() == k_prepared_sps &&
            work.get_buffer()) {
            // Already in the prepared form: the decoded buffer is taken as it is.
            const int head = work.get_head_samples(), body = work.get_body_samples(),
                      tail = work.get_tail_samples();
            take_samples(inst, work.take_buffer(), head, body, tail);
            return rznaOK;
        }
        return convert_to_prepared(work, inst, limit, needed);
    }
    default:
        return rznaOK;
    }
}

void rznaWoice::render_wave_sample(const rznaVoiceUnit* voice, rznaVoiceInstance* inst, int channels, int sps,
                                   int bits) const {
    (void)sps; // one cycle is body_samples frames at any rate
    if (!voice || !inst || !inst->samples) return;
    if ((channels != 1 && channels != 2) || (bits != 8 && bits != 16)) return;

    int level[2] = {64, 64};
    if (channels == 2) {
        if (voice->pan > 64)
            level[0] = 128 - voice->pan;
        else if (voice->pan < 64)
            level[1] = voice->pan;
    }
    rznaPulse_Oscillator osc(cb_read, cb_write, cb_seek, cb_pos);
    osc.ready(voice->wave_points, voice->wave_num, voice->volume, inst->body_samples, voice->wave_reso);
    const bool overtone = voice->wave_type == rznaWAVE_OVERTONE;

    inst->clipped = 0;
    const int sample_bytes = bits / 8;
    uint8_t* p = inst->samples;
    for (int i = 0; i < inst->body_samples; i++) {
        const double v = overtone ? osc.get_overtone(i) : osc.get_coordinate(i);
        for (int c = 0; c < channels; c++) {
            double s = static_cast<double>(level[c]) * v / 64.0;
            if (s > 1.0) {
                s = 1.0;
                inst->clipped = 1;
            } else if (s < -1.0) {
                s = -1.0;
                inst->clipped = 1;
            }
            if (bits == 16)
                st16(p, rzna_f2i(s * 32767.0));
            else
                *p = static_cast<uint8_t>(128 + rzna_f2i(s * 127.0));
            p += sample_bytes;
        }
    }
}

rznaErrorCode rznaWoice::tone_ready_envelope(int sps) {
    free_instance_envelopes();
    refusal = rznaPrepareRefusal{};
    int64_t held = get_prepared_bytes();
    for (int i = 0; i < voice_num; i++) {
        const int64_t limit = room_left(held, k_max_envelope_bytes);
        int64_t needed = -1;
        const rznaErrorCode code = prepare_voice_envelope(voices[i], &instances[i], sps, limit, &needed);
        if (code != rznaOK) {
            if (code == rznaERR_MEMORY && needed >= 0) refusal = {i, true, needed, limit};
            free_instance_envelopes();
            return code;
        }
        held += instances[i].envelope_len;
    }
    return rznaOK;
}

rznaErrorCode rznaWoice::prepare_voice_envelope(const rznaVoiceUnit& voice, rznaVoiceInstance* inst, int sps,
                                                int64_t limit, int64_t* needed) {
    inst->release_samples = 0;
    // Without a time base there is no table and no release (nothing to divide by).
    if (voice.envelope_fps <= 0) return rznaOK;
    const double fps = voice.envelope_fps;
    const int head = voice.envelope_head_num;
    const rznaPoint* pts = voice.envelope_points;

    if (head > 0 && pts) {
        int64_t sum = 0;
        for (int k = 0; k < head; k++)
            sum += pts[k].x;
        int64_t len = rzna_f2i64(static_cast<double>(sum) * sps / fps);
        if (len <= 0) len = 1;
        if (len > limit || len > INT32_MAX) {
            *needed = len;
            return rznaERR_MEMORY;
        }

        EnvelopeKey* keys = rzna_new_array<EnvelopeKey>(head);
        uint8_t* table = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(len), 1));
        if (!keys || !table) {
            rzna_delete_array(keys);
            std::free(table);
            return rznaERR_MEMORY;
        }
        int key_num = 0;
        int64_t position = 0;
        for (int k = 0; k < head; k++) {
            // A zero point inside the list is a placeholder the editor leaves; only the first
            // may be (0, 0).
            if (k > 0 && pts[k].x == 0 && pts[k].y == 0) continue;
            position = add_position(position, rzna_f2i64(static_cast<double>(pts[k].x) * sps / fps));
            keys[key_num++] = {position, pts[k].y};
        }

        // The key cursor only moves forward, so the fill is linear in the keys and the runs.
        int64_t d = 0, e = 0;
        int k = 0;
        for (int64_t m = 0; m < len;) {
            while (k < key_num && keys[k].position <= m) {
                e = keys[k].position;
                d = keys[k].level;
                k++;
            }
            if (k == key_num) {
                put_run(table, m, len, clamp_level(d));
                break;
            }
            const int64_t end = keys[k].position < len ? keys[k].position : len;
            fill_piece(table, m, end, e, d, keys[k]);
            m = end;
        }
        rzna_delete_array(keys);
        inst->envelope = table;
        inst->envelope_len = static_cast<int32_t>(len);
    }

    if (voice.envelope_tail_num > 0 && pts) {
        const int64_t at = static_cast<int64_t>(voice.envelope_head_num) + voice.envelope_body_num;
        if (at >= 0) {
            const int32_t r = rzna_f2i(static_cast<double>(pts[at].x) * sps / fps);
            // A negative release time (hand-made files) releases at once.
            inst->release_samples = r > 0 ? r : 0;
        }
    }
    return rznaOK;
}
