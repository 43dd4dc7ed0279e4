// The player panel and the play range: the status file (defaults, round trip, refused values, a
// failed save), the position clamp, hit boundaries, volume and switches, the play button and
// Space with their cancels, the preparation a start builds, the drawn cells per play state; the
// play range's marks; and the floating-panel manager. Follow scrolling and the song's end are
// in composer_stream_tests.
#include <cmath>
#include <cstring>

#include "engine/bytes_le.h"
#include "engine/numeric.h"
#include "framework/base/file2.h"
#include "framework/platform/os/files.h"
#include "panel_fixture.h"
#include "temp_folder_fixture.h"
#include "composer/ui/floating.h"
#include "composer/ui/mouse.h"
#include "composer/ui/player_panel.h"

namespace {

using rztest::Panel;

// Builds the 16-byte status record the panel reads and writes: x, y, flags and volume, each as
// 32-bit little-endian (floats as their bit patterns). Tests can then write exact files and
// compare saved bytes.
std::string status_bytes(float x, float y, uint32_t flags, float volume) {
    uint8_t b[16];
    put_le32(b, rzna_float_bits(x));
    put_le32(b + 4, rzna_float_bits(y));
    put_le32(b + 8, flags);
    put_le32(b + 12, rzna_float_bits(volume));
    return std::string(reinterpret_cast<const char*>(b), 16);
}

// ---- the status file --------------------------------------------------------------------------

class PanelFile : public rztest::TempFolderFixture {
  protected:
    std::filesystem::path file() const { return TempFolderFixture::file("player.status"); }
    void put_file(const std::string& bytes) { TempFolderFixture::put_file("player.status", bytes); }
    std::string get_file() const { return TempFolderFixture::get_file("player.status"); }
    // Empties the floating-panel slots before initializing again, so each load starts from an
    // empty manager. The 2000×2000 client is large enough that the clamp leaves a read position
    // unchanged.
    void load() {
        if_Floating_Release();
        ASSERT_TRUE(if_Player_Initialize(&folder_));
        const qoFRect client{0, 0, 2000, 2000};
        if_Player_SetRect(&client);
    }
};

// The short case is one byte under 16. Every case must fall back to position 496,384, flags 0x17
// and volume 1.
TEST_F(PanelFile, MissingShortAndUnreadableFilesGiveTheDefaultsAndUnitMuteOn) {
    const struct {
        const char* what;
        bool exists;
        std::string bytes;
    } cases[] = {
        {"missing", false, ""},
        {"short", true, status_bytes(10, 20, 0, 0.5f).substr(0, 15)},
        {"x not a number", true, status_bytes(NAN, 20, 0, 0.5f)},
        {"y infinite", true, status_bytes(10, INFINITY, 0, 0.5f)},
        {"volume not a number", true, status_bytes(10, 20, 0, NAN)},
        {"volume above 1", true, status_bytes(10, 20, 0, 1.5f)},
        {"volume below 0", true, status_bytes(10, 20, 0, -0.25f)},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(file());
        if (c.exists) put_file(c.bytes);
        load();
        float x = 0, y = 0;
        if_Player_GetPosition(&x, &y);
        EXPECT_EQ(x, 496.0f) << c.what;
        EXPECT_EQ(y, 384.0f) << c.what;
        // 0x17 includes bit 0x04, the unit-mute bit that the round trip below shows being added.
        EXPECT_EQ(if_Player_GetFlags(), 0x17u) << c.what;
        EXPECT_EQ(if_Player_GetVolume(), 1.0f) << c.what;
    }
}

TEST_F(PanelFile, TheSixteenBytesRoundTripAndUnitMuteIsTurnedOnWhateverWasRead) {
    put_file(status_bytes(100.5f, 200.25f, 0xA2u, 0.5f));
    load();
    float x = 0, y = 0;
    if_Player_GetPosition(&x, &y);
    EXPECT_EQ(x, 100.5f);
    EXPECT_EQ(y, 200.25f);
    // 0xA2 | 0x04 = 0xA6.
    EXPECT_EQ(if_Player_GetFlags(), 0xA6u); // unknown bits kept, unit mute added
    EXPECT_EQ(if_Player_GetVolume(), 0.5f);
    ASSERT_TRUE(if_Player_Save());
    // The save writes the flags as held, so the added unit-mute bit reaches the file.
    EXPECT_EQ(get_file(), status_bytes(100.5f, 200.25f, 0xA6u, 0.5f));
}

TEST_F(PanelFile, AFailedSaveKeepsTheOldFile) {
    const std::string old = status_bytes(30, 40, 0x13, 0.75f);
    put_file(old);
    load();
    if_Player_Move(300, 400);
    const rzpFault faults[] = {rzpFault::write, rzpFault::flush, rzpFault::sync, rzpFault::close,
                               rzpFault::rename};
    // Each fault is armed at one stage of the save in turn. The file must still hold the old bytes
    // after every failure.
    for (rzpFault f : faults) {
        rzp_fault_arm(f);
        EXPECT_FALSE(if_Player_Save()) << static_cast<int>(f);
        // The fault is cleared before the comparison, so the read and the next save run normally.
        rzp_fault_clear();
        EXPECT_EQ(get_file(), old) << static_cast<int>(f);
    }
    ASSERT_TRUE(if_Player_Save());
    // Only the first 8 bytes, x and y, are compared: the move to 300,400 must be what was saved.
    EXPECT_EQ(get_file().substr(0, 8), status_bytes(300, 400, 0, 0).substr(0, 8));
}

// ---- the panel on the screen --------------------------------------------------------------------

TEST_F(Panel, ThePositionIsClampedIntoTheClient) {
    // The panel is 160×72 with an 8-dot margin. In 800×600 the far limits are 800−160−8 = 632 and
    // 600−72−8 = 520. In 100×50 they are −68 and −30, so when the client is smaller than the panel
    // the far-edge limit wins over the 8-dot near margin.
    const struct {
        float width, height, x, y, want_x, want_y;
    } cases[] = {
        {800, 600, 0, 0, 8, 8},         {800, 600, 1000, 1000, 632, 520}, {800, 600, 632, 520, 632, 520},
        {800, 600, 300, 200, 300, 200}, {100, 50, 50, 50, -68, -30},
    };
    for (const auto& c : cases) {
        const qoFRect client{0, 0, c.width, c.height};
        if_Player_SetRect(&client);
        if_Player_Move(c.x, c.y);
        float x = 0, y = 0;
        if_Player_GetPosition(&x, &y);
        EXPECT_EQ(x, c.want_x) << c.width << "x" << c.height << " at " << c.x << "," << c.y;
        EXPECT_EQ(y, c.want_y) << c.width << "x" << c.height << " at " << c.x << "," << c.y;
        const qoFRect r = if_Player_GetRect();
        EXPECT_EQ(r.right - r.left, 160.0f);
        EXPECT_EQ(r.bottom - r.top, 72.0f);
    }
}

// In the fixture's layout the play button spans x [220, 252) and y [148, 164), and the slider
// spans x [180, 252) and y [130, 138), each half-open.
TEST_F(Panel, HitTestsIncludeTheirStartAndExcludeTheirEnd) {
    const struct {
        float x, y;
        bool play, volume;
    } cases[] = {
        {220, 148, true, false},  {251, 163, true, false},  {252, 150, false, false},
        {220, 164, false, false}, {219, 150, false, false}, {180, 130, false, true},
        {251, 137, false, true},  {252, 130, false, false}, {180, 138, false, false},
        {179, 130, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(if_Player_IsHitPlayButton(c.x, c.y), c.play) << c.x << "," << c.y;
        EXPECT_EQ(if_Player_IsHitVolume(c.x, c.y), c.volume) << c.x << "," << c.y;
    }
    // A hidden panel hits nothing and takes no option clicks.
    if_Player_Toggle();
    EXPECT_FALSE(if_Player_IsVisible());
    EXPECT_FALSE(if_Player_IsHitPlayButton(220, 148));
    EXPECT_FALSE(if_Player_ClickOption(120, 120));
}

// Volume is (x − 180) / 72 clamped to [0, 1]. For example, 216 gives 36/72 = 0.5. A NaN x gives 0.
TEST_F(Panel, TheSliderGivesZeroAtItsLeftEndAndOneFromSeventyTwoDotsOn) {
    const struct {
        float x, volume;
    } cases[] = {{180, 0.0f}, {150, 0.0f}, {216, 0.5f}, {252, 1.0f}, {400, 1.0f}, {NAN, 0.0f}};
    for (const auto& c : cases) {
        if_Player_SetVolumeByX(c.x);
        EXPECT_EQ(if_Player_GetVolume(), c.volume) << c.x;
    }
    // Dragging the slider.
    left_down(180, 132);
    EXPECT_EQ(if_Player_GetVolume(), 0.0f);
    // While dragging, only x counts: y = 300 is far below the slider, yet 240 gives 60/72.
    at(240, 300);
    EXPECT_EQ(if_Player_GetVolume(), 60.0f / 72.0f);
    left_up(240, 300);
    rznaRenderPreparation prep;
    if_Player_MakePreparation(&prep);
    EXPECT_EQ(prep.master_volume, 60.0f / 72.0f);
}

TEST_F(Panel, SwitchesFlipTheirBitsAndTheCloseBoxHides) {
    const struct {
        float x, y;
        uint32_t bit;
    } cases[] = {{116, 118, if_Player_flag_loop},
                 {131, 129, if_Player_flag_loop},
                 {116, 134, if_Player_flag_follow},
                 {116, 150, if_Player_flag_unit_mute},
                 {131, 161, if_Player_flag_unit_mute}};
    for (const auto& c : cases) {
        const uint32_t before = if_Player_GetFlags();
        left_click(c.x, c.y);
        // Each click toggles exactly its own bit; the two points per switch test its opposite
        // corners.
        EXPECT_EQ(if_Player_GetFlags(), before ^ c.bit) << c.x << "," << c.y;
    }
    // Between the switches nothing flips: the press moves the panel by nothing.
    const uint32_t before = if_Player_GetFlags();
    left_click(116, 131);
    EXPECT_EQ(if_Player_GetFlags(), before);
    rznaRenderPreparation prep;
    if_Player_MakePreparation(&prep);
    // The preparation carries loop as bit 1 and unit mute as bit 2. Follow does not appear in it.
    EXPECT_EQ(prep.flags, (flag(if_Player_flag_loop) ? 1u : 0u) | (flag(if_Player_flag_unit_mute) ? 2u : 0u));
    // The close box hides the panel, and the pointer over its old place no longer counts as the
    // player's area.
    left_click(250, 105);
    EXPECT_FALSE(if_Player_IsVisible());
    at(120, 120);
    EXPECT_NE(mouse().area, MOUSE_PLAYER);
}

// A press at 150,110 moved by (+100, +50) takes the panel from 100,100 to 200,150. The right
// button during the drag restores the start position and leaves the mouse idle.
TEST_F(Panel, APressOnTheBodyMovesThePanelAndBothButtonsPutItBack) {
    left_down(150, 110);
    at(250, 160);
    float x = 0, y = 0;
    if_Player_GetPosition(&x, &y);
    EXPECT_EQ(x, 200.0f);
    EXPECT_EQ(y, 150.0f);
    right_down(250, 160);
    if_Player_GetPosition(&x, &y);
    EXPECT_EQ(x, 100.0f);
    EXPECT_EQ(y, 100.0f);
    EXPECT_TRUE(mouse().idle());
}

// Flags 3 is loop plus the default unit mute, and 2 is unit mute alone. repeat_meas follows the
// start only when an end is set; an unset end leaves end_meas at 0.
TEST_F(Panel, PreparationsFollowThePlayRangeAndTheSwitches) {
    const struct {
        const char* what;
        int start, end;
        bool loop;
        rznaRenderPreparation want;
    } cases[] = {
        {"no range", -1, -1, true, {0, 0, 0.0f, 0, 0, 0.0f, 3, 1.0f}},
        {"start 4 end 8 loop", 4, 8, true, {4, 0, 0.0f, 8, 4, 0.0f, 3, 1.0f}},
        {"start only", 2, -1, false, {2, 0, 0.0f, 0, 0, 0.0f, 2, 1.0f}},
        {"end only", -1, 5, true, {0, 0, 0.0f, 5, 0, 0.0f, 3, 1.0f}},
    };
    for (const auto& c : cases) {
        if_PlayRange_Reset();
        if (c.start >= 0) if_PlayRange_SetStart(c.start, false);
        if (c.end >= 0) if_PlayRange_SetEnd(c.end, false);
        // Option clicks toggle loop, so it is clicked only when it differs from the case.
        if (flag(if_Player_flag_loop) != c.loop) if_Player_ClickOption(116, 118);
        rznaRenderPreparation p;
        if_Player_MakePreparation(&p);
        EXPECT_EQ(p.start_meas, c.want.start_meas) << c.what;
        EXPECT_EQ(p.start_sample, 0) << c.what;
        EXPECT_EQ(p.start_ratio, 0.0f) << c.what;
        EXPECT_EQ(p.end_meas, c.want.end_meas) << c.what;
        EXPECT_EQ(p.repeat_meas, c.want.repeat_meas) << c.what;
        EXPECT_EQ(p.fade_in_seconds, 0.0f) << c.what;
        EXPECT_EQ(p.flags, c.want.flags) << c.what;
        EXPECT_EQ(p.master_volume, c.want.master_volume) << c.what;
    }
}

TEST_F(Panel, PlayRangeMarksClampAndToggle) {
    // 8 measures. Each step: call, then the start and end as kept.
    const struct {
        const char* what;
        bool end;
        int measure;
        bool toggle;
        int start_after, end_after;
    } steps[] = {
        {"start", false, 2, true, 2, -1},
        {"start again toggles off", false, 2, true, -1, -1},
        {"start again without toggle", false, 2, false, 2, -1},
        {"start past the song", false, 20, true, 7, -1},
        {"end at the start moves the start", true, 7, true, 6, 7},
        {"end past the song", true, 30, true, 6, 8},
        {"end toggles off", true, 8, true, 6, -1},
        {"end at 0 becomes 1", true, 0, true, 0, 1},
        {"start at the end moves the end", false, 3, true, 3, 4},
        {"-1 clears the start", false, -1, false, -1, 4},
        {"-1 clears the end", true, -1, false, -1, -1},
    };
    // Each step's expected marks depend on the previous steps, so the range starts empty once and
    // is never reset in between.
    if_PlayRange_Reset();
    for (const auto& s : steps) {
        if (s.end)
            if_PlayRange_SetEnd(s.measure, s.toggle);
        else
            if_PlayRange_SetStart(s.measure, s.toggle);
        EXPECT_EQ(if_PlayRange_GetStartMark(), s.start_after) << s.what;
        EXPECT_EQ(if_PlayRange_GetEnd(), s.end_after) << s.what;
        // An unset start mark (−1) reads as measure 0 through GetStart.
        EXPECT_EQ(if_PlayRange_GetStart(), std::max(0, s.start_after)) << s.what;
    }
}

TEST_F(Panel, SpaceStartsOnItsReleaseAndStopsAndBothButtonsCancel) {
    start_stream();
    key(VK_SPACE, true);
    at(0, 0);
    EXPECT_EQ(if_Player_GetState(), PLAYER_START_PRESSED);
    EXPECT_FALSE(player_->is_playing());
    at(0, 0);
    EXPECT_FALSE(player_->is_playing());
    key(VK_SPACE, false);
    // Nothing plays until the Space release, however many updates pass while it is held.
    at(0, 0);
    EXPECT_EQ(if_Player_GetState(), PLAYER_PLAYING);
    EXPECT_TRUE(player_->is_playing());

    key(VK_SPACE, true);
    at(0, 0);
    EXPECT_EQ(if_Player_GetState(), PLAYER_STOP_PRESSED);
    key(VK_SPACE, false);
    at(0, 0);
    EXPECT_EQ(if_Player_GetState(), PLAYER_STOPPED);
    // Stopping takes effect over later updates, so the player's state is polled.
    step();
    EXPECT_TRUE(rztest::eventually([&] { return !player_->is_playing(); }));

    key(VK_SPACE, true);
    at(0, 0);
    // Pressing the left and then the right button while Space is held cancels the pending start:
    // the state stays STOPPED and the mouse ends idle.
    left_down(0, 0);
    right_down(0, 0);
    EXPECT_EQ(if_Player_GetState(), PLAYER_STOPPED);
    EXPECT_TRUE(mouse().idle());
    // Clears the held Space, so no release arrives to start playback.
    input_reset();
    at(0, 0);
    EXPECT_FALSE(player_->is_playing());
}

TEST_F(Panel, ThePlayButtonStartsOnItsReleaseWhereverThePointerIs) {
    start_stream();
    left_down(230, 155);
    EXPECT_EQ(if_Player_GetState(), PLAYER_START_PRESSED);
    // Moving off the button does not cancel the start; only the release matters.
    at(600, 500);
    EXPECT_FALSE(player_->is_playing());
    left_up(600, 500);
    EXPECT_EQ(if_Player_GetState(), PLAYER_PLAYING);
    EXPECT_TRUE(player_->is_playing());
    // A press while playing shows "stop"; both buttons return it to playing.
    left_down(230, 155);
    EXPECT_EQ(if_Player_GetState(), PLAYER_STOP_PRESSED);
    right_down(230, 155);
    EXPECT_EQ(if_Player_GetState(), PLAYER_PLAYING);
    EXPECT_TRUE(player_->is_playing());
}

// Without start_stream there is nothing to play into: the start shows exactly one warning,
// answered OK, and the state stays STOPPED.
TEST_F(Panel, WithoutAStreamTheStartIsRefusedWithAWarning) {
    presenter.shown.clear();
    presenter.answer = qoID_OK;
    left_click(230, 155);
    EXPECT_EQ(if_Player_GetState(), PLAYER_STOPPED);
    ASSERT_EQ(presenter.shown.size(), 1u);
}

TEST_F(Panel, EachPlayStateDrawsItsButtonCell) {
    for (int s = 0; s < 4; ++s) {
        if_Player_SetState(s);
        redraw();
        // The drawn row of the button cell equals the state number 0 to 3; a hidden panel draws no
        // button, shown as −1.
        EXPECT_EQ(button_row(), s);
    }
    if_Player_Toggle();
    redraw();
    EXPECT_EQ(button_row(), -1);
}

// ---- the floating-panel manager ---------------------------------------------------------------

std::vector<int> g_calls;
// Records the draw order of panel N.
template <int N> void put_n() {
    g_calls.push_back(N);
}
// Records each hit test and reports a hit only for panels 1 and 2, so the calls show where
// front-to-back testing stops.
template <int N> bool hit_n(float, float) {
    g_calls.push_back(N);
    return N == 2 || N == 1;
}

TEST(Floating, FourSlotsRaiseKeepsTheOthersOrderDrawingIsBackToFrontAndHitsFrontToBack) {
    if_Floating_Reset();
    FloatingPanel* p0 = if_Floating_Register(put_n<0>, hit_n<0>);
    FloatingPanel* p1 = if_Floating_Register(put_n<1>, hit_n<1>);
    FloatingPanel* p2 = if_Floating_Register(put_n<2>, hit_n<2>);
    FloatingPanel* p3 = if_Floating_Register(put_n<3>, hit_n<3>);
    ASSERT_TRUE(p0 && p1 && p2 && p3);
    // With four slots taken, a fifth registration returns nullptr.
    EXPECT_EQ(if_Floating_Register(put_n<4>, hit_n<4>), nullptr);
    if_Floating_Raise(p2);
    const FloatingPanel* order[4] = {if_Floating_Slot(0), if_Floating_Slot(1), if_Floating_Slot(2),
                                     if_Floating_Slot(3)};
    EXPECT_EQ(order[0], p2);
    EXPECT_EQ(order[1], p0);
    EXPECT_EQ(order[2], p1);
    EXPECT_EQ(order[3], p3);
    g_calls.clear();
    if_Floating_PutAll();
    // Drawing runs from slot 3 to slot 0, so the front panel, p2, is drawn last.
    EXPECT_EQ(g_calls, (std::vector<int>{3, 1, 0, 2}));
    g_calls.clear();
    EXPECT_TRUE(if_Floating_HitTest(0, 0));
    // p2 is in front and hits, so testing stops after one call.
    EXPECT_EQ(g_calls, (std::vector<int>{2}));
    if_Floating_Raise(p3);
    g_calls.clear();
    EXPECT_TRUE(if_Floating_HitTest(0, 0));
    // After raising p3 the order is 3, 2, 0, 1. Panel 3 misses and panel 2 hits, so two calls are
    // made.
    EXPECT_EQ(g_calls, (std::vector<int>{3, 2}));
    if_Floating_Release();
    EXPECT_EQ(if_Floating_Slot(0), nullptr);
    g_calls.clear();
    EXPECT_FALSE(if_Floating_HitTest(0, 0));
    // Released slots hold no panels, so a hit test makes no calls and returns false.
    EXPECT_TRUE(g_calls.empty());
}

} // namespace
