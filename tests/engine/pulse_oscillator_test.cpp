/*
 * Checks rznaPulse_Oscillator's two readouts after ready(points, count, volume, sample_num, reso).
 * get_coordinate maps a sample index onto a polyline of (x, level) points spread over reso units,
 * and closes the cycle back to the first point's level. get_overtone treats each point as a
 * harmonic number and a level, and sums sines. A level of 128 at volume 128 reads 1.0, and volume
 * scales linearly, so volume 64 halves it. Each test builds a fresh oscillator or calls ready
 * again on the same one, and most expectations are compared exactly.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

#include "engine/pulse_oscillator.h"
#include "memstream.h"

namespace {

// One get_coordinate probe: the polyline, the ready arguments, the index to read and the exact
// expected value, with what labelling any failure.
struct CoordinateCase {
    const char* what;
    std::vector<rznaPoint> points;
    int volume, sample_num, reso, index;
    double expect;
};

// Values chosen so that every expectation is exact in double.
const CoordinateCase k_coordinates[] = {
    {"rising segment", {{0, 0}, {100, 128}}, 128, 400, 200, 100, 0.5},
    {"closing segment back to the first level", {{0, 0}, {100, 128}}, 128, 400, 200, 300, 0.5},
    {"index on a point gives its level", {{0, 0}, {100, 128}}, 128, 400, 200, 200, 1.0},
    {"index 0 on the first point", {{0, 0}, {100, 128}}, 128, 400, 200, 0, 0.0},
    {"before the first point holds its level", {{50, 64}, {150, -64}}, 128, 200, 200, 10, 0.5},
    {"between two interior points", {{50, 64}, {150, -64}}, 128, 200, 200, 100, 0.0},
    {"closing from the last point towards the first", {{50, 64}, {150, -64}}, 128, 200, 200, 175, 0.0},
    {"volume scales", {{0, 0}, {100, 128}}, 64, 400, 200, 100, 0.25},
    {"a is truncated toward zero", {{0, 0}, {100, 128}}, 128, 3, 200, 1, 66.0 * 128.0 / 100.0 / 128.0},
    {"one point is a flat wave", {{10, -128}}, 128, 100, 100, 50, -1.0},
    // Zero-width closing segments: a last point at reso, or an index at or past the cycle.
    {"last point at reso, index past it", {{0, 0}, {100, 128}}, 128, 100, 100, 150, 1.0},
    {"index at the end of the cycle on the last point", {{0, 0}, {100, 128}}, 128, 100, 100, 100, 1.0},
    {"index far past the cycle", {{0, 0}, {120, 128}}, 128, 100, 120, 150, 1.0},
    // index x reso does not fit in 32 bits.
    {"widest resolution, on a point", {{0, 0}, {1073741823, 128}}, 128, 400, INT_MAX, 200, 1.0},
    {"widest resolution, closing segment", {{0, 0}, {1073741823, 128}}, 128, 400, INT_MAX, 300, 0.5},
    {"widest resolution, last index", {{0, 0}, {INT_MAX, 128}}, 128, 400, INT_MAX, 400, 1.0},
};

// Trace of the first rows: index 100 with sample_num 400 and reso 200 scales to x = 100 x 200 /
// 400 = 50. That is halfway up the rising segment, so the level is 64 and 64 / 128 = 0.5. Index
// 300 gives x = 150, halfway along the closing segment from (100,128) back to level 0 at x = 200.
// The widest-resolution rows pass only if index x reso is formed without 32-bit overflow.
TEST(OscillatorCoordinate, FollowsThePolylineAndClosesTheCycle) {
    for (const auto& c : k_coordinates) {
        // A new oscillator per row, so nothing set by an earlier ready call can carry into the
        // next case.
        rznaPulse_Oscillator osc(RZ_MEM_CALLBACKS);
        osc.ready(c.points.data(), static_cast<int>(c.points.size()), c.volume, c.sample_num, c.reso);
        EXPECT_EQ(osc.get_coordinate(c.index), c.expect) << c.what;
    }
}

// sample_num equals reso here, so an index is an x directly. At 440 the point lies on the segment
// from (330,-128) to (441,0), at -128 + 110 x 128 / 111 = -128 / 111. That reads as -1 / 111,
// which is not exact in double and so gets a tolerance.
TEST(OscillatorCoordinate, TriangleThroughFourPoints) {
    const rznaPoint pts[] = {{0, 0}, {110, 128}, {330, -128}, {441, 0}};
    rznaPulse_Oscillator osc(RZ_MEM_CALLBACKS);
    osc.ready(pts, 4, 128, 441, 441);
    EXPECT_EQ(osc.get_coordinate(0), 0.0);
    EXPECT_EQ(osc.get_coordinate(55), 0.5);
    EXPECT_EQ(osc.get_coordinate(110), 1.0);
    EXPECT_EQ(osc.get_coordinate(220), 0.0);
    EXPECT_EQ(osc.get_coordinate(330), -1.0);
    EXPECT_NEAR(osc.get_coordinate(440), -1.0 / 111.0, 1e-15);
}

struct NothingCase {
    const char* what;
    bool with_points;
    int point_num, sample_num;
};

// Each row disables drawing in one way: zero or negative point count, null points, or a cycle of
// zero or fewer samples. Both readouts must then give exactly 0.0 at every probed index. An
// oscillator that never had ready called must answer the same.
TEST(Oscillator, AnswersZeroWhenThereIsNothingToDraw) {
    const rznaPoint pts[] = {{1, 128}, {2, 64}};
    const NothingCase cases[] = {
        {"no points", true, 0, 441},          {"negative point count", true, -1, 441},
        {"null points", false, 2, 441},       {"cycle of 0 samples", true, 2, 0},
        {"cycle of -1 samples", true, 2, -1},
    };
    for (const auto& c : cases) {
        rznaPulse_Oscillator osc(RZ_MEM_CALLBACKS);
        osc.ready(c.with_points ? pts : nullptr, c.point_num, 128, c.sample_num, 441);
        for (int index : {0, 1, 110, 440}) {
            EXPECT_EQ(osc.get_coordinate(index), 0.0) << c.what << " at " << index;
            EXPECT_EQ(osc.get_overtone(index), 0.0) << c.what << " at " << index;
        }
    }
    rznaPulse_Oscillator fresh(RZ_MEM_CALLBACKS);
    EXPECT_EQ(fresh.get_coordinate(3), 0.0);
    EXPECT_EQ(fresh.get_overtone(3), 0.0);
}

// Harmonic 1 at level 128 and volume 128 is a plain sine over 441 samples, and index 0 must give
// exactly 0.0.
TEST(OscillatorOvertone, OneHarmonicAtFullLevelIsASine) {
    const rznaPoint one[] = {{1, 128}};
    rznaPulse_Oscillator osc(RZ_MEM_CALLBACKS);
    osc.ready(one, 1, 128, 441, 0);
    EXPECT_EQ(osc.get_overtone(0), 0.0);
    for (int i = 0; i < 441; i += 7)
        EXPECT_NEAR(osc.get_overtone(i), std::sin(2.0 * M_PI * i / 441.0), 1e-15) << i;
    // The fixed 2 pi and the order of the product decide the last bits.
    EXPECT_EQ(osc.get_overtone(110), std::sin(6.283185307179586 * 110.0 / 441.0));
}

// The second harmonic, also at level 128, contributes half its level. With 8 samples, index 1 sums
// sin(pi/4) + 0.5 x sin(pi/2) = sqrt(0.5) + 0.5. Index 3 sums sin(3 pi/4) + 0.5 x sin(3 pi/2) =
// sqrt(0.5) - 0.5.
TEST(OscillatorOvertone, HigherHarmonicsFallOffAsOneOverX) {
    // Eight samples a cycle: at index 2 the first harmonic is at its peak and the second at 0;
    // at index 1 both are non-zero.
    const rznaPoint two[] = {{1, 128}, {2, 128}};
    rznaPulse_Oscillator osc(RZ_MEM_CALLBACKS);
    osc.ready(two, 2, 128, 8, 0);
    EXPECT_NEAR(osc.get_overtone(2), 1.0, 1e-15);
    EXPECT_NEAR(osc.get_overtone(1), std::sqrt(0.5) + 0.5, 1e-15);
    EXPECT_NEAR(osc.get_overtone(3), std::sqrt(0.5) - 0.5, 1e-15);

    const rznaPoint levels[] = {{3, 64}};
    // Calling ready again on the same object replaces the earlier harmonics and volume.
    osc.ready(levels, 1, 64, 12, 0);
    // sin(3 x 2 pi x 1 / 12) = 1; level 64 / 3, volume 64.
    EXPECT_NEAR(osc.get_overtone(1), 1.0 * 64.0 / 3.0 / 128.0 * 64.0 / 128.0, 1e-15);
}

// Points whose harmonic number is 0 must contribute nothing, whatever their level. A level divided
// by 0 is infinite, and infinity times sin(0) is NaN in double. So the loop first asserts no NaN,
// then exact equality with the run that leaves those points out.
TEST(OscillatorOvertone, HarmonicZeroAddsNothing) {
    const rznaPoint with_zero[] = {{0, 128}, {1, 100}, {0, -7}, {3, 50}};
    const rznaPoint without[] = {{1, 100}, {3, 50}};
    rznaPulse_Oscillator a(RZ_MEM_CALLBACKS), b(RZ_MEM_CALLBACKS);
    a.ready(with_zero, 4, 128, 441, 0);
    b.ready(without, 2, 128, 441, 0);
    for (int i = 0; i < 441; i++) {
        const double v = a.get_overtone(i);
        ASSERT_FALSE(std::isnan(v)) << i;
        ASSERT_EQ(v, b.get_overtone(i)) << i;
    }
}

} // namespace
