// The voice editor's panel set without the program around it: the document on a player that
// runs no stream (its orders wait in the queue for the test to read), the shipped "parts.png"
// and the map surfaces on an offscreen drawer whose calls can be logged, a key-to-frequency
// table, a manual clock under the frame pacing, and the mouse and keys driven as the window's
// messages drive them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <tuple>
#include <vector>

#include "engine/pulse_frequency.h"
#include "framework/base/clock.h"
#include "framework/base/file2.h"
#include "framework/base/tool_io.h"
#include "framework/platform/qt/draw_image.h"
#include "framework/ui/digits.h"
#include "framework/ui/dxdraw.h"
#include "framework/ui/input_message.h"
#include "framework/ui/input_state.h"
#include "framework/ui/scroll.h"
#include "framework/ui/sheet_cells.h"
#include "framework/ui/midi_in.h"
#include "framework/ui/win_messages.h"
#include "framework/ui/window_helpers.h"
#include "queued_orders.h"
#include "staged_base.h"
#include "voice_editor/document/velocity.h"
#include "voice_editor/ui/key_hear.h"
#include "voice_editor/ui/mini_maps.h"
#include "voice_editor/ui/mouse_state.h"
#include "voice_editor/ui/organ.h"
#include "voice_editor/ui/panel_set.h"
#include "voice_editor/ui/racks.h"
#include "voice_fixtures.h"

namespace rztest {

struct PanelDrawCall {
    char kind; // 'p' put, 'f' fill
    float x, y;
    qoFRect rect; // the source of a put, the rectangle of a fill
    int surface;
    qoFRect clip;
};

class PanelDrawLog final : public qowDxDrawLog {
  public:
    void on_put(float x, float y, const qoFRect& source, int index, const qoFRect& clip) override {
        calls.push_back({'p', x, y, source, index, clip});
    }
    void on_fill(const qoFRect& rect, uint32_t, const qoFRect& clip) override {
        calls.push_back({'f', 0, 0, rect, -1, clip});
    }
    std::vector<PanelDrawCall> calls;
};

inline bool same_rect(const qoFRect& a, const qoFRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

struct PanelScreenTargetDeleter {
    void operator()(rzpDrawTarget* t) const { rzpOffscreenTarget_destroy(t); }
};

struct PanelScreen {
    qoManualClock clock{0, 5000};
    StagedBase base{std::initializer_list<const char*>{"data_rzv"}, "temp_rzv"};
    qoFile2 data;
    DocBench bench;
    rznaPulse_Frequency frequency{RZ_MEM_CALLBACKS};
    std::unique_ptr<rzpDrawTarget, PanelScreenTargetDeleter> target;
    std::unique_ptr<qowDxDraw> draw;
    rzuiPointFocus focus;
    qoTitleMark title;
    MouseState mouse{nullptr};
    rzuiPanelSet set;
    PanelDrawLog log;
    int width, height;

    explicit PanelScreen(int w = 656, int h = 464) : width(w), height(h) {
        qoClock_set(&clock);
        rzuiPanelSet_set_sleep(
            [](uint32_t ms, void* user) { static_cast<PanelScreen*>(user)->clock.advance_ms(ms); }, this);
        input_reset();
        input_update();
        midi_in_module_reset();
        Fps_Reset();
        Velocity_Set(Velocity_k_default);
        EXPECT_TRUE(frequency.init());
        EXPECT_TRUE(data.init(u"data_rzv", false));
        target.reset(rzpOffscreenTarget_create(w, h));
        draw = std::make_unique<qowDxDraw>(&data);
        EXPECT_TRUE(draw->init(target.get()));
        EXPECT_EQ(draw->load_surface(u"img", u"parts", 2), 2);
        for (auto [index, sw, sh] :
             {std::tuple{3, 512, 256}, {4, 512, 256}, {5, 64, 64}, {6, 64, 64}, {7, 148, 64}, {8, 148, 64}})
            EXPECT_EQ(draw->create_blank_surface(sw, sh, 0, index), index);
        digits_bind(draw.get(), 2);
        input_cursor_record(-100, -100);
        mouse.update_cursor();
        rzuiPanelEnv env;
        env.draw = draw.get();
        env.document = &bench.doc;
        env.focus = &focus;
        env.title = &title;
        env.frequency = &frequency;
        EXPECT_TRUE(set.create(env));
        // The document starts prepared, as the program prepares it before its first frame.
        EXPECT_TRUE(bench.doc.ready_tone(44100));
        drain();
    }
    ~PanelScreen() {
        set.release();
        digits_bind(nullptr, 0);
        rzui_bind_drawer(nullptr);
        rzui_bind_frequency(nullptr);
        input_reset();
        input_update();
        midi_in_module_reset();
        Velocity_Set(Velocity_k_default);
        rzuiPanelSet_set_sleep(nullptr, nullptr);
        qoClock_set(nullptr);
    }

    // One frame as a window message runs it: the mouse record advanced, then the set's frame.
    void frame(bool redraw = true) {
        mouse.frame();
        EXPECT_TRUE(set.frame({0, 0, static_cast<float>(width), static_cast<float>(height)}, &mouse, redraw));
    }
    void logged_frame(bool redraw = true) {
        log.calls.clear();
        draw->set_log(&log);
        frame(redraw);
        draw->set_log(nullptr);
    }
    void move(int x, int y) {
        input_cursor_record(x, y);
        mouse.update_cursor();
        frame();
    }
    void left(bool down) {
        mouse.set_left(down);
        frame();
    }
    void right(bool down) {
        mouse.set_right(down);
        frame();
    }
    void click(int x, int y) {
        move(x, y);
        left(true);
        left(false);
    }
    // A left drag from one point to another in steps of at most 8 dots, released there.
    void drag(int x0, int y0, int x1, int y1) {
        move(x0, y0);
        left(true);
        const int steps = std::max(1, std::max(std::abs(x1 - x0), std::abs(y1 - y0)) / 8);
        for (int i = 1; i <= steps; i++)
            move(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps);
        left(false);
    }
    // A MIDI message as the window hands it on: status, note, velocity.
    static void midi(int status, int note, int velocity) {
        midi_in_key_proc(nullptr, MM_MIM_DATA, 0, static_cast<uintptr_t>(status | note << 8 | velocity << 16),
                         0);
    }
    static void midi_open() { midi_in_key_proc(nullptr, MM_MIM_OPEN, 0, 0, 0); }
    void key(int vk, bool down) {
        input_window_message(nullptr, down ? WM_KEYDOWN : WM_KEYUP, static_cast<uintptr_t>(vk));
        frame();
    }

    std::vector<VoiceOrder> orders() { return rztest::queued_orders(bench.player); }
    // The stream thread takes the queued orders.
    void drain() { bench.fill(64); }
    uint32_t pixel(int x, int y) const { return rzpImage_pixel(target->get_presented(), x, y); }
    WoiceEdit& doc() { return bench.doc; }
    rznaVoiceUnit& unit(int u) { return *bench.doc.unit(u); }
};

// A texel word (red in the low byte) as the presented frame's opaque 0xAARRGGBB.
constexpr uint32_t texel_argb(uint32_t texel) {
    return 0xFF000000u | (texel & 0xFF) << 16 | (texel & 0xFF00) | (texel >> 16 & 0xFF);
}

} // namespace rztest
