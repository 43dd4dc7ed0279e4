// Songs for rendering tests, benchmarks and tools: woices made in code (PCM voices of given
// frames, with loop, smooth, envelope and release), and whole songs from a seed, made with our
// own generator (never a standard distribution, whose output differs between libraries) and
// written as project files through the engine's writer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class rznaService;

namespace rztest {

// A small, fast, fully specified generator: splitmix64.
class SongRng {
  public:
    explicit SongRng(uint64_t seed) : state(seed) {}
    uint64_t next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // lo..hi inclusive, by the top bits times the span (no modulo bias worth a test's care).
    int range(int lo, int hi) {
        const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo + 1);
        return static_cast<int>(lo + static_cast<int64_t>(((next() >> 32) * span) >> 32));
    }
    bool chance(int percent) { return range(0, 99) < percent; }
    // A float in [0, 1) from 24 random bits.
    float unit() { return static_cast<float>(next() >> 40) / 16777216.0f; }

  private:
    uint64_t state;
};

// One voice of a PCM woice made in code: frames at 44100 Hz stereo 16-bit (right empty = the
// same as left) and the voice fields the renderer reads.
struct PcmVoice {
    std::vector<int16_t> left, right;
    uint32_t flags = 0; // rznaVOICE_FLAG_*
    int32_t basic_key = 0x4500;
    float tuning = 1.0f;
    // Envelope points (x in 1/envelope_fps seconds from the previous point, level 0..128); a
    // release of release_x (same unit) when release_x >= 0.
    std::vector<std::pair<int32_t, int32_t>> envelope;
    int32_t envelope_fps = 44100;
    int32_t release_x = -1;
};

// frames of one level, or a ramp from..to over the frames.
std::vector<int16_t> constant_frames(int frames, int16_t level);
std::vector<int16_t> ramp_frames(int frames, int from, int to);

// Appends a woice of these voices to the service (through a WAV read, then reshaped); false on
// failure. The woice is not prepared.
bool add_pcm_woice(rznaService& s, const std::vector<PcmVoice>& voices);

// A mono or stereo 16-bit WAV file of interleaved samples.
std::vector<uint8_t> wav_file(const std::vector<int16_t>& interleaved, int channels, int sps);
// The same with 8-bit samples (stored unsigned, 128 the middle).
std::vector<uint8_t> wav_file8(const std::vector<int8_t>& interleaved, int channels, int sps);

// What a generated song holds.
struct SongOptions {
    uint64_t seed = 1;
    int units = 6;
    int measures = 4;
    int delays = 1;
    int overdrives = 1;
    bool pcm = true;              // PCM woices (one voice each)
    bool voice = true;            // designed voices (two voices each, drawn and overtone waves)
    bool noise = true;            // noise designs
    bool ogg = false;             // Ogg Vorbis sounds (decoder output belongs to the library)
    bool events_all_kinds = true; // portamento, pan by time, tuning, groups and voice changes
    // Every unit sounds all the time with a two-voice woice (the dense benchmark song).
    bool dense = false;
    // Every unit sounds its own looped 512-frame 8-bit PCM woice, a new note on every beat and
    // nothing else (the looped-PCM benchmark song); delays and overdrives as asked.
    bool looped_pcm = false;
    // Note grid in clocks; notes start on it.
    int grid = 120;
    bool loop_points = true; // a repeat measure and sometimes a last measure
    float tempo = 0.0f;      // 0: one of a few, by the seed
    int beat_num = 0;        // 0: 3 or 4, by the seed
    std::string name = "generated";
};

// The song as a project file.
std::vector<uint8_t> generate_song(const SongOptions& options);
// The same song built straight into an initialised service (edit mode or after clear()).
bool generate_song_into(rznaService& s, const SongOptions& options);

} // namespace rztest
