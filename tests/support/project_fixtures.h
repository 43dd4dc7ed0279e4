// Songs built with ProjectBuilder for tests, sweeps and fuzz seeds: the empty project, a rich
// current-generation project (texts, effects, every event kind, all four woice types), and
// projects of generations 1, 3 and 4 with the event chains a reader must make of them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "project_builder.h"

namespace rztest {

// The empty song as the current generation stores it (91 bytes as a project).
std::vector<uint8_t> empty_project(bool tune = false);

// The events of the rich project in chain order, at project resolution.
const std::vector<SongEvent>& rich_events();

// The rich song: name, comment, 2 delays, 2 overdrives (one with cut 99.9f), four woices (PCM,
// voice, noise, Ogg Vorbis encoded here), three units with names, every event kind. Written in
// the canonical order and form, so the engine writes it back byte for byte; the tune form is the
// same song as a tune (clocks at a tenth, no name chunks for units and woices).
std::vector<uint8_t> rich_project(bool tune = false);

// An old-generation project and the chain and song a reader must make of it.
struct OldFixture {
    std::vector<uint8_t> bytes;
    std::vector<SongEvent> chain;
    std::string name;
    int beat_num, beat_clock, meas_num, repeat_meas, last_meas;
    float tempo;
    int units, woices;
    std::vector<std::string> woice_names; // up to the first zero byte
};

// Generation 1: a song chunk, two unit chunks, two first-generation PCM chunks and event chunks
// whose note deltas count from the end of the previous note.
OldFixture x1x_project();
// Generation 3: an old master, two old unit chunks, a PCM woice with basic key 0x4600 and a
// voice woice whose chunk holds tuning 0.5. With unit0_keys unit 0 has key events, which the
// key fix raises by 0x100; without, it gains one at clock 0.
OldFixture x3x_project(bool unit0_keys);
// Generation 4: an old master and old event chunks, named units; nothing is fixed.
OldFixture x4x_project();

// A generated generation-4 project of about `events` events in old event chunks, and the
// chunks as built. The shape follows the seed: one chunk per unit and kind, many short chunks,
// or one chunk per event at any clock (as a song saved event by event), the last two also
// with same-clock events and, when asked, a clock that wraps.
struct X4xChunk {
    uint16_t unit;
    uint16_t kind;
    std::vector<BuildPoint> pairs; // (delta, value)
};
struct X4xGenerated {
    std::vector<uint8_t> bytes;
    std::vector<X4xChunk> chunks;
};
X4xGenerated x4x_generated(int events, uint32_t seed, bool wraps = false);

} // namespace rztest
