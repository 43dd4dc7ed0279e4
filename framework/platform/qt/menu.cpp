/*
 * Builds a QMenuBar from a flat item list with depths and attaches it to a window. It answers
 * queries and edits on the bar and its popups by position or command id. An rzpMenu handle is the
 * bar's or a QMenu's widget pointer itself. Each command action keeps its id in a property; when
 * triggered, it sends kCommand with the id to the window recorded on the bar. An application-wide
 * filter installed with the first bar maps Alt with a letter, and F10, to the bar. A shared proxy
 * style keeps Alt alone from focusing any bar.
 */
#include "framework/platform/qt/menu.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProxyStyle>
#include <QVBoxLayout>
#include <vector>

#include "framework/platform/qt/qt_text.h"
#include "framework/platform/qt/qt_widget.h"
#include "framework/platform/qt/window_sink.h"

namespace {

// The message code sent to the owning window when a command is chosen.
constexpr uint32_t kCommand = 0x0111;
// Dynamic property holding a command's id. Separators and popup entries lack it, and id_of reads 0
// for them.
const char* const kIdProperty = "rzp_menu_id";

QWidget* as_widget(rzpMenu* menu) {
    return reinterpret_cast<QWidget*>(menu);
}

rzpMenu* as_menu(QWidget* w) {
    return reinterpret_cast<rzpMenu*>(w);
}

// Positions count every action, including separators and popup entries. Null for a null menu or an
// out-of-range position.
QAction* at(rzpMenu* menu, int position) {
    QWidget* w = as_widget(menu);
    if (!w || position < 0) return nullptr;
    const QList<QAction*> list = w->actions();
    return position < list.size() ? list.at(position) : nullptr;
}

int id_of(const QAction* a) {
    QVariant v = a->property(kIdProperty);
    return v.isValid() ? v.toInt() : 0;
}

// The window the bar belongs to: commands go to its sink.
QWidget* owner_window(QWidget* menu_widget) {
    // Set by rzp_menu_attach on the bar only; null for any widget without it.
    QVariant v = menu_widget->property("rzp_menu_window");
    return v.isValid() ? static_cast<QWidget*>(v.value<QObject*>()) : nullptr;
}

// The window is looked up at trigger time, through a QPointer to the bar, so a deleted bar sends
// nothing. Only the low 16 bits of the id are sent: 0x12345 goes out as 0x2345.
QAction* make_command(QWidget* bar_root, int id, const QString& text, bool checkable, QObject* parent) {
    auto* a = new QAction(text, parent);
    a->setProperty(kIdProperty, id);
    a->setCheckable(checkable);
    a->setShortcutContext(Qt::WidgetShortcut);
    QPointer<QWidget> root(bar_root);
    QObject::connect(a, &QAction::triggered, a, [root, id] {
        if (!root) return;
        QWidget* window = owner_window(root);
        if (window) rzp_window_send(rzpq_handle(window), kCommand, static_cast<uintptr_t>(id & 0xFFFF), 0);
    });
    return a;
}

// The bar the item's menu hangs under.
QWidget* root_of(QWidget* w) {
    // Popups are created with the bar or their parent menu as parent widget, so the walk reaches
    // the bar. When no bar is found, w itself is answered.
    for (QWidget* p = w; p; p = p->parentWidget()) {
        if (qobject_cast<QMenuBar*>(p)) return p;
    }
    return w;
}

// Depth first through submenus in action order, so with duplicate ids the first one met wins.
// Separators and popup entries never match.
QAction* find_id(QWidget* w, int id) {
    for (QAction* a : w->actions()) {
        if (a->menu()) {
            if (QAction* found = find_id(a->menu(), id)) return found;
        } else if (!a->isSeparator() && id_of(a) == id) {
            return a;
        }
    }
    return nullptr;
}

// The application's style, but Alt alone never hands the keyboard to a bar: the programs read
// Alt as a key of their views. Mnemonics (Alt with a menu's letter) still open their menus.
class NoAltNavigationStyle final : public QProxyStyle {
  public:
    // Answering 0 turns off Alt-alone navigation; every other hint goes to the base style.
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        if (hint == SH_MenuBar_AltKeyNavigation) return 0;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

// One for every bar of the application; it goes with the application object.
QStyle* bar_style() {
    // The QPointer clears if the application destroys the style, and a later call then makes a new
    // one.
    static QPointer<QStyle> style;
    if (!style) {
        style = new NoAltNavigationStyle;
        style->setParent(QCoreApplication::instance());
    }
    return style;
}

// Searches submenus too; true at the first action with any shortcut set.
bool any_shortcut(QWidget* w) {
    for (QAction* a : w->actions()) {
        if (!a->shortcut().isEmpty() || !a->shortcuts().isEmpty()) return true;
        if (a->menu() && any_shortcut(a->menu())) return true;
    }
    return false;
}

char16_t ascii_upper(char16_t c) {
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

// The marked mnemonic of a text, 0 for none: the letter after a single '&' ("&&" is an
// ampersand shown).
char16_t marked_mnemonic(const QString& text) {
    // "Save &As" gives 'A'; "R&&D" gives 0 because the doubled ampersand is skipped whole. A
    // trailing single '&' has no letter after it and is ignored.
    for (qsizetype i = 0; i + 1 < text.size(); i++) {
        if (text.at(i) != u'&') continue;
        if (text.at(i + 1) != u'&') return text.at(i + 1).unicode();
        i++;
    }
    return 0;
}

// The bar we built for a window, or null.
QMenuBar* bar_of(QWidget* window) {
    // Only bars made by rzp_menu_attach (those with the window property) that are visible and
    // enabled take keys.
    QMenuBar* bar = nullptr;
    if (auto* mw = qobject_cast<QMainWindow*>(window))
        bar = qobject_cast<QMenuBar*>(mw->menuWidget());
    else
        bar = window->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly);
    return bar && bar->property("rzp_menu_window").isValid() && bar->isVisible() && bar->isEnabled()
               ? bar
               : nullptr;
}

// The keys that reach a bar from any widget of its window, as on the system the programs were
// made for: Alt with a letter that no item marks opens the first item that starts with it (the
// texts are the words tables' keys and carry no marks, so Qt's mnemonics never see them), and
// F10 opens the bar of a window that does not read F10 itself. The key press is taken before the
// focused widget sees it, so that a text field never types the letter.
class BarKeys final : public QObject {
  public:
    using QObject::QObject;

  protected:
    // As an application filter it sees every event; it acts only on key presses to widgets.
    // Repeats are ignored, and so is any key while a popup is open, since the open menu handles
    // its own keys. The keypad flag is masked out, so only Alt alone with A–Z, or a bare F10, go
    // on.
    bool eventFilter(QObject* object, QEvent* e) override {
        if (e->type() != QEvent::KeyPress || !object->isWidgetType()) return false;
        const auto* k = static_cast<const QKeyEvent*>(e);
        if (k->isAutoRepeat() || QApplication::activePopupWidget()) return false;
        const Qt::KeyboardModifiers mods = k->modifiers() & ~Qt::KeypadModifier;
        const bool letter = mods == Qt::AltModifier && k->key() >= Qt::Key_A && k->key() <= Qt::Key_Z;
        const bool f10 = mods == Qt::NoModifier && k->key() == Qt::Key_F10;
        if (!letter && !f10) return false;
        QWidget* window = static_cast<QWidget*>(object)->window();
        // A window can set this property to keep F10 for its own view.
        if (f10 && window->property("rzp_view_reads_f10").toBool()) return false;
        QMenuBar* bar = bar_of(window);
        if (!bar) return false;
        // Alt with a letter looks up the item by letter; F10 takes the first item that can open.
        const int position =
            letter
                ? rzp_menu_find_by_letter(as_menu(bar), static_cast<char16_t>(u'A' + (k->key() - Qt::Key_A)))
                : first_open_item(bar);
        if (position < 0) return false;
        QAction* a = bar->actions().at(position);
        // As a marked mnemonic does: a popup opens, a command on the bar itself runs.
        if (a->menu() || f10)
            bar->setActiveAction(a);
        else
            a->trigger();
        // Consuming the press keeps the focused widget from ever seeing it.
        return true;
    }

  private:
    // The first item that is visible, enabled and not a separator; -1 when there is none.
    static int first_open_item(QMenuBar* bar) {
        const QList<QAction*> list = bar->actions();
        for (qsizetype i = 0; i < list.size(); i++)
            if (list.at(i)->isVisible() && list.at(i)->isEnabled() && !list.at(i)->isSeparator())
                return static_cast<int>(i);
        return -1;
    }
};

// One for the application, made with its first bar; it goes with the application object.
void watch_bar_keys() {
    // Installed once per application. Nothing is installed before a QCoreApplication exists, so a
    // later call tries again.
    static QPointer<QObject> filter;
    if (filter) return;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    filter = new BarKeys(app);
    app->installEventFilter(filter);
}

} // namespace

// Rules enforced: the first item has depth 0, and a depth may rise only by one, just after a
// popup. Depths 0(popup),1,1,0 pass; 0(command),1 fails. Every item but a separator needs text.
rzpMenu* rzp_menu_attach(rzpWindow* window, const rzpMenuItem* items, int count) {
    QWidget* w = rzpq_widget(window);
    if (!w || (count > 0 && !items) || count < 0) return nullptr;
    // Check the nesting first, so that a bad description leaves the window as it was.
    for (int i = 0; i < count; ++i) {
        const int depth = items[i].depth;
        if (depth < 0 || (i == 0 && depth != 0)) return nullptr;
        if (i > 0 && depth > items[i - 1].depth &&
            (depth != items[i - 1].depth + 1 || items[i - 1].kind != rzpMENU_POPUP))
            return nullptr;
        if (items[i].kind != rzpMENU_SEPARATOR && !items[i].text) return nullptr;
    }
    try {
        watch_bar_keys();
        auto* bar = new QMenuBar(nullptr);
        bar->setStyle(bar_style());
        bar->setProperty("rzp_menu_window", QVariant::fromValue<QObject*>(w));
        // stack[d] is the parent for items of depth d. With File(popup,0), Open(1), Edit(popup,0),
        // the stack goes [bar,File]; Open's parent is File; resizing to 1 makes Edit's parent the
        // bar. Validation keeps the stack deep enough for each resize.
        std::vector<QWidget*> stack{bar};
        for (int i = 0; i < count; ++i) {
            const rzpMenuItem& it = items[i];
            stack.resize(static_cast<size_t>(it.depth) + 1);
            QWidget* parent = stack.back();
            const QString text = it.text ? QString::fromUtf16(it.text) : QString();
            if (it.kind == rzpMENU_POPUP) {
                auto* m = new QMenu(text, parent);
                parent->addAction(m->menuAction());
                stack.push_back(m);
            } else if (it.kind == rzpMENU_SEPARATOR) {
                auto* a = new QAction(parent);
                a->setSeparator(true);
                parent->addAction(a);
            } else {
                parent->addAction(make_command(bar, it.id, text, it.kind == rzpMENU_CHECK, parent));
            }
        }
        // A main window's setMenuBar replaces its previous bar. Other windows delete their old
        // direct-child bar, put the new one in the layout's menu-bar slot when there is a layout,
        // or else just show it as a child.
        if (auto* mw = qobject_cast<QMainWindow*>(w)) {
            mw->setMenuBar(bar);
        } else {
            if (QMenuBar* old = w->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly)) delete old;
            bar->setParent(w);
            if (w->layout())
                w->layout()->setMenuBar(bar);
            else
                bar->show();
        }
        return as_menu(bar);
    } catch (...) {
        return nullptr;
    }
}

rzpMenu* rzp_menu_get(rzpWindow* window) {
    QWidget* w = rzpq_widget(window);
    if (!w) return nullptr;
    if (auto* mw = qobject_cast<QMainWindow*>(w))
        return mw->menuWidget() ? as_menu(qobject_cast<QMenuBar*>(mw->menuWidget())) : nullptr;
    return as_menu(w->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly));
}

// The count includes separators and popup entries.
int rzp_menu_count(rzpMenu* menu) {
    QWidget* w = as_widget(menu);
    return w ? static_cast<int>(w->actions().size()) : -1;
}

int rzp_menu_get_text(rzpMenu* menu, int position, char16_t* out, int size) {
    QAction* a = at(menu, position);
    if (!a) return -1;
    // Separators read as empty text.
    return rzpq_copy_out(a->isSeparator() ? QString() : a->text(), out, size);
}

bool rzp_menu_is_popup(rzpMenu* menu, int position) {
    QAction* a = at(menu, position);
    return a && a->menu();
}

bool rzp_menu_is_separator(rzpMenu* menu, int position) {
    QAction* a = at(menu, position);
    return a && a->isSeparator();
}

int rzp_menu_get_id(rzpMenu* menu, int position) {
    QAction* a = at(menu, position);
    // Popup entries answer -1 and separators 0, so neither can be taken for a command id.
    if (!a || a->menu()) return -1;
    return a->isSeparator() ? 0 : id_of(a);
}

rzpMenu* rzp_menu_get_sub(rzpMenu* menu, int position) {
    QAction* a = at(menu, position);
    return a && a->menu() ? as_menu(a->menu()) : nullptr;
}

bool rzp_menu_set_text(rzpMenu* menu, int position, const char16_t* text) {
    QAction* a = at(menu, position);
    if (!a || !text || a->isSeparator()) return false;
    // A popup entry's text is its menu's title.
    if (QMenu* m = a->menu())
        m->setTitle(QString::fromUtf16(text));
    else
        a->setText(QString::fromUtf16(text));
    return true;
}

bool rzp_menu_check(rzpMenu* menu, int id, bool on) {
    QWidget* w = as_widget(menu);
    QAction* a = w ? find_id(w, id) : nullptr;
    if (!a) return false;
    // Made checkable first, so a plain command or one inserted later can take a check mark.
    a->setCheckable(true);
    a->setChecked(on);
    return true;
}

bool rzp_menu_is_checked(rzpMenu* menu, int id) {
    QWidget* w = as_widget(menu);
    QAction* a = w ? find_id(w, id) : nullptr;
    return a && a->isChecked();
}

bool rzp_menu_enable(rzpMenu* menu, int id, bool on) {
    QWidget* w = as_widget(menu);
    QAction* a = w ? find_id(w, id) : nullptr;
    if (!a) return false;
    a->setEnabled(on);
    return true;
}

bool rzp_menu_delete(rzpMenu* menu, int id) {
    QWidget* w = as_widget(menu);
    QAction* a = w ? find_id(w, id) : nullptr;
    if (!a) return false;
    // Deleting a QAction takes it off every widget that shows it. find_id only reaches commands,
    // so popups and separators are never deleted here.
    delete a;
    return true;
}

bool rzp_menu_insert(rzpMenu* menu, int position, int id, const char16_t* text) {
    QWidget* w = as_widget(menu);
    if (!w) return false;
    const int n = static_cast<int>(w->actions().size());
    // -1 and n both append; anything else outside 0..n is refused.
    if (position < -1 || position > n) return false;
    QAction* before = (position == -1 || position == n) ? nullptr : w->actions().at(position);
    try {
        QAction* a = nullptr;
        // A null text inserts a separator. Otherwise it is a plain, non-checkable command wired to
        // the bar found above w.
        if (!text) {
            a = new QAction(w);
            a->setSeparator(true);
        } else {
            a = make_command(root_of(w), id, QString::fromUtf16(text), false, w);
        }
        w->insertAction(before, a);
    } catch (...) {
        return false;
    }
    return true;
}

bool rzp_menu_remove(rzpMenu* menu, int position) {
    QAction* a = at(menu, position);
    if (!a) return false;
    // A popup is taken off this menu, then its QMenu is deleted along with the actions and
    // submenus it owns.
    if (QMenu* m = a->menu()) {
        as_widget(menu)->removeAction(a);
        delete m;
        return true;
    }
    delete a;
    return true;
}

bool rzp_menu_choose(rzpMenu* menu, int id) {
    QWidget* w = as_widget(menu);
    QAction* a = w ? find_id(w, id) : nullptr;
    // A disabled command is refused. trigger() runs the connected handler, which sends the command
    // to the window before returning.
    if (!a || !a->isEnabled()) return false;
    a->trigger();
    return true;
}

bool rzp_menu_has_shortcut(rzpMenu* menu) {
    QWidget* w = as_widget(menu);
    return w && any_shortcut(w);
}

// Two passes. First an item whose marked mnemonic is the letter; then an unmarked, non-empty item
// whose text starts with it. With "&File", "Edit", "Fo&rmat": 'f' gives 0, 'e' gives 1, 'r' gives
// 2. A marked item never matches on its first letter. Letters outside A–Z answer -1.
int rzp_menu_find_by_letter(rzpMenu* menu, char16_t letter) {
    QWidget* w = as_widget(menu);
    const char16_t key = ascii_upper(letter);
    if (!w || key < u'A' || key > u'Z') return -1;
    const QList<QAction*> list = w->actions();
    auto answers = [](const QAction* a) { return a->isVisible() && a->isEnabled() && !a->isSeparator(); };
    for (qsizetype i = 0; i < list.size(); i++) {
        if (answers(list.at(i)) && ascii_upper(marked_mnemonic(list.at(i)->text())) == key)
            return static_cast<int>(i);
    }
    for (qsizetype i = 0; i < list.size(); i++) {
        const QAction* a = list.at(i);
        if (!answers(a) || marked_mnemonic(a->text()) != 0 || a->text().isEmpty()) continue;
        if (ascii_upper(a->text().at(0).unicode()) == key) return static_cast<int>(i);
    }
    return -1;
}
