/*
 * Builds dialogs from named templates in registered tables and drives each one through a procedure
 * that receives window-style messages. rzp_dialog_build lets the template's setup fill a
 * KitDialog, connects controls whose "ctl" property holds a number to command messages, and sends
 * the init message. rzp_dialog_create then shows the dialog modelessly, while rzp_dialog_run_modal
 * runs it in a modal loop and destroys it afterwards. A dialog finishes through rzp_dlg_end or
 * through destruction, and a destroy asked for during a procedure call waits until the outermost
 * call returns. The other functions read and set controls by handle or id, and the rzp_dlg_user_
 * functions act as a user would.
 */
#include "framework/platform/qt/dialog_kit.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QGroupBox>
#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QShowEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTextEdit>
#include <QTimerEvent>
#include <algorithm>
#include <map>
#include <vector>

#include "framework/platform/qt/caption.h"
#include "framework/platform/qt/qt_text.h"
#include "framework/platform/qt/qt_widget.h"
#include "framework/platform/qt/window_sink.h"

namespace {

// The window messages' numbers (win_messages.h), kept here so that this room needs nothing
// above it.
constexpr uint32_t kInitDialog = 0x0110;
constexpr uint32_t kCommand = 0x0111;
constexpr uint32_t kDestroy = 0x0002;
constexpr uint32_t kMove = 0x0003;
constexpr uint32_t kSize = 0x0005;
constexpr uint32_t kClose = 0x0010;
constexpr uint32_t kTimer = 0x0113;
constexpr uintptr_t kSizeRestored = 0;
constexpr uintptr_t kSizeMinimized = 1;
constexpr uintptr_t kSizeMaximized = 2;
constexpr uint32_t kClicked = 0;
constexpr uint32_t kSelChange = 1;
constexpr uint32_t kEditSetFocus = 0x0100;
constexpr uint32_t kEditChange = 0x0300;
constexpr int kReturnKey = 0x0D;
constexpr int kEscapeKey = 0x1B;

// Registered tables, newest last; find_template searches from the back, so a later table's
// template hides an earlier one of the same name. Only the pointers are kept.
std::vector<const rzpDialogTable*> g_tables;

struct Ids {
    int first = 0;
    int second = 0;
};

// "ctl": a number, or "edit,updown" for a spin box.
Ids control_ids(const QWidget* w) {
    Ids ids;
    QVariant v = w->property("ctl");
    if (!v.isValid()) return ids;
    // A text such as "1001,1002" gives first 1001 and second 1002; a part that does not parse as a
    // number gives 0, and a lone "1001" leaves second at 0.
    if (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray) {
        const QStringList parts = v.toString().split(QLatin1Char(','));
        bool ok = false;
        if (!parts.isEmpty()) ids.first = parts[0].trimmed().toInt(&ok);
        if (!ok) ids.first = 0;
        if (parts.size() > 1) ids.second = parts[1].trimmed().toInt(&ok);
        if (!ok) ids.second = 0;
        return ids;
    }
    bool ok = false;
    ids.first = v.toInt(&ok);
    if (!ok) ids.first = 0;
    return ids;
}

// Spin boxes count as edits, so they get the focus filter and the class name "Edit".
bool is_edit(const QWidget* w) {
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w) ||
           qobject_cast<const QTextEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w);
}

// Besides the known Qt control types, any widget given a "ctl" property counts as a control,
// whatever its type.
bool is_control(const QWidget* w) {
    return is_edit(w) || qobject_cast<const QLabel*>(w) || qobject_cast<const QAbstractButton*>(w) ||
           qobject_cast<const QGroupBox*>(w) || qobject_cast<const QComboBox*>(w) ||
           w->property("ctl").isValid();
}

// A control's own inner widgets (a spin box's edit, a combo box's list) are not controls.
bool inside_compound(const QWidget* w, const QWidget* dialog) {
    // Walks up as far as the dialog; a scroll area ancestor covers the viewport inside a plain or
    // rich text edit.
    for (const QWidget* p = w->parentWidget(); p && p != dialog; p = p->parentWidget()) {
        if (qobject_cast<const QComboBox*>(p) || qobject_cast<const QAbstractSpinBox*>(p) ||
            qobject_cast<const QAbstractScrollArea*>(p))
            return true;
    }
    return false;
}

// A QDialog whose signals, keys, closes, timers, moves and resizes become messages to its
// procedure; the procedure, not Qt's accept and reject, decides its result.
class KitDialog : public QDialog {
  public:
    KitDialog(QWidget* owner, rzpDialogProc proc, intptr_t param)
        : QDialog(owner), proc_(proc), param_(param) {}

    // Runs after the template's setup, so controls added later get no signals. A control without
    // an id sends no commands, but every edit gets the focus filter.
    void wire() {
        for (QWidget* c : controls()) {
            const int id = control_ids(c).first;
            if (auto* b = qobject_cast<QAbstractButton*>(c)) {
                // Enter belongs to the dialog (command 1), never to whichever button has focus.
                if (auto* pb = qobject_cast<QPushButton*>(c)) pb->setAutoDefault(false);
                if (id) connect(b, &QAbstractButton::clicked, this, [this, id] { command(id, kClicked); });
            } else if (auto* cb = qobject_cast<QComboBox*>(c)) {
                // activated fires only on a user's choice, not on setCurrentIndex, so
                // rzp_combo_select sends nothing and rzp_dlg_user_select emits the signal itself.
                if (id) connect(cb, &QComboBox::activated, this, [this, id] { command(id, kSelChange); });
            } else if (auto* le = qobject_cast<QLineEdit*>(c)) {
                // textChanged also fires when code sets the text, so rzp_window_set_text on an
                // edit sends the procedure an edit-change command.
                if (id) connect(le, &QLineEdit::textChanged, this, [this, id] { command(id, kEditChange); });
            } else if (auto* pe = qobject_cast<QPlainTextEdit*>(c)) {
                if (id)
                    connect(pe, &QPlainTextEdit::textChanged, this, [this, id] { command(id, kEditChange); });
            } else if (auto* sb = qobject_cast<QSpinBox*>(c)) {
                if (id) connect(sb, &QSpinBox::textChanged, this, [this, id] { command(id, kEditChange); });
            }
            if (is_edit(c)) c->installEventFilter(this);
        }
    }

    // Descendant controls in findChildren order, leaving out separate windows and the inner
    // widgets of compound controls.
    std::vector<QWidget*> controls() const {
        std::vector<QWidget*> out;
        const QList<QWidget*> all = findChildren<QWidget*>();
        for (QWidget* w : all) {
            if (w->isWindow() || !is_control(w) || inside_compound(w, this)) continue;
            out.push_back(w);
        }
        return out;
    }

    // After destroy_dialog, only the destroy message reaches the procedure; others answer 0.
    // dispatch_ counts nested calls, so a deletion asked for inside a call waits for the outermost
    // call to return.
    intptr_t send(uint32_t message, uintptr_t wparam, intptr_t lparam) {
        if (destroyed_ && message != kDestroy) return 0;
        ++dispatch_;
        intptr_t r = proc_(rzpq_handle(this), message, wparam, lparam);
        --dispatch_;
        if (dispatch_ == 0 && delete_pending_) {
            delete_pending_ = false;
            deleteLater();
        }
        return r;
    }
    // wparam packs the notification code in the high 16 bits and the id in the low 16: id 1001
    // (0x3E9) with edit change 0x0300 gives 0x030003E9.
    void command(int id, uint32_t code) {
        send(kCommand, (static_cast<uintptr_t>(code & 0xFFFF) << 16) | static_cast<uintptr_t>(id & 0xFFFF),
             0);
    }
    void init() { send(kInitDialog, 0, param_); }

    // Stores the result before leaving the loop; ending_ lets the resulting close through
    // closeEvent. The base done is called because this class's done does nothing; a modeless
    // dialog is only hidden.
    void end(intptr_t result) {
        ended_ = true;
        result_ = result;
        ending_ = true;
        if (running_)
            QDialog::done(0);
        else
            hide();
        ending_ = false;
    }

    // A dialog ended during init returns at once without being shown. exec's own result is
    // ignored; the answer is the one that end stored.
    intptr_t run() {
        if (ended_) return result_;
        // A dialog its procedure already showed (centring does) would not become modal: the
        // modal loop shows it again, where it is.
        if (isVisible()) hide();
        setWindowModality(parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);
        running_ = true;
        rzp_modal_enter();
        exec();
        rzp_modal_leave();
        running_ = false;
        return result_;
    }

    // Sends the destroy message while the controls still exist, then refuses later messages and
    // ends a running loop. Deletion waits for a procedure call on the stack, uses deleteLater
    // while only exec is running, and happens at once otherwise.
    void destroy_dialog() {
        if (destroyed_) return;
        send(kDestroy, 0, 0);
        destroyed_ = true;
        if (running_) end(result_);
        if (dispatch_ > 0 || running_) {
            hide();
            delete_pending_ = dispatch_ > 0;
            if (!delete_pending_) deleteLater();
            return;
        }
        delete this;
    }

    // Starting a timer under an id already in use replaces the old one. If storing the mapping
    // throws, the new Qt timer is stopped again.
    bool set_timer(int id, int interval_ms) {
        kill_timer(id);
        const int qt_id = startTimer(interval_ms);
        if (qt_id <= 0) return false;
        try {
            timers_[id] = qt_id;
        } catch (...) {
            killTimer(qt_id);
            return false;
        }
        return true;
    }
    bool kill_timer(int id) {
        auto it = timers_.find(id);
        if (it == timers_.end()) return false;
        killTimer(it->second);
        timers_.erase(it);
        return true;
    }

    // Read and set through the rzp_dlg_ functions. With window_messages_ off, a close becomes
    // command 2, and moves and resizes send nothing.
    bool ended_ = false;
    intptr_t result_ = 0;
    void* user_ = nullptr;
    bool window_messages_ = false;

    // Fitted to its controls or shown at its template's size, a dialog is never narrower than
    // its title needs: the window manager would cut the title ("Change … e (PCM)").
    QSize sizeHint() const override { return with_caption(QDialog::sizeHint()); }
    QSize minimumSizeHint() const override { return with_caption(QDialog::minimumSizeHint()); }

  protected:
    // Applies only when the modifiers are none, Shift or keypad: Return or Enter sends command 1
    // and Escape sends command 2, and neither ends the dialog by itself. Ctrl+Return goes to
    // QDialog.
    void keyPressEvent(QKeyEvent* e) override {
        if (e->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) return QDialog::keyPressEvent(e);
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            command(1, kClicked);
            return;
        }
        if (e->key() == Qt::Key_Escape) {
            command(2, kClicked);
            return;
        }
        QDialog::keyPressEvent(e);
    }
    // A close caused by end or destroy_dialog is accepted. Any other close is refused and handed
    // to the procedure, as the close message or as command 2.
    void closeEvent(QCloseEvent* e) override {
        if (ending_ || destroyed_) {
            e->accept();
            return;
        }
        e->ignore();
        if (window_messages_)
            send(kClose, 0, 0);
        else
            command(2, kClicked);
    }
    // A dialog keeps the size its template and its texts gave it when it first showed, as a
    // dialog without a sizing frame does: a window manager would otherwise offer to resize it
    // and draw a strip for that. Only a template flagged "resizable" can be resized.
    void showEvent(QShowEvent* e) override {
        // On the first show, the layout is activated so that the minimum size reflects the
        // controls. The size is then fixed at the larger of current and minimum: a template 200
        // wide whose caption needs 260 is fixed at 260.
        if (!sized_ && !property("resizable").toBool()) {
            if (layout()) layout()->activate();
            setFixedSize(size().expandedTo(minimumSizeHint()));
            sized_ = true;
        }
        QDialog::showEvent(e);
    }
    // Qt reports its own timer number; the procedure's id is looked up for it and sent in wparam.
    void timerEvent(QTimerEvent* e) override {
        for (const auto& [id, qt_id] : timers_) {
            if (qt_id == e->timerId()) {
                send(kTimer, static_cast<uintptr_t>(id), 0);
                return;
            }
        }
        QDialog::timerEvent(e);
    }
    void moveEvent(QMoveEvent* e) override {
        QDialog::moveEvent(e);
        if (window_messages_) send(kMove, 0, 0);
    }
    void resizeEvent(QResizeEvent* e) override {
        QDialog::resizeEvent(e);
        if (!window_messages_) return;
        const uintptr_t kind = isMinimized()   ? kSizeMinimized
                               : isMaximized() ? kSizeMaximized
                                               : kSizeRestored;
        // lparam packs the height in the high 16 bits and the width in the low 16: 300 wide by 200
        // high gives 0x00C8012C. wparam says minimized, maximized or restored.
        const intptr_t packed = static_cast<intptr_t>((static_cast<uint32_t>(height() & 0xFFFF) << 16) |
                                                      static_cast<uint32_t>(width() & 0xFFFF));
        send(kSize, kind, packed);
    }
    // QDialog's own accept and reject paths become commands 1 and 2, and the empty done keeps Qt
    // from ending the dialog.
    void accept() override { command(1, kClicked); }
    void reject() override { command(2, kClicked); }
    void done(int) override {}

    // Installed on edits only. On focus-in, an edit with the "number" property has input methods
    // turned off on itself and its inner widgets, and any composition is reset; then an edit with
    // an id sends edit-set-focus.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::FocusIn) {
            auto* w = static_cast<QWidget*>(o);
            if (w->property("number").toBool()) {
                // Digits only: a composing input method would hold them back.
                w->setAttribute(Qt::WA_InputMethodEnabled, false);
                for (QWidget* inner : w->findChildren<QWidget*>())
                    inner->setAttribute(Qt::WA_InputMethodEnabled, false);
                if (QGuiApplication::inputMethod()) QGuiApplication::inputMethod()->reset();
            }
            const int id = control_ids(w).first;
            if (id) command(id, kEditSetFocus);
        }
        return QDialog::eventFilter(o, e);
    }

  private:
    QSize with_caption(QSize size) const {
        return size.expandedTo(QSize(rzpq_caption_width(this, windowTitle()), 0));
    }

    rzpDialogProc proc_;
    intptr_t param_;
    int dispatch_ = 0;
    bool running_ = false;
    bool ending_ = false;
    bool destroyed_ = false;
    bool delete_pending_ = false;
    bool sized_ = false;
    std::map<int, int> timers_; // the procedure's number -> Qt's
};

// Null for a null handle or for any window that is not a KitDialog.
KitDialog* kit(rzpWindow* w) {
    return w ? dynamic_cast<KitDialog*>(rzpq_widget(w)) : nullptr;
}

// Searches the newest table first and takes the first match within a table; a null name finds
// nothing.
const rzpDialogTemplate* find_template(const char* name) {
    if (!name) return nullptr;
    for (auto t = g_tables.rbegin(); t != g_tables.rend(); ++t) {
        for (int i = 0; i < (*t)->count; ++i) {
            if (qstrcmp((*t)->templates[i].name, name) == 0) return &(*t)->templates[i];
        }
    }
    return nullptr;
}

} // namespace

// Removing before appending makes a re-added table the newest. The table is stored by pointer, so
// it must stay alive while registered.
bool rzp_dialog_add_table(const rzpDialogTable* table) {
    if (!table) return false;
    try {
        rzp_dialog_remove_table(table);
        g_tables.push_back(table);
    } catch (...) {
        return false;
    }
    return true;
}

void rzp_dialog_remove_table(const rzpDialogTable* table) {
    for (auto it = g_tables.begin(); it != g_tables.end();) {
        if (*it == table)
            it = g_tables.erase(it);
        else
            ++it;
    }
}

bool rzp_dialog_has_template(const char* name) {
    return find_template(name) != nullptr;
}

// An exception from setup or wiring deletes the half-built dialog and gives null. The init message
// follows while the dialog is still hidden, and the procedure may end it there.
rzpWindow* rzp_dialog_build(const char* name, rzpWindow* owner, rzpDialogProc proc, intptr_t param) {
    const rzpDialogTemplate* t = find_template(name);
    if (!t || !proc) return nullptr;
    KitDialog* d = nullptr;
    try {
        d = new KitDialog(rzpq_widget(owner), proc, param);
        t->setup(static_cast<QDialog*>(d));
        d->wire();
    } catch (...) {
        delete d;
        return nullptr;
    }
    d->init();
    return rzpq_handle(d);
}

// A dialog ended during init is returned without being shown; it exists until it is destroyed.
rzpWindow* rzp_dialog_create(const char* name, rzpWindow* owner, rzpDialogProc proc, intptr_t param) {
    rzpWindow* d = rzp_dialog_build(name, owner, proc, param);
    if (d && !kit(d)->ended_) kit(d)->show();
    return d;
}

// Returns -1 for a handle that is not a dialog. The dialog is destroyed after the loop, so the
// handle is no longer usable afterwards.
intptr_t rzp_dialog_run_modal(rzpWindow* dialog) {
    KitDialog* d = kit(dialog);
    if (!d) return -1;
    intptr_t r = d->run();
    d->destroy_dialog();
    return r;
}

void rzp_dialog_destroy(rzpWindow* dialog) {
    if (KitDialog* d = kit(dialog)) d->destroy_dialog();
}

bool rzp_dialog_is_dialog(rzpWindow* window) {
    return kit(window) != nullptr;
}

bool rzp_dlg_end(rzpWindow* dialog, intptr_t result) {
    KitDialog* d = kit(dialog);
    if (!d) return false;
    d->end(result);
    return true;
}

bool rzp_dlg_is_ended(rzpWindow* dialog, intptr_t* result) {
    KitDialog* d = kit(dialog);
    if (!d || !d->ended_) return false;
    if (result) *result = d->result_;
    return true;
}

bool rzp_dlg_notify(rzpWindow* dialog, int id, uint32_t code) {
    KitDialog* d = kit(dialog);
    if (!d || id == 0) return false;
    d->command(id, code);
    return true;
}

bool rzp_dlg_set_window_messages(rzpWindow* dialog, bool on) {
    KitDialog* d = kit(dialog);
    if (!d) return false;
    d->window_messages_ = on;
    return true;
}

// A negative interval is refused; 0 is accepted and passed on to startTimer.
bool rzp_dlg_set_timer(rzpWindow* dialog, int id, int interval_ms) {
    KitDialog* d = kit(dialog);
    return d && interval_ms >= 0 && d->set_timer(id, interval_ms);
}

bool rzp_dlg_kill_timer(rzpWindow* dialog, int id) {
    KitDialog* d = kit(dialog);
    return d && d->kill_timer(id);
}

bool rzp_dlg_set_user(rzpWindow* dialog, void* user) {
    KitDialog* d = kit(dialog);
    if (!d) return false;
    d->user_ = user;
    return true;
}

void* rzp_dlg_get_user(rzpWindow* dialog) {
    KitDialog* d = kit(dialog);
    return d ? d->user_ : nullptr;
}

// Matches either number, so a spin box with "1001,1002" answers to both 1001 and 1002; the first
// match in control order wins.
rzpWindow* rzp_dlg_item(rzpWindow* dialog, int id) {
    KitDialog* d = kit(dialog);
    if (!d || id == 0) return nullptr;
    for (QWidget* c : d->controls()) {
        Ids ids = control_ids(c);
        if (ids.first == id || ids.second == id) return rzpq_handle(c);
    }
    return nullptr;
}

// Returns the total number of controls even when out is null or max is smaller, so a first call
// with null gives the size to allocate.
int rzp_dlg_controls(rzpWindow* dialog, rzpWindow** out, int max) {
    KitDialog* d = kit(dialog);
    if (!d) return 0;
    std::vector<QWidget*> all = d->controls();
    for (int i = 0; out && i < max && i < static_cast<int>(all.size()); ++i)
        out[i] = rzpq_handle(all[static_cast<size_t>(i)]);
    return static_cast<int>(all.size());
}

int rzp_control_id(rzpWindow* control) {
    return control ? control_ids(rzpq_widget(control)).first : 0;
}

// Labels and multi-line edits give their line breaks as CR LF, and a combo box gives its current
// item's text.
int rzp_window_get_text(rzpWindow* window, char16_t* out, int size) {
    QWidget* w = rzpq_widget(window);
    if (!w || !out || size <= 0) return -1;
    QString text;
    if (auto* l = qobject_cast<QLabel*>(w))
        text = rzpq_to_crlf(l->text());
    else if (auto* b = qobject_cast<QAbstractButton*>(w))
        text = b->text();
    else if (auto* g = qobject_cast<QGroupBox*>(w))
        text = g->title();
    else if (auto* le = qobject_cast<QLineEdit*>(w))
        text = le->text();
    else if (auto* pe = qobject_cast<QPlainTextEdit*>(w))
        text = rzpq_to_crlf(pe->toPlainText());
    else if (auto* te = qobject_cast<QTextEdit*>(w))
        text = rzpq_to_crlf(te->toPlainText());
    else if (auto* cb = qobject_cast<QComboBox*>(w))
        text = cb->currentText();
    else if (auto* sb = qobject_cast<QAbstractSpinBox*>(w))
        text = sb->text();
    else
        text = w->windowTitle();
    return rzpq_copy_out(text, out, size);
}

// Combo boxes refuse text. A spin box takes only text that parses as a whole number after trimming
// (" 42 " works, "4x" fails), and its range bounds the value.
bool rzp_window_set_text(rzpWindow* window, const char16_t* text) {
    QWidget* w = rzpq_widget(window);
    if (!w || !text) return false;
    const QString t = QString::fromUtf16(text);
    if (auto* l = qobject_cast<QLabel*>(w))
        l->setText(rzpq_from_crlf(t));
    else if (auto* b = qobject_cast<QAbstractButton*>(w))
        b->setText(t);
    else if (auto* g = qobject_cast<QGroupBox*>(w))
        g->setTitle(t);
    else if (auto* le = qobject_cast<QLineEdit*>(w))
        le->setText(t);
    else if (auto* pe = qobject_cast<QPlainTextEdit*>(w))
        pe->setPlainText(rzpq_from_crlf(t));
    else if (auto* te = qobject_cast<QTextEdit*>(w))
        te->setPlainText(rzpq_from_crlf(t));
    else if (auto* sb = qobject_cast<QSpinBox*>(w)) {
        bool ok = false;
        int v = t.trimmed().toInt(&ok);
        if (!ok) return false;
        sb->setValue(v);
    } else if (qobject_cast<QComboBox*>(w))
        return false;
    else
        w->setWindowTitle(t);
    return true;
}

// Group boxes report as buttons, progress bars are tested before edits, a dialog reports as
// "#32770", and anything else gives an empty string.
const char* rzp_window_class_name(rzpWindow* window) {
    QWidget* w = rzpq_widget(window);
    if (!w) return "";
    if (qobject_cast<QLabel*>(w)) return "Static";
    if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QGroupBox*>(w)) return "Button";
    if (qobject_cast<QComboBox*>(w)) return "ComboBox";
    if (qobject_cast<QProgressBar*>(w)) return "msctls_progress32";
    if (is_edit(w)) return "Edit";
    if (kit(window)) return "#32770";
    return "";
}

// Spin boxes and progress bars keep the value within their range; other controls get the decimal
// text, which a combo box refuses.
bool rzp_control_set_int(rzpWindow* control, int value) {
    QWidget* w = rzpq_widget(control);
    if (!w) return false;
    if (auto* sb = qobject_cast<QSpinBox*>(w)) {
        sb->setValue(value);
        return true;
    }
    if (auto* pb = qobject_cast<QProgressBar*>(w)) {
        // A position outside the range is held to it, as a progress bar takes it.
        pb->setValue(std::clamp(value, pb->minimum(), pb->maximum()));
        return true;
    }
    const std::u16string t = QString::number(value).toStdU16String();
    return rzp_window_set_text(control, t.c_str());
}

// Other controls read at most 64 units of text, trimmed and parsed as a whole number; text that
// does not parse leaves out unchanged.
bool rzp_control_get_int(rzpWindow* control, int* out) {
    QWidget* w = rzpq_widget(control);
    if (!w || !out) return false;
    if (auto* sb = qobject_cast<QSpinBox*>(w)) {
        *out = sb->value();
        return true;
    }
    if (auto* pb = qobject_cast<QProgressBar*>(w)) {
        *out = pb->value();
        return true;
    }
    char16_t buf[64];
    if (rzp_window_get_text(control, buf, 64) < 0) return false;
    bool ok = false;
    int v = QString::fromUtf16(buf).trimmed().toInt(&ok);
    if (!ok) return false;
    *out = v;
    return true;
}

bool rzp_control_set_check(rzpWindow* control, bool on) {
    auto* b = qobject_cast<QAbstractButton*>(rzpq_widget(control));
    if (!b || !b->isCheckable()) return false;
    b->setChecked(on);
    return true;
}

bool rzp_control_get_check(rzpWindow* control) {
    auto* b = qobject_cast<QAbstractButton*>(rzpq_widget(control));
    return b && b->isCheckable() && b->isChecked();
}

bool rzp_spin_set_range(rzpWindow* control, int low, int high) {
    auto* sb = qobject_cast<QSpinBox*>(rzpq_widget(control));
    if (!sb) return false;
    // Swapped bounds are put in order: 10 and 1 give the range 1 to 10.
    sb->setRange(low < high ? low : high, low < high ? high : low);
    return true;
}

bool rzp_window_enable(rzpWindow* window, bool on) {
    QWidget* w = rzpq_widget(window);
    if (!w) return false;
    w->setEnabled(on);
    return true;
}

bool rzp_window_is_enabled(rzpWindow* window) {
    QWidget* w = rzpq_widget(window);
    return w && w->isEnabled();
}

bool rzp_window_show(rzpWindow* window, bool on) {
    QWidget* w = rzpq_widget(window);
    if (!w) return false;
    w->setVisible(on);
    return true;
}

bool rzp_window_is_shown(rzpWindow* window) {
    QWidget* w = rzpq_widget(window);
    // True for a widget not itself hidden, even while its dialog is hidden, unlike isVisible.
    return w && !w->isHidden();
}

bool rzp_window_focus(rzpWindow* window) {
    QWidget* w = rzpq_widget(window);
    if (!w) return false;
    w->setFocus(Qt::OtherFocusReason);
    return true;
}

int rzp_combo_add(rzpWindow* combo, const char16_t* text) {
    auto* cb = qobject_cast<QComboBox*>(rzpq_widget(combo));
    if (!cb || !text) return -1;
    // Qt makes the first item added to an empty box current, which the reset below undoes. Returns
    // the new item's index.
    const bool first = cb->count() == 0;
    cb->addItem(QString::fromUtf16(text));
    // A list starts without a selection: the procedure chooses the first one itself.
    if (first) cb->setCurrentIndex(-1);
    return cb->count() - 1;
}

bool rzp_combo_reset(rzpWindow* combo) {
    auto* cb = qobject_cast<QComboBox*>(rzpq_widget(combo));
    if (!cb) return false;
    cb->clear();
    return true;
}

bool rzp_combo_select(rzpWindow* combo, int index) {
    auto* cb = qobject_cast<QComboBox*>(rzpq_widget(combo));
    // -1 clears the selection; no command is sent, since activated is not emitted.
    if (!cb || index < -1 || index >= cb->count()) return false;
    cb->setCurrentIndex(index);
    return true;
}

int rzp_combo_selection(rzpWindow* combo) {
    auto* cb = qobject_cast<QComboBox*>(rzpq_widget(combo));
    return cb ? cb->currentIndex() : -1;
}

int rzp_combo_find(rzpWindow* combo, const char16_t* text) {
    auto* cb = qobject_cast<QComboBox*>(rzpq_widget(combo));
    if (!cb || !text) return -1;
    // MatchFixedString matches the whole text without regard to case; gives -1 when nothing
    // matches.
    return cb->findText(QString::fromUtf16(text), Qt::MatchFixedString);
}

int rzp_combo_count(rzpWindow* combo) {
    auto* cb = qobject_cast<QComboBox*>(rzpq_widget(combo));
    return cb ? cb->count() : -1;
}

int rzp_combo_get_text(rzpWindow* combo, int index, char16_t* out, int size) {
    auto* cb = qobject_cast<QComboBox*>(rzpq_widget(combo));
    if (!cb || index < 0 || index >= cb->count()) return -1;
    return rzpq_copy_out(cb->itemText(index), out, size);
}

// A disabled button is refused, as a user could not press it; click emits clicked, so a button
// with an id sends its command.
bool rzp_dlg_user_click(rzpWindow* dialog, int id) {
    auto* b = qobject_cast<QAbstractButton*>(rzpq_widget(rzp_dlg_item(dialog, id)));
    if (!b || !b->isEnabled()) return false;
    b->click();
    return true;
}

// setCurrentIndex alone sends nothing, so activated is emitted by hand to reach the command wired
// to it.
bool rzp_dlg_user_select(rzpWindow* dialog, int id, int index) {
    auto* cb = qobject_cast<QComboBox*>(rzpq_widget(rzp_dlg_item(dialog, id)));
    if (!cb || !cb->isEnabled() || index < 0 || index >= cb->count()) return false;
    cb->setCurrentIndex(index);
    Q_EMIT cb->activated(index);
    return true;
}

// Only 0x0D and 0x1B are known. The key goes to the focused widget first, as a typed key would.
bool rzp_dlg_user_key(rzpWindow* dialog, int virtual_key) {
    KitDialog* d = kit(dialog);
    if (!d) return false;
    int key = 0;
    if (virtual_key == kReturnKey)
        key = Qt::Key_Return;
    else if (virtual_key == kEscapeKey)
        key = Qt::Key_Escape;
    else
        return false;
    QWidget* target = d->focusWidget() ? d->focusWidget() : d;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    return true;
}

// A synthetic close event takes the same path through closeEvent as a title bar close.
bool rzp_dlg_user_close(rzpWindow* dialog) {
    KitDialog* d = kit(dialog);
    if (!d) return false;
    QCloseEvent e;
    QCoreApplication::sendEvent(d, &e);
    return true;
}

bool rzp_control_input_method_on(rzpWindow* control) {
    QWidget* w = rzpq_widget(control);
    return w && w->testAttribute(Qt::WA_InputMethodEnabled);
}
