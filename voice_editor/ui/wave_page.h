// The wave page of the selected unit: the wave map (the wave as the oscillator computes it, with
// the drawn points of a coordinate wave), its header (the mode switch and the way back), the
// overtone list of an overtone wave and the preset buttons.
//
// A coordinate wave holds up to 31 points in ascending x within one period of 256, y -127..127
// as drawn (a loaded or inverted wave may hold -128); entry 0 stays at x 0 and is never taken by
// the mouse. An overtone wave holds 31 harmonics, entry i harmonic i + 1, amplitude -128..128.
#pragma once

#include <cstdint>

#include "voice_editor/ui/map.h"
#include "voice_editor/ui/overtone_sines.h"

class WoiceEdit;
class qoScroll;
class rzuiPointFocus;
struct rznaVoiceUnit;

// The grid words of the wave map (texel words, red in the low byte).
constexpr uint32_t rzuiWave_fill_high[3] = {0xFFA1E153, 0xFF87D63A, 0xFF6ECC22}; // major, minor, plain
constexpr uint32_t rzuiWave_fill_low[3] = {0xFF8BC922, 0xFF73AF11, 0xFF5B9600};
constexpr uint32_t rzuiWave_back[3] = {0xFF438000, 0xFF437300, 0xFF436600};
constexpr uint32_t rzuiWave_grey_fill_high = 0xFF808080;
constexpr uint32_t rzuiWave_grey_fill_low = 0xFF606060;
constexpr uint32_t rzuiWave_grey_back_high = 0xFF404040;
constexpr uint32_t rzuiWave_grey_back_low = 0xFF303030;

// x 0..255, y -127..127.
void Wave_ClampPoint(int* x, int* y);

class rzuiWave : public rzuiMap {
  public:
    static constexpr int k_width = 512;
    static constexpr int k_height = 256;
    static constexpr int k_surface = 3;

    ~rzuiWave() override;
    bool create(WoiceEdit* document, rzuiPointFocus* focus);

    // A screen position as wave x and y (not clamped).
    void to_wave(int mouse_x, int mouse_y, int* x, int* y) const;
    // Points 1..n-1 of a coordinate wave.
    bool get_point(int index, int* x, int* y) const;
    // Clamped, and kept between its neighbours' x.
    bool set_point(int index, int x, int y);
    int hit_point(const rzuiCursor& cursor) const;
    int add_point(const rzuiCursor& cursor);
    bool drag_point(const rzuiCursor& cursor);
    bool delete_point(int index);

    bool act_free(rzuiCursor* cursor) override;
    bool act1(rzuiCursor* cursor) override;
    void draw(rzuiCursor* cursor) override;
    bool redraw_map() override;
    bool move_point(int index, int dx, int dy) override;
    bool step_point(bool backwards) override;

  private:
    rznaVoiceUnit* coordinate_unit() const;

    bool created_ = false;
    WoiceEdit* document_ = nullptr;
    rzuiPointFocus* focus_ = nullptr;
    int32_t press_x_ = 0, press_y_ = 0;
    rzuiOvertoneSines sines_;
};

class rzuiWaveHead : public rzui {
  public:
    static constexpr int k_back = 2;

    ~rzuiWaveHead() override;
    bool create(WoiceEdit* document);
    // Asks first (OK and Cancel); refused for the unit's own mode and when not confirmed.
    bool switch_mode(int mode);

    bool act_free(rzuiCursor* cursor) override;
    bool act2(rzuiCursor* cursor) override;
    void draw(rzuiCursor* cursor) override;

  private:
    bool created_ = false;
    WoiceEdit* document_ = nullptr;
    rzuiButton buttons_[3];
};

class rzuiSines : public rzui {
  public:
    static constexpr int k_rows = 31;
    static constexpr int k_row_height = 24;

    ~rzuiSines() override;
    bool create(WoiceEdit* document);

    // The amplitude offset and the row under a mouse position.
    void to_sines(int mouse_x, int mouse_y, int* offset, int* row) const;
    int get_amplitude(int row) const;
    bool set_amplitude(int row, int value);
    bool reset_amplitude(int row) { return set_amplitude(row, 0); }
    // The row whose knob is under the cursor, -1 for none.
    int knob_hit(const rzuiCursor& cursor) const;
    qoScroll* scroll() const { return scroll_; }

    bool on_layout() override;
    bool act_free(rzuiCursor* cursor) override;
    bool act1(rzuiCursor* cursor) override;
    bool act2(rzuiCursor* cursor) override;
    bool act6(rzuiCursor* cursor) override;
    void draw(rzuiCursor* cursor) override;

  private:
    rznaVoiceUnit* overtone_unit() const;

    bool created_ = false;
    WoiceEdit* document_ = nullptr;
    int32_t pressed_value_ = 0;
    qoScroll* scroll_ = nullptr;
};

// The random numbers of preset 4: next answers a non-negative number each call. The program's
// source discards (the local second mod 10) values of the C library's generator, which the
// program never seeds, and answers the next; tests give a fixed one. Null restores it.
typedef int (*rzuiRandomNext)(void* user);
void rzuiWavePreset_set_random(rzuiRandomNext next, void* user);
// a + (next mod (b - a + 1)).
int RandomRange(int a, int b);

class rzuiWavePreset : public rzui {
  public:
    static constexpr int k_buttons = 6;

    ~rzuiWavePreset() override;
    bool create(WoiceEdit* document);
    // The preset on the selected unit in its mode; false without one.
    bool apply(int preset);
    static void coordinate_preset(rznaVoiceUnit* unit, int preset);
    static void overtone_preset(rznaVoiceUnit* unit, int preset);

    bool act_free(rzuiCursor* cursor) override;
    bool act2(rzuiCursor* cursor) override;
    void draw(rzuiCursor* cursor) override;

  private:
    bool created_ = false;
    WoiceEdit* document_ = nullptr;
    rzuiButton buttons_[k_buttons];
};
