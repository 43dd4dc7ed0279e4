// The running composer's view: keys and buttons given to it reach the main window's procedure,
// which keeps them in the key and mouse state, and the cursor follows the mouse.
#include <gtest/gtest.h>

#include "composer/app.h"
#include "composer_run.h"
#include "qt_events.h"
#include "framework/ui/input_message.h"
#include "framework/ui/input_state.h"
#include "framework/ui/win_messages.h"

namespace {

using rztest::ComposerRun;

using rztest::key;
using rztest::mouse;
using rztest::view_of;

TEST(ComposerInput, TheViewsKeysAndButtonsReachTheKeyAndMouseState) {
    ComposerRun c;
    c.in_loop = [&] {
        struct Close {
            ~Close() { ComposerRun::close(); }
        } close;
        QWidget* view = view_of(g_composer.window);
        ASSERT_NE(view, nullptr);
        input_reset();
        key(view, true, Qt::Key_Z);
        EXPECT_TRUE(input_key_down('Z'));
        key(view, true, Qt::Key_Exclam, Qt::ShiftModifier);
        EXPECT_TRUE(input_key_down('1'));
        key(view, true, Qt::Key_F, Qt::AltModifier); // a system key: not held
        EXPECT_FALSE(input_key_down('F'));
        key(view, false, Qt::Key_Z);
        key(view, false, Qt::Key_Exclam, Qt::ShiftModifier);
        EXPECT_FALSE(input_key_down('Z'));
        EXPECT_FALSE(input_key_down('1'));

        mouse(view, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, QPoint(123, 45));
        int x = 0, y = 0;
        input_cursor_client(&x, &y);
        EXPECT_EQ(x, 123);
        EXPECT_EQ(y, 45);
        mouse(view, QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, QPoint(130, 50));
        EXPECT_TRUE(input_right_down());
        EXPECT_TRUE(input_is_captured());
        mouse(view, QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, QPoint(131, 51));
        EXPECT_FALSE(input_right_down());
        EXPECT_FALSE(input_is_captured());
        input_cursor_client(&x, &y);
        EXPECT_EQ(x, 131);
        EXPECT_EQ(y, 51);
    };
    EXPECT_EQ(c.run(), 0);
    EXPECT_TRUE(c.hook_ran);
}

} // namespace
