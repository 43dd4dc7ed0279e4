// The main window: what reaches the program's window procedure, from which thread, and what
// the window shows. Runs offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QWidget>
#include <QWindow>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "framework/base/tool_io.h"
#include "framework/platform/midi/midi_fake.h"
#include "framework/platform/qt/app_window.h"
#include "framework/platform/qt/menu.h"
#include "framework/ui/dxdraw.h"
#include "framework/ui/main_window.h"
#include "framework/ui/message_target.h"
#include "framework/ui/midi_in.h"
#include "framework/ui/win_messages.h"
#include "ui_fixture.h"

using namespace rzui_test;

namespace {

// The cast treats the rzpWindow handle as the QWidget itself; the Qt calls made through it below
// rely on that.
QWidget* widget(rzpWindow* w) {
    return reinterpret_cast<QWidget*>(w);
}

// A program: its procedure runs one frame per WM_PAINT through the drawer and remembers what
// it was sent.
struct Program {
    // Captured when the fixture is built, on the thread that runs Qt's event loop. Any message
    // seen on another thread is counted in off_thread.
    std::thread::id main = std::this_thread::get_id();
    // Every message the procedure sees, in arrival order.
    std::vector<uint32_t> messages;
    // wparam of each WM_APP + 1 message, in order, used for the ordering checks.
    std::vector<uintptr_t> posted;
    // lparam of each MM_MIM_DATA message.
    std::vector<intptr_t> midi_data;
    int paints = 0;
    int off_thread = 0;
    int last_width = 0, last_height = 0;
    // Stays -1 until a WM_MOVE arrives.
    intptr_t last_move = -1;
    // When null, WM_PAINT is only counted and no frame is drawn.
    qowDxDraw* draw = nullptr;
    bool destroy_on_close = false;
    // ARGB, the same layout QImage::pixel returns, so the grabbed picture compares to it directly.
    uint32_t colour = 0xFF336699u;

    // Records the calling thread and the message. It answers 0 to everything.
    static intptr_t proc(rzpWindow* window, uint32_t message, uintptr_t wparam, intptr_t lparam, void* user) {
        auto* p = static_cast<Program*>(user);
        if (std::this_thread::get_id() != p->main) p->off_thread++;
        p->messages.push_back(message);
        switch (message) {
        case WM_SIZE:
            // The low 16 bits of lparam are the width and the high 16 the height: a 400×240 client
            // gives lparam 0x00F00190.
            p->last_width = static_cast<int>(lparam & 0xFFFF);
            p->last_height = static_cast<int>((lparam >> 16) & 0xFFFF);
            // On a minimize the drawer is left as it is. The minimize sent below comes with lparam
            // 0, which would mean a 0×0 size.
            if (p->draw && wparam != SIZE_MINIMIZED) p->draw->set_windowed(0, p->last_width, p->last_height);
            break;
        case WM_MOVE:
            p->last_move = lparam;
            break;
        case WM_PAINT:
            p->paints++;
            if (p->draw) {
                // The view is set to the last reported client size each time, so the frame after a
                // resize covers the new size.
                p->draw->set_view(0, 0, static_cast<float>(p->last_width), static_cast<float>(p->last_height),
                                  0, 0);
                if (p->draw->begin_frame()) {
                    // This square is larger than any client these tests create, so the whole
                    // client gets the colour.
                    const qoFRect all{0, 0, 4096, 4096};
                    p->draw->fill_rect(&all, p->colour, nullptr);
                    p->draw->end_frame();
                }
            }
            break;
        case WM_CLOSE:
            // Only when asked, the window is destroyed and quit code 3 is posted. The close test
            // expects that code back from the message loop.
            if (p->destroy_on_close) {
                rzpAppWindow_destroy(window);
                rzp_post_quit(3);
            }
            break;
        // The tests' own message. Its wparam is kept to check order.
        case WM_APP + 1:
            p->posted.push_back(wparam);
            break;
        case MM_MIM_DATA:
            p->midi_data.push_back(lparam);
            break;
        default:
            break;
        }
        return 0;
    }

    int count(uint32_t message) const {
        int n = 0;
        for (uint32_t m : messages)
            n += m == message ? 1 : 0;
        return n;
    }
};

// Runs Qt's events for about ms milliseconds. Deferred deletes are sent explicitly because
// processEvents alone does not run deleteLater deletions.
void pump(int ms = 50) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

class AppWindow : public ::testing::Test {
  protected:
    // Qt is started once for the whole suite and stopped in TearDownTestSuite.
    static void SetUpTestSuite() { start_qt(); }
    // The application goes with its font caches, which a menu bar fills.
    static void TearDownTestSuite() { rzp_qt_stop(); }
    // Destroys a window the test left open. Tests that destroy their own window set window_ to
    // nullptr so it is not destroyed twice.
    void TearDown() override {
        if (window_) rzpAppWindow_destroy(window_);
        // Lets deferred deletions from the destroy run before the next test.
        pump(10);
    }
    rzpWindow* window_ = nullptr;
    Program program_;
};

TEST_F(AppWindow, CreatesWithItsClientSizeAndSendsCreateFirst) {
    // WM_CREATE must arrive during creation, before it returns, as the first message. The window
    // is not visible until shown.
    window_ = rzpAppWindow_create(Program::proc, &program_, 320, 200);
    ASSERT_NE(window_, nullptr);
    ASSERT_FALSE(program_.messages.empty());
    EXPECT_EQ(program_.messages[0], WM_CREATE);
    int w = 0, h = 0;
    EXPECT_TRUE(rzpAppWindow_get_client_size(window_, &w, &h));
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 200);
    EXPECT_FALSE(rzpAppWindow_is_visible(window_));
}

TEST_F(AppWindow, ResizeSendsSizeAndTheDrawerFollows) {
    window_ = rzpAppWindow_create(Program::proc, &program_, 320, 200);
    qowDxDraw draw(nullptr);
    // The drawer is bound to the window's draw target. Its back buffer size then follows the
    // set_windowed calls made on WM_SIZE.
    ASSERT_TRUE(draw.init(rzpAppWindow_draw_target(window_)));
    program_.draw = &draw;
    rzpAppWindow_show(window_);
    pump();
    ASSERT_TRUE(rzpAppWindow_set_client_size(window_, 400, 240));
    pump();
    EXPECT_GE(program_.count(WM_SIZE), 1);
    EXPECT_EQ(program_.last_width, 400);
    EXPECT_EQ(program_.last_height, 240);
    // The back buffer took the size that WM_SIZE reported.
    EXPECT_EQ(rzpImage_width(draw.get_back_buffer()), 400);
    EXPECT_EQ(rzpImage_height(draw.get_back_buffer()), 240);
    EXPECT_GE(program_.paints, 1) << "a resized window asks for a frame";
    // Moves the outer widget. The position the procedure gets is the client's corner on the
    // screen, so it may differ from 50, 60 by whatever lies around the client.
    widget(window_)->move(50, 60);
    pump();
    ASSERT_GE(program_.count(WM_MOVE), 1);
    // The first child widget is taken as the client view.
    const QPoint corner = widget(window_)->findChild<QWidget*>()->mapToGlobal(QPoint(0, 0));
    EXPECT_GE(corner.x(), 50);
    EXPECT_EQ(program_.last_move & 0xFFFF, corner.x()) << "the client's corner on the screen";
    EXPECT_EQ((program_.last_move >> 16) & 0xFFFF, corner.y());
    // The drawer is a local, so the procedure's pointer to it is cleared before it goes.
    program_.draw = nullptr;
}

// Once a frame is presented, a repaint by Qt shows the stored picture without running the
// procedure again.
TEST_F(AppWindow, PaintShowsTheLastFrameAndRunsNone) {
    window_ = rzpAppWindow_create(Program::proc, &program_, 64, 48);
    qowDxDraw draw(nullptr);
    ASSERT_TRUE(draw.init(rzpAppWindow_draw_target(window_)));
    program_.draw = &draw;
    program_.last_width = 64;
    program_.last_height = 48;
    rzpAppWindow_show(window_);
    pump();
    ASSERT_GE(program_.paints, 1);
    const int frames = program_.paints;
    // The system repaints the window: the picture is the presented frame, and no WM_PAINT runs.
    QWidget* view = widget(window_)->findChild<QWidget*>();
    ASSERT_NE(view, nullptr);
    // Grabbed before the forced repaint. The repaint must then leave the paint count unchanged.
    const QImage shot = view->grab().toImage();
    view->repaint();
    EXPECT_EQ(program_.paints, frames);
    EXPECT_EQ(shot.pixel(10, 10), 0xFF336699u);
    // 63, 47 is the last dot of the 64×48 client, so the fill reached the corner.
    EXPECT_EQ(shot.pixel(63, 47), 0xFF336699u);
    program_.draw = nullptr;
}

TEST_F(AppWindow, InvalidatesFromAnotherThreadCoalesce) {
    window_ = rzpAppWindow_create(Program::proc, &program_, 64, 48);
    // Lets the first paints settle, then resets the counter so only the requests below count.
    pump(10);
    program_.paints = 0;
    // While the main thread is busy, a thousand requests and a hundred messages pile up: they
    // come out as one frame and the messages in order.
    std::thread worker([&] {
        for (int i = 0; i < 1000; i++)
            rzpAppWindow_invalidate(window_);
        for (uintptr_t i = 0; i < 100; i++)
            rzpAppWindow_post_message(window_, WM_APP + 1, i, 0);
    });
    // The worker is joined before any pumping, so every request is queued while the main thread
    // handles none.
    worker.join();
    pump(20);
    EXPECT_EQ(program_.paints, 1);
    ASSERT_EQ(program_.posted.size(), 100u);
    for (uintptr_t i = 0; i < 100; i++)
        EXPECT_EQ(program_.posted[i], i) << "posted messages keep their order";

    // With the main thread handling them as they come, never more frames than requests, and
    // every one on the main thread.
    program_.paints = 0;
    std::atomic<bool> done{false};
    std::thread racer([&] {
        for (int i = 0; i < 1000; i++)
            rzpAppWindow_invalidate(window_);
        done = true;
    });
    // This time the main thread processes events while the racer posts. The paint count then falls
    // anywhere from 1 to 1000.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    racer.join();
    pump(20);
    EXPECT_GE(program_.paints, 1);
    EXPECT_LE(program_.paints, 1000);
    EXPECT_EQ(program_.off_thread, 0) << "every message runs on the main thread";
}

TEST_F(AppWindow, CloseIsARequestTheProcedureGrants) {
    window_ = rzpAppWindow_create(Program::proc, &program_, 64, 48);
    rzpAppWindow_show(window_);
    pump();
    // Closing through Qt only delivers WM_CLOSE. With destroy_on_close unset, the procedure does
    // nothing and the window stays.
    widget(window_)->close();
    pump();
    EXPECT_EQ(program_.count(WM_CLOSE), 1);
    EXPECT_TRUE(rzpAppWindow_is_visible(window_)) << "not closed unless the procedure destroys it";

    program_.destroy_on_close = true;
    widget(window_)->close();
    // Cleared before the loop runs, because the procedure destroys the window and TearDown must
    // not destroy it again.
    window_ = nullptr;
    // The message loop returns the code the procedure passed to rzp_post_quit.
    EXPECT_EQ(rzp_run_message_loop(), 3) << "the procedure's quit code ends the loop";
    EXPECT_EQ(program_.count(WM_DESTROY), 1);
    EXPECT_EQ(program_.messages.back(), WM_DESTROY);
}

TEST_F(AppWindow, MainWindowShowsTheTitleAndKeepsTheActiveFlag) {
    // The flag is cleared first, so reading true afterward shows that creation set it.
    Main_Deactivate();
    window_ = qoMainWindow_create(Program::proc, &program_, 64, 48);
    ASSERT_NE(window_, nullptr);
    EXPECT_TRUE(Main_IsActive()) << "set as the window is created";
    ASSERT_TRUE(Main_SetCaption(u"rzKalidor"));
    // The caption is shown with the file name alone in brackets: "/songs/a[*].rzkop" becomes
    // "rzKalidor [a[*].rzkop]", without the directory.
    Main_SetTitle(u"/songs/a[*].rzkop");
    rzpAppWindow_show(window_);
    pump();
    // "[*]" in a file name is shown as it stands, not taken for a modification mark.
    ASSERT_NE(widget(window_)->windowHandle(), nullptr);
    // Qt treats "[*]" in a window title as the place for a modified mark. This checks that it
    // appears literally.
    EXPECT_EQ(widget(window_)->windowHandle()->title(), QStringLiteral("rzKalidor [a[*].rzkop]"));

    const int activations = program_.count(WM_ACTIVATE);
    // WA_INACTIVE clears the active flag, WA_CLICKACTIVE sets it, and a minimizing WM_SIZE clears
    // it again.
    rzpAppWindow_send_message(window_, WM_ACTIVATE, WA_INACTIVE, 0);
    EXPECT_FALSE(Main_IsActive());
    rzpAppWindow_send_message(window_, WM_ACTIVATE, WA_CLICKACTIVE, 0);
    EXPECT_TRUE(Main_IsActive());
    rzpAppWindow_send_message(window_, WM_SIZE, SIZE_MINIMIZED, 0);
    EXPECT_FALSE(Main_IsActive());
    EXPECT_EQ(program_.count(WM_ACTIVATE), activations + 2) << "the program's procedure sees them too";

    qoMainWindow_destroy(window_);
    window_ = nullptr;
    // Called after the window is gone, so these take the path with no window to show the text on.
    Main_SetTitle(nullptr); // no sink: nothing to show it on
    Main_SetCaption(nullptr);
}

TEST_F(AppWindow, ClientSizeLimits) {
    window_ = rzpAppWindow_create(Program::proc, &program_, 300, 200);
    rzpAppWindow_set_min_client_size(window_, 200, 150);
    // A maximum width of 0 leaves the width unclamped, as the expected width of 200 shows.
    rzpAppWindow_set_max_client_size(window_, 0, 400);
    rzpAppWindow_show(window_);
    // A width of 100 is raised to the minimum of 200, and a height of 1000 is lowered to the
    // maximum of 400.
    rzpAppWindow_set_client_size(window_, 100, 1000);
    pump();
    int w = 0, h = 0;
    rzpAppWindow_get_client_size(window_, &w, &h);
    EXPECT_EQ(w, 200);
    EXPECT_EQ(h, 400);
    int sw = 0, sh = 0;
    EXPECT_TRUE(rzp_screen_size(&sw, &sh));
    EXPECT_GT(sw, 0);
}

// A window manager knows the limits only from the window's own size hints: the client's limits
// plus what lies around the client (a menu bar) must reach them, or a user can make the window
// taller than its client may be.
TEST_F(AppWindow, ClientSizeLimitsReachTheWindowsSizeHints) {
    // A File popup with a Quit item under it, giving the window a menu bar in the second pass.
    const rzpMenuItem bar[] = {{0, rzpMENU_POPUP, 0, u"File"}, {1, rzpMENU_ITEM, 40000, u"Quit"}};
    for (const bool with_menu : {false, true}) {
        SCOPED_TRACE(with_menu ? "with a menu bar" : "without a menu bar");
        window_ = rzpAppWindow_create(Program::proc, &program_, 441, 296);
        ASSERT_NE(window_, nullptr);
        if (with_menu) {
            ASSERT_NE(rzp_menu_attach(window_, bar, 2), nullptr);
        }
        rzpAppWindow_set_min_client_size(window_, 441, 296);
        rzpAppWindow_set_max_client_size(window_, 1200, 296);
        rzpAppWindow_show(window_);
        pump();
        QWindow* native = widget(window_)->windowHandle();
        ASSERT_NE(native, nullptr);
        int w = 0, h = 0;
        rzpAppWindow_get_client_size(window_, &w, &h);
        // The widget's height minus its client's height: the menu bar's height, or 0 without one.
        const int around = widget(window_)->height() - h;
        EXPECT_EQ(with_menu, around > 0) << "the bar lies above the client";
        EXPECT_EQ(native->minimumSize().width(), 441);
        // The native minimum and maximum heights must be the client limit plus what lies around
        // it. The widths carry the client limits unchanged, since the bar adds nothing sideways.
        EXPECT_EQ(native->minimumSize().height(), 296 + around);
        EXPECT_EQ(native->maximumSize().width(), 1200);
        EXPECT_EQ(native->maximumSize().height(), 296 + around);
        // Destroyed inside the loop so each pass starts with a fresh window.
        rzpAppWindow_destroy(window_);
        window_ = nullptr;
    }
}

// Tasks from other threads run on the main thread in order with the posted messages; the ones
// still queued when the window goes run as it goes, and their messages reach no procedure.
struct TaskLog {
    std::thread::id main = std::this_thread::get_id();
    std::vector<int> ran;
    int off_thread = 0;
    rzpWindow* window = nullptr;
    // When set, run posts its own item again, and the result is kept in repost_refused.
    bool repost = false;
    bool repost_refused = false;

    struct Item {
        TaskLog* log;
        int n;
    };
    // Records its number, then synchronously sends WM_APP + 1 with 1000 + n to the procedure. So
    // the task's record lands before any message posted after the task.
    static void run(void* user) {
        auto* it = static_cast<Item*>(user);
        if (std::this_thread::get_id() != it->log->main) it->log->off_thread++;
        it->log->ran.push_back(it->n);
        // As the MIDI input's drain does: a message to the procedure.
        rzpAppWindow_send_message(it->log->window, WM_APP + 1, static_cast<uintptr_t>(1000 + it->n), 0);
        if (it->log->repost) it->log->repost_refused = !rzpAppWindow_post_task(it->log->window, run, user);
    }
};

TEST_F(AppWindow, TasksRunOnTheMainThreadInOrderAndAllBeforeTheWindowGoes) {
    window_ = rzpAppWindow_create(Program::proc, &program_, 64, 48);
    TaskLog log;
    log.window = window_;
    std::vector<TaskLog::Item> items;
    // All 200 items are made before any is posted. The vector is not resized afterwards, so the
    // pointers handed to the queue stay valid.
    for (int i = 0; i < 200; i++)
        items.push_back({&log, i});
    std::thread worker([&] {
        for (int i = 0; i < 100; i++) {
            EXPECT_TRUE(rzpAppWindow_post_task(window_, TaskLog::run, &items[static_cast<size_t>(i)]));
            EXPECT_TRUE(rzpAppWindow_post_message(window_, WM_APP + 1, static_cast<uintptr_t>(i), 0));
        }
    });
    worker.join();
    pump(20);
    ASSERT_EQ(log.ran.size(), 100u);
    // 200 entries: the 100 tasks' messages and the 100 posts, interleaved. For i = 3, posted[6] is
    // 1003 and posted[7] is 3.
    ASSERT_EQ(program_.posted.size(), 200u);
    for (size_t i = 0; i < 100; i++) {
        EXPECT_EQ(log.ran[i], static_cast<int>(i));
        // Each task's message comes before the message posted after it.
        EXPECT_EQ(program_.posted[2 * i], 1000 + i);
        EXPECT_EQ(program_.posted[2 * i + 1], i);
    }
    EXPECT_EQ(log.off_thread, 0);
    // A null task is refused.
    EXPECT_FALSE(rzpAppWindow_post_task(window_, nullptr, nullptr));

    // Queued and never reached by the loop: they run as the window goes, before WM_DESTROY,
    // and a task posting again then is refused.
    program_.posted.clear();
    log.ran.clear();
    for (int i = 100; i < 200; i++)
        ASSERT_TRUE(rzpAppWindow_post_task(window_, TaskLog::run, &items[static_cast<size_t>(i)]));
    ASSERT_TRUE(rzpAppWindow_post_message(window_, WM_APP + 1, 7, 0));
    log.repost = true;
    // Destruction runs the 100 queued tasks in order before WM_DESTROY. Their sends and the posted
    // 7 reach no procedure, and each task's repost is refused.
    rzpAppWindow_destroy(window_);
    window_ = nullptr;
    ASSERT_EQ(log.ran.size(), 100u);
    EXPECT_EQ(log.ran.front(), 100);
    EXPECT_EQ(log.ran.back(), 199);
    EXPECT_TRUE(log.repost_refused);
    EXPECT_TRUE(program_.posted.empty()) << "what the window would still be sent goes nowhere";
    EXPECT_EQ(program_.messages.back(), WM_DESTROY);
}

// The first task runs, then the destroyer destroys the window from inside a task. The last task
// then runs during that destruction, so the log reads 1, 2 and WM_DESTROY arrives once.
TEST_F(AppWindow, ATaskThatDestroysTheWindowLeavesTheRestToTheDestruction) {
    window_ = rzpAppWindow_create(Program::proc, &program_, 64, 48);
    TaskLog log;
    log.window = window_;
    struct Destroyer {
        rzpWindow** window;
        static void run(void* user) {
            auto* d = static_cast<Destroyer*>(user);
            rzpAppWindow_destroy(*d->window);
            *d->window = nullptr;
        }
    } destroyer{&window_};
    TaskLog::Item first{&log, 1}, last{&log, 2};
    ASSERT_TRUE(rzpAppWindow_post_task(window_, TaskLog::run, &first));
    ASSERT_TRUE(rzpAppWindow_post_task(window_, Destroyer::run, &destroyer));
    ASSERT_TRUE(rzpAppWindow_post_task(window_, TaskLog::run, &last));
    pump(20);
    // The destroyer cleared window_, so TearDown finds nothing to destroy.
    EXPECT_EQ(window_, nullptr);
    EXPECT_EQ(log.ran, (std::vector<int>{1, 2}));
    EXPECT_EQ(program_.count(WM_DESTROY), 1);
}

TEST_F(AppWindow, TimersTickOnTheMainThreadUntilStopped) {
    window_ = rzpAppWindow_create(Program::proc, &program_, 64, 48);
    struct Ticks {
        std::thread::id main = std::this_thread::get_id();
        int n = 0;
        int off_thread = 0;
        static void tick(void* user) {
            auto* t = static_cast<Ticks*>(user);
            t->n++;
            if (std::this_thread::get_id() != t->main) t->off_thread++;
        }
    } a, b;
    // Two timers on one window get distinct positive ids. A timer with no callback gets 0.
    const int ta = rzpAppWindow_start_timer(window_, 5, Ticks::tick, &a);
    const int tb = rzpAppWindow_start_timer(window_, 5, Ticks::tick, &b);
    ASSERT_GT(ta, 0);
    ASSERT_GT(tb, 0);
    EXPECT_NE(ta, tb);
    EXPECT_EQ(rzpAppWindow_start_timer(window_, 5, nullptr, nullptr), 0);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Waits at most five seconds for three ticks from each timer.
    while ((a.n < 3 || b.n < 3) && std::chrono::steady_clock::now() < end)
        pump(5);
    EXPECT_GE(a.n, 3);
    EXPECT_GE(b.n, 3);
    rzpAppWindow_stop_timer(window_, ta);
    // Taken right after stopping a, so any later tick would show as a change.
    const int stopped_at = a.n;
    pump(40);
    EXPECT_EQ(a.n, stopped_at);
    EXPECT_GT(b.n, 3) << "the other timer runs on";
    EXPECT_EQ(a.off_thread + b.off_thread, 0);
    rzpAppWindow_destroy(window_); // a timer still running goes with the window
    window_ = nullptr;
    // After destruction b must not tick again, even though it was never stopped.
    const int at_destroy = b.n;
    pump(30);
    EXPECT_EQ(b.n, at_destroy);
}

// MIDI messages from the back end's thread reach the main window's procedure on the main
// thread, in order, between MM_MIM_OPEN and MM_MIM_CLOSE.
TEST_F(AppWindow, MidiInputReachesTheMainWindowsProcedure) {
    window_ = qoMainWindow_create(Program::proc, &program_, 64, 48);
    ASSERT_NE(window_, nullptr);
    rzMessageTarget* target = qoMainWindow_message_target(window_);
    ASSERT_NE(target, nullptr);
    // With no window there is no message target.
    EXPECT_EQ(qoMainWindow_message_target(nullptr), nullptr);

    program_.messages.clear();
    rzpMidiFake fake;
    ASSERT_TRUE(fake.add_port("Keyboard 24:0"));
    MidiInDevice device(&fake);
    // Opened by the name "Keyboard", and this open succeeds against the port added as "Keyboard
    // 24:0".
    ASSERT_TRUE(device.open(u"Keyboard", target, nullptr));
    ASSERT_TRUE(device.start());
    std::thread keyboard([&] {
        // 300 note-on messages, with the note in 0 to 127 and the velocity in 1 to 100, injected
        // from a thread other than the main one.
        for (int i = 0; i < 300; i++) {
            const uint8_t bytes[3] = {0x90, static_cast<uint8_t>(i & 0x7F),
                                      static_cast<uint8_t>(1 + i % 100)};
            fake.inject("Keyboard 24:0", bytes, 3);
        }
    });
    // Joined before closing, so every event is injected while the device is open.
    keyboard.join();
    device.close();
    pump(30);
    std::vector<uint32_t> midi_messages;
    for (uint32_t m : program_.messages)
        if (m >= MM_MIM_OPEN && m <= MM_MIM_DATA) midi_messages.push_back(m);
    ASSERT_EQ(midi_messages.size(), 302u);
    EXPECT_EQ(midi_messages.front(), MM_MIM_OPEN);
    EXPECT_EQ(midi_messages.back(), MM_MIM_CLOSE);
    ASSERT_EQ(program_.midi_data.size(), 300u);
    for (int i = 0; i < 300; i++)
        EXPECT_EQ(program_.midi_data[static_cast<size_t>(i)], 0x90 | (i & 0x7F) << 8 | (1 + i % 100) << 16)
            << i;
    EXPECT_EQ(program_.off_thread, 0);

    // Closed but never drained by the loop: the ring's last task runs as the window goes.
    ASSERT_TRUE(device.open(u"Keyboard", target, nullptr));
    ASSERT_TRUE(device.start());
    const uint8_t note[3] = {0x90, 60, 100};
    EXPECT_EQ(fake.inject("Keyboard 24:0", note, 3), 1);
    device.close();
    // Destroying the window runs the drain task still queued for the note and the close.
    qoMainWindow_destroy(window_);
    window_ = nullptr;
}

// The port watch polls on the main window's timer and tells its procedure.
TEST_F(AppWindow, PortWatchTellsTheMainWindow) {
    window_ = qoMainWindow_create(Program::proc, &program_, 64, 48);
    ASSERT_NE(window_, nullptr);
    rzpMidiFake fake;
    ASSERT_TRUE(fake.add_port("Keyboard 24:0"));
    // The watch is given the main window's message target, through which it tells that window's
    // procedure about port changes.
    MidiPortWatch watch(&fake, qoMainWindow_message_target(window_));
    ASSERT_TRUE(watch.start());
    ASSERT_TRUE(fake.remove_port("Keyboard 24:0"));
    ASSERT_TRUE(fake.add_port("Keyboard 28:0"));
    // One port was removed and another added since start, so the first poll reports a change. The
    // second finds none. Only one WM_DEVICECHANGE is sent.
    EXPECT_TRUE(watch.poll());
    EXPECT_FALSE(watch.poll());
    EXPECT_EQ(program_.count(WM_DEVICECHANGE), 1);
    watch.stop();
    qoMainWindow_destroy(window_);
    window_ = nullptr;
}

} // namespace
