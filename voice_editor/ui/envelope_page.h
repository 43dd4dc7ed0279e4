// The envelope page of the selected unit: the envelope editor (points on a scrolling map at one
// of three zooms), its header strip (the zoom buttons and the way back to the overview) and the
// release-time slider.
//
// Envelope points store time differences: entry 0's x is its time from 0, every later x the
// time since the point before, y the level 0..128; the head ends at the first entry after entry 0
// whose x and y are both 0. The editor keeps 1000 steps per second, so a step is a millisecond.
// Absolute times are summed in 64 bits: a loaded x is any int, and a point far out is simply off
// the map.
#pragma once

#include <cstdint>

#include "voice_editor/ui/map.h"

class WoiceEdit;
class qoScroll;
class rzuiPointFocus;
struct rznaVoiceUnit;

// The grid words of the envelope map (texel words, red in the low byte).
constexpr uint32_t rzuiEnvelope_fill_major = 0xFF53A1E1;
constexpr uint32_t rzuiEnvelope_fill_minor = 0xFF3A87D6;
constexpr uint32_t rzuiEnvelope_fill_plain = 0xFF226ECC;
constexpr uint32_t rzuiEnvelope_back_major = 0xFF004380;
constexpr uint32_t rzuiEnvelope_back_minor = 0xFF004373;
constexpr uint32_t rzuiEnvelope_back_plain = 0xFF004366;

// Time steps per map column at a zoom: 10, 2 and 1 for 0.1, 0.5 and 1.0; 0 for any other.
int rzuiEnvelope_steps_per_column(float zoom);
// A time and level clamped as points take them: time at least 0, level 0..128.
void Envelope_ClampPoint(int64_t* time, int64_t* level);

class rzuiEnvelope : public rzuiMap {
  public:
    static constexpr int k_width = 512;
    static constexpr int k_height = 256;
    static constexpr int k_slots = 31;
    static constexpr int k_surface = 4;

    ~rzuiEnvelope() override;
    // Refused when made; focus is the program's point focus (the arrow keys follow it).
    bool create(WoiceEdit* document, rzuiPointFocus* focus);

    // A screen position as envelope time and level, clamped or not.
    void to_envelope(int mouse_x, int mouse_y, int64_t* time, int64_t* level, bool clamp = true) const;
    // The stored point of a head slot; false outside 0..30.
    bool get_point(int index, int32_t* x, int32_t* y) const;
    bool set_point(int index, int64_t x, int64_t y);
    // The slot under the cursor, -1 for none.
    int hit_point(const rzuiCursor& cursor) const;
    // A point at the cursor: inserted, replacing a level at the same time, or into a free slot;
    // -1 when every slot is used.
    int add_point(const rzuiCursor& cursor);
    bool delete_point(int index);
    bool drag_point(const rzuiCursor& cursor);
    qoScroll* scroll() const { return scroll_; }
    // The pattern column of map column j at a scroll offset.
    static int pattern_column(int j, int32_t offset);

    bool on_layout() override;
    bool act_free(rzuiCursor* cursor) override;
    bool act1(rzuiCursor* cursor) override;
    bool act7(rzuiCursor* cursor) override;
    void draw(rzuiCursor* cursor) override;
    bool redraw_map() override;
    bool move_point(int index, int dx, int dy) override;
    bool step_point(bool backwards) override;

    // The time labels' spacing on screen and their step in time at the current zoom; false for
    // a zoom without a scale.
    bool time_scale(int* spacing, int* increment) const;
    void put_time_scale() const;

  private:
    rznaVoiceUnit* unit() const;
    int32_t offset() const;
    float zoom() const;

    bool created_ = false;
    WoiceEdit* document_ = nullptr;
    rzuiPointFocus* focus_ = nullptr;
    qoScroll* scroll_ = nullptr;
    int32_t press_x_ = 0, press_y_ = 0;
};

class rzuiEnveHead : public rzui {
  public:
    static constexpr int k_back = 3;

    ~rzuiEnveHead() override;
    bool create(WoiceEdit* document);
    const rzuiButton& button(int i) const { return buttons_[i]; }

    bool act_free(rzuiCursor* cursor) override;
    bool act2(rzuiCursor* cursor) override;
    void draw(rzuiCursor* cursor) override;

  private:
    bool created_ = false;
    WoiceEdit* document_ = nullptr;
    rzuiButton buttons_[4];
};

class rzuiReleaseTime : public rzui {
  public:
    ~rzuiReleaseTime() override;
    bool create(WoiceEdit* document);

    // The selected unit's release time in steps.
    int get_value() const;
    // Clamped to 1..1000; the envelope tables are rebuilt.
    bool set_value(int value);
    bool reset_value() { return set_value(1); }
    bool knob_hit(const rzuiCursor& cursor) const;
    const rzuiSlider& slider() const { return slider_; }

    bool act_free(rzuiCursor* cursor) override;
    bool act1(rzuiCursor* cursor) override;
    bool act2(rzuiCursor* cursor) override;
    void draw(rzuiCursor* cursor) override;

  private:
    bool created_ = false;
    int32_t pressed_value_ = 0;
    WoiceEdit* document_ = nullptr;
    rzuiSlider slider_;
};
