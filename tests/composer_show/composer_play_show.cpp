// Runs the composer on a display, loads the project given and starts playback with the Space
// key's messages, for a screenshot while it plays:
//
//   composer_play_show SECONDS PROJECT
//
// Space goes down and up once the window is up; the composer closes by itself after SECONDS.
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <vector>

#include "composer/app.h"
#include "composer/composer.h"
#include "framework/platform/qt/app_window.h"
#include "framework/platform/qt/qt_app.h"
#include "framework/ui/win_messages.h"

namespace {

int g_ms = 4000;

void press_space(void*) {
    QTimer::singleShot(800, [] {
        rzpAppWindow_send_message(g_composer.window, WM_KEYDOWN, VK_SPACE, 0);
        rzpAppWindow_send_message(g_composer.window, WM_KEYUP, VK_SPACE, 0);
    });
    QTimer::singleShot(g_ms, [] { rzpAppWindow_send_message(g_composer.window, WM_CLOSE, 0, 0); });
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1) g_ms = static_cast<int>(std::atof(argv[1]) * 1000);
    std::vector<char*> args{argv[0]};
    if (argc > 2) args.push_back(argv[2]);
    args.push_back(nullptr);
    int n = static_cast<int>(args.size()) - 1;
    composer_set_loop_hook(press_space, nullptr);
    const int code = composer_main(n, args.data(), nullptr);
    rzp_qt_stop();
    return code;
}
