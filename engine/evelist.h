// The song's score: one pool of event records allocated once, chained in clock order and,
// within a clock, in the fixed order of kinds. The service owns one list for the song; the
// composer keeps more (the clipboard, the visible-event gather list).
#pragma once

#include <cstdint>

#include "engine/data.h"

enum rznaEventKind : uint8_t {
    rznaEVENTKIND_NONE = 0, // a free record
    rznaEVENTKIND_ON = 1,   // note on; value = length in clocks
    rznaEVENTKIND_KEY = 2,  // 1/256 semitone, 0..0xBFFF
    rznaEVENTKIND_PAN_VOLUME = 3,
    rznaEVENTKIND_VELOCITY = 4,
    rznaEVENTKIND_VOLUME = 5,
    rznaEVENTKIND_PORTAMENT = 6, // value = length in clocks
    // 7..11 only travel in old master chunks; the master reader turns them into settings.
    rznaEVENTKIND_BEAT_CLOCK = 7,
    rznaEVENTKIND_BEAT_TEMPO = 8,
    rznaEVENTKIND_BEAT_NUM = 9,
    rznaEVENTKIND_REPEAT = 10,
    rznaEVENTKIND_LAST = 11,
    rznaEVENTKIND_VOICE_NO = 12,
    rznaEVENTKIND_GROUP_NO = 13,
    rznaEVENTKIND_TUNING = 14, // a float's bits
    rznaEVENTKIND_PAN_TIME = 15,
    rznaEVENTKIND_NUM = 16,
};

// One record of the pool. Renderer and composer walk these directly; only the list changes them.
struct rznaEvent {
    uint8_t kind; // rznaEventKind; 0 = free
    uint8_t unit;
    int32_t value;
    int32_t clock;
    rznaEvent* prev;
    rznaEvent* next;
};

// The kind tables. Any int is safe: kinds outside 0..15 answer 0 / false.
int event_priority(int kind);
int32_t event_default_value(int kind);
bool is_length_kind(int kind);
int event_kind_priority_compare(int kind_a, int kind_b);

class rznaEvelist : public rznaData {
  public:
    // The most records a song may hold: the composer's pool, and the most any reader sizes a
    // pool to. A record is 32 bytes made from as few as 4 of file, so a 256 MB file would
    // otherwise take 2 GB.
    static constexpr int k_event_max = 500000;

    rznaEvelist(rznaIORead read, rznaIOWrite write, rznaIOSeek seek, rznaIOPos pos);
    ~rznaEvelist() override;

    // Pool.
    bool allocate(int count);
    void release();
    void clear_events();
    // Trades records and pool with another list; each keeps its callbacks, its literal setting
    // and its revision, which moves on as for a whole change.
    void swap_records(rznaEvelist& other);
    int get_capacity() const { return pool ? capacity : 0; }
    const rznaEvent* get_first() const { return pool ? head : nullptr; }
    // The records in storage order (the gather list is read this way after link_appended(false)).
    const rznaEvent* get_records() const { return pool; }

    // The plain free scan and head walk, step by step, instead of the free bitmap and the
    // insert finger. Both give the same pool, record for record; the literal form is the
    // reference the tests and benchmarks hold the fast one against.
    void set_literal(bool literal) { literal_mode = literal; }
    bool is_literal() const { return literal_mode; }

    // Moves on with every call that may change the records or their chain (editing, clearing,
    // loading, allocating), so that a reader's index of the list knows when it is stale. Kept
    // in memory only.
    uint64_t get_revision() const { return revision; }
    // One change of one unit's events: between the two clocks (both included) events of the
    // unit may have been added, removed or changed; outside them only the lengths of its note
    // and portamento events may have changed (a length cut at the events that follow).
    struct Change {
        int unit;
        int32_t clock_from, clock_to;
    };
    // The changes since a revision, oldest first, so that such an index mends only what
    // changed. false when the list cannot tell: a change that touched every unit (loading,
    // clearing, renumbering, scaling) or more changes than it keeps, or more than max.
    bool get_changes_since(uint64_t since, Change* out, int max, int* count) const;
    static constexpr int k_journal_size = 64;

    // Editing. Counts are events changed, moved or deleted.
    bool add_event(int clock, int unit, int kind, int32_t value);
    bool add_event_float(int clock, int unit, int kind, float value);
    int delete_range(int clock_from, int clock_to, int unit);
    int delete_kind_range(int clock_from, int clock_to, int unit, int kind);
    int shift_clocks(int clock_from, int delta, int unit);
    int set_values(int clock_from, int clock_to, int unit, int kind, int32_t value);
    // clock_to -1 reaches the end of the song. Kinds without a clamp range change nothing.
    int change_values(int clock_from, int clock_to, int unit, int kind, int delta);
    int set_unit_all(int unit);
    int unit_removed(int unit);
    int unit_moved(int from, int to);
    int value_removed(int kind, int32_t value);
    int value_moved(int kind, int32_t from, int32_t to);
    int scale_clocks(int factor);

    // Queries.
    int count_all() const;
    int count_unit(int unit) const;
    int count_unit_kind(int unit, int kind) const;
    int count_kind_value(int kind, int32_t value) const;
    int count_range(int clock_from, int clock_to, int unit) const;
    // The events delete_range would take out of the unit (the length events before the range
    // it only shortens are not among them).
    int count_delete_range(int clock_from, int clock_to, int unit) const;
    // The two tests of count_range, shared with the composer's undo collector so both take
    // the same events: where a unit's range begins, and which of its events ends it.
    static bool range_begins_at(const rznaEvent& e, int clock_from);
    static bool range_ends_at(const rznaEvent& e, int clock_from, int clock_to);
    int get_max_clock() const;
    int32_t get_value_at(int clock, int unit, int kind) const;

    // Loading.
    bool clear_for_loading();
    bool clear_for_old_loading();
    // false when the pool is full (or the record to fill is in use).
    bool append_raw(int clock, int unit, int kind, int32_t value);
    bool append_record(int clock, int unit, int kind, int32_t value) {
        return append_raw(clock, unit, kind, value);
    }
    void link_appended(bool link);
    bool load_insert(int clock, int unit, int kind, int32_t value);
    void clear_load_hint() { load_hint = nullptr; }
    // Lets go of what old-generation loading kept to find places fast.
    void end_old_loading() { drop_clock_index(); }

    // Chunk bodies (the service handles the tags).
    bool write_event_v5(void* stream, int divisor) const;
    rznaErrorCode read_event_v5(void* stream);
    // The counters answer a count beyond k_event_max as it is declared, without walking the
    // records: the song is refused for it.
    int count_event_v5(void* stream) const;
    rznaErrorCode read_event_old(void* stream, bool length_sum, bool check_reserved);
    rznaErrorCode count_event_old(void* stream, int* count) const;

  private:
    struct Place {
        rznaEvent* prev;
        rznaEvent* next;
        rznaEvent* replaced;
    };
    enum class Order : uint8_t { sorted, unsorted, unknown };

    void reset_state();
    int take_free_index();
    void mark_used(int index);
    void free_record(rznaEvent* e);
    void unlink(rznaEvent* e);
    void link_at(rznaEvent* rec, const Place& place);
    Place locate(const rznaEvent* start, int clock, int unit, int kind) const;
    Place locate_in_clock(rznaEvent* e, int clock, int unit, int kind) const;
    // locate() from the index: false when it cannot tell (the place would break the clock
    // order, or the index could not grow), and the index is then dropped.
    bool locate_indexed(const rznaEvent* start, int clock, int unit, int kind, Place* place);
    void index_linked(rznaEvent* rec);
    void drop_clock_index();
    const rznaEvent* insert_start(int clock);
    bool chain_is_sorted() const;
    int delete_range_core(int clock_from, int clock_to, int unit, int kind);
    int index_of(const rznaEvent* e) const { return static_cast<int>(e - pool); }

    int capacity = 0;
    rznaEvent* pool = nullptr;
    rznaEvent* head = nullptr;
    int append_index = 0;
    rznaEvent* load_hint = nullptr;
    // While old-generation chunks load: the first record of each clock of the chain, which is
    // then in clock order, so that an insert finds its place without walking from the head
    // (a chunk of one event per unit and kind made loading quadratic). Anything else that
    // changes the chain drops it.
    struct ClockIndex;
    ClockIndex* clock_index = nullptr;

    // Speed-ups; none of them changes which record is taken or how it is linked.
    uint64_t* used_bits = nullptr; // bit set = record in use (kind != 0)
    int used_words = 0;
    int free_low = 0;            // every record below this index is in use
    int touched_end = 0;         // records at or above this index are all zero
    rznaEvent* finger = nullptr; // last record add_event linked, while it stays linked
    Order order = Order::sorted;
    bool literal_mode = false;
    uint64_t revision = 0;
    // The revision of the last change of every unit, and the last per-unit changes.
    uint64_t whole_revision = 0;
    struct Journaled {
        uint64_t revision;
        Change change;
    };
    Journaled journal[k_journal_size] = {};
    void changed_whole();
    void changed_unit(int unit, int64_t clock_from, int64_t clock_to);
};
