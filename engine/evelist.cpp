#include "evelist.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <type_traits>
#include <utility>

#include "bytes_le.h"
#include "numeric.h"

struct rznaEvelist::ClockIndex {
    std::map<int32_t, rznaEvent*> first;
};

namespace {

// Within one clock the chain runs voice_no, group_no, portament, key, on, pan_volume,
// velocity, volume, tuning, pan_time.
const uint8_t k_priority[rznaEVENTKIND_NUM] = {0, 50, 40, 60, 70, 80, 30, 0, 0, 0, 0, 255, 10, 20, 90, 100};

const int32_t k_default[rznaEVENTKIND_NUM] = {
    0,          // none
    0,          // on
    0x6000,     // key
    64,         // pan_volume
    104,        // velocity
    104,        // volume
    0,          // portament
    480,        // beat_clock
    0x42F00000, // beat_tempo: the bits of 120.0f
    4,          // beat_num
    0,          // repeat
    0,          // last
    0,          // voice_no
    0,          // group_no
    0x3F800000, // tuning: the bits of 1.0f
    64,         // pan_time
};

bool kind_in_table(int kind) {
    return static_cast<unsigned>(kind) < rznaEVENTKIND_NUM;
}

// A kind a record may carry: 0 would be a linked "free" record, 16 and up index past the tables.
bool kind_storable(int kind) {
    return kind > 0 && kind < rznaEVENTKIND_NUM;
}

bool unit_storable(int unit) {
    return unit >= 0 && unit <= 255;
}

int64_t event_end(const rznaEvent* e) {
    return is_length_kind(e->kind) ? static_cast<int64_t>(e->clock) + e->value : e->clock;
}

// Appends a varint to buf, answers the byte count.
int put_varint(uint8_t* buf, uint32_t v) {
    int n = 0;
    varint_encode(v, buf, &n);
    return n;
}

} // namespace

int event_priority(int kind) {
    return kind_in_table(kind) ? k_priority[kind] : 0;
}

int32_t event_default_value(int kind) {
    return kind_in_table(kind) ? k_default[kind] : 0;
}

bool is_length_kind(int kind) {
    return kind == rznaEVENTKIND_ON || kind == rznaEVENTKIND_PORTAMENT;
}

int event_kind_priority_compare(int kind_a, int kind_b) {
    return event_priority(kind_a) - event_priority(kind_b);
}

rznaEvelist::rznaEvelist(rznaIORead read, rznaIOWrite write, rznaIOSeek seek, rznaIOPos pos) {
    set_callbacks(read, write, seek, pos);
}

rznaEvelist::~rznaEvelist() {
    release();
}

// ---------------------------------------------------------------------------------------------
// Pool

bool rznaEvelist::allocate(int count) {
    changed_whole();
    release();
    // A pool of no records is a valid pool: a song file without events asks for one.
    if (count < 0) return false;
    // Zeroed as it is made: free records are all-zero. Taken from calloc, whose large blocks
    // come zeroed from the system untouched: the composer's pool of half a million records
    // (16 MB, one more for each project it reads) costs its pages only as events fill them.
    static_assert(std::is_trivial_v<rznaEvent>);
    auto* p =
        static_cast<rznaEvent*>(std::calloc(count == 0 ? 1 : static_cast<size_t>(count), sizeof(rznaEvent)));
    int words = (count + 63) / 64;
    uint64_t* bits = rzna_new_array<uint64_t>(words);
    if (!p || !bits) {
        std::free(p);
        rzna_delete_array(bits);
        return false;
    }
    pool = p;
    used_bits = bits;
    used_words = words;
    capacity = count;
    // The bits past the last record read as used, so the free search never lands there.
    if (count % 64) used_bits[words - 1] = ~0ull << (count % 64);
    reset_state();
    return true;
}

void rznaEvelist::release() {
    changed_whole();
    std::free(pool);
    pool = nullptr;
    rzna_delete_array(used_bits);
    used_words = 0;
    capacity = 0;
    reset_state();
}

void rznaEvelist::changed_whole() {
    whole_revision = ++revision;
}

void rznaEvelist::changed_unit(int unit, int64_t clock_from, int64_t clock_to) {
    ++revision;
    Journaled& j = journal[revision % k_journal_size];
    j.revision = revision;
    j.change = {unit, rzna_sat32(std::min(clock_from, clock_to)), rzna_sat32(std::max(clock_from, clock_to))};
}

bool rznaEvelist::get_changes_since(uint64_t since, Change* out, int max, int* count) const {
    if (count) *count = 0;
    if (since > revision || whole_revision > since) return false;
    const uint64_t n = revision - since;
    if (n > k_journal_size || n > static_cast<uint64_t>(max < 0 ? 0 : max) || (n && !out)) return false;
    for (uint64_t r = since + 1; r <= revision; ++r) {
        const Journaled& j = journal[r % k_journal_size];
        if (j.revision != r) return false;
        out[r - since - 1] = j.change;
    }
    if (count) *count = static_cast<int>(n);
    return true;
}

void rznaEvelist::drop_clock_index() {
    delete clock_index;
    clock_index = nullptr;
}

void rznaEvelist::reset_state() {
    drop_clock_index();
    head = nullptr;
    append_index = 0;
    load_hint = nullptr;
    free_low = 0;
    touched_end = 0;
    finger = nullptr;
    order = Order::sorted;
}

void rznaEvelist::swap_records(rznaEvelist& other) {
    if (&other == this) return;
    changed_whole();
    other.changed_whole();
    drop_clock_index();
    other.drop_clock_index();
    std::swap(capacity, other.capacity);
    std::swap(pool, other.pool);
    std::swap(head, other.head);
    std::swap(append_index, other.append_index);
    std::swap(used_bits, other.used_bits);
    std::swap(used_words, other.used_words);
    std::swap(free_low, other.free_low);
    std::swap(touched_end, other.touched_end);
    std::swap(finger, other.finger);
    std::swap(order, other.order);
    load_hint = nullptr;
    other.load_hint = nullptr;
}

void rznaEvelist::clear_events() {
    changed_whole();
    if (!pool) {
        reset_state();
        return;
    }
    // Free records are kept all-zero, so only the part ever filled needs clearing.
    std::memset(static_cast<void*>(pool), 0, sizeof(rznaEvent) * static_cast<size_t>(touched_end));
    std::memset(used_bits, 0, sizeof(uint64_t) * static_cast<size_t>(used_words));
    if (capacity % 64) used_bits[used_words - 1] = ~0ull << (capacity % 64);
    reset_state();
}

bool rznaEvelist::clear_for_loading() {
    changed_whole();
    if (!pool) return false;
    clear_events();
    return true;
}

bool rznaEvelist::clear_for_old_loading() {
    changed_whole();
    if (!clear_for_loading()) return false;
    // Without the index loading is slower, not different.
    clock_index = new (std::nothrow) ClockIndex;
    return true;
}

int rznaEvelist::take_free_index() {
    if (literal_mode) {
        for (int i = 0; i < capacity; i++)
            if (pool[i].kind == rznaEVENTKIND_NONE) return i;
        return -1;
    }
    for (int w = free_low >> 6; w < used_words; w++) {
        uint64_t free_bits = ~used_bits[w];
        if (free_bits) {
            int index = w * 64 + __builtin_ctzll(free_bits);
            free_low = index; // everything below is in use
            return index;
        }
    }
    free_low = capacity;
    return -1;
}

void rznaEvelist::mark_used(int index) {
    used_bits[index >> 6] |= 1ull << (index & 63);
    if (index >= touched_end) touched_end = index + 1;
}

void rznaEvelist::unlink(rznaEvent* e) {
    drop_clock_index();
    if (e->prev)
        e->prev->next = e->next;
    else if (head == e)
        head = e->next;
    if (e->next) e->next->prev = e->prev;
    e->prev = e->next = nullptr;
    if (finger == e) finger = nullptr;
    if (load_hint == e) load_hint = nullptr;
    // Taking an event out can mend an out-of-order chain: look again at the next insert.
    if (order == Order::unsorted) order = Order::unknown;
}

void rznaEvelist::free_record(rznaEvent* e) {
    if (finger == e) finger = nullptr;
    if (load_hint == e) load_hint = nullptr;
    if (order == Order::unsorted) order = Order::unknown;
    int index = index_of(e);
    std::memset(static_cast<void*>(e), 0, sizeof(rznaEvent));
    used_bits[index >> 6] &= ~(1ull << (index & 63));
    if (index < free_low) free_low = index;
}

void rznaEvelist::link_at(rznaEvent* rec, const Place& place) {
    if (place.replaced) free_record(place.replaced);
    rec->prev = place.prev;
    rec->next = place.next;
    if (place.prev)
        place.prev->next = rec;
    else
        head = rec;
    if (place.next) place.next->prev = rec;
}

// The place of a new event: walking from start (the head when null), past smaller clocks, to
// the first event of a greater clock or through the events of the same clock, where an event
// of the same unit and kind is replaced and a lower priority goes first.
rznaEvelist::Place rznaEvelist::locate(const rznaEvent* start, int clock, int unit, int kind) const {
    if (!head) return {nullptr, nullptr, nullptr};
    if (clock < head->clock) return {nullptr, head, nullptr};
    rznaEvent* e = const_cast<rznaEvent*>(start ? start : head);
    for (;;) {
        if (e->clock < clock) {
            if (!e->next) return {e, nullptr, nullptr};
            e = e->next;
            continue;
        }
        if (e->clock > clock) return {e->prev, e, nullptr};
        break;
    }
    return locate_in_clock(e, clock, unit, kind);
}

// From e, an event of the new clock, through the events of that clock.
rznaEvelist::Place rznaEvelist::locate_in_clock(rznaEvent* e, int clock, int unit, int kind) const {
    int priority = event_priority(kind);
    for (;;) {
        if (e->unit == unit && e->kind == kind) return {e->prev, e->next, e};
        if (priority < event_priority(e->kind)) return {e->prev, e, nullptr};
        rznaEvent* n = e->next;
        if (!n) return {e, nullptr, nullptr};
        if (n->clock != clock) return {e, n, nullptr};
        e = n;
    }
}

bool rznaEvelist::chain_is_sorted() const {
    for (const rznaEvent* e = head; e && e->next; e = e->next)
        if (e->next->clock < e->clock) return false;
    return true;
}

// Where the walk of an insert may begin. On a clock-sorted chain every event before the first
// one of a clock >= the new clock has a smaller clock, so starting from any of them reaches the
// same place as starting from the head.
const rznaEvent* rznaEvelist::insert_start(int clock) {
    if (literal_mode || !finger) return nullptr;
    if (order == Order::unknown) order = chain_is_sorted() ? Order::sorted : Order::unsorted;
    if (order != Order::sorted) return nullptr;
    const rznaEvent* f = finger;
    while (f && f->clock >= clock)
        f = f->prev;
    return f;
}

// ---------------------------------------------------------------------------------------------
// Editing

bool rznaEvelist::add_event(int clock, int unit, int kind, int32_t value) {
    changed_unit(unit, clock, is_length_kind(kind) ? int64_t{clock} + value : int64_t{clock});
    if (!pool || !kind_storable(kind) || !unit_storable(unit)) return false;
    drop_clock_index();
    // The record is taken before anything is compared: a full pool refuses even a replacement.
    int index = take_free_index();
    if (index < 0) return false;
    rznaEvent* rec = &pool[index];
    mark_used(index);

    Place place = locate(insert_start(clock), clock, unit, kind);
    link_at(rec, place);
    rec->clock = clock;
    rec->unit = static_cast<uint8_t>(unit);
    rec->kind = static_cast<uint8_t>(kind);
    rec->value = value;
    finger = rec;

    if (is_length_kind(kind)) {
        // Only the nearest earlier event of the unit and kind is looked at.
        for (rznaEvent* p = rec->prev; p; p = p->prev) {
            if (p->unit != unit || p->kind != kind) continue;
            if (static_cast<int64_t>(p->clock) + p->value > clock)
                p->value = rzna_sat32(static_cast<int64_t>(clock) - p->clock);
            break;
        }
        int64_t end = static_cast<int64_t>(clock) + value;
        rznaEvent* n = rec->next;
        while (n && n->clock < end) {
            rznaEvent* next = n->next;
            if (n->unit == unit && n->kind == kind) {
                unlink(n);
                free_record(n);
            }
            n = next;
        }
    }
    return true;
}

bool rznaEvelist::add_event_float(int clock, int unit, int kind, float value) {
    return add_event(clock, unit, kind, static_cast<int32_t>(rzna_float_bits(value)));
}

namespace {

// The events a range deletion takes out, and where its walk stops: an event at the start is
// taken even when the range is empty or reversed, and the walk ends at the first event past the
// end that is not at the start.
bool in_delete_range(const rznaEvent& e, int clock_from, int clock_to) {
    return e.clock == clock_from || (clock_from <= e.clock && e.clock < clock_to);
}

bool ends_delete_walk(const rznaEvent& e, int clock_from, int clock_to) {
    return !in_delete_range(e, clock_from, clock_to) && e.clock >= clock_to;
}

} // namespace

int rznaEvelist::count_delete_range(int clock_from, int clock_to, int unit) const {
    int count = 0;
    for (const rznaEvent* e = get_first(); e && !ends_delete_walk(*e, clock_from, clock_to); e = e->next)
        if (e->unit == unit && in_delete_range(*e, clock_from, clock_to)) count++;
    return count;
}

int rznaEvelist::delete_range_core(int clock_from, int clock_to, int unit, int kind) {
    changed_unit(unit, clock_from, std::max(clock_from, clock_to));
    if (!pool) return 0;
    int count = 0;
    rznaEvent* e = head;
    while (e) {
        rznaEvent* next = e->next;
        const bool in_range = in_delete_range(*e, clock_from, clock_to);
        if (ends_delete_walk(*e, clock_from, clock_to)) break;
        if (in_range && e->unit == unit && (kind < 0 || e->kind == kind)) {
            unlink(e);
            free_record(e);
            count++;
        }
        e = next;
    }
    if (kind < 0 || is_length_kind(kind)) {
        for (rznaEvent* p = head; p && p->clock < clock_from; p = p->next) {
            if (p->unit != unit || !is_length_kind(p->kind)) continue;
            if (kind >= 0 && p->kind != kind) continue;
            if (static_cast<int64_t>(p->clock) + p->value > clock_from) {
                p->value = rzna_sat32(static_cast<int64_t>(clock_from) - p->clock);
                count++;
            }
        }
    }
    return count;
}

int rznaEvelist::delete_range(int clock_from, int clock_to, int unit) {
    return delete_range_core(clock_from, clock_to, unit, -1);
}

int rznaEvelist::delete_kind_range(int clock_from, int clock_to, int unit, int kind) {
    if (kind < 0) return 0;
    return delete_range_core(clock_from, clock_to, unit, kind);
}

// The unit's events are first taken out of the chain (held on a private list, still occupying
// their records) and then freed and added again one by one in the walk's order. Re-adding with
// the others still in the chain would let the length rule of one overlapping note free the next
// event the walk holds.
int rznaEvelist::shift_clocks(int clock_from, int delta, int unit) {
    changed_unit(unit, std::min<int64_t>(clock_from, int64_t{clock_from} + delta), INT32_MAX);
    if (!pool || !head || delta == 0) return 0;
    rznaEvent* held = nullptr;
    rznaEvent* held_tail = nullptr;
    int count = 0;
    auto hold = [&](rznaEvent* e) {
        unlink(e);
        if (held_tail)
            held_tail->next = e;
        else
            held = e;
        held_tail = e;
        count++;
    };
    if (delta < 0) {
        rznaEvent* e = head;
        while (e && e->clock < clock_from)
            e = e->next;
        while (e) {
            rznaEvent* next = e->next;
            if (e->unit == unit) hold(e);
            e = next;
        }
    } else {
        rznaEvent* e = head;
        while (e->next)
            e = e->next;
        while (e && e->clock >= clock_from) {
            rznaEvent* prev = e->prev;
            if (e->unit == unit) hold(e);
            e = prev;
        }
    }
    for (rznaEvent* e = held; e;) {
        rznaEvent* next = e->next;
        int64_t clock = static_cast<int64_t>(e->clock) + delta;
        int kind = e->kind;
        int32_t value = e->value;
        free_record(e);
        // An event moved before the song's start or past the clock range is deleted.
        if (clock >= 0 && clock <= INT32_MAX) add_event(static_cast<int>(clock), unit, kind, value);
        e = next;
    }
    return count;
}

int rznaEvelist::set_values(int clock_from, int clock_to, int unit, int kind, int32_t value) {
    changed_unit(unit, clock_from, std::max(clock_from, clock_to));
    if (!pool) return 0;
    int count = 0;
    for (rznaEvent* e = head; e; e = e->next) {
        if (e->unit == unit && e->kind == kind && clock_from <= e->clock && e->clock < clock_to) {
            e->value = value;
            count++;
        }
    }
    return count;
}

int rznaEvelist::change_values(int clock_from, int clock_to, int unit, int kind, int delta) {
    changed_unit(unit, clock_from, clock_to == -1 ? INT32_MAX : std::max(clock_from, clock_to));
    if (!pool) return 0;
    int32_t lo = 0, hi = 0;
    switch (kind) {
    case rznaEVENTKIND_KEY:
        hi = 0xBFFF;
        break;
    case rznaEVENTKIND_PAN_VOLUME:
    case rznaEVENTKIND_VELOCITY:
    case rznaEVENTKIND_VOLUME:
    case rznaEVENTKIND_PAN_TIME:
        hi = 128;
        break;
    default:
        return 0;
    }
    int count = 0;
    for (rznaEvent* e = head; e; e = e->next) {
        if (e->unit != unit || e->kind != kind || e->clock < clock_from) continue;
        if (clock_to != -1 && e->clock >= clock_to) continue;
        e->value = static_cast<int32_t>(rzna_clamp64(static_cast<int64_t>(e->value) + delta, lo, hi));
        count++;
    }
    return count;
}

int rznaEvelist::set_unit_all(int unit) {
    changed_whole();
    if (!pool || !unit_storable(unit)) return 0;
    int count = 0;
    for (rznaEvent* e = head; e; e = e->next) {
        e->unit = static_cast<uint8_t>(unit);
        count++;
    }
    return count;
}

int rznaEvelist::unit_removed(int unit) {
    changed_whole();
    if (!pool || !unit_storable(unit)) return 0;
    int count = 0;
    for (rznaEvent* e = head; e;) {
        rznaEvent* next = e->next;
        if (e->unit == unit) {
            unlink(e);
            free_record(e);
            count++;
        } else if (e->unit > unit) {
            e->unit--;
            count++;
        }
        e = next;
    }
    return count;
}

int rznaEvelist::unit_moved(int from, int to) {
    changed_whole();
    if (!pool || !unit_storable(from) || !unit_storable(to) || from == to) return 0;
    int count = 0;
    for (rznaEvent* e = head; e; e = e->next) {
        int u = e->unit;
        if (u == from)
            e->unit = static_cast<uint8_t>(to);
        else if (from < to && from < u && u <= to)
            e->unit--;
        else if (from > to && to <= u && u < from)
            e->unit++;
        else
            continue;
        count++;
    }
    return count;
}

int rznaEvelist::value_removed(int kind, int32_t value) {
    changed_whole();
    if (!pool) return 0;
    int count = 0;
    for (rznaEvent* e = head; e;) {
        rznaEvent* next = e->next;
        if (e->kind == kind) {
            if (e->value == value) {
                unlink(e);
                free_record(e);
                count++;
            } else if (e->value > value) {
                e->value--;
                count++;
            }
        }
        e = next;
    }
    return count;
}

int rznaEvelist::value_moved(int kind, int32_t from, int32_t to) {
    changed_whole();
    if (!pool || from == to) return 0;
    int count = 0;
    for (rznaEvent* e = head; e; e = e->next) {
        if (e->kind != kind) continue;
        int32_t v = e->value;
        if (v == from)
            e->value = to;
        else if (from < to && from < v && v <= to)
            e->value--;
        else if (from > to && to <= v && v < from)
            e->value++;
        else
            continue;
        count++;
    }
    return count;
}

int rznaEvelist::scale_clocks(int factor) {
    changed_whole();
    if (!pool) return 0;
    int count = 0;
    for (rznaEvent* e = head; e; e = e->next) {
        e->clock = rzna_sat32(static_cast<int64_t>(e->clock) * factor);
        if (is_length_kind(e->kind)) e->value = rzna_sat32(static_cast<int64_t>(e->value) * factor);
        count++;
    }
    // A negative factor turns the order round.
    order = Order::unknown;
    return count;
}

// ---------------------------------------------------------------------------------------------
// Queries

int rznaEvelist::count_all() const {
    int n = 0;
    for (const rznaEvent* e = get_first(); e; e = e->next)
        n++;
    return n;
}

int rznaEvelist::count_unit(int unit) const {
    int n = 0;
    for (const rznaEvent* e = get_first(); e; e = e->next)
        if (e->unit == unit) n++;
    return n;
}

int rznaEvelist::count_unit_kind(int unit, int kind) const {
    int n = 0;
    for (const rznaEvent* e = get_first(); e; e = e->next)
        if (e->unit == unit && e->kind == kind) n++;
    return n;
}

int rznaEvelist::count_kind_value(int kind, int32_t value) const {
    int n = 0;
    for (const rznaEvent* e = get_first(); e; e = e->next)
        if (e->kind == kind && e->value == value) n++;
    return n;
}

bool rznaEvelist::range_begins_at(const rznaEvent& e, int clock_from) {
    return e.clock >= clock_from ||
           (is_length_kind(e.kind) && static_cast<int64_t>(e.clock) + e.value > clock_from);
}

bool rznaEvelist::range_ends_at(const rznaEvent& e, int clock_from, int clock_to) {
    return e.clock != clock_from && e.clock >= clock_to;
}

int rznaEvelist::count_range(int clock_from, int clock_to, int unit) const {
    const rznaEvent* e = get_first();
    while (e && !(e->unit == unit && range_begins_at(*e, clock_from)))
        e = e->next;
    int n = 0;
    for (; e; e = e->next) {
        if (e->unit != unit) continue;
        if (range_ends_at(*e, clock_from, clock_to)) break;
        n++;
    }
    return n;
}

int rznaEvelist::get_max_clock() const {
    int64_t max = 0;
    for (const rznaEvent* e = get_first(); e; e = e->next) {
        int64_t end = event_end(e);
        if (end > max) max = end;
    }
    return rzna_sat32(max);
}

int32_t rznaEvelist::get_value_at(int clock, int unit, int kind) const {
    int32_t v = event_default_value(kind);
    for (const rznaEvent* e = get_first(); e && e->clock <= clock; e = e->next)
        if (e->unit == unit && e->kind == kind) v = e->value;
    return v;
}

// ---------------------------------------------------------------------------------------------
// Loading

bool rznaEvelist::append_raw(int clock, int unit, int kind, int32_t value) {
    changed_whole();
    if (!pool || !kind_storable(kind) || !unit_storable(unit) || append_index >= capacity) return false;
    rznaEvent* rec = &pool[append_index];
    if (rec->kind != rznaEVENTKIND_NONE) return false;
    rec->clock = clock;
    rec->unit = static_cast<uint8_t>(unit);
    rec->kind = static_cast<uint8_t>(kind);
    rec->value = value;
    mark_used(append_index);
    append_index++;
    return true;
}

void rznaEvelist::link_appended(bool link) {
    changed_whole();
    drop_clock_index();
    if (!pool) return;
    finger = nullptr;
    order = Order::unknown;
    if (capacity == 0 || pool[0].kind == rznaEVENTKIND_NONE) {
        head = nullptr;
        return;
    }
    head = &pool[0];
    if (!link) return;
    pool[0].prev = nullptr;
    int i = 1;
    for (; i < capacity && pool[i].kind != rznaEVENTKIND_NONE; i++) {
        pool[i - 1].next = &pool[i];
        pool[i].prev = &pool[i - 1];
    }
    pool[i - 1].next = nullptr;
}

// The place locate() finds from start, without its walk: on a chain in clock order a walk from
// an earlier clock ends at the first event of the new clock, or before the first of a later one.
bool rznaEvelist::locate_indexed(const rznaEvent* start, int clock, int unit, int kind, Place* place) {
    if (!head) {
        *place = {nullptr, nullptr, nullptr};
        return true;
    }
    if (clock < head->clock) {
        *place = {nullptr, head, nullptr};
        return true;
    }
    // The walk would stop at once and put the record before a later clock (a wrapped clock).
    if (start && start->clock > clock) {
        drop_clock_index();
        return false;
    }
    rznaEvent* e = nullptr;
    if (start && start->clock == clock) {
        e = const_cast<rznaEvent*>(start);
    } else {
        const auto at = clock_index->first.lower_bound(clock);
        if (at == clock_index->first.end()) {
            // Behind the last event: the last clock's events are few (one per unit and kind).
            rznaEvent* last = clock_index->first.rbegin()->second;
            while (last->next)
                last = last->next;
            *place = {last, nullptr, nullptr};
            return true;
        }
        if (at->first > clock) {
            *place = {at->second->prev, at->second, nullptr};
            return true;
        }
        e = at->second;
    }
    *place = locate_in_clock(e, clock, unit, kind);
    return true;
}

void rznaEvelist::index_linked(rznaEvent* rec) {
    if (!clock_index || (rec->prev && rec->prev->clock == rec->clock)) return;
    try {
        clock_index->first[rec->clock] = rec;
    } catch (...) {
        drop_clock_index();
    }
}

bool rznaEvelist::load_insert(int clock, int unit, int kind, int32_t value) {
    changed_whole();
    if (!pool || !kind_storable(kind) || !unit_storable(unit) || append_index >= capacity) return false;
    rznaEvent* rec = &pool[append_index];
    if (rec->kind != rznaEVENTKIND_NONE) return false;
    mark_used(append_index);
    append_index++;
    const rznaEvent* start = (head && clock >= head->clock) ? load_hint : nullptr;
    Place place;
    if (!clock_index || !locate_indexed(start, clock, unit, kind, &place))
        place = locate(start, clock, unit, kind);
    link_at(rec, place);
    rec->clock = clock;
    rec->unit = static_cast<uint8_t>(unit);
    rec->kind = static_cast<uint8_t>(kind);
    rec->value = value;
    index_linked(rec);
    load_hint = rec;
    // Walking from the hint does not keep the clock order when a chunk's clocks wrap.
    order = Order::unknown;
    finger = nullptr;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Chunks

bool rznaEvelist::write_event_v5(void* stream, int divisor) const {
    if (!stream || !cb_write || divisor <= 0) return false;
    // Tunes store clocks at a tenth: each delta is the difference of the divided clocks, so
    // truncation never accumulates along the song.
    int64_t size = 4;
    uint32_t count = 0;
    int64_t prev = 0;
    for (const rznaEvent* e = get_first(); e; e = e->next) {
        int64_t now = e->clock / divisor;
        int32_t value = is_length_kind(e->kind) ? e->value / divisor : e->value;
        size +=
            varint_size(static_cast<uint32_t>(now - prev)) + varint_size(static_cast<uint32_t>(value)) + 2;
        prev = now;
        count++;
    }
    if (size > UINT32_MAX) return false;
    uint8_t head_bytes[8];
    put_le32(head_bytes, static_cast<uint32_t>(size));
    put_le32(head_bytes + 4, count);
    if (!cb_write(stream, head_bytes, 1, 8)) return false;
    prev = 0;
    for (const rznaEvent* e = get_first(); e; e = e->next) {
        int64_t now = e->clock / divisor;
        int32_t value = is_length_kind(e->kind) ? e->value / divisor : e->value;
        uint8_t buf[12];
        int n = put_varint(buf, static_cast<uint32_t>(now - prev));
        buf[n++] = e->unit;
        buf[n++] = e->kind;
        n += put_varint(buf + n, static_cast<uint32_t>(value));
        if (!cb_write(stream, buf, 1, n)) return false;
        prev = now;
    }
    return true;
}

rznaErrorCode rznaEvelist::read_event_v5(void* stream) {
    changed_whole();
    if (!stream || !cb_read) return rznaERR_DESC_R;
    uint8_t h[8];
    if (!cb_read(stream, h, 1, 8)) return rznaERR_DESC_R;
    int32_t count = static_cast<int32_t>(le32(h + 4));
    // The running clock wraps as the format's unsigned sum does.
    uint32_t clock = 0;
    for (int32_t i = 0; i < count; i++) {
        int delta = 0, value = 0;
        uint8_t uk[2];
        if (!read_varint(stream, &delta) || !cb_read(stream, uk, 1, 2) || !read_varint(stream, &value))
            return rznaERR_DESC_R;
        if (!kind_storable(uk[1])) return rznaERR_FMT_UNKNOWN;
        clock += static_cast<uint32_t>(delta);
        if (!append_raw(static_cast<int32_t>(clock), uk[0], uk[1], value)) return rznaERR_EVENT_FULL;
    }
    return rznaOK;
}

int rznaEvelist::count_event_v5(void* stream) const {
    if (!stream || !cb_read) return 0;
    uint8_t h[8];
    if (!cb_read(stream, h, 1, 8)) return 0;
    int32_t count = static_cast<int32_t>(le32(h + 4));
    if (count <= 0) return 0;
    if (count > k_event_max) return count;
    for (int32_t i = 0; i < count; i++) {
        int delta = 0, value = 0;
        uint8_t uk[2];
        if (!read_varint(stream, &delta) || !cb_read(stream, uk, 1, 2) || !read_varint(stream, &value))
            return 0;
    }
    return count;
}

rznaErrorCode rznaEvelist::read_event_old(void* stream, bool length_sum, bool check_reserved) {
    changed_whole();
    // The hint must not outlive the chunk, whatever way it ends.
    struct HintGuard {
        rznaEvelist* list;
        ~HintGuard() { list->clear_load_hint(); }
    } guard{this};
    if (!stream || !cb_read) return rznaERR_DESC_R;
    uint8_t h[16];
    if (!cb_read(stream, h, 1, 4) || !cb_read(stream, h + 4, 1, 12)) return rznaERR_DESC_R;
    int unit = static_cast<int>(le16(h + 4) & 0xFF);
    uint32_t kind = le16(h + 6);
    uint32_t data_count = le16(h + 8);
    uint32_t reserved = le16(h + 10);
    int32_t count = static_cast<int32_t>(le32(h + 12));
    if (!kind_storable(static_cast<int>(kind)) || data_count != 2 || (check_reserved && reserved != 0))
        return rznaERR_FMT_UNKNOWN;
    uint32_t running = 0;
    int32_t i = 0;
    for (; i < count; i++) {
        int delta = 0, value = 0;
        if (!read_varint(stream, &delta) || !read_varint(stream, &value)) break;
        uint32_t clock = running + static_cast<uint32_t>(delta);
        if (!load_insert(static_cast<int32_t>(clock), unit, static_cast<int>(kind), value))
            return rznaERR_EVENT_FULL;
        running = clock;
        // First-generation chunks count each delta from the end of the previous note.
        if (length_sum && is_length_kind(static_cast<int>(kind))) running += static_cast<uint32_t>(value);
    }
    if (i < count) return rznaERR_DESC_BROKEN;
    return rznaOK;
}

rznaErrorCode rznaEvelist::count_event_old(void* stream, int* count) const {
    if (!stream || !count) return rznaERR_PARAM;
    *count = 0;
    if (!cb_read) return rznaERR_DESC_R;
    uint8_t h[16];
    if (!cb_read(stream, h, 1, 4) || !cb_read(stream, h + 4, 1, 12)) return rznaERR_DESC_R;
    if (le16(h + 8) != 2) return rznaERR_FMT_UNKNOWN;
    int32_t n = static_cast<int32_t>(le32(h + 12));
    // A negative count would shrink the pool the service sizes from these counts.
    if (n < 0) n = 0;
    if (n > k_event_max) {
        *count = n;
        return rznaOK;
    }
    for (int32_t i = 0; i < n; i++) {
        int delta = 0, value = 0;
        if (!read_varint(stream, &delta) || !read_varint(stream, &value)) return rznaERR_DESC_BROKEN;
    }
    *count = n;
    return rznaOK;
}
