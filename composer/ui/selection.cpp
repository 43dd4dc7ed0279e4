/*
 * Holds the selected clock range together with the bar rectangle and its two palette colours, and
 * draws the range by mapping clocks to x with the ruler's beat width and the time scroll bar's
 * offset. if_Selection_Set keeps start <= end, and if_Selection_SetRect must run before
 * if_Selection_Put.
 */
#include "composer/ui/selection.h"

#include <algorithm>

#include "composer/app.h"
#include "composer/ui/interface.h"
#include "composer/ui/ruler.h"
#include "engine/master.h"
#include "engine/numeric.h"
#include "engine/service.h"

namespace {

constexpr int k_colour_bar = 126;
constexpr int k_colour_selection = 127;

int32_t g_start = 0, g_end = 0;
qoFRect g_bar{0, 0, 0, 0};
uint32_t g_bar_argb = 0, g_selection_argb = 0;

const rznaMaster* master() {
    return g_composer.service ? g_composer.service->master : nullptr;
}

// Example: clock 2000 with beat_clock 480 and 4 beats gives per_meas 1920, so meas 1, beat
// (2000/480)%4 = 0 and in_beat 80. A beat clock or beat count of 0 yields zeros instead of
// dividing by zero. per_meas is computed in 64 bits so the product cannot overflow.
void split(int32_t clock, int32_t beat_clock, int32_t beats, int32_t* meas, int32_t* beat, int32_t* in_beat) {
    const int64_t per_meas = int64_t{beat_clock} * beats;
    *meas = per_meas > 0 ? rzna_sat32(clock / per_meas) : 0;
    *beat = beat_clock > 0 && beats > 0 ? (clock / beat_clock) % beats : 0;
    *in_beat = beat_clock > 0 ? clock % beat_clock : 0;
}

} // namespace

bool if_Selection_Initialize(const qoPalette* palette) {
    // Initialization fails if either colour is missing, and in that case the range is left as it
    // was.
    if (!if_GetColour(palette, k_colour_bar, &g_bar_argb) ||
        !if_GetColour(palette, k_colour_selection, &g_selection_argb))
        return false;
    if_Selection_Reset();
    return true;
}

void if_Selection_Reset() {
    g_start = g_end = 0;
}

void if_Selection_SetRect(const qoFRect* client) {
    if (!client) return;
    // The bar spans from the left column to the right edge minus the bar side, in a 14-dot strip
    // 75 to 89 dots below the client top.
    g_bar = {client->left + if_left_column, client->top + 75, client->right - if_bar_side, client->top + 89};
}

qoFRect if_Selection_GetRect() {
    return g_bar;
}

void if_Selection_Get(int32_t* start, int32_t* end) {
    if (start) *start = g_start;
    if (end) *end = g_end;
}

void if_Selection_GetMeasBeatClock(int32_t* start_meas, int32_t* start_beat, int32_t* start_clock,
                                   int32_t* end_meas, int32_t* end_beat, int32_t* end_clock) {
    int beats = 0, beat_clock = 0, meas = 0;
    float tempo = 0;
    // With no master, beats and beat_clock stay 0, so split gives all zeros.
    if (const rznaMaster* m = master()) m->get_all(&beats, &tempo, &beat_clock, &meas);
    split(g_start, beat_clock, beats, start_meas, start_beat, start_clock);
    split(g_end, beat_clock, beats, end_meas, end_beat, end_clock);
}

void if_Selection_Set(int32_t a, int32_t b) {
    g_start = std::min(a, b);
    g_end = std::max(a, b);
}

void if_Selection_SelectAll() {
    const rznaMaster* m = master();
    if (!m) return;
    // The range runs from 0 to the clock the master reports for measure get_meas_num(), beat 0,
    // clock 0.
    if_Selection_Set(0, m->get_clock(m->get_meas_num(), 0, 0));
}

void if_Selection_Put() {
    qowDxDraw* draw = g_composer.draw;
    if (!draw) return;
    draw->fill_rect(&g_bar, g_bar_argb, &g_bar);
    const int64_t bw = if_Ruler_GetBeatWidth();
    const rznaMaster* m = master();
    // 480 stands in when there is no master or its beat clock is not positive, so x_of never
    // divides by zero.
    const int64_t c = m && m->get_beat_clock() > 0 ? m->get_beat_clock() : 480;
    const int64_t offset = scrl_time.get_offset();
    const int64_t left = rzna_f2i64(g_bar.left);
    // Example: with bw 48, c 480, offset 20 and left 100, clock 960 maps to 96 - 20 + 100 = 176.
    auto x_of = [&](int64_t clock) { return clock * bw / c - offset + left; };
    int64_t x0 = x_of(g_start), x1 = 0;
    float top = 0, bottom = 0;
    // An empty range is drawn as a 2-dot marker inset 3 dots, taller than the 5-dot inset of a
    // real range.
    if (g_start == g_end) {
        x1 = x0 + 2;
        top = g_bar.top + 3;
        bottom = g_bar.bottom - 3;
    } else {
        x1 = x_of(g_end);
        top = g_bar.top + 5;
        bottom = g_bar.bottom - 5;
    }
    // The span is clipped to the bar, and a range wholly scrolled out of view draws nothing.
    x0 = std::max(x0, left);
    x1 = std::min(x1, rzna_f2i64(g_bar.right));
    if (x0 >= x1) return;
    const qoFRect r{static_cast<float>(x0), top, static_cast<float>(x1), bottom};
    draw->fill_rect(&r, g_selection_argb, &g_bar);
}
