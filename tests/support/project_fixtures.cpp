/*
 * Builds the byte images tests read back, and the results those reads should give. There is a
 * minimal and a feature-rich current-generation project or tune, three hand-made old-generation
 * projects each paired with the event chain and header values they should yield, and seeded random
 * old-generation projects. Every fixture goes through ProjectBuilder; the rich one also embeds a
 * voice file, a noise design file and Ogg data from ogg_encode. The OldFixture expectations are
 * written out by hand next to the bytes, so changing a chunk here means updating that fixture's
 * chain and fields to match.
 */
#include "project_fixtures.h"

#include <cstring>

#include "ogg_encoder.h"

namespace rztest {

namespace {

// Event kinds as the format numbers them.
enum : uint8_t {
    // These values are used as SongEvent kinds, as event_old kinds and as master_old triple kinds.
    // Kinds 1 and 6 are the ones event_v5 divides as lengths.
    k_on = 1,
    k_key = 2,
    k_pan_volume = 3,
    k_velocity = 4,
    k_volume = 5,
    k_portament = 6,
    k_beat_clock = 7,
    k_beat_tempo = 8,
    k_beat_num = 9,
    k_repeat = 10,
    k_last = 11,
    k_voice_no = 12,
    k_group_no = 13,
    k_tuning = 14,
    k_pan_time = 15,
};

// Returns the float's bit pattern as an int32, the form in which tuning and tempo values travel in
// events and master triples.
int32_t float_value(float f) {
    int32_t v;
    std::memcpy(&v, &f, 4);
    return v;
}

// Produces deterministic bytes i*5+3 truncated to 8 bits: 3, 8, 13 and so on. At i = 51 the value
// 258 wraps to 2.
std::vector<uint8_t> pcm_ramp(size_t n) {
    std::vector<uint8_t> d(n);
    for (size_t i = 0; i < n; i++)
        d[i] = static_cast<uint8_t>(i * 5 + 3);
    return d;
}

// Builds two voices. The coordinate voice has a wave and an envelope (data_flags 0x03); the
// overtone voice has a wave only (0x01), so it writes no envelope bytes.
std::vector<uint8_t> rich_voice_file() {
    VoiceFileVoice coordinate;
    coordinate.voice_flags = 0x03;
    coordinate.data_flags = 0x03;
    coordinate.wave_type = 0;
    coordinate.wave_reso = 256;
    coordinate.wave = {{0, 0}, {64, 100}, {128, -100}, {192, 50}};
    coordinate.envelope_fps = 1000;
    coordinate.envelope_head = {{0, 0}, {10, 128}, {20, 64}};
    coordinate.tail = {50, 0};
    VoiceFileVoice overtone;
    overtone.basic_key = 0x4A00;
    overtone.volume = 100;
    overtone.pan = 20;
    overtone.tuning = 1.5f;
    overtone.voice_flags = 0x05;
    overtone.data_flags = 0x01;
    overtone.wave_type = 1;
    overtone.wave = {{1, 128}, {3, 40}, {5, 12}};
    return voice_file({coordinate, overtone});
}

// The first layer has pan, a main and a volume oscillator, giving flags 0x5C. The second has only
// an envelope and a main oscillator, giving 0x14.
std::vector<uint8_t> rich_noise_file() {
    NoiseLayer layer;
    layer.envelope = {{0, 100}, {50, 80}, {100, 0}};
    layer.pan = 20;
    layer.main = {1, 0, 4400, 1000, 0};
    layer.volume = {2, 1, 50, 500, 250};
    NoiseLayer plain;
    plain.envelope = {{10, 50}};
    plain.main = {4, 0, 10000, 800, 0};
    return noise_file(4410, {layer, plain});
}

} // namespace

std::vector<uint8_t> empty_project(bool tune) {
    ProjectBuilder p = tune ? ProjectBuilder::tune(5) : ProjectBuilder::project(5);
    // The tune's beat clock of 48 is 480 divided by the tune divisor of 10 that rich_project uses.
    p.master_v5(tune ? 48 : 480, 4, 120.0f).event_v5({}).num_unit(0).end();
    return p.bytes();
}

const std::vector<SongEvent>& rich_events() {
    // Every kind from 1 to 15 appears at least once, in ascending clock order as event_v5
    // requires. Clocks such as 485 and lengths such as 1925 are not multiples of 10, so the tune's
    // division truncates them (48, 192).
    static const std::vector<SongEvent> events = {
        {0, 0, k_voice_no, 0},
        {0, 1, k_voice_no, 1},
        {0, 2, k_voice_no, 3},
        {0, 0, k_group_no, 0},
        {0, 1, k_group_no, 3},
        {0, 2, k_group_no, 6},
        {0, 0, k_portament, 96},
        {0, 0, k_key, 0x6000},
        {0, 1, k_key, 0x5400},
        {0, 2, k_key, 0x6C00},
        {0, 0, k_on, 480},
        {0, 1, k_on, 1925},
        {0, 0, k_pan_volume, 32},
        {0, 1, k_velocity, 100},
        {0, 2, k_volume, 90},
        {0, 0, k_tuning, float_value(1.5f)},
        {0, 1, k_pan_time, 80},
        {485, 0, k_key, 0x6300},
        {485, 0, k_on, 473},
        {963, 2, k_beat_tempo, float_value(120.0f)},
        {963, 2, k_on, 955},
        {1921, 1, k_repeat, 0},
        {1921, 0, k_velocity, 64},
        {1921, 0, k_last, 0},
        {3847, 0, k_beat_num, 4},
        {3847, 2, k_pan_volume, 100},
        {5000, 1, k_beat_clock, 480},
    };
    return events;
}

std::vector<uint8_t> rich_project(bool tune) {
    // A tune divides clocks by 10. Its beat is then 48 clocks, the repeat falls at 192 (one 4-beat
    // measure) and the end at 576 (three measures); a project uses 1920 and 5760.
    const int div = tune ? 10 : 1;
    const int clocks = 480 / div;
    ProjectBuilder p = tune ? ProjectBuilder::tune(5, 0x0123) : ProjectBuilder::project(5, 0x0123);
    p.master_v5(static_cast<uint32_t>(clocks), 4, 128.0f, clocks * 1 * 4, clocks * 3 * 4);
    p.event_v5(rich_events(), div);
    p.text_name("rich song").text_comment("first line\r\nsecond line");
    p.delay(0, 0, 33.0f, 3.0f).delay(2, 3, 50.0f, 1.5f);
    p.overdrive(1, 99.9f, 8.0f).overdrive(6, 50.0f, 0.1f);

    // Woices are numbered in order of their mate chunks: PCM 0, RZV 1, RZN 2, OGGV 3. The
    // assi_woice indexes follow that numbering, leaving woice 1 unnamed, and tunes get no assi
    // chunks.
    p.mate_pcm(0x4500, 0x03, 1, 8, 22050, 1.0f, pcm_ramp(100));
    if (!tune) p.assi_woice(0, "drum");
    p.mate_rzv(rich_voice_file());
    p.mate_rzn(0x4800, 0x02, 1.0f, rich_noise_file());
    // "sixteen-letters!" is exactly 16 characters, so it fills the name field with no terminator.
    if (!tune) p.assi_woice(2, "sixteen-letters!");
    // 2205 mono samples at 22050 per second is one tenth of a second.
    const std::vector<uint8_t> ogg = ogg_encode(ogg_tones(2205, 1, 22050), 1, 22050);
    p.mate_oggv(0x4500, 0x01, 2.0f, 1, 22050, 2205, ogg);
    if (!tune) p.assi_woice(3, "ogg");

    p.num_unit(3);
    // Unit 1 gets an empty name and unit 2 a name with a space.
    if (!tune) p.assi_unit(0, "lead").assi_unit(1, "").assi_unit(2, "no name");
    p.end();
    return p.bytes();
}

OldFixture x1x_project() {
    OldFixture f;
    // Generation 1 takes no program fields.
    ProjectBuilder p = ProjectBuilder::project(1);
    p.project_x1x("old song", 100.0f, 480, 3);
    p.unit_x1x("piano", 1, 2);
    p.unit_x1x("bass", 1, 9); // groups above 6 are limited to 6
    // The old generation's PCM tag is passed through mate_pcm's tag8.
    p.mate_pcm(0x4500, 0x00, 1, 16, 44100, 1.0f, pcm_ramp(40), "matePCM=");
    p.mate_pcm(0x4400, 0x01, 2, 8, 11025, 1.0f, pcm_ramp(40), "matePCM=");
    // Note deltas count from the end of the previous note: clocks 0, 480, 1440.
    p.event_old("EVENT===", 0, k_on, {{0, 480}, {0, 480}, {480, 240}});
    // Key deltas count from the previous key event, so these keys fall at clocks 0 and 480.
    p.event_old("EVENT===", 0, k_key, {{0, 0x6000}, {480, 0x6200}});
    p.event_old("EVENT===", 1, k_velocity, {{960, 100}});
    p.end_x1x();
    f.bytes = p.bytes();
    // meas_num 2 fits the last note, which ends at 1680 (1440 + 240), inside the second measure of
    // 1440 clocks (480 × 3).
    f.chain = {
        {0, 0, k_voice_no, 0}, {0, 1, k_voice_no, 1},     {0, 0, k_group_no, 2}, {0, 1, k_group_no, 6},
        {0, 0, k_key, 0x6000}, {0, 1, k_key, 0x5F00},     {0, 0, k_on, 480},     {480, 0, k_key, 0x6200},
        {480, 0, k_on, 480},   {960, 1, k_velocity, 100}, {1440, 0, k_on, 240},
    };
    f.name = "old song";
    f.beat_num = 3;
    f.beat_clock = 480;
    f.tempo = 100.0f;
    f.meas_num = 2;
    f.repeat_meas = 0;
    f.last_meas = 0;
    f.units = 2;
    f.woices = 2;
    f.woice_names = {"voice_00", "voice_01"};
    return f;
}

OldFixture x3x_project(bool unit0_keys) {
    OldFixture f;
    ProjectBuilder p = ProjectBuilder::project(3, 0x0102);
    // The repeat at 1920 is one measure of 4 × 480 clocks, hence repeat_meas 1.
    p.master_old({{k_beat_clock, 0, 480},
                  {k_beat_tempo, 0, static_cast<uint32_t>(float_value(140.0f))},
                  {k_beat_num, 0, 4},
                  {k_repeat, 1920, 0}});
    p.unit_x3x(1, 1);
    p.unit_x3x(3, 0);
    p.mate_pcm(0x4600, 0x02, 1, 16, 22050, 1.0f, pcm_ramp(64));
    VoiceFileVoice v;
    v.wave = {{0, 0}, {128, 127}};
    // The voice file gets x3x_key 0x4500, and x3x tuning 0.5 appears in the expected chain as unit
    // 1's tuning event.
    p.mate_rzv(voice_file({v}, 0x4500), 0.5f);
    if (unit0_keys) p.event_old("evenUNIT", 0, k_key, {{0, 0x6000}, {960, 0x6500}});
    p.event_old("evenUNIT", 0, k_on, {{0, 480}, {960, 2000}});
    p.event_old("evenUNIT", 1, k_on, {{480, 240}});
    p.end();
    f.bytes = p.bytes();
    f.chain = {{0, 0, k_voice_no, 0}, {0, 1, k_voice_no, 1},
               {0, 0, k_group_no, 1}, {0, 1, k_group_no, 0},
               {0, 0, k_key, 0x6100}, {0, 1, k_key, 0x6000},
               {0, 0, k_on, 480},     {0, 1, k_tuning, float_value(0.5f)},
               {480, 1, k_on, 240}};
    // This push comes after the clock-480 entry to keep the chain in clock order.
    if (unit0_keys) f.chain.push_back({960, 0, k_key, 0x6600});
    f.chain.push_back({960, 0, k_on, 2000});
    f.name = "";
    f.beat_num = 4;
    f.beat_clock = 480;
    f.tempo = 140.0f;
    f.meas_num = 2;
    f.repeat_meas = 1;
    f.last_meas = 0;
    f.units = 2;
    f.woices = 2;
    f.woice_names = {"voice_00", "voice_01"};
    return f;
}

OldFixture x4x_project() {
    OldFixture f;
    // The last event at 3840 is two measures of 1920, hence last_meas 2. Unit 1's voice chunk
    // comes after its note chunk, yet the expected chain lists it at clock 0.
    ProjectBuilder p = ProjectBuilder::project(4, 0x0200);
    p.master_old({{k_beat_clock, 0, 480},
                  {k_beat_tempo, 0, static_cast<uint32_t>(float_value(120.0f))},
                  {k_beat_num, 0, 4},
                  {k_last, 3840, 0}});
    p.num_unit(2).assi_unit(0, "melody").assi_unit(1, "rhythm");
    p.mate_pcm(0x4600, 0x00, 1, 8, 44100, 1.0f, pcm_ramp(16));
    p.assi_woice(0, "pcm");
    p.event_old("evenUNIT", 0, k_voice_no, {{0, 0}});
    p.event_old("evenUNIT", 0, k_key, {{0, 0x6000}, {480, 0x6100}});
    p.event_old("evenUNIT", 1, k_on, {{480, 480}});
    p.event_old("evenUNIT", 1, k_voice_no, {{0, 0}});
    p.end();
    f.bytes = p.bytes();
    f.chain = {{0, 0, k_voice_no, 0},
               {0, 1, k_voice_no, 0},
               {0, 0, k_key, 0x6000},
               {480, 0, k_key, 0x6100},
               {480, 1, k_on, 480}};
    f.name = "";
    f.beat_num = 4;
    f.beat_clock = 480;
    f.tempo = 120.0f;
    f.meas_num = 2;
    f.repeat_meas = 0;
    f.last_meas = 2;
    f.units = 2;
    f.woices = 1;
    f.woice_names = {"pcm"};
    return f;
}

X4xGenerated x4x_generated(int events, uint32_t seed, bool wraps) {
    // The output is fully determined by the seed. The state is a 64-bit linear congruential
    // generator, the + 1 keeps seed 0 from starting at zero, and next(below) needs below > 0
    // because it takes bits 33 and up modulo below.
    uint64_t state = seed * 0x9E3779B97F4A7C15ull + 1;
    auto next = [&state](uint32_t below) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>((state >> 33) % below);
    };
    X4xGenerated g;
    ProjectBuilder p = ProjectBuilder::project(4, 0x0200);
    p.master_old({{k_beat_clock, 0, 480},
                  {k_beat_tempo, 0, static_cast<uint32_t>(float_value(120.0f))},
                  {k_beat_num, 0, 4}});
    // This gives between 1 and 50 units.
    const int units = 1 + static_cast<int>(next(50));
    p.num_unit(static_cast<int16_t>(units));
    const uint16_t kinds[] = {k_on, k_key, k_velocity, k_volume, k_voice_no, k_pan_volume, k_portament};
    auto value_of = [&](uint16_t kind) {
        return kind == k_on || kind == k_portament ? 1 + static_cast<int32_t>(next(960))
               : kind == k_key                     ? 0x3000 + static_cast<int32_t>(next(0x6000))
                                                   : static_cast<int32_t>(next(128));
    };
    // Shape 0 makes chunks of events / (units * 5) + 1 pairs, shape 1 makes chunks of 1 to 20
    // pairs, and shape 2 makes single-pair chunks placed on the beat.
    const int shape = static_cast<int>(seed % 3);
    // For example, 100 events give 6001 song clocks, so a shape-2 delta is a multiple of 480 from
    // 0 to 12 × 480.
    const uint32_t song_clocks = static_cast<uint32_t>(events) * 60u + 1u;
    int made = 0;
    while (made < events) {
        X4xChunk c;
        c.unit = static_cast<uint16_t>(next(static_cast<uint32_t>(units)));
        c.kind = kinds[next(7)];
        const int n = shape == 0 ? events / (units * 5) + 1 : shape == 1 ? 1 + static_cast<int>(next(20)) : 1;
        // The inner loop also stops when made reaches events, so the last chunk may be shorter and
        // the total is exactly events pairs.
        for (int i = 0; i < n && made < events; i++, made++) {
            int32_t delta;
            if (shape == 2 && i == 0)
                delta = static_cast<int32_t>(next(song_clocks / 480u + 1u) * 480u); // on the beat
            else if (shape == 2 || next(4) == 0)
                delta = 0;
            else
                delta = static_cast<int32_t>(next(960));
            // A delta near 2^32 wraps the running clock below where the chunk stood.
            if (wraps && next(50) == 0) delta = -static_cast<int32_t>(1 + next(2000));
            c.pairs.push_back({delta, value_of(c.kind)});
        }
        p.event_old("evenUNIT", c.unit, c.kind, c.pairs);
        // Each chunk is kept beside the bytes so tests can rebuild the expected chain; c is moved
        // only after event_old has used its pairs.
        g.chunks.push_back(std::move(c));
    }
    p.end();
    g.bytes = p.bytes();
    return g;
}

} // namespace rztest
