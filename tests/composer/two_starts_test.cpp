// Two real starts of the composer on one installation: the second hands its project to the
// first (which loads it) and ends with 0; without a project it only raises the first; a
// hand-over that comes while the first shows a box waits until the box has closed.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "built_paths.h"
#include "child_process.h"
#include "driven_user.h"
#include "composer_run.h"
#include "engine/service.h"
#include "framework/platform/os/files.h"
#include "framework/platform/qt/window_sink.h"
#include "framework/ui/win_messages.h"
#include "long_argument.h"
#include "staged_base.h"

namespace {

namespace fs = std::filesystem;

class TwoStarts : public ::testing::Test {
  protected:
    void start(rztest::ChildProcess& p, const std::vector<std::string>& args) {
        ASSERT_TRUE(
            p.start(RZ_KALIDOR, args,
                    {"RZ_BASE_DIR=" + base_.dir.str(), "QT_QPA_PLATFORM=offscreen", "RZ_AUDIO=null"}));
    }
    int count(const std::string& text) {
        const auto texts = base_.log_texts();
        return static_cast<int>(std::count(texts.begin(), texts.end(), text));
    }
    bool wait_for(const std::string& text, int times = 1, int ms = 30000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            if (count(text) >= times) return true;
            QThread::msleep(50);
        }
        return false;
    }

    rztest::StagedBase base_;
    rztest::ChildProcess first_; // stopped, if still running, before the folder goes
};

TEST_F(TwoStarts, ASecondStartWithAPathMakesTheFirstLoadIt) {
    const fs::path song = base_ / "song.rzkop";
    fs::copy_file(fs::path(RZ_SOURCE_DIR) / "resources/demo/demo.rzkop", song);
    start(first_, {});
    ASSERT_TRUE(wait_for("LoadProject InitializeTool( ready work ok )"));
    rztest::ChildProcess second;
    start(second, {song.string()});
    ASSERT_TRUE(second.wait_for_finished(30000));
    EXPECT_TRUE(second.exited_normally());
    EXPECT_EQ(second.exit_code(), 0);
    EXPECT_TRUE(wait_for("LoadProject InitializeTool: " + song.string()));
    EXPECT_TRUE(wait_for("LoadProject InitializeTool( read project ok )"));
    EXPECT_TRUE(first_.running());
}

TEST_F(TwoStarts, ASecondStartWithoutAPathOnlyRaisesTheFirst) {
    start(first_, {});
    ASSERT_TRUE(wait_for("LoadProject InitializeTool( ready work ok )"));
    rztest::ChildProcess second;
    start(second, {});
    ASSERT_TRUE(second.wait_for_finished(30000));
    EXPECT_EQ(second.exit_code(), 0);
    // The first answers a start once it has handled it: what it did is in the log now.
    EXPECT_EQ(count("LoadProject InitializeTool( ready work ok )"), 1);
    EXPECT_TRUE(first_.running());
}

// The first start is a process with a user at it (driver/program_driver.cpp), the second the
// real program. A hand-over that opens a box in the first: the second ends by itself while the
// box is open (it waits for the first a bounded time), the user answers the box, and the first
// runs on, takes a further hand-over and quits with 0. One that loads opens no box.
struct HandOverRow {
    const char* name;
    bool song; // a readable project, else bytes that are none
};

class HandOverToADrivenFirst : public ::testing::TestWithParam<HandOverRow> {
  protected:
    rztest::StagedBase base_;
    rztest::DrivenUser user_{base_};
    rztest::ChildProcess first_;
};

TEST_P(HandOverToADrivenFirst, TheFirstRunsOnAndQuitsWithZero) {
    const fs::path demo = fs::path(RZ_SOURCE_DIR) / "resources/demo/demo.rzkop";
    const fs::path handed = base_ / "handed.rzkop";
    if (GetParam().song)
        fs::copy_file(demo, handed);
    else
        std::ofstream(handed) << "these bytes are no project";
    const fs::path later = base_ / "later.rzkop";
    fs::copy_file(demo, later);

    ASSERT_TRUE(first_.start(RZ_KALIDOR_DRIVEN, {}, user_.env()));
    ASSERT_TRUE(rztest::wait_until(
        [&] { return rztest::log_has(base_, "LoadProject InitializeTool( ready work ok )"); }));
    rztest::ChildProcess second;
    ASSERT_TRUE(second.start(RZ_KALIDOR, {handed.string()}, user_.env()));
    if (!GetParam().song) {
        ASSERT_TRUE(rztest::wait_until([&] { return !user_.boxes().empty(); }));
        EXPECT_EQ(user_.boxes().front().rfind("shown error: Can't open " + handed.string(), 0), 0u)
            << user_.boxes().front();
        // Nobody answers yet: the second does not wait for the user.
        EXPECT_TRUE(second.wait_for_finished(60000)) << "the second waits for the box";
        if (second.running()) second.kill();
        EXPECT_TRUE(user_.answer());
    } else {
        EXPECT_TRUE(rztest::wait_until(
            [&] { return rztest::log_has(base_, "LoadProject InitializeTool( read project ok )"); }));
        EXPECT_TRUE(second.wait_for_finished(60000));
        EXPECT_TRUE(user_.boxes().empty());
    }
    EXPECT_TRUE(second.exited_normally());
    EXPECT_EQ(second.exit_code(), 0);

    // The first runs on: a further start hands it a song, which it loads.
    rztest::ChildProcess third;
    ASSERT_TRUE(third.start(RZ_KALIDOR, {later.string()}, user_.env()));
    EXPECT_TRUE(third.wait_for_finished(60000));
    EXPECT_EQ(third.exit_code(), 0);
    EXPECT_TRUE(rztest::wait_until([&] { return rztest::log_has(base_, "hand-over: " + later.string()); }));
    EXPECT_TRUE(first_.running());

    EXPECT_EQ(user_.quit(first_), 0) << "-1: a signal ended the first, or it did not end";
}

INSTANTIATE_TEST_SUITE_P(Files, HandOverToADrivenFirst,
                         ::testing::Values(HandOverRow{"NotAProject", false}, HandOverRow{"AProject", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The first start runs here, the second is a real process. The second comes while the first
// asks its File > Init project question in a real modal dialog, and is answered Yes only once
// its hand-over is held. Run inside the box, the hand-over would load the song for the
// initialisation to clear it again; held, it loads the song after the command has finished.
TEST(HandOverDuringABox, RunsAfterTheBoxHasClosed) {
    using namespace std::chrono_literals;
    rztest::ComposerRun c;
    const fs::path song = c.base / "song.rzkop";
    fs::copy_file(fs::path(RZ_SOURCE_DIR) / "resources/demo/demo.rzkop", song);
    const std::string hand_over_line = "hand-over: " + song.string();
    auto handed_over = [&] {
        const auto texts = c.base.log_texts();
        return std::count(texts.begin(), texts.end(), hand_over_line) > 0;
    };

    rztest::ChildProcess second;
    bool started = false, held = false, second_waited = false, ran_in_box = true;
    std::u16string title_in_box, title_after;
    int units_after = -1;
    c.presenter.driver = [&](void* owner, const char* name, qoDialogProc proc, intptr_t param,
                             const auto&) -> intptr_t {
        rzpWindow* box = rzp_dialog_build(name, static_cast<rzpWindow*>(owner), proc, param);
        if (!box) return -1;
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!started) {
                started =
                    second.start(RZ_KALIDOR, {song.string()}, {"QT_QPA_PLATFORM=offscreen", "RZ_AUDIO=null"});
                if (!started) rzp_dlg_notify(box, IDCANCEL, BN_CLICKED);
                return;
            }
            held = rzp_modal_waiting() > 0;
            if (!held && std::chrono::steady_clock::now() < deadline) return;
            poll.stop();
            second_waited = second.running();
            title_in_box = rztest::ComposerRun::title();
            ran_in_box = handed_over();
            rzp_dlg_notify(box, IDOK, BN_CLICKED);
        });
        poll.start(20);
        return rzp_dialog_run_modal(box);
    };
    c.presenter.dialog_acts.push_back({"DLG_YESNO", [](rzpWindow*) {}});

    c.in_loop = [&] {
        rzp_menu_choose(g_composer.menu, 40021);
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while ((second.running() || !handed_over()) && std::chrono::steady_clock::now() < deadline)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        title_after = rztest::ComposerRun::title();
        units_after = g_composer.service->unit_num();
        c.presenter.answer = qoID_NO;
        rztest::ComposerRun::close();
    };
    ASSERT_EQ(c.run(), 0);

    ASSERT_TRUE(started);
    EXPECT_TRUE(held);
    EXPECT_TRUE(second_waited);
    EXPECT_FALSE(ran_in_box);
    EXPECT_EQ(title_in_box, u"rezona Kalidor [-]");
    ASSERT_TRUE(second.wait_for_finished(10000));
    EXPECT_EQ(second.exit_code(), 0);
    EXPECT_TRUE(handed_over());
    EXPECT_EQ(title_after, u"rezona Kalidor [song.rzkop]");
    EXPECT_GT(units_after, 0);
    EXPECT_EQ(c.presenter.dialogs, std::vector<std::string>{"DLG_YESNO"});
}

// A second start that cannot write "relate.path" (a full temp folder: its save is refused)
// hands nothing over: the first, started on a song of its own, opens nothing more (not its own
// stale path again), and the second says so in a box and ends with 1.
TEST(HandOverWithoutRelatePath, NothingArrivesAndTheSecondSaysSo) {
    rztest::ComposerRun second; // in-process, its box answered by the script
    const fs::path own = second.base / "second.rzkop", asked = second.base / "third.rzkop";
    const fs::path demo = fs::path(RZ_SOURCE_DIR) / "resources/demo/demo.rzkop";
    fs::copy_file(demo, own);
    fs::copy_file(demo, asked);
    rztest::ChildProcess first;
    ASSERT_TRUE(first.start(RZ_KALIDOR, {own.string()}, rztest::start_env(second.base)));
    auto has_prefix = [&](const std::string& prefix) { return rztest::log_has_prefix(second.base, prefix); };
    ASSERT_TRUE(
        rztest::wait_until([&] { return has_prefix("LoadProject InitializeTool( ready work ok )"); }));

    second.presenter.answer = qoID_OK;
    rzp_fault_arm(rzpFault::rename);
    const int code = second.run({asked.string()});
    rzp_fault_clear();
    // The second waited for the first's answer: anything the first opened is logged by now.
    EXPECT_FALSE(has_prefix("hand-over: "));
    EXPECT_TRUE(first.running());
    EXPECT_EQ(code, 1);
    EXPECT_FALSE(second.hook_ran);
    ASSERT_EQ(second.presenter.shown.size(), 1u);
    EXPECT_EQ(second.presenter.shown[0].text, u"Can't hand over " + asked.u16string() + u".");
    EXPECT_EQ(second.presenter.shown[0].caption, u"error");
}

// A second start whose path is spelt longer than a path may be hands over the file's own name
// when that fits, and the first opens it; when it does not fit, nothing goes over (the first is
// only raised and opens nothing), and the second names the path, says why and ends with 1.
TEST(HandOverOfALongPath, TheFilesOwnNameGoesOverOrTheSecondSaysWhy) {
    for (bool fits : {true, false}) {
        SCOPED_TRACE(fits);
        rztest::ComposerRun second; // in-process, its box answered by the script
        const fs::path demo = fs::path(RZ_SOURCE_DIR) / "resources/demo/demo.rzkop";
        const fs::path own = second.base / "first.rzkop";
        fs::copy_file(demo, own);
        fs::copy_file(demo, second.base / "asked.rzkop");
        const std::string arg =
            fits ? second.base.dir.str() + rztest::dot_steps(150) + "/asked.rzkop"
                 : rztest::too_deep_file(second.base.dir.path, "asked.rzkop", rztest::read_file(demo))
                       .string();
        rztest::ChildProcess first;
        ASSERT_TRUE(first.start(RZ_KALIDOR, {own.string()}, rztest::start_env(second.base)));
        auto has_prefix = [&](const std::string& prefix) {
            return rztest::log_has_prefix(second.base, prefix);
        };
        ASSERT_TRUE(
            rztest::wait_until([&] { return has_prefix("LoadProject InitializeTool( ready work ok )"); }));

        second.presenter.answer = qoID_OK;
        const int code = second.run({arg});
        EXPECT_FALSE(second.hook_ran);
        if (fits) {
            EXPECT_EQ(code, 0);
            EXPECT_TRUE(second.presenter.shown.empty());
            const std::string asked = (second.base / "asked.rzkop").string();
            EXPECT_TRUE(
                rztest::wait_until([&] { return has_prefix("LoadProject InitializeTool: " + asked); }));
        } else {
            // The second waited for the first's answer: anything the first opened is logged by now.
            EXPECT_FALSE(has_prefix("hand-over: "));
            EXPECT_EQ(code, 1);
            ASSERT_EQ(second.presenter.shown.size(), 1u);
            EXPECT_EQ(second.presenter.shown[0].text, rztest::cant_open_too_long(arg));
            EXPECT_EQ(second.presenter.shown[0].caption, u"error");
        }
        EXPECT_TRUE(first.running());
    }
}

} // namespace
