/*
 * Allocates a map's three pictures, builds the composite from a boundary row per column, and
 * uploads it; it also draws the slider, button and small-number records every panel uses. A map
 * subclass allocates once and fills the fill and back pictures. On each redraw it composes every
 * column with compose_column or compose_all and then calls upload. The *_if_shown calls guard the
 * subclass's virtual slots. Sliders and buttons keep no panel state: each call takes the panel
 * whose rectangle places them.
 */
#include "voice_editor/ui/map.h"

#include <algorithm>
#include <climits>

#include "engine/numeric.h"
#include "framework/base/text.h"
#include "framework/ui/digits.h"
#include "framework/ui/sheet_cells.h"

rzuiMap::~rzuiMap() {
    release_buffers();
}

bool rzuiMap::alloc_buffers(int width, int height, int surface) {
    if (buffers_ready_) return false;
    // Sized in 64 bits so width × height × 4 cannot overflow before the INT_MAX check; 512 × 256
    // gives 524288 bytes.
    const int64_t bytes = int64_t{width} * height * 4;
    if (width <= 0 || height <= 0 || bytes > INT_MAX) {
        release_buffers();
        return false;
    }
    const int n = static_cast<int>(bytes);
    // One failed allocation releases all three, so the pictures exist together or not at all.
    if (!qoMem_zero_alloc(&composite_, n) || !qoMem_zero_alloc(&fill_, n) || !qoMem_zero_alloc(&back_, n)) {
        release_buffers();
        return false;
    }
    width_ = width;
    height_ = height;
    surface_ = surface;
    buffers_ready_ = 1;
    return true;
}

void rzuiMap::release_buffers() {
    qoMem_free(&composite_);
    qoMem_free(&fill_);
    qoMem_free(&back_);
    width_ = height_ = 0;
    buffers_ready_ = 0;
}

bool rzuiMap::redraw_if_shown() {
    return !is_shown() || redraw_map();
}

bool rzuiMap::move_point_if_shown(int index, int dx, int dy) {
    return !is_shown() || move_point(index, dx, dy);
}

bool rzuiMap::step_point_if_shown(bool backwards) {
    return !is_shown() || step_point(backwards);
}

void rzuiMap::compose_column(int column, int row, int pattern_column) {
    if (!buffers_ready_ || column < 0 || column >= width_ || pattern_column < 0 || pattern_column >= width_)
        return;
    // Row 0 makes the whole column fill and row height_ the whole column back; a column or pattern
    // column outside the picture is skipped above.
    const int r = std::clamp(row, 0, height_);
    for (int y = 0; y < height_; y++) {
        const size_t at = static_cast<size_t>(y) * width_;
        composite_[at + column] = (y < r ? back_ : fill_)[at + pattern_column];
    }
}

void rzuiMap::compose_all(const int* rows, const int* pattern_columns) {
    if (!buffers_ready_ || !rows || !pattern_columns) return;
    // The columns are checked once, not per texel. A map whose patterns do not scroll takes each
    // column from its own: the inner loop is then a plain select the compiler turns into vector
    // code (the texel loop is most of a redraw's time).
    bool own_columns = true, in_range = true;
    for (int j = 0; j < width_; j++) {
        own_columns = own_columns && pattern_columns[j] == j;
        in_range = in_range && pattern_columns[j] >= 0 && pattern_columns[j] < width_;
    }
    for (int y = 0; y < height_; y++) {
        const size_t at = static_cast<size_t>(y) * width_;
        uint32_t* out = composite_ + at;
        const uint32_t* back = back_ + at;
        const uint32_t* fill = fill_ + at;
        if (own_columns) {
            for (int j = 0; j < width_; j++)
                out[j] = y < rows[j] ? back[j] : fill[j];
        } else if (in_range) {
            for (int j = 0; j < width_; j++)
                out[j] = (y < rows[j] ? back : fill)[pattern_columns[j]];
        } else {
            // Pattern columns outside the picture take the nearest edge column instead of reading
            // beyond the row.
            for (int j = 0; j < width_; j++) {
                const int p = std::clamp(pattern_columns[j], 0, width_ - 1);
                out[j] = y < rows[j] ? back[p] : fill[p];
            }
        }
    }
}

bool rzuiMap::upload() {
    // Cleared first, so the mark is gone whether or not the buffers exist or the write succeeds.
    redraw_needed_ = 0;
    qowDxDraw* draw = rzui_drawer();
    return buffers_ready_ && draw && draw->write_texels(surface_, composite_, width_, height_);
}

// ---- slider and button ----------------------------------------------------------------------

int rzuiSlider::value_at(const rzui& panel, int mouse_x, int mouse_y) const {
    const qoFRect& r = panel.rect();
    // A vertical slider's value grows upwards. Horizontally, with left 100, knob_x 20, scale 2 and
    // mouse x 130, the value is 2 × (130 − 120) = 20.
    if (vertical)
        return rzna_f2i(scale * ((r.top + static_cast<float>(knob_y)) - static_cast<float>(mouse_y)));
    return rzna_f2i(scale * (static_cast<float>(mouse_x) - (r.left + static_cast<float>(knob_x))));
}

bool rzuiSlider::knob_hit(const rzui& panel, int value, const rzuiCursor& cursor) const {
    const qoFRect& r = panel.rect();
    // The inverse of value_at: value 20 at scale 2 moves the knob centre 10 units from its origin.
    const float shift = static_cast<float>(value) / scale;
    int cx = 0, cy = 0;
    if (vertical) {
        cx = rzna_f2i(r.left + static_cast<float>(knob_x));
        cy = rzna_f2i(r.top + static_cast<float>(knob_y) - shift);
    } else {
        cx = rzna_f2i(r.left + static_cast<float>(knob_x) + shift);
        cy = rzna_f2i(r.top + static_cast<float>(knob_y));
    }
    const int64_t x = cursor.x(), y = cursor.y();
    // Compared in 64 bits so adding the half-box to an extreme cursor coordinate cannot overflow;
    // the box is half-open on its right and bottom.
    return int64_t{cx} - 8 <= x && x < int64_t{cx} + 8 && int64_t{cy} - 6 <= y && y < int64_t{cy} + 6;
}

void rzuiSlider::draw(const rzui& panel, int value, int state) const {
    qowDxDraw* d = rzui_drawer();
    if (!d) return;
    const qoFRect& r = panel.rect();
    // States outside 0..2 take the nearest of the three knob looks.
    const int look = std::clamp(state, 0, 2);
    const float shift = static_cast<float>(value) / scale;
    if (vertical) {
        const qoFRect cell = qoCell_rzv_knob_v(look);
        // The −8 and −6 centre the 16 × 12 knob cell on the knob's position.
        d->put(r.left + static_cast<float>(knob_x) - 8, r.top + static_cast<float>(knob_y) - shift - 6, &cell,
               rzui_parts_surface, &r);
    } else {
        const qoFRect cell = qoCell_rzv_knob_h(look);
        d->put(r.left + static_cast<float>(knob_x) + shift - 8, r.top + static_cast<float>(knob_y) - 6, &cell,
               rzui_parts_surface, &r);
    }
    digits_put_int_clip(r.left + static_cast<float>(text_x), r.top + static_cast<float>(text_y), value, 3,
                        &r);
}

qoFRect rzuiButton::source(int state) const {
    if (!cell) return {0, 0, 0, 0};
    const float w = cell->right - cell->left, h = cell->bottom - cell->top;
    const float dx = w * static_cast<float>(index), dy = h * static_cast<float>(state);
    // For a 16 × 12 cell, index 2 and state 1 read the cell 32 to the right and 12 down.
    return {cell->left + dx, cell->top + dy, cell->right + dx, cell->bottom + dy};
}

bool rzuiButton::hit(const rzui& panel, const rzuiCursor& cursor) const {
    if (!cell) return false;
    const float left = panel.rect().left + x, top = panel.rect().top + y;
    // The hit box has the cell's size, placed at the button's offset from the panel's top-left.
    return cursor.in_rect(left, top, left + (cell->right - cell->left), top + (cell->bottom - cell->top));
}

void rzuiButton::draw(const rzui& panel, int state) const {
    qowDxDraw* d = rzui_drawer();
    if (!d || !cell) return;
    const qoFRect s = source(std::clamp(state, 0, 2));
    d->put(panel.rect().left + x, panel.rect().top + y, &s, rzui_parts_surface, &panel.rect());
}

// ---- small numbers ----------------------------------------------------------------------------

namespace {

void tiny_put(float x, float y, int value, const qoFRect* clip) {
    qowDxDraw* d = rzui_drawer();
    if (!d) return;
    const int v = std::clamp(value, -9999, 9999);
    const int magnitude = v < 0 ? -v : v;
    // For −45 the digits are 0, 0, 4, 5: first becomes 2, the digits land at x + 8 and x + 12, and
    // the minus at x + 4.
    int digits[4] = {magnitude / 1000, magnitude / 100 % 10, magnitude / 10 % 10, magnitude % 10};
    // If every digit is 0, first stays 3, so zero shows as a single digit at x + 12.
    int first = 3;
    for (int i = 0; i < 4; i++)
        if (digits[i] != 0) {
            first = i;
            break;
        }
    for (int i = first; i < 4; i++) {
        const qoFRect cell = qoCell_rzv_tiny_digit(digits[i]);
        d->put(x + 4.0f * static_cast<float>(i), y, &cell, rzui_parts_surface, clip);
    }
    // A four-digit negative value has first 0, so its minus goes to x − 4.
    if (v < 0)
        d->put(x + 4.0f * static_cast<float>(first - 1), y, &qoCell_rzv_tiny_minus, rzui_parts_surface, clip);
}

} // namespace

void TinyDigits_Put(float x, float y, int value, const qoFRect* clip) {
    tiny_put(x, y, value, clip);
}

void TinyDigits_PutUnclipped(float x, float y, int value) {
    tiny_put(x, y, value, nullptr);
}

void TimeLabel_Put(float x, float y, int tenths, const qoFRect* clip) {
    qowDxDraw* d = rzui_drawer();
    if (!d) return;
    // For example, 123 tenths show as 9.9.
    const int t = std::clamp(tenths, 0, 99);
    const qoFRect tens = qoCell_rzv_time_digit(t / 10), units = qoCell_rzv_time_digit(t % 10);
    d->put(x, y, &qoCell_rzv_time_mark, rzui_parts_surface, clip);
    d->put(x + 4, y, &tens, rzui_parts_surface, clip);
    d->put(x + 8, y, &qoCell_rzv_time_point, rzui_parts_surface, clip);
    d->put(x + 12, y, &units, rzui_parts_surface, clip);
}
