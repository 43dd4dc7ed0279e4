/*
 * Owns the time axis: the ruler's area, the conversions between client x, song x in dots and
 * clocks, the drawing of beat and measure lines with measure numbers, and the gathering of one
 * unit's events in the visible clock range. A gather checks its arguments, marks the ruler busy,
 * clears the private list g_gather and copies into it, either from the per-unit Index or by a walk
 * of the whole chain. The Index is built one form at a time on first demand and, when the song's
 * list changes, mended from the list's change journal or else built again. After a gather that
 * returns events the caller must call if_Ruler_ReleaseGather before the next gather, since gathers
 * return 0 while busy. if_Ruler_Init allocates g_gather and if_Ruler_Release frees it with the
 * index; if_Ruler_Update sets the time scroll's total and steps at each call and tracks the
 * hovered beat when not playing.
 */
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
// Defaults, replaced by if_Ruler_Init.
int g_beat_width = 48;
int g_divisions = 4;
int g_hovered_beat = 0;
uint32_t g_measure_argb = 0, g_beat_argb = 0, g_tick_argb = 0, g_back_argb = 0;
// Holds copies of the gathered events, at most if_Ruler_gather_max of them.
rznaEvelist* g_gather = nullptr;
// Set from a gather that returned events until its release; gathers refuse to run meanwhile, so
// the records a caller still reads are not overwritten.
bool g_busy = false;
// Forces the walk of the whole chain instead of the index.
bool g_literal = false;
// -1 follows the player; 0 or more forces not playing or playing.
int g_playing_override = -1;

// Each unit's events in chain order: all of them, its notes (on and key) and each kind alone,
// with the running maximum of their ends, so the first event ending after the view's start is
// a binary search. A form is built for every unit by one walk of the chain when a gather first
// asks for it after the list or the unit count changed. After edits that the list can name
// (a unit and a stretch of clocks each), only the edited units' stretches are walked again and
// spliced in; the frame after a one-note edit then costs what a frame without one costs.
struct Run {
    std::vector<const rznaEvent*> events;
    // Each event's clock when it was indexed: a changed stretch is found by these, since its
    // records may have been freed or reused since.
    std::vector<int32_t> clocks;
    // Non-decreasing, which is what lets first_after binary-search it.
    std::vector<int64_t> max_end;
    void clear() {
        events.clear();
        clocks.clear();
        max_end.clear();
    }
    void add(const rznaEvent* e, int64_t end) {
        events.push_back(e);
        clocks.push_back(e->clock);
        // Example: ends 100, 80, 150 give max_end 100, 100, 150; first_after(90) is 0 and
        // first_after(120) is 2.
        max_end.push_back(max_end.empty() ? end : std::max(max_end.back(), end));
    }
    // The first position whose event ends after start (size() when none).
    int first_after(int64_t start) const {
        return static_cast<int>(std::upper_bound(max_end.begin(), max_end.end(), start) - max_end.begin());
    }
    // The last position whose clock is below the clock, -1 when none.
    int last_before(int32_t clock) const {
        // Relies on the clocks being non-decreasing in chain order: clocks 0, 480, 480, 960 give
        // last_before(480) = 0.
        return static_cast<int>(std::lower_bound(clocks.begin(), clocks.end(), clock) - clocks.begin()) - 1;
    }
};
struct UnitIndex {
    Run all, notes;
    // Positions in notes of the last on and key event before each position (-1 for none).
    std::vector<int32_t> prev_on, prev_key;
    // One run per event kind, indexed by kind.
    Run kinds[rznaEVENTKIND_NUM];
};
// Forms: 0 all, 1 notes, 2 + kind.
constexpr int k_forms = 2 + rznaEVENTKIND_NUM;
struct Index {
    std::vector<UnitIndex> units;
    const rznaEvelist* list = nullptr;
    // The list revision the index matches.
    uint64_t revision = 0;
    // -1 so that the first call never counts as the same index.
    int unit_count = -1;
    // Which forms have runs built; the others are empty until asked for.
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
    // Falls back when there is no master or its value is not positive, so the conversions never
    // divide by zero.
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
    // Only length kinds reach past their clock; any other event ends where it stands.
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

bool in_form(const rznaEvent& e, int form) {
    if (form == 0) return true;
    if (form == 1) return e.kind == rznaEVENTKIND_ON || e.kind == rznaEVENTKIND_KEY;
    return e.kind == form - 2;
}

Run& run_of(UnitIndex& u, int form) {
    return form == 0 ? u.all : form == 1 ? u.notes : u.kinds[form - 2];
}

const Run& run_of(const UnitIndex& u, int form) {
    return form == 0 ? u.all : form == 1 ? u.notes : u.kinds[form - 2];
}

// The notes' links to their last on and key event, from the notes as they are.
void link_notes(UnitIndex& u) {
    const size_t n = u.notes.events.size();
    // n + 1 entries, so that a stop past the last note still has links.
    u.prev_on.resize(n + 1);
    u.prev_key.resize(n + 1);
    int32_t on = -1, key = -1;
    for (size_t i = 0; i < n; ++i) {
        u.prev_on[i] = on;
        u.prev_key[i] = key;
        (u.notes.events[i]->kind == rznaEVENTKIND_ON ? on : key) = static_cast<int32_t>(i);
    }
    u.prev_on[n] = on;
    u.prev_key[n] = key;
}

void build_form(const rznaEvelist* list, int form) {
    std::vector<UnitIndex>& units = g_index->units;
    const int count = static_cast<int>(units.size());
    for (const rznaEvent* e = list->get_first(); e; e = e->next) {
        // Events of units beyond the indexed count are left out.
        if (e->unit >= count || !in_form(*e, form)) continue;
        run_of(units[e->unit], form).add(e, end_of(*e));
    }
    // Only the notes form carries the links.
    if (form == 1)
        for (UnitIndex& u : units)
            link_notes(u);
}

// A unit's stretch to walk again: clocks lo to hi, both included.
struct Stretch {
    bool dirty = false;
    int32_t lo = 0, hi = 0;
};

// The record the walk over a stretch starts after: the latest indexed event before lo whose
// record is known to be untouched (before its own unit's stretch, if that is still to mend).
const rznaEvent* anchor_before(const Index& ix, const std::vector<Stretch>& stretches, int32_t lo) {
    const rznaEvent* best = nullptr;
    int32_t best_clock = INT32_MIN;
    for (size_t v = 0; v < ix.units.size(); ++v) {
        // For a unit still to mend, its records from its own stretch's lo onward may have changed,
        // so the search for it stops there.
        const int32_t limit = stretches[v].dirty ? std::min(lo, stretches[v].lo) : lo;
        const UnitIndex& u = ix.units[v];
        for (int f = 0; f < k_forms; ++f) {
            if (!ix.built[f]) continue;
            const Run& run = run_of(u, f);
            const int at = run.last_before(limit);
            // Among every built run of every unit, the event with the latest clock wins.
            if (at >= 0 && (!best || run.clocks[static_cast<size_t>(at)] > best_clock)) {
                best = run.events[static_cast<size_t>(at)];
                best_clock = run.clocks[static_cast<size_t>(at)];
            }
        }
    }
    // Null makes the walk start at the head of the chain.
    return best;
}

// The unit's events of the stretch, walked again from the chain, replace those indexed there;
// the running ends (and the notes' links) follow the lengths as they are now.
void mend_unit(const rznaEvelist* list, int unit, const Stretch& st, const rznaEvent* anchor) {
    UnitIndex& u = g_index->units[static_cast<size_t>(unit)];
    std::vector<const rznaEvent*> walked[k_forms];
    // The walk stops past hi, relying on the chain being in clock order.
    for (const rznaEvent* e = anchor ? anchor->next : list->get_first(); e && e->clock <= st.hi;
         e = e->next) {
        if (e->unit != unit || e->clock < st.lo) continue;
        for (int f = 0; f < k_forms; ++f)
            if (g_index->built[f] && in_form(*e, f)) walked[f].push_back(e);
    }
    for (int f = 0; f < k_forms; ++f) {
        if (!g_index->built[f]) continue;
        Run& run = run_of(u, f);
        // The replaced range is found through the stored clocks, never through the old records.
        const auto from = std::lower_bound(run.clocks.begin(), run.clocks.end(), st.lo) - run.clocks.begin();
        const auto to = std::upper_bound(run.clocks.begin(), run.clocks.end(), st.hi) - run.clocks.begin();
        run.events.erase(run.events.begin() + from, run.events.begin() + to);
        run.events.insert(run.events.begin() + from, walked[f].begin(), walked[f].end());
        run.clocks.erase(run.clocks.begin() + from, run.clocks.begin() + to);
        std::vector<int32_t> clocks;
        clocks.reserve(walked[f].size());
        for (const rznaEvent* e : walked[f])
            clocks.push_back(e->clock);
        run.clocks.insert(run.clocks.begin() + from, clocks.begin(), clocks.end());
        run.max_end.resize(run.events.size());
        // Recomputed over the whole run: a changed length can change the maximum of every later
        // position.
        int64_t running = INT64_MIN;
        for (size_t i = 0; i < run.events.size(); ++i) {
            running = std::max(running, end_of(*run.events[i]));
            run.max_end[i] = running;
        }
        if (f == 1) link_notes(u);
    }
}

// Mends the index for the changes the list names since it was built; false when it cannot
// name them (the index is then built again).
bool mend_index(const rznaEvelist* list) {
    Index& ix = *g_index;
    rznaEvelist::Change changes[rznaEvelist::k_journal_size];
    int count = 0;
    // When the journal cannot name every change since the index's revision, the caller builds
    // again.
    if (!list->get_changes_since(ix.revision, changes, rznaEvelist::k_journal_size, &count)) return false;
    std::vector<Stretch> stretches(ix.units.size());
    for (int i = 0; i < count; ++i) {
        const rznaEvelist::Change& c = changes[i];
        // Changes for units outside the index are ignored.
        if (c.unit < 0 || c.unit >= static_cast<int>(stretches.size())) continue;
        Stretch& st = stretches[static_cast<size_t>(c.unit)];
        // A unit's changes merge into one stretch: changes at clocks 100 to 200 and 500 to 600
        // make 100 to 600.
        st.lo = st.dirty ? std::min(st.lo, c.clock_from) : c.clock_from;
        st.hi = st.dirty ? std::max(st.hi, c.clock_to) : c.clock_to;
        st.dirty = true;
    }
    for (size_t u = 0; u < stretches.size(); ++u) {
        if (!stretches[u].dirty) continue;
        const Stretch st = stretches[u];
        stretches[u].dirty = false; // its own records before lo are untouched
        mend_unit(list, static_cast<int>(u), st, anchor_before(ix, stretches, st.lo));
    }
    // The index now matches the list's current revision.
    ix.revision = list->get_revision();
    return true;
}

// The index of the song as it is now with the form built, or null (the literal walk serves
// then: memory for the index ran out).
const Index* current_index(const rznaEvelist* list, int form) {
    // Allocated once and kept until if_Ruler_Release.
    if (!g_index) g_index = new (std::nothrow) Index();
    if (!g_index) return nullptr;
    Index& ix = *g_index;
    const int units = unit_count();
    // Growing the vectors can throw; any exception drops the index for this gather.
    try {
        // A different list or unit count builds from scratch; only a changed revision on the same
        // list is mended first.
        const bool same = ix.list == list && ix.unit_count == units;
        if (!same || (ix.revision != list->get_revision() && !mend_index(list))) {
            // Cleared rather than made anew: the vectors keep their memory for the next build.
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
        // Forms are built the first time a gather asks for them.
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
    // Walks the unit's matching events until the first that ends after start, remembering where
    // copying must begin so that the state in force at start is copied too.
    const rznaEvent* stop = nullptr;
    const rznaEvent* last = nullptr;     // kind: the last one before the stop
    const rznaEvent* first = nullptr;    // unit: the first one
    const rznaEvent* last_on = nullptr;  // notes
    const rznaEvent* last_key = nullptr; // notes
    int on_at = -1, key_at = -1, at = 0;
    for (const rznaEvent* e = list->get_first(); e; e = e->next) {
        if (!matches(*e, unit, form, kind)) continue;
        // The first matching event to end after start stops the walk, the same one first_after
        // finds in the index.
        if (end_of(*e) > start) {
            stop = e;
            break;
        }
        if (form == Form::kind) last = e;
        if (form == Form::unit) {
            if (!first) first = e;
            // For the unit form, the last event before the stop that ends after clock 0; the first
            // one when there is none.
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
    // With nothing before the stop, copying starts at the stop itself, but only when it begins
    // before end.
    return stop && stop->clock < end ? stop : nullptr;
}

int gather_literal(const rznaEvelist* list, int unit, Form form, int kind, int64_t start, int64_t end) {
    const rznaEvent* e = begin_literal(list, unit, form, kind, start, end);
    if (!e) return 0;
    int copied = 0;
    // The copy is capped at if_Ruler_gather_max events.
    for (; e && copied < if_Ruler_gather_max; e = e->next) {
        if (!matches(*e, unit, form, kind)) continue;
        // Events of other units are skipped before this test, so only a matching event at or past
        // end stops the copy.
        if (e->clock >= end) break;
        g_gather->append_raw(e->clock, e->unit, e->kind, e->value);
        ++copied;
    }
    return copied;
}

// Chooses the same beginning as begin_literal, by binary search in the unit's run instead of a
// walk of the chain.
int gather_indexed(const Index& ix, int unit, Form form, int kind, int64_t start, int64_t end) {
    const UnitIndex& u = ix.units[static_cast<size_t>(unit)];
    const Run& run = form == Form::unit ? u.all : form == Form::notes ? u.notes : u.kinds[kind];
    const int n = static_cast<int>(run.events.size());
    const int stop = run.first_after(start);
    int begin = -1;
    if (form == Form::kind && stop > 0) begin = stop - 1;
    if (form == Form::unit && stop > 0) {
        begin = stop - 1;
        // Steps back past events that end at or before clock 0; when every one does, copying
        // starts at the run's first event.
        while (begin >= 0 && end_of(*run.events[static_cast<size_t>(begin)]) <= 0)
            --begin;
        if (begin < 0) begin = 0;
    }
    if (form == Form::notes) {
        // The links at the stop give the last on and key before it; copying starts at the earlier
        // of the two.
        const int on = u.prev_on[static_cast<size_t>(stop)], key = u.prev_key[static_cast<size_t>(stop)];
        if (on >= 0 && key >= 0)
            begin = std::min(on, key);
        else
            begin = on >= 0 ? on : key;
    }
    // No earlier event: copying starts at the stop only when it begins before end.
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
    // Nothing is gathered while a previous gather is unreleased, without a song list or list to
    // copy into, or without a place for the result.
    if (!g_gather || g_busy || !list || !first) return 0;
    if (unit < 0 || unit >= unit_count()) return 0;
    if (form == Form::kind && (kind < 0 || kind >= rznaEVENTKIND_NUM)) return 0;
    int32_t start = 0, end = 0;
    // The range of clocks the ruler's area shows at the current scroll.
    if_Ruler_GetVisibleClocks(&start, &end);
    g_busy = true;
    // The previous gather's records are discarded here.
    g_gather->clear_for_loading();
    const Index* ix = g_literal ? nullptr : current_index(list, form_number(form, kind));
    const int copied = ix ? gather_indexed(*ix, unit, form, kind, start, end)
                          : gather_literal(list, unit, form, kind, start, end);
    // Done after every copy, even one of nothing.
    g_gather->link_appended(false);
    // An empty gather releases itself, so its caller never calls if_Ruler_ReleaseGather.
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
    // Right of the left column, below the top bar, and inset by the bar side at the right and
    // bottom.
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
    // Releasing first drops any previous list and index, so initialising again leaks nothing.
    if_Ruler_Release();
    g_gather = new (std::nothrow) rznaEvelist(nullptr, nullptr, nullptr, nullptr);
    // Without the list or its room the ruler stays released and initialisation fails.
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
        // Keeps the song time at the left edge: going from 48 to 96 dots a beat turns offset 480
        // into 960.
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
    // At least one dot: 48 dots a beat in 4 divisions make 12.
    return std::max(1, g_beat_width / g_divisions);
}

int if_Ruler_GetHoveredBeat() {
    return g_hovered_beat;
}

int32_t if_Ruler_SongXOfClient(float x) {
    return rzna_sat32(int64_t{scrl_time.get_offset()} + rzna_f2i64(x - g_area.left));
}

int32_t if_Ruler_ClockOfSongX(int32_t song_x) {
    // Example: with 480 clocks a beat and 48 dots a beat, song x 96 is clock 960.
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

    // Division ticks are drawn only when not playing, within the hovered beat.
    if (!playing()) {
        const int base = g_hovered_beat * bw - offset + left;
        // step is four times a division's width, divided by 4 at each tick to keep the quarter
        // dots: 48 dots in 4 divisions put ticks at 12, 24 and 36.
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
    // From the first beat at or right of the offset (rounded up) to the last one inside the area's
    // width.
    for (int b = (offset + bw - 1) / bw; b <= (offset + width) / bw; ++b) {
        const int x = bw * b - offset + left;
        fill(static_cast<float>(x), top + 26, static_cast<float>(x + 1), bottom, g_beat_argb);
    }
    for (int m = (offset + mw - 1) / mw; m <= (offset + width) / mw; ++m) {
        const int x = mw * m - offset + left;
        fill(static_cast<float>(x), top + 1, static_cast<float>(x + 1), bottom, g_measure_argb);
    }
    // Starts 32 dots earlier than the measure lines, so a measure whose line lies just left of the
    // area still shows its clipped number.
    for (int m = (offset + mw - 33) / mw; m <= (offset + width) / mw; ++m) {
        const int x = mw * m - offset + left;
        fill(static_cast<float>(x + 1), top + 1, static_cast<float>(x + 26), top + 10, g_tick_argb);
        digits_put_int_clip(static_cast<float>(x + 1), top + 1, m, 3, &g_area);
    }
}

bool if_Ruler_Update(float x, float y) {
    const int64_t mw = int64_t{beats_per_measure()} * g_beat_width;
    // Room for every measure plus two, limited to the scroll's maximum total.
    const int64_t total = mw * (int64_t{measure_count()} + 2);
    scrl_time.set_total(static_cast<int32_t>(std::min<int64_t>(total, qoScroll::max_total)));
    scrl_time.set_steps(g_beat_width, rzna_sat32(mw));
    // The scroll is set up even while playing; only the hovered beat stays unchanged then.
    if (playing()) return false;
    if (!(g_area.left <= x && x < g_area.right && g_area.top <= y && y < g_area.bottom)) return false;
    g_hovered_beat = if_Ruler_SongXOfClient(x) / g_beat_width;
    return true;
}

int32_t if_Ruler_GetEventValue(float x, int unit, int kind) {
    const rznaEvelist* list = song_events();
    if (!list) return 0;
    // A point left of the area reads the value at the area's left edge.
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
    // Lets the next gather run; the records of this one may be overwritten from then on.
    g_busy = false;
}

void if_Ruler_SetLiteral(bool literal) {
    g_literal = literal;
}

void if_Ruler_SetPlayingOverride(int playing) {
    g_playing_override = playing;
}
