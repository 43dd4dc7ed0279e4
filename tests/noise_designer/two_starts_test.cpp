// Two real starts of the noise designer on one installation: the second hands its file to the
// first, whose design window takes it, and ends with 0; without a file it only raises the first;
// a first that shows a box for the file runs on once it has been answered.
#include <gtest/gtest.h>

#include <QProcess>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "built_paths.h"
#include "child_process.h"
#include "driven_user.h"
#include "design_fixture.h"
#include "framework/platform/os/files.h"
#include "noise_run.h"
#include "staged_base.h"

namespace {

namespace fs = std::filesystem;

class NoiseTwoStarts : public ::testing::Test {
  protected:
    void TearDown() override {
        if (first_.state() != QProcess::NotRunning) {
            first_.terminate();
            if (!first_.waitForFinished(10000)) first_.kill();
            first_.waitForFinished(5000);
        }
    }
    void start(QProcess& p, const std::vector<std::string>& args) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("RZ_BASE_DIR"), QString::fromStdString(base_.dir.str()));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("RZ_AUDIO"), QStringLiteral("null"));
        p.setProcessEnvironment(env);
        QStringList list;
        for (const auto& a : args)
            list << QString::fromStdString(a);
        p.start(QString::fromUtf8(RZ_NOISE), list);
        ASSERT_TRUE(p.waitForStarted(10000));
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

    rztest::StagedBase base_{{"data_common", "data_rzn"}, "temp_rzn"};
    QProcess first_;
};

TEST_F(NoiseTwoStarts, ASecondStartWithAPathHandsItToTheDesignWindow) {
    const fs::path design = base_ / "bell.rznoise";
    // A readable design: a box in the first would hold the second until it closed.
    rztest::write_design(design, 1, 1000);
    start(first_, {});
    ASSERT_TRUE(wait_for("main loop."));
    QProcess second;
    start(second, {design.string()});
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(wait_for("design hand-over: " + design.string()));
    EXPECT_EQ(count("main loop."), 1) << "the second never started its own";
    EXPECT_EQ(first_.state(), QProcess::Running);
}

TEST_F(NoiseTwoStarts, ASecondStartWithoutAPathOnlyRaisesTheFirst) {
    start(first_, {});
    ASSERT_TRUE(wait_for("main loop."));
    QProcess second;
    start(second, {});
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitCode(), 0);
    // The first answers a start once it has handled it: what it did is in the log now.
    EXPECT_EQ(count("main loop."), 1);
    const auto texts = base_.log_texts();
    EXPECT_FALSE(std::any_of(texts.begin(), texts.end(),
                             [](const std::string& t) { return t.rfind("design hand-over: ", 0) == 0; }));
    EXPECT_EQ(first_.state(), QProcess::Running);
}

// The first start is a process with a user at it (driver/program_driver.cpp), the second the
// real program. A hand-over that opens a box in the design window: the second ends by itself
// while the box is open, the user answers the box, and the first runs on, takes a further
// hand-over and quits with 0. A design opens no box.
struct HandOverRow {
    const char* name;
    bool design; // a readable design, else a WAV file
};

class NoiseHandOverToADrivenFirst : public ::testing::TestWithParam<HandOverRow> {
  protected:
    rztest::StagedBase base_{{"data_common", "data_rzn"}, "temp_rzn"};
    rztest::DrivenUser user_{base_};
    rztest::ChildProcess first_;
};

TEST_P(NoiseHandOverToADrivenFirst, TheFirstRunsOnAndQuitsWithZero) {
    const fs::path handed = base_ / (GetParam().design ? "handed.rznoise" : "handed.wav");
    if (GetParam().design)
        rztest::write_design(handed, 1, 1000);
    else
        std::ofstream(handed) << "RIFF....WAVEfmt these bytes are no design";
    const fs::path later = base_ / "later.rznoise";
    rztest::write_design(later, 2, 2000);

    ASSERT_TRUE(first_.start(RZ_NOISE_DRIVEN, {}, user_.env()));
    ASSERT_TRUE(rztest::wait_until([&] { return rztest::log_has(base_, "main loop."); }));
    rztest::ChildProcess second;
    ASSERT_TRUE(second.start(RZ_NOISE, {handed.string()}, user_.env()));
    EXPECT_TRUE(
        rztest::wait_until([&] { return rztest::log_has(base_, "design hand-over: " + handed.string()); }));
    if (!GetParam().design) {
        ASSERT_TRUE(rztest::wait_until([&] { return !user_.boxes().empty(); }));
        EXPECT_EQ(user_.boxes().front().rfind("shown error: Can't open " + handed.string() + ".", 0), 0u)
            << user_.boxes().front();
        // Nobody answers yet: the second does not wait for the user.
        EXPECT_TRUE(second.wait_for_finished(60000)) << "the second waits for the box";
        if (second.running()) second.kill();
        EXPECT_TRUE(user_.answer());
    } else {
        EXPECT_TRUE(second.wait_for_finished(60000));
        EXPECT_TRUE(user_.boxes().empty());
    }
    EXPECT_TRUE(second.exited_normally());
    EXPECT_EQ(second.exit_code(), 0);

    // The first runs on: a further start hands it a design, which its design window takes.
    rztest::ChildProcess third;
    ASSERT_TRUE(third.start(RZ_NOISE, {later.string()}, user_.env()));
    EXPECT_TRUE(third.wait_for_finished(60000));
    EXPECT_EQ(third.exit_code(), 0);
    EXPECT_TRUE(
        rztest::wait_until([&] { return rztest::log_has(base_, "design hand-over: " + later.string()); }));
    EXPECT_TRUE(first_.running());

    EXPECT_EQ(user_.quit(first_), 0) << "-1: a signal ended the first, or it did not end";
}

INSTANTIATE_TEST_SUITE_P(Files, NoiseHandOverToADrivenFirst,
                         ::testing::Values(HandOverRow{"NotADesign", false}, HandOverRow{"ADesign", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A second start that cannot write "relate.path" (a full temp folder: its save is refused)
// hands nothing over: the first, started on a design of its own, opens nothing more (not its
// own stale path again), and the second says so in a box and ends with 1.
TEST(NoiseHandOverWithoutRelatePath, NothingArrivesAndTheSecondSaysSo) {
    rztest::NoiseRun second; // in-process, its box answered by the script
    const fs::path own = second.base / "second.rznoise", asked = second.base / "third.rznoise";
    rztest::write_design(own, 1, 1000);
    rztest::write_design(asked, 2, 2000);
    rztest::ChildProcess first;
    ASSERT_TRUE(first.start(RZ_NOISE, {own.string()}, rztest::start_env(second.base)));
    auto has_prefix = [&](const std::string& prefix) { return rztest::log_has_prefix(second.base, prefix); };
    ASSERT_TRUE(rztest::wait_until([&] { return has_prefix("main loop."); }));

    second.presenter.answer = qoID_OK;
    rzp_fault_arm(rzpFault::rename);
    const int code = second.run({asked.string()});
    rzp_fault_clear();
    // The second waited for the first's answer: anything the first opened is logged by now.
    EXPECT_FALSE(has_prefix("hand-over: "));
    EXPECT_FALSE(has_prefix("design hand-over: "));
    EXPECT_TRUE(first.running());
    EXPECT_EQ(code, 1);
    EXPECT_FALSE(second.hook_ran);
    ASSERT_EQ(second.presenter.shown.size(), 1u);
    EXPECT_EQ(second.presenter.shown[0].text, u"Can't hand over " + asked.u16string() + u".");
    EXPECT_EQ(second.presenter.shown[0].caption, u"error");
}

} // namespace
