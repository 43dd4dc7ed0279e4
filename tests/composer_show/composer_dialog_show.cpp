// Runs the composer on a display with one of its dialogs open, for a screenshot:
//
//   composer_dialog_show DIALOG SECONDS [PROJECT [INDEX]]
//
// DIALOG is a template name (DLG_DELAY, ...); INDEX the unit or voice the unit and voice
// dialogs show (0 without it). The dialog opens once the window is up, through
// the command that opens it; after SECONDS it is cancelled and the composer closes.
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "composer/app.h"
#include "composer/composer.h"
#include "composer/current.h"
#include "composer/dialogs/dialogs.h"
#include "composer/project.h"
#include "composer/units.h"
#include "composer/voices.h"
#include "composer/ui/selection.h"
#include "framework/platform/qt/qt_app.h"

namespace {

int g_ms = 4000;
std::string g_dialog;
int g_index = 0;

struct Row {
    const char* name;
    std::function<void()> open;
};

void open_dialog(void*) {
    if_Selection_Set(480, 3 * 1920);
    const Row rows[] = {
        {"DLG_ABOUT", [] { Dialog_About(g_composer.window); }},
        {"DLG_PROPERTY", [] { Dialog_Property(g_composer.window); }},
        {"DLG_COMMENT", [] { Dialog_Comment(g_composer.window); }},
        {"DLG_CONFIG", [] { Dialog_Config(g_composer.window); }},
        {"DLG_COPYMEAS", [] { Dialog_CopyMeas(g_composer.window); }},
        {"DLG_SCOPE", [] { Dialog_Scope(g_composer.window); }},
        {"DLG_EVENTVOLUME", [] { Dialog_EventVolume(g_composer.window, EVENTVOLUME_TRANSPOSE); }},
        {"DLG_DELAY", [] { Dialog_Delay(-1); }},
        {"DLG_OVERDRIVE", [] { Dialog_Overdrive(-1); }},
        {"DLG_PROJECT", [] { Project_EditProperties(); }},
        {"DLG_ADDUNIT", [] { Unit_Add(); }},
        {"DLG_UNIT", [] { Unit_Config(g_index); }},
        {"DLG_WOICE", [] { Woice_Config(g_index); }},
    };
    QTimer::singleShot(g_ms, [] {
        if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
        QTimer::singleShot(200, [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible()) w->close();
        });
    });
    for (const Row& r : rows)
        if (g_dialog == r.name) r.open();
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1) g_dialog = argv[1];
    if (argc > 2) g_ms = static_cast<int>(std::atof(argv[2]) * 1000);
    std::vector<char*> args{argv[0]};
    if (argc > 3) args.push_back(argv[3]);
    if (argc > 4) g_index = std::atoi(argv[4]);
    args.push_back(nullptr);
    const int n = static_cast<int>(args.size()) - 1;
    composer_set_loop_hook(open_dialog, nullptr);
    const int code = composer_main(n, args.data(), nullptr);
    rzp_qt_stop();
    return code;
}
