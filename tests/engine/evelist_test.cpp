/*
 * Checks rznaEvelist, a fixed pool of event records linked into one doubly linked chain ordered by
 * clock and, within a clock, by kind priority. Records are taken by add_event and the editing
 * calls, or appended by the chunk loaders and chained later with link_appended; kind 0 marks a
 * free record. chain, check_invariants and compare_pools read the pool directly, so each call's
 * effect on order and structure can be checked. The editing calls also move a revision on and
 * journal their changes. Finally, random edits drive the pool and Model, a plain-vector copy of
 * the rules, side by side in fast and literal mode.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bytes.h"
#include "engine/evelist.h"
#include "engine/numeric.h"
#include "memstream.h"

using rztest::Bytes;
using rztest::MemStream;

namespace {

// Short names for the event kinds, so that the case tables stay readable.
enum : int {
    ON = rznaEVENTKIND_ON,
    KEY = rznaEVENTKIND_KEY,
    PANV = rznaEVENTKIND_PAN_VOLUME,
    VELO = rznaEVENTKIND_VELOCITY,
    VOL = rznaEVENTKIND_VOLUME,
    PORT = rznaEVENTKIND_PORTAMENT,
    VOICE = rznaEVENTKIND_VOICE_NO,
    GROUP = rznaEVENTKIND_GROUP_NO,
    TUNE = rznaEVENTKIND_TUNING,
    PANT = rznaEVENTKIND_PAN_TIME,
};

// Ev: one record's data without its links; every table states its expected chain with these.
struct Ev {
    int clock;
    int unit;
    int kind;
    int32_t value;
    bool operator==(const Ev& o) const {
        return clock == o.clock && unit == o.unit && kind == o.kind && value == o.value;
    }
};

// Lets gtest print Ev values in failure messages.
std::ostream& operator<<(std::ostream& os, const Ev& e) {
    return os << "{" << e.clock << "," << e.unit << "," << e.kind << "," << e.value << "}";
}

// List: a list on the memory callbacks with a pool of cap records; cap 0 leaves it without a pool.
struct List : rznaEvelist {
    explicit List(int cap = 0) : rznaEvelist(RZ_MEM_CALLBACKS) {
        if (cap) {
            EXPECT_TRUE(allocate(cap));
        }
    }
};

// chain reads the chain from the head. The guard stops after capacity + 1 records, so a cyclic
// chain yields a too-long vector that fails the comparison instead of looping forever.
std::vector<Ev> chain(const rznaEvelist& l) {
    std::vector<Ev> out;
    int guard = l.get_capacity() + 1;
    for (const rznaEvent* e = l.get_first(); e && guard-- > 0; e = e->next)
        out.push_back({e->clock, e->unit, e->kind, e->value});
    return out;
}

// The pool's structural rules; empty when they hold. Every record in use is linked exactly once
// in a chain with symmetric links and no cycle, every free record is all zero.
std::string check_invariants(const rznaEvelist& l) {
    const rznaEvent* pool = l.get_records();
    int cap = l.get_capacity();
    // Without a pool the only rule is that there is no head either.
    if (!pool) return l.get_first() ? "head without pool" : "";
    std::vector<char> seen(static_cast<size_t>(cap), 0);
    const rznaEvent* prev = nullptr;
    int linked = 0;
    for (const rznaEvent* e = l.get_first(); e; e = e->next) {
        if (e < pool || e >= pool + cap) return "link outside the pool";
        size_t i = static_cast<size_t>(e - pool);
        // seen marks every record reached; reaching one twice means the chain loops back on
        // itself.
        if (seen[i]) return "cycle at record " + std::to_string(i);
        seen[i] = 1;
        if (e->prev != prev) return "asymmetric link at record " + std::to_string(i);
        // Only kinds 1 to 15 may be linked, since 0 marks a free record.
        if (e->kind == 0 || e->kind >= 16) return "linked record of kind " + std::to_string(e->kind);
        prev = e;
        linked++;
    }
    int used = 0;
    // The second pass checks from the pool side. Each record of non-zero kind must have been
    // reached from the head, and each free record must be all zero, links included.
    for (int i = 0; i < cap; i++) {
        const rznaEvent& r = pool[i];
        if (r.kind != 0) {
            used++;
            if (!seen[static_cast<size_t>(i)]) return "record in use but not linked: " + std::to_string(i);
        } else if (r.unit || r.value || r.clock || r.prev || r.next) {
            return "free record not cleared: " + std::to_string(i);
        }
    }
    if (used != linked) return "used " + std::to_string(used) + " linked " + std::to_string(linked);
    return "";
}

// Record-for-record comparison of two pools (links as indices).
std::string compare_pools(const rznaEvelist& a, const rznaEvelist& b) {
    // Links are compared as indices, so two pools at different addresses can be matched slot by
    // slot. This shows that literal and fast mode take the same records, not just that they give
    // the same order.
    if (a.get_capacity() != b.get_capacity()) return "capacities differ";
    const rznaEvent* pa = a.get_records();
    const rznaEvent* pb = b.get_records();
    // A null link becomes -1, so the end of a chain compares equal in both pools.
    auto idx = [](const rznaEvent* base, const rznaEvent* e) { return e ? e - base : -1; };
    if (idx(pa, a.get_first()) != idx(pb, b.get_first())) return "heads differ";
    for (int i = 0; i < a.get_capacity(); i++) {
        const rznaEvent& x = pa[i];
        const rznaEvent& y = pb[i];
        if (x.kind != y.kind || x.unit != y.unit || x.value != y.value || x.clock != y.clock ||
            idx(pa, x.prev) != idx(pb, y.prev) || idx(pa, x.next) != idx(pb, y.next))
            return "record " + std::to_string(i) + " differs";
    }
    return "";
}

// ---------------------------------------------------------------------------------------------
// Inserting

TEST(EventInsert, EventsOfOneClockFollowTheKindOrderWhateverTheInsertOrder) {
    // Sorting first lets next_permutation run through all 24 orders of the four kinds.
    int kinds[4] = {KEY, ON, VOICE, PANT};
    std::sort(kinds, kinds + 4);
    do {
        List l(16);
        for (int k : kinds)
            ASSERT_TRUE(l.add_event(960, 0, k, k == ON ? 480 : 1));
        // Whatever the insert order, the four end up in the one order set by event_priority.
        std::vector<Ev> want = {{960, 0, VOICE, 1}, {960, 0, KEY, 1}, {960, 0, ON, 480}, {960, 0, PANT, 1}};
        EXPECT_EQ(chain(l), want) << kinds[0] << kinds[1] << kinds[2] << kinds[3];
        EXPECT_EQ(check_invariants(l), "");
    } while (std::next_permutation(kinds, kinds + 4));
}

TEST(EventInsert, PlacesByClockThenPriorityAndKeepsInsertionOrderAmongEquals) {
    struct Case {
        const char* name;
        std::vector<Ev> adds;
        std::vector<Ev> want;
    };
    // "same clock, unit and kind replaces in place" changes the value to 9 but keeps the record
    // ahead of VELO. In "a lower priority goes before every unit's higher ones", GROUP goes ahead
    // of both units' VOL although it was added last.
    const Case cases[] = {
        {"before the head", {{480, 0, KEY, 1}, {0, 0, KEY, 2}}, {{0, 0, KEY, 2}, {480, 0, KEY, 1}}},
        {"after the tail", {{0, 0, KEY, 1}, {480, 0, KEY, 2}}, {{0, 0, KEY, 1}, {480, 0, KEY, 2}}},
        {"between clocks",
         {{0, 0, KEY, 1}, {960, 0, KEY, 3}, {480, 0, KEY, 2}},
         {{0, 0, KEY, 1}, {480, 0, KEY, 2}, {960, 0, KEY, 3}}},
        {"equal priority keeps the order of insertion",
         {{0, 2, VELO, 1}, {0, 0, VELO, 2}, {0, 1, VELO, 3}},
         {{0, 2, VELO, 1}, {0, 0, VELO, 2}, {0, 1, VELO, 3}}},
        {"a lower priority goes before every unit's higher ones",
         {{0, 1, VOL, 1}, {0, 0, VOL, 2}, {0, 1, GROUP, 3}},
         {{0, 1, GROUP, 3}, {0, 1, VOL, 1}, {0, 0, VOL, 2}}},
        {"the end of a clock run before a later clock",
         {{0, 0, KEY, 1}, {480, 0, KEY, 2}, {0, 0, PANT, 3}},
         {{0, 0, KEY, 1}, {0, 0, PANT, 3}, {480, 0, KEY, 2}}},
        {"same clock, unit and kind replaces in place",
         {{0, 0, KEY, 1}, {0, 0, VELO, 2}, {0, 0, KEY, 9}},
         {{0, 0, KEY, 9}, {0, 0, VELO, 2}}},
        {"another unit's event is not replaced",
         {{0, 0, KEY, 1}, {0, 1, KEY, 2}},
         {{0, 0, KEY, 1}, {0, 1, KEY, 2}}},
        {"negative clocks sort too", {{0, 0, KEY, 1}, {-5, 0, KEY, 2}}, {{-5, 0, KEY, 2}, {0, 0, KEY, 1}}},
    };
    // Each case must give the same chain whether the list is literal or not.
    for (bool literal : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (literal ? " (literal)" : ""));
            List l(8);
            l.set_literal(literal);
            for (const auto& e : c.adds)
                ASSERT_TRUE(l.add_event(e.clock, e.unit, e.kind, e.value));
            EXPECT_EQ(chain(l), c.want);
            EXPECT_EQ(check_invariants(l), "");
        }
    }
}

TEST(EventInsert, LengthKindsShortenThePreviousAndSwallowWhatTheyCover) {
    struct Case {
        const char* name;
        std::vector<Ev> adds;
        std::vector<Ev> want;
    };
    // ON and PORT carry a length in their value. A later event of the same unit and kind cuts the
    // nearest earlier one to end where it begins, so 960 becomes 480. A new one also removes
    // same-unit, same-kind events that start before its end: a note at 0 of length 2000 removes
    // those at 480 and 960. The end is exclusive, so a note 0..480 keeps the one at 480.
    const Case cases[] = {
        {"a later note shortens the earlier one",
         {{0, 0, ON, 960}, {480, 0, ON, 480}},
         {{0, 0, ON, 480}, {480, 0, ON, 480}}},
        {"a long note deletes the ones it covers",
         {{480, 0, ON, 100}, {960, 0, ON, 100}, {0, 0, ON, 2000}},
         {{0, 0, ON, 2000}}},
        {"a note ending exactly at the next keeps it",
         {{480, 0, ON, 100}, {0, 0, ON, 480}},
         {{0, 0, ON, 480}, {480, 0, ON, 100}}},
        {"other units and kinds are left alone",
         {{0, 1, ON, 960}, {480, 1, KEY, 5}, {480, 0, ON, 10}, {0, 0, PORT, 2000}},
         {{0, 0, PORT, 2000}, {0, 1, ON, 960}, {480, 1, KEY, 5}, {480, 0, ON, 10}}},
        {"portamento follows the same rules",
         {{0, 0, PORT, 960}, {480, 0, PORT, 960}},
         {{0, 0, PORT, 480}, {480, 0, PORT, 960}}},
        {"an earlier note that already ended is not lengthened",
         {{0, 0, ON, 100}, {480, 0, ON, 100}},
         {{0, 0, ON, 100}, {480, 0, ON, 100}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        List l(8);
        for (const auto& e : c.adds)
            ASSERT_TRUE(l.add_event(e.clock, e.unit, e.kind, e.value));
        EXPECT_EQ(chain(l), c.want);
        EXPECT_EQ(check_invariants(l), "");
    }
}

TEST(EventInsert, OnlyTheNearestEarlierNoteIsShortened) {
    // Overlapping notes come only from files; the loader keeps them.
    List l(8);
    // clear_for_old_loading and load_insert build an overlap that add_event would not allow:
    // 0..5000 over 100..150.
    ASSERT_TRUE(l.clear_for_old_loading());
    ASSERT_TRUE(l.load_insert(0, 0, ON, 5000));
    ASSERT_TRUE(l.load_insert(100, 0, ON, 50));
    // clear_load_hint drops the loader's remembered place before add_event is used.
    l.clear_load_hint();
    // The note at 1000 looks back only to the nearest earlier note, at 100. That note ended at 150
    // and is left alone, and the one at 0 still covers 1000 but is not cut.
    ASSERT_TRUE(l.add_event(1000, 0, ON, 10));
    std::vector<Ev> want = {{0, 0, ON, 5000}, {100, 0, ON, 50}, {1000, 0, ON, 10}};
    EXPECT_EQ(chain(l), want);
}

TEST(EventInsert, AFullPoolRefusesEvenAReplacementAndChangesNothing) {
    for (bool literal : {false, true}) {
        List l(3);
        l.set_literal(literal);
        ASSERT_TRUE(l.add_event(0, 0, KEY, 1));
        ASSERT_TRUE(l.add_event(480, 0, KEY, 2));
        ASSERT_TRUE(l.add_event(960, 0, KEY, 3));
        auto before = chain(l);
        // A full pool refuses even a replacement and frees nothing. As in Model::add, the capacity
        // check comes before the search for the record to replace.
        EXPECT_FALSE(l.add_event(480, 0, KEY, 99)) << "replacement in a full pool";
        EXPECT_FALSE(l.add_event(100, 0, VELO, 1));
        EXPECT_EQ(chain(l), before);
        EXPECT_EQ(check_invariants(l), "");
        // One free record is enough for the replacement, which then frees the old one.
        EXPECT_EQ(l.delete_range(960, 961, 0), 1);
        ASSERT_TRUE(l.add_event(480, 0, KEY, 99));
        std::vector<Ev> want = {{0, 0, KEY, 1}, {480, 0, KEY, 99}};
        EXPECT_EQ(chain(l), want);
        EXPECT_EQ(check_invariants(l), "");
    }
}

TEST(EventInsert, RefusesRecordsTheChainCannotHold) {
    List l(8);
    struct Case {
        int unit, kind;
    };
    // Kinds outside 1 to 15 and units outside 0 to 255 are refused by add_event and by the
    // loader's append_raw alike, so nothing reaches the chain that check_invariants would reject.
    for (auto c : {Case{0, 0}, Case{0, 16}, Case{0, 255}, Case{0, -1}, Case{256, KEY}, Case{-1, KEY}}) {
        EXPECT_FALSE(l.add_event(0, c.unit, c.kind, 1)) << c.unit << "/" << c.kind;
        EXPECT_FALSE(l.append_raw(0, c.unit, c.kind, 1)) << c.unit << "/" << c.kind;
    }
    EXPECT_EQ(l.count_all(), 0);
    EXPECT_EQ(check_invariants(l), "");
    // A list never allocated has capacity 0 and no head, and refuses any insert.
    List none;
    EXPECT_FALSE(none.add_event(0, 0, KEY, 1));
    EXPECT_EQ(none.get_first(), nullptr);
    EXPECT_EQ(none.get_capacity(), 0);
}

TEST(EventInsert, FloatEventsStoreTheFloatsBits) {
    List l(4);
    ASSERT_TRUE(l.add_event_float(0, 0, TUNE, 1.5f));
    // value holds the float's bits reinterpreted as int32, not a converted number.
    EXPECT_EQ(static_cast<uint32_t>(l.get_first()->value), rzna_float_bits(1.5f));
}

TEST(EventInsert, TheKindTablesAreSafeForAnyKind) {
    // The expected priority and default for each of the 16 kinds. Every kind outside 0 to 15 must
    // give 0 for both without reading past the tables, checked from -300 to 299.
    const int prio[16] = {0, 50, 40, 60, 70, 80, 30, 0, 0, 0, 0, 255, 10, 20, 90, 100};
    const int32_t def[16] = {0, 0, 0x6000, 64, 104, 104, 0, 480, 0x42F00000, 4, 0, 0, 0, 0, 0x3F800000, 64};
    for (int k = -300; k < 300; k++) {
        bool in = k >= 0 && k < 16;
        EXPECT_EQ(event_priority(k), in ? prio[k] : 0) << k;
        EXPECT_EQ(event_default_value(k), in ? def[k] : 0) << k;
        EXPECT_EQ(is_length_kind(k), k == ON || k == PORT) << k;
    }
    // The beat-tempo default's bits read back as 120.0f.
    EXPECT_EQ(rzna_bits_float(static_cast<uint32_t>(event_default_value(rznaEVENTKIND_BEAT_TEMPO))), 120.0f);
    // event_kind_priority_compare is negative when the first kind goes earlier in a clock's run.
    EXPECT_LT(event_kind_priority_compare(VOICE, KEY), 0);
    EXPECT_GT(event_kind_priority_compare(PANT, TUNE), 0);
}

// ---------------------------------------------------------------------------------------------
// Editing

TEST(EventEdits, DeleteRangeOfOneClockDeletesThereAndShortensWhatReachesIn) {
    List l(16);
    l.add_event(0, 0, ON, 960);
    l.add_event(0, 1, ON, 960);
    l.add_event(480, 0, KEY, 1);
    l.add_event(480, 0, VELO, 2);
    l.add_event(480, 1, KEY, 3);
    l.add_event(960, 0, KEY, 4);
    // delete_range(480, 480, 0) still takes the events exactly at 480 although from equals to:
    // unit 0's KEY and VELO. The unit 0 note 0..960 reaches into 480 and is cut to 480. The count
    // 3 adds the two deletions and the one cut, and unit 1 is untouched.
    EXPECT_EQ(l.delete_range(480, 480, 0), 3) << "two deleted, one shortened";
    std::vector<Ev> want = {{0, 0, ON, 480}, {0, 1, ON, 960}, {480, 1, KEY, 3}, {960, 0, KEY, 4}};
    EXPECT_EQ(chain(l), want);
    EXPECT_EQ(check_invariants(l), "");
}

TEST(EventEdits, DeleteRangeTable) {
    struct Case {
        const char* name;
        int from, to, unit, kind; // kind -1: delete_range
        std::vector<Ev> want;
        int count;
    };
    // Song: unit 0 note 0..960, keys at 0, 480, 960, 1440; unit 1 key at 480.
    const std::vector<Ev> song = {{0, 0, KEY, 10},   {0, 0, ON, 960},   {480, 0, KEY, 11},
                                  {480, 1, KEY, 20}, {960, 0, KEY, 12}, {1440, 0, KEY, 13}};
    // "half-open range" 480..960 takes unit 0's KEY at 480 but not the one at 960, and cuts the
    // note to 480: count 2. "whole song" deletes unit 0's five events; the note starts inside the
    // range, so it is removed rather than cut. Deleting only KEY cuts no note, while deleting only
    // ON just cuts, for a count of 1. With from 1440 above to 480, the walk stops at the event at
    // 480 and never reaches 1440.
    const Case cases[] = {
        {"half-open range",
         480,
         960,
         0,
         -1,
         {{0, 0, KEY, 10}, {0, 0, ON, 480}, {480, 1, KEY, 20}, {960, 0, KEY, 12}, {1440, 0, KEY, 13}},
         2},
        {"whole song", 0, 2000, 0, -1, {{480, 1, KEY, 20}}, 5},
        {"kind only, not a length kind: the note stays",
         480,
         1000,
         0,
         KEY,
         {{0, 0, KEY, 10}, {0, 0, ON, 960}, {480, 1, KEY, 20}, {1440, 0, KEY, 13}},
         2},
        {"length kind only",
         480,
         1000,
         0,
         ON,
         {{0, 0, KEY, 10},
          {0, 0, ON, 480},
          {480, 0, KEY, 11},
          {480, 1, KEY, 20},
          {960, 0, KEY, 12},
          {1440, 0, KEY, 13}},
         1},
        {"from above to stops at the first event at or after to", 1440, 480, 0, -1, song, 0},
        {"another unit",
         0,
         2000,
         1,
         -1,
         {{0, 0, KEY, 10}, {0, 0, ON, 960}, {480, 0, KEY, 11}, {960, 0, KEY, 12}, {1440, 0, KEY, 13}},
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        List l(16);
        for (const auto& e : song)
            ASSERT_TRUE(l.add_event(e.clock, e.unit, e.kind, e.value));
        int n = c.kind < 0 ? l.delete_range(c.from, c.to, c.unit)
                           : l.delete_kind_range(c.from, c.to, c.unit, c.kind);
        EXPECT_EQ(n, c.count);
        EXPECT_EQ(chain(l), c.want);
        EXPECT_EQ(check_invariants(l), "");
    }
}

TEST(EventEdits, ShiftClocksTable) {
    const std::vector<Ev> song = {
        {0, 0, KEY, 1}, {240, 0, VELO, 2}, {480, 1, KEY, 3}, {480, 0, ON, 480}, {960, 0, KEY, 4}};
    struct Case {
        const char* name;
        int from, delta, unit;
        std::vector<Ev> want;
        int count;
    };
    // "earlier by 480 from 0" takes unit 0's four events. The ones at 0 and 240 would land before
    // clock 0 and are deleted, yet the count of 4 includes them. Clocks past INT32_MAX are
    // deleted, while INT32_MAX itself is kept.
    const Case cases[] = {
        {"earlier by 480 from 0 deletes what falls before the start",
         0,
         -480,
         0,
         {{0, 0, ON, 480}, {480, 1, KEY, 3}, {480, 0, KEY, 4}},
         4},
        {"later by 480 from 480",
         480,
         480,
         0,
         {{0, 0, KEY, 1}, {240, 0, VELO, 2}, {480, 1, KEY, 3}, {960, 0, ON, 480}, {1440, 0, KEY, 4}},
         2},
        {"earlier by 480 from 480",
         480,
         -480,
         0,
         {{0, 0, KEY, 1}, {0, 0, ON, 480}, {240, 0, VELO, 2}, {480, 1, KEY, 3}, {480, 0, KEY, 4}},
         2},
        {"delta 0 moves nothing", 0, 0, 0, song, 0},
        {"the other unit only",
         0,
         480,
         1,
         {{0, 0, KEY, 1}, {240, 0, VELO, 2}, {480, 0, ON, 480}, {960, 0, KEY, 4}, {960, 1, KEY, 3}},
         1},
        {"past the clock range deletes",
         960,
         INT32_MAX - 100,
         0,
         {{0, 0, KEY, 1}, {240, 0, VELO, 2}, {480, 1, KEY, 3}, {480, 0, ON, 480}},
         1},
        {"to the last clock is kept",
         960,
         INT32_MAX - 960,
         0,
         {{0, 0, KEY, 1}, {240, 0, VELO, 2}, {480, 1, KEY, 3}, {480, 0, ON, 480}, {INT32_MAX, 0, KEY, 4}},
         1},
    };
    for (bool literal : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (literal ? " (literal)" : ""));
            List l(16);
            l.set_literal(literal);
            for (const auto& e : song)
                ASSERT_TRUE(l.add_event(e.clock, e.unit, e.kind, e.value));
            EXPECT_EQ(l.shift_clocks(c.from, c.delta, c.unit), c.count);
            EXPECT_EQ(chain(l), c.want);
            EXPECT_EQ(check_invariants(l), "");
        }
    }
}

TEST(EventEdits, ShiftingOverlappingNotesNeverFollowsAFreedRecord) {
    // Notes at 0 (length 1000) and 480 overlap, as a loader may leave them. Moving them one by
    // one with the other still in place would let the first re-insert free the second.
    for (int delta : {-240, 240, 2000}) {
        SCOPED_TRACE(delta);
        List l(8);
        ASSERT_TRUE(l.clear_for_old_loading());
        ASSERT_TRUE(l.load_insert(240, 0, ON, 1000));
        ASSERT_TRUE(l.load_insert(480, 0, ON, 100));
        ASSERT_TRUE(l.load_insert(480, 1, KEY, 7));
        l.clear_load_hint();
        // Both unit 0 notes move, giving a count of 2; unit 1's KEY stays at 480.
        EXPECT_EQ(l.shift_clocks(0, delta, 0), 2);
        EXPECT_EQ(check_invariants(l), "");
        std::vector<Ev> want;
        // a and b are the two notes' new starts.
        int a = 240 + delta, b = 480 + delta;
        if (delta > 0) {
            // Moved from the last: the second note first, then the first one, whose length
            // rule swallows the second.
            want = {{480, 1, KEY, 7}, {a, 0, ON, 1000}};
        } else {
            // Moved from the first: the second note shortens the first.
            want = {{a, 0, ON, b - a}, {b, 0, ON, 100}, {480, 1, KEY, 7}};
        }
        // The expected events are listed per case and then ordered by clock; stable_sort keeps the
        // listed order between events that share a clock.
        std::stable_sort(want.begin(), want.end(),
                         [](const Ev& x, const Ev& y) { return x.clock < y.clock; });
        EXPECT_EQ(chain(l), want);
    }
}

TEST(EventEdits, ChangeValuesClampsPerKindAndMinusOneReachesTheEnd) {
    struct Case {
        int kind;
        int32_t start;
        int delta;
        int32_t want;
    };
    // Values change in 64-bit arithmetic and are clamped per kind: KEY to 0..0xBFFF, and PANV,
    // VELO, VOL and PANT to 0..128, as in Model::change. INT32_MIN - 1 therefore clamps to 0
    // instead of wrapping.
    const Case cases[] = {
        {KEY, 0x6000, 0x8000, 0xBFFF},
        {KEY, 0x100, -0x8000, 0},
        {PANV, 64, 100, 128},
        {VELO, 100, -200, 0},
        {VOL, 10, 5, 15},
        {PANT, 64, -65, 0},
        {KEY, 0x6000, INT32_MAX, 0xBFFF},
        {KEY, INT32_MIN, -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.start << " " << c.delta);
        List l(8);
        l.add_event(0, 0, c.kind, c.start);
        l.add_event(INT32_MAX, 0, c.kind, c.start);
        // to = -1 means no end, so both events are changed, including the one at INT32_MAX.
        EXPECT_EQ(l.change_values(0, -1, 0, c.kind, c.delta), 2);
        for (const auto& e : chain(l))
            EXPECT_EQ(e.value, c.want);
    }
    // A bounded range, and kinds without a range.
    List l(8);
    l.add_event(0, 0, KEY, 100);
    l.add_event(480, 0, KEY, 100);
    l.add_event(480, 0, ON, 100);
    // The end 480 is exclusive, so only the KEY at 0 changes, 100 to 105.
    EXPECT_EQ(l.change_values(0, 480, 0, KEY, 5), 1);
    // ON and VOICE have no clamping range, so change_values touches nothing and answers 0.
    EXPECT_EQ(l.change_values(0, -1, 0, ON, 5), 0);
    EXPECT_EQ(l.change_values(0, -1, 0, VOICE, 5), 0);
    std::vector<Ev> want = {{0, 0, KEY, 105}, {480, 0, KEY, 100}, {480, 0, ON, 100}};
    EXPECT_EQ(chain(l), want);
}

TEST(EventEdits, SetValuesTakesTheHalfOpenRangeOfOneUnitAndKind) {
    List l(8);
    l.add_event(0, 0, VOL, 1);
    l.add_event(480, 0, VOL, 2);
    l.add_event(480, 1, VOL, 3);
    l.add_event(960, 0, VOL, 4);
    // [0, 960) of unit 0 and VOL: the 480 of unit 1 and the 960 of unit 0 keep their values.
    EXPECT_EQ(l.set_values(0, 960, 0, VOL, 50), 2);
    std::vector<Ev> want = {{0, 0, VOL, 50}, {480, 0, VOL, 50}, {480, 1, VOL, 3}, {960, 0, VOL, 4}};
    EXPECT_EQ(chain(l), want);
}

TEST(EventEdits, RenumberingMatrix) {
    // Units 0..4 each with one key event at its own clock; the same for voice_no values 0..4.
    struct Case {
        const char* name;
        int op; // 0 unit_moved, 1 unit_removed, 2 value_moved, 3 value_removed, 4 set_unit_all
        int a, b;
        std::vector<int> want; // new number of 0..4; -1 deleted
        int count;             // including the key event of unit 9 when it is renumbered
    };
    // In "unit up", unit 1 moves to 3 while 2 and 3 close up to 1 and 2: three events. "unit
    // removed" deletes unit 2, lowers 3 and 4, and lowers unit 9's KEY to 8: 1 + 2 + 1 = 4. The
    // value cases renumber VOICE values of unit 9 in the same way; "value down" moves 4 to 0 and
    // raises the other four, five events.
    const Case cases[] = {
        {"unit up", 0, 1, 3, {0, 3, 1, 2, 4}, 3},         {"unit down", 0, 3, 1, {0, 2, 3, 1, 4}, 3},
        {"unit to itself", 0, 2, 2, {0, 1, 2, 3, 4}, 0},  {"unit first to last", 0, 0, 4, {4, 0, 1, 2, 3}, 5},
        {"unit removed", 1, 2, 0, {0, 1, -1, 2, 3}, 4},   {"unit removed last", 1, 4, 0, {0, 1, 2, 3, -1}, 2},
        {"value up", 2, 0, 2, {2, 0, 1, 3, 4}, 3},        {"value down", 2, 4, 0, {1, 2, 3, 4, 0}, 5},
        {"value to itself", 2, 1, 1, {0, 1, 2, 3, 4}, 0}, {"value removed", 3, 1, 0, {0, -1, 1, 2, 3}, 4},
        {"all to one unit", 4, 7, 0, {7, 7, 7, 7, 7}, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The value ops get five VOICE events of unit 9 with values 0 to 4; the unit ops get one
        // KEY per unit 0 to 4, each valued by its unit.
        bool values = c.op == 2 || c.op == 3;
        List l(16);
        for (int i = 0; i < 5; i++) {
            if (values)
                ASSERT_TRUE(l.add_event(i * 10, 9, VOICE, i));
            else
                ASSERT_TRUE(l.add_event(i * 10, i, KEY, i));
        }
        // The value ops renumber only VOICE values, so this KEY of value 2 must keep its value;
        // only its unit may change.
        ASSERT_TRUE(l.add_event(100, 9, KEY, 2)) << "another kind's values stay";
        int n = 0;
        switch (c.op) {
        case 0:
            n = l.unit_moved(c.a, c.b);
            break;
        case 1:
            n = l.unit_removed(c.a);
            break;
        case 2:
            n = l.value_moved(VOICE, c.a, c.b);
            break;
        case 3:
            n = l.value_removed(VOICE, c.a);
            break;
        case 4:
            n = l.set_unit_all(c.a);
            break;
        }
        EXPECT_EQ(n, c.count) << "the last key event counts when renumbered";
        std::vector<Ev> want;
        for (int i = 0; i < 5; i++) {
            if (c.want[static_cast<size_t>(i)] < 0) continue;
            if (values)
                want.push_back({i * 10, 9, VOICE, c.want[static_cast<size_t>(i)]});
            else
                want.push_back({i * 10, c.want[static_cast<size_t>(i)], KEY, i});
        }
        // Unit 9's KEY ends as 7 after set_unit_all(7), as 8 after any unit removal below it, and
        // stays 9 otherwise.
        want.push_back({100, c.op == 4 ? 7 : (c.op == 1 ? 8 : 9), KEY, 2});
        EXPECT_EQ(chain(l), want);
        EXPECT_EQ(check_invariants(l), "");
    }
}

// Two units around the ranges the counts are asked for.
void put_range_song(rznaEvelist& l) {
    l.add_event(0, 0, ON, 600);   // reaches into [480, 960)
    l.add_event(100, 0, KEY, 1);  // before, not a length kind
    l.add_event(200, 1, ON, 900); // another unit
    l.add_event(480, 0, KEY, 2);
    l.add_event(700, 1, KEY, 3);
    l.add_event(960, 0, KEY, 4);
    l.add_event(1200, 0, KEY, 5);
}

TEST(EventEdits, CountRangeStartsAtANoteBegunBeforeTheRange) {
    List l(16);
    put_range_song(l);
    struct Case {
        int from, to, unit, want;
    };
    // count_range starts at the first event of the unit that lies at or after from, or that is a
    // length still sounding at from. It then counts every event of the unit up to the first at or
    // after to. This is why the KEY at 100 counts for 480..960: the walk began at the note at 0.
    const Case cases[] = {
        {480, 960, 0, 3}, // the note at 0, then 100 and 480, up to 960
        {600, 960, 0, 0}, // the note ends at 600: nothing of unit 0 lies in [600, 960)
        {480, 960, 1, 2}, // unit 1: the note at 200 reaches past 480, and 700
        {960, 960, 0, 1}, // an event exactly at the start is taken even when start >= end
        {2000, 3000, 0, 0}, {0, 100000, 0, 5},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(l.count_range(c.from, c.to, c.unit), c.want)
            << c.from << ".." << c.to << " unit " << c.unit;
    }
    // first is the note 0..600. It reaches into a range starting at 480 but not into one starting
    // at 600, where it ends.
    const rznaEvent* first = l.get_first();
    EXPECT_TRUE(rznaEvelist::range_begins_at(*first, 480));
    EXPECT_FALSE(rznaEvelist::range_begins_at(*first, 600));
    // An event exactly at the start is never the end of a range, even for the empty range 0..0.
    EXPECT_FALSE(rznaEvelist::range_ends_at(*first, 0, 0));
}

TEST(EventEdits, CountDeleteRangeCountsWhatDeleteRangeTakesOut) {
    struct Case {
        const char* what;
        int from, to, unit, want;
    };
    // The note at 0 reaching into a range is shortened, not taken out.
    const Case cases[] = {
        {"the range's own events only", 480, 960, 0, 1},
        {"another unit", 480, 960, 1, 1},
        {"an event exactly at the start of an empty range", 960, 960, 0, 1},
        {"a reversed range stops its walk at the first event past its end", 960, 500, 0, 0},
        {"past the song", 2000, 3000, 0, 0},
        {"everything", 0, 100000, 0, 5},
    };
    for (const auto& c : cases) {
        List l(16);
        put_range_song(l);
        // count_delete_range counts only the records delete_range removes, and the drop in
        // count_all confirms each count.
        EXPECT_EQ(l.count_delete_range(c.from, c.to, c.unit), c.want) << c.what;
        const int before = l.count_all();
        l.delete_range(c.from, c.to, c.unit);
        EXPECT_EQ(before - l.count_all(), c.want) << c.what;
    }
}

TEST(EventEdits, ValueAtIsTheLastValueUpToTheClock) {
    List l(8);
    l.add_event(480, 0, VELO, 10);
    l.add_event(960, 0, VELO, 20);
    l.add_event(700, 1, VELO, 99);
    struct Case {
        int clock, unit, kind;
        int32_t want;
    };
    // Before any VELO of unit 0, and for unit 2 which has none, get_value_at gives
    // event_default_value: 104 for VELO here. A kind outside the table gives 0.
    const Case cases[] = {
        {0, 0, VELO, 104},     {479, 0, VELO, 104},        {480, 0, VELO, 10}, {959, 0, VELO, 10},
        {960, 0, VELO, 20},    {1 << 30, 0, VELO, 20},     {800, 1, VELO, 99}, {800, 2, VELO, 104},
        {800, 0, KEY, 0x6000}, {800, 0, TUNE, 0x3F800000}, {800, 0, 40, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(l.get_value_at(c.clock, c.unit, c.kind), c.want) << c.clock;
}

TEST(EventEdits, MaxClockIsTheLatestEnd) {
    struct Case {
        std::vector<Ev> adds;
        int want;
    };
    // An event ends at clock + length for ON and PORT and at its clock otherwise, computed wide
    // and saturated. The result never drops below 0, so an empty list and an event at -500 both
    // give 0.
    const Case cases[] = {
        {{}, 0},
        {{{480, 0, KEY, 1}}, 480},
        {{{480, 0, ON, 480}, {700, 1, KEY, 1}}, 960},
        {{{0, 0, ON, 5000}, {700, 1, KEY, 1}}, 5000},
        {{{INT32_MAX - 5, 0, ON, 100}}, INT32_MAX},
        {{{-500, 0, KEY, 1}}, 0},
    };
    for (const auto& c : cases) {
        List l(8);
        for (const auto& e : c.adds)
            ASSERT_TRUE(l.add_event(e.clock, e.unit, e.kind, e.value));
        EXPECT_EQ(l.get_max_clock(), c.want);
    }
}

TEST(EventEdits, ScaleClocksMultipliesClocksAndLengthsAndSaturates) {
    List l(8);
    l.add_event(48, 0, ON, 48);
    l.add_event(96, 0, KEY, 7);
    l.add_event(INT32_MAX / 4, 1, PORT, 1 << 29);
    // The count is the number of records scaled. INT32_MAX / 4 * 10 and 2^29 * 10 both pass
    // INT32_MAX and saturate, while the KEY's 7 is no length and stays.
    EXPECT_EQ(l.scale_clocks(10), 3);
    std::vector<Ev> want = {{480, 0, ON, 480}, {960, 0, KEY, 7}, {INT32_MAX, 1, PORT, INT32_MAX}};
    EXPECT_EQ(chain(l), want);
    // The order is checked again before the next insert uses the finger.
    l.scale_clocks(-1);
    // After scaling by -1 the clocks fall along the chain, and these inserts must still leave the
    // pool whole.
    ASSERT_TRUE(l.add_event(-500, 2, KEY, 1));
    ASSERT_TRUE(l.add_event(-500, 2, VELO, 1));
    EXPECT_EQ(check_invariants(l), "");
}

TEST(EventEdits, NothingWithoutAPoolAndClearingKeepsTheCapacity) {
    List none;
    // Without a pool every edit answers 0 or false, and clearing or linking does nothing.
    EXPECT_EQ(none.delete_range(0, 10, 0), 0);
    EXPECT_EQ(none.shift_clocks(0, 10, 0), 0);
    EXPECT_EQ(none.change_values(0, -1, 0, KEY, 1), 0);
    EXPECT_EQ(none.count_all(), 0);
    EXPECT_EQ(none.get_max_clock(), 0);
    EXPECT_FALSE(none.clear_for_loading());
    EXPECT_FALSE(none.append_raw(0, 0, KEY, 0));
    EXPECT_FALSE(none.load_insert(0, 0, KEY, 0));
    none.clear_events();
    none.link_appended(true);

    List l(4);
    for (int i = 0; i < 4; i++)
        l.add_event(i, 0, KEY, i);
    // clear_events frees every record but keeps the pool, so four inserts fit again; release then
    // gives up the pool.
    l.clear_events();
    EXPECT_EQ(l.get_capacity(), 4);
    EXPECT_EQ(l.get_first(), nullptr);
    EXPECT_EQ(check_invariants(l), "");
    for (int i = 0; i < 4; i++)
        EXPECT_TRUE(l.add_event(i, 0, KEY, i));
    l.release();
    EXPECT_EQ(l.get_capacity(), 0);
    EXPECT_FALSE(l.allocate(-5));
    EXPECT_EQ(l.get_records(), nullptr);
    // A song without events loads into a pool of none.
    ASSERT_TRUE(l.allocate(0));
    EXPECT_EQ(l.get_capacity(), 0);
    EXPECT_TRUE(l.clear_for_loading());
    // A V5 chunk of size 4 holding only an event count of 0.
    MemStream empty(Bytes().u32(4).u32(0).vec());
    EXPECT_EQ(l.read_event_v5(&empty), rznaOK);
    l.link_appended(true);
    EXPECT_EQ(l.get_first(), nullptr);
    EXPECT_FALSE(l.add_event(0, 0, KEY, 1));
    EXPECT_FALSE(l.append_raw(0, 0, KEY, 1));
    // A one-event chunk read into a pool of none stops with rznaERR_EVENT_FULL.
    MemStream one(Bytes().u32(6).u32(1).u8(0).u8(0).u8(KEY).u8(0).vec());
    EXPECT_EQ(l.read_event_v5(&one), rznaERR_EVENT_FULL);
    l.clear_events();
    EXPECT_EQ(check_invariants(l), "");
}

// ---------------------------------------------------------------------------------------------
// Chunks

// "Event V5" body from the format table: size, count, then delta/unit/kind/value.
Bytes v5_chunk(const std::vector<std::vector<uint32_t>>& events) {
    // The u32 count leads the body, followed per event by a varint clock delta, a unit byte, a
    // kind byte and a varint value. The leading u32 size counts the body only.
    Bytes body;
    body.u32(static_cast<uint32_t>(events.size()));
    for (const auto& e : events)
        body.varint(e[0]).u8(e[1]).u8(e[2]).varint(e[3]);
    return Bytes().u32(static_cast<uint32_t>(body.size())).raw(body);
}

// Old event chunk body: size, unit, kind, data count, reserved, count, pairs of varints.
const int k_listed = INT32_MIN; // the count field holds the number of events listed

// The header is 16 bytes: u32 size (written as 0), u16 unit, u16 kind, u16 data count, u16
// reserved and i32 event count. A varint delta and a varint value follow per event. k_listed
// writes the number of listed events; any other count overrides it.
Bytes old_chunk(int unit, int kind, const std::vector<std::pair<uint32_t, uint32_t>>& events,
                int count = k_listed, int data_count = 2, int reserved = 0) {
    Bytes b;
    b.u32(0).u16(unit).u16(kind).u16(data_count).u16(reserved);
    b.i32(count == k_listed ? static_cast<int>(events.size()) : count);
    for (const auto& e : events)
        b.varint(e.first).varint(e.second);
    return b;
}

// More changes than the list keeps, or than the reader asks for, cannot be named.
TEST(EventChanges, MoreChangesThanTheListKeepsCannotBeNamed) {
    List l(256);
    const uint64_t before = l.get_revision();
    for (int i = 0; i < rznaEvelist::k_journal_size; ++i)
        l.add_event(i * 10, 0, KEY, i);
    rznaEvelist::Change got[rznaEvelist::k_journal_size];
    int count = 0;
    // After k_journal_size adds there are k_journal_size changes since before. Room for one fewer
    // fails, while room for all succeeds.
    EXPECT_FALSE(l.get_changes_since(before, got, rznaEvelist::k_journal_size - 1, &count));
    EXPECT_TRUE(l.get_changes_since(before, got, rznaEvelist::k_journal_size, &count));
    EXPECT_EQ(count, rznaEvelist::k_journal_size);
    // got[5] is the sixth add, at clock 50, so changes are given oldest first.
    EXPECT_EQ(got[5].clock_from, 50);
    // One more change pushes the first out of the journal, so the changes since before can no
    // longer all be named. A revision not yet reached is refused as well.
    l.add_event(9999, 0, KEY, 1);
    EXPECT_FALSE(l.get_changes_since(before, got, rznaEvelist::k_journal_size, &count));
    EXPECT_FALSE(l.get_changes_since(l.get_revision() + 1, got, rznaEvelist::k_journal_size, &count));
}

// Whatever a named change did, every other record is the one it was, at its place in the chain:
// the other units' and the unit's own outside the clocks named (a length may have been cut).
TEST(EventChanges, OutsideTheNamedClocksNoRecordIsTouched) {
    // A fixed seed makes every round repeat exactly.
    std::mt19937 rng(41);
    auto pick = [&](int lo, int hi) {
        return lo + static_cast<int>(rng() % static_cast<unsigned>(hi - lo + 1));
    };
    // Each of the 400 rounds fills a 200-record pool with 120 random events over four units and
    // makes one random edit.
    for (int round = 0; round < 400; ++round) {
        List l(200);
        for (int i = 0; i < 120; ++i) {
            const int kind =
                std::vector<int>{ON, KEY, VELO, rznaEVENTKIND_PORTAMENT}[static_cast<size_t>(pick(0, 3))];
            l.add_event(pick(0, 40) * 60, pick(0, 3), kind, kind == KEY ? 0x6000 : pick(1, 700));
        }
        struct Seen {
            const rznaEvent* record;
            Ev ev;
        };
        std::vector<Seen> before;
        for (const rznaEvent* e = l.get_first(); e; e = e->next)
            before.push_back({e, {e->clock, e->unit, e->kind, e->value}});
        const uint64_t revision = l.get_revision();
        // a may be -60, so some ranges start before any event.
        const int unit = pick(0, 3), a = pick(0, 45) * 60 - 60, b = pick(0, 45) * 60;
        const int kind =
            std::vector<int>{ON, KEY, VELO, rznaEVENTKIND_PORTAMENT}[static_cast<size_t>(pick(0, 3))];
        switch (pick(0, 5)) {
        case 0:
            l.add_event(std::max(a, 0), unit, kind, kind == KEY ? 0x5000 : pick(1, 900));
            break;
        case 1:
            l.delete_range(a, b, unit);
            break;
        case 2:
            l.delete_kind_range(a, b, unit, kind);
            break;
        case 3:
            l.shift_clocks(std::max(a, 0), pick(-300, 300), unit);
            break;
        case 4:
            l.set_values(a, b, unit, kind, 5);
            break;
        default:
            l.change_values(a, pick(0, 1) ? -1 : b, unit, VELO, -3);
            break;
        }
        rznaEvelist::Change got[rznaEvelist::k_journal_size];
        int count = 0;
        // When the journal cannot name the changes, there is nothing to hold the call to, and the
        // round is skipped.
        if (!l.get_changes_since(revision, got, rznaEvelist::k_journal_size, &count)) continue;
        // An event counts as named when a change of its unit covers its clock, both ends included.
        auto named = [&](const Ev& e) {
            for (int i = 0; i < count; ++i)
                if (got[i].unit == e.unit && got[i].clock_from <= e.clock && e.clock <= got[i].clock_to)
                    return true;
            return false;
        };
        std::vector<const rznaEvent*> now;
        for (const rznaEvent* e = l.get_first(); e; e = e->next)
            now.push_back(e);
        std::vector<const rznaEvent*> kept_before, kept_now;
        for (const Seen& s : before) {
            if (named(s.ev)) continue;
            kept_before.push_back(s.record);
            ASSERT_EQ(s.record->clock, s.ev.clock) << "round " << round;
            ASSERT_EQ(s.record->unit, s.ev.unit) << "round " << round;
            ASSERT_EQ(s.record->kind, s.ev.kind) << "round " << round;
            // A length may have been cut by a named change elsewhere, so ON and PORT values are
            // not compared.
            if (!is_length_kind(s.ev.kind)) {
                ASSERT_EQ(s.record->value, s.ev.value) << "round " << round;
            }
        }
        for (const rznaEvent* e : now)
            if (!named({e->clock, e->unit, e->kind, e->value})) kept_now.push_back(e);
        // The records outside every change must be the same addresses in the same chain order as
        // before.
        ASSERT_EQ(kept_now, kept_before) << "round " << round;
    }
}

// Readers of the list keep indexes of it; every call that may change it moves the revision on,
// also when it finds nothing to change, and the queries leave it. A call that changes only one
// unit's events also names the unit and the clocks, so that an index can mend just those.
TEST(EventRevision, EveryChangingCallMovesItOnAndQueriesLeaveIt) {
    struct Case {
        const char* name;
        bool changes;
        std::function<void(List&)> call;
        bool named = false; // else a change of every unit (or none, for a query)
        rznaEvelist::Change want = {};
    };
    // Named cases give unit, clock_from and clock_to. A note at 960 of length 480 names 960..1440,
    // a shift names from its start to INT32_MAX, and a reversed delete_range(960, 480) names
    // 960..960. Even a refused add_event names unit 0 at 0. Allocating, clearing, renumbering,
    // scaling, loading and releasing move the revision without naming anything.
    const Case cases[] = {
        {"allocate", true, [](List& l) { l.allocate(32); }},
        {"clear_events", true, [](List& l) { l.clear_events(); }},
        {"add_event of a note reaches its end",
         true,
         [](List& l) { l.add_event(960, 0, ON, 480); },
         true,
         {0, 960, 1440}},
        {"add_event of a key", true, [](List& l) { l.add_event(960, 1, KEY, 0x5000); }, true, {1, 960, 960}},
        {"add_event refused", true, [](List& l) { l.add_event(0, 0, 0, 0); }, true, {0, 0, 0}},
        {"add_event_float", true, [](List& l) { l.add_event_float(0, 1, TUNE, 1.5f); }, true, {1, 0, 0}},
        {"delete_range of nothing",
         true,
         [](List& l) { l.delete_range(90000, 90480, 3); },
         true,
         {3, 90000, 90480}},
        {"a reversed delete_range", true, [](List& l) { l.delete_range(960, 480, 0); }, true, {0, 960, 960}},
        {"delete_kind_range", true, [](List& l) { l.delete_kind_range(0, 480, 0, KEY); }, true, {0, 0, 480}},
        {"shift_clocks", true, [](List& l) { l.shift_clocks(0, 480, 0); }, true, {0, 0, INT32_MAX}},
        {"shift_clocks back", true, [](List& l) { l.shift_clocks(960, -480, 0); }, true, {0, 480, INT32_MAX}},
        {"set_values", true, [](List& l) { l.set_values(0, 960, 0, KEY, 0x5000); }, true, {0, 0, 960}},
        {"change_values",
         true,
         [](List& l) { l.change_values(480, -1, 0, VELO, 4); },
         true,
         {0, 480, INT32_MAX}},
        {"set_unit_all", true, [](List& l) { l.set_unit_all(1); }},
        {"unit_removed", true, [](List& l) { l.unit_removed(1); }},
        {"unit_moved", true, [](List& l) { l.unit_moved(0, 1); }},
        {"value_removed", true, [](List& l) { l.value_removed(VOICE, 2); }},
        {"value_moved", true, [](List& l) { l.value_moved(VOICE, 0, 1); }},
        {"scale_clocks", true, [](List& l) { l.scale_clocks(1); }},
        {"clear_for_loading", true, [](List& l) { l.clear_for_loading(); }},
        {"clear_for_old_loading", true, [](List& l) { l.clear_for_old_loading(); }},
        {"append_raw", true, [](List& l) { l.append_raw(0, 0, KEY, 0x6000); }},
        {"link_appended", true, [](List& l) { l.link_appended(false); }},
        {"load_insert", true, [](List& l) { l.load_insert(0, 0, KEY, 0x6000); }},
        {"read_event_v5", true,
         [](List& l) {
             MemStream m(v5_chunk({{0, 0, KEY, 0x6000}}).vec());
             l.read_event_v5(&m);
         }},
        {"read_event_old", true,
         [](List& l) {
             MemStream m(old_chunk(0, KEY, {{0, 0x6000}}).vec());
             l.read_event_old(&m, false, true);
         }},
        {"release", true, [](List& l) { l.release(); }},
        {"count_range", false, [](List& l) { l.count_range(0, 960, 0); }},
        {"get_value_at", false, [](List& l) { l.get_value_at(480, 0, KEY); }},
        {"get_max_clock", false, [](List& l) { l.get_max_clock(); }},
        {"write_event_v5", false,
         [](List& l) {
             MemStream m;
             l.write_event_v5(&m, 1);
         }},
    };
    // Every case starts from the same three events: KEY and ON at 0 on unit 0, and VOICE at 480 on
    // unit 1.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        List l(16);
        l.add_event(0, 0, KEY, 0x6000);
        l.add_event(0, 0, ON, 480);
        l.add_event(480, 1, VOICE, 2);
        const uint64_t before = l.get_revision();
        c.call(l);
        if (c.changes)
            EXPECT_GT(l.get_revision(), before);
        else
            EXPECT_EQ(l.get_revision(), before);
        rznaEvelist::Change got[rznaEvelist::k_journal_size];
        int count = -1;
        // get_changes_since succeeds after a query, since nothing changed, and fails after a
        // change that names no unit.
        EXPECT_EQ(l.get_changes_since(before, got, rznaEvelist::k_journal_size, &count),
                  c.named || !c.changes);
        if (!c.named) continue;
        ASSERT_GE(count, 1);
        EXPECT_EQ(got[0].unit, c.want.unit);
        EXPECT_EQ(got[0].clock_from, c.want.clock_from);
        EXPECT_EQ(got[0].clock_to, c.want.clock_to);
    }
}

TEST(EventChunks, WritesV5BytesForProjectsAndTunes) {
    List l(16);
    l.add_event(0, 0, ON, 480);
    l.add_event(0, 0, KEY, 0x6000);
    l.add_event(480, 0, ON, 480);
    l.add_event(480, 1, TUNE, static_cast<int32_t>(rzna_float_bits(1.0f)));
    struct Case {
        int divisor;
        Bytes want;
    };
    // Events go out in chain order, with KEY ahead of ON at clock 0. Divisor 10 divides clocks and
    // ON lengths (480 to 48) but not KEY or TUNE values, and the TUNE at 480 follows the ON at 480
    // with delta 0.
    const Case cases[] = {
        {1, v5_chunk({{0, 0, KEY, 0x6000}, {0, 0, ON, 480}, {480, 0, ON, 480}, {0, 1, TUNE, 0x3F800000}})},
        {10, v5_chunk({{0, 0, KEY, 0x6000}, {0, 0, ON, 48}, {48, 0, ON, 48}, {0, 1, TUNE, 0x3F800000}})},
    };
    for (const auto& c : cases) {
        MemStream s;
        ASSERT_TRUE(l.write_event_v5(&s, c.divisor));
        EXPECT_EQ(s.bytes, c.want.vec()) << rztest::hex(s.bytes);
    }
}

TEST(EventChunks, TuneDeltasDoNotDriftWithClocksOffTheTenth) {
    List l(16);
    for (int c : {0, 5, 10, 15, 27, 1003})
        l.add_event(c, 0, KEY, c);
    MemStream s;
    ASSERT_TRUE(l.write_event_v5(&s, 10));
    // clock/10: 0, 0, 1, 1, 2, 100; the deltas are their differences.
    Bytes want = v5_chunk({{0, 0, KEY, 0},
                           {0, 0, KEY, 5},
                           {1, 0, KEY, 10},
                           {0, 0, KEY, 15},
                           {1, 0, KEY, 27},
                           {98, 0, KEY, 1003}});
    // The deltas are differences of the divided clocks, so they add back up to exactly clock / 10.
    // Dividing the differences instead would give clocks 0, 0, 0, 0, 1, 98 rather than 0, 0, 1, 1,
    // 2, 100.
    EXPECT_EQ(s.bytes, want.vec()) << rztest::hex(s.bytes);
    List back(16);
    s.rewind();
    ASSERT_TRUE(back.clear_for_loading());
    ASSERT_EQ(back.read_event_v5(&s), rznaOK);
    back.link_appended(true);
    std::vector<int> clocks;
    for (const auto& e : chain(back))
        clocks.push_back(e.clock);
    EXPECT_EQ(clocks, (std::vector<int>{0, 0, 1, 1, 2, 100}));
}

TEST(EventChunks, ReadsV5AndRoundTripsAnyClock) {
    List l(16);
    // The extremes are a negative clock and value, unit 255 and clock INT32_MAX; each must come
    // back unchanged.
    l.add_event(-7, 3, KEY, -1);
    l.add_event(0, 0, ON, 480);
    l.add_event(480, 255, PANT, 64);
    l.add_event(INT32_MAX, 0, VOICE, 99);
    MemStream s;
    ASSERT_TRUE(l.write_event_v5(&s, 1));
    s.rewind();
    List back(4);
    ASSERT_TRUE(back.clear_for_loading());
    // count_event_v5 reads the chunk only to count its events, 4 here, so the stream is rewound
    // before the real read.
    EXPECT_EQ(back.count_event_v5(&s), 4);
    s.rewind();
    ASSERT_EQ(back.read_event_v5(&s), rznaOK);
    back.link_appended(true);
    EXPECT_EQ(chain(back), chain(l));
    EXPECT_EQ(check_invariants(back), "");
    // Nothing is left over: the reader consumed exactly the chunk.
    EXPECT_EQ(s.left(), 0);
}

TEST(EventChunks, V5RefusalsAndCapacity) {
    struct Case {
        const char* name;
        Bytes bytes;
        int capacity;
        rznaErrorCode want;
        int count; // count_event_v5
    };
    // Kinds 0, 16 and 255 are refused, while 7 and 11 are kept. A pool of 2 takes two events and
    // fails on the third, yet count_event_v5 still counts 3, since counting checks neither kind
    // nor capacity. A negative count reads nothing, and a count beyond the bytes fails and counts
    // 0.
    const Case cases[] = {
        {"kind 0", v5_chunk({{0, 0, KEY, 1}, {0, 0, 0, 1}}), 8, rznaERR_FMT_UNKNOWN, 2},
        {"kind 16", v5_chunk({{0, 0, 16, 1}}), 8, rznaERR_FMT_UNKNOWN, 1},
        {"kind 255", v5_chunk({{0, 0, 255, 1}}), 8, rznaERR_FMT_UNKNOWN, 1},
        {"master kinds stay", v5_chunk({{0, 0, 7, 480}, {0, 0, 11, 0}}), 8, rznaOK, 2},
        {"exactly the capacity", v5_chunk({{0, 0, KEY, 1}, {1, 0, KEY, 1}}), 2, rznaOK, 2},
        {"one beyond the capacity", v5_chunk({{0, 0, KEY, 1}, {1, 0, KEY, 1}, {1, 0, KEY, 1}}), 2,
         rznaERR_EVENT_FULL, 3},
        {"negative count reads nothing", Bytes().u32(4).i32(-3), 2, rznaOK, 0},
        {"count beyond the bytes", Bytes().u32(4).i32(2).varint(0).u8(0).u8(KEY).varint(1), 8, rznaERR_DESC_R,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        List l(c.capacity);
        ASSERT_TRUE(l.clear_for_loading());
        MemStream s(c.bytes.vec());
        EXPECT_EQ(l.read_event_v5(&s), c.want);
        // After a failed read, link_appended must still form a valid chain from whatever was
        // appended before the failure.
        l.link_appended(true);
        EXPECT_EQ(check_invariants(l), "");
        MemStream s2(c.bytes.vec());
        EXPECT_EQ(l.count_event_v5(&s2), c.count);
    }
}

TEST(EventChunks, OldChunksPlaceEventsAndSumLengthsInTheFirstGeneration) {
    struct Case {
        const char* name;
        bool length_sum;
        Bytes bytes;
        std::vector<Ev> want;
    };
    // With length_sum ("EVENT===" chunks), a note starts at the previous clock plus the previous
    // length plus its delta: 0 + 480 + 0 = 480. Without it only the deltas add up, 0 then 0 + 480.
    // KEY deltas 10 and 10 give clocks 10 and 20. The unit is the low byte of its u16, so 0x1203
    // gives 3.
    const Case cases[] = {
        {"EVENT=== notes follow each other",
         true,
         old_chunk(0, ON, {{0, 480}, {0, 480}}),
         {{0, 0, ON, 480}, {480, 0, ON, 480}}},
        {"evenUNIT deltas count from the start",
         false,
         old_chunk(0, ON, {{0, 480}, {480, 480}}),
         {{0, 0, ON, 480}, {480, 0, ON, 480}}},
        {"EVENT=== non-length kinds",
         true,
         old_chunk(2, KEY, {{10, 1}, {10, 2}}),
         {{10, 2, KEY, 1}, {20, 2, KEY, 2}}},
        {"unit is the low byte", false, old_chunk(0x1203, VELO, {{5, 9}}), {{5, 3, VELO, 9}}},
        {"master kinds stay", false, old_chunk(0, 9, {{0, 4}}), {{0, 0, 9, 4}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        List l(8);
        ASSERT_TRUE(l.clear_for_old_loading());
        MemStream s(c.bytes.vec());
        // The third argument turns the reserved-field check on; here it is on only for the chunks
        // read without length_sum.
        EXPECT_EQ(l.read_event_old(&s, c.length_sum, !c.length_sum), rznaOK);
        EXPECT_EQ(chain(l), c.want);
        EXPECT_EQ(check_invariants(l), "");
    }
}

TEST(EventChunks, OldChunkRefusals) {
    struct Case {
        const char* name;
        Bytes bytes;
        bool check_reserved;
        int capacity;
        rznaErrorCode want;
    };
    // The refusals are a kind outside 1 to 15, a data count of 3, a reserved field that is set
    // while checked, fewer events than counted, and more events than the pool holds. A negative
    // count reads nothing, and a header cut short of its 16 bytes gives rznaERR_DESC_R.
    const Case cases[] = {
        {"kind 0", old_chunk(0, 0, {{0, 1}}), true, 8, rznaERR_FMT_UNKNOWN},
        {"kind 16", old_chunk(0, 16, {{0, 1}}), true, 8, rznaERR_FMT_UNKNOWN},
        {"kind 0xFFFF", old_chunk(0, 0xFFFF, {{0, 1}}), true, 8, rznaERR_FMT_UNKNOWN},
        {"data count 3", old_chunk(0, KEY, {{0, 1}}, k_listed, 3), true, 8, rznaERR_FMT_UNKNOWN},
        {"reserved set", old_chunk(0, KEY, {{0, 1}}, k_listed, 2, 1), true, 8, rznaERR_FMT_UNKNOWN},
        {"reserved unchecked", old_chunk(0, KEY, {{0, 1}}, k_listed, 2, 1), false, 8, rznaOK},
        {"fewer events than counted", old_chunk(0, KEY, {{0, 1}}, 2), true, 8, rznaERR_DESC_BROKEN},
        {"one beyond the capacity", old_chunk(0, KEY, {{0, 1}, {1, 1}, {1, 1}}), true, 2, rznaERR_EVENT_FULL},
        {"negative count", old_chunk(0, KEY, {}, -5), true, 2, rznaOK},
        {"header cut", Bytes().u32(0).u16(0).u16(KEY), true, 8, rznaERR_DESC_R},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        List l(c.capacity);
        ASSERT_TRUE(l.clear_for_old_loading());
        MemStream s(c.bytes.vec());
        EXPECT_EQ(l.read_event_old(&s, false, c.check_reserved), c.want);
        EXPECT_EQ(check_invariants(l), "");
    }
}

TEST(EventChunks, CountingOldChunks) {
    struct Case {
        Bytes bytes;
        rznaErrorCode want;
        int count;
    };
    const Case cases[] = {
        {old_chunk(0, KEY, {{0, 1}, {5, 300}}), rznaOK, 2},
        {old_chunk(0, 40, {{0, 1}}), rznaOK, 1}, // counting does not look at the kind
        {old_chunk(0, KEY, {}, -7), rznaOK, 0},
        {old_chunk(0, KEY, {{0, 1}}, 3), rznaERR_DESC_BROKEN, 0},
        {old_chunk(0, KEY, {{0, 1}}, k_listed, 1), rznaERR_FMT_UNKNOWN, 0},
        {Bytes().u32(1), rznaERR_DESC_R, 0},
    };
    // count_event_old writes the chunk's event count, or 0 on failure. It checks the header fields
    // and the bytes but not the kind.
    List l(1);
    for (const auto& c : cases) {
        MemStream s(c.bytes.vec());
        int n = -99;
        EXPECT_EQ(l.count_event_old(&s, &n), c.want);
        EXPECT_EQ(n, c.count);
    }
    MemStream s;
    int n;
    // A null stream or a null count pointer gives rznaERR_PARAM.
    EXPECT_EQ(l.count_event_old(nullptr, &n), rznaERR_PARAM);
    EXPECT_EQ(l.count_event_old(&s, nullptr), rznaERR_PARAM);
}

TEST(EventChunks, EveryPrefixOfAChunkIsRefusedSafely) {
    // Every cut short of the whole chunk must be refused without leaving a broken chain.
    Bytes v5 = v5_chunk({{0, 0, KEY, 0x6000}, {480, 1, ON, 480}, {0, 2, TUNE, 0x3F800000}});
    Bytes old = old_chunk(1, ON, {{0, 480}, {960, 100000}, {3, 7}});
    for (size_t n = 0; n < v5.size(); n++) {
        std::vector<uint8_t> cut(v5.b.begin(), v5.b.begin() + static_cast<long>(n));
        List l(8);
        ASSERT_TRUE(l.clear_for_loading());
        MemStream s(cut);
        EXPECT_EQ(l.read_event_v5(&s), rznaERR_DESC_R) << n;
        l.link_appended(true);
        EXPECT_EQ(check_invariants(l), "") << n;
        MemStream s2(cut);
        EXPECT_EQ(l.count_event_v5(&s2), 0) << n;
    }
    for (size_t n = 0; n < old.size(); n++) {
        std::vector<uint8_t> cut(old.b.begin(), old.b.begin() + static_cast<long>(n));
        List l(8);
        ASSERT_TRUE(l.clear_for_old_loading());
        MemStream s(cut);
        rznaErrorCode r = l.read_event_old(&s, false, true);
        // The old header is 16 bytes, so a cut inside it fails the read itself, while a cut past
        // it leaves fewer events than counted.
        EXPECT_EQ(r, n < 16 ? rznaERR_DESC_R : rznaERR_DESC_BROKEN) << n;
        EXPECT_EQ(check_invariants(l), "") << n;
    }
}

TEST(EventChunks, AFailedChunkLeavesNoHintForTheNextOne) {
    // Unit 0's chunk ends early (8) after inserting up to clock 2000; unit 1's event at 500
    // must then be placed from the head, not after a stale hint.
    {
        List l(8);
        ASSERT_TRUE(l.clear_for_old_loading());
        // The count says 4 but only three events follow, at clocks 0, 1000 and 2000.
        MemStream s(old_chunk(0, KEY, {{0, 1}, {1000, 2}, {1000, 3}}, 4).vec());
        EXPECT_EQ(l.read_event_old(&s, false, true), rznaERR_DESC_BROKEN);
        MemStream s2(old_chunk(1, KEY, {{500, 9}}).vec());
        EXPECT_EQ(l.read_event_old(&s2, false, true), rznaOK);
        std::vector<Ev> want = {{0, 0, KEY, 1}, {500, 1, KEY, 9}, {1000, 0, KEY, 2}, {2000, 0, KEY, 3}};
        EXPECT_EQ(chain(l), want);
    }
    // After a failure the list may be cleared and reloaded; the hint must not survive that
    // either, since the record it named is free again.
    List l(4);
    ASSERT_TRUE(l.clear_for_old_loading());
    ASSERT_TRUE(l.load_insert(2000, 0, KEY, 1));
    // The second clear frees the record at 2000 that the last load_insert left as its hint.
    ASSERT_TRUE(l.clear_for_old_loading());
    ASSERT_TRUE(l.load_insert(100, 0, KEY, 1));
    ASSERT_TRUE(l.load_insert(50, 1, KEY, 2));
    std::vector<Ev> want = {{50, 1, KEY, 2}, {100, 0, KEY, 1}};
    EXPECT_EQ(chain(l), want);
}

TEST(EventChunks, WriteFailuresAnswerFalse) {
    List l(8);
    for (int i = 0; i < 5; i++)
        l.add_event(i * 480, 0, ON, 480);
    MemStream full;
    ASSERT_TRUE(l.write_event_v5(&full, 1));
    // Each byte budget short of the full chunk must fail the write.
    for (size_t budget = 0; budget < full.bytes.size(); budget++) {
        MemStream s;
        s.fail_write_after = static_cast<int64_t>(budget);
        EXPECT_FALSE(l.write_event_v5(&s, 1)) << budget;
    }
    MemStream s;
    // Divisor 0 is refused.
    EXPECT_FALSE(l.write_event_v5(&s, 0));
    EXPECT_FALSE(l.write_event_v5(nullptr, 1));
    List empty;
    ASSERT_TRUE(empty.write_event_v5(&s, 1));
    // An empty list still writes a chunk: size 4, count 0.
    EXPECT_EQ(s.bytes, Bytes().u32(4).u32(0).vec());
}

TEST(EventChunks, LinkAppendedChainsInStorageOrderUpToTheFirstFreeRecord) {
    List l(4);
    ASSERT_TRUE(l.clear_for_loading());
    // append_raw and append_record fill records in storage order. link_appended(false) sets only
    // the head; true chains them in storage order, clocks 5 then 3, without sorting.
    ASSERT_TRUE(l.append_raw(5, 0, KEY, 1));
    ASSERT_TRUE(l.append_record(3, 1, VELO, 2));
    l.link_appended(false);
    ASSERT_NE(l.get_first(), nullptr);
    EXPECT_EQ(l.get_first()->next, nullptr) << "not chained";
    EXPECT_EQ(l.get_records()[1].clock, 3);
    l.link_appended(true);
    std::vector<Ev> want = {{5, 0, KEY, 1}, {3, 1, VELO, 2}};
    EXPECT_EQ(chain(l), want) << "storage order, not sorted";
    // Inserting into the unsorted chain walks from the head, as without the finger.
    List lit(4);
    lit.set_literal(true);
    ASSERT_TRUE(lit.clear_for_loading());
    lit.append_raw(5, 0, KEY, 1);
    lit.append_raw(3, 1, VELO, 2);
    lit.link_appended(true);
    // Both lists get the same two inserts. Clock 4 is below the head's 5, so the inserts go first
    // in both modes and the pools must match record for record.
    for (rznaEvelist* x : {static_cast<rznaEvelist*>(&l), static_cast<rznaEvelist*>(&lit)}) {
        ASSERT_TRUE(x->add_event(4, 2, KEY, 7));
        ASSERT_TRUE(x->add_event(4, 2, VELO, 7));
    }
    EXPECT_EQ(compare_pools(l, lit), "");
    want = {{4, 2, KEY, 7}, {4, 2, VELO, 7}, {5, 0, KEY, 1}, {3, 1, VELO, 2}};
    EXPECT_EQ(chain(l), want);
    EXPECT_EQ(check_invariants(l), "");
    // After clear_for_loading nothing has been appended, so linking gives an empty chain.
    ASSERT_TRUE(l.clear_for_loading());
    l.link_appended(true);
    EXPECT_EQ(l.get_first(), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Model-based test: a plain vector written from the rules, driven with the same random edits as
// the pool in fast and literal mode.

class Model {
  public:
    // Model: the rules applied to a plain vector kept in chain order; capacity bounds it as the
    // pool does.
    explicit Model(int cap) : capacity(cap) {}
    std::vector<Ev> v;
    int capacity;

    static bool length(int k) { return k == ON || k == PORT; }

    // Bad kinds and units, and a full list, are refused before anything else, replacements
    // included.
    bool add(int clock, int unit, int kind, int32_t value) {
        if (kind <= 0 || kind >= 16 || unit < 0 || unit > 255) return false;
        if (static_cast<int>(v.size()) >= capacity) return false;
        size_t n = v.size(), pos = 0;
        bool replace = false;
        // A clock below the first event goes in front.
        if (n == 0 || clock < v[0].clock) {
            pos = 0;
        } else {
            size_t i = 0;
            while (i < n && v[i].clock < clock)
                i++;
            if (i == n || v[i].clock > clock) {
                pos = i;
            } else {
                // Within the run of equal clocks, an event of the same unit and kind is replaced.
                // Otherwise the new one goes before the first event of greater priority, or at the
                // end of the run. Equal priorities thus keep their insertion order.
                for (;;) {
                    if (v[i].unit == unit && v[i].kind == kind) {
                        replace = true;
                        pos = i;
                        break;
                    }
                    if (event_priority(kind) < event_priority(v[i].kind)) {
                        pos = i;
                        break;
                    }
                    if (i + 1 == n || v[i + 1].clock != clock) {
                        pos = i + 1;
                        break;
                    }
                    i++;
                }
            }
        }
        Ev e{clock, unit, kind, value};
        if (replace)
            v[pos] = e;
        else
            v.insert(v.begin() + static_cast<long>(pos), e);
        if (length(kind)) {
            // Looks back only to the nearest earlier event of the same unit and kind and cuts it
            // if it reaches past the new clock. The break ends the search whether or not that
            // event was cut.
            for (size_t j = pos; j-- > 0;) {
                if (v[j].unit != unit || v[j].kind != kind) continue;
                if (static_cast<int64_t>(v[j].clock) + v[j].value > clock)
                    v[j].value = rzna_sat32(static_cast<int64_t>(clock) - v[j].clock);
                break;
            }
            // end is 64-bit so that clock + value cannot overflow. Same-unit, same-kind events
            // that start before it are erased.
            int64_t end = static_cast<int64_t>(clock) + value;
            size_t j = pos + 1;
            while (j < v.size() && v[j].clock < end) {
                if (v[j].unit == unit && v[j].kind == kind)
                    v.erase(v.begin() + static_cast<long>(j));
                else
                    j++;
            }
        }
        return true;
    }

    // kind -1 means every kind. An event at from is always inside, even when from >= to, and the
    // walk stops at the first event outside the range at or after to.
    int delete_range(int from, int to, int unit, int kind) {
        int count = 0;
        size_t i = 0;
        while (i < v.size()) {
            const Ev& e = v[i];
            bool in = e.clock == from || (from <= e.clock && e.clock < to);
            if (!in && e.clock >= to) break;
            if (in && e.unit == unit && (kind < 0 || e.kind == kind)) {
                v.erase(v.begin() + static_cast<long>(i));
                count++;
            } else {
                i++;
            }
        }
        // Length events of the unit that start before from and reach past it are then cut to end
        // at from, each adding 1 to the count.
        if (kind < 0 || length(kind)) {
            for (auto& e : v) {
                if (e.clock >= from) break;
                if (e.unit == unit && length(e.kind) && (kind < 0 || e.kind == kind) &&
                    static_cast<int64_t>(e.clock) + e.value > from) {
                    e.value = rzna_sat32(static_cast<int64_t>(from) - e.clock);
                    count++;
                }
            }
        }
        return count;
    }

    // Backward shifts take the unit's events from the first at or after from, front to back.
    // Forward shifts take them from the end back to from. Each is re-added with add in that order,
    // so the length rules act as in the pool. Clocks outside 0..INT32_MAX are dropped but still
    // counted.
    int shift(int from, int delta, int unit) {
        if (v.empty() || delta == 0) return 0;
        std::vector<size_t> take;
        if (delta < 0) {
            size_t i = 0;
            while (i < v.size() && v[i].clock < from)
                i++;
            for (; i < v.size(); i++)
                if (v[i].unit == unit) take.push_back(i);
        } else {
            for (size_t i = v.size(); i-- > 0 && v[i].clock >= from;)
                if (v[i].unit == unit) take.push_back(i);
        }
        std::vector<Ev> held;
        for (size_t i : take)
            held.push_back(v[i]);
        std::vector<size_t> sorted = take;
        std::sort(sorted.begin(), sorted.end());
        // Erasing from the highest index keeps the lower indices valid.
        for (size_t k = sorted.size(); k-- > 0;)
            v.erase(v.begin() + static_cast<long>(sorted[k]));
        for (const auto& e : held) {
            int64_t c = static_cast<int64_t>(e.clock) + delta;
            if (c >= 0 && c <= INT32_MAX) add(static_cast<int>(c), e.unit, e.kind, e.value);
        }
        return static_cast<int>(held.size());
    }

    // Only kinds with a range change; the sum is taken in 64 bits and clamped to 0..hi, and to =
    // -1 means no end.
    int change(int from, int to, int unit, int kind, int delta) {
        int hi;
        if (kind == KEY)
            hi = 0xBFFF;
        else if (kind == PANV || kind == VELO || kind == VOL || kind == PANT)
            hi = 128;
        else
            return 0;
        int count = 0;
        for (auto& e : v) {
            if (e.unit != unit || e.kind != kind || e.clock < from || (to != -1 && e.clock >= to)) continue;
            int64_t x = static_cast<int64_t>(e.value) + delta;
            e.value = static_cast<int32_t>(x < 0 ? 0 : (x > hi ? hi : x));
            count++;
        }
        return count;
    }

    // from takes to's place and the units between close up toward from's old place. Moving 1 to 3
    // turns 2 into 1 and 3 into 2.
    int unit_moved(int from, int to) {
        if (from == to) return 0;
        int count = 0;
        for (auto& e : v) {
            int u = e.unit;
            if (u == from)
                e.unit = to;
            else if (from < to && from < u && u <= to)
                e.unit--;
            else if (from > to && to <= u && u < from)
                e.unit++;
            else
                continue;
            count++;
        }
        return count;
    }

    // The removed unit's events go and higher units drop by one; both count.
    int unit_removed(int unit) {
        int count = 0;
        std::vector<Ev> kept;
        for (Ev e : v) {
            if (e.unit == unit) {
                count++;
                continue;
            }
            if (e.unit > unit) {
                e.unit--;
                count++;
            }
            kept.push_back(e);
        }
        v.swap(kept);
        return count;
    }

    // Clocks and lengths are multiplied with saturation, and the order is left as it was.
    int scale(int f) {
        for (auto& e : v) {
            e.clock = rzna_sat32(static_cast<int64_t>(e.clock) * f);
            if (length(e.kind)) e.value = rzna_sat32(static_cast<int64_t>(e.value) * f);
        }
        return static_cast<int>(v.size());
    }

    // Skips to the first event of the unit that starts at or after from, or is a length still
    // sounding at from. It then counts the unit's events until one lies at or after to, unless
    // that one is exactly at from.
    int count_range(int from, int to, int unit) const {
        size_t i = 0;
        auto begins = [&](const Ev& e) {
            return e.clock >= from || (length(e.kind) && static_cast<int64_t>(e.clock) + e.value > from);
        };
        while (i < v.size() && !(v[i].unit == unit && begins(v[i])))
            i++;
        int n = 0;
        for (; i < v.size(); i++) {
            if (v[i].unit != unit) continue;
            if (v[i].clock != from && v[i].clock >= to) break;
            n++;
        }
        return n;
    }

    // Ends are taken in 64 bits from 0 upward and saturated to int32.
    int max_clock() const {
        int64_t m = 0;
        for (const auto& e : v)
            m = std::max(m, length(e.kind) ? static_cast<int64_t>(e.clock) + e.value : e.clock);
        return rzna_sat32(m);
    }

    // The last value of the unit and kind at or before clock, else the kind's default.
    int32_t value_at(int clock, int unit, int kind) const {
        int32_t x = event_default_value(kind);
        for (const auto& e : v) {
            if (e.clock > clock) break;
            if (e.unit == unit && e.kind == kind) x = e.value;
        }
        return x;
    }
};

// ModelRun: the settings of one random run.
struct ModelRun {
    uint32_t seed;
    int capacity;
    int steps;
    int check_every; // full pool checks
    int prefill;     // events loaded up front (V5-style append and link)
    int units;
    bool with_literal;
};

void run_model(const ModelRun& run) {
    SCOPED_TRACE(testing::Message() << "model seed " << run.seed << " capacity " << run.capacity);
    std::mt19937 rng(run.seed);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
    // fast and lit receive identical calls; lit is driven only when with_literal is set.
    List fast(run.capacity), lit(run.capacity);
    lit.set_literal(true);
    Model model(run.capacity);

    std::vector<rznaEvelist*> lists = {&fast};
    if (run.with_literal) lists.push_back(&lit);

    // Clustered clocks: a few positions, mostly exact beats, sometimes one clock off. In a
    // loaded song the edits gather at its end, where a shift moves a few hundred events.
    int first_beat = 0, span = 8;
    auto clock_at = [&]() {
        // A beat within first_beat..first_beat + span - 1. With one chance in six each, the clock
        // lands one after the beat, half a beat (240) after it, or one before it; otherwise it
        // lands on the beat.
        int base = (first_beat + pick(span)) * 480;
        switch (pick(6)) {
        case 0:
            return base + 1;
        case 1:
            return base + 240;
        case 2:
            return base - 1;
        default:
            return base;
        }
    };
    // ON appears three times, so notes and their length rules come up most.
    const int kinds[] = {ON, ON, ON, PORT, KEY, KEY, PANV, VELO, VOL, VOICE, GROUP, TUNE, PANT, 7};
    auto kind_at = [&]() { return kinds[pick(static_cast<int>(sizeof kinds / sizeof kinds[0]))]; };
    auto value_for = [&](int kind) -> int32_t {
        // One length in five is any value below 4000; the rest are 480, 960 or 1440, minus 240
        // half the time. Other kinds get -20..179, negatives included.
        if (kind == ON || kind == PORT)
            return pick(5) == 0 ? pick(4000) : 480 * (1 + pick(3)) - pick(2) * 240;
        return pick(200) - 20;
    };

    if (run.prefill) {
        // A loaded song: sorted clocks in storage order, linked once.
        for (auto* l : lists)
            ASSERT_TRUE(l->clear_for_loading());
        // The clock rises by 120 in about a third of the events, so many events share a clock.
        // Only ON, of length 60, and KEY are loaded.
        int clock = 0;
        for (int i = 0; i < run.prefill; i++) {
            clock += pick(3) == 0 ? 120 : 0;
            Ev e{clock, pick(run.units), kind_at() == ON ? ON : KEY, 0};
            e.value = e.kind == ON ? 60 : 0x6000;
            for (auto* l : lists)
                ASSERT_TRUE(l->append_raw(e.clock, e.unit, e.kind, e.value));
            model.v.push_back(e);
        }
        for (auto* l : lists)
            l->link_appended(true);
        // Edits then fall on beats clock / 480 - 8 through clock / 480 + 3, around the end of the
        // loaded song.
        span = 12;
        first_beat = clock / 480 - span + 4;
    }

    for (int step = 0; step < run.steps; step++) {
        SCOPED_TRACE(testing::Message() << "step " << step);
        // op splits 100 ways: 55 add, 8 delete, 10 shift, 5 change, 3 unit_moved, 1 unit_removed
        // and 2 scale (reload when prefilled). The rest are 2 reload, 7 count_range, 3 max_clock
        // and 4 value_at.
        int op = pick(100);
        int unit = pick(run.units);
        std::vector<uint64_t> revisions;
        for (auto* l : lists)
            revisions.push_back(l->get_revision());
        int want = 0;
        std::vector<int> got;
        std::string what;
        if (op < 55) {
            int c = clock_at(), k = kind_at();
            int32_t val = value_for(k);
            what = "add";
            want = model.add(c, unit, k, val);
            for (auto* l : lists)
                got.push_back(l->add_event(c, unit, k, val));
        } else if (op < 63) {
            int a = clock_at(), b = a + pick(3) * 480;
            // One delete in three is limited to a single kind.
            int k = pick(3) == 0 ? kind_at() : -1;
            what = "delete";
            want = model.delete_range(a, b, unit, k);
            for (auto* l : lists)
                got.push_back(k < 0 ? l->delete_range(a, b, unit) : l->delete_kind_range(a, b, unit, k));
        } else if (op < 73) {
            int a = clock_at(), d = (pick(2) ? 1 : -1) * (pick(4) + 1) * 240;
            // One shift in ten uses INT32_MAX or INT32_MIN + 1, which sends every moved event out
            // of range.
            if (pick(10) == 0) d = pick(2) ? INT32_MAX : INT32_MIN + 1;
            what = "shift";
            want = model.shift(a, d, unit);
            for (auto* l : lists)
                got.push_back(l->shift_clocks(a, d, unit));
        } else if (op < 78) {
            int k = kind_at(), a = clock_at(), b = pick(2) ? -1 : a + 960, d = pick(400) - 200;
            what = "change";
            want = model.change(a, b, unit, k, d);
            for (auto* l : lists)
                got.push_back(l->change_values(a, b, unit, k, d));
        } else if (op < 81) {
            int to = pick(run.units);
            what = "unit_moved";
            want = model.unit_moved(unit, to);
            for (auto* l : lists)
                got.push_back(l->unit_moved(unit, to));
        } else if (op < 82) {
            what = "unit_removed";
            want = model.unit_removed(unit);
            for (auto* l : lists)
                got.push_back(l->unit_removed(unit));
        } else if (op < 84 && !run.prefill) {
            // Scaling a loaded song would move its whole body under the edits.
            int f = pick(4) == 0 ? -1 : (pick(2) ? 2 : 1);
            what = "scale";
            // f is -1 in a quarter of cases, which turns the clocks negative, and otherwise 2 or
            // 1.
            want = model.scale(f);
            for (auto* l : lists)
                got.push_back(l->scale_clocks(f));
        } else if (op < 86) {
            // Save and load back: the records are renumbered in chain order, the chain stays.
            what = "reload";
            want = 0;
            // Writing and reading back renumbers the records in chain order. Each read's result is
            // compared with 0.
            for (auto* l : lists) {
                MemStream s;
                EXPECT_TRUE(l->write_event_v5(&s, 1));
                s.rewind();
                EXPECT_TRUE(l->clear_for_loading());
                got.push_back(l->read_event_v5(&s));
                l->link_appended(true);
            }
        } else if (op < 93) {
            int a = clock_at(), b = a + pick(4) * 480;
            what = "count_range";
            want = model.count_range(a, b, unit);
            for (auto* l : lists)
                got.push_back(l->count_range(a, b, unit));
        } else if (op < 96) {
            what = "max_clock";
            want = model.max_clock();
            for (auto* l : lists)
                got.push_back(l->get_max_clock());
        } else {
            int c = clock_at(), k = kind_at();
            what = "value_at";
            want = model.value_at(c, unit, k);
            for (auto* l : lists)
                got.push_back(l->get_value_at(c, unit, k));
        }
        for (int g : got)
            ASSERT_EQ(g, want) << what;
        // An editing call moves the revision on whatever it changed; a query leaves it.
        const bool query = what == "count_range" || what == "max_clock" || what == "value_at";
        for (size_t i = 0; i < lists.size(); ++i) {
            if (query)
                ASSERT_EQ(lists[i]->get_revision(), revisions[i]) << what;
            else
                ASSERT_GT(lists[i]->get_revision(), revisions[i]) << what;
        }
        // check_every at or below 1 checks every step, and the last step is always checked.
        bool full_check = run.check_every <= 1 || step % run.check_every == 0 || step + 1 == run.steps;
        if (full_check) {
            ASSERT_EQ(chain(fast), model.v) << "after " << what;
            ASSERT_EQ(check_invariants(fast), "") << "after " << what;
            if (run.with_literal) {
                // Both modes must have taken the same records.
                ASSERT_EQ(compare_pools(fast, lit), "") << "after " << what;
            }
        }
    }
}

// RZ_MODEL_SEED, when set, replaces every fallback seed, so a failing run can be repeated alone.
uint32_t model_seed(uint32_t fallback) {
    const char* env = std::getenv("RZ_MODEL_SEED");
    return env ? static_cast<uint32_t>(std::strtoul(env, nullptr, 10)) : fallback;
}

TEST(EventModel, SmallPoolsThatAreOftenFullMatchTheRulesInBothModes) {
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
        // 24 records, 1500 steps of about 55% adds, three units and a full check every step keep
        // the pool often full.
        run_model({model_seed(seed), 24, 1500, 1, 0, 3, true});
        // Stops at the first seed that fails, so that its trace is not buried under later runs.
        if (HasFatalFailure()) return;
    }
    for (uint32_t seed : {11u, 12u, 13u}) {
        run_model({model_seed(seed), 130, 1500, 1, 0, 2, true});
        if (HasFatalFailure()) return;
    }
}

TEST(EventModel, ALoadedSongInAFullSizePoolMatchesTheRules) {
    // 499900 of 500000 records are prefilled, leaving 100 free. The 150 steps thus run in a large,
    // nearly full pool, with full checks every 50 steps.
    run_model({model_seed(21u), 500000, 150, 50, 499900, 4, true});
    if (HasFatalFailure()) return;
    // A 2000-event song edited for 3000 steps, with full checks every 500.
    run_model({model_seed(22u), 500000, 3000, 500, 2000, 4, true});
}

} // namespace
