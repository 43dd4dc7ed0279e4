// Two real starts of the noise designer on one installation: the second hands its file to the
// first, whose design window takes it, and ends with 0; without a file it only raises the first.
#include <gtest/gtest.h>

#include <QProcess>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <string>

#include "design_fixture.h"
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
        p.start(QStringLiteral(RZ_NOISE), list);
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
    QThread::msleep(300);
    EXPECT_EQ(count("main loop."), 1);
    const auto texts = base_.log_texts();
    EXPECT_FALSE(std::any_of(texts.begin(), texts.end(),
                             [](const std::string& t) { return t.rfind("design hand-over: ", 0) == 0; }));
    EXPECT_EQ(first_.state(), QProcess::Running);
}

} // namespace
