/*
 * Serializes test project, tune, voice and noise files into byte vectors with the Bytes encoder,
 * one chunk at a time. A ProjectBuilder starts from with_code, which lays down the 16-byte version
 * code and, when asked, two u16 fields. Each chained chunk method then calls begin, which records
 * where its 8-byte tag starts, and appends the tag and body. That recorded offset, last_tag_at, is
 * the only state the patch methods use, so a patch lands in the chunk written most recently;
 * before any chunk it is 0, so a patch lands inside the code. Voice and noise bodies are built
 * separately by voice_file and noise_file and handed to mate_rzv and mate_rzn as raw bytes.
 */
#include "project_builder.h"

#include <cstring>

namespace rztest {

namespace {

// Copies the float's bit pattern through memcpy rather than a pointer cast. Voice tuning is
// written as a varint of these bits, so 1.0f goes out as its IEEE-754 pattern, not as 1.
uint32_t bits_of(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// These are the kinds whose values event_v5 divides by the divisor along with the clocks, because
// their values are lengths in clocks.
bool is_length_kind(uint8_t kind) {
    return kind == 1 || kind == 6;
}

} // namespace

// The body is built first because the header's size field must count it. The body holds x3x_key,
// two zero varints, the voice count, then each voice; a voice's data_flags choose its sections,
// 0x01 for the wave and 0x02 for the envelope, and both may be set.
std::vector<uint8_t> voice_file(const std::vector<VoiceFileVoice>& voices, int32_t x3x_key) {
    Bytes body;
    body.varint_i(x3x_key).varint(0).varint(0).varint(static_cast<uint32_t>(voices.size()));
    for (const VoiceFileVoice& v : voices) {
        body.varint_i(v.basic_key).varint_i(v.volume).varint_i(v.pan).varint(bits_of(v.tuning));
        body.varint(v.voice_flags).varint(v.data_flags);
        if (v.data_flags & 0x01) {
            body.varint_i(v.wave_type);
            body.varint(static_cast<uint32_t>(v.wave.size()));
            // Coordinate waves (type 0) add the resolution and store each point as a pair of u8
            // values; every other wave type stores each coordinate as a signed varint.
            if (v.wave_type == 0) {
                body.varint_i(v.wave_reso);
                for (const BuildPoint& p : v.wave)
                    body.u8(static_cast<uint32_t>(p.x)).u8(static_cast<uint32_t>(p.y));
            } else {
                for (const BuildPoint& p : v.wave)
                    body.varint_i(p.x).varint_i(p.y);
            }
        }
        if (v.data_flags & 0x02) {
            // The envelope section holds fps, the head point count, a zero varint and the tail
            // flag as 1 or 0. The head points follow, and the tail point is written only when
            // has_tail is set.
            body.varint_i(v.envelope_fps).varint(static_cast<uint32_t>(v.envelope_head.size())).varint(0);
            body.varint(v.has_tail ? 1 : 0);
            for (const BuildPoint& p : v.envelope_head)
                body.varint_i(p.x).varint_i(p.y);
            if (v.has_tail) body.varint_i(v.tail.x).varint_i(v.tail.y);
        }
    }
    Bytes file;
    // The size field counts only the body, not the 16 bytes of tag, version and size in front of
    // it.
    file.tag("RZVOICE-").u32(20060111).u32(static_cast<uint32_t>(body.size())).raw(body);
    return file.b;
}

// Unlike voice_file, there is no size field: the header is the tag, the version, the sample count
// as a varint and the layer count as one u8.
std::vector<uint8_t> noise_file(int32_t sample_num, const std::vector<NoiseLayer>& layers) {
    Bytes f;
    f.tag("RZNOISE-").u32(20120418).varint_i(sample_num).u8(static_cast<uint32_t>(layers.size()));
    for (const NoiseLayer& l : layers) {
        // Flag 0x04 is set for every layer and the envelope is written unconditionally. For
        // example, pan 20 with a main oscillator of type 1 and a volume oscillator of type 2 gives
        // 0x04|0x08|0x10|0x40 = 0x5C.
        uint32_t flags = 0x04;
        if (l.pan != 0) flags |= 0x08;
        if (l.main.type != 0) flags |= 0x10;
        if (l.freq.type != 0) flags |= 0x20;
        if (l.volume.type != 0) flags |= 0x40;
        f.varint(flags);
        f.varint(static_cast<uint32_t>(l.envelope.size()));
        for (const BuildPoint& p : l.envelope)
            f.varint_i(p.x).varint_i(p.y);
        // Pan takes a single byte, and only when flag 0x08 is set, so pan 0 adds nothing.
        if (l.pan != 0) f.u8(static_cast<uint32_t>(l.pan));
        // Oscillators go in the fixed order main, freq, volume, which matches flag bits 0x10, 0x20
        // and 0x40. Each one written is five signed varints.
        for (const NoiseOscillator* o : {&l.main, &l.freq, &l.volume})
            if (o->type != 0)
                f.varint_i(o->type)
                    .varint_i(o->reverse)
                    .varint_i(o->freq10)
                    .varint_i(o->volume10)
                    .varint_i(o->offset10);
    }
    return f.b;
}

const char* project_code(int generation) {
    static const char* const codes[] = {"RZKALIDOR-050227", "RZKALIDOR-050608", "RZKALIDOR-060115",
                                        "RZKALIDOR-060930", "RZKALIDOR-071119"};
    // Only generations 1 to 5 have a code; anything else yields null.
    return generation >= 1 && generation <= 5 ? codes[generation - 1] : nullptr;
}

const char* tune_code(int generation) {
    static const char* const codes[] = {"RZTUNE--20050608", "RZTUNE--20060115", "RZTUNE--20060930",
                                        "RZTUNE--20071119"};
    // Tune codes begin at generation 2, so generation 2 maps to codes[0] and tune_code(1) returns
    // null.
    return generation >= 2 && generation <= 5 ? codes[generation - 2] : nullptr;
}

ProjectBuilder ProjectBuilder::with_code(const char* code16, bool program_fields, uint16_t program_version) {
    ProjectBuilder p;
    // Precondition: code16 must point at 16 readable bytes. They are copied without any terminator
    // and without a null check, so project and tune need a generation that has a code.
    p.b.b.assign(reinterpret_cast<const uint8_t*>(code16), reinterpret_cast<const uint8_t*>(code16) + 16);
    // The program version comes first, then a zero u16.
    if (program_fields) p.b.u16(program_version).u16(0);
    return p;
}

ProjectBuilder ProjectBuilder::project(int generation, uint16_t program_version) {
    // Generations 3 and up carry the program fields; tune uses the same rule.
    return with_code(project_code(generation), generation >= 3, program_version);
}

ProjectBuilder ProjectBuilder::tune(int generation, uint16_t program_version) {
    return with_code(tune_code(generation), generation >= 3, program_version);
}

void ProjectBuilder::begin(const char* tag8) {
    // The offset is recorded before the tag is written, so last_tag_at points at the tag. The body
    // then starts at last_tag_at + 8, which the patch methods rely on.
    last_tag_at = b.size();
    b.raw(tag8, 8);
}

ProjectBuilder& ProjectBuilder::tag(const char* tag8) {
    begin(tag8);
    return *this;
}

ProjectBuilder& ProjectBuilder::raw(const std::vector<uint8_t>& bytes) {
    b.raw(bytes);
    return *this;
}

ProjectBuilder& ProjectBuilder::master_v5(uint32_t beat_clock, uint32_t beat_num, float tempo,
                                          int32_t repeat_clock, int32_t last_clock) {
    begin("MasterV5");
    // The size is 15: u16 beat clock (2), u8 beat count (1), f32 tempo (4) and two i32 clocks (4 +
    // 4).
    b.u32(15).u16(beat_clock).u8(beat_num).f32(tempo).i32(repeat_clock).i32(last_clock);
    return *this;
}

// Deltas are taken between divided absolute clocks so that truncation does not pile up. With
// divisor 10, clocks 485 and 963 become 48 and 96, a delta of 48; dividing the raw delta instead
// would give 47.
ProjectBuilder& ProjectBuilder::event_v5(const std::vector<SongEvent>& events, int divisor) {
    begin("Event V5");
    Bytes body;
    int64_t prev = 0;
    for (const SongEvent& e : events) {
        const int64_t now = e.clock / divisor;
        const int32_t value = is_length_kind(e.kind) ? e.value / divisor : e.value;
        // Events must be in non-decreasing clock order. A falling clock makes now - prev negative,
        // and the cast to uint32 wraps it to a huge delta.
        body.varint(static_cast<uint32_t>(now - prev)).u8(e.unit).u8(e.kind).varint_i(value);
        prev = now;
    }
    // The size counts the u32 event count (4 bytes) plus the encoded events.
    b.u32(static_cast<uint32_t>(4 + body.size())).u32(static_cast<uint32_t>(events.size())).raw(body);
    return *this;
}

ProjectBuilder& ProjectBuilder::text_chunk(const char* tag8, int32_t length, const std::string& bytes) {
    begin(tag8);
    // A text chunk has no size field, only the i32 length. The length is taken as given, so tests
    // can make it disagree with the bytes that follow.
    b.i32(length).raw(bytes.data(), bytes.size());
    return *this;
}

ProjectBuilder& ProjectBuilder::text_name(const std::string& text) {
    return text_chunk("textNAME", static_cast<int32_t>(text.size()), text);
}

ProjectBuilder& ProjectBuilder::text_comment(const std::string& text) {
    return text_chunk("textCOMM", static_cast<int32_t>(text.size()), text);
}

ProjectBuilder& ProjectBuilder::delay(uint32_t time_unit, uint32_t group, float rate, float freq) {
    begin("effeDELA");
    // The size is 12: u16 time unit, u16 group and two f32 values.
    b.u32(12).u16(time_unit).u16(group).f32(rate).f32(freq);
    return *this;
}

ProjectBuilder& ProjectBuilder::overdrive(uint32_t group, float cut, float amp) {
    begin("effeOVER");
    // The size is 16: a zero u16, the group, cut, amp and a trailing zero f32.
    b.u32(16).u16(0).u16(group).f32(cut).f32(amp).f32(0.0f);
    return *this;
}

ProjectBuilder& ProjectBuilder::num_unit(int16_t count, int16_t reserved) {
    begin("num UNIT");
    // The size is 4: the i16 count and the i16 reserved field.
    b.u32(4).i16(count).i16(reserved);
    return *this;
}

ProjectBuilder& ProjectBuilder::name_chunk(const char* tag8, uint16_t index, const std::string& name,
                                           uint16_t reserved) {
    begin(tag8);
    // The size is 20: u16 index (2), u16 reserved (2) and the 16-byte name field.
    b.u32(20).u16(index).u16(reserved);
    name_field(name);
    return *this;
}

ProjectBuilder& ProjectBuilder::assi_unit(uint16_t index, const std::string& name, uint16_t reserved) {
    return name_chunk("assiUNIT", index, name, reserved);
}

ProjectBuilder& ProjectBuilder::assi_woice(uint16_t index, const std::string& name, uint16_t reserved) {
    return name_chunk("assiWOIC", index, name, reserved);
}

ProjectBuilder& ProjectBuilder::mate_pcm(uint16_t basic_key, uint32_t voice_flags, uint16_t channels,
                                         uint16_t bits, uint32_t sps, float tuning,
                                         const std::vector<uint8_t>& data, const char* tag8) {
    begin(tag8);
    // The fixed part is 24 bytes: u16 0, key, u32 flags, u16 channels, u16 bits, u32 sps, f32
    // tuning and u32 data length (2+2+4+2+2+4+4+4). The data follows it.
    b.u32(static_cast<uint32_t>(24 + data.size())).u16(0).u16(basic_key).u32(voice_flags);
    b.u16(channels).u16(bits).u32(sps).f32(tuning).u32(static_cast<uint32_t>(data.size())).raw(data);
    return *this;
}

ProjectBuilder& ProjectBuilder::mate_rzv(const std::vector<uint8_t>& voice_file_bytes, float x3x_tuning) {
    begin("mateRZV ");
    // The fixed part is 12 bytes: two zero u16, the f32 tuning and a zero u32. The voice file
    // follows whole, with its own tag and size.
    b.u32(static_cast<uint32_t>(12 + voice_file_bytes.size())).u16(0).u16(0).f32(x3x_tuning).u32(0);
    b.raw(voice_file_bytes);
    return *this;
}

ProjectBuilder& ProjectBuilder::mate_rzn(uint16_t basic_key, uint32_t voice_flags, float tuning,
                                         const std::vector<uint8_t>& noise_file_bytes) {
    begin("mateRZN ");
    // The 16 bytes are the 12-byte header plus the i32 1 written just after it.
    b.u32(static_cast<uint32_t>(16 + noise_file_bytes.size()))
        .u16(0)
        .u16(basic_key)
        .u32(voice_flags)
        .f32(tuning);
    b.i32(1).raw(noise_file_bytes);
    return *this;
}

ProjectBuilder& ProjectBuilder::mate_oggv(uint16_t basic_key, uint32_t voice_flags, float tuning,
                                          int32_t channels, int32_t sps, int32_t sample_num,
                                          const std::vector<uint8_t>& ogg_bytes) {
    begin("mateOGGV");
    // The 12-byte header plus four i32 fields (channels, sps, sample count, Ogg length) gives the
    // 12 + 16.
    b.u32(static_cast<uint32_t>(12 + 16 + ogg_bytes.size()))
        .u16(0)
        .u16(basic_key)
        .u32(voice_flags)
        .f32(tuning);
    b.i32(channels).i32(sps).i32(sample_num).i32(static_cast<int32_t>(ogg_bytes.size())).raw(ogg_bytes);
    return *this;
}

void ProjectBuilder::name_field(const std::string& name) {
    // The name is cut at 16 bytes or padded with zeros. "drum" becomes 4 bytes and 12 zeros; a
    // 16-letter name fills the field with no terminator.
    const size_t n = name.size() < 16 ? name.size() : 16;
    b.raw(name.data(), n).zeros(16 - n);
}

ProjectBuilder& ProjectBuilder::end() {
    begin("rezonaND");
    // The end chunk carries a zero size.
    b.u32(0);
    return *this;
}

ProjectBuilder& ProjectBuilder::project_x1x(const std::string& name, float tempo, uint16_t beat_clock,
                                            uint16_t beat_num) {
    begin("PROJECT=");
    // The size is 36: 16 name bytes, f32 tempo (4), two u16 (4) and 12 zero bytes.
    b.u32(36);
    name_field(name);
    b.f32(tempo).u16(beat_clock).u16(beat_num).zeros(12);
    return *this;
}

ProjectBuilder& ProjectBuilder::unit_x1x(const std::string& name, uint16_t type, uint16_t group) {
    begin("UNIT====");
    // The size is 20: 16 name bytes plus the u16 type and the u16 group.
    b.u32(20);
    name_field(name);
    b.u16(type).u16(group);
    return *this;
}

ProjectBuilder& ProjectBuilder::unit_x3x(uint16_t type, uint16_t group) {
    begin("rznaUNIT");
    b.u32(4).u16(type).u16(group);
    return *this;
}

ProjectBuilder& ProjectBuilder::event_old(const char* tag8, uint16_t unit, uint16_t kind,
                                          const std::vector<BuildPoint>& pairs, uint16_t data_count,
                                          uint16_t reserved) {
    begin(tag8);
    Bytes body;
    for (const BuildPoint& p : pairs)
        body.varint_i(p.x).varint_i(p.y);
    // The fixed part is 12 bytes: four u16 (unit, kind, data_count, reserved) and the i32 pair
    // count.
    b.u32(static_cast<uint32_t>(12 + body.size())).u16(unit).u16(kind).u16(data_count).u16(reserved);
    b.i32(static_cast<int32_t>(pairs.size())).raw(body);
    return *this;
}

ProjectBuilder& ProjectBuilder::master_old(const std::vector<MasterEvent>& events, uint16_t data_count,
                                           uint16_t reserved) {
    begin("evenMAST");
    Bytes body;
    for (const MasterEvent& e : events)
        body.varint(e.kind).varint(e.delta).varint(e.value);
    // The fixed part is 8 bytes: two u16 and the i32 count. Each triple is written as unsigned
    // varints, kind first.
    b.u32(static_cast<uint32_t>(8 + body.size())).u16(data_count).u16(reserved);
    b.i32(static_cast<int32_t>(events.size())).raw(body);
    return *this;
}

ProjectBuilder& ProjectBuilder::end_x1x() {
    // The old end marker is the bare tag, with no size field.
    begin("END=====");
    return *this;
}

ProjectBuilder& ProjectBuilder::set_last_size(uint32_t size) {
    return patch_last_u32(0, size);
}

ProjectBuilder& ProjectBuilder::patch_last_u32(size_t offset, uint32_t value) {
    // The offset is counted from the first byte after the tag, so offset 0 is the chunk's leading
    // u32.
    b.patch_u32(last_tag_at + 8 + offset, value);
    return *this;
}

ProjectBuilder& ProjectBuilder::patch_last_u16(size_t offset, uint16_t value) {
    const size_t at = last_tag_at + 8 + offset;
    // The value is written little-endian by hand. at() throws std::out_of_range when a patch
    // reaches past the end instead of writing beyond the buffer.
    b.b.at(at) = static_cast<uint8_t>(value);
    b.b.at(at + 1) = static_cast<uint8_t>(value >> 8);
    return *this;
}

} // namespace rztest
