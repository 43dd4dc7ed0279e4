/*
 * Measures a caption in the window's font made bold, adds eight line heights, and caps the result
 * at the available width of the window's screen when it has one.
 */
#include "framework/platform/qt/caption.h"

#include <QFont>
#include <QFontMetrics>
#include <QScreen>
#include <algorithm>

int rzpq_caption_width(const QWidget* window, const QString& caption) {
    if (!window || caption.isEmpty()) return 0;
    QFont title = window->font();
    title.setBold(true);
    const QFontMetrics metrics(title);
    int width = metrics.horizontalAdvance(caption) + 8 * metrics.height();
    if (const QScreen* screen = window->screen())
        width = std::min(width, screen->availableGeometry().width());
    return width;
}
