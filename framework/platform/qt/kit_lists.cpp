/*
 * Each tab bar or row list gets a hidden QObject child, a TabsState or a RowsState. tabs() or
 * rows() makes it on first use and later finds it again by its object name. It holds the bar's
 * image list or the columns' alignments, and it connects the widget's signals to rzp_dlg_notify.
 * Changes the program makes run under a QSignalBlocker, so only input reaching the widget notifies
 * the dialog. The rzp_dlg_user_* functions send synthetic mouse and key events to the widgets, so
 * the same signals and the row filter's bookkeeping run as they would for a real hand.
 */
#include "framework/platform/qt/kit_lists.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTreeWidget>
#include <vector>

#include "framework/platform/qt/dialog_kit.h"
#include "framework/platform/qt/qt_text.h"
#include "framework/platform/qt/qt_widget.h"

namespace {

// The two virtual-key codes rzp_dlg_user_row_key accepts; each is mapped to a Qt arrow key.
constexpr int kUpKey = 0x26;
constexpr int kDownKey = 0x28;

// A tab bar's image list and its wiring, kept as a child of the bar.
class TabsState : public QObject {
  public:
    // The state is parented to the bar, so it is destroyed with the bar. The QPointer d turns a
    // notification into nothing once the dialog is gone.
    TabsState(QTabBar* bar, rzpWindow* dialog, int id) : QObject(bar) {
        setObjectName(QStringLiteral("rzp_tabs_state"));
        QPointer<QWidget> d(rzpq_widget(dialog));
        // Only the user's changes come here: the program's run under a signal blocker.
        connect(bar, &QTabBar::currentChanged, this, [d, id] {
            if (d) rzp_dlg_notify(rzpq_handle(d), id, rzpTABS_SELCHANGE);
        });
    }
    // Indices into this vector are the image numbers that rzp_tabs_add and rzp_tabs_set_image
    // take, and that each tab's data records.
    std::vector<QIcon> images;
};

// A row list's column alignments and the selection at the last press, kept as a child of it.
class RowsState : public QObject {
  public:
    // Turns the tree into a flat single-selection row list with no columns, so columns come only
    // from rzp_rows_add_column. The filter goes on the viewport because that is the widget mouse
    // presses reach.
    RowsState(QTreeWidget* tree, rzpWindow* dialog, int id) : QObject(tree), tree_(tree) {
        setObjectName(QStringLiteral("rzp_rows_state"));
        tree->setRootIsDecorated(false);
        tree->setItemsExpandable(false);
        tree->setSelectionMode(QAbstractItemView::SingleSelection);
        tree->setSelectionBehavior(QAbstractItemView::SelectRows);
        tree->setAllColumnsShowFocus(true);
        tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
        tree->setUniformRowHeights(true);
        tree->setColumnCount(0);
        tree->header()->setStretchLastSection(false);
        tree->viewport()->installEventFilter(this);
        QPointer<QWidget> d(rzpq_widget(dialog));
        connect(tree, &QTreeWidget::itemSelectionChanged, this, [d, id] {
            if (d) rzp_dlg_notify(rzpq_handle(d), id, rzpROWS_SELCHANGE);
        });
        // A click counts only when its row equals the selection recorded at the press. With row 2
        // selected, a press on row 2 gives CLICK; a press on row 3 gives only SELCHANGE. before_
        // is reset so one recorded press serves one click.
        connect(tree, &QAbstractItemView::clicked, this, [this, d, id](const QModelIndex& index) {
            const bool same = index.isValid() && index.row() == before_;
            before_ = -2;
            if (same && d) rzp_dlg_notify(rzpq_handle(d), id, rzpROWS_CLICK);
        });
        connect(tree, &QAbstractItemView::doubleClicked, this, [d, id](const QModelIndex& index) {
            if (index.isValid() && d) rzp_dlg_notify(rzpq_handle(d), id, rzpROWS_DBLCLK);
        });
    }
    // One entry per column added by rzp_rows_add_column, in column order, read by rzp_rows_insert
    // for each new row.
    std::vector<bool> right;

    // Uses the first selected item; single selection keeps at most one. Answers -1 when nothing is
    // selected.
    int selected() const {
        const QList<QTreeWidgetItem*> s = tree_->selectedItems();
        return s.isEmpty() ? -1 : tree_->indexOfTopLevelItem(s.first());
    }

  protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        // The row selected before a press: a click on it is a click on the selected row. The
        // second press of a double click is no click.
        if (e->type() == QEvent::MouseButtonPress)
            before_ = selected();
        else if (e->type() == QEvent::MouseButtonDblClick)
            before_ = -2;
        // The event is never consumed; the tree still handles the press.
        return QObject::eventFilter(o, e);
    }

  private:
    QTreeWidget* tree_;
    // -2 means no press is pending. It can never equal a valid row, nor the -1 that selected()
    // gives for no selection.
    int before_ = -2;
};

// Null when the control is missing or is not a QTabBar.
QTabBar* tab_bar(rzpWindow* dialog, int id) {
    return qobject_cast<QTabBar*>(rzpq_widget(rzp_dlg_item(dialog, id)));
}

// Makes the state on first use. A second call finds it again, so signals are connected once per
// bar. Answers null if the bar is missing or construction throws.
TabsState* tabs(rzpWindow* dialog, int id) {
    QTabBar* bar = tab_bar(dialog, id);
    if (!bar) return nullptr;
    if (auto* s = bar->findChild<TabsState*>(QStringLiteral("rzp_tabs_state"), Qt::FindDirectChildrenOnly))
        return s;
    try {
        return new TabsState(bar, dialog, id);
    } catch (...) {
        return nullptr;
    }
}

QTreeWidget* tree_of(rzpWindow* dialog, int id) {
    return qobject_cast<QTreeWidget*>(rzpq_widget(rzp_dlg_item(dialog, id)));
}

// The first call for a tree resets its columns to none. rzp_rows_add_column calls this before
// adding, so the state always exists before any column does.
RowsState* rows(rzpWindow* dialog, int id) {
    QTreeWidget* tree = tree_of(dialog, id);
    if (!tree) return nullptr;
    if (auto* s = tree->findChild<RowsState*>(QStringLiteral("rzp_rows_state"), Qt::FindDirectChildrenOnly))
        return s;
    try {
        return new RowsState(tree, dialog, id);
    } catch (...) {
        return nullptr;
    }
}

// Negative rows give null; Qt's topLevelItem also gives null past the last row.
QTreeWidgetItem* row_item(rzpWindow* dialog, int id, int row) {
    QTreeWidget* tree = tree_of(dialog, id);
    return tree && row >= 0 ? tree->topLevelItem(row) : nullptr;
}

// Always the left button. It is held during a press or double click and released in the release
// event, as a real mouse would report. sendEvent delivers the event before returning.
void send_mouse(QWidget* target, QEvent::Type type, const QPoint& at) {
    const QPointF local(at);
    const QPointF global(target->mapToGlobal(at));
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, local, global, Qt::LeftButton, held, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &e);
}

} // namespace

// Replaces the whole list. An unreadable or null path leaves an empty icon in its slot, so later
// indices stay aligned; the answer is then false, but the list is still replaced. Tabs added
// earlier keep the icons they already show.
bool rzp_tabs_set_images(rzpWindow* dialog, int id, const char16_t* const* png_paths, int count) {
    TabsState* s = tabs(dialog, id);
    if (!s || count < 0 || (count > 0 && !png_paths)) return false;
    bool all = true;
    try {
        s->images.clear();
        for (int i = 0; i < count; ++i) {
            QImage image;
            if (!png_paths[i] || !image.load(QString::fromUtf16(png_paths[i]), "PNG")) all = false;
            s->images.push_back(image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image)));
        }
    } catch (...) {
        return false;
    }
    return all;
}

int rzp_tabs_add(rzpWindow* dialog, int id, const char16_t* text, int image) {
    TabsState* s = tabs(dialog, id);
    if (!s || !text) return -1;
    QTabBar* bar = tab_bar(dialog, id);
    // addTab on an empty bar makes the new tab current, which would otherwise emit currentChanged
    // and notify.
    const QSignalBlocker quiet(bar);
    const int index = bar->addTab(QString::fromUtf16(text));
    // An out-of-range image stores -1, so rzp_tabs_get_image reports none instead of an index
    // without an icon.
    if (image >= 0 && image < static_cast<int>(s->images.size())) {
        bar->setTabIcon(index, s->images[static_cast<size_t>(image)]);
        bar->setTabData(index, image);
    } else {
        bar->setTabData(index, -1);
    }
    return index;
}

bool rzp_tabs_set_image(rzpWindow* dialog, int id, int index, int image) {
    TabsState* s = tabs(dialog, id);
    QTabBar* bar = tab_bar(dialog, id);
    // s is non-null only when the bar exists, so bar is not null when count() is reached.
    if (!s || index < 0 || index >= bar->count()) return false;
    if (image >= 0 && image < static_cast<int>(s->images.size())) {
        bar->setTabIcon(index, s->images[static_cast<size_t>(image)]);
        bar->setTabData(index, image);
    } else {
        bar->setTabIcon(index, QIcon());
        bar->setTabData(index, -1);
    }
    return true;
}

int rzp_tabs_get_image(rzpWindow* dialog, int id, int index) {
    QTabBar* bar = tab_bar(dialog, id);
    if (!bar || index < 0 || index >= bar->count()) return -1;
    const QVariant v = bar->tabData(index);
    // A tab with no data stored reads as -1.
    return v.isValid() ? v.toInt() : -1;
}

int rzp_tabs_count(rzpWindow* dialog, int id) {
    QTabBar* bar = tab_bar(dialog, id);
    return bar ? bar->count() : -1;
}

int rzp_tabs_get_text(rzpWindow* dialog, int id, int index, char16_t* out, int size) {
    QTabBar* bar = tab_bar(dialog, id);
    if (!bar || index < 0 || index >= bar->count()) return -1;
    return rzpq_copy_out(bar->tabText(index), out, size);
}

bool rzp_tabs_select(rzpWindow* dialog, int id, int index) {
    QTabBar* bar = tab_bar(dialog, id);
    if (!bar || index < 0 || index >= bar->count()) return false;
    // The program's own selection is kept silent; only the user's change notifies.
    const QSignalBlocker quiet(bar);
    bar->setCurrentIndex(index);
    return true;
}

int rzp_tabs_selection(rzpWindow* dialog, int id) {
    QTabBar* bar = tab_bar(dialog, id);
    return bar ? bar->currentIndex() : -1;
}

// The new column's index is the old count, so columns are added left to right. A width of 0 or
// less becomes 0. Rows already present keep their alignments; only rows inserted later take this
// column's.
bool rzp_rows_add_column(rzpWindow* dialog, int id, const char16_t* title, int width, bool right_aligned) {
    RowsState* s = rows(dialog, id);
    if (!s || !title) return false;
    QTreeWidget* tree = tree_of(dialog, id);
    try {
        const int column = tree->columnCount();
        tree->setColumnCount(column + 1);
        QTreeWidgetItem* header = tree->headerItem();
        header->setText(column, QString::fromUtf16(title));
        header->setTextAlignment(column, right_aligned ? Qt::AlignRight | Qt::AlignVCenter
                                                       : Qt::AlignLeft | Qt::AlignVCenter);
        tree->setColumnWidth(column, width > 0 ? width : 0);
        s->right.push_back(right_aligned);
    } catch (...) {
        return false;
    }
    return true;
}

int rzp_rows_insert(rzpWindow* dialog, int id, int index, const char16_t* text) {
    RowsState* s = rows(dialog, id);
    if (!s || !text) return -1;
    QTreeWidget* tree = tree_of(dialog, id);
    // Inserting can shift or touch the selection; the blocker keeps that from notifying, as the
    // header promises.
    const QSignalBlocker quiet(tree);
    const int count = tree->topLevelItemCount();
    // Out-of-range indices append: with 5 rows, an index of -1 or 9 becomes 5.
    if (index < 0 || index > count) index = count;
    try {
        auto* item = new QTreeWidgetItem();
        // Every column's alignment is set on the new item so that the text set later through
        // rzp_rows_set_text lines up with its header.
        for (int c = 0; c < static_cast<int>(s->right.size()); ++c)
            item->setTextAlignment(c, s->right[static_cast<size_t>(c)] ? Qt::AlignRight | Qt::AlignVCenter
                                                                       : Qt::AlignLeft | Qt::AlignVCenter);
        item->setText(0, QString::fromUtf16(text));
        tree->insertTopLevelItem(index, item);
    } catch (...) {
        return -1;
    }
    return index;
}

bool rzp_rows_set_text(rzpWindow* dialog, int id, int row, int column, const char16_t* text) {
    QTreeWidgetItem* item = row_item(dialog, id, row);
    // The column must exist in the tree; text for a column beyond its count is refused.
    if (!item || !text || column < 0 || column >= item->treeWidget()->columnCount()) return false;
    item->setText(column, QString::fromUtf16(text));
    return true;
}

int rzp_rows_get_text(rzpWindow* dialog, int id, int row, int column, char16_t* out, int size) {
    QTreeWidgetItem* item = row_item(dialog, id, row);
    if (!item || column < 0 || column >= item->treeWidget()->columnCount()) return -1;
    return rzpq_copy_out(item->text(column), out, size);
}

int rzp_rows_count(rzpWindow* dialog, int id) {
    QTreeWidget* tree = tree_of(dialog, id);
    return tree ? tree->topLevelItemCount() : -1;
}

bool rzp_rows_clear(rzpWindow* dialog, int id) {
    QTreeWidget* tree = tree_of(dialog, id);
    if (!tree) return false;
    const QSignalBlocker quiet(tree);
    tree->clear();
    return true;
}

bool rzp_rows_select(rzpWindow* dialog, int id, int row) {
    QTreeWidget* tree = tree_of(dialog, id);
    // -1 is accepted and only clears the selection.
    if (!tree || row < -1 || row >= tree->topLevelItemCount()) return false;
    const QSignalBlocker quiet(tree);
    tree->clearSelection();
    if (row >= 0) {
        // Making the row current as well as selected lets the arrow keys move from it.
        tree->setCurrentItem(tree->topLevelItem(row));
        tree->topLevelItem(row)->setSelected(true);
    }
    return true;
}

int rzp_rows_selected(rzpWindow* dialog, int id) {
    // Creates the row state if it is missing, which installs its wiring.
    RowsState* s = tree_of(dialog, id) ? rows(dialog, id) : nullptr;
    return s ? s->selected() : -1;
}

int rzp_rows_column_width(rzpWindow* dialog, int id, int column) {
    QTreeWidget* tree = tree_of(dialog, id);
    if (!tree || column < 0 || column >= tree->columnCount()) return -1;
    return tree->columnWidth(column);
}

bool rzp_rows_column_right_aligned(rzpWindow* dialog, int id, int column) {
    RowsState* s = tree_of(dialog, id) ? rows(dialog, id) : nullptr;
    return s && column >= 0 && column < static_cast<int>(s->right.size()) &&
           s->right[static_cast<size_t>(column)];
}

bool rzp_dlg_user_tab(rzpWindow* dialog, int id, int index) {
    QTabBar* bar = tab_bar(dialog, id);
    if (!bar || !bar->isEnabled() || index < 0 || index >= bar->count()) return false;
    // Called for its side effect: it makes sure the notify wiring exists before the synthetic
    // click, so the change reaches the dialog.
    tabs(dialog, id);
    const QRect r = bar->tabRect(index);
    if (r.isEmpty()) {
        // A bar not laid out yet: the change as a click would make it.
        bar->setCurrentIndex(index);
        return true;
    }
    // A press and a release at the tab's center; no signal blocker is in force, so the change
    // notifies as a user's would.
    send_mouse(bar, QEvent::MouseButtonPress, r.center());
    send_mouse(bar, QEvent::MouseButtonRelease, r.center());
    return true;
}

namespace {

// Scrolls the row into view so that its rectangle is on screen. The point is 4 pixels inside the
// row's left edge at its vertical center. rows() installs the press filter first, so the click
// bookkeeping works.
bool row_point(rzpWindow* dialog, int id, int row, QTreeWidget** tree, QPoint* at) {
    QTreeWidgetItem* item = row_item(dialog, id, row);
    if (!item || !rows(dialog, id)) return false;
    *tree = item->treeWidget();
    if (!(*tree)->isEnabled()) return false;
    (*tree)->scrollToItem(item);
    const QRect r = (*tree)->visualItemRect(item);
    if (r.isEmpty()) return false;
    *at = QPoint(r.left() + 4, r.center().y());
    return true;
}

} // namespace

bool rzp_dlg_user_row_click(rzpWindow* dialog, int id, int row) {
    QTreeWidget* tree = nullptr;
    QPoint at;
    if (!row_point(dialog, id, row, &tree, &at)) return false;
    // The press lets the filter record the prior selection, and the release completes the clicked
    // signal.
    send_mouse(tree->viewport(), QEvent::MouseButtonPress, at);
    send_mouse(tree->viewport(), QEvent::MouseButtonRelease, at);
    return true;
}

bool rzp_dlg_user_row_double_click(rzpWindow* dialog, int id, int row) {
    QTreeWidget* tree = nullptr;
    QPoint at;
    if (!row_point(dialog, id, row, &tree, &at)) return false;
    // Press, release, double click, release is the order a real double click arrives in. The
    // double-click event resets before_, so the second half never counts as a click on the
    // selected row.
    send_mouse(tree->viewport(), QEvent::MouseButtonPress, at);
    send_mouse(tree->viewport(), QEvent::MouseButtonRelease, at);
    send_mouse(tree->viewport(), QEvent::MouseButtonDblClick, at);
    send_mouse(tree->viewport(), QEvent::MouseButtonRelease, at);
    return true;
}

// Only the two mapped keys are sent. The key press goes to the tree, which moves the current row;
// single selection makes the selection follow, and that notifies SELCHANGE.
bool rzp_dlg_user_row_key(rzpWindow* dialog, int id, int virtual_key) {
    QTreeWidget* tree = tree_of(dialog, id);
    if (!tree || !tree->isEnabled() || !rows(dialog, id)) return false;
    int key = 0;
    if (virtual_key == kUpKey)
        key = Qt::Key_Up;
    else if (virtual_key == kDownKey)
        key = Qt::Key_Down;
    else
        return false;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(tree, &press);
    return true;
}
