// The map base of the panels that show a picture of the voice (the wave and envelope editors and
// the small previews of each unit), the slider and button records every panel draws with, and
// the small numbers and time labels of the maps.
//
// A map keeps three pictures of width × height texel words (bytes red, green, blue, alpha in
// memory, so the word FF53A1E1 is red E1, green A1, blue 53): the fill pattern drawn below the
// curve, the back pattern above it, both made once, and the composite made from them column by
// column when the map was marked, then uploaded into the map's blank surface in one write.
#pragma once

#include <cstdint>

#include "framework/ui/dxdraw.h"
#include "voice_editor/ui/rzui.h"

class rzuiMap : public rzui {
  public:
    ~rzuiMap() override;

    // Refused when the buffers exist (they are kept); a size of 0 or a failed allocation
    // releases all three.
    bool alloc_buffers(int width, int height, int surface);
    void release_buffers();
    bool buffers_ready() const { return buffers_ready_ != 0; }
    void request_redraw() { redraw_needed_ = 1; }
    bool redraw_needed() const { return redraw_needed_ != 0; }

    // The panel set reaches the three slots below only through these: a hidden map does
    // nothing and the call answers true.
    bool redraw_if_shown();
    bool move_point_if_shown(int index, int dx, int dy);
    bool step_point_if_shown(bool backwards);

    virtual bool redraw_map() = 0;
    virtual bool move_point(int, int, int) { return false; }
    virtual bool step_point(bool) { return false; }

    int map_width() const { return width_; }
    int map_height() const { return height_; }
    int surface() const { return surface_; }
    const uint32_t* composite() const { return composite_; }
    uint32_t* fill_picture() { return fill_; }
    uint32_t* back_picture() { return back_; }

  protected:
    // Column j of the composite: rows above row from the back picture, rows from row down
    // from the fill picture, both at the pattern's column. row is clamped to the picture.
    void compose_column(int column, int row, int pattern_column);
    // Every column at once, row by row through memory (a column at a time strides a whole row
    // per word): column j takes rows[j] and pattern_columns[j] as compose_column does. Both
    // arrays hold one entry per column.
    void compose_all(const int* rows, const int* pattern_columns);
    // The composite into the map's surface; the mark is cleared.
    bool upload();

  private:
    uint8_t buffers_ready_ = 0;
    uint32_t* composite_ = nullptr;
    uint32_t* fill_ = nullptr;
    uint32_t* back_ = nullptr;
    uint8_t redraw_needed_ = 0;
    int32_t surface_ = 0;
    int32_t width_ = 0, height_ = 0;
};

// A slider's look and place; every slider of the program is horizontal.
struct rzuiSlider {
    uint8_t vertical = 0;
    float scale = 1.0f; // value units per screen unit
    int32_t knob_x = 0; // where value 0 lies, from the panel's top-left
    int32_t knob_y = 0;
    int32_t text_x = 0; // where the value is printed
    int32_t text_y = 0;

    // The value under a mouse position, by the knob's origin.
    int value_at(const rzui& panel, int mouse_x, int mouse_y) const;
    // The knob's box at a value: 16 wide, 12 high around its centre.
    bool knob_hit(const rzui& panel, int value, const rzuiCursor& cursor) const;
    // The knob by state and the value in three digits, clipped to the panel.
    void draw(const rzui& panel, int value, int state) const;
};

// A sprite button: its cell in column 0 and state 0, moved right by columns and down by states.
struct rzuiButton {
    int32_t index = 0;
    float x = 0, y = 0;
    const qoFRect* cell = nullptr;

    bool hit(const rzui& panel, const rzuiCursor& cursor) const;
    void draw(const rzui& panel, int state) const;
    void set_index(int column) { index = column; }
    // The source cell for a state.
    qoFRect source(int state) const;
};

// Four digit places at x, x + 4, x + 8, x + 12, right-aligned, leading zeros blank, the minus
// sign just left of the first digit; values beyond ±9999 show ±9999.
void TinyDigits_Put(float x, float y, int value, const qoFRect* clip);
void TinyDigits_PutUnclipped(float x, float y, int value);
// Tenths of a second as "|9.9": the mark, the tens digit, the point and the units digit;
// tenths limited to 0..99.
void TimeLabel_Put(float x, float y, int tenths, const qoFRect* clip);
