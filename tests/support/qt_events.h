// Qt events given to the running composer's view, as a user's keyboard and mouse give them.
#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QWidget>

#include "framework/platform/qt/window_handle.h"

namespace rztest {

inline QWidget* view_of(rzpWindow* window) {
    auto* top = reinterpret_cast<QWidget*>(window);
    for (QWidget* w : top->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (!qobject_cast<QMenuBar*>(w)) return w;
    return nullptr;
}

inline void key(QWidget* view, bool press, int qt_key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent e(press ? QEvent::KeyPress : QEvent::KeyRelease, qt_key, modifiers);
    QApplication::sendEvent(view, &e);
}

inline void mouse(QWidget* view, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held,
                  QPoint at) {
    QMouseEvent e(type, QPointF(at), view->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(view, &e);
}

// The pointer over the view (the left button held or not), the left button, a click there.
inline void move_to(QWidget* view, int x, int y) {
    mouse(view, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, QPoint(x, y));
}

inline void drag_move(QWidget* view, int x, int y) {
    mouse(view, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, QPoint(x, y));
}

inline void left(QWidget* view, bool press, int x, int y) {
    mouse(view, press ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease, Qt::LeftButton,
          press ? Qt::LeftButton : Qt::NoButton, QPoint(x, y));
}

inline void click(QWidget* view, int x, int y) {
    move_to(view, x, y);
    left(view, true, x, y);
    left(view, false, x, y);
}

} // namespace rztest
