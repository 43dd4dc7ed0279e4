/*
 * Reads and sets the geometry and show state of the widgets behind rzpWindow handles, turning Qt's
 * position-and-size QRect into an rzpRect with exclusive right and bottom. A null handle gives
 * false, null or hidden. rzp_center_frame is plain arithmetic for callers placing a frame on a
 * work area.
 */
#include "framework/platform/qt/window_ops.h"

#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <cstdint>

#include "framework/platform/qt/qt_widget.h"

namespace {

rzpRect to_rect(const QRect& r) {
    // QRect at (10, 20), 100 wide and 50 high, becomes {10, 20, 110, 70}; QRect::right() would
    // give the inclusive 109.
    return rzpRect{r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
}

} // namespace

void rzp_center_frame(const rzpRect& on, int width, int height, const rzpMargins& margins,
                      const rzpRect& work, int* x, int* y) {
    // 64-bit: a frame's corners may lie anywhere in the int range.
    const int64_t w = int64_t{width} + margins.left + margins.right;
    const int64_t h = int64_t{height} + margins.top + margins.bottom;
    // Example: on = {0, 0, 1000, 800}, client 400 x 300, margins {4, 30, 4, 4}: w = 408, h = 334,
    // fx = (1000 - 408) / 2 = 296, fy = (800 - 334) / 2 = 233.
    int64_t fx = on.left + (int64_t{on.right} - on.left - w) / 2;
    int64_t fy = on.top + (int64_t{on.bottom} - on.top - h) / 2;
    if (fx + w > work.right) fx = work.right - w;
    if (fy + h > work.bottom) fy = work.bottom - h;
    // Left and top are clamped last: on a work area smaller than the frame, the frame's top-left
    // and title bar stay on it while the right and bottom hang off.
    if (fx < work.left) fx = work.left;
    if (fy < work.top) fy = work.top;
    *x = static_cast<int>(fx);
    *y = static_cast<int>(fy);
}

bool rzp_screen_work_area(rzpRect* out) {
    QScreen* s = QGuiApplication::primaryScreen();
    if (!s || !out) return false;
    *out = to_rect(s->availableGeometry());
    return true;
}

bool rzp_window_get_rect(rzpWindow* window, rzpRect* out) {
    QWidget* w = rzpq_widget(window);
    if (!w || !out) return false;
    QRect r = w->geometry();
    // A child's geometry is relative to its parent; its global position puts the rectangle in
    // screen coordinates like a top-level one's.
    if (!w->isWindow()) r.moveTopLeft(w->mapToGlobal(QPoint(0, 0)));
    *out = to_rect(r);
    return true;
}

bool rzp_window_get_normal_rect(rzpWindow* window, rzpRect* out) {
    QWidget* w = rzpq_widget(window);
    if (!w || !out) return false;
    QRect r = (w->isMaximized() || w->isMinimized()) ? w->normalGeometry() : w->geometry();
    // Where normalGeometry() gives an empty rectangle, the current geometry stands in.
    if (r.isEmpty()) r = w->geometry();
    *out = to_rect(r);
    return true;
}

bool rzp_window_fit(rzpWindow* window) {
    QWidget* w = rzpq_widget(window);
    if (!w) return false;
    // Activating the layout first lets adjustSize() see the size hints of texts set since the last
    // layout pass.
    if (QLayout* l = w->layout()) l->activate();
    w->adjustSize();
    return true;
}

rzpWindow* rzp_window_get_parent(rzpWindow* window) {
    QWidget* w = rzpq_widget(window);
    if (!w || !w->parentWidget()) return nullptr;
    // The parent's top-level window, so an embedded child answers the window that holds it.
    return rzpq_handle(w->parentWidget()->window());
}

int rzp_window_get_show_state(rzpWindow* window) {
    QWidget* w = rzpq_widget(window);
    if (!w || !w->isVisible()) return rzpSHOW_HIDDEN;
    if (w->isMinimized()) return rzpSHOW_MINIMIZED;
    if (w->isMaximized()) return rzpSHOW_MAXIMIZED;
    return rzpSHOW_NORMAL;
}

bool rzp_window_move(rzpWindow* window, int x, int y) {
    QWidget* w = rzpq_widget(window);
    if (!w) return false;
    // setGeometry places the client area, whereas move() in rzp_window_move_frame places a
    // top-level widget's frame.
    w->setGeometry(x, y, w->width(), w->height());
    return true;
}

bool rzp_window_move_frame(rzpWindow* window, int x, int y) {
    QWidget* w = rzpq_widget(window);
    if (!w) return false;
    // A top-level widget's position is its frame's: before the window exists, X11 window
    // managers are asked to place the frame, not the client area.
    w->move(x, y);
    return true;
}

bool rzp_window_set_rect(rzpWindow* window, const rzpRect* rect) {
    QWidget* w = rzpq_widget(window);
    // Empty or inverted rectangles are refused: {10, 10, 10, 50} has zero width.
    if (!w || !rect || rect->right <= rect->left || rect->bottom <= rect->top) return false;
    w->setGeometry(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
    return true;
}

bool rzp_window_apply_limits(rzpWindow* window) {
    QWidget* w = rzpq_widget(window);
    if (!w) return false;
    if (QLayout* l = w->layout()) l->activate();
    const QSize s = w->size().expandedTo(w->minimumSize()).boundedTo(w->maximumSize());
    if (s != w->size()) w->resize(s);
    return true;
}

bool rzp_window_set_show_state(rzpWindow* window, int state) {
    QWidget* w = rzpq_widget(window);
    if (!w) return false;
    switch (state) {
    case rzpSHOW_HIDDEN:
        w->hide();
        break;
    case rzpSHOW_MINIMIZED:
        w->showMinimized();
        break;
    case rzpSHOW_MAXIMIZED:
        w->showMaximized();
        break;
    case rzpSHOW_NORMAL:
        w->showNormal();
        break;
    default:
        return false;
    }
    return true;
}

bool rzp_windows_can_move() {
    // Matches "wayland" and any name that starts with it.
    return !QGuiApplication::platformName().startsWith(QStringLiteral("wayland"));
}

bool rzp_window_raise(rzpWindow* window) {
    QWidget* w = rzpq_widget(window);
    if (!w || !w->isVisible()) return false;
    if (w->isMinimized()) w->showNormal();
    w->raise();
    w->activateWindow();
    return true;
}
