// The panel set's frame pacing on a manual clock: frames at least 20 ms apart, and a frame that
// comes late starts the count anew after one short sleep instead of hurrying to catch up.
#include <gtest/gtest.h>

#include <vector>

#include "framework/base/clock.h"
#include "framework/ui/dxdraw.h"
#include "voice_editor/ui/panel_set.h"
#include "voice_fixtures.h"

namespace {

struct PacedSet {
    qoManualClock clock{0, 5000};
    rztest::DocBench bench;
    qowDxDraw draw{nullptr};
    rzuiPanelSet set;
    std::vector<uint32_t> sleeps;

    PacedSet() {
        qoClock_set(&clock);
        rzuiPanelSet_set_sleep(
            [](uint32_t ms, void* user) {
                auto* self = static_cast<PacedSet*>(user);
                self->sleeps.push_back(ms);
                self->clock.advance_ms(ms);
            },
            this);
        rzuiPanelEnv env;
        env.draw = &draw;
        env.document = &bench.doc;
        set.create(env);
    }
    ~PacedSet() {
        rzuiPanelSet_set_sleep(nullptr, nullptr);
        qoClock_set(nullptr);
    }
    // One frame; the milliseconds it slept.
    uint64_t frame() {
        sleeps.clear();
        const uint64_t before = clock.monotonic_ms();
        EXPECT_TRUE(set.frame({0, 0, 656, 464}, nullptr, false));
        return clock.monotonic_ms() - before;
    }
};

TEST(VoicePanelSet, FramesComeAtLeastTwentyMillisecondsApart) {
    PacedSet p;
    p.frame();
    const uint64_t start = p.clock.monotonic_ms();
    for (int i = 0; i < 5; i++) {
        const uint64_t slept = p.frame();
        EXPECT_EQ(slept, 20u) << "frame " << i;
        EXPECT_EQ(p.sleeps.size(), 20u) << "a millisecond at a time";
    }
    EXPECT_EQ(p.clock.monotonic_ms() - start, 100u);
    // Work between frames counts towards the twenty.
    p.clock.advance_ms(15);
    EXPECT_EQ(p.frame(), 5u);
}

TEST(VoicePanelSet, AFrameAfterAPauseSleepsOnceAndTheCountStartsAnew) {
    PacedSet p;
    p.frame();
    p.frame();
    p.clock.advance_ms(500);
    EXPECT_EQ(p.frame(), 1u);
    EXPECT_EQ(p.sleeps, std::vector<uint32_t>{1});
    // The mark jumped to the late frame's time: the next frame waits its full twenty.
    EXPECT_EQ(p.frame(), 20u);
    // Late, but less than 100 ms: the mark moves by exactly 20 and the next frames catch up.
    p.clock.advance_ms(60);
    EXPECT_EQ(p.frame(), 1u);
    EXPECT_EQ(p.frame(), 1u);
    EXPECT_EQ(p.frame(), 1u);
    EXPECT_EQ(p.frame(), 17u) << "back on the twenty-millisecond grid";
}

TEST(VoicePanelSet, RefusesWithoutADrawerOrADocumentAndFramesOnlyOnceMade) {
    rztest::DocBench bench;
    rzuiPanelSet set;
    EXPECT_FALSE(set.frame({0, 0, 10, 10}, nullptr, true));
    EXPECT_FALSE(set.redraw_maps());
    EXPECT_FALSE(set.stop_keys());
    rzuiPanelEnv env;
    EXPECT_FALSE(set.create(env));
    env.document = &bench.doc;
    EXPECT_FALSE(set.create(env)) << "no drawer";
    qowDxDraw draw{nullptr};
    env.draw = &draw;
    EXPECT_TRUE(set.create(env));
    EXPECT_FALSE(set.create(env)) << "twice";
    EXPECT_TRUE(set.redraw_maps());
    EXPECT_EQ(set.maps_asked(), 1);
}

} // namespace
