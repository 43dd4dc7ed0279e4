#include "composer/ui/ruler.h"

#include <algorithm>
#include <new>
#include <vector>

#include "composer/app.h"
#include "composer/ui/interface.h"
#include "engine/evelist.h"
#include "engine/master.h"
#include "engine/numeric.h"
#include "engine/service.h"
#include "framework/sound/player.h"
#include "framework/ui/digits.h"

namespace {

constexpr int k_colour_measure = 99;
constexpr int k_colour_beat = 100;
constexpr int k_colour_tick = 101;
constexpr int k_colour_back = 102;

qoFRect g_area{0, 0, 0, 0};
int g_beat_width = 48;
int g_divisions = 4;
int g_hovered_beat = 0;
uint32_t g_measure_argb = 0, g_beat_argb = 0, g_tick_argb = 0, g_back_argb = 0;
rznaEvelist* g_gather = nullptr;
bool g_busy = false;
bool g_literal = false;
int g_playing_override = -1;

// Each unit's events in chain order: all of them, its notes (on and key) and each kind alone,
// with the running maximum of their ends, so the first event ending after the view's start is
// a binary search. A form is built for every unit by one walk of the chain when a gather first
// asks for it after the list's revision, the list or the unit count changed: the roll's frame
// after an edit walks once for the notes and leaves the other forms till they are asked for.
struct Run {
    std::vector<const rznaEvent*> events;
    std::vector<int64_t> max_end;
    void clear() {
        events.clear();
        max_end.clear();
    }
    void add(const rznaEvent* e, int64_t end) {
        events.push_back(e);
        max_end.push_back(max_end.empty() ? end : std::max(max_end.back(), end));
    }
    // The first position whose event ends after start (size() when none).
    int first_after(int64_t start) const {
        return static_cast<int>(std::upper_bound(max_end.begin(), max_end.end(), start) - max_end.begin());
    }
};
struct UnitIndex {
    Run all, notes;
    // Positions in notes of the last on and key event before each position (-1 for none).
    std::vector<int32_t> prev_on, prev_key;
    Run kinds[rznaEVENTKIND_NUM];
};
// Forms: 0 all, 1 notes, 2 + kind.
constexpr int k_forms = 2 + rznaEVENTKIND_NUM;
struct Index {
    std::vector<UnitIndex> units;
    const rznaEvelist* list = nullptr;
    uint64_t revision = 0;
    int unit_count = -1;
    bool built[k_forms] = {};
};
Index* g_index = nullptr;

bool playing() {
    if (g_playing_override >= 0) return g_playing_override != 0;
    return g_composer.player && g_composer.player->is_playing();
}

const rznaEvelist* song_events() {
    return g_composer.service && g_composer.service->is_initialised() ? g_composer.service->evelist : nullptr;
}

int beat_clock() {
    const rznaService* s = g_composer.service;
    const int c = s && s->master ? s->master->get_beat_clock() : 0;
    return c > 0 ? c : rznaService::k_edit_beat_clock;
}

int beats_per_measure() {
    const rznaService* s = g_composer.service;
    const int n = s && s->master ? s->master->get_beat_num() : 0;
    return n > 0 ? n : 4;
}

int measure_count() {
    const rznaService* s = g_composer.service;
    return s && s->master ? std::max(0, s->master->get_meas_num()) : 0;
}

int unit_count() {
    return g_composer.service ? g_composer.service->unit_num() : 0;
}

int64_t end_of(const rznaEvent& e) {
    return is_length_kind(e.kind) ? int64_t{e.clock} + e.value : int64_t{e.clock};
}

int area_width() {
    return rzna_f2i(g_area.right - g_area.left);
}

void fill(float l, float t, float r, float b, uint32_t argb) {
    const qoFRect rect{l, t, r, b};
    g_composer.draw->fill_rect_in_view(&rect, argb);
}

enum class Form { kind, unit, notes };

int form_number(Form form, int kind) {
    return form == Form::unit ? 0 : form == Form::notes ? 1 : 2 + kind;
}

void build_form(const rznaEvelist* list, int form) {
    std::vector<UnitIndex>& units = g_index->units;
    const int count = static_cast<int>(units.size());
    std::vector<int32_t> last_on, last_key;
    if (form == 1) {
        last_on.assign(units.size(), -1);
        last_key.assign(units.size(), -1);
    }
    for (const rznaEvent* e = list->get_first(); e; e = e->next) {
        if (e->unit >= count) continue;
        UnitIndex& u = units[e->unit];
        if (form == 0) {
            u.all.add(e, end_of(*e));
        } else if (form == 1) {
            if (e->kind != rznaEVENTKIND_ON && e->kind != rznaEVENTKIND_KEY) continue;
            u.prev_on.push_back(last_on[e->unit]);
            u.prev_key.push_back(last_key[e->unit]);
            const int32_t at = static_cast<int32_t>(u.notes.events.size());
            (e->kind == rznaEVENTKIND_ON ? last_on : last_key)[e->unit] = at;
            u.notes.add(e, end_of(*e));
        } else if (e->kind == form - 2) {
            u.kinds[form - 2].add(e, end_of(*e));
        }
    }
    if (form == 1) {
        for (size_t i = 0; i < units.size(); ++i) {
            units[i].prev_on.push_back(last_on[i]);
            units[i].prev_key.push_back(last_key[i]);
        }
    }
}

// The index of the song as it is now with the form built, or null (the literal walk serves
// then: memory for the index ran out).
const Index* current_index(const rznaEvelist* list, int form) {
    if (!g_index) g_index = new (std::nothrow) Index();
    if (!g_index) return nullptr;
    Index& ix = *g_index;
    const int units = unit_count();
    try {
        if (ix.list != list || ix.revision != list->get_revision() || ix.unit_count != units) {
            ix.units.resize(static_cast<size_t>(units));
            for (UnitIndex& u : ix.units) {
                u.all.clear();
                u.notes.clear();
                u.prev_on.clear();
                u.prev_key.clear();
                for (Run& k : u.kinds)
                    k.clear();
            }
            std::fill(std::begin(ix.built), std::end(ix.built), false);
            ix.list = list;
            ix.revision = list->get_revision();
            ix.unit_count = units;
        }
        if (!ix.built[form]) {
            build_form(list, form);
            ix.built[form] = true;
        }
    } catch (...) {
        // Whatever was half built goes with the key.
        ix.list = nullptr;
        return nullptr;
    }
    return g_index;
}

bool matches(const rznaEvent& e, int unit, Form form, int kind) {
    if (e.unit != unit) return false;
    switch (form) {
    case Form::kind:
        return e.kind == kind;
    case Form::unit:
        return true;
    case Form::notes:
        return e.kind == rznaEVENTKIND_ON || e.kind == rznaEVENTKIND_KEY;
    }
    return false;
}

// Where copying begins, by a walk of the whole chain.
const rznaEvent* begin_literal(const rznaEvelist* list, int unit, Form form, int kind, int64_t start,
                               int64_t end) {
    const rznaEvent* stop = nullptr;
    const rznaEvent* last = nullptr;     // kind: the last one before the stop
    const rznaEvent* first = nullptr;    // unit: the first one
    const rznaEvent* last_on = nullptr;  // notes
    const rznaEvent* last_key = nullptr; // notes
    int on_at = -1, key_at = -1, at = 0;
    for (const rznaEvent* e = list->get_first(); e; e = e->next) {
        if (!matches(*e, unit, form, kind)) continue;
        if (end_of(*e) > start) {
            stop = e;
            break;
        }
        if (form == Form::kind) last = e;
        if (form == Form::unit) {
            if (!first) first = e;
            if (end_of(*e) > 0) last = e;
        }
        if (form == Form::notes) {
            if (e->kind == rznaEVENTKIND_ON) {
                last_on = e;
                on_at = at;
            } else {
                last_key = e;
                key_at = at;
            }
        }
        ++at;
    }
    if (form == Form::unit && !last) last = first;
    if (form == Form::notes) {
        if (last_on && last_key)
            last = on_at < key_at ? last_on : last_key;
        else
            last = last_on ? last_on : last_key;
    }
    if (last) return last;
    return stop && stop->clock < end ? stop : nullptr;
}

int gather_literal(const rznaEvelist* list, int unit, Form form, int kind, int64_t start, int64_t end) {
    const rznaEvent* e = begin_literal(list, unit, form, kind, start, end);
    if (!e) return 0;
    int copied = 0;
    for (; e && copied < if_Ruler_gather_max; e = e->next) {
        if (!matches(*e, unit, form, kind)) continue;
        if (e->clock >= end) break;
        g_gather->append_raw(e->clock, e->unit, e->kind, e->value);
        ++copied;
    }
    return copied;
}

int gather_indexed(const Index& ix, int unit, Form form, int kind, int64_t start, int64_t end) {
    const UnitIndex& u = ix.units[static_cast<size_t>(unit)];
    const Run& run = form == Form::unit ? u.all : form == Form::notes ? u.notes : u.kinds[kind];
    const int n = static_cast<int>(run.events.size());
    const int stop = run.first_after(start);
    int begin = -1;
    if (form == Form::kind && stop > 0) begin = stop - 1;
    if (form == Form::unit && stop > 0) {
        begin = stop - 1;
        while (begin >= 0 && end_of(*run.events[static_cast<size_t>(begin)]) <= 0)
            --begin;
        if (begin < 0) begin = 0;
    }
    if (form == Form::notes) {
        const int on = u.prev_on[static_cast<size_t>(stop)], key = u.prev_key[static_cast<size_t>(stop)];
        if (on >= 0 && key >= 0)
            begin = std::min(on, key);
        else
            begin = on >= 0 ? on : key;
    }
    if (begin < 0) {
        if (stop < n && run.events[static_cast<size_t>(stop)]->clock < end)
            begin = stop;
        else
            return 0;
    }
    int copied = 0;
    for (int i = begin; i < n && copied < if_Ruler_gather_max; ++i) {
        const rznaEvent* e = run.events[static_cast<size_t>(i)];
        if (e->clock >= end) break;
        g_gather->append_raw(e->clock, e->unit, e->kind, e->value);
        ++copied;
    }
    return copied;
}

int gather(int unit, Form form, int kind, const rznaEvent** first) {
    if (first) *first = nullptr;
    const rznaEvelist* list = song_events();
    if (!g_gather || g_busy || !list || !first) return 0;
    if (unit < 0 || unit >= unit_count()) return 0;
    if (form == Form::kind && (kind < 0 || kind >= rznaEVENTKIND_NUM)) return 0;
    int32_t start = 0, end = 0;
    if_Ruler_GetVisibleClocks(&start, &end);
    g_busy = true;
    g_gather->clear_for_loading();
    const Index* ix = g_literal ? nullptr : current_index(list, form_number(form, kind));
    const int copied = ix ? gather_indexed(*ix, unit, form, kind, start, end)
                          : gather_literal(list, unit, form, kind, start, end);
    g_gather->link_appended(false);
    if (copied == 0) {
        g_busy = false;
        return 0;
    }
    *first = g_gather->get_records();
    return copied;
}

} // namespace

void if_Ruler_SetRect(const qoFRect* client) {
    if (!client) return;
    g_area = {client->left + if_left_column, client->top + if_top_bar, client->right - if_bar_side,
              client->bottom - if_bar_side};
    scrl_time.set_rect(&g_area);
}

qoFRect if_Ruler_GetRect() {
    return g_area;
}

bool if_Ruler_Init(int beat_width, int divisions, const qoPalette* palette) {
    if (!if_GetColour(palette, k_colour_measure, &g_measure_argb) ||
        !if_GetColour(palette, k_colour_beat, &g_beat_argb) ||
        !if_GetColour(palette, k_colour_tick, &g_tick_argb) ||
        !if_GetColour(palette, k_colour_back, &g_back_argb))
        return false;
    g_beat_width = beat_width > 0 ? beat_width : 48;
    g_divisions = divisions > 0 ? divisions : 4;
    if_Ruler_Release();
    g_gather = new (std::nothrow) rznaEvelist(nullptr, nullptr, nullptr, nullptr);
    if (!g_gather || !g_gather->allocate(if_Ruler_gather_max)) {
        if_Ruler_Release();
        return false;
    }
    g_busy = false;
    return true;
}

void if_Ruler_Release() {
    delete g_gather;
    g_gather = nullptr;
    g_busy = false;
    delete g_index;
    g_index = nullptr;
}

void if_Ruler_SetZoom(int beat_width, int divisions) {
    if (beat_width > 0 && beat_width != g_beat_width) {
        const int64_t offset = int64_t{beat_width} * scrl_time.get_offset() / g_beat_width;
        g_beat_width = beat_width;
        scrl_time.set_offset(rzna_sat32(offset));
    }
    if (divisions > 0) g_divisions = divisions;
}

int if_Ruler_GetBeatWidth() {
    return g_beat_width;
}

int if_Ruler_GetDivisions() {
    return g_divisions;
}

int if_Ruler_GetGridWidth() {
    return std::max(1, g_beat_width / g_divisions);
}

int if_Ruler_GetHoveredBeat() {
    return g_hovered_beat;
}

int32_t if_Ruler_SongXOfClient(float x) {
    return rzna_sat32(int64_t{scrl_time.get_offset()} + rzna_f2i64(x - g_area.left));
}

int32_t if_Ruler_ClockOfSongX(int32_t song_x) {
    return rzna_sat32(int64_t{beat_clock()} * song_x / g_beat_width);
}

int32_t if_Ruler_SongXOfClock(int64_t clock) {
    return rzna_sat32(clock * g_beat_width / beat_clock());
}

void if_Ruler_GetVisibleClocks(int32_t* start, int32_t* end) {
    const int64_t offset = scrl_time.get_offset();
    const int64_t right = offset + area_width();
    *start = rzna_sat32(int64_t{beat_clock()} * offset / g_beat_width);
    *end = rzna_sat32(int64_t{beat_clock()} * right / g_beat_width);
}

void if_Ruler_DrawBack() {
    g_composer.draw->fill_rect_in_view(&g_area, g_back_argb);
}

void if_Ruler_Draw() {
    const int offset = scrl_time.get_offset();
    const int width = area_width();
    const int left = rzna_f2i(g_area.left);
    const float top = g_area.top, bottom = g_area.bottom;
    const int bw = g_beat_width;
    const int mw = beats_per_measure() * bw;

    if (!playing()) {
        const int base = g_hovered_beat * bw - offset + left;
        const int step = bw * 4 / g_divisions;
        const int s =
            (g_divisions == 12 || g_divisions == 16 || g_divisions == 24 || g_divisions == 48) ? 4 : 1;
        for (int i = s; i < g_divisions; i += s) {
            const int x = base + step * i / 4;
            if (g_area.left <= static_cast<float>(x) && static_cast<float>(x) < g_area.right)
                fill(static_cast<float>(x), top + 27, static_cast<float>(x + 1), bottom, g_tick_argb);
        }
    }
    fill(g_area.left, top + 47, g_area.right, top + 48, g_beat_argb);
    for (int b = (offset + bw - 1) / bw; b <= (offset + width) / bw; ++b) {
        const int x = bw * b - offset + left;
        fill(static_cast<float>(x), top + 26, static_cast<float>(x + 1), bottom, g_beat_argb);
    }
    for (int m = (offset + mw - 1) / mw; m <= (offset + width) / mw; ++m) {
        const int x = mw * m - offset + left;
        fill(static_cast<float>(x), top + 1, static_cast<float>(x + 1), bottom, g_measure_argb);
    }
    for (int m = (offset + mw - 33) / mw; m <= (offset + width) / mw; ++m) {
        const int x = mw * m - offset + left;
        fill(static_cast<float>(x + 1), top + 1, static_cast<float>(x + 26), top + 10, g_tick_argb);
        digits_put_int_clip(static_cast<float>(x + 1), top + 1, m, 3, &g_area);
    }
}

bool if_Ruler_Update(float x, float y) {
    const int64_t mw = int64_t{beats_per_measure()} * g_beat_width;
    const int64_t total = mw * (int64_t{measure_count()} + 2);
    scrl_time.set_total(static_cast<int32_t>(std::min<int64_t>(total, qoScroll::max_total)));
    scrl_time.set_steps(g_beat_width, rzna_sat32(mw));
    if (playing()) return false;
    if (!(g_area.left <= x && x < g_area.right && g_area.top <= y && y < g_area.bottom)) return false;
    g_hovered_beat = if_Ruler_SongXOfClient(x) / g_beat_width;
    return true;
}

int32_t if_Ruler_GetEventValue(float x, int unit, int kind) {
    const rznaEvelist* list = song_events();
    if (!list) return 0;
    const int32_t clock = if_Ruler_ClockOfSongX(if_Ruler_SongXOfClient(std::max(x, g_area.left)));
    return list->get_value_at(clock, unit, kind);
}

int if_Ruler_GatherEvents(int unit, int kind, const rznaEvent** first) {
    return gather(unit, Form::kind, kind, first);
}

int if_Ruler_GatherUnitEvents(int unit, const rznaEvent** first) {
    return gather(unit, Form::unit, 0, first);
}

int if_Ruler_GatherNotes(int unit, const rznaEvent** first) {
    return gather(unit, Form::notes, 0, first);
}

void if_Ruler_ReleaseGather() {
    g_busy = false;
}

void if_Ruler_SetLiteral(bool literal) {
    g_literal = literal;
}

void if_Ruler_SetPlayingOverride(int playing) {
    g_playing_override = playing;
}
