// A clipper with gain on one group. top is the clip level made from cut by tone_ready; the
// per-frame operation runs on the audio thread.
#pragma once

#include <cstdint>

#include "engine/data.h"

class rznaOverDrive : public rznaData {
  public:
    static constexpr int group_num = 7;

    rznaOverDrive(rznaIORead read, rznaIOWrite write, rznaIOSeek seek, rznaIOPos pos);
    ~rznaOverDrive() override;

    // top follows only at the next tone_ready.
    void set(float cut, float amp, int group);
    float get_cut() const { return cut; }
    float get_amp() const { return amp; }
    int get_group() const { return group; }
    int get_top() const { return top; }
    bool is_played() const { return played != 0; }
    void set_played(bool on) { played = on ? 1 : 0; }
    bool toggle_played();

    void tone_ready();
    // group_sums holds group_num entries.
    void tone_supple(int32_t* group_sums) const;
    // The renderer's form with 64-bit group sums.
    void tone_supple64(int64_t* group_sums) const;

    rznaErrorCode read(void* stream);
    // false for settings the reader would not take back.
    bool write(void* stream) const;

    // The ranges a file may hold, compared in single precision so the composer's own 99.9f
    // passes.
    static bool cut_in_range(float cut) { return cut >= 50.0f && cut <= 99.9f; }
    static bool amp_in_range(float amp) { return amp >= 0.1f && amp <= 8.0f; }

  private:
    // The renderer runs the per-frame steps over whole blocks of frames.
    friend class rznaRenderMix;

    uint8_t played = 1;
    int group = 0;
    float cut = 90.0f;
    float amp = 2.0f;
    int top = 3276;
};
