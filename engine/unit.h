// A unit: one track of the song. Besides its name and the composer's two switches it carries,
// while a song renders, the playing state of one note at a time: the woice it plays, its key
// with portamento, pan by volume and by time delay, velocity, volume, group, tuning, and one
// tone state per voice.
//
// The tone_* operations are the render loop's per-frame work. They are plain integer state on
// preallocated memory: no allocation, no lock. Renders are pinned bit for bit, so the order of
// the operations inside each formula (divisions truncating left to right, float products added
// to a double position) is part of the sound. Values from files can be anything a field holds;
// products are taken in 64 bits and stored saturated, so nothing wraps.
#pragma once

#include <atomic>
#include <cstdint>

#include "data.h"

class rznaWoice;

struct rznaUnitTone {
    double sample_pos;      // frames into the voice's prepared sample
    float step;             // frames per output frame before key, tuning and rate
    int32_t env_volume;     // 0..128
    int32_t life_count;     // frames the tone still sounds; 0 = silent
    int32_t on_count;       // frames until the note is released
    int32_t env_start;      // envelope level when the release began
    int32_t env_pos;        // index into the envelope table, or frames since the release
    int32_t release_clocks; // the voice's release in clocks at the current tempo
};

class rznaUnit : public rznaData {
  public:
    static constexpr int k_name_size = 16;
    // Tone states a unit holds; voices of a woice beyond these are not played.
    static constexpr int k_tone_num = 2;
    // Frames of history in each pan-time ring; a power of two, indexes are masked.
    static constexpr int k_ring_size = 64;
    static constexpr int k_group_num = 7;
    static constexpr int32_t k_default_key = 0x6000;

    rznaUnit(rznaIORead read, rznaIOWrite write, rznaIOSeek seek, rznaIOPos pos);
    ~rznaUnit() override;

    // The 16 name bytes and a terminator; *len receives the length when asked.
    const char* get_name(int* len) const;
    bool has_name() const { return name_len > 0; }
    // Fails for a null text or a length outside 0..16 and leaves the name.
    bool set_name(const char* text, int len);

    // The composer flips these while a song plays; the renderer reads them once per frame.
    bool is_operated() const { return operated.load(std::memory_order_relaxed) != 0; }
    void set_operated(bool on) { operated.store(on ? 1 : 0, std::memory_order_relaxed); }
    bool is_played() const { return played.load(std::memory_order_relaxed) != 0; }
    void set_played(bool on) { played.store(on ? 1 : 0, std::memory_order_relaxed); }

    // Playing state, driven by the renderer.
    void reset_tone_state();
    // Everything the renderer's events set, apart from what the unit has already sounded (the
    // pan-time rings): a playback keeps it where its loop comes back, and puts it back there.
    struct PlayState {
        int32_t key_now, key_start, key_margin, portament_pos, portament_num;
        int32_t pan_vols[2], pan_times[2];
        int32_t volume, velocity, group;
        float tuning;
        const rznaWoice* woice;
        rznaUnitTone tones[k_tone_num];
    };
    void get_play_state(PlayState* out) const;
    void set_play_state(const PlayState& state);
    bool set_woice(const rznaWoice* woice);
    // The woice is going away: forget it and silence both tones.
    void detach_woice();
    void tone_reset(int voice_index, int release_clocks, float step);
    void set_key(int key);
    void finish_portament();
    void set_portament(int frames) { portament_num = frames; }
    void set_group(int g) { group = g; }
    void set_tuning(float t) { tuning = t; }
    void set_velocity(int v) { velocity = v; }
    void set_volume(int v) { volume = v; }
    void set_pan_volume(int channels, int pan);
    void set_pan_time(int channels, int pan, int sps);
    // A note begins on one voice: the tone sounds life frames and is released after on_frames.
    // The envelope starts from 0 when the voice has a table, else at full level.
    void tone_start(int voice_index, int life, int on_frames);
    void tone_stop();
    void clear_rings();

    // Once per frame, before the frame is computed.
    void tone_envelope();
    // Writes this frame's output of both channels into the rings at ring_index.
    void tone_sample(bool mute, int channels, int ring_index, int smooth_frames);
    // Adds the delayed ring entry of one channel to the unit's group (of k_group_num sums).
    void tone_supple(int32_t* group_sums, int channel, int ring_index) const;
    // Once per frame, after the frame: one portamento step; answers the key now sounding.
    int tone_increment_key();
    void tone_increment_sample(float factor);

    const rznaUnitTone* get_tone(int index) const;
    const rznaWoice* get_woice() const { return woice; }

    int get_key_now() const { return key_now; }
    int get_key_start() const { return key_start; }
    int get_key_margin() const { return key_margin; }
    int get_portament_num() const { return portament_num; }
    int get_pan_vol(int channel) const { return pan_vols[channel & 1]; }
    int get_pan_time(int channel) const { return pan_times[channel & 1]; }
    int32_t get_ring(int channel, int ring_index) const {
        return rings[channel & 1][ring_index & (k_ring_size - 1)];
    }
    int get_volume() const { return volume; }
    int get_velocity() const { return velocity; }
    int get_group() const { return group; }
    float get_tuning() const { return tuning; }

    // Old unit chunks; the stream stands just behind the tag. "UNIT====" (first generation)
    // carries the name; "rznaUNIT" (third) only a type and the group.
    bool read_old_unit(void* stream, int* group_out);
    rznaErrorCode read_x3x_unit(void* stream, int* group_out);

  private:
    // The renderer's block kernels run the same per-frame steps over many frames at once.
    friend class rznaUnitRender;

    // Voices of the woice that have a tone state.
    int played_voice_num() const;

    std::atomic<uint8_t> operated{1};
    std::atomic<uint8_t> played{1};
    char name[k_name_size + 1] = {};
    int32_t name_len = 0;

    int32_t key_now = k_default_key;
    int32_t key_start = k_default_key;
    int32_t key_margin = 0;
    int32_t portament_pos = 0;
    int32_t portament_num = 0;
    int32_t pan_vols[2] = {64, 64};
    int32_t pan_times[2] = {0, 0};
    int32_t rings[2][k_ring_size] = {};
    int32_t volume = 104;
    int32_t velocity = 104;
    int32_t group = 0;
    float tuning = 1.0f;

    const rznaWoice* woice = nullptr;
    rznaUnitTone tones[k_tone_num] = {};
};
