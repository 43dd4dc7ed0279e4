#include "composer/ui/value_track.h"

#include <algorithm>
#include <cstring>

#include "composer/app.h"
#include "composer/current.h"
#include "composer/ui/interface.h"
#include "composer/ui/name_glyphs.h"
#include "composer/ui/ruler.h"
#include "composer/ui/tab.h"
#include "composer/ui/woice_list.h"
#include "engine/evelist.h"
#include "engine/numeric.h"
#include "engine/service.h"
#include "framework/ui/digits.h"
#include "framework/ui/sheet_cells.h"

namespace {

constexpr int k_colour_line = 110;
constexpr int k_colour_point = 111;

constexpr int64_t k_pan_base = 64;
constexpr int64_t k_volume_base = 104;
constexpr int64_t k_portament_level = 64;

// A label's height, the room it claims before the next one may lie beside it, and its cell.
constexpr int64_t k_label_height = 16;
struct Label {
    int64_t width;
    qoFRect cell;
};
constexpr Label k_woice_label{128, qoCell_rzk_woice_label};
constexpr Label k_group_label{24, qoCell_rzk_group_row};
constexpr Label k_tuning_label{64, qoCell_rzk_tuning_label};

qoFRect g_track{0, 0, 0, 0};
uint32_t g_line = 0, g_point = 0;

// The track's edges in whole dots, and where song x 0 lies, for one drawing.
struct Frame {
    int64_t left, right, top, bottom, origin;
};

void fill(const Frame& f, int64_t l, int64_t t, int64_t r, int64_t b, uint32_t argb) {
    l = std::max(l, f.left);
    r = std::min(r, f.right);
    t = std::max(t, f.top);
    b = std::min(b, f.bottom);
    // The drawer draws nothing for an inverted rectangle; nor is it asked to.
    if (l >= r || t >= b) return;
    const qoFRect rect{static_cast<float>(l), static_cast<float>(t), static_cast<float>(r),
                       static_cast<float>(b)};
    g_composer.draw->fill_rect(&rect, argb, &g_track);
}

void put(const Frame& f, int64_t x, int64_t y, const qoFRect& cell, int surface = if_surface_fields) {
    const int64_t w = rzna_f2i64(cell.right - cell.left), h = rzna_f2i64(cell.bottom - cell.top);
    if (x + w <= f.left || x >= f.right || y + h <= f.top || y >= f.bottom) return;
    g_composer.draw->put(static_cast<float>(x), static_cast<float>(y), &cell, surface, &g_track);
}

int64_t x_of(const Frame& f, int64_t clock) {
    return if_Ruler_SongXOfClock(clock) + f.origin;
}

void put_velocity(const Frame& f, const rznaEvent* events, int count) {
    for (int i = 0; i < count; ++i) {
        const int64_t x = x_of(f, events[i].clock);
        if (x >= f.left - 8) put(f, x, f.bottom - events[i].value - 8, qoCell_rzk_velocity_mark);
    }
}

void put_portament(const Frame& f, const rznaEvent* events, int count) {
    const int64_t y = f.bottom - k_portament_level;
    const qoFRect start = qoCell_rzk_portament_cap, end_cap = qoCell_member(qoCell_rzk_portament_cap, 1);
    for (int i = 0; i < count; ++i) {
        const rznaEvent& e = events[i];
        const int64_t x = x_of(f, e.clock);
        // A length below 0 comes from a file only: a point in time, as a length of 0.
        if (e.value <= 0) {
            put(f, x, y - 8, qoCell_rzk_portament_zero);
            continue;
        }
        const int64_t end = x_of(f, int64_t{e.clock} + e.value);
        fill(f, x + 2, y - 2, end - 2, y + 2, g_point);
        if (x >= f.left - 2) put(f, x, y - 8, start);
        if (end < f.right - 2) put(f, end, y - 8, end_cap);
    }
}

// Labels that would overlap climb one above the other, and start again at the bottom when they
// would leave the track.
void put_labels(const Frame& f, int kind, const rznaEvent* events, int count) {
    const Label& label = kind == rznaEVENTKIND_VOICE_NO   ? k_woice_label
                         : kind == rznaEVENTKIND_GROUP_NO ? k_group_label
                                                          : k_tuning_label;
    const int woices = g_composer.service ? g_composer.service->woice_num() : 0;
    const qoFRect clip = g_track;
    int64_t previous_x = 0, y = f.bottom - k_label_height;
    for (int i = 0; i < count; ++i) {
        const rznaEvent& e = events[i];
        const int64_t x = x_of(f, e.clock);
        if (i > 0 && x <= previous_x + label.width) {
            y -= k_label_height;
            if (y < f.top) y = f.bottom - k_label_height;
        } else {
            y = f.bottom - k_label_height;
        }
        previous_x = x;
        if (x + label.width <= f.left || x >= f.right) continue;
        put(f, x, y, label.cell);
        const float fx = static_cast<float>(x), fy = static_cast<float>(y);
        if (kind == rznaEVENTKIND_TUNING) {
            float factor = 0;
            std::memcpy(&factor, &e.value, sizeof factor);
            digits_put_fixed5(fx + 4, fy + 4, factor, &clip);
            continue;
        }
        digits_put_int_clip(fx + 4, fy + 4, e.value, 2, &clip);
        // A voice number from a file may name no voice, or be negative: only a voice's own row.
        if (kind == rznaEVENTKIND_VOICE_NO && e.value >= 0 && e.value < woices) {
            const qoFRect name = if_NameCell(e.value);
            put(f, x + 24, y + 2, name, if_NameSurface(if_WoiceName_first_surface, e.value));
        }
    }
}

// A line at the value in force: a bar to each event, a connector to its value, a point there.
void put_steps(const Frame& f, int64_t base, const rznaEvent* events, int count) {
    int64_t y = f.bottom - base;
    int64_t s = f.left;
    for (int i = 0; i < count; ++i) {
        const int64_t x = x_of(f, events[i].clock);
        const int64_t to = f.bottom - events[i].value;
        fill(f, s, y - 2, x, y + 2, g_line);
        // Two dots shorter on the new value's side, whichever way the line goes.
        if (to > y)
            fill(f, x, y, x + 2, to - 2, g_line);
        else if (to < y)
            fill(f, x, to + 2, x + 2, y, g_line);
        fill(f, x, to - 2, x + 2, to + 2, g_point);
        y = to;
        s = x < f.left ? f.left : x + 2;
    }
    fill(f, s, y - 2, f.right, y + 2, g_line);
}

} // namespace

bool if_ValueTrack_Initialize(const qoPalette* palette) {
    return if_GetColour(palette, k_colour_point, &g_point) && if_GetColour(palette, k_colour_line, &g_line);
}

void if_ValueTrack_SetRect(const qoFRect* client) {
    if (!client) return;
    const bool shown = if_KindSelect_IsTrackShown() && if_Tab_GetMode() != TAB_MODE_WOICES;
    const float bottom = client->bottom - if_bar_side;
    g_track = {client->left + if_left_column, shown ? client->bottom - if_value_track : bottom,
               client->right - if_bar_side, bottom};
}

qoFRect if_ValueTrack_GetRect() {
    return g_track;
}

void if_ValueTrack_Put() {
    // A hidden track has no height: nothing of it shows.
    if (!(g_track.bottom > g_track.top)) return;
    tile_put_horizontal(&g_track, &qoCell_rzk_track_back, 1, 0, if_surface_fields);
    const int unit = Unit_GetCurrent();
    if (unit < 0) return;
    const int index = if_KindSelect_GetKind();
    const int kind = if_KindSelect_EventKind(index);
    const rznaEvent* events = nullptr;
    const int count = if_Ruler_GatherEvents(unit, kind, &events);
    Frame f;
    f.left = rzna_f2i64(g_track.left);
    f.right = rzna_f2i64(g_track.right);
    f.top = rzna_f2i64(g_track.top);
    f.bottom = rzna_f2i64(g_track.bottom);
    f.origin = f.left - scrl_time.get_offset();
    switch (kind) {
    case rznaEVENTKIND_VELOCITY:
        put_velocity(f, events, count);
        break;
    case rznaEVENTKIND_PORTAMENT:
        put_portament(f, events, count);
        break;
    case rznaEVENTKIND_VOICE_NO:
    case rznaEVENTKIND_GROUP_NO:
    case rznaEVENTKIND_TUNING:
        put_labels(f, kind, events, count);
        break;
    default:
        put_steps(f, kind == rznaEVENTKIND_VOLUME ? k_volume_base : k_pan_base, events, count);
        break;
    }
    if (count > 0) if_Ruler_ReleaseGather();
}
