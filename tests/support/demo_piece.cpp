#include "demo_piece.h"

#include <cstring>
#include <memory>

#include "engine/delay.h"
#include "engine/evelist.h"
#include "engine/master.h"
#include "engine/pulse_noise.h"
#include "engine/service.h"
#include "engine/text.h"
#include "engine/unit.h"
#include "engine/woice.h"
#include "memstream.h"
#include "project_builder.h"

namespace rztest {

namespace {

constexpr int k_beat = 480;
constexpr int k_eighth = k_beat / 2;
constexpr int k_measure = 4 * k_beat;
constexpr int k_measures = 16;

enum Unit : int { u_lead, u_bass, u_kick, u_snare, u_hat, u_count };

// Keys count 1/256 semitone, and key 0x6000 is the A4 of the composer's keyboard: MIDI note n
// is key (n + 27) x 256. A voice sounds at its natural rate where the key lies 27 semitones
// above its basic key, so a basic key of n x 256 makes its natural rate sound as note n.
int32_t key(int midi) {
    return (midi + 27) * 0x100;
}
int32_t basic_key(int midi) {
    return midi * 0x100;
}
// A drawn or overtone cycle is 400 frames at 44100 Hz, 110.25 Hz: A2.
constexpr int k_wave_natural = 45;
// Drums are played at their natural rate as this note.
constexpr int k_drum_note = 69;

struct Note {
    int midi;    // 0: a rest
    int eighths; // length
};

// Eight measures of melody over Am F C G, twice.
const Note k_phrase[8][8] = {
    {{76, 2}, {72, 1}, {74, 1}, {76, 2}, {69, 2}},          {{77, 2}, {76, 1}, {74, 1}, {72, 4}},
    {{76, 2}, {79, 2}, {76, 1}, {74, 1}, {72, 2}},          {{74, 6}, {71, 2}},
    {{69, 1}, {72, 1}, {76, 1}, {81, 1}, {79, 2}, {76, 2}}, {{77, 2}, {81, 2}, {79, 1}, {77, 1}, {76, 2}},
    {{76, 2}, {74, 1}, {72, 1}, {74, 2}, {76, 2}},          {{74, 4}, {71, 2}, {67, 2}},
};
// The chord roots of the four measures, in the bass's octave.
const int k_roots[4] = {45, 41, 48, 43};

void add(rznaService& s, int clock, int unit, int kind, int32_t value) {
    s.evelist->add_event(clock, unit, kind, value);
}

void note(rznaService& s, int unit, int clock, int midi, int length, int velocity = -1) {
    add(s, clock, unit, rznaEVENTKIND_KEY, key(midi));
    if (velocity >= 0) add(s, clock, unit, rznaEVENTKIND_VELOCITY, velocity);
    add(s, clock, unit, rznaEVENTKIND_ON, length);
}

void melody_measure(rznaService& s, int measure, const Note* notes) {
    int clock = measure * k_measure;
    for (int i = 0; i < 8 && notes[i].eighths; ++i) {
        const int length = notes[i].eighths * k_eighth;
        if (notes[i].midi) note(s, u_lead, clock, notes[i].midi, length - 24);
        clock += length;
    }
}

bool add_woice(rznaService& s, int type, const std::vector<uint8_t>& bytes, const char* name) {
    MemStream st(bytes);
    if (s.woice_read(s.woice_num(), &st, type) != rznaOK) return false;
    rznaWoice* w = s.woice_get_writable(s.woice_num() - 1);
    w->set_name(name, static_cast<int>(std::strlen(name)));
    return true;
}

// Drums sound once per note: no loop.
bool add_drum(rznaService& s, int32_t samples, const std::vector<NoiseLayer>& layers, const char* name) {
    if (!add_woice(s, rznaWOICE_NOISE, noise_file(samples, layers), name)) return false;
    rznaVoiceUnit* v = s.woice_get_writable(s.woice_num() - 1)->get_voice_writable(0);
    v->basic_key = basic_key(k_drum_note);
    v->voice_flags = rznaVOICE_FLAG_SMOOTH;
    return true;
}

bool build(rznaService& s) {
    if (!s.clear()) return false;
    s.master->set_beat(4, 120.0f, k_beat);
    s.master->set_meas_num(k_measures);
    const char title[] = "rezona demo";
    s.text->set_name(title, static_cast<int>(std::strlen(title)));

    VoiceFileVoice lead;
    lead.basic_key = basic_key(k_wave_natural);
    lead.volume = 96;
    lead.voice_flags = rznaVOICE_FLAG_LOOP | rznaVOICE_FLAG_SMOOTH;
    lead.data_flags = rznaDATA_FLAG_WAVE | rznaDATA_FLAG_ENVELOPE;
    lead.wave_type = 1;
    lead.wave = {{1, 128}, {2, 48}, {3, 64}, {4, 16}, {5, 24}};
    lead.envelope_fps = 1000;
    lead.envelope_head = {{0, 0}, {12, 128}, {250, 88}};
    lead.tail = {180, 0};
    if (!add_woice(s, rznaWOICE_VOICE, voice_file({lead}), "lead")) return false;

    VoiceFileVoice bass;
    bass.basic_key = basic_key(k_wave_natural);
    bass.volume = 120;
    bass.voice_flags = rznaVOICE_FLAG_LOOP | rznaVOICE_FLAG_SMOOTH;
    bass.data_flags = rznaDATA_FLAG_WAVE | rznaDATA_FLAG_ENVELOPE;
    bass.wave_type = 0;
    bass.wave_reso = 64;
    bass.wave = {{0, 0}, {8, 110}, {24, 60}, {32, 0}, {40, -100}, {56, -70}};
    bass.envelope_fps = 1000;
    bass.envelope_head = {{0, 0}, {6, 128}, {180, 96}};
    bass.tail = {90, 0};
    if (!add_woice(s, rznaWOICE_VOICE, voice_file({bass}), "bass")) return false;

    // The kick's sine starts at its crest (a quarter cycle in): started at 0, each hit's first
    // half-cycle would go uncancelled by its decaying successors and the song would lean
    // positive.
    NoiseLayer kick;
    kick.envelope = {{0, 100}, {40, 70}, {180, 0}};
    kick.main = {rznaNOISE_SINE, 0, 550, 1000, 250};
    kick.freq = {rznaNOISE_SAW, 1, 40, 300, 0};
    if (!add_drum(s, 11025, {kick}, "kick")) return false;
    NoiseLayer snare_noise, snare_body;
    snare_noise.envelope = {{0, 90}, {25, 45}, {140, 0}};
    snare_noise.main = {rznaNOISE_RANDOM, 0, 50000, 700, 0};
    snare_body.envelope = {{0, 100}, {20, 40}, {90, 0}};
    snare_body.main = {rznaNOISE_SINE, 0, 1900, 600, 0};
    if (!add_drum(s, 8820, {snare_noise, snare_body}, "snare")) return false;
    NoiseLayer hat;
    hat.envelope = {{0, 70}, {12, 25}, {60, 0}};
    hat.pan = 20;
    hat.main = {rznaNOISE_RANDOM2, 0, 90000, 450, 0};
    if (!add_drum(s, 4410, {hat}, "hat")) return false;

    // A dotted-eighth echo on the melody's group alone.
    if (!s.delay_add(rznaDELAYUNIT_BEAT, 1.5f, 28.0f, 1)) return false;

    static const char* const names[u_count] = {"melody", "bass", "kick", "snare", "hat"};
    static const int woices[u_count] = {0, 1, 2, 3, 4};
    static const int pans[u_count] = {56, 64, 64, 70, 84};
    static const int volumes[u_count] = {52, 60, 72, 44, 30};
    for (int u = 0; u < u_count; ++u) {
        if (!s.unit_add()) return false;
        s.unit_get_writable(u)->set_name(names[u], static_cast<int>(std::strlen(names[u])));
        add(s, 0, u, rznaEVENTKIND_VOICE_NO, woices[u]);
        add(s, 0, u, rznaEVENTKIND_GROUP_NO, u == u_lead ? 1 : 0);
        add(s, 0, u, rznaEVENTKIND_PAN_VOLUME, pans[u]);
        add(s, 0, u, rznaEVENTKIND_VOLUME, volumes[u]);
    }

    // Melody: the phrase from measure 2, then its first half again and a long close.
    for (int m = 0; m < 8; ++m)
        melody_measure(s, 2 + m, k_phrase[m]);
    for (int m = 0; m < 5; ++m)
        melody_measure(s, 10 + m, k_phrase[m]);
    note(s, u_lead, 15 * k_measure, 69, k_measure - 24);

    for (int m = 0; m < k_measures; ++m) {
        const int at = m * k_measure;
        const int root = k_roots[m % 4];
        const bool last = m == k_measures - 1;
        // Bass: root, root, octave, fifth; the last measure holds the tonic.
        if (last) {
            note(s, u_bass, at, 45, k_measure - 48);
        } else {
            const int line[4] = {root, root, root + 12, root + 7};
            for (int b = 0; b < 4; ++b)
                note(s, u_bass, at + b * k_beat, line[b], k_beat - 60, b == 0 ? 116 : 96);
        }
        // Drums: kick on one and three (and the and of three every other measure), snare on
        // two and four, hats on every eighth, accented on the beat.
        note(s, u_kick, at, k_drum_note, k_beat);
        if (last) continue;
        note(s, u_kick, at + 2 * k_beat, k_drum_note, k_beat);
        if (m % 2 == 1) note(s, u_kick, at + 2 * k_beat + k_eighth, k_drum_note, k_eighth);
        note(s, u_snare, at + k_beat, k_drum_note, k_beat);
        note(s, u_snare, at + 3 * k_beat, k_drum_note, k_beat);
        for (int e = 0; e < 8; ++e)
            note(s, u_hat, at + e * k_eighth, k_drum_note, k_eighth, e % 2 == 0 ? 112 : 72);
    }
    return true;
}

} // namespace

std::vector<uint8_t> demo_piece() {
    auto s = std::make_unique<rznaService>(RZ_MEM_CALLBACKS);
    if (s->init_for_edit(500000) != rznaOK || !build(*s)) return {};
    MemStream out;
    if (s->write_project(&out, false, 1) != rznaOK) return {};
    return out.bytes;
}

} // namespace rztest
