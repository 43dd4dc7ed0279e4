/*
 * Keeps the process's one QApplication, the platform name read at start and the installed Qt
 * translator in file-scope state. rzp_qt_start must run first; rzp_qt_set_japanese swaps the
 * translator in place, and rzp_qt_stop removes it before deleting the application.
 */
#include "framework/platform/qt/qt_app.h"

#include <QApplication>
#include <QByteArray>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <clocale>
#include <cstdlib>
#include <string>

namespace {

QApplication* g_app = nullptr;
std::string g_platform;
QTranslator* g_qt_words = nullptr;

void drop_qt_words() {
    if (!g_qt_words) return;
    QCoreApplication::removeTranslator(g_qt_words);
    delete g_qt_words;
    g_qt_words = nullptr;
}

bool has_display() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && x[0]) || (w && w[0]);
}

} // namespace

bool rzp_qt_start(int* argc, char** argv) {
    // An application object made elsewhere counts as started only when it is a QApplication; a
    // QCoreApplication answers false.
    if (QCoreApplication::instance()) return qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!argc || !argv) return false;
    const char* qpa = std::getenv("QT_QPA_PLATFORM");
    // Set before the QApplication constructor, which picks its platform plug-in from this
    // variable; a QT_QPA_PLATFORM the user gave is kept.
    if (!(qpa && qpa[0]) && !has_display()) qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
    try {
        g_app = new QApplication(*argc, argv);
    } catch (...) {
        g_app = nullptr;
        return false;
    }
    // Qt sets the locale from the environment; numbers in our text files stay "C".
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setQuitOnLastWindowClosed(false);
    g_platform = QGuiApplication::platformName().toStdString();
    return true;
}

void rzp_qt_stop() {
    // Removed while the application object still exists, since the translator is installed on it.
    drop_qt_words();
    delete g_app;
    g_app = nullptr;
    g_platform.clear();
}

bool rzp_qt_set_japanese(bool japanese) {
    if (!QCoreApplication::instance()) return false;
    try {
        // Whichever language comes next, the old translator goes first, so two never stack.
        drop_qt_words();
        // English is the words Qt is written in: nothing to load, even when the locale is another.
        if (!japanese) return true;
        auto* words = new QTranslator;
        if (!words->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"),
                         QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            delete words;
            return false;
        }
        QCoreApplication::installTranslator(words);
        g_qt_words = words;
        return true;
    } catch (...) {
        return false;
    }
}

const char* rzp_qt_platform_name() {
    return g_platform.c_str();
}
