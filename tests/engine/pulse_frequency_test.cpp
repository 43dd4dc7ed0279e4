/*
 * Tests the pitch table: 3072 float ratios 2^((i - 1536) / 192), that is 192 entries per octave
 * over 16 octaves, with entry 1536 equal to 1.0. Absolute keys drop their low four bits to find
 * the entry and clamp at both ends. get_relative keys count from that centre and truncate toward
 * zero. find_root gives a truncated 2^(1/n), and the tests check that the table matches both a
 * double-precision power and repeated multiplication by that root.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/pulse_frequency.h"
#include "memstream.h"

namespace {

class KeyTable : public ::testing::Test {
  protected:
    // init must succeed before any lookup; an uninitialised table answers null.
    void SetUp() override { ASSERT_TRUE(freq.init()); }
    rznaPulse_Frequency freq{RZ_MEM_CALLBACKS};
};

TEST_F(KeyTable, NamedEntries) {
    struct Row {
        int key;
        float ratio;
    } rows[] = {
        {0x6000, 1.0f}, {0x6C00, 2.0f}, {0x5400, 0.5f}, {0x600F, 1.0f}, {0x7800, 4.0f}, {0x0000, 0.00390625f},
    };
    for (const auto& r : rows)
        EXPECT_EQ(freq.get(r.key), r.ratio) << std::hex << r.key;
}

TEST_F(KeyTable, LimitsClampToTheEnds) {
    int count = 0;
    const float* t = freq.get_table(&count);
    ASSERT_EQ(count, 3072);
    EXPECT_EQ(freq.get(0xC000), t[3071]);
    EXPECT_EQ(freq.get(0x7FFFFFFF), t[3071]);
    EXPECT_EQ(freq.get(-1), t[0]);
    EXPECT_EQ(freq.get(INT32_MIN), t[0]);
    EXPECT_EQ(t[0], 0.00390625f);
    EXPECT_LT(t[3071], 256.0f);
}

TEST_F(KeyTable, RelativeKeysTruncateTowardZero) {
    int count = 0;
    const float* t = freq.get_table(&count);
    EXPECT_EQ(freq.get_relative(0), 1.0f);
    EXPECT_EQ(freq.get_relative(0x100), t[1536 + 16]);
    EXPECT_EQ(freq.get_relative(-0x6000), t[0]);
    // -0x6001 / 16 is -1536.06, and truncation toward zero gives -1536, entry 0.
    EXPECT_EQ(freq.get_relative(-0x6001), t[0]) << "-16/256 truncates to 0, not -1";
    EXPECT_EQ(freq.get_relative(-0x6011), t[0]);
    // 15 / 16 truncates to 0; 16 is the first key that reaches the next entry.
    EXPECT_EQ(freq.get_relative(15), t[1536]);
    EXPECT_EQ(freq.get_relative(16), t[1537]);
    EXPECT_EQ(freq.get_relative(INT32_MAX), t[3071]);
    EXPECT_EQ(freq.get_relative(INT32_MIN), t[0]);
}

TEST_F(KeyTable, WholeTableEqualsTheDoublePrecisionPower) {
    int count = 0;
    const float* t = freq.get_table(&count);
    int differing_from_single = 0;
    for (int i = 0; i < count; i++) {
        // The expected value is computed in double and rounded once to float.
        float expect = static_cast<float>(std::pow(2.0, (i - 1536) / 192.0));
        ASSERT_EQ(t[i], expect) << "entry " << i;
        if (std::pow(2.0f, static_cast<float>(i - 1536) / 192.0f) != expect) differing_from_single++;
    }
    // Documents why the single-precision power function must not be used.
    EXPECT_GT(differing_from_single, 0);
}

TEST_F(KeyTable, CompiledTableEqualsTheMultiplicationsMadeAtRunTime) {
    // The table is made by the compiler; the same loop run here, on a root the compiler cannot
    // see, must give every entry bit for bit.
    volatile int n = 192;
    const double root = rznaPulse_Frequency::find_root(n);
    int count = 0;
    const float* t = freq.get_table(&count);
    ASSERT_EQ(count, 3072);
    for (int i = 0; i < count; i++) {
        // 2^(octave - 8) is exact, then root is multiplied in once for each step within the
        // octave.
        double v = std::ldexp(1.0, i / 192 - 8);
        for (int j = 0; j < i % 192; j++)
            v *= root;
        ASSERT_EQ(t[i], static_cast<float>(v)) << "entry " << i;
    }
}

TEST(KeyRoot, DigitSearchGivesTheRootTruncated) {
    double r = rznaPulse_Frequency::find_root(192);
    EXPECT_NEAR(r, std::pow(2.0, 1.0 / 192.0), 2e-16);
    // Truncated rather than rounded, so the root never exceeds the true value.
    EXPECT_LE(r, std::pow(2.0, 1.0 / 192.0));
    double two = rznaPulse_Frequency::find_root(1);
    // The root for n = 1 is 2 truncated, so it stays just below 2.
    EXPECT_LT(two, 2.0);
    EXPECT_GT(two, 1.99999999999999);
}

TEST(KeyTableUninitialised, AnswersNoTable) {
    rznaPulse_Frequency f{RZ_MEM_CALLBACKS};
    int count = -1;
    EXPECT_EQ(f.get_table(&count), nullptr);
    EXPECT_EQ(count, 0);
}

} // namespace
