/*
 * Keeps the song's undo and redo history as two rings of k_undo_ring_size entries. Each entry
 * holds the events of some units over a clock range. To record a change, a caller runs
 * Undo_SetRange, then Undo_MarkUnit for each unit touched, then Undo_Push, which copies the
 * range's events as they are now; afterwards Undo_Keep keeps or drops the new entry. Undo_Step
 * takes one ring's newest entry and first pushes the range's current events into the other ring.
 * It then swaps in the entry's records, so undo and redo feed each other. Unit and voice moves
 * rewrite the stored records so they still match the song.
 */
#include "composer/undo.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "composer/app.h"
#include "composer/project.h"
#include "engine/evelist.h"
#include "engine/service.h"
#include "framework/base/debug_log.h"
#include "framework/base/message_presenter.h"
#include "framework/ui/words.h"
#include "framework/ui/window_helpers.h"

namespace {

// One stored event. A unit fits in a byte because Undo_Init allows at most 256 units.
struct Record {
    int32_t clock;
    uint8_t unit;
    uint8_t kind;
    int32_t value;
};

// The mask marks the units whose events over start..end the entry replaces, and records lists them
// grouped by unit. Undo_Init allocates the mask once, and it stays while the entry is reused.
struct Entry {
    bool used;
    uint8_t* mask;
    int32_t start;
    int32_t end;
    int32_t count;
    Record* records;
};

// pos is the newest entry's slot. Each push moves it forward one slot and wraps, overwriting the
// oldest entry.
struct Ring {
    Entry entries[k_undo_ring_size];
    int pos;
    bool empty;
};

int g_unit_num = 0;
// The units marked for the next push. A non-null value also means Undo_Init succeeded, and every
// entry point checks it.
uint8_t* g_mask = nullptr;
int32_t g_start = 0;
int32_t g_end = 0;
Ring g_rings[2]; // 0 undo, 1 redo

void mark_title() {
    if (g_composer.title_mark) g_composer.title_mark->set();
}

int song_units() {
    return g_composer.service ? g_composer.service->unit_num() : 0;
}

void free_entry(Entry* e) {
    std::free(e->records);
    e->records = nullptr;
    e->count = 0;
    // The mask is cleared, not freed, because the entry's next use needs it.
    if (e->mask) std::memset(e->mask, 0, static_cast<size_t>(g_unit_num));
    e->used = false;
}

void clear_ring(Ring* r) {
    for (Entry& e : r->entries)
        free_entry(&e);
    r->pos = 0;
    r->empty = true;
}

// The newest entry was taken: the position goes back one.
void drop_newest(Ring* r) {
    free_entry(&r->entries[r->pos]);
    // From slot 0 the position wraps to the last slot. In a fresh ring, two pushes fill slots 1
    // and 2; dropping twice reaches the unused slot 0, so the ring is empty again.
    r->pos = r->pos == 0 ? k_undo_ring_size - 1 : r->pos - 1;
    if (!r->entries[r->pos].used) r->empty = true;
}

// The marked units' events over the working range, as count_range takes them, in one walk of
// the chain: each unit's records in chain order, the units in increasing order. false when
// memory ran out.
bool collect(const uint8_t* marked, Record** out, int32_t* out_count) {
    *out = nullptr;
    *out_count = 0;
    const rznaEvelist* list = g_composer.service->evelist;
    int want = 0;
    for (int u = 0; u < g_unit_num; ++u)
        want += marked[u] ? 1 : 0;
    if (want == 0 || !list) return true;

    // Per unit: 0 not begun, 1 taking, 2 ended.
    uint8_t state[256] = {};
    int32_t per_unit[256] = {};
    Record* taken = nullptr;
    int32_t taken_count = 0, taken_cap = 0;
    int ended = 0;
    // The walk stops as soon as every marked unit has ended its range, without going through the
    // rest of the chain.
    for (const rznaEvent* e = list->get_first(); e && ended < want; e = e->next) {
        const int u = e->unit;
        if (u >= g_unit_num || !marked[u] || state[u] == 2) continue;
        if (state[u] == 0) {
            // Events before the first one range_begins_at accepts for g_start are skipped. The
            // first event range_ends_at accepts closes that unit's range and is itself not taken.
            if (!rznaEvelist::range_begins_at(*e, g_start)) continue;
            state[u] = 1;
        }
        if (rznaEvelist::range_ends_at(*e, g_start, g_end)) {
            state[u] = 2;
            ++ended;
            continue;
        }
        if (taken_count == taken_cap) {
            // The buffer's capacity doubles each time it fills, starting at 256: 256, 512, 1024.
            const int32_t cap = taken_cap ? taken_cap * 2 : 256;
            auto* grown =
                static_cast<Record*>(std::realloc(taken, sizeof(Record) * static_cast<size_t>(cap)));
            if (!grown) {
                std::free(taken);
                return false;
            }
            taken = grown;
            taken_cap = cap;
        }
        taken[taken_count++] = Record{e->clock, e->unit, e->kind, e->value};
        ++per_unit[u];
    }
    if (taken_count == 0) {
        std::free(taken);
        return true;
    }
    auto* records = static_cast<Record*>(std::malloc(sizeof(Record) * static_cast<size_t>(taken_count)));
    if (!records) {
        std::free(taken);
        return false;
    }
    // Stable by unit: each unit's bucket keeps the chain order.
    int32_t offset[256] = {};
    int32_t at = 0;
    for (int u = 0; u < g_unit_num; ++u) {
        offset[u] = at;
        at += per_unit[u];
    }
    for (int32_t i = 0; i < taken_count; ++i)
        records[offset[taken[i].unit]++] = taken[i];
    std::free(taken);
    *out = records;
    *out_count = taken_count;
    return true;
}

// The marked units' events over the entry's range give way to its records. false when the
// pool refused one (the rest are still added).
bool put_back(const Entry& e, const uint8_t* marked) {
    rznaEvelist* list = g_composer.service->evelist;
    for (int u = 0; u < g_unit_num; ++u)
        if (marked[u]) list->delete_range(e.start, e.end, u);
    bool ok = true;
    for (int32_t i = 0; i < e.count; ++i) {
        const Record& rec = e.records[i];
        if (!list->add_event(rec.clock, rec.unit, rec.kind, rec.value)) ok = false;
    }
    return ok;
}

} // namespace

bool Undo_Init(int unit_num) {
    Undo_Release();
    // Above 256 units, the byte unit of Record and the 256-entry arrays could not hold them.
    if (unit_num <= 0 || unit_num > 256) return false;
    g_unit_num = unit_num;
    g_mask = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(unit_num), 1));
    bool ok = g_mask != nullptr;
    for (Ring& r : g_rings) {
        for (Entry& e : r.entries) {
            e = Entry{};
            e.mask = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(unit_num), 1));
            if (!e.mask) ok = false;
        }
        r.pos = 0;
        r.empty = true;
    }
    // If any allocation failed, everything is released and the module is left uninitialized.
    if (!ok) Undo_Release();
    return ok;
}

void Undo_Clear() {
    if (!g_mask) return;
    for (Ring& r : g_rings)
        clear_ring(&r);
}

void Redo_Clear() {
    if (!g_mask) return;
    clear_ring(&g_rings[1]);
}

void Undo_Release() {
    for (Ring& r : g_rings) {
        for (Entry& e : r.entries) {
            std::free(e.records);
            std::free(e.mask);
            e = Entry{};
        }
        r.pos = 0;
        r.empty = true;
    }
    std::free(g_mask);
    g_mask = nullptr;
    g_unit_num = 0;
}

void Undo_SetRange(int start, int end) {
    // Setting a range clears all marks, so marks made before it are lost.
    if (g_mask) std::memset(g_mask, 0, static_cast<size_t>(g_unit_num));
    g_start = start;
    g_end = end;
}

void Undo_MarkUnit(int unit) {
    if (!g_mask || unit < 0 || unit >= g_unit_num) {
        qoMessage_box(nullptr, u"217394080", u"error", qoMB_OK);
        return;
    }
    g_mask[unit] = 1;
}

bool Undo_Push(bool into_undo) {
    if (!g_mask || !g_composer.service) return false;
    Ring& r = g_rings[into_undo ? 0 : 1];
    // The slot after pos, wrapping from the last slot back to 0.
    const int slot = r.pos + 1 == k_undo_ring_size ? 0 : r.pos + 1;
    Entry& e = r.entries[slot];

    const int units = song_units();
    uint8_t marked[256] = {};
    // Marks for units beyond the song's current unit count are dropped.
    for (int u = 0; u < g_unit_num && u < units; ++u)
        marked[u] = g_mask[u];
    Record* records = nullptr;
    int32_t count = 0;
    // The oldest entry is overwritten only once the new one is whole.
    if (!collect(marked, &records, &count)) return false;
    if (e.used) free_entry(&e);

    e.used = true;
    e.start = g_start;
    e.end = g_end;
    e.count = count;
    e.records = records;
    std::memcpy(e.mask, marked, static_cast<size_t>(g_unit_num));
    r.pos = slot;
    r.empty = false;
    mark_title();
    return true;
}

void Undo_Cancel() {
    Ring& r = g_rings[0];
    // Acts on the undo ring only, removing the entry just pushed.
    if (!g_mask || r.empty || !r.entries[r.pos].used) return;
    drop_newest(&r);
}

// A nonzero count keeps the pushed entry and clears the redo ring, while zero cancels the push.
// The count comes back unchanged.
int Undo_Keep(int count) {
    if (count)
        Redo_Clear();
    else
        Undo_Cancel();
    return count;
}

UndoResult Undo_Step(bool undo) {
    if (!g_mask || !g_composer.service || !g_composer.service->evelist) return UndoResult::broken;
    Ring& src = g_rings[undo ? 0 : 1];
    Ring& dst = g_rings[undo ? 1 : 0];
    if (src.empty) return UndoResult::nothing;
    Entry& e = src.entries[src.pos];
    if (!e.used) return UndoResult::broken;

    rznaEvelist* list = g_composer.service->evelist;
    const int units = song_units();
    uint8_t marked[256] = {};
    for (int u = 0; u < g_unit_num && u < units; ++u)
        marked[u] = e.mask[u];
    // Everything that could stop the step half way is checked before anything changes.
    for (int32_t i = 0; i < e.count; ++i)
        if (e.records[i].unit >= units) return UndoResult::unit_gone;
    // Each record takes at most one free record of the pool: what the range holds now frees
    // its records first.
    int64_t room = int64_t{list->get_capacity()} - list->count_all();
    for (int u = 0; u < g_unit_num; ++u)
        if (marked[u]) room += list->count_delete_range(e.start, e.end, u);
    if (room < e.count) return UndoResult::no_room;

    // What the range holds now becomes the entry that reverses this step.
    Undo_SetRange(e.start, e.end);
    std::memcpy(g_mask, marked, static_cast<size_t>(g_unit_num));
    // A failed push leaves both the song and the rings unchanged.
    if (!Undo_Push(!undo)) return UndoResult::no_memory;
    if (!put_back(e, marked)) {
        // Not expected after the checks; the song is put back from the entry just pushed.
        put_back(dst.entries[dst.pos], marked);
        drop_newest(&dst);
        return UndoResult::no_room;
    }
    // The entry is dropped only after it has been applied, so a step that fails keeps it.
    drop_newest(&src);
    mark_title();
    return UndoResult::done;
}

bool Undo_Do(bool undo) {
    const UndoResult r = Undo_Step(undo);
    return r == UndoResult::done || r == UndoResult::nothing;
}

const char16_t* Undo_FailureText(UndoResult result) {
    switch (result) {
    case UndoResult::no_room:
        return k_undo_no_room_text;
    case UndoResult::no_memory:
        return u"undo: not enough memory";
    case UndoResult::unit_gone:
        return u"undo: its units no longer exist";
    case UndoResult::broken:
        return u"undo: the history is broken";
    default:
        return nullptr;
    }
}

void Undo_OnUnitMoved(int from, int to) {
    // The mask shifts the way the units do. Moving unit 1 to 3 carries marks 2 and 3 down to 1 and
    // 2, puts the old mark 1 at 3, and renumbers records of units 2–3 to 1–2.
    if (!g_mask || from == to || from < 0 || to < 0 || from >= g_unit_num || to >= g_unit_num) return;
    for (Ring& r : g_rings) {
        for (Entry& e : r.entries) {
            if (!e.used) continue;
            const uint8_t moved = e.mask[from];
            if (from < to)
                std::memmove(e.mask + from, e.mask + from + 1, static_cast<size_t>(to - from));
            else
                std::memmove(e.mask + to + 1, e.mask + to, static_cast<size_t>(from - to));
            e.mask[to] = moved;
            for (int32_t i = 0; i < e.count; ++i) {
                const int u = e.records[i].unit;
                if (u == from)
                    e.records[i].unit = static_cast<uint8_t>(to);
                else if (from < to && u > from && u <= to)
                    e.records[i].unit = static_cast<uint8_t>(u - 1);
                else if (from > to && u >= to && u < from)
                    e.records[i].unit = static_cast<uint8_t>(u + 1);
            }
        }
    }
}

// Voice numbers in VOICE_NO records are renumbered in the same way as units in Undo_OnUnitMoved.
void Undo_OnWoiceMoved(int from, int to) {
    if (!g_mask || from == to) return;
    for (Ring& r : g_rings) {
        for (Entry& e : r.entries) {
            if (!e.used) continue;
            for (int32_t i = 0; i < e.count; ++i) {
                Record& rec = e.records[i];
                if (rec.kind != rznaEVENTKIND_VOICE_NO) continue;
                const int32_t v = rec.value;
                if (v == from)
                    rec.value = to;
                else if (from < to && v > from && v <= to)
                    rec.value = v - 1;
                else if (from > to && v >= to && v < from)
                    rec.value = v + 1;
            }
        }
    }
}

// Records naming the removed voice are dropped, and higher numbers shift down: removing voice 2
// turns 3 and 4 into 2 and 3.
void Undo_OnWoiceRemoved(int index) {
    if (!g_mask) return;
    for (Ring& r : g_rings) {
        for (Entry& e : r.entries) {
            if (!e.used) continue;
            int32_t kept = 0;
            for (int32_t i = 0; i < e.count; ++i) {
                Record rec = e.records[i];
                if (rec.kind == rznaEVENTKIND_VOICE_NO) {
                    if (rec.value == index) continue;
                    if (rec.value > index) rec.value--;
                }
                e.records[kept++] = rec;
            }
            e.count = kept;
        }
    }
}

const char16_t* const k_undo_no_room_text = u"undo: no room for the events";

namespace {

bool command(bool undo) {
    // The player must stop before the step changes events; if it cannot stop, the step does not
    // run.
    if (!Player_StopAndWait()) return false;
    const UndoResult r = Undo_Step(undo);
    // Having nothing to undo counts as success and shows no message.
    if (r == UndoResult::done || r == UndoResult::nothing) return true;
    qoDebugLog_printf("%s refused (%d)", undo ? "undo" : "redo", static_cast<int>(r));
    local_message_box(g_composer.window, Undo_FailureText(r), u"error", qoMB_ICONWARNING);
    return false;
}

} // namespace

bool Cmd_Undo() {
    return command(true);
}

bool Cmd_Redo() {
    return command(false);
}

bool Undo_IsEmpty() {
    return g_rings[0].empty;
}

bool Redo_IsEmpty() {
    return g_rings[1].empty;
}

int Undo_GetPos() {
    return g_rings[0].pos;
}

int Redo_GetPos() {
    return g_rings[1].pos;
}

// Returns −1 when the ring has no newest entry, otherwise that entry's record count.
int Undo_NewestCount(bool undo) {
    const Ring& r = g_rings[undo ? 0 : 1];
    if (!g_mask || r.empty || !r.entries[r.pos].used) return -1;
    return r.entries[r.pos].count;
}
