/*
 * Checks the engine's low-level helpers. These are the 32-bit varint codec, called directly and
 * through an rznaData stream wrapper over an in-memory MemStream, plus file-size measurement,
 * callback copying, error texts, zeroing allocators, the two-pass scratch carver and the
 * saturating float/integer conversions. MemStream records positions and write calls and can fail a
 * read, write, seek or position call on demand. Each test can therefore check how many bytes moved
 * and that outputs stay untouched on failure, not only the result. Probe only makes rznaData
 * usable on the memory callbacks and gives access to its flag.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "bytes.h"
#include "engine/data.h"
#include "engine/numeric.h"
#include "memstream.h"

using rztest::Bytes;
using rztest::MemStream;

namespace {

// Probe: an rznaData on the memory callbacks, with get and set access to its flag so that
// copy_callbacks_from can be checked.
struct Probe : rznaData {
    Probe() { set_callbacks(RZ_MEM_CALLBACKS); }
    uint8_t get_flag() const { return flag; }
    void set_flag(uint8_t f) { flag = f; }
};

// One row of the varint table: a value and the exact bytes it must encode to.
struct VarintCase {
    uint32_t value;
    std::vector<uint8_t> bytes;
};

float one = 1.0f;

// The rows sit on each 7-bit boundary, where the encoding grows by a byte: 0x7F fits one byte,
// 0x80 needs two. For 300, the low seven bits 0x2C get the continuation bit and become 0xAC, then
// 300 >> 7 = 2 follows as 0x02. The largest value takes five bytes, and the last of them holds
// only the top 4 bits, 0x0F.
const VarintCase k_varints[] = {
    {0u, {0x00}},
    {0x7Fu, {0x7F}},
    {0x80u, {0x80, 0x01}},
    {300u, {0xAC, 0x02}},
    {0x3FFFu, {0xFF, 0x7F}},
    {0x4000u, {0x80, 0x80, 0x01}},
    {0x1FFFFFu, {0xFF, 0xFF, 0x7F}},
    {0x200000u, {0x80, 0x80, 0x80, 0x01}},
    {0xFFFFFFFu, {0xFF, 0xFF, 0xFF, 0x7F}},
    {0x10000000u, {0x80, 0x80, 0x80, 0x80, 0x01}},
    {0xFFFFFFFFu, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
    {static_cast<uint32_t>(-1), {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
    // The bits of 1.0f, 0x3F800000.
    {0x3F800000u, {0x80, 0x80, 0x80, 0xFC, 0x03}},
};

TEST(Varint, EncodesAndDecodesEveryBoundary) {
    // Guards the last row, whose value must equal the bit pattern of the global float one.
    ASSERT_EQ(rzna_float_bits(one), 0x3F800000u);
    for (const auto& c : k_varints) {
        SCOPED_TRACE(c.value);
        uint8_t buf[5];
        int n = -1;
        // n starts at -1 so that a call which never sets the count fails the size check.
        varint_encode(c.value, buf, &n);
        EXPECT_EQ(n, static_cast<int>(c.bytes.size()));
        EXPECT_EQ(rznaData::varint_size(c.value), n);
        EXPECT_EQ(std::vector<uint8_t>(buf, buf + n), c.bytes);
        // varint_encode must clear the whole five-byte buffer, not only the bytes it uses.
        for (int i = n; i < 5; i++)
            EXPECT_EQ(buf[i], 0) << "unused bytes are zeroed";

        int v = 0;
        ASSERT_TRUE(varint_decode(&v, c.bytes.data(), static_cast<int>(c.bytes.size())));
        EXPECT_EQ(static_cast<uint32_t>(v), c.value);

        // Through the stream, both ways.
        Probe p;
        MemStream out;
        // io starts at 10 to show that write_varint adds the encoded length to a running total
        // instead of overwriting it.
        int io = 10;
        ASSERT_TRUE(p.write_varint(&out, c.value, &io));
        EXPECT_EQ(out.bytes, c.bytes);
        EXPECT_EQ(io, 10 + n);
        EXPECT_EQ(out.writes, 1) << "one write call per varint";
        // rewind lets the same MemStream give back the bytes just written.
        out.rewind();
        int r = 0;
        ASSERT_TRUE(p.read_varint(&out, &r));
        EXPECT_EQ(static_cast<uint32_t>(r), c.value);
        // The reader consumes exactly the encoded bytes and no more.
        EXPECT_EQ(out.pos, n);
    }
}

// Rows are: a zero count, five continuation bytes with and without a sixth byte, a two-byte cut of
// an unended number, one good byte, and a null buffer. Only the single 0x05 byte decodes.
TEST(Varint, DecodeRefusesBadCountsAndUnendedBytes) {
    const uint8_t five_cont[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01};
    const uint8_t ok[1] = {0x05};
    struct Row {
        const uint8_t* bytes;
        int count;
        bool ok;
    } rows[] = {
        {ok, 0, false},        {five_cont, 6, false}, {five_cont, 5, false},
        {five_cont, 2, false}, {ok, 1, true},         {nullptr, 1, false},
    };
    for (const auto& r : rows) {
        int v = 1234;
        EXPECT_EQ(varint_decode(&v, r.bytes, r.count), r.ok) << r.count;
    }
    EXPECT_FALSE(varint_decode(nullptr, ok, 1));
}

// Four bytes carry 28 bits, so the fifth can add only 4 more. The upper bits of 0x7F in a are
// dropped, and a and b both decode to 0xFFFFFFFF.
TEST(Varint, FifthByteKeepsOnlyItsLowFourBits) {
    const uint8_t a[5] = {0xFF, 0xFF, 0xFF, 0xFF, 0x7F};
    const uint8_t b[5] = {0xFF, 0xFF, 0xFF, 0xFF, 0x0F};
    int va = 0, vb = 0;
    ASSERT_TRUE(varint_decode(&va, a, 5));
    ASSERT_TRUE(varint_decode(&vb, b, 5));
    EXPECT_EQ(va, vb);
    EXPECT_EQ(static_cast<uint32_t>(va), 0xFFFFFFFFu);

    Probe p;
    MemStream s(std::vector<uint8_t>(a, a + 5));
    int r = 0;
    ASSERT_TRUE(p.read_varint(&s, &r));
    EXPECT_EQ(r, va);
}

TEST(Varint, ReadFailsOnStreamFaults) {
    Probe p;
    int v = 77;
    // Five continuation bytes.
    MemStream all_cont(std::vector<uint8_t>{0x80, 0x80, 0x80, 0x80, 0x80, 0x00});
    EXPECT_FALSE(p.read_varint(&all_cont, &v));
    EXPECT_EQ(all_cont.pos, 5) << "reads byte by byte and stops at the fifth";
    // Runs out mid-number.
    MemStream cut(std::vector<uint8_t>{0x80, 0x80});
    EXPECT_FALSE(p.read_varint(&cut, &v));
    // A failing read after one byte.
    MemStream failing(std::vector<uint8_t>{0xAC, 0x02});
    // fail_read_after = 1 lets the first byte through and fails the read of the second.
    failing.fail_read_after = 1;
    EXPECT_FALSE(p.read_varint(&failing, &v));
    EXPECT_FALSE(p.read_varint(nullptr, &v));
    // v keeps 77 through all four failures, so the value is stored only after a complete read.
    EXPECT_EQ(v, 77) << "the value is left alone on failure";
}

TEST(Varint, WriteFailsOnNullOrFailingStream) {
    Probe p;
    int io = 3;
    EXPECT_FALSE(p.write_varint(nullptr, 300, &io));
    MemStream s;
    // One byte of room is too little for the two-byte encoding of 300, and io must stay 3.
    s.fail_write_after = 1;
    EXPECT_FALSE(p.write_varint(&s, 300, &io));
    EXPECT_EQ(io, 3) << "the size grows only on success";
    MemStream ok;
    // A null size counter is allowed and simply not updated.
    EXPECT_TRUE(p.write_varint(&ok, 300, nullptr));
}

// get_file_size seeks and reads the position to measure the stream, then puts it back where the
// caller left it: 11, not 0 or 37.
TEST(FileSize, MeasuresAndRestoresThePosition) {
    Probe p;
    MemStream s(std::vector<uint8_t>(37, 0xAA));
    s.pos = 11;
    int size = -1;
    ASSERT_TRUE(p.get_file_size(&s, &size));
    EXPECT_EQ(size, 37);
    EXPECT_EQ(s.pos, 11);
}

TEST(FileSize, AnyFailingCallbackAnswersFalseAndLeavesTheSize) {
    struct Row {
        int fail_seek_at;
        int fail_pos_at;
    } rows[] = {{0, -1}, {1, -1}, {-1, 0}, {-1, 1}};
    for (const auto& r : rows) {
        Probe p;
        MemStream s(std::vector<uint8_t>(9, 0));
        s.fail_seek_at = r.fail_seek_at;
        s.fail_pos_at = r.fail_pos_at;
        int size = -5;
        EXPECT_FALSE(p.get_file_size(&s, &size)) << r.fail_seek_at << "," << r.fail_pos_at;
        EXPECT_EQ(size, -5);
    }
}

TEST(DataBase, CopyCallbacksKeepsTheOwnPositionCallback) {
    Probe a;
    Probe b;
    // b's callbacks are nulled first, so whatever b has afterwards came from a.
    b.set_callbacks(nullptr, nullptr, nullptr, nullptr);
    a.set_flag(1);
    b.copy_callbacks_from(a);
    EXPECT_EQ(b.get_flag(), 1);
    EXPECT_EQ(b.get_read(), a.get_read());
    EXPECT_EQ(b.get_write(), a.get_write());
    EXPECT_EQ(b.get_seek(), a.get_seek());
    // The position callback is the one not copied: b keeps its own null.
    EXPECT_EQ(b.get_pos(), nullptr);
}

TEST(ErrorText, KnownCodesAndOutOfRange) {
    struct Row {
        int code;
        const char* text;
    } rows[] = {{0, "OK"}, {1, "VOID"}, {8, "desc broken "}, {23, "event full"}, {27, "x3x key "}};
    for (const auto& r : rows) {
        ASSERT_NE(error_text(r.code), nullptr);
        EXPECT_STREQ(error_text(r.code), r.text);
        // error_text_safe gives the same text inside the range, and "?" where error_text gives
        // null; codes 0 to 27 are known.
        EXPECT_STREQ(error_text_safe(r.code), r.text);
    }
    EXPECT_EQ(error_text(28), nullptr);
    EXPECT_EQ(error_text(-1), nullptr);
    EXPECT_STREQ(error_text_safe(28), "?");
    EXPECT_STREQ(error_text_safe(-1), "?");
    for (int c = 0; c <= 27; c++)
        EXPECT_NE(error_text(c), nullptr) << c;
}

TEST(MemoryHelpers, NullCasesAndZeroSize) {
    // p starts non-null so that the test sees alloc_zero overwrite it.
    void* p = reinterpret_cast<void*>(1);
    ASSERT_TRUE(rzna_mem_alloc_zero(&p, 0)) << "a zero-byte allocation succeeds";
    ASSERT_NE(p, nullptr);
    // rzna_mem_free takes the pointer's address and nulls it, which is why the second free finds
    // nothing and answers false.
    EXPECT_TRUE(rzna_mem_free(&p));
    EXPECT_EQ(p, nullptr);
    EXPECT_FALSE(rzna_mem_free(&p)) << "already null: nothing freed";
    EXPECT_FALSE(rzna_mem_free(nullptr));
    EXPECT_FALSE(rzna_mem_alloc_zero(nullptr, 4));
    // A negative size is refused; p is still null from the earlier free.
    EXPECT_FALSE(rzna_mem_alloc_zero(&p, -1));
    EXPECT_EQ(p, nullptr);

    ASSERT_TRUE(rzna_mem_alloc_zero(&p, 64));
    const auto* bytes = static_cast<const uint8_t*>(p);
    for (int i = 0; i < 64; i++)
        ASSERT_EQ(bytes[i], 0);
    // The block is dirtied so that mem_zero has something to clear.
    std::memset(p, 0x5A, 64);
    EXPECT_TRUE(rzna_mem_zero(p, 64));
    for (int i = 0; i < 64; i++)
        ASSERT_EQ(bytes[i], 0);
    EXPECT_FALSE(rzna_mem_zero(nullptr, 4));
    EXPECT_TRUE(rzna_mem_free(&p));
}

TEST(MemoryHelpers, ScratchCarverHandsOutAlignedDisjointArraysInCountedOrder) {
    // Odd sizes of every width: each array starts on its own 64-byte boundary after the last.
    struct Take {
        int kind; // 0: int8, 1: int32, 2: int64
        int64_t count;
    } takes[] = {{0, 1}, {1, 17}, {2, 3}, {0, 65}, {1, 0}, {2, 1024}, {1, 2048 + 64 + 16}};
    // run asks for the same arrays in the same order from either carver. A carver without a block
    // only counts and hands out null, while the second one carves the counted block. Both passes
    // must therefore make identical takes.
    auto run = [&](rznaScratchCarver& c, std::vector<unsigned char*>* at) {
        for (const Take& t : takes) {
            unsigned char* p = t.kind == 0   ? reinterpret_cast<unsigned char*>(c.take<int8_t>(t.count))
                               : t.kind == 1 ? reinterpret_cast<unsigned char*>(c.take<int32_t>(t.count))
                                             : reinterpret_cast<unsigned char*>(c.take<int64_t>(t.count));
            at->push_back(p);
        }
    };
    rznaScratchCarver count;
    std::vector<unsigned char*> none;
    run(count, &none);
    for (unsigned char* p : none)
        EXPECT_EQ(p, nullptr) << "counting hands out nothing";
    // The block is sized from the counting pass; carve.size() equal to count.size() shows the two
    // passes agree.
    unsigned char* block = rzna_new_block(count.size());
    ASSERT_NE(block, nullptr);
    rznaScratchCarver carve(block);
    std::vector<unsigned char*> at;
    run(carve, &at);
    EXPECT_EQ(carve.size(), count.size());
    const size_t widths[] = {1, 4, 8};
    for (size_t i = 0; i < at.size(); i++) {
        EXPECT_EQ(reinterpret_cast<uintptr_t>(at[i]) % 64, 0u) << i;
        // A take of 0 still gets room for one element, so it is checked as 1. Each array must end
        // before the next one starts, or before the end of the block.
        const size_t bytes =
            static_cast<size_t>(std::max<int64_t>(takes[i].count, 1)) * widths[takes[i].kind];
        const unsigned char* end = i + 1 < at.size() ? at[i + 1] : block + carve.size();
        EXPECT_GE(end, at[i] + bytes) << i;
        // Every byte is writable without touching the next array.
        std::memset(at[i], static_cast<int>(i + 1), bytes);
    }
    // Each first byte is read back only after all the writes, so a later memset reaching into an
    // earlier array would show here.
    for (size_t i = 0; i < at.size(); i++)
        EXPECT_EQ(at[i][0], static_cast<unsigned char>(i + 1)) << i;
    rzna_delete_block(block);
    // rzna_delete_block nulls the caller's variable, so the second call gets null.
    EXPECT_EQ(block, nullptr);
    rzna_delete_block(block); // null again: nothing to free
}

// rzna_f2i truncates toward zero, so 1.9 gives 1 and -1.9 gives -1. Anything beyond the int32
// range, infinities included, is clamped to INT32_MAX or INT32_MIN, and NaN gives 0.
TEST(Numeric, FloatToIntTruncatesSaturatesAndZeroesNaN) {
    struct Row {
        double in;
        int32_t out;
    } rows[] = {
        {0.0, 0},
        {1.9, 1},
        {-1.9, -1},
        {2147483646.7, 2147483646},
        {2147483648.0, INT32_MAX},
        {1e300, INT32_MAX},
        {-2147483649.0, INT32_MIN},
        {-1e300, INT32_MIN},
        {std::numeric_limits<double>::infinity(), INT32_MAX},
        {-std::numeric_limits<double>::infinity(), INT32_MIN},
        {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(rzna_f2i(r.in), r.out) << r.in;
        // The float overload must agree with first widening the same float to double.
        EXPECT_EQ(rzna_f2i(static_cast<float>(r.in)),
                  rzna_f2i(static_cast<double>(static_cast<float>(r.in))));
    }
    EXPECT_EQ(rzna_sat32(INT64_MAX), INT32_MAX);
    EXPECT_EQ(rzna_sat32(-5000000000LL), INT32_MIN);
    EXPECT_EQ(rzna_sat32(-5), -5);
    EXPECT_EQ(rzna_sat16(40000), 32767);
    EXPECT_EQ(rzna_sat16(-40000), -32768);
    EXPECT_EQ(rzna_f2i64(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(rzna_f2i64(1e30), INT64_MAX);
}

TEST(Numeric, FloatBitsRoundTripWithoutADouble) {
    // A signalling NaN pattern survives only if it never passes through a double.
    const uint32_t patterns[] = {0x3F800000u, 0x7F800001u, 0xFFC00000u, 0x00000001u, 0x80000000u};
    for (uint32_t u : patterns)
        EXPECT_EQ(rzna_float_bits(rzna_bits_float(u)), u) << std::hex << u;
}

// A negative count, or one whose byte size cannot be represented, gives null. Zero gives a real,
// freeable pointer, and rzna_delete_array nulls the caller's variable.
TEST(Numeric, ArrayAllocationRefusesImpossibleCounts) {
    EXPECT_EQ(rzna_new_array<int>(-1), nullptr);
    EXPECT_EQ(rzna_new_array<int64_t>(INT64_MAX), nullptr);
    int* z = rzna_new_array<int>(0);
    EXPECT_NE(z, nullptr);
    rzna_delete_array(z);
    EXPECT_EQ(z, nullptr);
}

} // namespace
