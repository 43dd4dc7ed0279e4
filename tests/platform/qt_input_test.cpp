// Qt's key and mouse events through the translation table into the key and mouse state: the
// program's main window receives events synthesized by QTest offscreen, and its procedure hands
// the messages to the state as the programs' procedures do.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <vector>

#include "framework/platform/qt/app_window.h"
#include "framework/platform/qt/input_translate.h"
#include "framework/platform/qt/menu.h"
#include "framework/platform/qt/qt_app.h"
#include "framework/platform/qt/window_sink.h"
#include "framework/ui/input_message.h"
#include "framework/ui/input_state.h"
#include "framework/ui/main_window.h"
#include "framework/ui/win_messages.h"
#include "qt_pump.h"

namespace {

// Letters and digits become their ASCII capitals. Keypad digits become the numpad keys, but keypad
// Home and Enter stay the ordinary keys. Shifted symbols map back to the key they share: Shift+1's
// Exclam gives '1'. Keys with no entry, such as F13, keypad Minus, Asterisk and Period, Meta,
// CapsLock, Print, accented letters and unknown, give 0.
TEST(QtKeyTable, KeysBecomeVirtualKeyNumbers) {
    const unsigned keypad = Qt::KeypadModifier, shift = Qt::ShiftModifier;
    const struct {
        int qt_key;
        unsigned modifiers;
        int vk;
    } rows[] = {
        {Qt::Key_A, 0, 'A'},
        {Qt::Key_Z, shift, 'Z'},
        {Qt::Key_0, 0, '0'},
        {Qt::Key_9, 0, '9'},
        {Qt::Key_0, keypad, VK_NUMPAD0},
        {Qt::Key_9, keypad, VK_NUMPAD9},
        {Qt::Key_Exclam, shift, '1'},
        {Qt::Key_At, shift, '2'},
        {Qt::Key_ParenRight, shift, '0'},
        {Qt::Key_AsciiCircum, shift, '6'},
        {Qt::Key_F1, 0, VK_F1},
        {Qt::Key_F10, 0, VK_F10},
        {Qt::Key_F12, 0, VK_F12},
        {Qt::Key_F13, 0, 0},
        {Qt::Key_Left, 0, VK_LEFT},
        {Qt::Key_Up, 0, VK_UP},
        {Qt::Key_Right, 0, VK_RIGHT},
        {Qt::Key_Down, 0, VK_DOWN},
        {Qt::Key_Home, keypad, VK_HOME},
        {Qt::Key_Shift, shift, VK_SHIFT},
        {Qt::Key_Control, 0, VK_CONTROL},
        {Qt::Key_Alt, 0, VK_MENU},
        {Qt::Key_Space, 0, VK_SPACE},
        {Qt::Key_Return, 0, VK_RETURN},
        {Qt::Key_Enter, keypad, VK_RETURN},
        {Qt::Key_Escape, 0, VK_ESCAPE},
        {Qt::Key_Backspace, 0, VK_BACK},
        {Qt::Key_Tab, 0, VK_TAB},
        {Qt::Key_Backtab, shift, VK_TAB},
        {Qt::Key_Insert, 0, VK_INSERT},
        {Qt::Key_Delete, 0, VK_DELETE},
        {Qt::Key_End, 0, VK_END},
        {Qt::Key_PageUp, 0, VK_PRIOR},
        {Qt::Key_PageDown, 0, VK_NEXT},
        {Qt::Key_Comma, 0, VK_OEM_COMMA},
        {Qt::Key_Less, shift, VK_OEM_COMMA},
        {Qt::Key_Period, 0, VK_OEM_PERIOD},
        {Qt::Key_Minus, 0, VK_OEM_MINUS},
        {Qt::Key_Underscore, shift, VK_OEM_MINUS},
        {Qt::Key_Equal, 0, VK_OEM_PLUS},
        {Qt::Key_Semicolon, 0, VK_OEM_1},
        {Qt::Key_Slash, 0, VK_OEM_2},
        {Qt::Key_QuoteLeft, 0, VK_OEM_3},
        {Qt::Key_BracketLeft, 0, VK_OEM_4},
        {Qt::Key_Backslash, 0, VK_OEM_5},
        {Qt::Key_BraceRight, shift, VK_OEM_6},
        {Qt::Key_Apostrophe, 0, VK_OEM_7},
        {Qt::Key_Minus, keypad, 0},
        {Qt::Key_Asterisk, keypad, 0},
        {Qt::Key_Period, keypad, 0},
        {Qt::Key_Meta, 0, 0},
        {Qt::Key_CapsLock, 0, 0},
        {Qt::Key_Print, 0, 0},
        {Qt::Key_Eacute, 0, 0},
        {Qt::Key_unknown, 0, 0},
    };
    // The Qt key is printed in hex on failure, which makes it easy to match against Qt's key
    // constants.
    for (const auto& r : rows)
        EXPECT_EQ(rzp_qt_virtual_key(r.qt_key, r.modifiers), r.vk) << std::hex << r.qt_key;
}

// A press is a key_down even when it repeats, but a repeated release gives none, so auto-repeat
// adds no releases. Alt itself and F10 are system keys both ways. Alt+X goes down as a system key
// but comes up as a plain key_up. Meta gives nothing.
TEST(QtKeyTable, AltF10AndAltChordsAreSystemKeys) {
    const unsigned alt = Qt::AltModifier;
    const struct {
        int qt_key;
        unsigned modifiers;
        bool press, repeat;
        rzpInputKind kind;
    } rows[] = {
        {Qt::Key_X, 0, true, false, rzpInputKind::key_down},
        {Qt::Key_X, 0, true, true, rzpInputKind::key_down},
        {Qt::Key_X, 0, false, true, rzpInputKind::none},
        {Qt::Key_X, 0, false, false, rzpInputKind::key_up},
        {Qt::Key_Alt, alt, true, false, rzpInputKind::system_key_down},
        {Qt::Key_Alt, 0, false, false, rzpInputKind::system_key_up},
        {Qt::Key_X, alt, true, false, rzpInputKind::system_key_down},
        {Qt::Key_X, alt, false, false, rzpInputKind::key_up},
        {Qt::Key_F10, 0, true, false, rzpInputKind::system_key_down},
        {Qt::Key_F10, 0, false, false, rzpInputKind::system_key_up},
        {Qt::Key_Meta, 0, true, false, rzpInputKind::none},
    };
    for (const auto& r : rows)
        EXPECT_EQ(rzp_qt_key_input(r.qt_key, r.modifiers, r.press, r.repeat).kind, r.kind)
            << std::hex << r.qt_key << " " << r.press << r.repeat;
}

// Converts the input records into window messages. A mouse wParam carries every held button plus
// Shift, and lParam packs x into the low 16 bits and y into the high 16: x = -3 gives 0xFFFD, y =
// 40 gives 40 << 16. A wheel delta of -15 becomes -120 in wParam's high word. A zero wheel turn
// and the middle button give no message.
TEST(QtInputMessages, EventsBecomeTheProceduresMessages) {
    uint32_t m = 0;
    uintptr_t w = 0;
    intptr_t l = 0;
    ASSERT_TRUE(input_event_message(rzp_qt_key_input(Qt::Key_X, Qt::AltModifier, true, false), &m, &w, &l));
    EXPECT_EQ(m, WM_SYSKEYDOWN);
    EXPECT_EQ(w, uintptr_t('X'));
    ASSERT_TRUE(
        input_event_message(rzp_qt_mouse_input(rzpMouseAction::press, Qt::RightButton,
                                               Qt::RightButton | Qt::LeftButton, Qt::ShiftModifier, -3, 40),
                            &m, &w, &l));
    EXPECT_EQ(m, WM_RBUTTONDOWN);
    EXPECT_EQ(w, MK_LBUTTON | MK_RBUTTON | MK_SHIFT);
    EXPECT_EQ(l, intptr_t(0xFFFD | 40 << 16));
    ASSERT_TRUE(input_event_message(rzp_qt_wheel_input(-15, 0, 0, 5, 6), &m, &w, &l));
    EXPECT_EQ(m, WM_MOUSEWHEEL);
    EXPECT_EQ(static_cast<int16_t>(w >> 16), -120);
    EXPECT_FALSE(input_event_message(rzp_qt_wheel_input(0, 0, 0, 5, 6), &m, &w, &l));
    EXPECT_FALSE(input_event_message(
        rzp_qt_mouse_input(rzpMouseAction::press, Qt::MiddleButton, Qt::MiddleButton, 0, 1, 1), &m, &w, &l));
}

// The program's main window with a menu bar, as the programs make it: its procedure hands the
// key, button and wheel messages to the key and mouse state as theirs do, and remembers every
// message it was given.
struct Program {
    // Every message the procedure received, in order.
    std::vector<uint32_t> messages;
    std::vector<uintptr_t> keys; // wParam of the key messages, in order

    // The window procedure. It is given the Program as user data, records the message and forwards
    // key, left/right button and wheel messages to the shared input state, with no window, as the
    // programs' procedures do. It always returns 0.
    static intptr_t proc(rzpWindow*, uint32_t message, uintptr_t wparam, intptr_t, void* user) {
        auto* p = static_cast<Program*>(user);
        p->messages.push_back(message);
        switch (message) {
        case WM_KEYDOWN:
        case WM_KEYUP:
        case WM_SYSKEYDOWN:
        case WM_SYSKEYUP:
            p->keys.push_back(wparam);
            input_window_message(nullptr, message, wparam);
            break;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
            input_window_message(nullptr, message, wparam);
            break;
        case WM_MOUSEWHEEL:
            input_wheel_message(nullptr, message, wparam);
            break;
        default:
            break;
        }
        return 0;
    }
    int count(uint32_t message) const {
        return static_cast<int>(std::count(messages.begin(), messages.end(), message));
    }
};

// Each row is a depth, a kind, a command id and a title: two popups at depth 0, each with one item
// below it. The '&' marks Alt+F and Alt+E as mnemonics.
const rzpMenuItem k_bar[] = {
    {0, rzpMENU_POPUP, 0, u"&File"},
    {1, rzpMENU_ITEM, 40001, u"&Open"},
    {0, rzpMENU_POPUP, 0, u"&Edit"},
    {1, rzpMENU_ITEM, 40021, u"&Undo"},
};

class QtInput : public ::testing::Test {
  protected:
    // argc and argv are static so they stay valid for the whole suite after rzp_qt_start has been
    // given them.
    static void SetUpTestSuite() {
        static char name[] = "platform_qt_input_tests";
        static char* argv[] = {name, nullptr};
        static int argc = 1;
        ASSERT_TRUE(rzp_qt_start(&argc, argv));
    }
    static void TearDownTestSuite() { rzp_qt_stop(); }

    // Creates the 240×160 window with the bar and takes its last direct child that is not the menu
    // bar as the view that gets the keys. It then clears the shared input state, with explicit
    // button-ups, a reset and an update, so each test starts with nothing held and no edges left
    // over from a test before it.
    void SetUp() override {
        window_ = qoMainWindow_create(Program::proc, &program_, 240, 160);
        ASSERT_NE(window_, nullptr);
        bar_ = rzp_menu_attach(window_, k_bar, 4);
        ASSERT_NE(bar_, nullptr);
        rzpAppWindow_show(window_);
        QWidget* top = reinterpret_cast<QWidget*>(window_);
        top->activateWindow();
        for (QWidget* w : top->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (!qobject_cast<QMenuBar*>(w)) view_ = w;
        ASSERT_NE(view_, nullptr);
        view_->setFocus();
        QApplication::processEvents();
        input_window_message(nullptr, WM_LBUTTONUP, 0);
        input_window_message(nullptr, WM_RBUTTONUP, 0);
        input_reset();
        input_update();
    }
    void TearDown() override {
        // A menu left open by a failing test is closed before the window is destroyed.
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        if (window_) qoMainWindow_destroy(window_);
        QApplication::processEvents();
    }

    // The menu open over the window, or null.
    static QMenu* open_menu() {
        // Pending events are run first, so a popup opened by a synthesized key has become the
        // active popup.
        QApplication::processEvents();
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    }

    Program program_;
    rzpWindow* window_ = nullptr;
    rzpMenu* bar_ = nullptr;
    QWidget* view_ = nullptr;
};

// Auto-repeats arrive as a release and a press both marked as repeats; the key stays down and
// makes neither a press edge nor a release edge.
TEST_F(QtInput, AutoRepeatMakesNoNewEdges) {
    QTest::keyPress(view_, Qt::Key_A);
    input_update();
    EXPECT_TRUE(input_key_pressed('A'));
    for (int i = 0; i < 3; i++) {
        QTest::simulateEvent(view_, false, Qt::Key_A, Qt::NoModifier, "a", true);
        QTest::simulateEvent(view_, true, Qt::Key_A, Qt::NoModifier, "a", true);
        input_update();
        EXPECT_TRUE(input_key_down('A')) << i;
        EXPECT_FALSE(input_key_pressed('A')) << i;
        EXPECT_FALSE(input_key_released('A')) << i;
    }
    QTest::keyRelease(view_, Qt::Key_A);
    input_update();
    EXPECT_TRUE(input_key_released('A'));
}

// X sends each auto-repeat of a held key as a release and a press with the same time. Qt marks
// them as repeats only when it has read the press before it hands on the release, which a busy
// machine does not always allow. Either way the key stays down until it is let go. The program
// runs a frame for each event: an update after each one counts the edges it would see.
TEST_F(QtInput, AHeldKeyIsOneKeyDownUntilLetGoWhateverItsRepeatsLookLike) {
    // send delivers one key event with a given timestamp and repeat flag, runs an update after it
    // as a frame would, and counts the edges seen. In the loop, each repeat pair shares a
    // timestamp 40 ms after the last one, and only every third pair (i % 3 == 2) is marked as a
    // repeat. The count must still be a single press and no release.
    int presses = 0, releases = 0;
    auto send = [&](int qt_key, bool press, unsigned long time, bool marked) {
        QKeyEvent e(press ? QEvent::KeyPress : QEvent::KeyRelease, qt_key, Qt::NoModifier, QString(), marked);
        e.setTimestamp(time);
        QApplication::sendEvent(view_, &e);
        input_update();
        presses += input_key_pressed('Z') ? 1 : 0;
        releases += input_key_released('Z') ? 1 : 0;
    };
    send(Qt::Key_Z, true, 1000, false);
    unsigned long t = 1500;
    for (int i = 0; i < 12; i++, t += 40) {
        const bool marked = i % 3 == 2;
        send(Qt::Key_Z, false, t, marked);
        send(Qt::Key_Z, true, t, marked);
        EXPECT_TRUE(input_key_down('Z')) << i;
    }
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(releases, 0);
    // A release with no press after it may be held back while the code waits to see if a press
    // follows, so the release edge is waited for rather than expected at once.
    send(Qt::Key_Z, false, t, false);
    ASSERT_TRUE(rztest::pump_until([&] {
        input_update();
        releases += input_key_released('Z') ? 1 : 0;
        return releases > 0;
    })) << "a release no press follows goes through on its own";
    EXPECT_EQ(program_.count(WM_KEYUP), 1);

    // Let go and pressed again a millisecond later, it is two notes; a release followed by
    // another key's press at the same time is a release too. Each message runs a frame of its
    // own in the programs: the messages tell the edges here.
    const size_t first = program_.keys.size();
    send(Qt::Key_Z, true, t + 100, false);
    send(Qt::Key_Z, false, t + 130, false);
    send(Qt::Key_Z, true, t + 131, false);
    send(Qt::Key_Z, false, t + 200, false);
    send(Qt::Key_X, true, t + 200, false);
    send(Qt::Key_X, false, t + 300, false);
    ASSERT_TRUE(rztest::pump_until([] { return !input_key_down('X'); }));
    std::vector<std::pair<uint32_t, uintptr_t>> keyed;
    for (uint32_t m : program_.messages)
        if (m == WM_KEYDOWN || m == WM_KEYUP) keyed.emplace_back(m, 0);
    // keys also holds the wParam of system key messages, so equal sizes show that none arrived,
    // and that pairing the keys with KEYDOWN/KEYUP messages by index is right.
    ASSERT_EQ(keyed.size(), program_.keys.size());
    for (size_t i = 0; i < keyed.size(); i++)
        keyed[i].second = program_.keys[i];
    const std::vector<std::pair<uint32_t, uintptr_t>> want = {{WM_KEYDOWN, 'Z'}, {WM_KEYUP, 'Z'},
                                                              {WM_KEYDOWN, 'Z'}, {WM_KEYUP, 'Z'},
                                                              {WM_KEYDOWN, 'X'}, {WM_KEYUP, 'X'}};
    EXPECT_EQ(std::vector(keyed.begin() + static_cast<std::ptrdiff_t>(first), keyed.end()), want);
}

// Shift+1 reaches Qt as Key_Exclam; the state records it as the '1' key (0x31) while Shift is
// down.
TEST_F(QtInput, ShiftOneRecordsTheDigitKey) {
    QTest::keyPress(view_, Qt::Key_Shift);
    QTest::keyPress(view_, Qt::Key_Exclam, Qt::ShiftModifier);
    input_update();
    EXPECT_TRUE(input_key_pressed(0x31));
    EXPECT_TRUE(input_key_down(VK_SHIFT));
    QTest::keyRelease(view_, Qt::Key_Exclam, Qt::ShiftModifier);
    QTest::keyRelease(view_, Qt::Key_Shift);
    input_update();
    EXPECT_TRUE(input_key_released(0x31));
    EXPECT_FALSE(input_key_down(VK_SHIFT));
}

// A window shortcut on A would take the key before the view, so the test counts on it never
// firing.
TEST_F(QtInput, KeysReachTheProcedureAsKeyMessages) {
    // A shortcut on the window would take its key before the view: none sees a key first.
    int shortcuts = 0;
    auto* action = new QAction(reinterpret_cast<QWidget*>(window_));
    action->setShortcut(QKeySequence(Qt::Key_A));
    action->setShortcutContext(Qt::WindowShortcut);
    reinterpret_cast<QWidget*>(window_)->addAction(action);
    QObject::connect(action, &QAction::triggered, [&] { shortcuts++; });
    QTest::keyClick(view_, Qt::Key_A);
    QTest::keyClick(view_, Qt::Key_Left);
    QTest::keyClick(view_, Qt::Key_X, Qt::AltModifier); // Alt goes down first and up last
    QTest::keyClick(view_, Qt::Key_F13);                // no key of the table: dropped
    // QTest's Alt+X click presses Alt, then X, releases X, then releases Alt. That gives Alt down,
    // X down as system keys, X up as a plain key_up (see AltF10AndAltChordsAreSystemKeys), and Alt
    // up as a system key. F13 gives no message at all.
    const std::vector<uint32_t> expect = {WM_KEYDOWN,    WM_KEYUP,      WM_KEYDOWN, WM_KEYUP,
                                          WM_SYSKEYDOWN, WM_SYSKEYDOWN, WM_KEYUP,   WM_SYSKEYUP};
    std::vector<uint32_t> keyed;
    for (uint32_t m : program_.messages)
        if (m >= WM_KEYDOWN && m <= WM_SYSKEYUP) keyed.push_back(m);
    EXPECT_EQ(keyed, expect);
    EXPECT_EQ(program_.keys,
              (std::vector<uintptr_t>{'A', 'A', VK_LEFT, VK_LEFT, VK_MENU, 'X', 'X', VK_MENU}));
    EXPECT_EQ(shortcuts, 0);
}

// k_bar has mnemonics only for F and E. Alt+X therefore opens nothing and reaches the procedure as
// a system key, yet neither X nor Alt is recorded as down, pressed or released in the input state.
TEST_F(QtInput, AltKeysWithoutAMnemonicRecordNothingAndTheViewKeepsTheKeys) {
    QTest::keyPress(view_, Qt::Key_Alt);
    QTest::keyPress(view_, Qt::Key_X, Qt::AltModifier);
    input_update();
    QTest::keyRelease(view_, Qt::Key_X, Qt::AltModifier);
    QTest::keyRelease(view_, Qt::Key_Alt);
    for (int vk : {int('X'), VK_MENU})
        EXPECT_FALSE(input_key_down(vk) || input_key_pressed(vk)) << vk;
    input_update();
    EXPECT_FALSE(input_key_released('X'));
    EXPECT_NE(std::find(program_.keys.begin(), program_.keys.end(), uintptr_t('X')), program_.keys.end())
        << "Alt+X reaches the procedure, as a system key";
    EXPECT_EQ(open_menu(), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), view_);
}

// The loop runs twice, in case a first Alt tap leaves state behind that changes the second.
TEST_F(QtInput, AltAloneLeavesTheKeysOnTheViewWhateverTheStyle) {
    // A style that hands the keyboard to the menu bar on Alt, as the Windows look does.
    QStyle* before = QApplication::style();
    const QString before_name = before->name();
    ASSERT_NE(QApplication::setStyle(QStringLiteral("Windows")), nullptr);
    QApplication::processEvents();
    for (int i = 0; i < 2; i++) {
        QTest::keyClick(view_, Qt::Key_Alt);
        EXPECT_EQ(QApplication::focusWidget(), view_) << i;
        QTest::keyPress(view_, Qt::Key_Down);
        EXPECT_EQ(open_menu(), nullptr) << i;
        input_update();
        EXPECT_TRUE(input_key_pressed(VK_DOWN)) << "the arrow still reaches the view";
        EXPECT_FALSE(input_key_down(VK_MENU));
        QTest::keyRelease(view_, Qt::Key_Down);
        input_update();
    }
    // The earlier style is put back by name, so later tests run with the style they started with.
    QApplication::setStyle(before_name);
}

// Alt+F and Alt+E open the menus their '&' marks. F10, pressed after Alt is let go, opens the
// first menu. None of these keys is recorded in the input state. After Escape closes a menu, an
// Escape on the view must reach the procedure, which shows the view has the keys back.
TEST_F(QtInput, AltWithAMnemonicOpensItsMenuAndF10TheBar) {
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* title;
    } rows[] = {
        {Qt::Key_F, Qt::AltModifier, "&File"},
        {Qt::Key_E, Qt::AltModifier, "&Edit"},
        {Qt::Key_F10, Qt::NoModifier, "&File"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.title);
        QTest::keyPress(view_, Qt::Key_Alt);
        if (r.modifiers == Qt::NoModifier) QTest::keyRelease(view_, Qt::Key_Alt);
        QTest::keyPress(view_, r.key, r.modifiers);
        QMenu* menu = open_menu();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->title(), QString::fromLatin1(r.title));
        input_update();
        for (int vk : {int('F'), int('E'), VK_F10, VK_MENU})
            EXPECT_FALSE(input_key_down(vk) || input_key_pressed(vk)) << vk;
        // The menu has the keys now: Escape closes it, and the view has them back.
        QTest::keyClick(menu, Qt::Key_Escape);
        EXPECT_EQ(open_menu(), nullptr);
        QApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), view_) << QApplication::focusWidget();
        QTest::keyClick(view_, Qt::Key_Escape);
        ASSERT_FALSE(program_.keys.empty());
        EXPECT_EQ(program_.keys.back(), uintptr_t(VK_ESCAPE)) << "the view has the keys again";
        input_reset();
    }
    // Alt+F and Alt+E never reach the procedure: the bar took them.
    for (uintptr_t k : program_.keys)
        EXPECT_TRUE(k == VK_MENU || k == VK_F10 || k == VK_ESCAPE) << k;
}

// With no '&' in any title, Alt plus the first letter of a popup title opens the first popup in
// bar order that starts with it. Alt+E opens "Edit", not "etc". Alt+T matches no first letter.
// Adding Shift or Ctrl, or leaving out Alt, opens nothing. The Japanese titles start with no Latin
// letter, so nothing opens there either.
TEST_F(QtInput, AltWithTheFirstLetterOfAnUnmarkedItemOpensItsMenu) {
    // The programs' bars as the words tables leave them: no item marks a mnemonic.
    const rzpMenuItem latin[] = {
        {0, rzpMENU_POPUP, 0, u"File"},    {1, rzpMENU_ITEM, 40001, u"*-load project"},
        {0, rzpMENU_POPUP, 0, u"Edit"},    {1, rzpMENU_ITEM, 40002, u"*-undo"},
        {0, rzpMENU_POPUP, 0, u"Setting"}, {1, rzpMENU_ITEM, 40003, u"*-status"},
        {0, rzpMENU_POPUP, 0, u"etc"},     {1, rzpMENU_ITEM, 40004, u"*-about"},
    };
    const rzpMenuItem japanese[] = {
        {0, rzpMENU_POPUP, 0, u"\u30D5\u30A1\u30A4\u30EB"},
        {1, rzpMENU_ITEM, 40001, u"\u958B\u304F"},
        {0, rzpMENU_POPUP, 0, u"\u7DE8\u96C6"},
        {1, rzpMENU_ITEM, 40002, u"\u5143\u306B\u623B\u3059"},
    };
    const struct {
        bool japanese;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* title; // null: no menu opens and the view keeps the chord
    } rows[] = {
        {false, Qt::Key_F, Qt::AltModifier, "File"},
        {false, Qt::Key_E, Qt::AltModifier, "Edit"}, // "etc" comes later in the bar
        {false, Qt::Key_S, Qt::AltModifier, "Setting"},
        {false, Qt::Key_T, Qt::AltModifier, nullptr},
        {false, Qt::Key_F, Qt::AltModifier | Qt::ShiftModifier, nullptr},
        {false, Qt::Key_F, Qt::AltModifier | Qt::ControlModifier, nullptr},
        {false, Qt::Key_F, Qt::NoModifier, nullptr},
        {true, Qt::Key_F, Qt::AltModifier, nullptr},
        {true, Qt::Key_E, Qt::AltModifier, nullptr},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.japanese << " " << QKeySequence(r.key).toString().toStdString()
                                        << " " << r.modifiers.toInt());
        // The bar is attached again for every row, to the same window.
        ASSERT_NE(r.japanese ? rzp_menu_attach(window_, japanese, 4) : rzp_menu_attach(window_, latin, 8),
                  nullptr);
        QApplication::processEvents();
        view_->setFocus();
        program_.keys.clear();
        input_reset();
        if (r.modifiers & Qt::AltModifier) QTest::keyPress(view_, Qt::Key_Alt, Qt::AltModifier);
        QTest::keyPress(view_, r.key, r.modifiers);
        QMenu* menu = open_menu();
        // Turns the Qt letter into its virtual key number: Key_S gives 'A' + ('S' - 'A') = 'S'.
        // The check asks whether the procedure saw that key.
        const bool reached = std::find(program_.keys.begin(), program_.keys.end(),
                                       uintptr_t('A' + (r.key - Qt::Key_A))) != program_.keys.end();
        if (!r.title) {
            EXPECT_EQ(menu, nullptr);
            EXPECT_TRUE(reached) << "the chord is the view's";
            EXPECT_EQ(QApplication::focusWidget(), view_);
            QTest::keyRelease(view_, r.key, r.modifiers);
            if (r.modifiers & Qt::AltModifier) QTest::keyRelease(view_, Qt::Key_Alt);
            continue;
        }
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->title(), QString::fromLatin1(r.title));
        EXPECT_FALSE(reached) << "the bar took the letter";
        input_update();
        EXPECT_FALSE(input_key_down('A' + (r.key - Qt::Key_A)));
        QTest::keyClick(menu, Qt::Key_Escape);
        EXPECT_EQ(open_menu(), nullptr);
        QApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), view_) << "the view has the keys again";
    }
}

// A command on the bar itself, not under a popup: Alt plus its first letter sends WM_COMMAND with
// its id through the window's sink, and no menu opens.
TEST_F(QtInput, AltWithTheFirstLetterOfACommandOnTheBarRunsIt) {
    const rzpMenuItem bar[] = {{0, rzpMENU_ITEM, 40027, u"Clear"}};
    ASSERT_NE(rzp_menu_attach(window_, bar, 1), nullptr);
    std::vector<uintptr_t> commands;
    rzp_window_set_sink(
        window_,
        [](void* user, rzpWindow*, uint32_t message, uintptr_t wparam, intptr_t) -> intptr_t {
            if (message == WM_COMMAND) static_cast<std::vector<uintptr_t>*>(user)->push_back(wparam);
            return 0;
        },
        &commands);
    QApplication::processEvents();
    view_->setFocus();
    QTest::keyPress(view_, Qt::Key_Alt, Qt::AltModifier);
    QTest::keyClick(view_, Qt::Key_C, Qt::AltModifier);
    QTest::keyRelease(view_, Qt::Key_Alt);
    EXPECT_EQ(commands, std::vector<uintptr_t>{40027});
    EXPECT_EQ(open_menu(), nullptr);
    // The sink is removed because its user data is a local vector that is about to go out of
    // scope.
    rzp_window_set_sink(window_, nullptr, nullptr);
}

// The bar is attached to a plain widget whose focus is in a line edit. Alt+S, Alt+E and F10 open
// their menus from the field, and Alt+X opens nothing.
TEST_F(QtInput, AWindowOfFieldsOpensItsBarOnAltLettersAndF10AndTheFieldTypesNothing) {
    // The noise designer's design window: a plain window of fields with a bar in its layout.
    QWidget design;
    auto* layout = new QVBoxLayout(&design);
    auto* field = new QLineEdit(&design);
    layout->addWidget(field);
    const rzpMenuItem items[] = {
        {0, rzpMENU_POPUP, 0, u"File"},    {1, rzpMENU_ITEM, 40021, u"Load *.rznoise"},
        {0, rzpMENU_POPUP, 0, u"Edit"},    {1, rzpMENU_ITEM, 40022, u"Copy Layer"},
        {0, rzpMENU_POPUP, 0, u"Setting"}, {1, rzpMENU_ITEM, 40023, u"Build Quality"},
    };
    ASSERT_NE(rzp_menu_attach(reinterpret_cast<rzpWindow*>(&design), items, 6), nullptr);
    design.show();
    design.activateWindow();
    field->setFocus();
    QApplication::processEvents();
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* title;
    } rows[] = {
        {Qt::Key_S, Qt::AltModifier, "Setting"},
        {Qt::Key_E, Qt::AltModifier, "Edit"},
        {Qt::Key_F10, Qt::NoModifier, "File"},
        {Qt::Key_X, Qt::AltModifier, nullptr},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.title ? r.title : "none");
        QTest::keyClick(field, r.key, r.modifiers);
        QMenu* menu = open_menu();
        if (!r.title) {
            EXPECT_EQ(menu, nullptr);
            continue;
        }
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->title(), QString::fromLatin1(r.title));
        QTest::keyClick(menu, Qt::Key_Escape);
        EXPECT_EQ(open_menu(), nullptr);
    }
    // Neither 's' nor 'e' may appear in the field: letters the bar took for a menu are never typed
    // into it.
    EXPECT_FALSE(field->text().contains(QLatin1Char('s'), Qt::CaseInsensitive) ||
                 field->text().contains(QLatin1Char('e'), Qt::CaseInsensitive))
        << "a letter a menu took is never typed: " << field->text().toStdString();
    // The app window's view keeps F10: the procedure sees it, and it opens the bar there.
    view_->setFocus();
    QTest::keyPress(view_, Qt::Key_F10);
    // On the main window's view, F10 reaches the procedure and also opens the bar.
    EXPECT_NE(std::find(program_.keys.begin(), program_.keys.end(), uintptr_t(VK_F10)), program_.keys.end());
    ASSERT_NE(open_menu(), nullptr);
    QTest::keyClick(open_menu(), Qt::Key_Escape);
}

// A line edit is added to the window's layout so Tab has somewhere it could move focus. Tab and
// Shift+Backtab must both be recorded as VK_TAB while focus stays on the view.
TEST_F(QtInput, TabStaysWithTheView) {
    // Somewhere Tab could go.
    auto* edit = new QLineEdit(reinterpret_cast<QWidget*>(window_));
    reinterpret_cast<QWidget*>(window_)->layout()->addWidget(edit);
    edit->show();
    view_->setFocus();
    QApplication::processEvents();
    for (Qt::KeyboardModifiers m :
         {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ShiftModifier)}) {
        QTest::keyPress(view_, m ? Qt::Key_Backtab : Qt::Key_Tab, m);
        input_update();
        EXPECT_TRUE(input_key_pressed(VK_TAB)) << m;
        QTest::keyRelease(view_, m ? Qt::Key_Backtab : Qt::Key_Tab, m);
        input_update();
        EXPECT_EQ(QApplication::focusWidget(), view_) << m;
    }
}

TEST_F(QtInput, ButtonsDoubleClicksWheelAndCursor) {
    QTest::mousePress(view_, Qt::LeftButton, Qt::NoModifier, QPoint(10, 20));
    input_update();
    EXPECT_TRUE(input_left_pressed());
    // A left press captures the mouse and the release lets it go.
    EXPECT_TRUE(input_is_captured());
    QTest::mouseRelease(view_, Qt::LeftButton, Qt::NoModifier, QPoint(10, 20));
    input_update();
    EXPECT_TRUE(input_left_released());
    EXPECT_FALSE(input_is_captured());

    QTest::mouseDClick(view_, Qt::LeftButton, Qt::NoModifier, QPoint(12, 22));
    input_update();
    // The press of a double-click counts as a press edge of its own.
    EXPECT_TRUE(input_left_pressed()) << "a double-click presses";
    QTest::mouseRelease(view_, Qt::LeftButton, Qt::NoModifier, QPoint(12, 22));
    QTest::mouseClick(view_, Qt::MiddleButton, Qt::NoModifier, QPoint(12, 22));
    input_update();
    EXPECT_FALSE(input_left_down());
    // The middle button is neither left nor right, so it changes neither state.
    EXPECT_FALSE(input_right_down()) << "the middle button is no button here";

    QTest::mousePress(view_, Qt::RightButton, Qt::NoModifier, QPoint(30, 40));
    input_update();
    EXPECT_TRUE(input_right_pressed());
    QTest::mouseRelease(view_, Qt::RightButton, Qt::NoModifier, QPoint(30, 40));
    input_update();
    EXPECT_TRUE(input_right_released());

    const struct {
        int delta;
        int direction;
    } turns[] = {{15, 1}, {-15, -1}, {360, 1}, {-360, -1}};
    for (const auto& t : turns) {
        QWheelEvent wheel(QPointF(50, 60), view_->mapToGlobal(QPointF(50, 60)), QPoint(), QPoint(0, t.delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view_, &wheel);
        input_update();
        EXPECT_EQ(input_wheel_direction(), t.direction) << t.delta;
    }
    QWheelEvent sideways(QPointF(50, 60), view_->mapToGlobal(QPointF(50, 60)), QPoint(), QPoint(120, 0),
                         Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view_, &sideways);
    input_update();
    EXPECT_EQ(input_wheel_direction(), 0) << "a horizontal turn is ignored";

    QTest::mouseMove(view_, QPoint(77, 33));
    QApplication::processEvents();
    int x = 0, y = 0;
    // Client coordinates come out equal to the point the mouse was moved to in the view: (77, 33).
    input_cursor_client(&x, &y);
    EXPECT_EQ(x, 77);
    EXPECT_EQ(y, 33);
}

} // namespace
