// Two real starts of the composer on one installation: the second hands its project to the
// first (which loads it) and ends with 0; without a project it only raises the first.
#include <gtest/gtest.h>

#include <QProcess>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <string>

#include "staged_base.h"

namespace {

namespace fs = std::filesystem;

class TwoStarts : public ::testing::Test {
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
        p.start(QStringLiteral(RZ_KALIDOR), list);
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

    rztest::StagedBase base_;
    QProcess first_;
};

TEST_F(TwoStarts, ASecondStartWithAPathMakesTheFirstLoadIt) {
    const fs::path song = base_ / "song.rzkop";
    fs::copy_file(fs::path(RZ_SOURCE_DIR) / "resources/demo/demo.rzkop", song);
    start(first_, {});
    ASSERT_TRUE(wait_for("LoadProject InitializeTool( ready work ok )"));
    QProcess second;
    start(second, {song.string()});
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(wait_for("LoadProject InitializeTool: " + song.string()));
    EXPECT_TRUE(wait_for("LoadProject InitializeTool( read project ok )"));
    EXPECT_EQ(first_.state(), QProcess::Running);
}

TEST_F(TwoStarts, ASecondStartWithoutAPathOnlyRaisesTheFirst) {
    start(first_, {});
    ASSERT_TRUE(wait_for("LoadProject InitializeTool( ready work ok )"));
    QProcess second;
    start(second, {});
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitCode(), 0);
    QThread::msleep(300);
    EXPECT_EQ(count("LoadProject InitializeTool( ready work ok )"), 1);
    EXPECT_EQ(first_.state(), QProcess::Running);
}

} // namespace
