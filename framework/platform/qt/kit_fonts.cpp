/*
 * Lists the scalable font families through a callback, tells whether a family exists, and sets a
 * widget's font. Qt exceptions are caught, so these entry points answer 0 or false instead of
 * throwing.
 */
#include "framework/platform/qt/kit_fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QWidget>

#include "framework/platform/qt/qt_widget.h"

int rzp_font_families(rzpFontFamilyFn fn, void* user) {
    if (!fn) return 0;
    int count = 0;
    try {
        const QStringList families = QFontDatabase::families();
        for (const QString& family : families) {
            if (!QFontDatabase::isScalable(family)) continue;
            const std::u16string name = family.toStdU16String();
            // The count rises before the callback runs, so the name that stops the walk is
            // counted: a callback that answers false on the third name gives 3.
            ++count;
            if (!fn(name.c_str(), user)) break;
        }
    } catch (...) {
    }
    return count;
}

bool rzp_font_installed(const char16_t* family) {
    if (!family || !family[0]) return false;
    try {
        return QFontDatabase::hasFamily(QString::fromUtf16(family));
    } catch (...) {
        return false;
    }
}

bool rzp_control_set_font(rzpWindow* control, const char16_t* family, int pixel_height, bool fixed_pitch) {
    QWidget* w = rzpq_widget(control);
    if (!w || pixel_height < 1) return false;
    // Starting from the parent's font lets the attributes not set here (style, italics and so on)
    // follow the dialog rather than the control's own defaults.
    QFont font = w->parentWidget() ? w->parentWidget()->font() : w->font();
    if (family && *family) font.setFamily(QString::fromUtf16(family));
    font.setPixelSize(pixel_height);
    font.setWeight(QFont::Normal);
    font.setFixedPitch(fixed_pitch);
    if (fixed_pitch) font.setStyleHint(QFont::TypeWriter);
    w->setFont(font);
    return true;
}
