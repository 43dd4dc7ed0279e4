// Whether a shown dialog's texts fit their controls in each control's own font and style:
// labels, button texts and group titles; every entry of a drop-down list in the list's text
// field, not only the one shown; the text of an edit inside its text area. A control placed in
// fixed units measured for another font or style cuts its text at the edge.
#pragma once

#include <QAbstractButton>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>

#include <algorithm>
#include <string>
#include <vector>

namespace rztest {

// The widest line of a text in the control's font.
inline int dialog_fit_text_width(const QWidget* w, const QString& text) {
    const QFontMetrics m(w->font());
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, m.horizontalAdvance(line));
    return widest;
}

// The width a drop-down list draws its entry in: the style's text field less the pixel the
// label keeps on either side.
inline int dialog_fit_combo_room(const QComboBox* c) {
    QStyleOptionComboBox o;
    o.initFrom(c);
    o.rect = c->rect();
    o.editable = c->isEditable();
    o.frame = c->hasFrame();
    o.subControls = QStyle::SC_All;
    return c->style()->subControlRect(QStyle::CC_ComboBox, &o, QStyle::SC_ComboBoxEditField, c).width() - 2;
}

// The width an edit draws its text in: the style's contents less the edit's text margins and
// the two pixels it keeps on either side.
inline int dialog_fit_edit_room(const QLineEdit* e) {
    QStyleOptionFrame o;
    o.initFrom(e);
    o.rect = e->contentsRect();
    o.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &o, e) : 0;
    o.midLineWidth = 0;
    o.state |= QStyle::State_Sunken;
    const QRect r = e->style()->subElementRect(QStyle::SE_LineEditContents, &o, e);
    const QMargins m = e->textMargins();
    return r.width() - m.left() - m.right() - 2 * 2;
}

// One line for every visible control whose text does not fit, named by label (its number).
inline std::vector<std::string> dialog_cut_texts(const std::vector<QWidget*>& controls,
                                                 const std::vector<int>& labels) {
    std::vector<std::string> cut;
    auto check = [&](bool fits, size_t i, const QString& text) {
        if (!fits) cut.push_back(std::to_string(labels[i]) + " \"" + text.toStdString() + "\"");
    };
    for (size_t i = 0; i < controls.size(); ++i) {
        QWidget* w = controls[i];
        if (!w->isVisible()) continue;
        if (auto* l = qobject_cast<QLabel*>(w)) {
            if (!l->wordWrap())
                check(dialog_fit_text_width(l, l->text()) <= l->contentsRect().width(), i, l->text());
        } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            check(b->sizeHint().width() <= b->width(), i, b->text());
        } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
            check(dialog_fit_text_width(g, g->title()) <= g->width(), i, g->title());
        } else if (auto* c = qobject_cast<QComboBox*>(w)) {
            const int room = dialog_fit_combo_room(c);
            for (int k = 0; k < c->count(); ++k)
                check(dialog_fit_text_width(c, c->itemText(k)) <= room, i, c->itemText(k));
        } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
            check(dialog_fit_text_width(e, e->text()) <= dialog_fit_edit_room(e), i, e->text());
        }
        check(w->minimumSizeHint().width() <= w->width(), i, QStringLiteral("(its least width)"));
        check(w->minimumSizeHint().height() <= w->height(), i, QStringLiteral("(its least height)"));
    }
    return cut;
}

} // namespace rztest
