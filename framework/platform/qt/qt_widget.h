// Inside the Qt room an rzpWindow is a QWidget; these two casts are the only place that says so.
// Only this room includes this header.
#pragma once

#include <QWidget>

#include "framework/platform/qt/window_handle.h"

inline QWidget* rzpq_widget(rzpWindow* window) {
    return reinterpret_cast<QWidget*>(window);
}

inline rzpWindow* rzpq_handle(QWidget* widget) {
    return reinterpret_cast<rzpWindow*>(widget);
}
