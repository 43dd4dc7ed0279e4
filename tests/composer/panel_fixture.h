// The player panel on the composer's screen, over a stepped null device: the stream is started
// and stepped a buffer at a time, each step waiting for the stream thread's next buffer.
#pragma once

#include "mouse_fixture.h"
#include "tests/framework/audio_tap.h"
#include "composer/ui/player_panel.h"

namespace rztest {

class Panel : public MouseFixture {
  protected:
    void SetUp() override {
        MouseFixture::SetUp();
        service_->set_sampled_callback(if_Player_OnSampled, nullptr);
        if_Player_Move(100, 100);
    }
    void TearDown() override {
        {
            rztest::Stepper stepper(device, k_frames);
            player_->stop_and_wait(0.01f, 10, 3.0f);
        }
        service_->set_sampled_callback(nullptr, nullptr);
        MouseFixture::TearDown();
    }
    static constexpr int k_frames = 2205; // a buffer of 0.05 s
    void start_stream() {
        ASSERT_TRUE(player_->start_stream(2, 44100, 0.05f));
        ASSERT_TRUE(device.wait_submits(2, 5000));
        submitted_ = 2;
    }
    // Plays the oldest buffer and waits for the stream thread to render the next one.
    void step() {
        device.step(k_frames);
        ++submitted_;
        ASSERT_TRUE(device.wait_submits(submitted_, 5000));
    }
    uint64_t submitted_ = 0;
    bool flag(uint32_t bit) const { return (if_Player_GetFlags() & bit) != 0; }
    // The play button's cell row in the last frame's drawing, -1 when not drawn.
    int button_row() const {
        for (const rztest::DrawCall& c : log_.calls)
            if (c.kind == 'p' && c.surface == if_surface_dialogs && c.rect.left == 160 && c.rect.right == 192)
                return static_cast<int>(c.rect.top - 256) / 16;
        return -1;
    }
    void redraw() {
        log_.calls.clear();
        draw_->set_log(&log_);
        if_Interface_Proc(nullptr, true);
        draw_->set_log(nullptr);
    }
};

} // namespace rztest
