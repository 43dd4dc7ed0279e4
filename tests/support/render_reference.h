// The renderer written out step by step, one frame at a time, every unit and effect visited on
// every frame: the reference the service's renderer is held against bit for bit. It keeps its
// own play state and drives the song's units and effects through their public per-frame
// operations, so it needs a service of its own (the same song read into a second service).
//
// Mends kept here as in the engine: a fade shorter than one gain step (a fade-out is silence
// and ends at once, a fade-in is none); a repeat point at or past the end loops to frame 0 and
// an end at frame 0 or before ends even with loop; events of units the song lacks, groups
// outside 0..6 and voice numbers outside the woices are passed over or taken as 0; a voice
// without samples gets no life; group sums are 64-bit within a frame; the fade and volume
// products cannot overflow; the frame position stops at INT32_MAX.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/render_preparation.h"

class rznaService;
class rznaPulse_Frequency;
struct rznaEvent;
class rznaUnit;

namespace rztest {

class RenderReference {
  public:
    // The service must be initialised; its quality is read at every preparation.
    explicit RenderReference(rznaService& song);
    ~RenderReference();
    RenderReference(const RenderReference&) = delete;
    RenderReference& operator=(const RenderReference&) = delete;

    bool prepare(const rznaRenderPreparation* preparation);
    bool render(void* buffer, int byte_size);
    bool start_fade(int direction, float seconds);
    bool set_loop(bool on);
    bool set_unit_mute(bool on);
    bool set_master_volume(float volume);
    // Called after each buffer; false ends the song.
    void set_sampled(std::function<bool()> callback) { sampled = std::move(callback); }

    bool is_render_end() const { return end; }
    int get_now_sample() const { return end ? 0 : now_sample; }
    int get_end_sample() const { return end ? 0 : end_sample; }
    int get_now_clock() const;
    int get_end_clock() const;
    int get_total_samples() const;
    bool is_loop() const { return loop; }
    bool is_unit_mute() const { return unit_mute; }
    float get_master_volume() const { return master_volume; }
    int get_fade_direction() const { return fade_direction; }
    int get_fade_count() const { return fade_count; }
    int get_fade_max() const { return fade_max; }
    int get_start_sample() const { return start_sample; }
    int get_repeat_sample() const { return repeat_sample; }
    float get_samples_per_clock() const { return samples_per_clock; }

  private:
    bool frame(int16_t* out);
    void event(const rznaEvent* e, int now_clock);
    void reset_units();
    void set_woice(int unit, int woice_index);

    rznaService& s;
    rznaPulse_Frequency* frequency = nullptr;
    std::function<bool()> sampled;
    int channels = 0, sps = 0;
    bool end = true, unit_mute = false, loop = true;
    int smooth_frames = 0;
    float samples_per_clock = 0.0f;
    int now_sample = 0, start_sample = 0, end_sample = 0, repeat_sample = 0;
    int fade_count = 0, fade_max = 0, fade_direction = 0;
    float master_volume = 1.0f;
    int clip_top = 0x7FFF;
    float rate_factor = 0.0f;
    int ring_index = 0;
    float tempo = 0.0f;
    int beat_clock = 0, beat_num = 0;
    const rznaEvent* current = nullptr;
};

// "" when two renders are equal, else where the first sample differs.
inline std::string sample_difference(const std::vector<int16_t>& a, const std::vector<int16_t>& b,
                                     int channels = 2) {
    if (a.size() != b.size()) return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
    for (size_t i = 0; i < a.size(); i++)
        if (a[i] != b[i])
            return "frame " + std::to_string(i / static_cast<size_t>(channels)) + " channel " +
                   std::to_string(i % static_cast<size_t>(channels)) + ": " + std::to_string(a[i]) +
                   " against " + std::to_string(b[i]);
    return "";
}

} // namespace rztest
