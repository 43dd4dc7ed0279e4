// The composer's screen over a song of the edit modules' fixture: the player on a stepped null
// device, the undo history, an offscreen drawer whose calls are logged and the interface on
// them; the mouse driven as the window drives it (button messages, the recorded cursor, one
// frame each).
#pragma once

#include <cstdlib>

#include "composer/preview.h"
#include "composer/ui/edit_mouse.h"
#include "composer/ui/floating.h"
#include "composer/ui/mouse.h"
#include "composer/ui/player_panel.h"
#include "composer/ui/selection.h"
#include "composer/ui/tab.h"
#include "composer/ui/value_track.h"
#include "framework/ui/input_state.h"
#include "framework/ui/win_messages.h"
#include "screen_fixture.h"
#include "song_fixture.h"

namespace rztest {

class MouseFixture : public SongFixture {
  protected:
    static constexpr int k_width = 800, k_height = 600;

    void SetUp() override {
        SongFixture::SetUp();
        input_reset();
        // MIDI keys an earlier test left held would sound in the frames here.
        KeyHear_Init();
        if_Mouse_SetPlayingOverride(-1);
        if_KindSelect_ShowTrack(false);
        if_KindSelect_SetKind(0);
        if_Tab_SetKeyboardOption(false);
        fill_palette(&palette_, 256);
        target_.reset(rzpOffscreenTarget_create(k_width, k_height));
        ASSERT_TRUE(target_);
        draw_ = std::make_unique<qowDxDraw>(nullptr);
        ASSERT_TRUE(draw_->init(target_.get()));
        g_composer.draw = draw_.get();
        digits_bind(draw_.get(), if_surface_dialogs);
        add_units(2);
        song()->master->set_beat(4, 120.0f, 480);
        song()->master->set_meas_num(8);
        open_interface();
    }
    void TearDown() override {
        input_reset();
        if_Interface_Release();
        digits_bind(nullptr, 0);
        draw_.reset();
        target_.reset();
        if_Mouse_SetPlayingOverride(-1);
        if_KindSelect_ShowTrack(false);
        if_KindSelect_SetKind(0);
        if_Tab_SetKeyboardOption(false);
        if_Keys_Clear();
        SongFixture::TearDown();
    }
    virtual void open_interface() {
        ASSERT_TRUE(if_Interface_Initialize(nullptr, &palette_, nullptr));
        layout();
    }
    void layout() { if_Interface_SetRects(0, 0, k_width, k_height); }

    // One frame with the pointer at (x, y).
    void at(float x, float y) {
        input_cursor_record(static_cast<int>(x), static_cast<int>(y));
        log_.calls.clear();
        draw_->set_log(&log_);
        if_Interface_Proc(nullptr, false);
        draw_->set_log(nullptr);
    }
    void message(uint32_t m, uintptr_t w = 0) { input_window_message(nullptr, m, w); }
    void left_down(float x, float y) {
        message(WM_LBUTTONDOWN);
        at(x, y);
    }
    void left_up(float x, float y) {
        message(WM_LBUTTONUP);
        at(x, y);
    }
    void right_down(float x, float y) {
        message(WM_RBUTTONDOWN);
        at(x, y);
    }
    void right_up(float x, float y) {
        message(WM_RBUTTONUP);
        at(x, y);
    }
    void left_click(float x, float y) {
        left_down(x, y);
        left_up(x, y);
    }
    void key(int vk, bool down) { message(down ? WM_KEYDOWN : WM_KEYUP, static_cast<uintptr_t>(vk)); }
    MouseDispatch& mouse() { return if_Mouse_State(); }
    // Song dots are client dots right of the left column while the view is not scrolled.
    static float client_x(int song_x) { return static_cast<float>(if_left_column + song_x); }
    // Client x a few dots into grid cell c (12 dots, 120 clocks, at 48 dots a beat).
    static float cell_x(int c) { return client_x(12 * c + 3); }

    qoPalette palette_;
    std::unique_ptr<rzpDrawTarget, TargetDeleter> target_;
    std::unique_ptr<qowDxDraw> draw_;
    ScreenLog log_;
};

} // namespace rztest
