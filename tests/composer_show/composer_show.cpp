// Runs the composer on a display with its File menu opened, for a screenshot:
//
//   composer_show SECONDS [PROJECT]
//
// The menu opens once the window is up; the composer closes by itself after SECONDS.
#include <QApplication>
#include <QMenuBar>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <string>
#include <vector>

#include "composer/composer.h"
#include "composer/ui/mouse.h"
#include "framework/platform/qt/qt_app.h"

namespace {

int g_ms = 4000;

void open_file_menu(void*) {
    QTimer::singleShot(800, [] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* bar = w->findChild<QMenuBar*>();
            if (bar && w->isVisible() && !bar->actions().isEmpty()) {
                bar->setActiveAction(bar->actions().first());
                break;
            }
        }
    });
    QTimer::singleShot(g_ms, [] {
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->findChild<QMenuBar*>()) w->close();
    });
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1) g_ms = static_cast<int>(std::atof(argv[1]) * 1000);
    std::vector<char*> args{argv[0]};
    if (argc > 2) args.push_back(argv[2]);
    args.push_back(nullptr);
    int n = static_cast<int>(args.size()) - 1;
    composer_set_loop_hook(open_file_menu, nullptr);
    const int code = composer_main(n, args.data(), nullptr);
    rzp_qt_stop();
    return code;
}
