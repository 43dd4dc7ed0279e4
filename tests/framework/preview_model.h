// A reference model of the player's preview voices, written from the description of the
// mixing rather than from the player's code: the order queue, the voice pool, envelopes,
// mixing through the pan-time rings, advancing, and the clamp of the output. It walks every
// step literally, frame by frame, with no shortcut for silent voices.
//
// The mends it follows: a null woice is refused; a tone with no frames, or whose step × ratio
// is not a positive finite number, starts silent; such frequency orders and non-finite volumes
// are ignored; a release counts only with an envelope table; stop-all drops the new,
// frequency and stop orders queued before it (volume orders stay); forget silences the voices
// of a woice and drops its queued new orders. Levels far outside 0..128 are held within
// ±32768. A stop is never refused for want of a slot: it joins a stop queued for the same id,
// or takes away the id's queued new order and its frequency orders, or else runs after the
// orders of the queue. Orders taken away leave no gap: those asked later still run later.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/pulse_frequency.h"
#include "engine/woice.h"

namespace rztest {

// Orders wait in fixed slots of queue_ until mix() runs them all in slot order, then the stops in
// late_stops_; after that each output frame runs envelopes(), output() and advance() over every
// voice in that order. start() takes the first inactive voice, so a voice is reused once advance()
// finds none of its tones alive.
class PreviewModel {
  public:
    // FREE marks an empty slot; free_slot() returns the first FREE slot, so orders fill the queue
    // front to back and close_gaps() keeps them in that order.
    enum { FREE = 0, NEW = 1, FREQ = 2, STOP = 3, VOLUME = 4, STOP_ALL = 5 };

    PreviewModel(int voices, int orders, int channels, int sps, const rznaPulse_Frequency* table)
        : voices_(static_cast<size_t>(voices)), queue_(static_cast<size_t>(orders)), ch_(channels), sps_(sps),
          table_(table) {}

    // A value of -1 asks for the default that start() picks: pan 64, velocity 104, pan time 64.
    struct Request {
        const rznaWoice* woice = nullptr;
        bool loop = false;
        float freq = 1.0f;
        int pan = -1;
        int vel[2] = {-1, -1};
        int pan_time = -1;
    };

    int32_t order_new(const Request& r, float tempo) {
        if (!r.woice) return 0;
        Order* slot = free_slot();
        if (!slot) return 0;
        // counter_ starts at 1, so the first id is 2; on uint32 wrap the value 0 is skipped
        // because order_stop() refuses id 0. Ids above INT32_MAX come out negative after the cast.
        counter_ = counter_ + 1;
        if (counter_ == 0) counter_ = 1;
        *slot = Order();
        slot->type = NEW;
        slot->req = r;
        slot->id = static_cast<int32_t>(counter_);
        slot->tempo = tempo;
        return slot->id;
    }
    // The frequency is not checked here; run() ignores it when it is not a positive finite number.
    bool order_freq(int32_t id, float f) {
        Order* slot = free_slot();
        if (!slot) return false;
        *slot = Order();
        slot->type = FREQ;
        slot->id = id;
        slot->req.freq = f;
        return true;
    }
    bool order_stop(int32_t id, bool immediately) {
        if (id == 0) return false;
        Order* slot = free_slot();
        // The queue is full, so the stop is merged, cancels the id's unstarted new order, or is
        // held back, in that order of preference.
        if (!slot) {
            for (Order& o : queue_) {
                if (o.type == STOP && o.id == id) {
                    o.immediately = o.immediately || immediately;
                    return true;
                }
            }
            // Removing the NEW order also removes the id's FREQ orders, since those could only
            // target a voice that will now never start.
            bool unstarted = false;
            for (const Order& o : queue_)
                if (o.type == NEW && o.id == id) unstarted = true;
            if (unstarted) {
                for (Order& o : queue_)
                    if ((o.type == NEW || o.type == FREQ) && o.id == id) o = Order();
                close_gaps();
                return true;
            }
            // Held stops run in mix() after every queued order, so they still come after anything
            // asked earlier.
            Order late;
            late.type = STOP;
            late.id = id;
            late.immediately = immediately;
            late_stops_.push_back(late);
            return true;
        }
        *slot = Order();
        slot->type = STOP;
        slot->id = id;
        slot->immediately = immediately;
        return true;
    }
    // Non-finite volumes are refused here; finite ones are clamped to 0..1 only when run.
    bool order_volume(float v) {
        if (!std::isfinite(v)) return false;
        Order* slot = free_slot();
        if (!slot) return false;
        *slot = Order();
        slot->type = VOLUME;
        slot->volume = v;
        return true;
    }
    // Only a queue with no slots returns false. STOP_ALL goes in slot 0, so it runs before the
    // volume orders kept behind it.
    bool order_stop_all() {
        if (queue_.empty()) return false;
        std::vector<Order> kept;
        for (const Order& o : queue_)
            if (o.type == VOLUME) kept.push_back(o);
        for (Order& o : queue_)
            o = Order();
        queue_[0].type = STOP_ALL;
        late_stops_.clear();
        // The last volume orders are kept: the last one wins.
        const size_t drop = kept.size() >= queue_.size() ? kept.size() - (queue_.size() - 1) : 0;
        // Example: with 4 slots and 5 kept volumes, drop is 5 - 3 = 2, so kept[2..4] fill slots
        // 1..3; with 3 kept, drop is 0 and all of them fit.
        for (size_t i = drop; i < kept.size(); i++)
            queue_[i - drop + 1] = kept[i];
        return true;
    }
    // A null woice forgets every queued new order and clears every voice. Queued FREQ and STOP
    // orders remain, but they find no voice.
    void forget(const rznaWoice* w) {
        for (Order& o : queue_)
            if (o.type == NEW && (!w || o.req.woice == w)) o = Order();
        close_gaps();
        for (Voice& v : voices_)
            if (!w || v.woice == w) v = Voice();
    }
    void set_counter(uint32_t c) { counter_ = c; }

    // One stream buffer of 16-bit samples that already hold the song: orders first, then the
    // preview voices are added frame by frame.
    void mix(int16_t* samples, int count) {
        // Each slot is freed after it runs; FREE slots fall to the default case and do nothing.
        for (Order& o : queue_) {
            run(o);
            o = Order();
        }
        for (const Order& o : late_stops_)
            run(o);
        late_stops_.clear();
        int32_t mixed[2] = {0, 0};
        for (int k = 0; k < count; k++) {
            // Samples are interleaved, so the voices are mixed once per frame at channel 0, and
            // that frame's values serve each of its channels.
            const int c = k % ch_;
            if (c == 0) {
                envelopes();
                output(mixed);
                advance();
            }
            int32_t s = samples[k] + mixed[c];
            // The clamp is ±32766, one inside the ±0x7FFF that output() allows, and it applies to
            // the song sample plus the mix.
            if (s > 32766) s = 32766;
            if (s < -32766) s = -32766;
            samples[k] = static_cast<int16_t>(s);
        }
    }

    int active_count() const {
        int n = 0;
        for (const Voice& v : voices_)
            n += v.active ? 1 : 0;
        return n;
    }

  private:
    // pos is a fractional index into the source frames; life is 1 while the tone sounds and 0 once
    // it is silent.
    struct Tone {
        double pos = 0;
        float step = 0;
        int32_t env = 0, life = 0, since_release = 0, env_start = 0, env_pos = 0;
    };
    struct Data {
        int32_t body = 0, tail = 0;
        const uint8_t* frames = nullptr;
        const uint8_t* table = nullptr;
        int32_t table_len = 0, release = 0;
        bool has_table() const { return table && table_len > 0; }
        // A release length counts only when an envelope table exists, so a release without a table
        // leaves the tone unshaped.
        bool has_release() const { return release > 0 && has_table(); }
    };
    struct Voice {
        bool key_on = false, active = false, loop = false;
        int32_t id = 0;
        int32_t level[2] = {64, 64};
        int32_t delay[2] = {0, 0};
        // Each voice keeps 64 past sums per channel at the shared index ring_; the pan-time delay
        // reads an older entry.
        int32_t ring[2][64] = {};
        int32_t vel[2] = {0, 0};
        float freq = 0;
        int32_t release_frames = 0;
        int count = 0;
        Data d[2];
        Tone t[2];
        const rznaWoice* woice = nullptr;
        int tones() const { return count < 2 ? count : 2; }
    };
    struct Order {
        int type = FREE;
        Request req;
        int32_t id = 0;
        bool immediately = false;
        float volume = 0;
        float tempo = 0;
    };

    // Orders run in the order they were asked, whatever was taken away from among them.
    void close_gaps() {
        // The compaction is stable: the remaining orders keep their relative order and FREE slots
        // move to the end.
        std::vector<Order> rest;
        for (const Order& o : queue_)
            if (o.type != FREE) rest.push_back(o);
        for (size_t i = 0; i < queue_.size(); i++)
            queue_[i] = i < rest.size() ? rest[i] : Order();
    }
    Order* free_slot() {
        for (Order& o : queue_)
            if (o.type == FREE) return &o;
        return nullptr;
    }

    void run(const Order& o) {
        switch (o.type) {
        case NEW:
            start(o);
            break;
        case FREQ:
            for (Voice& v : voices_) {
                if (!v.active || v.id != o.id) continue;
                // Only the first active voice with the id is considered. The change is refused if
                // the ratio is bad or if any living tone's step × ratio would not be positive and
                // finite.
                bool ok = std::isfinite(o.req.freq) && o.req.freq > 0.0f;
                for (int i = 0; i < v.tones(); i++) {
                    const float f = v.t[i].step * o.req.freq;
                    if (v.t[i].life > 0 && !(std::isfinite(f) && f > 0.0f)) ok = false;
                }
                if (ok) v.freq = o.req.freq;
                break;
            }
            break;
        case STOP:
            // Every active voice with the id is stopped. A soft stop restarts the envelope from
            // its current level so the release ramps down from there.
            for (Voice& v : voices_) {
                if (!v.active || v.id != o.id) continue;
                v.key_on = false;
                if (o.immediately) {
                    v.active = false;
                    for (Tone& t : v.t)
                        t.life = 0;
                } else {
                    for (Tone& t : v.t) {
                        t.env_start = t.env;
                        t.env_pos = 0;
                    }
                }
            }
            break;
        case VOLUME:
            // Clamped to 0..1, for example 1.5 becomes 1.
            volume_ = o.volume < 0 ? 0.0f : (o.volume > 1 ? 1.0f : o.volume);
            break;
        case STOP_ALL:
            // Voices stay active until the next advance(), which finds no living tone and frees
            // them.
            for (Voice& v : voices_) {
                if (!v.active) continue;
                v.key_on = false;
                for (Tone& t : v.t)
                    t.life = 0;
            }
            break;
        default:
            break;
        }
    }

    void start(const Order& o) {
        Voice* v = nullptr;
        for (Voice& x : voices_) {
            if (!x.active) {
                v = &x;
                break;
            }
        }
        // With no inactive voice the new order is dropped, and its id matches nothing.
        if (!v) return;
        const rznaWoice* w = o.req.woice;
        v->woice = w;
        v->id = o.id;
        v->loop = o.req.loop;
        v->key_on = v->active = true;
        v->freq = o.req.freq;
        // 100 ms of output frames, for example 4410 at 44100.
        v->release_frames = sps_ * 100 / 1000;
        v->count = w->get_voice_num();
        // Clamps to -32768..32768, so extreme pans and velocities cannot overflow the later
        // products.
        auto held = [](int64_t x) {
            return static_cast<int32_t>(x < -32768 ? -32768 : (x > 32768 ? 32768 : x));
        };
        for (int i = 0; i < 2; i++)
            v->vel[i] = held(o.req.vel[i] == -1 ? 104 : o.req.vel[i]);
        v->level[0] = v->level[1] = 64;
        v->delay[0] = v->delay[1] = 0;
        if (ch_ == 2) {
            // Only the far side is lowered. Example: pan 32 gives level[1] = 32 and leaves
            // level[0] at 64; pan 96 gives level[0] = 32.
            const int p = o.req.pan == -1 ? 64 : o.req.pan;
            if (p < 64)
                v->level[1] = held(p);
            else
                v->level[0] = held(int64_t{128} - p);
            // Example: pan time 40 delays side 1 by 24; 100 delays side 0 by 36. The value is
            // capped at 63 to stay within the 64-entry ring.
            const int t = o.req.pan_time == -1 ? 64 : o.req.pan_time;
            int side, d;
            if (t < 64)
                side = 1, d = std::min(64 - t, 63);
            else
                side = 0, d = std::min(t - 64, 63);
            // The delay is scaled to the output rate: 24 at 22050 becomes 48, which the & 63 in
            // output() still indexes.
            v->delay[side] = static_cast<int32_t>(d * (44100.0 / sps_));
        }
        for (int i = 0; i < v->tones(); i++) {
            const rznaVoiceUnit* u = w->get_voice(i);
            const rznaVoiceInstance* in = w->get_instance(i);
            Tone& t = v->t[i];
            t = Tone();
            if (u->voice_flags & rznaVOICE_FLAG_BEAT_FIT)
                t.step = o.tempo * in->body_samples / (u->tuning * 2646000.0);
            else
                t.step = table_->get_relative(0x4500 - u->basic_key) * u->tuning;
            Data& d = v->d[i];
            d.body = in->body_samples;
            d.tail = in->tail_samples;
            d.frames = in->samples;
            d.table = in->envelope;
            d.table_len = in->envelope_len;
            d.release = in->release_samples;
            // Without a table, env stays at 128, which the /128 in output() treats as full level.
            t.env = t.env_start = d.has_table() ? 0 : 128;
            const float speed = t.step * v->freq;
            // A tone with no frames or a bad speed starts silent.
            t.life = (d.frames && d.body > 0 && std::isfinite(speed) && speed > 0.0f) ? 1 : 0;
        }
    }

    void envelopes() {
        for (Voice& v : voices_) {
            if (!v.active) continue;
            for (int i = 0; i < v.tones(); i++) {
                Tone& t = v.t[i];
                const Data& d = v.d[i];
                if (t.life <= 0 || !d.has_table()) continue;
                // While keyed on, the table is walked one entry per frame and its last value is
                // held.
                if (v.key_on) {
                    if (t.env_pos < d.table_len) t.env = d.table[t.env_pos++];
                } else {
                    // The release is a linear ramp to zero. Example: env_start 100, release 10,
                    // env_pos 5 gives 100 - 5·100/10 = 50.
                    if (t.env_pos < d.release) {
                        t.env = static_cast<int32_t>(t.env_start - static_cast<int64_t>(t.env_pos) *
                                                                       t.env_start / d.release);
                    } else {
                        t.life = 0;
                        t.env = 0;
                    }
                    t.env_pos++;
                }
            }
        }
    }

    static int32_t sample_at(const Data& d, double pos, int channel) {
        const int64_t frame = static_cast<int64_t>(pos);
        int16_t s;
        // Each frame is 4 bytes (two 16-bit channels), and memcpy reads them without an alignment
        // requirement.
        std::memcpy(&s, d.frames + frame * 4 + channel * 2, 2);
        return s;
    }

    void output(int32_t* out) {
        // Smoothing is 10 ms of frames, used as the fade length at the end of a looped release.
        const int smoothing = sps_ / 100;
        for (int c = 0; c < ch_; c++) {
            int64_t total = 0;
            for (Voice& v : voices_) {
                int64_t sum = 0;
                if (v.active) {
                    for (int i = 0; i < v.tones(); i++) {
                        const Tone& t = v.t[i];
                        const Data& d = v.d[i];
                        if (t.life <= 0) continue;
                        // Mono output averages the left and right frames.
                        int64_t s = ch_ == 1 ? (sample_at(d, t.pos, 0) + sample_at(d, t.pos, 1)) / 2
                                             : sample_at(d, t.pos, c);
                        // Example: velocity 104 and level 64 scale s by 104/128; level 32 halves
                        // it again.
                        s = s * v.vel[i] / 128 * v.level[c] / 64;
                        if (d.has_release())
                            s = s * t.env / 128;
                        else if (v.loop && t.since_release > v.release_frames - smoothing)
                            s = s * (v.release_frames - t.since_release) / smoothing;
                        sum += s;
                    }
                }
                // The sum is saturated to int32 before it is stored in this voice's ring.
                v.ring[c][ring_] =
                    sum > INT32_MAX ? INT32_MAX : (sum < INT32_MIN ? INT32_MIN : static_cast<int32_t>(sum));
                // Example: ring_ 2 and delay 5 read entry (2 - 5) & 63 = 61, the sum from five
                // frames earlier.
                total += v.ring[c][(ring_ - v.delay[c]) & 63];
            }
            int32_t o = static_cast<int32_t>(static_cast<float>(total) * volume_);
            if (o > 0x7FFF) o = 0x7FFF;
            if (o < -0x7FFF) o = -0x7FFF;
            out[c] = o;
        }
    }

    void advance() {
        for (Voice& v : voices_) {
            if (!v.active) continue;
            bool any = false;
            for (int i = 0; i < v.tones(); i++) {
                Tone& t = v.t[i];
                const Data& d = v.d[i];
                if (t.life < 0) continue;
                // Tones with life 0 still advance, since only a negative life is skipped.
                t.pos += static_cast<double>(t.step * v.freq) * (44100.0 / sps_);
                if (v.loop) {
                    // A looped tone wraps once; if the step still leaves it beyond the body, it
                    // restarts at 0.
                    if (t.pos >= d.body) {
                        t.pos -= d.body;
                        if (t.pos >= d.body) t.pos = 0;
                    }
                    // A looped tone counts release frames only when it has no tail and no release
                    // envelope, for example looping fade at 4410: since_release 4000 gives
                    // (4410-4000)/441 of full level.
                    if (d.tail == 0 && !d.has_release() && !v.key_on) t.since_release++;
                } else {
                    if (t.pos >= d.body) t.life = 0;
                    if (!v.key_on) t.since_release++;
                }
                // Once release_frames have passed since key off, the tone dies, whatever its
                // envelope.
                if (t.since_release >= v.release_frames) t.life = 0;
                if (t.life > 0) any = true;
            }
            if (!any) v.active = false;
        }
        // ring_ moves once per frame and is shared by every voice, so the delayed reads stay
        // aligned across voices.
        ring_ = (ring_ + 1) & 63;
    }

    std::vector<Voice> voices_;
    std::vector<Order> queue_;
    std::vector<Order> late_stops_;
    int ch_;
    int sps_;
    const rznaPulse_Frequency* table_;
    // This is the last id handed out; set_counter() lets tests place it near the wrap.
    uint32_t counter_ = 1;
    float volume_ = 1.0f;
    int ring_ = 0;
};

} // namespace rztest
