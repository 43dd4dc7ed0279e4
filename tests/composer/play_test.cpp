// The running composer played and edited through its view's Qt events: Space starts the demo
// song (heard on the null device's output) and stops it; a note drawn in the keyboard roll with
// the mouse is saved with the menu's save command and is there after the project is loaded
// again.
#include <algorithm>
#include <filesystem>

#include "built_paths.h"
#include "composer/current.h"
#include "composer/project.h"
#include "composer/ui/interface.h"
#include "composer/ui/player_panel.h"
#include "composer/ui/roll.h"
#include "composer/ui/ruler.h"
#include "composer/ui/tab.h"
#include "composer_run.h"
#include "qt_events.h"
#include "engine/evelist.h"
#include "engine/service.h"
#include "framework/platform/qt/app_window.h"
#include "framework/platform/qt/draw_image.h"
#include "framework/sound/player.h"
#include "framework/ui/dxdraw.h"
#include "framework/ui/input_message.h"
#include "framework/ui/win_messages.h"
#include "song_fixture.h"
#include "tests/framework/audio_tap.h"

namespace {

namespace fs = std::filesystem;

// Posts a window message to the composer's window with an lparam of 0; the test uses it for
// WM_PAINT so that the draw target holds a painted frame before the optional screenshot.
void send(uint32_t message, uintptr_t wparam = 0) {
    rzpAppWindow_send_message(g_composer.window, message, wparam, 0);
}

// The state changes on the press (START_PRESSED or STOP_PRESSED) and takes effect on the release,
// so callers always send a press and then a release.
void space(bool press) {
    rztest::key(rztest::view_of(g_composer.window), press, Qt::Key_Space);
}

void mouse_at(int x, int y) {
    rztest::mouse(rztest::view_of(g_composer.window), QEvent::MouseMove, Qt::NoButton, Qt::NoButton,
                  QPoint(x, y));
}

// Qt reports the buttons held after the event, so a press carries LeftButton in its buttons and a
// release carries none.
void play_left(bool press, int x, int y) {
    rztest::mouse(rztest::view_of(g_composer.window),
                  press ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease, Qt::LeftButton,
                  press ? Qt::LeftButton : Qt::NoButton, QPoint(x, y));
}

// Holds the tap's mutex while scanning by_voice, because samples may be appended while the test
// reads. One non-zero sample in any voice counts as sound.
bool heard_sound(const rztest::AudioTap& tap) {
    std::lock_guard<std::mutex> hold(tap.m);
    for (const auto& [serial, samples] : tap.by_voice)
        if (std::any_of(samples.begin(), samples.end(), [](int16_t s) { return s != 0; })) return true;
    return false;
}

TEST(ComposerPlay, SpacePlaysAndStopsAndANoteDrawnInTheRollIsSavedAndReloaded) {
    rztest::ComposerRun c;
    rztest::AudioTap tap;
    tap.attach(c.device);
    const fs::path song = c.base / "song.rzkop";
    // The demo song is copied into the run's base folder, so the save further down writes to the
    // copy and never to the resource.
    fs::copy_file(fs::path(RZ_SOURCE_DIR) / "resources" / "demo" / "demo.rzkop", song);
    // When this variable is set, it names a PNG file that receives the frame painted while the
    // song plays.
    const char* shot = std::getenv("RZ_PLAY_SHOT");
    // Both start at -1 and are set only inside the hook, so the EXPECT_GE on clock after the run
    // shows the hook reached the drawing step.
    int32_t clock = -1, key = -1;
    c.in_loop = [&] {
        ASSERT_TRUE(LoadProject(g_composer.window, song.u16string().c_str(), nullptr, nullptr));
        mouse_at(0, 0);

        space(true);
        EXPECT_EQ(if_Player_GetState(), PLAYER_START_PRESSED);
        space(false);
        EXPECT_EQ(if_Player_GetState(), PLAYER_PLAYING);
        EXPECT_TRUE(g_composer.player->is_playing());
        EXPECT_TRUE(rztest::eventually([&] { return heard_sound(tap); }));
        send(WM_PAINT);
        if (shot) g_composer.draw->get_target()->write_png(shot);
        space(true);
        space(false);
        EXPECT_EQ(if_Player_GetState(), PLAYER_STOPPED);
        // The state reads STOPPED at once, but the player may still be playing briefly, so this
        // check polls.
        EXPECT_TRUE(rztest::eventually([&] { return !g_composer.player->is_playing(); }));

        // The composer starts in the voice tab: the keyboard tab first, then a click in the
        // roll's third grid cell, on the second row in view.
        mouse_at(100, 56);
        play_left(true, 100, 56);
        play_left(false, 100, 56);
        // The roll's rectangle, grid and scroll read below only make sense in the keyboard tab, so
        // a miss ends the hook here.
        ASSERT_EQ(if_Tab_GetMode(), 2);
        // Selects unit 0, the unit whose events are read back after the reload.
        Unit_Select(0, true);
        const qoFRect roll = if_Roll_GetRect();
        // Lands 3 dots into the third grid cell, clear of the boundary between cells 2 and 3.
        const int x = static_cast<int>(roll.left) + 2 * if_Ruler_GetGridWidth() + 3;
        const int y = static_cast<int>(roll.top) + 20;
        // Rows are 16 dots high and counted from the scrolled top. With an offset of 0, y = top +
        // 20 gives row 1.
        const int row = (y - static_cast<int>(roll.top) + scrl_keyboard.get_offset()) / 16;
        clock = if_Ruler_ClockOfSongX(if_Ruler_SongXOfClient(static_cast<float>(x)) /
                                      if_Ruler_GetGridWidth() * if_Ruler_GetGridWidth());
        // Each row down lowers the key by 256; row 1 gives 0x8600.
        key = 0x8700 - row * 256;
        mouse_at(x, y);
        play_left(true, x, y);
        play_left(false, x, y);
        ASSERT_TRUE(Main_OnCommand(g_composer.window, 40017));
        // Reloading after the save means the events checked below come from the written file.
        ASSERT_TRUE(LoadProject(g_composer.window, song.u16string().c_str(), nullptr, nullptr));
        const auto events = rztest::unit_events(g_composer.service->evelist, 0);
        // The drawn note is one grid cell long, so its ON event's value is the clock span of one
        // grid width.
        const int32_t length = if_Ruler_ClockOfSongX(if_Ruler_GetGridWidth());
        EXPECT_NE(std::find(events.begin(), events.end(), rztest::Ev{clock, 0, rznaEVENTKIND_ON, length}),
                  events.end());
        EXPECT_NE(std::find(events.begin(), events.end(), rztest::Ev{clock, 0, rznaEVENTKIND_KEY, key}),
                  events.end());
        EXPECT_NE(std::find(events.begin(), events.end(), rztest::Ev{clock, 0, rznaEVENTKIND_VELOCITY, 104}),
                  events.end());
        // Closing the composer ends the loop, so c.run returns.
        rztest::ComposerRun::close();
    };
    ASSERT_EQ(c.run(), 0);
    ASSERT_TRUE(c.hook_ran);
    EXPECT_GE(clock, 0);
}

} // namespace
