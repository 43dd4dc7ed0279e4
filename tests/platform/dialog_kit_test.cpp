// The dialog kit on a template of every control kind: what each operation does, which
// notifications the procedure gets and in which order, Enter, Esc and the close box as commands,
// modal and modeless lives, and the modal dialogs of the presenters.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "built_paths.h"
#include "framework/platform/qt/drops.h"
#include "framework/platform/qt/kit_fonts.h"
#include "framework/platform/qt/qt_widget.h"
#include "framework/platform/qt/window_ops.h"
#include "framework/ui/presenter_qt.h"
#include "framework/ui/win_messages.h"
#include "scripted_dialogs.h"
#include "shell_support.h"

namespace {

using rztest::command;
using rztest::Message;
using rztest::text_of;

// Every message the test procedures receive, in arrival order. Tests clear it just before the step
// they check, so WM_INITDIALOG from the build and earlier steps do not count.
std::vector<Message> g_log;
// While true, test_proc ends the dialog on IDOK or IDCANCEL. Kit::SetUp resets it to true for each
// test; the Enter/Esc test turns it off so that commands can arrive without ending anything.
bool g_end_on_commands = true;

// Logs each message, then reads the control number from the low 16 bits of wparam. IDOK ends the
// dialog with 10 and IDCANCEL with 20, so a caller's result tells which button ended it; for
// example, the close box sends IDCANCEL, so qoDialog_box returns 20. Everything else is left alone
// with 0.
intptr_t test_proc(rzpWindow* dialog, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    g_log.push_back({message, wparam, lparam});
    if (message == WM_COMMAND && g_end_on_commands) {
        const int id = static_cast<int>(wparam & 0xFFFF);
        if (id == IDOK || id == IDCANCEL) rzp_dlg_end(dialog, id == IDOK ? 10 : 20);
    }
    return 0;
}

// Registers the kittest table, builds DLG_KITTEST with test_proc and parameter 77 without showing
// it, and clears the log and the end switch. TearDown destroys the dialog before removing the
// table it was built from.
class Kit : public ::testing::Test {
  protected:
    void SetUp() override {
        // The build below finds DLG_KITTEST only through this table, so a failure here stops the
        // test before any control is touched.
        ASSERT_TRUE(rzp_dialog_add_table(&rzdialogs_kittest));
        g_log.clear();
        g_end_on_commands = true;
        // The 77 has no meaning of its own; it is passed straight through and comes back as
        // WM_INITDIALOG's lparam.
        dlg_ = rzp_dialog_build("DLG_KITTEST", nullptr, test_proc, 77);
        ASSERT_NE(dlg_, nullptr);
    }
    void TearDown() override {
        // A test that destroys the fixture's dialog itself sets dlg_ to nullptr, so it is not
        // destroyed a second time here.
        if (dlg_) rzp_dialog_destroy(dlg_);
        rzp_dialog_remove_table(&rzdialogs_kittest);
    }
    // Keeps only WM_COMMAND entries, so tests compare the order of notifications without timer,
    // focus or destroy messages in between.
    std::vector<Message> commands() const {
        std::vector<Message> out;
        for (const Message& m : g_log)
            if (m.message == WM_COMMAND) out.push_back(m);
        return out;
    }
    // Looks up a control of the fixture's dialog by number; unknown numbers and 0 give nullptr.
    rzpWindow* item(int id) { return rzp_dlg_item(dlg_, id); }
    rzpWindow* dlg_ = nullptr;
};

TEST_F(Kit, InitComesFirstWithTheParameterAndUnknownTemplatesDoNotBuild) {
    ASSERT_FALSE(g_log.empty());
    // The first thing the procedure sees is init, with wparam 0 and the build parameter in lparam.
    EXPECT_EQ(g_log[0], (Message{WM_INITDIALOG, 0, 77}));
    EXPECT_EQ(rzp_dialog_build("DLG_NONE", nullptr, test_proc, 0), nullptr);
    // Building needs both a registered template name and a procedure; either one missing gives
    // nullptr.
    EXPECT_EQ(rzp_dialog_build("DLG_KITTEST", nullptr, nullptr, 0), nullptr);
    EXPECT_FALSE(rzp_window_is_shown(dlg_)) << "built, not shown";
}

// Each control number reports a Win32 class name, so procedures written for those classes can tell
// controls apart.
TEST_F(Kit, ControlsAnswerByNumberWithTheirClasses) {
    struct Case {
        int id;
        const char* cls;
    } cases[] = {{1001, "Static"},   {1003, "Button"}, {1004, "Button"}, {1006, "Button"},
                 {1007, "ComboBox"}, {1008, "Edit"},   {1009, "Edit"},   {1011, "Edit"},
                 {1012, "Edit"},     {1010, "Button"}, {1, "Button"},    {2, "Button"}};
    for (const Case& c : cases) {
        ASSERT_NE(item(c.id), nullptr) << c.id;
        EXPECT_STREQ(rzp_window_class_name(item(c.id)), c.cls) << c.id;
    }
    // The spin box is one window that answers to two numbers: 1011 for its edit and 1012 for its
    // up-down part.
    EXPECT_EQ(item(1011), item(1012)) << "a spin box answers to its edit and its up-down number";
    EXPECT_EQ(item(4242), nullptr);
    EXPECT_EQ(item(0), nullptr);
    // The dialog itself reports the Win32 dialog class name.
    EXPECT_STREQ(rzp_window_class_name(dlg_), "#32770");
    // The nested label and the plain label are controls too; a spin box's inner edit is not.
    std::vector<rzpWindow*> all(64);
    const int n = rzp_dlg_controls(dlg_, all.data(), 64);
    // 64 is only the buffer's capacity; the call returns how many controls it wrote, and the
    // template gives 15.
    EXPECT_EQ(n, 15);
}

// Text set on a control reads back unchanged, except in the multi-line edit 1009, where a lone LF
// comes back as CRLF.
TEST_F(Kit, TextsGoBothWaysWithCrLfLineBreaks) {
    struct Case {
        int id;
        std::u16string in, out;
    } cases[] = {
        {1001, u"label", u"label"},
        {1003, u"check me", u"check me"},
        {1006, u"Group", u"Group"},
        {1008, u"edit text", u"edit text"},
        {1009, u"one\r\ntwo\r\n", u"one\r\ntwo\r\n"},
        {1009, u"lf\nonly", u"lf\r\nonly"},
        {1011, u"42", u"42"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(rzp_window_set_text(item(c.id), c.in.c_str())) << c.id;
        EXPECT_EQ(text_of(item(c.id)), c.out) << c.id;
    }
    EXPECT_FALSE(rzp_window_set_text(item(1011), u"x")) << "a spin box holds numbers only";
    char16_t small[4];
    // A buffer of 4 takes 3 characters plus the terminator, and the call returns the 3 characters
    // it copied.
    EXPECT_EQ(rzp_window_get_text(item(1008), small, 4), 3);
    EXPECT_EQ(std::u16string(small), u"edi");
    EXPECT_TRUE(rzp_window_set_text(dlg_, u"Title"));
    EXPECT_EQ(text_of(dlg_), u"Title");
}

TEST_F(Kit, NumbersChecksRangesAndStates) {
    int v = 0;
    ASSERT_TRUE(rzp_control_set_int(item(1008), -17));
    ASSERT_TRUE(rzp_control_get_int(item(1008), &v));
    EXPECT_EQ(v, -17);
    // "12a" is not a whole number, so reading it as an integer fails.
    rzp_window_set_text(item(1008), u"12a");
    EXPECT_FALSE(rzp_control_get_int(item(1008), &v));
    // The bounds are given high-first as (50, 5) and stored as 5..50. Setting 99 then reads 50
    // through the up-down number 1012, and setting 1 reads 5 through the edit number 1011: both
    // ends are clamped.
    ASSERT_TRUE(rzp_spin_set_range(item(1012), 50, 5)) << "the range is ordered";
    rzp_control_set_int(item(1011), 99);
    ASSERT_TRUE(rzp_control_get_int(item(1012), &v));
    EXPECT_EQ(v, 50);
    rzp_control_set_int(item(1011), 1);
    rzp_control_get_int(item(1011), &v);
    EXPECT_EQ(v, 5);

    EXPECT_TRUE(rzp_control_set_check(item(1003), true));
    EXPECT_TRUE(rzp_control_get_check(item(1003)));
    EXPECT_FALSE(rzp_control_set_check(item(1001), true)) << "a label has no check";
    // 1004 starts checked by the template; checking 1005, from the same group, must clear it.
    EXPECT_TRUE(rzp_control_get_check(item(1004)));
    rzp_control_set_check(item(1005), true);
    EXPECT_FALSE(rzp_control_get_check(item(1004))) << "radio buttons of a group exclude one another";

    rzp_window_enable(item(1010), false);
    EXPECT_FALSE(rzp_window_is_enabled(item(1010)));
    // A user click on a disabled button returns false.
    EXPECT_FALSE(rzp_dlg_user_click(dlg_, 1010)) << "a disabled button cannot be clicked";
    rzp_window_show(item(1010), false);
    EXPECT_FALSE(rzp_window_is_shown(item(1010)));
}

// The template's bar clamps positions to 0..100, as the rows show: 101 reads back 100 and -5 reads
// back 0, while setting still reports success.
TEST_F(Kit, AProgressBarTakesPositionsHeldToItsRange) {
    rzpWindow* d = rzp_dialog_build("DLG_PROGRESSTEST", nullptr, test_proc, 0);
    ASSERT_NE(d, nullptr);
    rzpWindow* bar = rzp_dlg_item(d, 1100);
    ASSERT_NE(bar, nullptr);
    EXPECT_STREQ(rzp_window_class_name(bar), "msctls_progress32");
    // Each pair is the value set and the value expected back.
    for (const auto& [set, read] : {std::pair{0, 0}, {37, 37}, {100, 100}, {101, 100}, {-5, 0}}) {
        EXPECT_TRUE(rzp_control_set_int(bar, set)) << set;
        int v = -1;
        EXPECT_TRUE(rzp_control_get_int(bar, &v));
        EXPECT_EQ(v, read) << set;
    }
    // The fixture owns only dlg_, so a dialog built inside a test is destroyed here.
    rzp_dialog_destroy(d);
}

// add returns the new index and leaves the selection alone. find matches whole texts ignoring
// case. Selecting past the end fails, and selecting -1 clears the selection.
TEST_F(Kit, ComboOperations) {
    rzpWindow* c = item(1007);
    EXPECT_EQ(rzp_combo_count(c), 0);
    EXPECT_EQ(rzp_combo_add(c, u"alpha"), 0);
    EXPECT_EQ(rzp_combo_selection(c), -1) << "adding selects nothing";
    EXPECT_EQ(rzp_combo_add(c, u"beta"), 1);
    EXPECT_EQ(rzp_combo_add(c, u"gamma"), 2);
    EXPECT_EQ(rzp_combo_count(c), 3);
    EXPECT_EQ(rzp_combo_find(c, u"BETA"), 1) << "found ignoring case";
    EXPECT_EQ(rzp_combo_find(c, u"bet"), -1) << "whole texts only";
    EXPECT_TRUE(rzp_combo_select(c, 2));
    EXPECT_EQ(rzp_combo_selection(c), 2);
    EXPECT_EQ(text_of(c), u"gamma");
    char16_t buf[16];
    EXPECT_EQ(rzp_combo_get_text(c, 0, buf, 16), 5);
    EXPECT_EQ(std::u16string(buf), u"alpha");
    // Index 3 is one past the three items, so no text is copied and the call returns -1.
    EXPECT_EQ(rzp_combo_get_text(c, 3, buf, 16), -1);
    EXPECT_FALSE(rzp_combo_select(c, 3));
    EXPECT_TRUE(rzp_combo_select(c, -1));
    EXPECT_EQ(rzp_combo_selection(c), -1);
    EXPECT_TRUE(rzp_combo_reset(c));
    EXPECT_EQ(rzp_combo_count(c), 0);
    EXPECT_EQ(rzp_combo_add(item(1001), u"x"), -1) << "a label is no combo box";
}

// A selection made by the program sends nothing, but the user's selection does. Text changes
// notify whoever makes them: set_text on the edit and set_int on the spin box both send EN_CHANGE.
// Notifications come in call order, each packed as the control number with the notification code
// by command().
TEST_F(Kit, NotificationsComeFromTheUserAndFromTextChanges) {
    rzpWindow* c = item(1007);
    rzp_combo_add(c, u"a");
    rzp_combo_add(c, u"b");
    g_log.clear();
    rzp_combo_select(c, 1);             // the program's: nothing
    rzp_dlg_user_select(dlg_, 1007, 0); // the user's: CBN_SELCHANGE
    rzp_window_set_text(item(1008), u"typed");
    rzp_control_set_int(item(1011), 7);
    rzp_dlg_user_click(dlg_, 1010);
    rzp_dlg_user_click(dlg_, 1003);
    rzp_window_set_text(item(1009), u"memo");
    const std::vector<Message> expected = {
        {WM_COMMAND, command(1007, CBN_SELCHANGE), 0}, {WM_COMMAND, command(1008, EN_CHANGE), 0},
        {WM_COMMAND, command(1011, EN_CHANGE), 0},     {WM_COMMAND, command(1010, BN_CLICKED), 0},
        {WM_COMMAND, command(1003, BN_CLICKED), 0},    {WM_COMMAND, command(1009, EN_CHANGE), 0},
    };
    EXPECT_EQ(commands(), expected);
    EXPECT_TRUE(rzp_control_get_check(item(1003))) << "a click toggles the check box";
    // The user's selection of 0 came after the program's selection of 1, so 0 stands.
    EXPECT_EQ(rzp_combo_selection(c), 0);
}

// With ending switched off, Enter arrives as IDOK and both Esc and the close box as IDCANCEL. The
// dialog neither ends nor hides; only the procedure can end it.
TEST_F(Kit, EnterEscAndTheCloseBoxAreCommandsOnlyTheProcedureEnds) {
    g_end_on_commands = false;
    rzp_window_show(dlg_, true);
    // Lets the show finish before the keys are sent to a visible dialog.
    rztest::pump();
    g_log.clear();
    EXPECT_TRUE(rzp_dlg_user_key(dlg_, VK_RETURN));
    EXPECT_TRUE(rzp_dlg_user_key(dlg_, VK_ESCAPE));
    EXPECT_TRUE(rzp_dlg_user_close(dlg_));
    const std::vector<Message> expected = {{WM_COMMAND, command(IDOK, BN_CLICKED), 0},
                                           {WM_COMMAND, command(IDCANCEL, BN_CLICKED), 0},
                                           {WM_COMMAND, command(IDCANCEL, BN_CLICKED), 0}};
    EXPECT_EQ(commands(), expected);
    EXPECT_FALSE(rzp_dlg_is_ended(dlg_, nullptr));
    EXPECT_TRUE(rzp_window_is_shown(dlg_)) << "the close box alone does not close";

    // Enter inside an edit still goes to the dialog as command 1.
    rzp_window_focus(item(1008));
    rztest::pump();
    g_log.clear();
    rzp_dlg_user_key(dlg_, VK_RETURN);
    ASSERT_EQ(commands().size(), 1u);
    EXPECT_EQ(commands()[0].wparam, command(IDOK, BN_CLICKED));
}

// The number field 1013 has the input method on until it gains focus, then off; the text field
// 1008 keeps it. Each focus change sends EN_SETFOCUS in the order the focus moved.
TEST_F(Kit, NumberFieldsTurnTheInputMethodOffOnFocusAndEditsTellTheirFocus) {
    rzp_window_show(dlg_, true);
    QApplication::setActiveWindow(reinterpret_cast<QWidget*>(dlg_));
    rztest::pump();
    EXPECT_TRUE(rzp_control_input_method_on(item(1013)));
    EXPECT_TRUE(rzp_control_input_method_on(item(1008)));
    g_log.clear();
    rzp_window_focus(item(1013));
    rztest::pump();
    EXPECT_FALSE(rzp_control_input_method_on(item(1013)));
    rzp_window_focus(item(1008));
    rztest::pump();
    EXPECT_TRUE(rzp_control_input_method_on(item(1008))) << "a text field keeps it";
    const std::vector<Message> expected = {{WM_COMMAND, command(1013, EN_SETFOCUS), 0},
                                           {WM_COMMAND, command(1008, EN_SETFOCUS), 0}};
    EXPECT_EQ(commands(), expected);
}

// Destroying sends WM_DESTROY as the procedure's last message. rzp_dialog_create shows at once,
// unlike build. An OK click ends the dialog with 10 and hides it, but the dialog still has to be
// destroyed.
TEST_F(Kit, ModelessLifeEndsWithDestroy) {
    rzp_dialog_destroy(dlg_);
    dlg_ = nullptr;
    ASSERT_FALSE(g_log.empty());
    EXPECT_EQ(g_log.back().message, WM_DESTROY);

    QWidget owner;
    g_log.clear();
    // The stack QWidget is cast to rzpWindow to serve as the owner; it outlives d, which is
    // destroyed before the test returns.
    rzpWindow* d = rzp_dialog_create("DLG_KITTEST", reinterpret_cast<rzpWindow*>(&owner), test_proc, 5);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(rzp_window_is_shown(d));
    rzp_dlg_user_click(d, IDOK);
    intptr_t r = 0;
    EXPECT_TRUE(rzp_dlg_is_ended(d, &r));
    EXPECT_EQ(r, 10);
    EXPECT_FALSE(rzp_window_is_shown(d)) << "an ended modeless dialog hides";
    rzp_dialog_destroy(d);
    EXPECT_EQ(g_log.back().message, WM_DESTROY);
}

// A dialog's timer ticks its procedure with its number until it is killed; a second timer
// ticks apart from the first.
TEST_F(Kit, TimersTickTheProcedureUntilKilled) {
    // Counts WM_TIMER entries for one timer number; each match adds the bool as 1.
    auto ticks = [](uintptr_t id) {
        int n = 0;
        for (const Message& m : g_log)
            n += m.message == WM_TIMER && m.wparam == id;
        return n;
    };
    g_log.clear();
    ASSERT_TRUE(rzp_dlg_set_timer(dlg_, 7, 5));
    ASSERT_TRUE(rzp_dlg_set_timer(dlg_, 8, 5));
    // Waits until both timers, started with the same interval of 5, have ticked at least three
    // times each.
    ASSERT_TRUE(rztest::pump_until([&] { return ticks(7) >= 3 && ticks(8) >= 3; }));
    EXPECT_TRUE(rzp_dlg_kill_timer(dlg_, 7));
    EXPECT_FALSE(rzp_dlg_kill_timer(dlg_, 7)) << "killed already";
    const int seven = ticks(7), eight = ticks(8);
    // Timer 8 ticking three more times gives timer 7 room to tick, had the kill not stopped it.
    ASSERT_TRUE(rztest::pump_until([&] { return ticks(8) >= eight + 3; }));
    EXPECT_EQ(ticks(7), seven) << "a killed timer ticks no more";
    EXPECT_TRUE(rzp_dlg_kill_timer(dlg_, 8));
    // A null dialog and a negative interval are both refused.
    EXPECT_FALSE(rzp_dlg_set_timer(nullptr, 7, 5));
    EXPECT_FALSE(rzp_dlg_set_timer(dlg_, 7, -1));
}

// Logs the message, then destroys its own dialog from inside the call when the command comes from
// control 1010.
intptr_t destroy_on_click(rzpWindow* dialog, uint32_t message, uintptr_t wparam, intptr_t) {
    g_log.push_back({message, wparam, 0});
    if (message == WM_COMMAND && (wparam & 0xFFFF) == 1010) rzp_dialog_destroy(dialog);
    return 0;
}

TEST_F(Kit, AProcedureMayDestroyItsDialogWhileItRuns) {
    rzpWindow* d = rzp_dialog_create("DLG_KITTEST", nullptr, destroy_on_click, 0);
    ASSERT_NE(d, nullptr);
    // The QPointer goes null once the widget is deleted, which shows the destroy really frees the
    // dialog and not just hides it.
    QPointer<QWidget> alive(reinterpret_cast<QWidget*>(d));
    g_log.clear();
    rzp_dlg_user_click(d, 1010);
    EXPECT_EQ(g_log.back().message, WM_DESTROY);
    rztest::pump();
    // Deletion arrives as a deferred delete, so those posted events are delivered here before the
    // pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
}

// qoDialog_box runs a modal loop through the Qt presenter. The single-shot timer fires inside that
// loop, records the modal depth and that a modal widget is active, then presses the close box of
// the visible dialog. That sends IDCANCEL, so test_proc ends it with 20.
TEST_F(Kit, TheQtPresenterRunsAModalLoopUntilTheProcedureEnds) {
    qoQtPresenter presenter;
    qoMessage_set_presenter(&presenter);
    g_log.clear();
    int depth_inside = -1;
    bool modal = false;
    QTimer::singleShot(0, [&] {
        depth_inside = rzp_modal_depth();
        modal = QApplication::activeModalWidget() != nullptr;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* d = reinterpret_cast<rzpWindow*>(w);
            // The fixture's own dlg_ is also a dialog widget, so it is skipped to reach the one
            // the presenter opened.
            if (w->isVisible() && rzp_dialog_is_dialog(d) && d != dlg_) {
                rzp_dlg_user_close(d); // the close box: command 2, the procedure ends it
                break;
            }
        }
    });
    const intptr_t r = qoDialog_box(nullptr, "DLG_KITTEST", test_proc, 3);
    qoMessage_set_presenter(nullptr);
    EXPECT_EQ(r, 20);
    EXPECT_EQ(depth_inside, 1);
    EXPECT_TRUE(modal);
    EXPECT_EQ(rzp_modal_depth(), 0);
    EXPECT_EQ(g_log.back().message, WM_DESTROY);
    // Once the presenter is cleared, a dialog box cannot run and returns -1.
    EXPECT_EQ(qoDialog_box(nullptr, "DLG_KITTEST", test_proc, 3), -1) << "no presenter";
}

// The scripted presenter runs each queued act after init and returns without waiting. The first
// act types text and clicks OK, giving 10; the second does nothing, so that box returns -1 instead
// of blocking. p.dialogs records both template names.
TEST_F(Kit, TheScriptedPresenterActsAfterInitAndNeverBlocks) {
    rztest::ScriptedPresenter p;
    p.driver = rztest::run_dialog_script;
    p.dialog_acts.push_back({"DLG_KITTEST", [](rzpWindow* d) {
                                 rzp_window_set_text(rzp_dlg_item(d, 1008), u"scripted");
                                 rzp_dlg_user_click(d, IDOK);
                             }});
    p.dialog_acts.push_back({"DLG_KITTEST", [](rzpWindow*) {}}); // ends nothing
    qoMessage_set_presenter(&p);
    g_log.clear();
    EXPECT_EQ(qoDialog_box(nullptr, "DLG_KITTEST", test_proc, 9), 10);
    ASSERT_GE(g_log.size(), 3u);
    EXPECT_EQ(g_log[0], (Message{WM_INITDIALOG, 0, 9}));
    // The scripted set_text shows up right after init as EN_CHANGE from 1008.
    EXPECT_EQ(g_log[1], (Message{WM_COMMAND, command(1008, EN_CHANGE), 0}));
    EXPECT_EQ(qoDialog_box(nullptr, "DLG_KITTEST", test_proc, 9), -1);
    EXPECT_EQ(p.dialogs, (std::vector<std::string>{"DLG_KITTEST", "DLG_KITTEST"}));
    qoMessage_set_presenter(nullptr);
}

// Every template in the tree numbers its controls once.
TEST(KitTemplates, ControlNumbersAreUniqueInEveryTemplate) {
    int templates = 0;
    for (const std::string& root : {std::string(RZ_SOURCE_DIR) + "/resources",
                                    std::string(RZ_SOURCE_DIR) + "/tests/platform/dialogs"}) {
        QDirIterator it(QString::fromStdString(root), {QStringLiteral("*.ui")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const QString xml = QString::fromUtf8(f.readAll());
            // Matches a "ctl" property holding a number or a comma list. For example, "1011, 1012"
            // splits into 1011 and 1012, the two numbers of one spin box, and each must be
            // positive and new within its file.
            QRegularExpression ctl(
                QStringLiteral("<property name=\"ctl\" stdset=\"0\"><(?:number|string)>([0-9, ]+)</"));
            std::set<int> seen;
            auto m = ctl.globalMatch(xml);
            while (m.hasNext()) {
                for (const QString& part : m.next().captured(1).split(QLatin1Char(','))) {
                    const int id = part.trimmed().toInt();
                    EXPECT_GT(id, 0) << path.toStdString();
                    EXPECT_TRUE(seen.insert(id).second) << path.toStdString() << " repeats " << id;
                }
            }
            ++templates;
        }
    }
    // At least three templates must be found, so the test cannot pass because the scan found
    // nothing.
    EXPECT_GE(templates, 3);
}

// Answers every message with 0; used by the template tests, which only build and measure dialogs.
intptr_t quiet_proc(rzpWindow*, uint32_t, uintptr_t, intptr_t) {
    return 0;
}

// A window manager draws a resize strip at the bottom of every window a user may resize: a
// dialog keeps the size its template and its texts give it, and only a template that says so
// can be resized (the noise designer's history list).
TEST(KitTemplates, OnlyATemplateMarkedResizableCanBeResized) {
    const rzpDialogTable* tables[] = {&rzdialogs_kittest, &rzdialogs_test_rzkalidor, &rzdialogs_test_rzvoice,
                                      &rzdialogs_framework, &rzdialogs_noise_designer};
    const std::set<std::string> resizable = {"DLG_HISTORY"};
    int shown = 0;
    for (const rzpDialogTable* table : tables) {
        ASSERT_TRUE(rzp_dialog_add_table(table));
        for (int i = 0; i < table->count; ++i) {
            const std::string name = table->templates[i].name;
            SCOPED_TRACE(std::string(table->name) + " " + name);
            rzpWindow* d = rzp_dialog_create(name.c_str(), nullptr, quiet_proc, 0);
            ASSERT_NE(d, nullptr);
            // Lets the new window settle before its platform window and size limits are read.
            QCoreApplication::processEvents();
            QWidget* w = rzpq_widget(d);
            ASSERT_NE(w->windowHandle(), nullptr);
            const QSize low = w->windowHandle()->minimumSize(), high = w->windowHandle()->maximumSize();
            if (resizable.count(name)) {
                EXPECT_GT(high.height(), w->height());
                EXPECT_GT(high.width(), w->width());
            } else {
                EXPECT_EQ(low.width(), w->width());
                EXPECT_EQ(low.height(), w->height());
                EXPECT_EQ(high.width(), w->width());
                EXPECT_EQ(high.height(), w->height());
            }
            rzp_dialog_destroy(d);
            ++shown;
        }
        rzp_dialog_remove_table(table);
    }
    // At least ten templates must be shown across the tables, so an empty table set cannot pass.
    EXPECT_GE(shown, 10);
}

// A window manager cuts a title that does not fit between the title bar's icon and its buttons
// ("Change Volume (PCM)" read "Change … e (PCM)"): every dialog, fitted to its controls or shown
// at its template's size, is as wide as its title needs in the title's bold text with room for
// an icon and three buttons; a title with room to spare changes nothing.
TEST(KitTemplates, EveryDialogIsWideEnoughForItsTitle) {
    const rzpDialogTable* tables[] = {&rzdialogs_kittest, &rzdialogs_test_rzkalidor, &rzdialogs_test_rzvoice,
                                      &rzdialogs_framework, &rzdialogs_noise_designer};
    // The width a dialog shows with, fitted or not, with its title or without one; its title and
    // the width that title needs.
    struct Shown {
        int width = 0, needed = 0, roomy = 0;
        QString title;
    };
    // The ASSERTs inside this void lambda return only from the lambda, leaving out at zeros.
    auto show = [&](const char* name, bool fitted, bool titled, Shown* out) {
        rzpWindow* d = rzp_dialog_build(name, nullptr, quiet_proc, 0);
        ASSERT_NE(d, nullptr);
        QWidget* w = rzpq_widget(d);
        out->title = w->windowTitle();
        QFont bold = w->font();
        bold.setBold(true);
        // An icon and three buttons, a line high each, and their gaps: six lines at the least.
        const QFontMetrics metrics(bold);
        out->needed = metrics.horizontalAdvance(out->title) + 6 * metrics.height();
        out->roomy = metrics.horizontalAdvance(out->title) + 10 * metrics.height();
        // The cap keeps a very long title from asking for more width than the screen can give.
        if (const QScreen* screen = w->screen())
            out->needed = std::min(out->needed, screen->availableGeometry().width());
        if (!titled) w->setWindowTitle(QString());
        if (fitted) {
            ASSERT_TRUE(rzp_window_fit(d));
        }
        ASSERT_TRUE(rzp_window_show(d, true));
        QCoreApplication::processEvents();
        out->width = w->width();
        rzp_dialog_destroy(d);
    };
    int checked = 0;
    for (const rzpDialogTable* table : tables) {
        ASSERT_TRUE(rzp_dialog_add_table(table));
        for (int i = 0; i < table->count; ++i) {
            const char* name = table->templates[i].name;
            for (const bool fitted : {true, false}) {
                SCOPED_TRACE(std::string(table->name) + " " + name + (fitted ? " fitted" : " as built"));
                Shown own, titled;
                show(name, fitted, false, &own);
                show(name, fitted, true, &titled);
                if (!titled.title.isEmpty()) {
                    EXPECT_GE(titled.width, titled.needed) << titled.title.toStdString();
                }
                if (own.width >= titled.roomy) {
                    EXPECT_EQ(titled.width, own.width) << "a title that fits leaves the width alone";
                }
                ++checked;
            }
        }
        rzp_dialog_remove_table(table);
    }
    EXPECT_GE(checked, 20);
}

} // namespace

namespace {

// The sink is a captureless lambda passed as a function pointer, so it reaches seen through a
// static pointer. It collects each drop's paths, checks that an index past the end gives -1, and
// finishes the drop.
TEST(Drops, PathsArriveAsWmDropFilesAndLongOnesAreLeftOut) {
    QWidget w;
    auto* h = reinterpret_cast<rzpWindow*>(&w);
    std::vector<std::vector<std::u16string>> seen;
    static std::vector<std::vector<std::u16string>>* out;
    out = &seen;
    rzp_window_set_sink(
        h,
        [](void*, rzpWindow*, uint32_t message, uintptr_t wparam, intptr_t) -> intptr_t {
            if (message != WM_DROPFILES) return 0;
            auto* drop = reinterpret_cast<rzpDrop*>(wparam);
            std::vector<std::u16string> paths;
            for (int i = 0; i < rzp_drop_count(drop); ++i) {
                char16_t buf[260];
                rzp_drop_get_path(drop, i, buf, 260);
                paths.push_back(buf);
            }
            EXPECT_EQ(rzp_drop_get_path(drop, rzp_drop_count(drop), nullptr, 0), -1);
            rzp_drop_finish(drop);
            out->push_back(paths);
            return 0;
        },
        nullptr);
    // With the leading slash, long_path is 260 units and cannot fit a 260-unit buffer with its
    // terminator, while fits, at 259, can.
    const std::u16string long_path = u"/" + std::u16string(259, u'l');
    const std::u16string fits = u"/" + std::u16string(258, u'f');
    const char16_t* paths[] = {u"/a/one.rzkop", long_path.c_str(), fits.c_str()};
    // Before drops are accepted, simulating one fails.
    EXPECT_FALSE(rzp_drop_simulate(h, paths, 3)) << "the window takes no drops yet";
    ASSERT_TRUE(rzp_drop_accept(h, true));
    EXPECT_TRUE(rzp_drop_simulate(h, paths, 3));
    // A drop whose only path is too long still reports success but sends no message, so seen holds
    // one drop.
    EXPECT_TRUE(rzp_drop_simulate(h, paths + 1, 1)) << "nothing left: no message";
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], (std::vector<std::u16string>{u"/a/one.rzkop", fits}));
}

// Two modal levels are entered. A drop made inside them is held while any level is open, is not
// delivered synchronously when the last one closes, and arrives at the next pump.
TEST(Drops, ADropDuringAModalLoopWaitsUntilTheLastCloses) {
    QWidget w;
    auto* h = reinterpret_cast<rzpWindow*>(&w);
    rztest::received().clear();
    rzp_window_set_sink(h, rztest::recording_sink, nullptr);
    rzp_drop_accept(h, true);
    const char16_t* paths[] = {u"/a/x"};
    rzp_modal_enter();
    rzp_modal_enter();
    rzp_drop_simulate(h, paths, 1);
    rzp_modal_leave();
    rztest::pump();
    EXPECT_TRUE(rztest::received().empty()) << "one modal still open";
    rzp_modal_leave();
    EXPECT_TRUE(rztest::received().empty()) << "the closing modal's caller goes first";
    rztest::pump();
    ASSERT_EQ(rztest::received().size(), 1u);
    EXPECT_EQ(rztest::received()[0].message, WM_DROPFILES);
}

} // namespace

namespace {

// Appends each family name and returns true, so the listing always runs to the end.
bool collect_family(const char16_t* family, void* user) {
    static_cast<std::vector<std::u16string>*>(user)->push_back(family);
    return true;
}

// The scalable families the system offers (the build machines carry the IPA Gothic fonts), and
// a caller that has seen enough stopping the list.
TEST(KitFonts, ListsTheScalableFamiliesUntilTheCallerStops) {
    std::vector<std::u16string> families;
    const int count = rzp_font_families(collect_family, &families);
    EXPECT_EQ(count, static_cast<int>(families.size()));
    EXPECT_NE(std::find(families.begin(), families.end(), u"IPAGothic"), families.end());
    for (const std::u16string& f : families)
        EXPECT_TRUE(QFontDatabase::isScalable(QString::fromStdU16String(f))) << f.size();
    int seen = 0;
    auto stop_at_two = [](const char16_t*, void* user) { return ++*static_cast<int*>(user) < 2; };
    // stop_at_two returns true on its first call and false on its second. The returned count
    // includes the family on which the caller stopped, so it is the smaller of 2 and the full
    // count.
    EXPECT_EQ(rzp_font_families(stop_at_two, &seen), std::min(2, count));
    // Without a callback, nothing is listed and the count is 0.
    EXPECT_EQ(rzp_font_families(nullptr, nullptr), 0);
}

// A control takes a family, a pixel height and a fixed-pitch flag, keeping normal weight. An empty
// family falls back to the parent's. A null control or a height of 0 is refused.
TEST(KitFonts, AControlTakesAFamilyAPixelHeightAndAFixedPitchRequest) {
    QWidget parent;
    auto* label = new QLabel(QStringLiteral("Aa"), &parent);
    rzpWindow* h = reinterpret_cast<rzpWindow*>(label);
    ASSERT_TRUE(rzp_control_set_font(h, u"IPAGothic", 12, true));
    EXPECT_EQ(label->font().family(), QStringLiteral("IPAGothic"));
    EXPECT_EQ(label->font().pixelSize(), 12);
    EXPECT_TRUE(label->font().fixedPitch());
    EXPECT_EQ(label->font().weight(), QFont::Normal);
    // No family: the parent's, at the size asked for.
    ASSERT_TRUE(rzp_control_set_font(h, u"", 20, false));
    EXPECT_EQ(label->font().family(), parent.font().family());
    EXPECT_EQ(label->font().pixelSize(), 20);
    EXPECT_FALSE(label->font().fixedPitch());
    EXPECT_FALSE(rzp_control_set_font(nullptr, u"IPAGothic", 12, false));
    EXPECT_FALSE(rzp_control_set_font(h, u"IPAGothic", 0, false));
}

} // namespace
