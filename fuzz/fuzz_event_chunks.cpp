// The event chunk readers into a 64-record pool, then edits driven by the rest of the input.
// Contracts: the counting pass agrees with the reading pass, the pool keeps its structure after
// every step (symmetric links, no cycle, only used records linked, free records clear), what is
// loaded saves and loads back to the same chain, and the fast and the literal insert give the
// same pool record for record; every editing call moves the list's revision on.
//
// Input: byte 0 picks the generation (bit 0: old chunks) and how many chunks follow (bits 1-2);
// each old chunk is preceded by a byte whose bit 0 picks "EVENT===" over "evenUNIT". After the
// chunks, every 8 bytes are one edit.
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/bytes_le.h"
#include "engine/evelist.h"
#include "engine/numeric.h"
#include "fuzz/support/fuzz_check.h"
#include "fuzz/support/fuzz_stream.h"

namespace {

using rzfuzz::s_read;
using rzfuzz::Stream;

const int k_capacity = 64;

struct List : rznaEvelist {
    explicit List(bool literal) : rznaEvelist(RZFUZZ_STREAM_CALLBACKS) {
        CHECK(allocate(k_capacity));
        set_literal(literal);
    }
};

int chain_length(const rznaEvelist& l) {
    const rznaEvent* pool = l.get_records();
    const int cap = l.get_capacity();
    bool seen[k_capacity] = {};
    const rznaEvent* prev = nullptr;
    int linked = 0;
    for (const rznaEvent* e = l.get_first(); e; e = e->next) {
        CHECK(e >= pool && e < pool + cap);
        int i = static_cast<int>(e - pool);
        CHECK(!seen[i]);
        seen[i] = true;
        CHECK(e->prev == prev);
        CHECK(e->kind > 0 && e->kind < rznaEVENTKIND_NUM);
        prev = e;
        linked++;
    }
    for (int i = 0; i < cap; i++) {
        const rznaEvent& r = pool[i];
        if (r.kind)
            CHECK(seen[i]);
        else
            CHECK(!r.unit && !r.value && !r.clock && !r.prev && !r.next);
    }
    return linked;
}

void same_pool(const rznaEvelist& a, const rznaEvelist& b) {
    const rznaEvent* pa = a.get_records();
    const rznaEvent* pb = b.get_records();
    auto idx = [](const rznaEvent* base, const rznaEvent* e) { return e ? e - base : -1; };
    CHECK(idx(pa, a.get_first()) == idx(pb, b.get_first()));
    for (int i = 0; i < k_capacity; i++) {
        CHECK(pa[i].kind == pb[i].kind && pa[i].unit == pb[i].unit && pa[i].value == pb[i].value &&
              pa[i].clock == pb[i].clock);
        CHECK(idx(pa, pa[i].prev) == idx(pb, pb[i].prev) && idx(pa, pa[i].next) == idx(pb, pb[i].next));
    }
}

void same_chain(const rznaEvelist& a, const rznaEvelist& b) {
    const rznaEvent* x = a.get_first();
    const rznaEvent* y = b.get_first();
    for (; x && y; x = x->next, y = y->next)
        CHECK(x->clock == y->clock && x->unit == y->unit && x->kind == y->kind && x->value == y->value);
    CHECK(!x && !y);
}

// Reads one chunk into both lists at the stream's position; answers the code.
rznaErrorCode read_chunk(List& fast, List& lit, Stream& s, bool old, bool first_gen) {
    const int64_t start = s.pos;
    rznaErrorCode r;
    if (old) {
        r = fast.read_event_old(&s, first_gen, !first_gen);
        const int64_t end = s.pos;
        s.pos = start;
        CHECK(lit.read_event_old(&s, first_gen, !first_gen) == r);
        CHECK(s.pos == end);
        // Counting (used for later generations) reads the same bytes.
        s.pos = start;
        int n = -1;
        rznaErrorCode c = fast.count_event_old(&s, &n);
        if (r == rznaOK) CHECK(c == rznaOK && n >= 0);
        if (c != rznaOK) CHECK(n == 0);
        // A count beyond what any song holds is answered as declared, its records unread.
        if (c == rznaOK && n > rznaEvelist::k_event_max) {
            CHECK(n == static_cast<int32_t>(le32(s.bytes.data() + start + 12)));
            CHECK(s.pos == start + 16);
        } else if (c == rznaOK && r == rznaOK) {
            CHECK(s.pos == end);
            const int32_t declared = static_cast<int32_t>(le32(s.bytes.data() + start + 12));
            CHECK(n == (declared > 0 ? declared : 0));
        }
        s.pos = end;
    } else {
        r = fast.read_event_v5(&s);
        const int64_t end = s.pos;
        s.pos = start;
        CHECK(lit.read_event_v5(&s) == r);
        CHECK(s.pos == end);
        s.pos = start;
        int n = fast.count_event_v5(&s);
        if (n > rznaEvelist::k_event_max) {
            // A count beyond what any song holds is answered as declared, its records unread.
            CHECK(n == static_cast<int32_t>(le32(s.bytes.data() + start + 4)));
            CHECK(s.pos == start + 8);
        } else {
            if (r == rznaOK) {
                CHECK(s.pos == end);
                const int32_t declared = static_cast<int32_t>(le32(s.bytes.data() + start + 4));
                CHECK(n == (declared > 0 ? declared : 0));
            }
            if (r == rznaERR_DESC_R) CHECK(n == 0);
        }
        s.pos = end;
    }
    return r;
}

// One edit from 8 bytes, applied to both lists; the results must agree.
void edit(List& fast, List& lit, const uint8_t* p) {
    const int op = p[0] % 14;
    const int unit = p[1] & 3;
    const int kind = p[1] >> 4;
    // Clustered clocks with the occasional extreme one.
    int clock = static_cast<int>(p[2] % 16) * 120 + (p[3] & 1);
    if (p[3] == 0xFF) clock = INT32_MAX - (p[2] & 7);
    if (p[3] == 0xFE) clock = INT32_MIN + (p[2] & 7);
    const int32_t value = static_cast<int32_t>(le32(p + 4));
    const int small = static_cast<int>(static_cast<int8_t>(p[4])) * 60;
    const int to = rzna_sat32(int64_t{clock} + small);
    const uint64_t fast_before = fast.get_revision(), lit_before = lit.get_revision();
    auto both = [&](auto f) {
        CHECK(f(static_cast<rznaEvelist&>(fast)) == f(static_cast<rznaEvelist&>(lit)));
    };
    switch (op) {
    case 0:
    case 1:
    case 2:
        both([&](rznaEvelist& l) {
            return l.add_event(clock, unit, kind, is_length_kind(kind) ? small : value);
        });
        break;
    case 3:
        both([&](rznaEvelist& l) { return l.delete_range(clock, to, unit); });
        break;
    case 4:
        both([&](rznaEvelist& l) { return l.delete_kind_range(clock, to, unit, kind); });
        break;
    case 5:
        both([&](rznaEvelist& l) { return l.shift_clocks(clock, p[5] == 0xFF ? value : small, unit); });
        break;
    case 6:
        both([&](rznaEvelist& l) { return l.change_values(clock, p[6] & 1 ? -1 : to, unit, kind, value); });
        break;
    case 7:
        both([&](rznaEvelist& l) { return l.set_values(clock, to, unit, kind, value); });
        break;
    case 8:
        both([&](rznaEvelist& l) { return l.unit_moved(unit, p[5] & 3); });
        break;
    case 9:
        both([&](rznaEvelist& l) { return l.unit_removed(unit); });
        break;
    case 10:
        both([&](rznaEvelist& l) { return l.value_moved(kind, p[5] & 7, p[6] & 7); });
        break;
    case 11:
        both([&](rznaEvelist& l) { return l.value_removed(kind, p[5] & 7); });
        break;
    case 12:
        both([&](rznaEvelist& l) { return l.scale_clocks(static_cast<int8_t>(p[5])); });
        break;
    case 13:
        both([&](rznaEvelist& l) {
            return int64_t{l.count_range(clock, to, unit)} + l.get_max_clock() +
                   l.get_value_at(clock, unit, kind) + l.count_unit_kind(unit, kind);
        });
        break;
    }
    // Every editing call moves the revision on, so no index of the list outlives a change;
    // the queries leave it.
    if (op == 13)
        CHECK(fast.get_revision() == fast_before && lit.get_revision() == lit_before);
    else
        CHECK(fast.get_revision() > fast_before && lit.get_revision() > lit_before);
    const int n = chain_length(fast);
    CHECK(n == chain_length(lit));
    CHECK(n == fast.count_all());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    List fast(false), lit(true);
    const bool old = data[0] & 1;
    const int chunks = 1 + ((data[0] >> 1) & 3);
    Stream s;
    s.bytes.assign(data + 1, data + size);

    if (old) {
        CHECK(fast.clear_for_old_loading() && lit.clear_for_old_loading());
    } else {
        CHECK(fast.clear_for_loading() && lit.clear_for_loading());
    }
    for (int c = 0; c < chunks; c++) {
        bool first_gen = false;
        if (old) {
            uint8_t sel = 0;
            if (!s_read(&s, &sel, 1, 1)) break;
            first_gen = sel & 1;
        }
        if (read_chunk(fast, lit, s, old, first_gen) != rznaOK) break;
    }
    if (!old) {
        fast.link_appended(true);
        lit.link_appended(true);
    }
    chain_length(fast);
    same_pool(fast, lit);

    // What is loaded saves and loads back to the same chain.
    Stream out;
    CHECK(fast.write_event_v5(&out, 1));
    out.pos = 0;
    List back(false);
    CHECK(back.clear_for_loading());
    CHECK(back.read_event_v5(&out) == rznaOK);
    CHECK(out.pos == static_cast<int64_t>(out.bytes.size()));
    back.link_appended(true);
    same_chain(fast, back);
    Stream tune;
    CHECK(fast.write_event_v5(&tune, 10));

    // The rest of the input edits what was loaded.
    const size_t rest = s.bytes.size() - static_cast<size_t>(s.pos);
    const uint8_t* p = s.bytes.data() + s.pos;
    for (size_t i = 0; i + 8 <= rest && i < 8 * 200; i += 8)
        edit(fast, lit, p + i);
    same_pool(fast, lit);
    return 0;
}
