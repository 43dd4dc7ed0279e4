// The player panel with its stream running: the start with follow on shows the start measure
// before the sound begins, the stream thread's buffers move the view a measure at a time through
// the next main-thread frames, the song's end stops the panel, and the switches reach the
// player. Built for the ThreadSanitizer run too.
#include "../composer/panel_fixture.h"
#include "composer/ui/player_panel.h"

namespace {

using rztest::Panel;

TEST_F(Panel, WithFollowTheStartIsShownBeforeTheSoundBeginsAndTheViewFollowsMeasures) {
    start_stream();
    song()->master->set_beat(4, 600.0f, 480); // a measure lasts 0.4 s
    at(0, 0);
    if_PlayRange_SetStart(1, false);
    if_Interface_PostTimeOffset(999); // left pending by an earlier playback
    left_down(230, 155);
    const int frames = if_Interface_FrameCount();
    // The frame of the release starts playback and draws once, with the start measure at the
    // left edge; it keeps its own input (the release is still this frame's edge).
    left_up(230, 155);
    EXPECT_EQ(if_Interface_FrameCount(), frames + 1);
    EXPECT_TRUE(input_left_released());
    EXPECT_EQ(button_row(), PLAYER_PLAYING);
    EXPECT_EQ(scrl_time.get_offset(), 192);
    bool start_mark_at_left = false;
    for (const rztest::DrawCall& c : log_.calls)
        if (c.kind == 'p' && c.rect.left == 16 && c.rect.top == 496 && c.x == if_PlayRange_GetRect().left)
            start_mark_at_left = true;
    EXPECT_TRUE(start_mark_at_left) << "the play range's start mark drawn at the left edge";
    EXPECT_EQ(if_Player_GetState(), PLAYER_PLAYING);
    EXPECT_TRUE(player_->is_playing());

    // The stream thread reports each buffer; the main thread's frames apply the offset.
    std::vector<int32_t> seen{scrl_time.get_offset()};
    for (int i = 0; i < 200 && seen.back() < 576; ++i) {
        step();
        at(0, 0);
        if (scrl_time.get_offset() != seen.back()) seen.push_back(scrl_time.get_offset());
    }
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen[seen.size() - 2], 384);
    EXPECT_EQ(seen.back(), 576);
}

TEST_F(Panel, AtTheSongsEndThePlayStateReturnsToStoppedAndWithoutFollowTheViewStays) {
    start_stream();
    song()->master->set_beat(4, 600.0f, 480);
    song()->master->set_meas_num(6); // 2.4 s, longer than the view
    if_Player_ClickOption(116, 118); // loop off
    if_Player_ClickOption(116, 134); // follow off
    at(0, 0);
    scrl_time.set_offset(300);
    ASSERT_TRUE(if_Player_StartPlay());
    EXPECT_EQ(if_Player_GetState(), PLAYER_PLAYING);
    for (int i = 0; i < 100 && if_Player_GetState() != PLAYER_STOPPED; ++i) {
        step();
        at(0, 0);
    }
    EXPECT_EQ(if_Player_GetState(), PLAYER_STOPPED);
    EXPECT_TRUE(rztest::eventually([&] { return !player_->is_playing(); }));
    at(0, 0);
    EXPECT_EQ(scrl_time.get_offset(), 300);
}

TEST_F(Panel, TheSwitchesAndTheSliderReachThePlayerAtItsNextBuffer) {
    start_stream();
    ASSERT_TRUE(if_Player_StartPlay());
    step();
    EXPECT_TRUE(service_->is_loop());
    EXPECT_TRUE(service_->is_unit_mute());
    EXPECT_EQ(service_->get_master_volume(), 1.0f);
    left_click(116, 118); // loop
    left_click(116, 150); // unit mute
    left_click(216, 132); // the slider's middle
    step();
    EXPECT_FALSE(service_->is_loop());
    EXPECT_FALSE(service_->is_unit_mute());
    EXPECT_EQ(service_->get_master_volume(), 0.5f);
}

} // namespace
