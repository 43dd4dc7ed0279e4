/*
 * Tracks the wait cursor in one flag and pushes or pops Qt's override cursor only when that flag
 * changes; without a GUI application only the flag moves.
 */
#include "framework/platform/qt/cursor.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>

namespace {
bool g_wait = false;
} // namespace

void rzp_cursor_set_wait(bool on) {
    if (on == g_wait) return;
    g_wait = on;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    if (on)
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    else
        QGuiApplication::restoreOverrideCursor();
}

bool rzp_cursor_is_wait() {
    return g_wait;
}
