// The interface core: where the layout pass puts the areas, the order a full frame draws in,
// and the frame's lock, pending offset, palette check and release.
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "composer/ui/name_glyphs.h"
#include "composer/ui/projector.h"
#include "composer/ui/tab.h"
#include "composer/ui/value_track.h"
#include "engine/text.h"
#include "framework/ui/sheet_cells.h"
#include "screen_fixture.h"

namespace rztest {
namespace {

// One layout expectation: the client size, the tab mode, whether the value track is asked for, and
// the rectangles (left, top, right, bottom) expected of the ruler, roll, key column and plate. In
// every row the ruler spans 144..w-16 by 48..h-16, and the plate ends at w - 472, e.g. 168 for a
// 640-wide client.
struct LayoutCase {
    int width, height, mode;
    bool track;
    qoFRect time, roll, keys, plate;
};

// The roll and the key column share one vertical span. In mode 2 it reaches h - 16, or 128 dots
// less with the track (640x480: 464, or 336). In modes 0 and 1 it collapses to zero height at 120,
// with or without the track.
TEST_F(ScreenTest, LayoutPlacesEveryAreaFromTheClientRectangle) {
    const LayoutCase cases[] = {
        {472, 296, 2, false, {144, 48, 456, 280}, {144, 120, 456, 280}, {0, 120, 144, 280}, {0, 0, 0, 48}},
        {472, 296, 2, true, {144, 48, 456, 280}, {144, 120, 456, 152}, {0, 120, 144, 152}, {0, 0, 0, 48}},
        {472, 296, 1, true, {144, 48, 456, 280}, {144, 120, 456, 120}, {0, 120, 144, 120}, {0, 0, 0, 48}},
        {640, 480, 2, false, {144, 48, 624, 464}, {144, 120, 624, 464}, {0, 120, 144, 464}, {0, 0, 168, 48}},
        {640, 480, 2, true, {144, 48, 624, 464}, {144, 120, 624, 336}, {0, 120, 144, 336}, {0, 0, 168, 48}},
        {640, 480, 1, false, {144, 48, 624, 464}, {144, 120, 624, 120}, {0, 120, 144, 120}, {0, 0, 168, 48}},
        {640, 480, 0, true, {144, 48, 624, 464}, {144, 120, 624, 120}, {0, 120, 144, 120}, {0, 0, 168, 48}},
        {1280,
         800,
         2,
         false,
         {144, 48, 1264, 784},
         {144, 120, 1264, 784},
         {0, 120, 144, 784},
         {0, 0, 808, 48}},
        {1280,
         800,
         2,
         true,
         {144, 48, 1264, 784},
         {144, 120, 1264, 656},
         {0, 120, 144, 656},
         {0, 0, 808, 48}},
        {1280,
         800,
         1,
         true,
         {144, 48, 1264, 784},
         {144, 120, 1264, 120},
         {0, 120, 144, 120},
         {0, 0, 808, 48}},
        {1280,
         800,
         0,
         false,
         {144, 48, 1264, 784},
         {144, 120, 1264, 120},
         {0, 120, 144, 120},
         {0, 0, 808, 48}},
    };
    // The target stays 640x480 throughout; each case is laid out by if_Interface_SetRects alone,
    // so the expected rectangles follow the case's size, not the target's.
    open(640, 480);
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.width << "x" << c.height << " mode " << c.mode << " track " << c.track);
        if_Tab_SetMode(c.mode);
        if_KindSelect_ShowTrack(c.track);
        if_Interface_SetRects(0, 0, static_cast<float>(c.width), static_cast<float>(c.height));
        EXPECT_TRUE(same(if_Ruler_GetRect(), c.time));
        EXPECT_TRUE(same(if_Roll_GetRect(), c.roll));
        EXPECT_TRUE(same(if_Keys_GetRect(), c.keys));
        EXPECT_TRUE(same(if_Plate_GetRect(), c.plate));
        // The bars lie outside their areas: below the time area, right of the roll.
        const float w = static_cast<float>(c.width), h = static_cast<float>(c.height);
        // The time bar's arrows are 16-dot squares on the bottom strip: the back arrow starts at
        // the ruler's left edge, and the forward arrow stops 16 dots short of the right edge,
        // which is the keyboard bar's column.
        EXPECT_TRUE(same(scrl_time.get_back_rect(), {144, h - 16, 160, h}));
        EXPECT_TRUE(same(scrl_time.get_forward_rect(), {w - 32, h - 16, w - 16, h}));
        // The keyboard bar's back arrow sits in that right column, starting level with the roll's
        // top at 120.
        EXPECT_TRUE(same(scrl_keyboard.get_back_rect(), {w - 16, 120, w, 136}));
    }
}

// At 200 dots wide the frame turns the requested track off, and a later wider frame leaves it off,
// so the track has to be asked for again.
TEST_F(ScreenTest, ANarrowClientHidesTheValueTrackAndWideningDoesNotShowItAgain) {
    open(200, 480);
    if_KindSelect_ShowTrack(true);
    frame();
    EXPECT_FALSE(if_KindSelect_IsTrackShown());
    // Widening is done on the target; the next frame runs with it at 640 dots.
    rzpOffscreenTarget_resize(target_.get(), 640, 480);
    frame();
    EXPECT_FALSE(if_KindSelect_IsTrackShown());
}

// The first call of the log that matches, -1 for none.
template <typename P> int first_of(const std::vector<DrawCall>& calls, P p) {
    for (size_t i = 0; i < calls.size(); ++i)
        if (p(calls[i])) return static_cast<int>(i);
    return -1;
}
// The last call of the log that matches, -1 for none. Set against first_of, it shows that one
// phase ends before the next begins.
template <typename P> int last_of(const std::vector<DrawCall>& calls, P p) {
    int at = -1;
    for (size_t i = 0; i < calls.size(); ++i)
        if (p(calls[i])) at = static_cast<int>(i);
    return at;
}

// Two ON events give notes of both the current unit and another, so every step below, including
// both note colours, appears in one frame of a 640x480 mode-2 view.
TEST_F(ScreenTest, AFullFrameDrawsInTheFixedOrder) {
    empty_song(3, 8);
    events().add_event(0, 0, rznaEVENTKIND_ON, 960);
    events().add_event(0, 1, rznaEVENTKIND_ON, 960);
    open(640, 480);
    frame();
    const auto& calls = log_.calls;
    // fill_of finds a solid fill by the palette entry its colour comes from. put_of finds a copy
    // from a surface's source cell, so one kind of piece is told from the others by where it is
    // taken from.
    auto fill_of = [](int entry) {
        return [entry](const DrawCall& c) { return c.kind == 'f' && entry_of(c.argb) == entry; };
    };
    auto put_of = [](int surface, qoFRect cell) {
        return [surface, cell](const DrawCall& c) {
            return c.kind == 'p' && c.surface == surface && same(c.rect, cell);
        };
    };
    // The source cell of the key column's octave picture on surface 3, 144 by 192 dots.
    const qoFRect key_octave{0, 0, 144, 192};
    // Each step of the order, by a call only it makes.
    const int steps[] = {
        first_of(calls, fill_of(102)),                      // ruler background
        first_of(calls, fill_of(99)),                       // measure lines
        first_of(calls, put_of(52, qoCell_scroll_h_track)), // scrl_time
        first_of(calls, fill_of(96)),                       // roll stripes
        first_of(calls, put_of(52, qoCell_scroll_v_track)), // scrl_keyboard
        first_of(calls, fill_of(119)),                      // another unit's notes
        first_of(calls, fill_of(17)),                       // the current unit's notes
        first_of(calls, put_of(3, key_octave)),             // key column
        first_of(calls, put_of(3, {368, 160, 512, 168})),   // strip under the unit row
        first_of(calls, put_of(3, {368, 288, 384, 296})),   // its corner
        first_of(calls, put_of(3, {240, 144, 368, 192})),   // header plate
        first_of(calls, put_of(52, {144, 88, 160, 136})),   // corner by the time bar
        first_of(calls, put_of(52, {200, 400, 216, 416})),  // bottom corner
        first_of(calls, put_of(22, qoCell_fps_label)),      // frame rate
    };
    // Each step must be present and start strictly after the one before it. ASSERT stops at the
    // first absent step, since a -1 would make the order check meaningless. Only first occurrences
    // are compared here.
    for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
        SCOPED_TRACE(testing::Message() << "step " << i);
        ASSERT_GE(steps[i], 0);
        if (i) {
            EXPECT_LT(steps[i - 1], steps[i]);
        }
    }
    // The ruler and the bars are done before the roll begins; the notes before the keys.
    EXPECT_LT(last_of(calls, fill_of(99)), first_of(calls, fill_of(96)));
    EXPECT_LT(last_of(calls, fill_of(17)), first_of(calls, put_of(3, key_octave)));
    // The corner pieces at their places; the track corner only with the track.
    EXPECT_EQ(calls[static_cast<size_t>(steps[11])].x, 624);
    EXPECT_EQ(calls[static_cast<size_t>(steps[11])].y, 48);
    // The bottom corner lies on the bottom strip, at h - 16 = 464.
    EXPECT_EQ(calls[static_cast<size_t>(steps[12])].y, 464);
    // Without the track, no copy from the track corner's cell happens at all.
    EXPECT_LT(first_of(calls, put_of(52, {200, 272, 216, 400})), 0);
    EXPECT_EQ(calls[static_cast<size_t>(steps[13])].x, 596);
    // With the track shown, the next frame draws its corner at y 336, the roll's bottom with the
    // track in the 640x480 layout above.
    if_KindSelect_ShowTrack(true);
    frame();
    const int track_corner = first_of(log_.calls, put_of(52, {200, 272, 216, 400}));
    ASSERT_GE(track_corner, 0);
    EXPECT_EQ(log_.calls[static_cast<size_t>(track_corner)].y, 336);
}

// The label's cell count follows the name it was last rendered from: 16 for the default name, 2
// for "AB". Changing the name alone leaves the rendered label as it was; only a frame after a
// device loss renders it again.
TEST_F(ScreenTest, ALostDeviceRendersTheNameLabelAgainBeforeTheFrameDraws) {
    empty_song(1, 4);
    open(640, 480);
    ASSERT_TRUE(if_NameLabel_CreateSurface(draw_.get(), u"MS Gothic", 0xFFFFFFFFu, nullptr));
    if_NameLabel_Redraw(nullptr);
    // The surface pointer is kept across the frames, so the later counts are read from the same
    // surface object.
    const qowDxDrawSurface* label = draw_->get_surface(if_NameLabel_surface);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->cell_count, 16) << "-REZONA KALIDOR-";
    ASSERT_TRUE(service_->text->set_name("AB", 2));
    frame();
    EXPECT_EQ(label->cell_count, 16) << "a frame alone renders nothing again";
    draw_->mark_device_lost();
    frame();
    EXPECT_EQ(label->cell_count, 2);
}

TEST_F(ScreenTest, EachModeDrawsOnlyItsAreas) {
    empty_song(2, 4);
    events().add_event(0, 0, rznaEVENTKIND_ON, 960);
    // The note's unit is the current one, whatever an earlier test left current.
    Unit_Select(0, false);
    open(640, 480);
    struct Case {
        int mode;
        bool ruler, roll;
    };
    // Mode 0 draws neither the ruler nor the roll, mode 1 draws the ruler only, and mode 2 draws
    // both.
    for (const Case c : {Case{0, false, false}, Case{1, true, false}, Case{2, true, true}}) {
        SCOPED_TRACE(c.mode);
        if_Tab_SetMode(c.mode);
        frame();
        // The voice field has the ruler's background colour too: the ruler is told by its area.
        bool ruler = false;
        // A fill of entry 102 counts as the ruler only when its rectangle is exactly the ruler's
        // area.
        for (const DrawCall& f : fills_of({102}))
            ruler = ruler || same(f.rect, if_Ruler_GetRect());
        EXPECT_EQ(ruler, c.ruler);
        // Roll stripes use entries 96 and 97 and the current unit's notes use entry 17; all of
        // them appear only with the roll.
        EXPECT_EQ(!fills_of({96, 97}).empty(), c.roll);
        EXPECT_EQ(!fills_of({17}).empty(), c.roll);
    }
}

// frame(false) draws only when the interface sees a change under the cursor, while frame(true)
// always draws. The frame counter counts drawn frames, and a skipped frame leaves the draw log
// empty.
TEST_F(ScreenTest, AFrameDrawsOnlyWhenSomethingChangedOrIsAsked) {
    empty_song(1, 4);
    open(640, 480);
    const int before = if_Interface_FrameCount();
    input_cursor_record(10, 10); // over the tabs: nothing there changes
    frame(false);
    EXPECT_EQ(if_Interface_FrameCount(), before);
    EXPECT_TRUE(log_.calls.empty());
    input_cursor_record(300, 200); // over the time area: the hovered beat follows
    frame(false);
    EXPECT_EQ(if_Interface_FrameCount(), before + 1);
    frame(true);
    EXPECT_EQ(if_Interface_FrameCount(), before + 2);
}

TEST_F(ScreenTest, AFrameWhileAnotherThreadHoldsTheLockIsSkippedANestedOneRuns) {
    empty_song(1, 4);
    open(640, 480);
    // stage is the handshake: it becomes 1 once the other thread holds the lock, and 2 once the
    // main thread has tried its frame, after which the other thread unlocks.
    std::atomic<int> stage{0};
    std::thread other([&] {
        ASSERT_TRUE(if_Interface_TryLock());
        stage = 1;
        while (stage.load() != 2)
            std::this_thread::yield();
        if_Interface_Unlock();
    });
    while (stage.load() != 1)
        std::this_thread::yield();
    // A frame while another thread holds the lock is skipped rather than waited for: frame returns
    // and the counter does not move.
    const int before = if_Interface_FrameCount();
    frame(true);
    EXPECT_EQ(if_Interface_FrameCount(), before);
    stage = 2;
    other.join();

    // The main thread inside a frame (a modal dialog's paint) runs the nested one.
    ASSERT_TRUE(if_Interface_TryLock());
    // The same thread already holds the lock here, yet the frame runs and is counted, so the lock
    // lets its own holder through.
    frame(true);
    EXPECT_EQ(if_Interface_FrameCount(), before + 1);
    if_Interface_Unlock();
}

// A post from another thread only stores the offset. The bar changes on the next frame, and only
// once: a later frame keeps an offset set directly after it.
TEST_F(ScreenTest, APendingTimeOffsetIsAppliedOnceByTheNextFrame) {
    empty_song(1, 40);
    open(640, 480);
    frame();                                                      // the time bar learns the song's length
    std::thread stream([] { if_Interface_PostTimeOffset(960); }); // as the play position does
    stream.join();
    EXPECT_EQ(scrl_time.get_offset(), 0); // no other thread touches the bar
    frame(false);
    EXPECT_EQ(scrl_time.get_offset(), 960);
    // Set after the pending offset was applied; if that offset were still pending, the next frame
    // would put the bar back at 960.
    scrl_time.set_offset(192);
    frame(false);
    EXPECT_EQ(scrl_time.get_offset(), 192);
}

// Resetting puts the time and unit bars at 0 and the keyboard bar at 632 less half the roll's
// height. At 640x480 the roll spans 120..464, 344 dots, so the offset is 632 - 172 = 460.
TEST_F(ScreenTest, ResettingTheViewsScrollsBackAndCentresTheRoll) {
    empty_song(50, 40);
    open(640, 480);
    frame();
    scrl_time.set_offset(500);
    scrl_keyboard.set_offset(900);
    scrl_unit.set_offset(100);
    if_Interface_ResetScrolls();
    EXPECT_EQ(scrl_time.get_offset(), 0);
    EXPECT_EQ(scrl_unit.get_offset(), 0);
    EXPECT_EQ(scrl_keyboard.get_offset(), 632 - 344 / 2);
}

TEST_F(ScreenTest, APaletteWithoutEntry127FailsInitialisation) {
    // The drawer is built by hand and set as the composer's drawer; the interface itself is
    // initialised only in the loop, once per palette.
    target_.reset(rzpOffscreenTarget_create(640, 480));
    draw_ = std::make_unique<qowDxDraw>(nullptr);
    ASSERT_TRUE(draw_->init(target_.get()));
    g_composer.draw = draw_.get();
    struct Case {
        int entries;
        bool ok;
    };
    // A palette of 127 or 100 entries fails and leaves the interface uninitialised; 128 entries,
    // which reach entry 127, succeed.
    for (const Case c : {Case{127, false}, Case{100, false}, Case{128, true}}) {
        SCOPED_TRACE(c.entries);
        qoPalette p;
        fill_palette(&p, c.entries);
        EXPECT_EQ(if_Interface_Initialize(nullptr, &p, nullptr), c.ok);
        EXPECT_EQ(if_Interface_IsInitialized(), c.ok);
        // Released after every case, so each Initialize starts from an uninitialised interface.
        if_Interface_Release();
    }
    // No palette at all fails as well.
    EXPECT_FALSE(if_Interface_Initialize(nullptr, nullptr, nullptr));
}

// framing holds the lock as a running frame would, and releasing calls if_Interface_Release and
// sets released when it returns. Release must not return while the lock is held. Afterwards the
// interface is uninitialised, and a forced frame is not counted and draws nothing.
TEST_F(ScreenTest, ReleaseWaitsForARunningFrameAndLaterFramesDoNothing) {
    empty_song(1, 4);
    open(640, 480);
    std::atomic<int> stage{0};
    std::atomic<bool> released{false};
    std::thread framing([&] {
        ASSERT_TRUE(if_Interface_TryLock()); // a frame running on another thread
        stage = 1;
        while (stage.load() != 2)
            std::this_thread::yield();
        // Checked just before unlocking: Release is still waiting at this point.
        EXPECT_FALSE(released.load());
        if_Interface_Unlock();
    });
    while (stage.load() != 1)
        std::this_thread::yield();
    std::thread releasing([&] {
        if_Interface_Release();
        released = true;
    });
    // Release has had time to return if it did not wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(released.load());
    stage = 2;
    framing.join();
    releasing.join();
    EXPECT_TRUE(released.load());
    EXPECT_FALSE(if_Interface_IsInitialized());
    const int before = if_Interface_FrameCount();
    frame(true);
    EXPECT_EQ(if_Interface_FrameCount(), before);
    EXPECT_TRUE(log_.calls.empty());
}

} // namespace
} // namespace rztest
