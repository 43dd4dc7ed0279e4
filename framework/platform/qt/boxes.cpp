#include "framework/platform/qt/boxes.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>

#include "framework/platform/qt/app_window.h"
#include "framework/platform/qt/caption.h"
#include "framework/platform/qt/plain_icons.h"
#include "framework/platform/qt/qt_text.h"
#include "framework/platform/qt/qt_widget.h"
#include "framework/platform/qt/window_ops.h"
#include "framework/platform/qt/window_sink.h"

namespace {

constexpr int kOk = 1, kCancel = 2, kYes = 6, kNo = 7;
constexpr int kPathMax = 259;

QString filter_text(const char16_t* filter) {
    QStringList out;
    if (!filter) return QString();
    const char16_t* p = filter;
    while (*p) {
        const QString desc = QString::fromUtf16(p);
        p += desc.size() + 1;
        if (!*p) break;
        QString patterns = QString::fromUtf16(p);
        p += patterns.size() + 1;
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        out << QStringLiteral("%1 (%2)").arg(desc, patterns);
    }
    return out.join(QStringLiteral(";;"));
}

// A box of a short text is narrow, and its caption would be cut: a row of its own below the
// others, as wide as the caption needs and no taller than 0.
void fit_caption(QMessageBox& box, const QString& caption) {
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    const int width = rzpq_caption_width(&box, caption);
    if (!grid || width <= 0) return;
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

// A box or file dialog whose frame is centred on its owner's frame. Qt centres a dialog's client
// area on the owner's client area and then lifts it by the frame it guesses, which leaves it a
// title bar above the middle under a window manager. The dialog's own frame is not known before
// it is shown: it is taken to be the owner's, as one window manager draws both.
template <class Dialog> class FrameCentred : public Dialog {
  public:
    using Dialog::Dialog;
    // Placed once before the dialog is shown (which keeps Qt from placing it, and asks the
    // window manager to place the frame) and again when shown, at the size it then takes.
    void place() {
        QWidget* owner = this->parentWidget() ? this->parentWidget()->window() : nullptr;
        rzpRect work{};
        if (!owner || !owner->isVisible() || !rzp_windows_can_move() || !rzp_screen_work_area(&work)) return;
        const QRect frame = owner->frameGeometry(), client = owner->geometry();
        const rzpRect on{frame.x(), frame.y(), frame.x() + frame.width(), frame.y() + frame.height()};
        const rzpMargins margins{client.x() - frame.x(), client.y() - frame.y(),
                                 frame.x() + frame.width() - client.x() - client.width(),
                                 frame.y() + frame.height() - client.y() - client.height()};
        int x = 0, y = 0;
        if (frame == client) {
            // A window just shown has no frame known yet: the client areas are centred, and
            // the dialog's client area is placed as it is, its frame around it.
            const rzpRect inner{client.x(), client.y(), client.x() + client.width(),
                                client.y() + client.height()};
            rzp_center_frame(inner, this->width(), this->height(), rzpMargins{0, 0, 0, 0}, work, &x, &y);
            this->setGeometry(x, y, this->width(), this->height());
            return;
        }
        rzp_center_frame(on, this->width(), this->height(), margins, work, &x, &y);
        this->move(x, y); // a window's position is its frame's
    }

  protected:
    void showEvent(QShowEvent* event) override {
        Dialog::showEvent(event); // a message box takes its final size here
        place();
    }
};

// A box given no owner belongs to the program's shown window: without an owner a window manager
// places it anywhere on the screen, away from the window it speaks of.
rzpWindow* owner_or_main(rzpWindow* owner) {
    return owner ? owner : rzpAppWindow_shown();
}

} // namespace

int rzp_message_box(rzpWindow* owner, const char16_t* text, const char16_t* caption, unsigned style) {
    try {
        owner = owner_or_main(owner);
        FrameCentred<QMessageBox> box(rzpq_widget(owner));
        box.setText(text ? QString::fromUtf16(text) : QString());
        box.setWindowTitle(caption ? QString::fromUtf16(caption) : QString());
        switch ((style >> 4) & 0xF) {
        case 1:
            box.setIcon(QMessageBox::Critical);
            break;
        case 2:
            box.setIcon(QMessageBox::Question);
            break;
        case 3:
            box.setIcon(QMessageBox::Warning);
            break;
        case 4:
            box.setIcon(QMessageBox::Information);
            break;
        default:
            box.setIcon(QMessageBox::NoIcon);
            break;
        }
        QMessageBox::StandardButtons buttons;
        switch (style & 0xF) {
        case 1:
            buttons = QMessageBox::Ok | QMessageBox::Cancel;
            break;
        case 3:
            buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
            break;
        case 4:
            buttons = QMessageBox::Yes | QMessageBox::No;
            break;
        default:
            buttons = QMessageBox::Ok;
            break;
        }
        box.setStandardButtons(buttons);
        if (buttons & QMessageBox::Cancel)
            box.setEscapeButton(QMessageBox::Cancel);
        else if (buttons & QMessageBox::No)
            box.setEscapeButton(QMessageBox::No);
        else
            box.setEscapeButton(QMessageBox::Ok);
        box.setWindowModality(owner ? Qt::WindowModal : Qt::ApplicationModal);
        fit_caption(box, box.windowTitle());
        box.adjustSize();
        box.place();
        rzp_modal_enter();
        box.exec();
        rzp_modal_leave();
        QAbstractButton* clicked = box.clickedButton();
        switch (box.standardButton(clicked)) {
        case QMessageBox::Ok:
            return kOk;
        case QMessageBox::Yes:
            return kYes;
        case QMessageBox::No:
            return kNo;
        case QMessageBox::Cancel:
            return kCancel;
        default:
            break;
        }
        // Closed some other way: as Esc.
        if (buttons & QMessageBox::Cancel) return kCancel;
        if (buttons & QMessageBox::No) return kNo;
        return kOk;
    } catch (...) {
        return 0;
    }
}

bool rzp_file_dialog(rzpWindow* owner, const rzpFileDialogArgs* args, char16_t* path) {
    if (!args || !path) return false;
    try {
        // Declared first, so that it outlives the dialog that asks it.
        rzpPlainIcons icons(true);
        owner = owner_or_main(owner);
        FrameCentred<QFileDialog> dlg(rzpq_widget(owner));
        dlg.setOption(QFileDialog::DontUseNativeDialog, true);
        dlg.setIconProvider(&icons);
        // The programs' descriptions name their patterns already ("rzkop {*.rzkop}"): the
        // patterns Qt needs after them stay out of sight.
        dlg.setOption(QFileDialog::HideNameFilterDetails, true);
        if (args->title) dlg.setWindowTitle(QString::fromUtf16(args->title));
        if (args->folder && args->folder[0]) dlg.setDirectory(QString::fromUtf16(args->folder));
        const QString filters = filter_text(args->filter);
        if (!filters.isEmpty()) dlg.setNameFilter(filters);
        if (args->save) {
            dlg.setAcceptMode(QFileDialog::AcceptSave);
            dlg.setFileMode(QFileDialog::AnyFile);
            if (args->default_extension && args->default_extension[0])
                dlg.setDefaultSuffix(QString::fromUtf16(args->default_extension));
            if (path[0]) dlg.selectFile(QString::fromUtf16(path));
        } else {
            dlg.setAcceptMode(QFileDialog::AcceptOpen);
            dlg.setFileMode(QFileDialog::ExistingFile);
        }
        dlg.setWindowModality(owner ? Qt::WindowModal : Qt::ApplicationModal);
        dlg.adjustSize();
        dlg.place();
        rzp_modal_enter();
        const int r = dlg.exec();
        rzp_modal_leave();
        if (r != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return false;
        const QString chosen = dlg.selectedFiles().first();
        // A longer path would not name the chosen file: as a cancel.
        if (chosen.isEmpty() || chosen.size() > kPathMax) return false;
        rzpq_copy_out(chosen, path, kPathMax + 1);
        return true;
    } catch (...) {
        return false;
    }
}
