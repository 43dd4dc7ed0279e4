// The overview's small pictures of each unit: one cycle of its wave (64 × 64) and the first
// 2.96 seconds of its envelope (148 × 64, 20 ms a column). They redraw only when the panel set
// passes their unit's bit (0x100 / 0x200 the waves, 0x1000 / 0x2000 the envelopes).
#pragma once

#include <cstdint>

#include "voice_editor/ui/map.h"

class WoiceEdit;
struct rznaPoint;

// Fill and back colours of the small maps, as texel words (red in the low byte).
constexpr uint32_t rzuiWave_mini_fill_high = 0xFF6ECC22u;
constexpr uint32_t rzuiWave_mini_back_high = 0xFF436600u;
constexpr uint32_t rzuiWave_mini_fill_low = 0xFF5B9600u;
constexpr uint32_t rzuiWave_mini_back_low = 0xFF365000u;
constexpr uint32_t rzuiEnve_mini_fill = 0xFF226ECCu;
constexpr uint32_t rzuiEnve_mini_back = 0xFF004366u;

// The envelope's level at time (in its steps) by the editor's reading: points consumed while
// their x fits the time left, a line from level 0 at time 0 up to the first point, straight
// lines between points, the last level after the last point. count is the number of points.
int64_t rzuiEnvelope_level_at(const rznaPoint* points, int count, int64_t time);
// The number of head points an editor's envelope uses: 1 plus the used slots from entry 1 on.
int rzuiEnvelope_point_count(const rznaPoint* points);

class rzuiWave_mini : public rzuiMap {
  public:
    static constexpr int k_size = 64;

    ~rzuiWave_mini() override;
    bool create(WoiceEdit* document, int unit);
    int unit_index() const { return unit_; }

    bool redraw_map() override;
    void draw(rzuiCursor* cursor) override;

  private:
    bool created_ = false;
    WoiceEdit* document_ = nullptr;
    int32_t unit_ = 0;
};

class rzuiEnve_mini : public rzuiMap {
  public:
    static constexpr int k_width = 148;
    static constexpr int k_height = 64;
    static constexpr int k_steps_per_column = 20;

    ~rzuiEnve_mini() override;
    bool create(WoiceEdit* document, int unit);
    int unit_index() const { return unit_; }
    // The row where the curve lies in a column: rows above it show the back picture.
    int curve_row(int column) const;

    bool redraw_map() override;
    void draw(rzuiCursor* cursor) override;

  private:
    bool created_ = false;
    WoiceEdit* document_ = nullptr;
    int32_t unit_ = 0;
};
