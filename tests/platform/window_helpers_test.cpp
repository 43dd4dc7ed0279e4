// Title marks, centring and saved window rectangles on offscreen windows.
#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QVBoxLayout>
#include <cstdlib>
#include <string>

#include "framework/base/debug_log.h"
#include "framework/base/file2.h"
#include "framework/platform/os/files.h"
#include "framework/platform/qt/window_ops.h"
#include "framework/ui/win_messages.h"
#include "framework/ui/window_helpers.h"
#include "shell_support.h"
#include "../framework/temp_dir.h"

namespace {

using rztest::text_of;

// The most a platform's window frame moves a client area placed at the work area's edge.
constexpr int kFrame = 4;

rzpWindow* h(QWidget* w) {
    return reinterpret_cast<rzpWindow*>(w);
}

TEST(TitleMark, MarksOnceClearsOneAndKeepsLongTitles) {
    QMainWindow w;
    qoTitleMark mark;
    mark.set(); // no window: only the flag
    EXPECT_TRUE(mark.is_set());
    mark.set_window(h(&w));
    const std::u16string long_title(259, u'a');
    struct Case {
        std::u16string title;
        bool set;
        std::u16string after;
        bool marked;
    } cases[] = {
        {u"Song", true, u"Song*", true},      {u"Song*", true, u"Song*", true},
        {u"Song*", false, u"Song", false},    {u"Song", false, u"Song", false},
        {u"Song**", false, u"Song*", false},  {u"", true, u"", true},
        {long_title, true, long_title, true},
    };
    for (const Case& c : cases) {
        w.setWindowTitle(QString::fromStdU16String(c.title));
        c.set ? mark.set() : mark.clear();
        EXPECT_EQ(text_of(h(&w)), c.after);
        EXPECT_EQ(mark.is_set(), c.marked);
    }
}

class Centre : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(rzp_screen_work_area(&work_));
        rztest::received().clear();
    }
    rzpRect work_{};
};

TEST_F(Centre, OnTheWorkAreaWithAPostedSize) {
    QWidget w;
    w.resize(200, 100);
    rzp_window_set_sink(h(&w), rztest::recording_sink, nullptr);
    qoWindow_center(h(&w));
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(rztest::received().empty()) << "posted, not sent";
    rztest::pump();
    ASSERT_EQ(rztest::received().size(), 1u);
    EXPECT_EQ(rztest::received()[0], (rztest::Message{WM_SIZE, 0, 0}));
    rzpRect r{};
    rzp_window_get_rect(h(&w), &r);
    EXPECT_EQ(r.left, work_.left + ((work_.right - work_.left) - 200) / 2);
    EXPECT_EQ(r.top, work_.top + ((work_.bottom - work_.top) - 100) / 2);
}

// A dialog not yet shown has no size of its own: fitted first, it is centred at the size its
// layout gives it, and fitting again follows a longer text.
TEST_F(Centre, AFittedDialogIsCentredAtItsLaidOutSize) {
    QDialog d;
    auto* rows = new QVBoxLayout(&d);
    auto* label = new QLabel(QStringLiteral("a label"), &d);
    rows->addWidget(label);
    ASSERT_TRUE(rzp_window_fit(h(&d)));
    const QSize laid = d.size();
    EXPECT_EQ(laid, d.sizeHint());
    qoWindow_center(h(&d));
    rzpRect r{};
    rzp_window_get_rect(h(&d), &r);
    EXPECT_EQ(r.right - r.left, laid.width());
    EXPECT_EQ(r.left, work_.left + ((work_.right - work_.left) - laid.width()) / 2);
    EXPECT_EQ(r.top, work_.top + ((work_.bottom - work_.top) - laid.height()) / 2);
    label->setText(QStringLiteral("a label with a much longer text than before"));
    ASSERT_TRUE(rzp_window_fit(h(&d)));
    EXPECT_GT(d.width(), laid.width());
    EXPECT_FALSE(rzp_window_fit(nullptr));
}

TEST_F(Centre, OnAShownOrHiddenParentButTheWorkAreaForAMinimisedOneAndInsideTheWorkArea) {
    QMainWindow parent;
    parent.setGeometry(work_.left + 10, work_.top + 10, 100, 80);
    parent.show();
    rztest::pump();
    QDialog d(&parent);
    d.resize(60, 40);
    qoWindow_center(h(&d));
    rzpRect r{};
    rzp_window_get_rect(h(&d), &r);
    EXPECT_EQ(r.left, work_.left + 10 + (100 - 60) / 2);
    EXPECT_EQ(r.top, work_.top + 10 + (80 - 40) / 2);

    // A parent near the corner: the dialog is pushed inside the work area.
    QDialog big(&parent);
    big.resize(300, 200);
    qoWindow_center(h(&big));
    rzp_window_get_rect(h(&big), &r);
    // At the work area's corner; a shown window's frame may push its client area in a little.
    EXPECT_NEAR(r.left, work_.left, kFrame);
    EXPECT_NEAR(r.top, work_.top, kFrame);

    parent.showMinimized();
    rztest::pump();
    QDialog d2(&parent);
    d2.resize(60, 40);
    qoWindow_center(h(&d2));
    rzp_window_get_rect(h(&d2), &r);
    EXPECT_EQ(r.left, work_.left + ((work_.right - work_.left) - 60) / 2);

    // A hidden parent keeps its place: a dialog it owns (the build's progress while the main
    // window is hidden) opens where the parent was, not in the middle of the screen.
    parent.showNormal();
    parent.setGeometry(work_.left + 10, work_.top + 10, 100, 80);
    rztest::pump();
    parent.hide();
    rztest::pump();
    QDialog d3(&parent);
    d3.resize(60, 40);
    qoWindow_center(h(&d3));
    rzp_window_get_rect(h(&d3), &r);
    EXPECT_EQ(r.left, work_.left + 10 + (100 - 60) / 2);
    EXPECT_EQ(r.top, work_.top + 10 + (80 - 40) / 2);

    // Larger than the work area: its right and bottom edges win, its left lies off the area.
    QWidget huge;
    huge.resize(work_.right - work_.left + 100, 50);
    qoWindow_center(h(&huge));
    rzp_window_get_rect(h(&huge), &r);
    EXPECT_EQ(r.left, work_.right - (work_.right - work_.left + 100));
}

class Rects : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(dir_.path.empty());
        setenv("RZ_BASE_DIR", dir_.str().c_str(), 1);
        ASSERT_TRUE(folder_.init(u"temp", true));
        qoWindowRect_set_file2(&folder_);
        ASSERT_TRUE(qoDebugLog_init(u"temp", u"log"));
        ASSERT_TRUE(rzp_screen_work_area(&work_));
    }
    void TearDown() override {
        qoDebugLog_release();
        qoWindowRect_set_file2(nullptr);
        rzp_fault_clear();
        unsetenv("RZ_BASE_DIR");
    }
    std::filesystem::path file() const { return dir_ / "temp/window-rect/main.rect"; }
    void write(int l, int t, int r, int b, int show, size_t cut = 20) {
        std::string bytes;
        for (int v : {l, t, r, b, show})
            for (int i = 0; i < 4; ++i)
                bytes.push_back(static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF));
        std::filesystem::create_directories(file().parent_path());
        rztest::write_file(file(), bytes.substr(0, cut));
    }
    std::string log() const {
        std::string all;
        for (auto& e : std::filesystem::directory_iterator(dir_ / "temp/log"))
            all += rztest::read_file(e.path());
        return all;
    }
    rztest::TempDir dir_;
    qoFile2 folder_;
    rzpRect work_{};
};

TEST_F(Rects, SaveAndLoadRoundTripsANormalWindowWithLogLines) {
    QMainWindow a;
    a.setGeometry(work_.left + 30, work_.top + 40, 200, 150);
    a.show();
    rztest::pump();
    ASSERT_TRUE(qoWindowRect_save(h(&a), u"main.rect"));
    EXPECT_EQ(std::filesystem::file_size(file()), 20u);
    QMainWindow b;
    b.resize(50, 50);
    EXPECT_TRUE(qoWindowRect_load(h(&b), u"main.rect", true, true));
    EXPECT_EQ(b.geometry(), QRect(work_.left + 30, work_.top + 40, 200, 150));
    EXPECT_TRUE(b.isVisible());
    EXPECT_FALSE(b.isMaximized());
    const std::string text = log();
    const size_t start = text.find("show window: start");
    ASSERT_NE(start, std::string::npos);
    EXPECT_NE(text.find("show window: end", start), std::string::npos);
    // Without the saved size only the place comes back.
    QMainWindow c;
    c.resize(70, 60);
    qoWindowRect_load(h(&c), u"main.rect", false, false);
    EXPECT_EQ(c.geometry(), QRect(work_.left + 30, work_.top + 40, 70, 60));
}

TEST_F(Rects, TableOfSavedRectangles) {
    const int ww = work_.right - work_.left, wh = work_.bottom - work_.top;
    struct Case {
        const char* what;
        int l, t, r, b, show;
        size_t bytes;
        bool restored;
        QRect expected; // relative to the work area
        bool maximized;
    } cases[] = {
        {"maximised", 20, 30, 220, 130, 3, 20, true, QRect(20, 30, 200, 100), true},
        {"off the right edge", ww - 50, 10, ww + 150, 110, 1, 20, true, QRect(ww - 200, 10, 200, 100), false},
        {"off the top left", -500, -500, -300, -400, 1, 20, true, QRect(0, 0, 200, 100), false},
        {"larger than the work area", 0, 0, ww + 400, wh + 400, 1, 20, true, QRect(0, 0, ww, wh), false},
        {"inverted", 300, 10, 100, 110, 1, 20, false, QRect(), false},
        {"empty height", 10, 10, 100, 10, 1, 20, false, QRect(), false},
        {"short", 10, 10, 100, 100, 1, 19, false, QRect(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write(work_.left + c.l, work_.top + c.t, work_.left + c.r, work_.top + c.b, c.show, c.bytes);
        QMainWindow w;
        w.resize(64, 48);
        EXPECT_TRUE(qoWindowRect_load(h(&w), u"main.rect", true, false));
        rztest::pump();
        if (!c.restored) {
            EXPECT_FALSE(w.isVisible()) << "missing: left alone";
            qoWindowRect_load(h(&w), u"main.rect", true, true);
            EXPECT_TRUE(w.isVisible()) << "missing: centred when asked";
            continue;
        }
        EXPECT_EQ(w.isMaximized(), c.maximized);
        const QRect normal = c.maximized ? w.normalGeometry() : w.geometry();
        const QRect expected = c.expected.translated(work_.left, work_.top);
        EXPECT_EQ(normal.size(), expected.size());
        EXPECT_NEAR(normal.x(), expected.x(), expected.x() == work_.left ? kFrame : 0);
        EXPECT_NEAR(normal.y(), expected.y(), expected.y() == work_.top ? kFrame : 0);
    }
}

// The place's arithmetic alone, on a work area that does not start at the screen's corner (a
// panel above and left of it): under a window manager a client area at the work area's top has
// the title bar above the screen, so a place on the top or left edge is the frame's.
TEST(WindowPlace, TableOfSavedPlaces) {
    const rzpRect work{40, 30, 1240, 930}; // 1200 x 900
    struct Case {
        const char* what;
        int left, top;
        int64_t w, h;
        int x, y;
        bool frame;
    } cases[] = {
        {"inside", 100, 200, 300, 200, 100, 200, false},
        {"at the very top left of the work area", 40, 30, 300, 200, 40, 30, true},
        {"far above and left of the screen", -5000, -4000, 300, 200, 40, 30, true},
        {"above the work area only", 100, 10, 300, 200, 100, 30, true},
        {"left of the work area only", 0, 200, 300, 200, 40, 200, true},
        {"past the right and bottom edges", 2000, 2000, 300, 200, 940, 730, false},
        {"as wide and tall as the work area, saved below it", 900, 700, 1200, 900, 40, 30, true},
        {"one pixel inside the top left", 41, 31, 300, 200, 41, 31, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const qoWindowRectRecord saved{c.left, c.top, c.left + 10, c.top + 10, 1};
        const qoWindowPlace p = qoWindowRect_place(saved, work, c.w, c.h);
        EXPECT_EQ(p.x, c.x);
        EXPECT_EQ(p.y, c.y);
        EXPECT_EQ(p.frame, c.frame);
    }
    // Taller than the work area by the title bar a frame adds: the top edge wins.
    const qoWindowRectRecord low{100, 500, 400, 1500, 1};
    EXPECT_EQ(qoWindowRect_place(low, work, 300, 920).y, 30);
}

// A box's frame on its window's frame. The frames carry a title bar of 20 and borders of 1 (5 at
// the bottom, as a window manager draws a resize grip there): centring the client areas instead
// leaves the box's frame a title bar above the middle.
TEST(CentreFrame, TableOfBoxesOnWindows) {
    const rzpRect work{0, 30, 1280, 1024};
    const rzpMargins m{1, 20, 1, 5};
    struct Case {
        const char* what;
        rzpRect on; // the owner's frame
        int w, h;   // the box's client area
        int x, y;   // the box's frame's top-left
    } cases[] = {
        {"in the middle", {300, 260, 958, 769}, 226, 84, 515, 460},
        {"an odd difference rounds up and left", {300, 260, 959, 769}, 225, 83, 516, 460},
        {"owner above the work area: the title bar stays on it", {300, -400, 958, 108}, 226, 84, 515, 30},
        {"owner past the right and bottom", {1200, 980, 1858, 1488}, 226, 84, 1052, 915},
        {"box larger than the work area: its top left wins", {0, 30, 1280, 1024}, 1400, 1100, 0, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int x = -1, y = -1;
        rzp_center_frame(c.on, c.w, c.h, m, work, &x, &y);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
        if (std::string(c.what) == "in the middle") {
            // The two frames' middles meet.
            EXPECT_EQ(2 * y + c.h + m.top + m.bottom, c.on.top + c.on.bottom);
        }
    }
}

// A window that cannot be as small as its saved size is placed by the size it takes: a saved
// 1 x 1 far past the right edge, or at its last pixel, leaves the whole window on the work area.
TEST_F(Rects, AWindowLargerThanItsSavedSizeIsPlacedByItsRealSize) {
    const int ww = work_.right - work_.left, wh = work_.bottom - work_.top;
    const struct {
        const char* what;
        int l, t;
    } rows[] = {
        {"far past the right edge", 100000, 10},
        {"at the last pixel", ww - 1, wh - 1},
        {"far past the bottom", 10, 100000},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        write(work_.left + r.l, work_.top + r.t, work_.left + r.l + 1, work_.top + r.t + 1, 1);
        // The minimum comes from the window's contents, as the programs' client areas give it.
        QMainWindow w;
        auto* client = new QWidget;
        client->setMinimumSize(300, 200);
        w.setCentralWidget(client);
        EXPECT_TRUE(qoWindowRect_load(h(&w), u"main.rect", true, false));
        rztest::pump();
        const QRect g = w.geometry();
        EXPECT_EQ(g.size(), QSize(300, 200));
        EXPECT_LE(g.right() + 1, work_.right);
        EXPECT_LE(g.bottom() + 1, work_.bottom);
        EXPECT_GE(g.left(), work_.left);
        EXPECT_GE(g.top(), work_.top);
    }
}

TEST_F(Rects, AFailedSaveKeepsTheOldFile) {
    write(1, 2, 3, 4, 1);
    const std::string before = rztest::read_file(file());
    QMainWindow w;
    w.setGeometry(work_.left + 5, work_.top + 5, 100, 100);
    w.show();
    rztest::pump();
    for (rzpFault f : {rzpFault::write, rzpFault::flush, rzpFault::sync, rzpFault::close, rzpFault::rename}) {
        rzp_fault_arm(f);
        EXPECT_FALSE(qoWindowRect_save(h(&w), u"main.rect")) << static_cast<int>(f);
        rzp_fault_clear();
        EXPECT_EQ(rztest::read_file(file()), before) << static_cast<int>(f);
    }
    EXPECT_TRUE(qoWindowRect_save(h(&w), u"main.rect"));
    EXPECT_NE(rztest::read_file(file()), before);
    EXPECT_EQ(rztest::names_in(file().parent_path()), (std::vector<std::string>{"main.rect"}))
        << "no temporary left";
}

} // namespace
