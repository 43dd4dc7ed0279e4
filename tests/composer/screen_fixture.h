// The composer's screen without the program around it: an offscreen drawer whose calls are
// logged, a palette whose entry i is a colour that names i, a song service, and the interface
// initialised on them through the program's globals (restored afterwards).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "composer/app.h"
#include "composer/current.h"
#include "composer/ui/tab.h"
#include "composer/ui/value_track.h"
#include "composer/ui/interface.h"
#include "composer/ui/roll.h"
#include "composer/ui/ruler.h"
#include "engine/evelist.h"
#include "engine/master.h"
#include "engine/service.h"
#include "framework/media/image.h"
#include "framework/platform/qt/draw_image.h"
#include "framework/ui/digits.h"
#include "framework/ui/dxdraw.h"
#include "framework/ui/input_message.h"
#include "memstream.h"

namespace rztest {

// Entry i of the test palette, as the drawer's 0xAARRGGBB: red i, green 255 - i, blue 0x5A.
constexpr uint32_t entry_argb(int i) {
    return 0xFF000000u | static_cast<uint32_t>(i) << 16 | static_cast<uint32_t>(255 - i) << 8 | 0x5Au;
}
// The entry an 0xAARRGGBB word names, -1 for none.
inline int entry_of(uint32_t argb) {
    const int i = static_cast<int>((argb >> 16) & 0xFF);
    return argb == entry_argb(i) ? i : -1;
}

inline void fill_palette(qoPalette* p, int count) {
    ASSERT_TRUE(p->alloc(count));
    for (int i = 0; i < count; ++i)
        ASSERT_TRUE(p->set_rgb(i, static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 0x5A));
}

struct DrawCall {
    char kind; // 'p' put, 'f' fill
    float x, y;
    qoFRect rect; // the source of a put, the rectangle of a fill
    int surface;
    uint32_t argb;
    qoFRect clip;
};

class ScreenLog final : public qowDxDrawLog {
  public:
    void on_put(float x, float y, const qoFRect& source, int index, const qoFRect& clip) override {
        calls.push_back({'p', x, y, source, index, 0, clip});
    }
    void on_fill(const qoFRect& rect, uint32_t argb, const qoFRect& clip) override {
        calls.push_back({'f', 0, 0, rect, -1, argb, clip});
    }
    std::vector<DrawCall> calls;
};

inline bool same(const qoFRect& a, const qoFRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

struct TargetDeleter {
    void operator()(rzpDrawTarget* t) const { rzpOffscreenTarget_destroy(t); }
};

class ScreenTest : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_ = g_composer;
        fill_palette(&palette_, 256);
        service_ = std::make_unique<rznaService>(RZ_MEM_CALLBACKS);
        ASSERT_EQ(service_->init_for_edit(500000), 0);
        service_->clear();
        g_composer.service = service_.get();
        g_composer.player = nullptr;
        g_composer.window = nullptr;
        if_Tab_SetMode(2);
        if_KindSelect_ShowTrack(false);
        if_Ruler_SetLiteral(false);
        if_Ruler_SetPlayingOverride(-1);
        input_cursor_record(-1, -1);
    }
    void TearDown() override {
        if_Interface_Release();
        digits_bind(nullptr, 0);
        if (draw_) draw_->set_log(nullptr);
        g_composer = saved_;
        if_Ruler_SetPlayingOverride(-1);
        if_Ruler_SetLiteral(false);
        if_Tab_SetMode(2);
        if_KindSelect_ShowTrack(false);
        if_Keys_Clear();
        draw_.reset();
        target_.reset();
    }

    // A drawer of the client size (its folder may hold the sheets) and the interface on it.
    void open(int width, int height, const qoFile2* folder = nullptr, const qoPalette* palette = nullptr) {
        target_.reset(rzpOffscreenTarget_create(width, height));
        ASSERT_TRUE(target_);
        draw_ = std::make_unique<qowDxDraw>(folder);
        ASSERT_TRUE(draw_->init(target_.get()));
        g_composer.draw = draw_.get();
        digits_bind(draw_.get(), if_surface_dialogs);
        ASSERT_TRUE(if_Interface_Initialize(nullptr, palette ? palette : &palette_, nullptr));
        layout();
    }
    void layout() {
        int w = 0, h = 0;
        target_->get_client_size(&w, &h);
        if_Interface_SetRects(0, 0, static_cast<float>(w), static_cast<float>(h));
    }
    // A frame as the window runs one, its drawing logged.
    void frame(bool redraw = true) {
        log_.calls.clear();
        draw_->set_log(&log_);
        if_Interface_Proc(nullptr, redraw);
        draw_->set_log(nullptr);
    }
    // Runs f between a begun and an ended frame, its drawing logged.
    template <typename F> void logged(F f) {
        log_.calls.clear();
        int w = 0, h = 0;
        target_->get_client_size(&w, &h);
        draw_->set_view(0, 0, static_cast<float>(w), static_cast<float>(h), 0, 0);
        ASSERT_TRUE(draw_->begin_frame());
        draw_->set_log(&log_);
        f();
        draw_->set_log(nullptr);
        draw_->end_frame();
    }
    // Fills of the given palette entries, in call order.
    std::vector<DrawCall> fills_of(std::initializer_list<int> entries) const {
        std::vector<DrawCall> out;
        for (const DrawCall& c : log_.calls)
            if (c.kind == 'f' && std::find(entries.begin(), entries.end(), entry_of(c.argb)) != entries.end())
                out.push_back(c);
        return out;
    }
    // A song of units units and measures measures of 4 beats, nothing in it.
    void empty_song(int units, int measures) {
        service_->clear();
        for (int i = 0; i < units; ++i)
            ASSERT_TRUE(service_->unit_add());
        service_->master->set_beat(4, 120.0f, 480);
        service_->master->set_meas_num(measures);
    }
    rznaEvelist& events() { return *service_->evelist; }

    ComposerApp saved_;
    qoPalette palette_;
    std::unique_ptr<rznaService> service_;
    std::unique_ptr<rzpDrawTarget, TargetDeleter> target_;
    std::unique_ptr<qowDxDraw> draw_;
    ScreenLog log_;
};

} // namespace rztest
