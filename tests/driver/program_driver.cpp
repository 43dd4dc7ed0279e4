// A program run as a process with a user at it, for tests that need what only a process shows
// (a crash, an exit code) and a box answered: the program's own entry, the real message boxes
// and dialogs, and a user who acts when the test leaves a file in the folder $RZ_DRIVER_DIR:
//   "answer"  closes the open box as its OK button does (the file is taken away again);
//   "quit"    chooses the program's Quit menu item.
// Each box is written to the folder's "boxes" file as "shown <caption>: <text>" (on one line)
// when it opens and "closed" once it has been answered.
#include <QApplication>
#include <QFile>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "framework/platform/qt/menu.h"
#include "framework/platform/qt/qt_app.h"
#include "framework/ui/presenter_qt.h"

#if defined(RZ_DRIVE_COMPOSER)
#include "composer/app.h"
#include "composer/composer.h"
#elif defined(RZ_DRIVE_NOISE)
#include "noise_designer/app.h"
#include "noise_designer/noise_designer.h"
#elif defined(RZ_DRIVE_VOICE)
#include "voice_editor/app.h"
#include "voice_editor/voice_editor.h"
#else
#error "a driven program is named at build time"
#endif

namespace {

std::string g_dir;

bool marker_taken(const char* name) {
    const QString path = QString::fromStdString(g_dir + "/" + name);
    return QFile::exists(path) && QFile::remove(path);
}

void note(const std::string& line) {
    FILE* f = std::fopen((g_dir + "/boxes").c_str(), "a");
    if (!f) return;
    std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
}

// One line: a line break of the text shows as " | ".
std::string line_of(const char16_t* text) {
    return text ? QString::fromUtf16(text).replace(u'\n', QStringLiteral(" | ")).toStdString()
                : std::string();
}

class UserPresenter : public qoQtPresenter {
  public:
    int message_box(void* owner, const char16_t* text, const char16_t* caption, unsigned style) override {
        note("shown " + line_of(caption) + ": " + line_of(text));
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [] {
            if (!marker_taken("answer")) return;
            if (QWidget* box = QApplication::activeModalWidget()) box->close();
        });
        answer.start(20);
        const int r = qoQtPresenter::message_box(owner, text, caption, style);
        note("closed");
        return r;
    }
};

void in_loop(void*) {
    auto* quit = new QTimer(QCoreApplication::instance());
    QObject::connect(quit, &QTimer::timeout, [] {
        if (!marker_taken("quit")) return;
#if defined(RZ_DRIVE_COMPOSER)
        rzp_menu_choose(g_composer.menu, 40001);
#elif defined(RZ_DRIVE_NOISE)
        rzp_menu_choose(g_noise.menu, 40000);
#else
        rzp_menu_choose(g_voice.menu, 40000);
#endif
    });
    quit->start(20);
}

} // namespace

int main(int argc, char** argv) {
    const char* dir = std::getenv("RZ_DRIVER_DIR");
    if (!dir || !dir[0]) return 2;
    g_dir = dir;
    UserPresenter presenter;
    qoMessage_set_presenter(&presenter);
#if defined(RZ_DRIVE_COMPOSER)
    composer_set_loop_hook(in_loop, nullptr);
    const int code = composer_main(argc, argv, nullptr);
#elif defined(RZ_DRIVE_NOISE)
    noise_designer_set_loop_hook(in_loop, nullptr);
    const int code = noise_designer_main(argc, argv, nullptr);
#else
    voice_editor_set_loop_hook(in_loop, nullptr);
    const int code = voice_editor_main(argc, argv, nullptr);
#endif
    qoMessage_set_presenter(nullptr);
    rzp_qt_stop();
    return code;
}
