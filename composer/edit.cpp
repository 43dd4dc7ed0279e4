#include "composer/edit.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "composer/app.h"
#include "composer/current.h"
#include "composer/ui/tab.h"
#include "composer/undo.h"
#include "engine/evelist.h"
#include "engine/master.h"
#include "engine/numeric.h"
#include "engine/service.h"
#include "framework/base/tool_io.h"
#include "framework/sound/player.h"

namespace {

constexpr int k_tab_unit = 1;

rznaEvelist* g_clip = nullptr;
int32_t g_clip_length = 0;
bool g_clip_single = true;
uint8_t g_target[rznaService::k_unit_max] = {};

rznaEvelist* song() {
    return g_composer.service ? g_composer.service->evelist : nullptr;
}

int unit_count() {
    return g_composer.service ? g_composer.service->unit_num() : 0;
}

// A menu or shortcut may reach an edit while Space plays the song: the song is not touched then.
bool song_is_playing() {
    return g_composer.player && g_composer.player->is_playing();
}

void order_range(int* from, int* to) {
    if (*from > *to) {
        const int t = *from;
        *from = *to;
        *to = t;
    }
}

// An undo entry for the marked targets over [start, end); false when it could not be kept.
bool record_targets(int start, int end) {
    Undo_SetRange(start, end);
    for (int u = 0; u < rznaService::k_unit_max; ++u)
        if (g_target[u]) Undo_MarkUnit(u);
    return Undo_Push(true);
}

// The end of a recorded range that holds the clock itself: a range ends before its end, and
// the edits that move events to or from the song's end have one exactly at its last clock.
int32_t through(int64_t clock) {
    return rzna_sat32(clock + 1);
}

bool kind_taken(const uint8_t* kinds, int kind) {
    return !kinds || kinds[kind];
}

int32_t sat(int64_t v) {
    return rzna_sat32(v);
}

// The single clipboard goes to the current unit, a clipboard of several units to the targets
// of its own unit numbers. shift: insert-paste moves each unit's later events out of the way
// first. Answers the count; -1 when nothing could be pasted at all.
int paste_core(int at, int times, const uint8_t* kinds, bool insert) {
    if (times <= 0 || !g_clip || !song()) return 0;
    if (!g_clip_single && if_Tab_GetMode() != k_tab_unit) return 0;
    const int64_t span = static_cast<int64_t>(times) * g_clip_length;
    const int32_t start = at;
    // Insert-paste moves every later event, the last one up to the song's end plus the span; a
    // paste past the song's end writes up to its own end.
    const int32_t end =
        insert ? through(std::max<int64_t>(song()->get_max_clock(), at) + span) : sat(at + span);

    std::memset(g_target, 0, sizeof g_target);
    if (g_clip_single) {
        const int current = Unit_GetCurrent();
        if (current < 0) return 0;
        g_target[current] = 1;
        g_clip->set_unit_all(current);
    } else {
        for (int u = 0; u < unit_count() && u < rznaService::k_unit_max; ++u)
            g_target[u] = Unit_IsTarget(u) ? 1 : 0;
    }
    if (!record_targets(start, end)) return 0;
    int count = 0;
    for (int u = 0; u < rznaService::k_unit_max; ++u) {
        if (!g_target[u]) continue;
        if (insert && span) count += song()->shift_clocks(at, sat(span), u);
        for (int kind = 0; kind < rznaEVENTKIND_NUM; ++kind)
            if (kind_taken(kinds, kind)) count += Edit_PasteUnitKind(at, u, kind, times);
    }
    if (Undo_Keep(count) == 0) return 0;
    if (insert)
        g_composer.service->adjust_meas_num();
    else if (g_composer.service->master)
        g_composer.service->master->adjust_meas_num(sat(at + span));
    return count;
}

} // namespace

bool Clipboard_Init(int event_num) {
    Clipboard_Release();
    g_clip = new (std::nothrow) rznaEvelist(io_read, io_write, io_seek, io_pos);
    if (!g_clip || !g_clip->allocate(event_num)) {
        Clipboard_Release();
        return false;
    }
    g_clip_length = 0;
    g_clip_single = true;
    return true;
}

void Clipboard_Release() {
    delete g_clip;
    g_clip = nullptr;
}

const rznaEvelist* Clipboard_Get() {
    return g_clip;
}

int Clipboard_GetLength() {
    return g_clip_length;
}

bool Clipboard_IsSingle() {
    return g_clip_single;
}

void Edit_MarkUnits() {
    std::memset(g_target, 0, sizeof g_target);
    if (Unit_IsSingleTarget()) {
        const int current = Unit_GetCurrent();
        if (current >= 0 && current < rznaService::k_unit_max) g_target[current] = 1;
        return;
    }
    for (int u = 0; u < unit_count() && u < rznaService::k_unit_max; ++u)
        g_target[u] = Unit_IsTarget(u) ? 1 : 0;
}

int Edit_Copy(int from, int to, const uint8_t* kinds) {
    if (!g_clip || !song()) return 0;
    order_range(&from, &to);
    g_clip->clear_events();
    Edit_MarkUnits();
    int count = 0;
    const rznaEvent* e = song()->get_first();
    while (e && e->clock < from)
        e = e->next;
    for (; e && e->clock < to; e = e->next) {
        if (e->unit >= rznaService::k_unit_max || !g_target[e->unit] || !kind_taken(kinds, e->kind)) continue;
        int32_t value = e->value;
        if (is_length_kind(e->kind) && static_cast<int64_t>(e->clock) + value > to) value = to - e->clock;
        if (g_clip->add_event(e->clock - from, e->unit, e->kind, value)) ++count;
    }
    g_clip_length = sat(static_cast<int64_t>(to) - from);
    g_clip_single = Unit_IsSingleTarget();
    return count;
}

int Edit_Cut(int from, int to) {
    if (song_is_playing()) return 0;
    Edit_Copy(from, to, nullptr);
    return Edit_Delete(from, to);
}

int Edit_Clear(int from, int to) {
    if (song_is_playing() || !song()) return 0;
    order_range(&from, &to);
    Edit_MarkUnits();
    if (!record_targets(from, to)) return 0;
    int count = 0;
    for (int u = 0; u < rznaService::k_unit_max; ++u)
        if (g_target[u]) count += song()->delete_range(from, to, u);
    return Undo_Keep(count);
}

int Edit_Delete(int from, int to) {
    if (song_is_playing() || !song()) return 0;
    order_range(&from, &to);
    Edit_MarkUnits();
    // The events from "to" on move back, the last of them from the song's last clock.
    if (!record_targets(from, through(song()->get_max_clock()))) return 0;
    int count = 0;
    for (int u = 0; u < rznaService::k_unit_max; ++u) {
        if (!g_target[u]) continue;
        count += song()->delete_range(from, to, u);
        count += song()->shift_clocks(to, from - to, u);
    }
    return Undo_Keep(count);
}

int Edit_ApplyVolume(int from, int to, int kind, int delta) {
    if (song_is_playing() || !song()) return 0;
    order_range(&from, &to);
    Edit_MarkUnits();
    if (!record_targets(from, to)) return 0;
    int count = 0;
    for (int u = 0; u < rznaService::k_unit_max; ++u)
        if (g_target[u]) count += song()->change_values(from, to, u, kind, delta);
    return Undo_Keep(count);
}

int Edit_PasteUnitKind(int at, int unit, int kind, int times) {
    if (!g_clip || !song() || times <= 0) return 0;
    const int64_t length = g_clip_length;
    // The list's range deletion also takes events exactly at its start; a span of no clocks
    // (a clipboard of an empty range) covers none.
    int count = length > 0 ? song()->delete_kind_range(at, sat(at + length * times), unit, kind) : 0;
    for (int i = 0; i < times; ++i) {
        for (const rznaEvent* e = g_clip->get_first(); e; e = e->next) {
            if (e->unit != unit || e->kind != kind) continue;
            const int64_t clock = static_cast<int64_t>(at) + e->clock + length * i;
            if (clock > INT32_MAX) break;
            if (song()->add_event(static_cast<int>(clock), unit, kind, e->value)) ++count;
        }
    }
    return count;
}

int Edit_Paste(int at, int times, const uint8_t* kinds) {
    if (song_is_playing()) return 0;
    return paste_core(at, times, kinds, false);
}

int Edit_InsertPaste(int at, int times) {
    if (song_is_playing()) return 0;
    return paste_core(at, times, nullptr, true);
}
