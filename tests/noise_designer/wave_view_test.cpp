// The wave view in the running noise designer: zoom and its file, the popup, the right-drag
// selection and its auto-scroll, play while the left button is held, the drawing (against the
// drawer's log and in the presented frame), long sounds and the position readout. The mouse is
// played as the window procedure hands it on: a recorded cursor position, button messages and
// one frame per message.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/pulse_pcm.h"
#include "framework/platform/qt/app_window.h"
#include "framework/platform/qt/draw_image.h"
#include "framework/ui/dxdraw.h"
#include "framework/ui/input_message.h"
#include "framework/ui/input_state.h"
#include "framework/ui/scroll.h"
#include "framework/ui/sheet_cells.h"
#include "framework/ui/win_messages.h"
#include "noise_designer/sound.h"
#include "noise_designer/wave_view.h"
#include "noise_run.h"
#include "sound/sound_bench.h"

namespace {

namespace fs = std::filesystem;
using rztest::NoiseRun;

// The four colours are compared with the argb of logged fills and with pixels read from the
// presented frame. Those pixel reads OR in 0xFF000000, so only the low 24 bits of a pixel have to
// match.
constexpr uint32_t kBackground = 0xFF606060u;
constexpr uint32_t kGuide = 0xFFFFA0A0u;
constexpr uint32_t kSelection = 0xFF807060u;
constexpr uint32_t kBar = 0xFFA0A0A0u;
// The wave area of the 441-wide start-up window.
constexpr float kTop = 24;

// One logged draw call. For a fill, x and y repeat the rectangle's left and top and argb is its
// colour. For a put, x and y are the destination, rect is the source cell and argb stays 0.
struct Call {
    bool fill;
    qoFRect rect; // fills: the rectangle; puts: the source cell
    float x, y;
    uint32_t argb;
};

// Collects the drawer's calls through the qowDxDrawLog hooks in the order they are made. frame()
// attaches it for exactly one forced paint, so frames driven by Mouse are not logged.
struct Log : qowDxDrawLog {
    std::vector<Call> calls;
    // The int and the trailing rectangle are dropped; a put is identified only by its source cell
    // and its destination.
    void on_put(float x, float y, const qoFRect& source, int, const qoFRect&) override {
        calls.push_back({false, source, x, y, 0});
    }
    // The trailing rectangle is dropped; only the filled rectangle and its colour are kept.
    void on_fill(const qoFRect& rect, uint32_t argb, const qoFRect&) override {
        calls.push_back({true, rect, rect.left, rect.top, argb});
    }
    // Keeps drawing order, so index 0 is the first fill of that colour. WaveBars relies on this
    // when it expects the first entries to be column 0, one per channel.
    std::vector<Call> fills(uint32_t argb) const {
        std::vector<Call> out;
        for (const Call& c : calls)
            if (c.fill && c.argb == argb) out.push_back(c);
        return out;
    }
    // Exact float equality on all four sides of the cell and on the destination. A put that is
    // shifted by a fraction, or drawn from a cropped cell, does not match.
    bool has_put(const qoFRect& cell, float x, float y) const {
        for (const Call& c : calls)
            if (!c.fill && c.rect.left == cell.left && c.rect.top == cell.top && c.rect.right == cell.right &&
                c.rect.bottom == cell.bottom && c.x == x && c.y == y)
                return true;
        return false;
    }
    // The 6-digit readout at (8, top + 8), as text, leading blanks left out.
    std::string readout() const {
        // Digit puts are source cells with top 96 and left under 80, drawn at y = kTop + 8. The
        // digit is left / 8, so a cell at left 40 reads as '5'. Cells at left 80 or beyond are not
        // taken as digits.
        std::vector<std::pair<float, int>> d;
        for (const Call& c : calls)
            if (!c.fill && c.rect.top == 96 && c.y == kTop + 8 && c.rect.left < 80)
                d.push_back({c.x, static_cast<int>(c.rect.left) / 8});
        // Pairs sort by x first, so the digits come out left to right whatever order they were
        // drawn in.
        std::sort(d.begin(), d.end());
        std::string s;
        for (auto& p : d)
            s += static_cast<char>('0' + p.second);
        return s;
    }
};

// The user's mouse over the main window: one frame per message, as the window procedure runs it.
struct Mouse {
    // The pointer is read when the Mouse is built, so a Mouse must be made inside in_loop, after
    // the window exists.
    rzpWindow* w = g_noise.window;
    // Moves the cursor without a message and forces a paint. This is how drags and hovers advance
    // by one frame.
    void at(float x, float y) {
        input_cursor_record(static_cast<int>(x), static_cast<int>(y));
        WaveView_Paint(w, true);
    }
    // The cursor is recorded before the message is sent, so the handler sees the new position. The
    // unforced paint that follows is the frame in which the view reacts; a button with no paint
    // would leave the state unprocessed.
    void button(uint32_t message, float x, float y) {
        input_cursor_record(static_cast<int>(x), static_cast<int>(y));
        input_window_message(w, message, 0);
        WaveView_Paint(w, false);
    }
    void left_down(float x, float y) { button(WM_LBUTTONDOWN, x, y); }
    void left_up(float x, float y) { button(WM_LBUTTONUP, x, y); }
    void right_down(float x, float y) { button(WM_RBUTTONDOWN, x, y); }
    void right_up(float x, float y) { button(WM_RBUTTONUP, x, y); }
    // Press and release each get their own frame. That lets the release land on something the
    // press opened, as with the zoom popup.
    void click(float x, float y) {
        left_down(x, y);
        left_up(x, y);
    }
};

// Makes the current sound: frames of the format, each sample from the function of (frame,
// channel) (8 bits unsigned, 16 bits signed).
template <typename F> void make_sound(int channels, int sps, int bits, int frames, F value) {
    // Samples are interleaved: frame f, channel c sits at index f * channels + c, taking two bytes
    // when the format is 16-bit. An ASSERT that fails here returns only from make_sound, and the
    // caller's test goes on.
    rznaPulse_PCM* pcm = Sound_GetPcm();
    ASSERT_NE(pcm, nullptr);
    ASSERT_EQ(pcm->create(channels, sps, bits, frames), 0);
    uint8_t* b = pcm->get_buffer_writable();
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c) {
            const int v = value(f, c);
            if (bits == 8) {
                b[f * channels + c] = static_cast<uint8_t>(v);
            } else {
                // 16-bit samples are written low byte first, in two's complement. Example: -32768
                // becomes 0x00 then 0x80, and -1 becomes 0xFF then 0xFF.
                b[(f * channels + c) * 2] = static_cast<uint8_t>(v & 0xFF);
                b[(f * channels + c) * 2 + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
            }
        }
    // The selection, empty, has nothing to prepare: only the whole sound's answer counts.
    Sound_ReadyTone();
    ASSERT_NE(Sound_GetWhole(), nullptr);
}

void make_silence(int channels, int sps, int frames) {
    // Sixteen-bit zeros in every channel.
    make_sound(channels, sps, 16, frames, [](int, int) { return 0; });
}

// A forced frame, logged.
Log frame() {
    // The log is detached before returning, so the drawer never keeps a pointer to this local once
    // it is copied out.
    Log log;
    g_noise.draw->set_log(&log);
    WaveView_Paint(g_noise.window, true);
    g_noise.draw->set_log(nullptr);
    return log;
}

void write_zoom(const fs::path& temp, int32_t value) {
    fs::create_directories(temp);
    // Four bytes, least significant first: 2 becomes 02 00 00 00 and -1 becomes four 0xFF bytes.
    // The directory is created first so that write_file has somewhere to put the file.
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[static_cast<size_t>(i)] = static_cast<char>((static_cast<uint32_t>(value) >> (8 * i)) & 0xFF);
    rztest::write_file(temp / "zoom.bin", bytes);
}

// ---- zoom ---------------------------------------------------------------------------------------

struct ZoomFileCase {
    const char* name;
    int bytes; // -1: no file; 4: the value as i32; fewer: a short file
    int32_t value;
    // The frames per column the view is expected to start with.
    int fpc;
};

class WaveZoomFile : public ::testing::TestWithParam<ZoomFileCase> {};

// The file is written before run(), so it is in place when the program starts. The loop reads the
// zoom on its first pass and quits.
TEST_P(WaveZoomFile, GivesTheStartingFramesPerColumn) {
    NoiseRun n;
    const ZoomFileCase& c = GetParam();
    if (c.bytes == 4) write_zoom(n.base.temp(), c.value);
    fs::create_directories(n.base.temp());
    // A short file holds c.bytes copies of byte 2, which is fewer than the four bytes of a value.
    if (c.bytes >= 0 && c.bytes < 4)
        rztest::write_file(n.base.temp() / "zoom.bin", std::string(c.bytes, '\2'));
    int fpc = -1;
    n.in_loop = [&] {
        fpc = WaveView_GetFramesPerColumn();
        NoiseRun::quit();
    };
    EXPECT_EQ(n.run(), 0);
    EXPECT_EQ(fpc, c.fpc);
}

// The expected values pair index 0 with 80, index 2 with 20 and index 5 with 1 frame per column.
// The cases for no file, a short file, 9 and -1 all expect 5.
INSTANTIATE_TEST_SUITE_P(Cases, WaveZoomFile,
                         ::testing::Values(ZoomFileCase{"missing", -1, 0, 5}, ZoomFileCase{"zero", 4, 0, 80},
                                           ZoomFileCase{"two", 4, 2, 20}, ZoomFileCase{"five", 4, 5, 1},
                                           ZoomFileCase{"nine", 4, 9, 5}, ZoomFileCase{"negative", 4, -1, 5},
                                           ZoomFileCase{"short", 3, 0, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WaveZoom, PopupOpensOnTheButtonAndTakesTheRowReleasedOn) {
    NoiseRun n;
    const fs::path zoom = n.base.temp() / "zoom.bin";
    bool open_after_click = true, open_after_press = false, left_closes = true;
    int fpc_after_click = 0, row_hovered = -2;
    std::string saved;
    bool label_80 = false, highlight = false;
    float px = 0, py = 0;
    n.in_loop = [&] {
        make_silence(2, 44100, 44100);
        frame();
        qoFRect box;
        WaveView_GetZoomBox(&box);
        // The zoom box sits 224 from the right edge of the 441-wide window.
        EXPECT_EQ(box.left, 441 - 224);
        Mouse m;
        // The point 84 across and 8 down in the box is the point that opens the popup.
        const float bx = box.left + 84, by = box.top + 8;
        // The opening click's release lands on the header: closed, nothing changed.
        m.click(bx, by);
        open_after_click = WaveView_IsPopupOpen();
        fpc_after_click = WaveView_GetFramesPerColumn();
        m.left_down(bx, by);
        open_after_press = WaveView_IsPopupOpen();
        // Once the popup is open its position is read. The test expects px to be box.left + 40;
        // rows start 20 below py, so py + 23 is inside row 0.
        WaveView_GetPopupPosition(&px, &py);
        m.at(px + 10, py + 20 + 3);
        row_hovered = WaveView_GetPopupRow();
        Log shown = frame();
        // Hovering row 0 must draw highlight cell 0 at the row's top-left, (px, py + 20).
        highlight = shown.has_put(qoCell_rzn_popup_highlight(0), px, py + 20);
        m.left_up(px + 10, py + 20 + 3);
        // Releasing on row 0 saves index 0, which is four zero bytes, to the zoom file at once.
        saved = rztest::read_file(zoom);
        Log after = frame();
        // Label 0 is expected 48 across and 8 down in the zoom box; the test's message names it 80
        // frames per column.
        label_80 = after.has_put(qoCell_rzn_zoom_label(0), box.left + 48, box.top + 8);
        // Leaving the popup closes it.
        m.left_down(bx, by);
        // A point 20 left of the popup while the button is still held.
        m.at(px - 20, py + 40);
        left_closes = WaveView_IsPopupOpen();
        m.left_up(px - 20, py + 40);
        NoiseRun::quit();
    };
    EXPECT_EQ(n.run(), 0);
    EXPECT_FALSE(open_after_click);
    EXPECT_EQ(fpc_after_click, 5);
    EXPECT_TRUE(open_after_press);
    EXPECT_EQ(px, 441 - 224 + 40);
    EXPECT_EQ(row_hovered, 0);
    EXPECT_TRUE(highlight);
    EXPECT_EQ(saved, std::string(4, '\0'));
    EXPECT_TRUE(label_80) << "the label of 80 frames per column";
    EXPECT_FALSE(left_closes);
}

// The test expects the scroll offset to follow the frame at the left edge: 100 columns at the
// start-up 5 frames a column is frame 500, and offset 500 means one frame per column after
// ApplyZoom(1).
TEST(WaveZoom, ApplyKeepsTheLeftFrameAndStepsStopAtTheEnds) {
    NoiseRun n;
    int offset = -1;
    std::vector<int> steps;
    n.in_loop = [&] {
        make_silence(1, 44100, 441000);
        WaveView_GetScroll()->set_offset(100);
        WaveView_ApplyZoom(1);
        offset = WaveView_GetScroll()->get_offset();
        // At 5 a step up stays at 5 and a step down gives 4. At 0 a step down stays at 0 and a
        // step up gives 1.
        WaveView_SetZoom(5);
        WaveView_StepZoom(true);
        steps.push_back(WaveView_GetZoomIndex());
        WaveView_StepZoom(false);
        steps.push_back(WaveView_GetZoomIndex());
        WaveView_SetZoom(0);
        WaveView_StepZoom(false);
        steps.push_back(WaveView_GetZoomIndex());
        WaveView_StepZoom(true);
        steps.push_back(WaveView_GetZoomIndex());
        // Index 7 is out of range; the expected index is still 1, the previous value.
        WaveView_SetZoom(7);
        steps.push_back(WaveView_GetZoomIndex());
        NoiseRun::quit();
    };
    EXPECT_EQ(n.run(), 0);
    EXPECT_EQ(offset, 500);
    EXPECT_EQ(steps, (std::vector<int>{5, 4, 0, 1, 1}));
}

// ---- selection ------------------------------------------------------------------------------------

TEST(WaveSelection, RightDragSelectsTheOrderedRangeAndEndsOnALeftPress) {
    NoiseRun n;
    int raw_start = -1, raw_end = -1, s = -1, e = -1, sel_frames = -1;
    int left_s = -1, left_e = -1, left_state = -1;
    int kept_s = -1, kept_e = -1;
    n.in_loop = [&] {
        make_silence(2, 44100, 44100);
        // With no scrolling, the frame under x is x × 10, so x = 10 is frame 100 and x = 4 is
        // frame 40.
        WaveView_SetZoom(3); // 10 frames per column
        Mouse m;
        // The drag runs backwards. The test expects the raw pair to keep press-then-release order
        // (100, 40), GetSelection to give it ordered (40, 100), and the selection sound to hold
        // the 60 frames between.
        m.right_down(10, 100);
        m.at(4, 100);
        m.right_up(4, 100);
        WaveView_GetRawSelection(&raw_start, &raw_end);
        WaveView_GetSelection(&s, &e);
        sel_frames = Sound_GetSelectionPcm()->get_body_samples();
        // A left press during the drag ends it.
        m.right_down(20, 100);
        m.at(30, 100);
        // The left press comes while the right button is still held from 20 to 30. The test
        // expects the wave state not to be 3, and the selection to be 200 .. 300.
        m.left_down(30, 100);
        left_state = WaveView_GetWaveState();
        WaveView_GetSelection(&left_s, &left_e);
        m.right_up(30, 100);
        m.left_up(30, 100);
        // A drag back to where it started keeps the selection there was.
        m.right_down(50, 100);
        // The press and release share x = 50, so the drag covers no frames; the test expects the
        // earlier 200 .. 300 to remain.
        m.at(50, 100);
        m.right_up(50, 100);
        WaveView_GetSelection(&kept_s, &kept_e);
        NoiseRun::quit();
    };
    EXPECT_EQ(n.run(), 0);
    EXPECT_EQ(raw_start, 100);
    EXPECT_EQ(raw_end, 40);
    EXPECT_EQ(s, 40);
    EXPECT_EQ(e, 100);
    EXPECT_EQ(sel_frames, 60);
    EXPECT_NE(left_state, 3);
    EXPECT_EQ(left_s, 200);
    EXPECT_EQ(left_e, 300);
    EXPECT_EQ(kept_s, 200);
    EXPECT_EQ(kept_e, 300);
}

TEST(WaveSelection, DragOutsideTheAreaScrollsOneStepEverySecondFrame) {
    NoiseRun n;
    std::vector<int> left_of, inside, right_of;
    n.in_loop = [&] {
        // Each offset below is read after the frame of that cursor move.
        make_silence(1, 44100, 441000); // 88200 columns at 5 frames a column
        WaveView_GetScroll()->set_offset(1000);
        Mouse m;
        m.right_down(100, 100);
        for (int i = 0; i < 4; ++i) {
            // Left of the area the expected offsets are 1000, 900, 900, 800: one step of 100
            // columns on every second frame, starting with the second.
            m.at(-5, 100);
            left_of.push_back(WaveView_GetScroll()->get_offset());
        }
        for (int i = 0; i < 3; ++i) {
            // Inside the area the offset holds at 800.
            m.at(200, 100);
            inside.push_back(WaveView_GetScroll()->get_offset());
        }
        for (int i = 0; i < 2; ++i) {
            // x = 441 is just past the 441-wide area. The expected offsets are 800 then 900,
            // stepping forward on the second frame out.
            m.at(441, 100);
            right_of.push_back(WaveView_GetScroll()->get_offset());
        }
        m.right_up(441, 100);
        NoiseRun::quit();
    };
    EXPECT_EQ(n.run(), 0);
    EXPECT_EQ(left_of, (std::vector<int>{1000, 900, 900, 800}));
    EXPECT_EQ(inside, (std::vector<int>{800, 800, 800}));
    EXPECT_EQ(right_of, (std::vector<int>{800, 900}));
}

// ---- play -----------------------------------------------------------------------------------------

// On the real-time null device: a manual one would keep the stream from letting go of the
// selection's woice while the selection is made.
TEST(WavePlay, LeftHeldPlaysTheSelectionOrTheSoundAndReleaseStops) {
    NoiseRun n;
    struct Seen {
        int state;
        bool playing;
    };
    std::vector<Seen> seen;
    // Records the wave state and whether any sound is playing, right after the preceding mouse
    // frame.
    auto look = [&] { seen.push_back({WaveView_GetWaveState(), Sound_GetPlayingId() != 0}); };
    n.in_loop = [&] {
        // Non-silent samples, rising 0 .. 9900 every 100 frames.
        make_sound(2, 44100, 16, 44100, [](int f, int) { return (f % 100) * 100; });
        WaveView_SetZoom(3);
        Mouse m;
        m.right_down(10, 100);
        // No move between press and release: the release at x = 40 alone sets the end, frame 400
        // at 10 frames a column.
        m.right_up(40, 100); // frames 100 .. 400
        // The press at x = 20 is frame 200, inside the selection. The test expects state 2, with
        // sound playing.
        m.left_down(20, 100);
        look(); // the selection, looped
        m.at(25, 100);
        look();
        m.left_up(25, 100);
        look(); // a fading stop
        // x = 200 is frame 2000, outside the selection. The test expects state 1, with sound
        // playing.
        m.left_down(200, 100);
        look(); // the whole sound
        // A right press while the left is held is expected to give state 0 and no playing sound.
        m.right_down(200, 100);
        look(); // the right button stops it
        m.right_up(200, 100);
        m.left_up(200, 100);
        NoiseRun::quit();
    };
    EXPECT_EQ(n.run(), 0);
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[0].state, 2);
    EXPECT_TRUE(seen[0].playing);
    EXPECT_EQ(seen[1].state, 2);
    EXPECT_TRUE(seen[1].playing);
    EXPECT_EQ(seen[2].state, 0);
    EXPECT_FALSE(seen[2].playing);
    EXPECT_EQ(seen[3].state, 1);
    EXPECT_TRUE(seen[3].playing);
    EXPECT_EQ(seen[4].state, 0);
    EXPECT_FALSE(seen[4].playing);
}

// ---- drawing --------------------------------------------------------------------------------------

struct BarCase {
    const char* name;
    int channels, bits, value;
    // Expected bar height in pixels inside a channel's 128-pixel band.
    float height;
};

class WaveBars : public ::testing::TestWithParam<BarCase> {};

TEST_P(WaveBars, HeightFollowsTheSampleInEachChannelsBand) {
    NoiseRun n;
    const BarCase& c = GetParam();
    Log log;
    n.in_loop = [&] {
        // 10000 frames at 5 a column is 2000 columns. That is more than the 441 shown, so every
        // visible column has data.
        make_sound(c.channels, 44100, c.bits, 10000, [&](int, int) { return c.value; });
        log = frame();
        NoiseRun::quit();
    };
    EXPECT_EQ(n.run(), 0);
    const std::vector<Call> bars = log.fills(kBar);
    ASSERT_EQ(bars.size(), 441u * static_cast<size_t>(c.channels))
        << "one column per 5 frames, one bar a channel";
    for (int ch = 0; ch < c.channels; ++ch) {
        const Call& b = bars[static_cast<size_t>(ch)];
        // Band ch spans kTop + 128·ch to kTop + 128·(ch + 1), and its bar grows up from the band's
        // bottom.
        const float base = kTop + 128 * static_cast<float>(ch + 1);
        EXPECT_EQ(b.rect.bottom, base);
        EXPECT_EQ(b.rect.bottom - b.rect.top, c.height);
        EXPECT_EQ(b.rect.left, 0);
        EXPECT_EQ(b.rect.right, 1);
    }
    // The last bar is column 440, the right-most of the 441-wide area.
    EXPECT_EQ(bars.back().rect.left, 440);
    for (const Call& b : bars)
        EXPECT_LE(b.rect.bottom, kTop + 128 * static_cast<float>(c.channels))
            << "a mono sound stays in band 0";
    // Two guides at the middles of the two bands are expected even for mono sounds.
    const std::vector<Call> guides = log.fills(kGuide);
    ASSERT_EQ(guides.size(), 2u);
    EXPECT_EQ(guides[0].rect.top, kTop + 64);
    EXPECT_EQ(guides[1].rect.top, kTop + 192);
}

// The 16-bit expectations fit 64 + sample / 512, truncated toward zero. For example 16384 gives
// 96, 32767 gives 127, -32768 gives 0 and -1 gives 64. The 8-bit ones fit 64 + (value − 128) / 2,
// so 255 gives 127.
INSTANTIATE_TEST_SUITE_P(Cases, WaveBars,
                         ::testing::Values(BarCase{"u8_128", 2, 8, 128, 64},
                                           BarCase{"u8_255", 1, 8, 255, 127}, BarCase{"s16_0", 2, 16, 0, 64},
                                           BarCase{"s16_max", 2, 16, 32767, 127},
                                           BarCase{"s16_min", 2, 16, -32768, 0},
                                           BarCase{"s16_minus_one_halves_toward_zero", 1, 16, -1, 64},
                                           BarCase{"s16_mono", 1, 16, 16384, 96}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WaveDrawing, SelectionIsClampedAndTheFrameShowsAtItsPixels) {
    NoiseRun n;
    Log log;
    std::vector<uint32_t> px;
    bool every_put_known = true;
    n.in_loop = [&] {
        // Channel 0 at its maximum, a full-height bar; channel 1 at its minimum, which the test
        // expects to leave no bar.
        make_sound(2, 44100, 16, 44100, [](int, int c) { return c == 0 ? 32767 : -32768; });
        WaveView_SetZoom(3);
        Mouse m;
        m.right_down(100, 100);
        // Dragging from x 100 to 20 at 10 frames a column gives columns 20 .. 100. After scrolling
        // by 50 these are -30 .. 50 on screen, and the selection fill is expected at 0 .. 50.
        m.right_up(20, 100); // frames 200 .. 1000
        WaveView_GetScroll()->set_offset(50);
        log = frame();
        const rzpImage* img = rzpAppWindow_draw_target(g_noise.window)->get_presented();
        const fs::path png = fs::path(::testing::TempDir()) / "wave_frame.png";
        // The frame is also saved as a PNG in gtest's temp directory; nothing in the test reads it
        // back.
        rzpAppWindow_draw_target(g_noise.window)->write_png(png.string().c_str());
        for (auto [x, y] : std::vector<std::pair<int, int>>{{10, 40},       // bar, channel 0 full height
                                                            {10, 24 + 128}, // band 1 top: no bar there
                                                            {100, 24 + 64}, // guide line
                                                            {100, 24 + 129},
                                                            {200, 24 + 200}})
            px.push_back(rzpImage_pixel(img, x, y) | 0xFF000000u);
        // A put counts as known if it starts at the same left and top as one of these cells and is
        // no larger. Scroll-bar cells appear in several states and the zoom label at the current
        // index.
        const qoFRect known[] = {qoCell_rzn_bar,
                                 qoCell_rzn_zoom_box,
                                 qoCell_rzn_panel,
                                 qoCell_rzn_zoom_label(WaveView_GetZoomIndex()),
                                 qoCell_fps_label,
                                 qoCell_scroll_h_track,
                                 qoCell_scroll_h_back(1),
                                 qoCell_scroll_h_forward(1),
                                 qoCell_scroll_h_thumb(1),
                                 qoCell_scroll_h_back(0),
                                 qoCell_scroll_h_forward(0),
                                 qoCell_scroll_h_back(2),
                                 qoCell_scroll_h_forward(2),
                                 qoCell_scroll_h_thumb(2)};
        for (const Call& c : log.calls) {
            if (c.fill) continue;
            // Digit cells of the readout are 8 pixels tall, at top 96, with left under 80.
            bool found = c.rect.top == 96 && c.rect.bottom == 104 && c.rect.left < 80; // digits
            for (const qoFRect& k : known)
                found = found || (k.left == c.rect.left && k.top == c.rect.top && k.right >= c.rect.right &&
                                  k.bottom >= c.rect.bottom);
            if (!found) every_put_known = false;
        }
        NoiseRun::quit();
    };
    EXPECT_EQ(n.run(), 0);
    const std::vector<Call> sel = log.fills(kSelection);
    ASSERT_EQ(sel.size(), 1u);
    EXPECT_EQ(sel[0].rect.left, 0) << "columns 20 .. 100 scrolled by 50 start left of the area";
    EXPECT_EQ(sel[0].rect.right, 50);
    EXPECT_EQ(sel[0].rect.top, kTop);
    EXPECT_EQ(sel[0].rect.bottom, kTop + 256);
    // Exactly one background fill per frame.
    ASSERT_EQ(log.fills(kBackground).size(), 1u);
    EXPECT_TRUE(every_put_known);
    ASSERT_EQ(px.size(), 5u);
    EXPECT_EQ(px[0], kBar);
    EXPECT_EQ(px[1], kSelection) << "channel 1 at -32768 has no bar";
    EXPECT_EQ(px[2], kGuide);
    EXPECT_EQ(px[3], kBackground);
    EXPECT_EQ(px[4], kBackground);
}

TEST(WaveDrawing, LayoutFollowsTheWidth) {
    NoiseRun n;
    Log narrow, wide;
    float bar_right = 0;
    n.in_loop = [&] {
        make_silence(2, 44100, 44100);
        narrow = frame();
        // The layout is expected to keep the same offsets from the right edge after the resize:
        // the zoom box at 224, the panel at 112 and the fps label at 44, at y 2.
        rzpAppWindow_set_client_size(g_noise.window, 800, 296);
        wide = frame();
        qoFRect area;
        WaveView_GetWaveRect(&area);
        bar_right = area.right;
        NoiseRun::quit();
    };
    EXPECT_EQ(n.run(), 0);
    EXPECT_TRUE(narrow.has_put(qoCell_rzn_zoom_box, 441 - 224, 0));
    EXPECT_TRUE(narrow.has_put(qoCell_rzn_panel, 441 - 112, 0));
    EXPECT_TRUE(narrow.has_put(qoCell_fps_label, 441 - 44, 2));
    EXPECT_TRUE(wide.has_put(qoCell_rzn_zoom_box, 800 - 224, 0));
    EXPECT_TRUE(wide.has_put(qoCell_rzn_panel, 800 - 112, 0));
    EXPECT_TRUE(wide.has_put(qoCell_fps_label, 800 - 44, 2));
    // The forward arrow is expected 16 from the right, just below the 256-pixel wave area, in
    // either drawn state.
    EXPECT_TRUE(wide.has_put(qoCell_scroll_h_forward(1), 800 - 16, kTop + 256) ||
                wide.has_put(qoCell_scroll_h_forward(0), 800 - 16, kTop + 256));
    EXPECT_EQ(bar_right, 800);
    // 44100 frames at 5 a column is 8820 columns, enough to fill all 800 with a bar for each of
    // the two channels.
    EXPECT_EQ(wide.fills(kBar).size(), 800u * 2);
}

TEST(WaveDrawing, NothingIsDrawnUnlessTheMouseChangedSomethingOrTheFrameIsForced) {
    NoiseRun n;
    int before = 0, after_key = 0, after_forced = 0;
    n.in_loop = [&] {
        make_silence(2, 44100, 44100);
        // A forced paint gives the baseline count of drawn frames.
        input_cursor_record(300, 5); // over the top bar: no handler takes it
        WaveView_Paint(g_noise.window, true);
        before = WaveView_FrameCount();
        // Key messages with unforced paints are expected to draw no frame.
        input_window_message(g_noise.window, WM_KEYDOWN, 'A');
        WaveView_Paint(g_noise.window, false);
        input_window_message(g_noise.window, WM_KEYUP, 'A');
        WaveView_Paint(g_noise.window, false);
        after_key = WaveView_FrameCount();
        // Forcing adds exactly one frame.
        WaveView_Paint(g_noise.window, true);
        after_forced = WaveView_FrameCount();
        NoiseRun::quit();
    };
    EXPECT_EQ(n.run(), 0);
    EXPECT_EQ(after_key, before);
    EXPECT_EQ(after_forced, before + 1);
}

// ---- long sounds ----------------------------------------------------------------------------------

struct LongCase {
    const char* name;
    int frames, zoom;
};

class WaveLong : public ::testing::TestWithParam<LongCase> {};

// 40 s at 44100 gives 1764000 frames, or 352800 columns; two million frames at 1 a column gives
// two million columns.
TEST_P(WaveLong, ReachesTheLastColumnByThumbAndArrowAndPagesThere) {
    NoiseRun n;
    const LongCase& c = GetParam();
    int64_t total = 0;
    int by_thumb = -1, by_page = -1, by_arrow = -1, last_bar = -1;
    n.in_loop = [&] {
        make_silence(1, 44100, c.frames);
        WaveView_SetZoom(c.zoom);
        Mouse m;
        frame();
        qoScroll* bar = WaveView_GetScroll();
        total = bar->get_total();
        // The thumb of so long a sound is 2 dots: its first inner dot.
        const qoFRect t = bar->get_thumb_rect();
        // Dragging 5000 pixels right takes the thumb past the track's end, and the offset is
        // expected to stop at the last page, total − 441.
        m.left_down(t.left + 1, t.top + 4);
        m.at(t.left + 1 + 5000, t.top + 4);
        m.left_up(t.left + 1 + 5000, t.top + 4);
        by_thumb = bar->get_offset();
        // At the end the thumb touches the forward arrow: a page click before it pages back.
        m.click(200, t.top + 4);
        // The test expects the page click to move back by 100 columns.
        by_page = bar->get_offset();
        const qoFRect f = bar->get_forward_rect();
        m.click(f.left + 4, f.top + 4);
        by_arrow = bar->get_offset();
        const std::vector<Call> bars = frame().fills(kBar);
        // -1 marks a frame with no bars, which fails the check against 440.
        last_bar = bars.empty() ? -1 : static_cast<int>(bars.back().rect.left);
        NoiseRun::quit();
    };
    EXPECT_EQ(n.run(), 0);
    const int fpc = c.zoom == 5 ? 1 : 5;
    // Integer division, as the view's column count is expected to truncate.
    EXPECT_EQ(total, c.frames / fpc);
    EXPECT_EQ(by_thumb, total - 441);
    EXPECT_EQ(by_page, total - 441 - 100);
    EXPECT_EQ(by_arrow, total - 441);
    EXPECT_EQ(last_bar, 440);
}

INSTANTIATE_TEST_SUITE_P(Cases, WaveLong,
                         ::testing::Values(LongCase{"forty_seconds_at_5", 40 * 44100, 4},
                                           LongCase{"two_million_at_1", 2000000, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WaveLongSound, ALongerSoundLoadedLaterScrollsToItsEnd) {
    NoiseRun n;
    // One second and three seconds of mono 16-bit audio at 44100.
    rztest::write_wav(n.base / "one.wav", 1, 44100, 16, 44100);
    rztest::write_wav(n.base / "three.wav", 1, 44100, 16, 3 * 44100);
    int total_one = -1, total_three = -1, end = -1;
    n.in_loop = [&] {
        Wav_Open(g_noise.window, (n.base / "one.wav").u16string().c_str());
        frame();
        total_one = WaveView_GetScroll()->get_total();
        Wav_Open(g_noise.window, (n.base / "three.wav").u16string().c_str());
        frame();
        total_three = WaveView_GetScroll()->get_total();
        // An offset far past the end is expected to end up at the last page after one frame: 26460
        // − 441 = 26019.
        WaveView_GetScroll()->set_offset(1000000);
        frame();
        end = WaveView_GetScroll()->get_offset();
        NoiseRun::quit();
    };
    EXPECT_EQ(n.run(), 0);
    EXPECT_EQ(total_one, 44100 / 5);
    EXPECT_EQ(total_three, 3 * 44100 / 5);
    EXPECT_EQ(end, 3 * 44100 / 5 - 441);
}

// ---- readout and the empty sound ------------------------------------------------------------------

TEST(WaveReadout, ShowsTheFrameUnderTheCursorAt44100) {
    NoiseRun n;
    std::vector<std::string> shown;
    n.in_loop = [&] {
        // Each rate makes a new 44100-frame sound and reads the readout at column 100, with no
        // scrolling.
        for (int rate : {22050, 44100, 48000}) {
            make_silence(1, rate, 44100);
            input_cursor_record(100, 100);
            shown.push_back(frame().readout());
        }
        NoiseRun::quit();
    };
    EXPECT_EQ(n.run(), 0);
    // (0 + 100) × (44100 / rate), truncated once, × 5 frames a column.
    EXPECT_EQ(shown, (std::vector<std::string>{"1000", "500", "455"}));
}

TEST(WaveEmpty, DrawsBackgroundAndGuidesOnlyAndPlaysNothing) {
    NoiseRun n;
    Log log;
    bool playing = true;
    n.in_loop = [&] {
        // No sound is made here, so the view draws with the sound the program starts with. The
        // test expects only the background and the guides, and no readout.
        input_cursor_record(100, 100);
        log = frame();
        Mouse m;
        // A press and a move in the wave area are expected to start no playback.
        m.left_down(100, 100);
        m.at(110, 100);
        playing = Sound_GetPlayingId() != 0;
        m.left_up(110, 100);
        NoiseRun::quit();
    };
    EXPECT_EQ(n.run(), 0);
    EXPECT_EQ(log.fills(kBackground).size(), 1u);
    EXPECT_EQ(log.fills(kGuide).size(), 2u);
    EXPECT_TRUE(log.fills(kBar).empty());
    EXPECT_TRUE(log.fills(kSelection).empty());
    EXPECT_EQ(log.readout(), "");
    EXPECT_FALSE(playing);
}

} // namespace
