// Project and tune files built byte by byte from the format tables, with our own encoders
// (rztest::Bytes), never through the engine's writers: tests compare what the engine reads and
// writes against the tables. Every chunk method writes the chunk as the table gives it; sizes,
// counts and reserved fields can then be overwritten to make broken files.
//
// The voice file and noise design file bodies carried by "mateRZV " and "mateRZN " are built
// here too, in the canonical form the engine's writers produce, so a fixture read and written
// back compares byte for byte.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bytes.h"

namespace rztest {

// An event at its absolute clock, as a song holds it.
struct SongEvent {
    int32_t clock;
    uint8_t unit;
    uint8_t kind;
    int32_t value;
};

// One point of a wave or envelope.
struct BuildPoint {
    int32_t x;
    int32_t y;
};

// One voice of a voice file.
struct VoiceFileVoice {
    int32_t basic_key = 0x4500;
    int32_t volume = 128;
    int32_t pan = 64;
    float tuning = 1.0f;
    uint32_t voice_flags = 0x02;
    // wave 0x01 (coordinate or overtone points), envelope 0x02
    uint32_t data_flags = 0x01;
    int32_t wave_type = 0; // 0 coordinate, 1 overtone
    int32_t wave_reso = 256;
    std::vector<BuildPoint> wave;
    int32_t envelope_fps = 1000;
    std::vector<BuildPoint> envelope_head;
    bool has_tail = true;
    BuildPoint tail{100, 0};
};

// A voice file ("RZVOICE-", version 20060111): the size field counts what follows it.
std::vector<uint8_t> voice_file(const std::vector<VoiceFileVoice>& voices, int32_t x3x_key = 0);

struct NoiseOscillator {
    int32_t type = 0; // 0 = off
    int32_t reverse = 0;
    int32_t freq10 = 0; // tenths
    int32_t volume10 = 0;
    int32_t offset10 = 0;
};

struct NoiseLayer {
    std::vector<BuildPoint> envelope; // 0..3 points
    int32_t pan = 0;
    NoiseOscillator main, freq, volume;
};

// A noise design file ("RZNOISE-", version 20120418), flags as the engine writes them: the
// envelope always, pan when not 0, each oscillator whose type is not 0.
std::vector<uint8_t> noise_file(int32_t sample_num, const std::vector<NoiseLayer>& layers);

// The 16-byte version code of a generation; null for one that does not exist.
const char* project_code(int generation);
const char* tune_code(int generation);

class ProjectBuilder {
  public:
    // The version code, and for generations 3 to 5 the program version and a zero u16.
    static ProjectBuilder project(int generation, uint16_t program_version = 0);
    static ProjectBuilder tune(int generation, uint16_t program_version = 0);
    // Any 16 bytes as the code, with or without the two u16 fields.
    static ProjectBuilder with_code(const char* code16, bool program_fields, uint16_t program_version = 0);

    // An 8-byte tag alone (a chunk with no body, or a body built by hand with raw()).
    ProjectBuilder& tag(const char* tag8);
    ProjectBuilder& raw(const std::vector<uint8_t>& bytes);

    // Current chunks. The u32 size leads every body except the text chunks.
    ProjectBuilder& master_v5(uint32_t beat_clock, uint32_t beat_num, float tempo, int32_t repeat_clock = 0,
                              int32_t last_clock = 0);
    // Deltas are taken between absolute clocks after division (clock / divisor), lengths of
    // on and portament events divided too.
    ProjectBuilder& event_v5(const std::vector<SongEvent>& events, int divisor = 1);
    ProjectBuilder& text_name(const std::string& text);
    ProjectBuilder& text_comment(const std::string& text);
    // A text chunk whose length field says `length` whatever follows.
    ProjectBuilder& text_chunk(const char* tag8, int32_t length, const std::string& bytes);
    ProjectBuilder& delay(uint32_t time_unit, uint32_t group, float rate, float freq);
    ProjectBuilder& overdrive(uint32_t group, float cut, float amp);
    ProjectBuilder& num_unit(int16_t count, int16_t reserved = 0);
    ProjectBuilder& assi_unit(uint16_t index, const std::string& name, uint16_t reserved = 0);
    ProjectBuilder& assi_woice(uint16_t index, const std::string& name, uint16_t reserved = 0);
    ProjectBuilder& mate_pcm(uint16_t basic_key, uint32_t voice_flags, uint16_t channels, uint16_t bits,
                             uint32_t sps, float tuning, const std::vector<uint8_t>& data,
                             const char* tag8 = "matePCM ");
    ProjectBuilder& mate_rzv(const std::vector<uint8_t>& voice_file_bytes, float x3x_tuning = 0.0f);
    ProjectBuilder& mate_rzn(uint16_t basic_key, uint32_t voice_flags, float tuning,
                             const std::vector<uint8_t>& noise_file_bytes);
    ProjectBuilder& mate_oggv(uint16_t basic_key, uint32_t voice_flags, float tuning, int32_t channels,
                              int32_t sps, int32_t sample_num, const std::vector<uint8_t>& ogg_bytes);
    // "rezonaND" and its u32 0.
    ProjectBuilder& end();

    // Old chunks.
    ProjectBuilder& project_x1x(const std::string& name, float tempo, uint16_t beat_clock, uint16_t beat_num);
    ProjectBuilder& unit_x1x(const std::string& name, uint16_t type, uint16_t group);
    ProjectBuilder& unit_x3x(uint16_t type, uint16_t group);
    // "EVENT===" (first generation) or "evenUNIT": one unit and kind, (delta, value) pairs.
    ProjectBuilder& event_old(const char* tag8, uint16_t unit, uint16_t kind,
                              const std::vector<BuildPoint>& pairs, uint16_t data_count = 2,
                              uint16_t reserved = 0);
    // "evenMAST": (kind, delta, value) triples.
    struct MasterEvent {
        uint32_t kind;
        uint32_t delta;
        uint32_t value;
    };
    ProjectBuilder& master_old(const std::vector<MasterEvent>& events, uint16_t data_count = 3,
                               uint16_t reserved = 0);
    ProjectBuilder& end_x1x();

    // The last chunk's leading u32 (size, or a text chunk's length) replaced.
    ProjectBuilder& set_last_size(uint32_t size);
    // A u32 inside the last chunk's body replaced, counted from its leading u32.
    ProjectBuilder& patch_last_u32(size_t offset, uint32_t value);
    ProjectBuilder& patch_last_u16(size_t offset, uint16_t value);

    const std::vector<uint8_t>& bytes() const { return b.b; }
    size_t size() const { return b.size(); }
    // Where the last chunk's tag begins.
    size_t last_chunk() const { return last_tag_at; }

  private:
    void begin(const char* tag8);
    // 16 name bytes: the name cut there or padded with zeros.
    void name_field(const std::string& name);
    ProjectBuilder& name_chunk(const char* tag8, uint16_t index, const std::string& name, uint16_t reserved);

    Bytes b;
    size_t last_tag_at = 0;
};

} // namespace rztest
