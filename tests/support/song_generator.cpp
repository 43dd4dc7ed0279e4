/*
 * Builds test material: flat and ramped sample runs, 16-bit and 8-bit PCM WAV files, PCM woices
 * written straight into a service, and whole songs drawn from a seed. generate_song makes a fresh
 * service and calls generate_song_into, which clears it, seeds SongRng from the options and then
 * sets the master beat, tempo, measures and loop points, the woices, the effects, and finally the
 * units with their events. The helpers in the anonymous namespace each draw from the same SongRng
 * in a fixed statement order, so every draw shifts all later ones. Changing the number or order of
 * draws changes every song pinned to a seed.
 */
#include "song_generator.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "bytes.h"
#include "engine/bytes_le.h"
#include "engine/delay.h"
#include "engine/evelist.h"
#include "engine/master.h"
#include "engine/numeric.h"
#include "engine/overdrive.h"
#include "engine/pulse_pcm.h"
#include "engine/service.h"
#include "engine/text.h"
#include "engine/unit.h"
#include "engine/woice.h"
#include "memstream.h"
#include "ogg_encoder.h"
#include "project_builder.h"

namespace rztest {

// One value per entry, so the vector is one channel of frames samples, every one equal to level.
std::vector<int16_t> constant_frames(int frames, int16_t level) {
    return std::vector<int16_t>(static_cast<size_t>(frames), level);
}

std::vector<int16_t> ramp_frames(int frames, int from, int to) {
    std::vector<int16_t> v(static_cast<size_t>(frames));
    for (int i = 0; i < frames; i++) {
        // The step divides by frames-1, so the first sample is from and the last is exactly to.
        // For frames 5, from 0, to 100 the samples are 0, 25, 50, 75, 100. A single frame gives
        // just from, and the 64-bit product keeps (to-from)*i from overflowing.
        const int64_t level = from + (static_cast<int64_t>(to) - from) * i / (frames > 1 ? frames - 1 : 1);
        v[static_cast<size_t>(i)] = static_cast<int16_t>(level);
    }
    return v;
}

// A canonical 44-byte-header PCM WAV: the RIFF size 36+data counts "WAVE", the 24-byte fmt chunk
// and the 8-byte data header. Two stereo frames make 4 samples, so data is 8 and the RIFF size is
// 44.
std::vector<uint8_t> wav_file(const std::vector<int16_t>& interleaved, int channels, int sps) {
    const uint32_t data = static_cast<uint32_t>(interleaved.size() * 2);
    Bytes b;
    b.tag("RIFF").u32(36 + data).tag("WAVE");
    b.tag("fmt ").u32(16).u16(1).u16(static_cast<uint32_t>(channels)).u32(static_cast<uint32_t>(sps));
    // Byte rate is sps*channels*2 and block align is channels*2, for 2-byte samples.
    b.u32(static_cast<uint32_t>(sps * channels * 2)).u16(static_cast<uint32_t>(channels * 2)).u16(16);
    b.tag("data").u32(data);
    for (int16_t s : interleaved)
        b.i16(s);
    return b.b;
}

// Writes the 8-bit variant, whose samples are stored unsigned with 128 added, so -128 becomes 0, 0
// becomes 128 and 127 becomes 255.
std::vector<uint8_t> wav_file8(const std::vector<int8_t>& interleaved, int channels, int sps) {
    const uint32_t data = static_cast<uint32_t>(interleaved.size());
    Bytes b;
    // An odd data size gets one pad byte, counted in the RIFF size but not in the data chunk size.
    // Three samples give data 3 and a RIFF size of 40.
    b.tag("RIFF").u32(36 + data + (data & 1)).tag("WAVE");
    b.tag("fmt ").u32(16).u16(1).u16(static_cast<uint32_t>(channels)).u32(static_cast<uint32_t>(sps));
    b.u32(static_cast<uint32_t>(sps * channels)).u16(static_cast<uint32_t>(channels)).u16(8);
    b.tag("data").u32(data);
    for (int8_t v : interleaved)
        b.u8(static_cast<uint8_t>(v + 128));
    if (data & 1) b.u8(0);
    return b.b;
}

// Reading a one-frame silent stereo WAV makes the service create a PCM woice at the next free
// index. Its voices are then reallocated to voices.size() and each one is overwritten from the
// PcmVoice fields.
bool add_pcm_woice(rznaService& s, const std::vector<PcmVoice>& voices) {
    if (voices.empty()) return false;
    const int index = s.woice_num();
    MemStream st(wav_file({0, 0}, 2, 44100));
    if (s.woice_read(index, &st, rznaWOICE_PCM) != rznaOK) return false;
    rznaWoice* w = s.woice_get_writable(index);
    // An empty list was already refused, so allocate always asks for at least one voice.
    if (!w->allocate(static_cast<int>(voices.size()))) return false;
    for (size_t i = 0; i < voices.size(); i++) {
        const PcmVoice& pv = voices[i];
        rznaVoiceUnit* v = w->get_voice_writable(static_cast<int>(i));
        v->wave_type = rznaWAVE_PCM;
        v->voice_flags = pv.flags;
        v->basic_key = pv.basic_key;
        v->tuning = pv.tuning;
        const int frames = static_cast<int>(pv.left.size());
        // Every voice is stored as stereo 44100 Hz 16-bit, 4 bytes per frame, whatever the source.
        if (v->pcm->create(2, 44100, 16, frames) != rznaOK) return false;
        uint8_t* b = v->pcm->get_buffer_writable();
        for (int f = 0; f < frames; f++) {
            const int16_t l = pv.left[static_cast<size_t>(f)];
            // A voice with no right channel gets the left one copied into it.
            const int16_t r = pv.right.empty() ? l : pv.right[static_cast<size_t>(f)];
            put_le16(b + f * 4, static_cast<uint16_t>(l));
            put_le16(b + f * 4 + 2, static_cast<uint16_t>(r));
        }
        const int head = static_cast<int>(pv.envelope.size());
        // The head points come from pv.envelope, plus one release point (release_x, 0) when
        // release_x is not negative. Two points and release_x 100 give 3 points, head 2 and tail
        // 1. With neither, no envelope or flag is set.
        const int tail = pv.release_x >= 0 ? 1 : 0;
        if (head + tail > 0) {
            v->envelope_points = rzna_new_array<rznaPoint>(head + tail);
            if (!v->envelope_points) return false;
            for (int k = 0; k < head; k++)
                v->envelope_points[k] = {pv.envelope[static_cast<size_t>(k)].first,
                                         pv.envelope[static_cast<size_t>(k)].second};
            if (tail) v->envelope_points[head] = {pv.release_x, 0};
            v->envelope_fps = pv.envelope_fps;
            v->envelope_head_num = head;
            v->envelope_tail_num = tail;
            v->data_flags |= rznaDATA_FLAG_ENVELOPE;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Generated songs

namespace {

// Clocks per beat. It is passed to set_beat and is the unit every note length and song length here
// is measured in.
constexpr int k_clocks = 480;

// A PCM sound from integer shapes and the generator's noise: square, saw, triangle or noise,
// with a decay, at one of the four rates, mono or stereo, 8 or 16 bits.
std::vector<uint8_t> generated_wav(SongRng& r, int* frames_out) {
    static const int rates[4] = {11025, 22050, 44100, 48000};
    const int sps = rates[r.range(0, 3)];
    const int channels = r.range(1, 2);
    // Three length bands, picked by two chance draws: 3..40 frames, 64..600 frames, or 2000..12000
    // frames.
    const int frames =
        r.chance(15) ? r.range(3, 40) : (r.chance(50) ? r.range(64, 600) : r.range(2000, 12000));
    const int period = r.range(20, 200);
    const int shape = r.range(0, 3);
    const int amp = r.range(4000, 30000);
    std::vector<int16_t> pcm;
    pcm.reserve(static_cast<size_t>(frames * channels));
    for (int f = 0; f < frames; f++) {
        const int phase = f % period;
        int v;
        // Shape 0 is square, 1 is saw, 2 is triangle and 3 is noise. For the triangle with period
        // 100 and amp 1000, phases 0, 25, 50 and 75 give -1000, 0, 1000 and 0.
        switch (shape) {
        case 0:
            v = phase < period / 2 ? amp : -amp;
            break;
        case 1:
            v = -amp + 2 * amp * phase / period;
            break;
        case 2:
            v = phase < period / 2 ? -amp + 4 * amp * phase / period : 3 * amp - 4 * amp * phase / period;
            break;
        default:
            v = r.range(-amp, amp);
            break;
        }
        // Only the long band decays, linearly by (frames-f)/frames, so halfway through a sound the
        // level is halved.
        if (frames > 1000) v = static_cast<int>(static_cast<int64_t>(v) * (frames - f) / frames);
        // The second channel is half the level plus a small drawn offset, saturated to 16 bits.
        // Stereo sounds therefore use one extra draw per frame, and the channel count changes
        // every later draw.
        for (int c = 0; c < channels; c++)
            pcm.push_back(rzna_sat16(c ? v / 2 + r.range(-64, 64) : v));
    }
    *frames_out = frames;
    return wav_file(pcm, channels, sps);
}

VoiceFileVoice generated_voice(SongRng& r, bool enveloped) {
    VoiceFileVoice v;
    // Sets the basic key 0x4500 plus or minus up to 6 steps of 0x100.
    v.basic_key = 0x4500 + r.range(-6, 6) * 0x100;
    v.volume = r.range(48, 128);
    v.pan = r.range(16, 112);
    v.tuning = r.chance(20) ? 0.5f + r.unit() : 1.0f;
    v.voice_flags = rznaVOICE_FLAG_LOOP | (r.chance(70) ? uint32_t{rznaVOICE_FLAG_SMOOTH} : 0u);
    v.data_flags = rznaDATA_FLAG_WAVE | (enveloped ? uint32_t{rznaDATA_FLAG_ENVELOPE} : 0u);
    // Wave type 0 places n points evenly across wave_reso (reso 100 and n 4 give x = 0, 25, 50,
    // 75). Type 1 instead lists the odd harmonics 1, 3, 5 and so on, with drawn amplitudes.
    if (r.chance(50)) {
        v.wave_type = 0;
        v.wave_reso = r.range(16, 256);
        const int n = r.range(2, 8);
        for (int i = 0; i < n; i++)
            v.wave.push_back({v.wave_reso * i / n, r.range(-128, 127)});
    } else {
        v.wave_type = 1;
        const int n = r.range(1, 6);
        for (int i = 0; i < n; i++)
            v.wave.push_back({i * 2 + 1, r.range(8, 128)});
    }
    if (enveloped) {
        v.envelope_fps = 1000;
        // Makes the envelope rise from 0 to 128 by x 1..30, then move to a level of 40..110. The
        // tail is a release of 10..300 or 0.
        v.envelope_head = {{0, 0}, {r.range(1, 30), 128}, {r.range(10, 200), r.range(40, 110)}};
        v.has_tail = true;
        v.tail = {r.range(0, 1) ? r.range(10, 300) : 0, 0};
    } else {
        v.envelope_fps = 0;
        v.has_tail = false;
    }
    return v;
}

// Builds one or two layers, each with a three-point envelope that ends at 0, a pan, main settings,
// and freq and volume settings that are each added only on a chance(50) draw.
std::vector<uint8_t> generated_noise(SongRng& r) {
    std::vector<NoiseLayer> layers;
    const int n = r.range(1, 2);
    for (int i = 0; i < n; i++) {
        NoiseLayer l;
        l.envelope = {{0, r.range(50, 100)}, {r.range(10, 200), r.range(20, 100)}, {r.range(50, 300), 0}};
        l.pan = r.range(-50, 50);
        l.main = {r.range(1, 16), r.range(0, 1), r.range(1000, 20000), r.range(200, 1000), r.range(0, 500)};
        if (r.chance(50)) l.freq = {r.range(1, 16), 0, r.range(5, 200), r.range(50, 500), 0};
        if (r.chance(50)) l.volume = {r.range(1, 16), 1, r.range(5, 100), r.range(100, 800), 0};
        layers.push_back(l);
    }
    return noise_file(r.range(2000, 12000), layers);
}

std::vector<uint8_t> generated_ogg(SongRng& r) {
    const int rate = r.chance(50) ? 22050 : 44100;
    const int channels = r.range(1, 2);
    // Plays one eighth to one half of a second at the drawn rate, on a base of 110 to 660 Hz in
    // steps of 110.
    const int frames = r.range(rate / 8, rate / 2);
    // Last argument first, as in add_effects.
    const int encoder_seed = r.range(1, 1000);
    const double base_hz = 110.0 * r.range(1, 6);
    return ogg_encode(ogg_tones(frames, channels, rate, base_hz, 0.05), channels, rate, 0.1f, encoder_seed);
}

// Appends at index woice_num(); false on any read status but rznaOK.
bool add_woice(rznaService& s, int type, const std::vector<uint8_t>& bytes) {
    MemStream st(bytes);
    return s.woice_read(s.woice_num(), &st, type) == rznaOK;
}

void set_voice_fields(rznaService& s, SongRng& r, bool beat_fit_allowed) {
    // Acts on voice 0 of the last woice added, so this must follow a successful add_woice.
    rznaVoiceUnit* v = s.woice_get_writable(s.woice_num() - 1)->get_voice_writable(0);
    v->basic_key = 0x4500 + r.range(-8, 8) * 0x80;
    v->tuning = r.chance(25) ? 0.75f + r.unit() : 1.0f;
    uint32_t flags = 0;
    if (r.chance(60)) flags |= rznaVOICE_FLAG_LOOP;
    if (r.chance(60)) flags |= rznaVOICE_FLAG_SMOOTH;
    // Beat-fit is only offered when the caller allows it, which here is the PCM woices only.
    if (beat_fit_allowed && r.chance(15)) flags |= rznaVOICE_FLAG_BEAT_FIT;
    v->voice_flags = flags;
}

// The draws are named one by one, last argument first: the order the songs were pinned with.
// Draws inside one call's arguments would come in whatever order the compiler evaluates them,
// and the same seed would make another song under another compiler.
void add_effects(rznaService& s, SongRng& r, const SongOptions& o) {
    for (int i = 0; i < o.delays; i++) {
        const int group = r.range(0, 6);
        // Named in reverse of delay_add's argument order: group, rate, freq, then time_unit.
        const float rate = static_cast<float>(r.range(10, 60));
        const float freq = static_cast<float>(r.range(1, 8));
        const int time_unit = r.range(0, 2);
        s.delay_add(time_unit, freq, rate, group);
    }
    for (int i = 0; i < o.overdrives; i++) {
        const int group = r.range(0, 6);
        // Amp runs 0.5..3.0 and cut 50.0..99.9, in tenths.
        const float amp = static_cast<float>(r.range(5, 30)) / 10.0f;
        const float cut = static_cast<float>(r.range(500, 999)) / 10.0f;
        s.overdrive_add(cut, amp, group);
    }
}

// Appends one integer event to the service's event list.
void add(rznaService& s, int clock, int unit, int kind, int32_t value) {
    s.evelist->add_event(clock, unit, kind, value);
}

// One looped 512-frame 8-bit woice per unit, a note of one beat on every beat.
bool looped_pcm_song(rznaService& s, SongRng& r, const SongOptions& o, int beat_num) {
    constexpr int k_frames = 512;
    for (int u = 0; u < o.units; u++) {
        // Each period is 512, 256, down to 16 frames, all dividing 512, so a loop of the 512-frame
        // sound always holds whole periods.
        const int period = 512 >> r.range(0, 5);
        const int shape = r.range(0, 3);
        const int amp = r.range(40, 127);
        std::vector<int8_t> pcm(k_frames);
        for (int f = 0; f < k_frames; f++) {
            const int phase = f % period;
            int v;
            if (shape == 0)
                v = phase < period / 2 ? amp : -amp;
            else if (shape == 1)
                v = -amp + 2 * amp * phase / period;
            else if (shape == 2)
                v = phase < period / 2 ? -amp + 4 * amp * phase / period : 3 * amp - 4 * amp * phase / period;
            else
                v = r.range(-amp, amp);
            pcm[static_cast<size_t>(f)] = static_cast<int8_t>(v);
        }
        if (!add_woice(s, rznaWOICE_PCM, wav_file8(pcm, 1, 44100))) return false;
        rznaVoiceUnit* v = s.woice_get_writable(s.woice_num() - 1)->get_voice_writable(0);
        v->basic_key = 0x4500 + r.range(-8, 8) * 0x80;
        v->voice_flags = rznaVOICE_FLAG_LOOP | (r.chance(50) ? uint32_t{rznaVOICE_FLAG_SMOOTH} : 0u);
    }
    add_effects(s, r, o);
    const int song_clocks = o.measures * beat_num * k_clocks;
    for (int u = 0; u < o.units; u++) {
        if (!s.unit_add()) return false;
        // The service was cleared before this, so woice u is the one added for unit u in the first
        // loop.
        add(s, 0, u, rznaEVENTKIND_VOICE_NO, u);
        add(s, 0, u, rznaEVENTKIND_GROUP_NO, r.range(0, 6));
        add(s, 0, u, rznaEVENTKIND_VOLUME, r.range(40, 128));
        add(s, 0, u, rznaEVENTKIND_PAN_VOLUME, r.range(0, 128));
        // Adds one note per beat, each one beat long: 4 measures of 4 beats give 16 notes per
        // unit.
        for (int clock = 0; clock < song_clocks; clock += k_clocks) {
            add(s, clock, u, rznaEVENTKIND_KEY, 0x6000 + r.range(-24, 12) * 0x100);
            add(s, clock, u, rznaEVENTKIND_VELOCITY, r.range(30, 128));
            add(s, clock, u, rznaEVENTKIND_ON, k_clocks);
        }
    }
    return true;
}

} // namespace

bool generate_song_into(rznaService& s, const SongOptions& o) {
    if (!s.clear()) return false;
    // Mixes the seed by a multiply-add before seeding, so neighbouring seeds start far apart.
    SongRng r(o.seed * 0x2545F4914F6CDD1Dull + 12345);
    static const float tempos[6] = {120.0f, 90.0f, 135.5f, 150.0f, 100.0f, 171.25f};
    // The beats and tempo are drawn even when the options override them, so an override never
    // shifts the draws that follow.
    const int drawn_beats = r.range(3, 4);
    const float drawn_tempo = tempos[r.range(0, 5)];
    const int beat_num = o.beat_num > 0 ? o.beat_num : (o.dense ? 4 : drawn_beats);
    const float tempo = o.tempo > 0.0f ? o.tempo : drawn_tempo;
    s.master->set_beat(beat_num, tempo, k_clocks);
    s.master->set_meas_num(o.measures);
    if (o.loop_points && o.measures > 1) {
        // The repeat measure falls in 0..measures-1. A last measure, when drawn, lies above the
        // repeat measure and at most at the measure count.
        s.master->set_repeat_meas(r.range(0, o.measures - 1));
        if (r.chance(30)) s.master->set_last_meas(r.range(s.master->get_repeat_meas() + 1, o.measures));
    }
    s.text->set_name(o.name.c_str(), static_cast<int>(o.name.size()));
    if (o.looped_pcm) return looped_pcm_song(s, r, o, beat_num);

    // Woices: at least one of every kind asked for.
    std::vector<int> kinds;
    // Dense songs get exactly three voice woices. Otherwise there is one woice per kind asked for,
    // plus up to three copies of those kinds, and none when no kind is asked for.
    if (o.dense) {
        kinds = {rznaWOICE_VOICE, rznaWOICE_VOICE, rznaWOICE_VOICE};
    } else {
        if (o.pcm) kinds.push_back(rznaWOICE_PCM);
        if (o.voice) kinds.push_back(rznaWOICE_VOICE);
        if (o.noise) kinds.push_back(rznaWOICE_NOISE);
        if (o.ogg) kinds.push_back(rznaWOICE_OGGV);
        const size_t base = kinds.size();
        const int extra = r.range(0, 3);
        for (int i = 0; i < extra && base; i++)
            kinds.push_back(kinds[static_cast<size_t>(r.range(0, static_cast<int>(base) - 1))]);
    }
    for (int kind : kinds) {
        switch (kind) {
        case rznaWOICE_PCM: {
            int frames = 0;
            if (!add_woice(s, rznaWOICE_PCM, generated_wav(r, &frames))) return false;
            set_voice_fields(s, r, true);
            break;
        }
        case rznaWOICE_VOICE: {
            // The second voice is added when the song is dense or a chance draw allows it.
            std::vector<VoiceFileVoice> voices = {generated_voice(r, o.dense || r.chance(70))};
            if (o.dense || r.chance(70)) voices.push_back(generated_voice(r, r.chance(50)));
            if (!add_woice(s, rznaWOICE_VOICE, voice_file(voices))) return false;
            break;
        }
        case rznaWOICE_NOISE:
            if (!add_woice(s, rznaWOICE_NOISE, generated_noise(r))) return false;
            set_voice_fields(s, r, false);
            break;
        case rznaWOICE_OGGV:
            if (!add_woice(s, rznaWOICE_OGGV, generated_ogg(r))) return false;
            set_voice_fields(s, r, false);
            break;
        }
        // Names each woice "woice N" after its index.
        char name[32];
        std::snprintf(name, sizeof(name), "woice %d", s.woice_num() - 1);
        s.woice_get_writable(s.woice_num() - 1)->set_name(name, static_cast<int>(std::strlen(name)));
    }
    // The count may be zero, and then no unit gets a voice event.
    const int woices = s.woice_num();

    add_effects(s, r, o);

    const int song_clocks = o.measures * beat_num * k_clocks;
    // Adds the units in order, so unit u is at index u, which the events below rely on.
    for (int u = 0; u < o.units; u++) {
        if (!s.unit_add()) return false;
        char name[32];
        std::snprintf(name, sizeof(name), "unit %d", u);
        s.unit_get_writable(u)->set_name(name, static_cast<int>(std::strlen(name)));
        if (woices) add(s, 0, u, rznaEVENTKIND_VOICE_NO, o.dense ? u % woices : r.range(0, woices - 1));
        add(s, 0, u, rznaEVENTKIND_GROUP_NO, r.range(0, 6));
        if (r.chance(50)) add(s, 0, u, rznaEVENTKIND_VELOCITY, r.range(40, 128));
        if (r.chance(50)) add(s, 0, u, rznaEVENTKIND_VOLUME, r.range(40, 128));
        if (r.chance(50)) add(s, 0, u, rznaEVENTKIND_PAN_VOLUME, r.range(0, 128));
        if (o.events_all_kinds && r.chance(40)) add(s, 0, u, rznaEVENTKIND_PAN_TIME, r.range(0, 128));

        // Notes on the grid, a few running past the end of the song.
        int clock = o.dense ? 0 : r.range(0, 3) * o.grid;
        // The start clock is 0 for dense songs, else 0..3 grid steps. Non-dense notes may start up
        // to a grid step past the song's end, and any note's length may carry it further.
        while (clock < song_clocks + (o.dense ? 0 : o.grid)) {
            // One draw per statement (see add_effects).
            int length = o.grid * r.range(1, o.dense ? 4 : 8);
            if (!o.dense && r.chance(20)) length -= o.grid / 2;
            // Draws a key counted in semitone steps of 0x100 from 0x6000: a draw of -24 gives
            // 0x4800. Sometimes a fine offset of up to 255 is added.
            int key = 0x6000 + r.range(-24, 12) * 0x100;
            if (r.chance(10)) key += r.range(0, 255);
            add(s, clock, u, rznaEVENTKIND_KEY, key);
            if (r.chance(30)) add(s, clock, u, rznaEVENTKIND_VELOCITY, r.range(30, 128));
            if (o.events_all_kinds) {
                if (r.chance(10))
                    add(s, clock, u, rznaEVENTKIND_PORTAMENT, r.chance(50) ? 0 : r.range(10, 480));
                if (r.chance(5)) add(s, clock, u, rznaEVENTKIND_PAN_TIME, r.range(0, 128));
                if (r.chance(5)) add(s, clock, u, rznaEVENTKIND_VOLUME, r.range(20, 128));
                if (r.chance(5)) add(s, clock, u, rznaEVENTKIND_PAN_VOLUME, r.range(0, 128));
                if (r.chance(4))
                    s.evelist->add_event_float(clock, u, rznaEVENTKIND_TUNING,
                                               r.chance(50) ? 1.0f : 0.5f + r.unit());
                if (r.chance(3)) add(s, clock, u, rznaEVENTKIND_GROUP_NO, r.range(0, 6));
                if (woices && !o.dense && r.chance(4))
                    add(s, clock, u, rznaEVENTKIND_VOICE_NO, r.range(0, woices - 1));
            }
            add(s, clock, u, rznaEVENTKIND_ON, length);
            // Dense notes follow back to back; others leave a gap of 0..2 grid steps.
            clock += o.dense ? length : length + o.grid * r.range(0, 2);
        }
    }
    return true;
}

// Returns the project as bytes from a fresh service, or an empty vector when init, generation or
// writing fails.
std::vector<uint8_t> generate_song(const SongOptions& options) {
    auto s = std::make_unique<rznaService>(RZ_MEM_CALLBACKS);
    if (s->init_for_edit(500000) != rznaOK || !generate_song_into(*s, options)) return {};
    MemStream out;
    if (s->write_project(&out, false, 1) != rznaOK) return {};
    return out.bytes;
}

} // namespace rztest
