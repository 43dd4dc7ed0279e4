// How wide a window must be for the window manager to show its whole caption.
#pragma once

#include <QString>
#include <QWidget>

// A window manager shortens a caption that does not fit between the title bar's icon and its
// buttons ("error" read "e… r"). The width that shows it whole: the caption in the title's bold
// text with room for that furniture, eight lines' height (a little more than an icon and three
// buttons take), at most the screen's width; 0 for no caption.
int rzpq_caption_width(const QWidget* window, const QString& caption);
