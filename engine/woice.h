// A woice: one instrument of the engine. It holds one or more voices, each with its sound
// source (a drawn coordinate wave, an overtone wave, a noise design, a PCM sample or an Ogg
// Vorbis sound), its envelope and its levels, and beside each voice the data prepared for
// playback. Units and preview voices read only the prepared data and a few voice fields.
//
// The prepared data (rznaVoiceInstance) is read on the audio thread: frames are always 16-bit
// stereo at 44100 Hz, and the envelope table holds one level per output sample. tone_ready
// replaces those buffers without any lock, so callers silence every reader first.
#pragma once

#include <cstdint>

#include "numeric.h"

#include "data.h"
#include "point.h"

class rznaPulse_PCM;
class rznaPulse_Noise;
class rznaPulse_Oggv;
class rznaPulse_NoiseBuilder;

// Woice types; the same numbering picks a file type in read_file_by_type and a chunk body in
// the project reader.
enum : int32_t {
    rznaWOICE_NONE = 0,
    rznaWOICE_PCM = 1,
    rznaWOICE_VOICE = 2,
    rznaWOICE_NOISE = 3,
    rznaWOICE_OGGV = 4,
};

// rznaVoiceUnit::voice_flags
enum : uint32_t {
    rznaVOICE_FLAG_LOOP = 0x01,
    rznaVOICE_FLAG_SMOOTH = 0x02,
    rznaVOICE_FLAG_BEAT_FIT = 0x04,
    rznaVOICE_FLAG_ALL = 0x07,
};

// rznaVoiceUnit::data_flags
enum : uint32_t {
    rznaDATA_FLAG_WAVE = 0x01,
    rznaDATA_FLAG_ENVELOPE = 0x02,
    rznaDATA_FLAG_ALL = 0x03,
};

// rznaVoiceUnit::wave_type
enum : int32_t {
    rznaWAVE_COORDINATE = 0,
    rznaWAVE_OVERTONE = 1,
    rznaWAVE_NOISE = 2,
    rznaWAVE_PCM = 3,
    rznaWAVE_OGGV = 4,
};

struct rznaVoiceUnit {
    int32_t basic_key; // 1/256 semitone: the key of the natural pitch
    int32_t volume;    // 0..128
    int32_t pan;       // 0..128, 64 centre
    float tuning;      // frequency factor
    uint32_t voice_flags;
    uint32_t data_flags;
    int32_t wave_type;

    // Every voice owns all three sources, whether its wave type uses them or not.
    rznaPulse_PCM* pcm;
    rznaPulse_Noise* noise;
    rznaPulse_Oggv* oggv;

    // Coordinate: (x in 0..reso, y in -128..127); overtone: (harmonic, level, 128 full).
    int32_t wave_num;
    int32_t wave_reso;
    rznaPoint* wave_points;

    // x units per second of the envelope points.
    int32_t envelope_fps;
    int32_t envelope_head_num;
    int32_t envelope_body_num; // always 0
    int32_t envelope_tail_num; // 0 or 1
    // head + body + tail points; a head point's x is the time from the previous point, the
    // tail point's x the release time.
    rznaPoint* envelope_points;
};

// What a voice sounds like once prepared. Empty (no buffer and all three counts 0, always
// together) after a failed preparation and for a voice with nothing to draw; readers treat an
// empty instance as silence.
struct rznaVoiceInstance {
    int32_t head_samples;
    int32_t body_samples;
    int32_t tail_samples;
    uint8_t* samples;  // (head + body + tail) frames, 16-bit signed, left first, 44100 Hz
    uint8_t* envelope; // envelope_len levels 0..128, one per output sample
    int32_t envelope_len;
    int32_t release_samples; // output samples
    uint8_t clipped;         // drawing the wave had to clip
};

// What the last preparation of a woice that ran out of room asked for: which voice, whether for
// its samples or its envelope table, the bytes it needed (0 when that was not known beforehand,
// as for an Ogg Vorbis sound that decodes past its room) and the bytes it was allowed.
struct rznaPrepareRefusal {
    int voice = -1; // -1: no preparation was refused for room
    bool envelope = false;
    int64_t needed = 0;
    int64_t allowed = 0;
};

class rznaWoice : public rznaData {
  public:
    static constexpr int k_name_size = 16;
    static constexpr uint32_t k_rzvoice_version = 20060111;
    // One cycle of a drawn wave, in prepared frames.
    static constexpr int k_wave_cycle = 400;
    static constexpr int k_prepared_sps = rznaBASE_SPS;
    // Memory that prepared data may take. A voice made with the suite's own editors stays far
    // below both caps: the voice editor's envelopes hold 31 points at 1000 per second and show
    // 10 seconds, and its waves are one cycle; the noise designer's sounds last at most 10.9
    // seconds. A hand-made file, though, turns a few bytes into gigabytes: an envelope point
    // at x = 48000 and rate 1, or a PCM sound at 1 Hz, each prepare to about 2 GB.
    // An envelope table beyond 16 MiB (349 s at 48 kHz) and prepared samples beyond 256 MiB
    // (25 minutes of 44.1 kHz stereo) are refused with the memory code, and so is whatever
    // would take a woice, or a song's woices together, beyond the budget (1 GiB by default).
    static constexpr int64_t k_max_envelope_bytes = int64_t{16} << 20;
    static constexpr int64_t k_max_prepared_sample_bytes = int64_t{256} << 20;
    static constexpr int64_t k_default_prepare_budget = int64_t{1} << 30;
    // Bytes a drawn wave prepares to: one cycle of stereo 16-bit frames.
    static constexpr int64_t k_wave_prepared_bytes = int64_t{k_wave_cycle} * 4;
    // Drawing a wave from points costs a step per point for each frame of its cycle (an
    // overtone wave a sine per point and frame, some 25 ns): a few bytes a point make a 4 MB
    // file of 20 voices of 100000 points take 20 seconds to prepare. The work of a woice's waves,
    // or of a song's woices together, is counted in point-frames against a budget beside the
    // memory budget: 2^24 point-frames (about 40000 points) prepare in well under a second. The
    // voice editor's waves hold at most 31 points, so its voices take 12400 point-frames.
    static constexpr int64_t k_default_prepare_work = int64_t{1} << 24;

    rznaWoice(rznaIORead read, rznaIOWrite write, rznaIOSeek seek, rznaIOPos pos);
    ~rznaWoice() override;

    // Releases, then makes voice_num voices with their defaults and their three sources.
    // 0 voices succeeds with none; a negative count fails.
    bool allocate(int voice_num);
    void release();
    void release_voice(rznaVoiceUnit* voice, rznaVoiceInstance* instance);

    int get_voice_num() const { return voice_num; }
    const rznaVoiceUnit* get_voice(int index) const;
    rznaVoiceUnit* get_voice_writable(int index);
    const rznaVoiceInstance* get_instance(int index) const;
    int get_type() const { return type; }

    // The 16 name bytes and a terminator; *len receives the length when asked.
    const char* get_name(int* len) const;
    bool has_name() const { return name_len > 0; }
    // Fails for a null text or a length outside 0..16 and leaves the name.
    bool set_name(const char* text, int len);

    float get_x3x_tuning() const { return x3x_tuning; }
    int32_t get_x3x_basic_key() const { return x3x_basic_key; }

    // file_type: 1 WAV, 2 voice file, 3 noise design, 4 Ogg Vorbis; anything else 1. A failed
    // load keeps what was allocated and the type; the caller discards the woice.
    rznaErrorCode read_file_by_type(void* stream, int file_type);

    // The voice file.
    rznaErrorCode read_rzvoice(void* stream);
    bool write_rzvoice(void* stream, int* written) const;
    rznaErrorCode read_wave(void* stream, rznaVoiceUnit* voice);
    rznaErrorCode read_envelope(void* stream, rznaVoiceUnit* voice);
    bool write_wave(void* stream, const rznaVoiceUnit* voice, int* counter) const;
    bool write_envelope(void* stream, const rznaVoiceUnit* voice, int* counter) const;

    // The woice chunk bodies of projects; the stream stands just behind the chunk tag. Each
    // reader consumes exactly its body, so the project reader finds the next tag behind it.
    rznaErrorCode read_mate_pcm(void* stream);
    rznaErrorCode read_mate_voice(void* stream);
    rznaErrorCode read_mate_noise(void* stream);
    rznaErrorCode read_mate_oggv(void* stream);
    bool write_mate_pcm(void* stream) const;
    bool write_mate_voice(void* stream) const;
    bool write_mate_noise(void* stream) const;
    bool write_mate_oggv(void* stream) const;

    // Prepares every voice: samples, then envelope tables at the output rate. A failure
    // leaves every instance empty.
    rznaErrorCode tone_ready(rznaPulse_NoiseBuilder* builder, int sps);
    rznaErrorCode tone_ready_sample(rznaPulse_NoiseBuilder* builder);
    rznaErrorCode tone_ready_envelope(int sps);
    // Bytes every voice's prepared samples and envelope table may take together.
    void set_prepare_budget(int64_t bytes) { prepare_budget = bytes; }
    int64_t get_prepare_budget() const { return prepare_budget; }
    // Bytes the prepared samples and envelope tables hold now.
    int64_t get_prepared_bytes() const;
    // Point-frames every voice's wave may take to draw together; a wave that would go beyond it
    // is refused with the memory code, by the voice file's reader before its points are read.
    void set_prepare_work_budget(int64_t point_frames) { prepare_work_budget = point_frames; }
    int64_t get_prepare_work_budget() const { return prepare_work_budget; }
    // Point-frames drawing every voice's wave takes.
    int64_t get_prepare_work() const;
    // Set when a preparation returns the memory code because the voice's cap or the budget
    // left no room (not when an allocation failed); cleared by the next preparation.
    const rznaPrepareRefusal& get_refusal() const { return refusal; }
    // Reading a voice file makes, for every voice, the voice, its instance and its three sources,
    // and 8 bytes for every wave or envelope point, from 6 bytes of file a voice and 2 a point:
    // a sparse file of 60 MB that declares ten million voices would take 4 GB. What is read and
    // what is prepared count against the one budget: before a count is allocated, what the
    // woice will then hold, with the cycle every voice of the file will prepare, is checked
    // against the budget, and a count beyond it is refused with the memory code.
    static const int64_t k_voice_read_bytes;
    static constexpr int64_t k_point_read_bytes = static_cast<int64_t>(sizeof(rznaPoint));
    // Bytes the voices made by allocate and the points the voice file's reader made hold (an
    // upper bound once voices are removed).
    int64_t get_read_bytes() const { return read_bytes; }
    // What the woice holds of a song's budget: what was read, and what was prepared, or while
    // its drawn waves are not yet prepared, the cycle each will take.
    int64_t get_held_bytes() const;
    // The most voices, and points in one wave or envelope, a caller will take: a voice file that
    // declares more is refused with the format code before the rest of it is read. Negative:
    // no limit but the budget (the default).
    void set_read_counts(int max_voices, int max_points) {
        read_max_voices = max_voices;
        read_max_points = max_points;
    }
    // Bytes a PCM voice's sample data, or an Ogg voice's file bytes, may take as they are read:
    // the cap of one voice's prepared samples, within what is left of the budget. A sound is
    // held whole once read (an Ogg one compressed, which prepares larger still), so a file
    // that declares more (a sparse file of a few kilobytes on disk may declare gigabytes) is
    // refused before it is read, as its preparation would be.
    int64_t get_read_limit() const { return budget_left(k_max_prepared_sample_bytes); }
    // Draws a coordinate or overtone voice into the instance's buffer of body_samples frames
    // of the given channels and bits.
    void render_wave_sample(const rznaVoiceUnit* voice, rznaVoiceInstance* instance, int channels, int sps,
                            int bits) const;

    // The destination becomes a copy of this woice, without the prepared data and without
    // the old-generation fields. Copying onto itself changes nothing.
    bool copy_to(rznaWoice* destination) const;
    // Drops voices of volume 0 and coordinate voices of fewer than 2 points; the kept voices
    // keep their prepared data.
    void remove_silent_voices();

  private:
    rznaErrorCode read_rzvoice_body(void* stream);
    // limit: the bytes the voice's prepared data may take; *needed: what it would take, set
    // when the limit refuses it (0 when not known).
    rznaErrorCode prepare_voice_sample(rznaPulse_NoiseBuilder* builder, const rznaVoiceUnit& voice,
                                       rznaVoiceInstance* instance, int64_t limit, int64_t* needed);
    rznaErrorCode prepare_voice_envelope(const rznaVoiceUnit& voice, rznaVoiceInstance* instance, int sps,
                                         int64_t limit, int64_t* needed);
    // What is left of the budget beside what was read and prepared, at most cap.
    int64_t budget_left(int64_t cap) const;
    // The same when the prepared data holds held bytes.
    int64_t room_left(int64_t held, int64_t cap) const;
    void free_instance_samples();
    void free_instance_envelopes();
    // Bytes between the stream's position and its end.
    bool bytes_left(void* stream, int64_t* left) const;
    // Whether n more points fit the budget beside what the woice holds and the cycles its
    // voices will prepare.
    bool points_fit(int64_t n) const;
    // After a chunk reader has made its one voice: the fields every chunk header carries.
    void take_chunk_header(uint16_t basic_key, uint32_t voice_flags, float tuning);

    int32_t voice_num = 0;
    char name[k_name_size + 1] = {};
    int32_t name_len = 0;
    int32_t type = rznaWOICE_NONE;
    rznaVoiceUnit* voices = nullptr;
    rznaVoiceInstance* instances = nullptr;
    float x3x_tuning = 0.0f;
    int32_t x3x_basic_key = 0;
    int64_t prepare_budget = k_default_prepare_budget;
    int64_t prepare_work_budget = k_default_prepare_work;
    rznaPrepareRefusal refusal;
    int64_t read_bytes = 0;
    // Point-frames of the waves the voice file's reader made (kept as it reads: summing every
    // voice's again for each wave would make a file of many voices quadratic).
    int64_t read_work = 0;
    int read_max_voices = -1;
    int read_max_points = -1;
};
