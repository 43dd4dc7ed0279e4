/*
 * Draws numbers as 8-unit cells cut from one sheet, tiles repeating cells along a strip, and shows
 * a timed start-up logo. digits_bind must run first: until then every digit and tile call draws
 * nothing. The number functions draw on the bound surface, while the tile functions take their own
 * surface and the splash takes its own drawer. Values are clamped to what the field width, or six
 * digits, can show before any cell is drawn. The splash records its moment so that later calls can
 * wait out a minimum showing time.
 */
#include "framework/ui/digits.h"

#include <chrono>
#include <thread>

#include "engine/numeric.h"
#include "framework/base/clock.h"
#include "framework/platform/qt/app_window.h"
#include "framework/ui/sheet_cells.h"

namespace {

// Shared by every number and tile function; null until digits_bind, which turns them into no-ops.
qowDxDraw* g_drawer = nullptr;
int g_surface = 0;
// Monotonic time at which the last splash frame was put; zero before any splash.
uint64_t g_splash_ms = 0;

constexpr float cell = 8.0f;
constexpr int max_width = 6;
// Largest magnitude a field of w digits holds, indexed by w; g_powers is 10^w for the same index.
const int g_limits[max_width + 1] = {0, 9, 99, 999, 9999, 99999, 999999};
const int g_powers[max_width + 1] = {1, 10, 100, 1000, 10000, 100000, 1000000};

qoFRect digit_cell(int d) {
    return qoCell_digit(d);
}
const qoFRect minus_cell = qoCell_minus;
const qoFRect point_cell = qoCell_point;

// With a clip, the coordinates go to the drawer as they are; without one, they are taken relative
// to the drawer's view and clipped to it.
void put_cell(float x, float y, const qoFRect& source, const qoFRect* clip) {
    if (!g_drawer) return;
    if (clip)
        g_drawer->put(x, y, &source, g_surface, clip);
    else
        g_drawer->put_in_view(x, y, &source, g_surface);
}

// Exactly n digits of v, leading zeros drawn; answers the x after them.
float put_digits(float x, float y, int v, int n, const qoFRect* clip) {
    // Walks from the most significant of the n positions down. For v = 42 and n = 4 it draws 0, 0,
    // 4, 2, taking (v / 10^i) % 10 for each.
    for (int i = n - 1; i >= 0; i--) {
        int p = 1;
        for (int k = 0; k < i; k++)
            p *= 10;
        put_cell(x, y, digit_cell((v / p) % 10), clip);
        x += cell;
    }
    return x;
}

// Zero counts as one digit. v must not be negative here; callers pass magnitudes.
int digit_count(int v) {
    int n = 1;
    while (v >= 10) {
        v /= 10;
        n++;
    }
    return n;
}

// Integer part and fraction of a value at n decimals, rounded; a fraction that rounds up to
// 10^n carries into the integer part.
void split(double value, int decimals, int* whole, int* fraction) {
    int w = rzna_f2i(value);
    int64_t p = 1;
    for (int k = 0; k < decimals; k++)
        p *= 10;
    // The fraction is scaled to an integer and rounded by adding half. At zero decimals there is
    // no fraction at all.
    int64_t f = decimals > 0 ? rzna_f2i64((value - w) * static_cast<double>(p) + 0.5) : 0;
    // If the whole part comes out 3 and the scaled fraction 1000 at three decimals, the result
    // becomes 4 and 0 instead of showing 3.1000.
    if (f >= p) {
        f -= p;
        w++;
    }
    *whole = w;
    *fraction = static_cast<int>(f);
}

} // namespace

// Only the pointer is kept; the drawer must outlive every later digit or tile call.
void digits_bind(qowDxDraw* drawer, int surface) {
    g_drawer = drawer;
    g_surface = surface;
}

void digits_put_int_clip(float x, float y, int value, int flags, const qoFRect* clip) {
    // Only the low four bits give the width; other flag bits are ignored here, and a width of 0
    // draws nothing.
    int w = flags & 0xF;
    if (w == 0) return;
    // Wider fields than the table holds take its widest.
    if (w > max_width) w = max_width;
    const int limit = g_limits[w];
    int v = value;
    // With w = 3, the value 1234 shows as 999 and -5000 as -999.
    if (v > limit) v = limit;
    if (v < -limit) v = -limit;
    const bool negative = v < 0;
    if (negative) v = -v;
    // The digits sit right-aligned in the w cells: -5 with w = 3 gives one digit at x + 16 and the
    // minus at x + 8. A value that fills the field puts its minus one cell left of x.
    const int shown = digit_count(v);
    const float first = x + cell * (w - shown);
    if (negative) put_cell(first - cell, y, minus_cell, clip);
    put_digits(first, y, v, shown, clip);
}

void digits_put_int(float x, float y, int value, int flags) {
    digits_put_int_clip(x, y, value, flags, nullptr);
}

void digits_put_fixed5(float x, float y, float value, const qoFRect* clip) {
    // Rounds to five decimals: 1.234567 becomes 123457 and is drawn as 1.23457.
    int n = rzna_f2i(value * 100000.0f + 0.5f);
    // Values that would need a second integer digit show 9.99999; negative ones show 0.00000.
    if (n >= 1000000) n = 999999;
    if (n < 0) n = 0;
    put_cell(x, y, digit_cell(n / 100000), clip);
    put_cell(x + cell, y, point_cell, clip);
    put_digits(x + 2 * cell, y, n % 100000, 5, clip);
}

float digits_put_float(float x, float y, float value, int decimals) {
    // Decimals are clamped to 0..6 so that g_powers is never read outside its bounds.
    if (decimals < 0) decimals = 0;
    if (decimals > max_width) decimals = max_width;
    int whole = 0, fraction = 0;
    // Below zero shows zero; past the cells' range all nines, as the fixed form does.
    if (!(value > 0.0f)) {
        whole = 0;
        fraction = 0;
    } else if (value >= 1000000.0f) {
        whole = 999999;
        fraction = g_powers[decimals] - 1;
    } else {
        split(value, decimals, &whole, &fraction);
        // Rounding can carry a value just below a million up to 1000000, so the clamp is repeated
        // after the split.
        if (whole > 999999) {
            whole = 999999;
            fraction = g_powers[decimals] - 1;
        }
    }
    // The integer part takes as many cells as it has digits, so the point's position moves with
    // the value.
    x = put_digits(x, y, whole, digit_count(whole), nullptr);
    if (decimals > 0) {
        put_cell(x, y, point_cell, nullptr);
        x = put_digits(x + cell, y, fraction, decimals, nullptr);
    }
    return x;
}

float digits_put_float_width(float x, float y, float value, int width, int decimals) {
    if (width < 1) width = 1;
    if (width > max_width) width = max_width;
    if (decimals < 0) decimals = 0;
    if (decimals > max_width) decimals = max_width;
    // The largest value the field shows: width 3 and 2 decimals give 999.99, so 1234.5 is drawn as
    // 999.99.
    const double top = static_cast<double>(g_powers[width]) - 1.0 / g_powers[decimals];
    double v = value;
    if (v > top) v = top;
    int whole = 0, fraction = 0;
    if (v > 0.0) split(v, decimals, &whole, &fraction);
    // A carry from rounding, such as 999.996 at two decimals, can still exceed the width; it then
    // shows all nines.
    if (whole > g_limits[width]) {
        whole = g_limits[width];
        fraction = g_powers[decimals] - 1;
    }
    const int shown = digit_count(whole);
    // The integer part is right-aligned in the width cells, so the point always lands at x + width
    // cells, whatever the value.
    put_digits(x + cell * (width - shown), y, whole, shown, nullptr);
    x += cell * width;
    if (decimals > 0) {
        put_cell(x, y, point_cell, nullptr);
        x = put_digits(x + cell, y, fraction, decimals, nullptr);
    }
    return x;
}

int tile_put_horizontal(const qoFRect* rect, const qoFRect* cells, int count, int offset, int surface) {
    if (!g_drawer || !rect || !cells || count < 1) return 0;
    // Every cell is taken to be as wide as the first; they are laid edge to edge at that width.
    const int width = rzna_f2i(cells[0].right - cells[0].left);
    // A cell under one unit wide would never reach the end.
    if (width < 1) return 0;
    // Splits the offset into whole cells passed and a pixel shift. With width 8, an offset of 20
    // starts at cell 2, drawn 4 units left of the rectangle. An offset of -3 gives a shift of 5
    // and cell -1, which wraps to the last cell.
    int rest = offset % width;
    int turn = offset / width;
    if (rest < 0) {
        rest += width;
        turn--;
    }
    // Taking the remainder twice keeps the start index in 0..count-1 even when turn is negative.
    int n = ((turn % count) + count) % count;
    // The first cell may start left of the rectangle; the drawer's clip to rect cuts off the parts
    // outside.
    for (float x = rect->left - rest; x <= rect->right; x += width) {
        g_drawer->put(x, rect->top, &cells[n], surface, rect);
        n = (n + 1) % count;
    }
    // A caller can pass this index on to continue the cycle in a following strip.
    return n;
}

void tile_put_vertical(const qoFRect* rect, const qoFRect* cells, int count, int offset, int surface) {
    if (!g_drawer || !rect || !cells || count < 1) return;
    const int height = rzna_f2i(cells[0].bottom - cells[0].top);
    if (height < 1) return;
    int rest = offset % height;
    int turn = offset / height;
    if (rest < 0) {
        rest += height;
        turn--;
    }
    int n = ((turn % count) + count) % count;
    for (float y = rect->top - rest; y <= rect->bottom; y += height) {
        g_drawer->put(rect->left, y, &cells[n], surface, rect);
        n = (n + 1) % count;
    }
}

bool splash_put_logo(rzpWindow* window, qowDxDraw* drawer, int surface, float scale) {
    if (!drawer) return false;
    // The load's result is not checked; the frame is drawn from the given surface slot either way.
    drawer->load_surface_scaled(u"img", u"logo", surface, scale);
    int w = 0, h = 0;
    // The drawer's target is used when there is no window, or when the window's size cannot be
    // read.
    if (!(window && rzpAppWindow_get_client_size(window, &w, &h)) && drawer->get_target())
        drawer->get_target()->get_client_size(&w, &h);
    // The view is set to the whole client area with no origin, so the logo's coordinates are
    // client coordinates.
    drawer->set_view(0, 0, static_cast<float>(w), static_cast<float>(h), 0, 0);
    if (drawer->begin_frame()) {
        drawer->fill_view(1.0f, 0.0f, 0.0f, 0.0f);
        // The logo is taken as 80 × 16 at scale 1 and grown with the scale, then centred: a 640 ×
        // 480 client at scale 2 puts it at 240, 224.
        const qoFRect source{0, 0, 80 * scale, 16 * scale};
        drawer->put_in_view((w - 80 * scale) / 2, (h - 16 * scale) / 2, &source, surface);
        drawer->end_frame();
    }
    // The time is stamped even when begin_frame failed and nothing was shown.
    g_splash_ms = qoClock_get().monotonic_ms();
    return true;
}

uint64_t splash_elapsed_ms() {
    const uint64_t now = qoClock_get().monotonic_ms();
    // A clock reading at or before the stamp counts as zero elapsed, so the unsigned subtraction
    // cannot wrap.
    return now > g_splash_ms ? now - g_splash_ms : 0;
}

void splash_wait(uint32_t ms) {
    const uint64_t gone = splash_elapsed_ms();
    // Sleeps only the remainder: waiting for 2000 ms after 1500 ms have passed sleeps 500; past
    // the time it returns at once.
    if (gone < ms) std::this_thread::sleep_for(std::chrono::milliseconds(ms - gone));
}
