// The single instance with real processes: hand-overs answered, raising only, hidden owners,
// five starts at once, an owner killed, hand-overs and drops waiting for a modal box, and a
// second start that does not wait for the box to close.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../framework/temp_dir.h"
#include "built_paths.h"

namespace {

std::vector<std::string> lines_of(const std::string& path) {
    std::vector<std::string> out;
    std::ifstream in(path);
    for (std::string l; std::getline(in, l);)
        out.push_back(l);
    return out;
}

class Instance : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(dir_.path.empty());
        log_ = (dir_ / "log").string();
    }
    void TearDown() override {
        rztest::write_file(log_ + ".quit", "");
        for (auto& p : procs_) {
            if (p->state() != QProcess::NotRunning && !p->waitForFinished(10000)) p->kill();
            p->waitForFinished(5000);
        }
    }
    QProcess* start(const std::string& path, const std::vector<std::string>& extra = {}) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("RZ_BASE_DIR"), QString::fromStdString(dir_.str()));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p->setProcessEnvironment(env);
        QStringList args{QString::fromStdString(log_), QString::fromStdString(path)};
        for (const auto& e : extra)
            args << QString::fromStdString(e);
        p->start(QString::fromUtf8(RZ_PROBE), args);
        EXPECT_TRUE(p->waitForStarted(10000));
        procs_.push_back(std::move(p));
        return procs_.back().get();
    }
    // Waits until the log holds the line count times.
    bool wait_for(const std::string& line, int count = 1, int ms = 20000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            auto l = lines_of(log_);
            if (std::count(l.begin(), l.end(), line) >= count) return true;
            QThread::msleep(20);
        }
        return false;
    }
    std::string finish(QProcess* p) {
        EXPECT_TRUE(p->waitForFinished(30000));
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p->exitCode(), 0);
        return p->readAllStandardOutput().trimmed().toStdString();
    }
    std::vector<std::string> with_prefix(const std::string& prefix) {
        std::vector<std::string> out;
        for (const auto& l : lines_of(log_))
            if (l.rfind(prefix, 0) == 0) out.push_back(l);
        return out;
    }
    rztest::TempDir dir_;
    std::string log_;
    std::vector<std::unique_ptr<QProcess>> procs_;
};

TEST_F(Instance, APathIsHandedOverAndAnswered) {
    start("-");
    ASSERT_TRUE(wait_for("ready"));
    EXPECT_EQ(finish(start("/music/song one.rzkop")), "handed 1");
    EXPECT_EQ(with_prefix("path:"), (std::vector<std::string>{"path:/music/song one.rzkop"}));
    // Without a path the owner is only raised.
    EXPECT_EQ(finish(start("-")), "handed 1");
    EXPECT_EQ(with_prefix("path:").size(), 1u);
    EXPECT_EQ(with_prefix("owner").size(), 1u);
}

TEST_F(Instance, AHiddenOwnerIsNeitherRaisedNorToldAnything) {
    start("-", {"hide"});
    ASSERT_TRUE(wait_for("ready"));
    EXPECT_EQ(finish(start("/music/a.rzkop")), "handed 0");
    EXPECT_TRUE(with_prefix("path:").empty());
}

TEST_F(Instance, FiveStartsAtOnceMakeOneOwnerAndDeliverEveryPath) {
    std::vector<QProcess*> ps;
    for (int i = 0; i < 5; ++i)
        ps.push_back(start("/music/p" + std::to_string(i) + ".rzkop"));
    ASSERT_TRUE(wait_for("ready"));
    // Four end; the owner runs on.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    auto ended = [&] {
        return std::count_if(ps.begin(), ps.end(), [](QProcess* p) {
            p->waitForFinished(0);
            return p->state() == QProcess::NotRunning;
        });
    };
    while (ended() < 4 && std::chrono::steady_clock::now() < end)
        QThread::msleep(20);
    int handed = 0;
    std::set<std::string> expected;
    for (int i = 0; i < 5; ++i) {
        if (ps[i]->state() != QProcess::NotRunning) continue;
        EXPECT_EQ(ps[i]->readAllStandardOutput().trimmed().toStdString(), "handed 1");
        expected.insert("path:/music/p" + std::to_string(i) + ".rzkop");
        ++handed;
    }
    EXPECT_EQ(handed, 4);
    EXPECT_EQ(with_prefix("owner").size(), 1u);
    // The owner reads its own path at start-up, not as a hand-over: the other four arrive.
    auto got = with_prefix("path:");
    EXPECT_EQ(std::set<std::string>(got.begin(), got.end()), expected);
    EXPECT_EQ(got.size(), 4u);
}

TEST_F(Instance, AfterAKilledOwnerANewStartOwnsAndTakesHandOvers) {
    QProcess* first = start("-");
    ASSERT_TRUE(wait_for("ready"));
    first->kill(); // SIGKILL: no clean-up, the socket file stays
    first->waitForFinished(10000);
    start("-");
    ASSERT_TRUE(wait_for("ready", 2));
    EXPECT_EQ(with_prefix("owner").size(), 2u);
    EXPECT_EQ(finish(start("/music/after.rzkop")), "handed 1");
    EXPECT_EQ(with_prefix("path:"), (std::vector<std::string>{"path:/music/after.rzkop"}));
}

TEST_F(Instance, AHandOverAndADropDuringAModalArriveAfterIt) {
    start("-", {"modal"});
    ASSERT_TRUE(wait_for("modal-start"));
    QProcess* second = start("/music/late.rzkop");
    // The owner has taken the hand-over and the drop, and holds both.
    ASSERT_TRUE(wait_for("held 2"));
    second->waitForFinished(0);
    EXPECT_EQ(second->state(), QProcess::Running) << "the answer waits for the modal";
    rztest::write_file(log_ + ".close", "");
    EXPECT_EQ(finish(second), "handed 1");
    // The answer comes once its own hand-over is handled; a drop that arrived after the
    // hand-over is handled after that answer.
    ASSERT_TRUE(wait_for("drop:/dropped/during.rzkop"));
    const auto l = lines_of(log_);
    auto at = [&](const std::string& s) { return std::find(l.begin(), l.end(), s) - l.begin(); };
    ASSERT_LT(at("modal-end"), static_cast<long>(l.size()));
    EXPECT_GT(at("drop:/dropped/during.rzkop"), at("modal-end"));
    EXPECT_GT(at("path:/music/late.rzkop"), at("modal-end"));
    EXPECT_LT(at("drop:/dropped/during.rzkop"), static_cast<long>(l.size()));
    EXPECT_LT(at("path:/music/late.rzkop"), static_cast<long>(l.size()));
}

TEST_F(Instance, ARelatePathThatHoldsAnotherPathThanTheHandOverIsRefused) {
    start("/music/own.rzkop"); // the owner's own start wrote "relate.path"
    ASSERT_TRUE(wait_for("ready"));
    EXPECT_EQ(finish(start("/music/new.rzkop", {"nowrite"})), "handed 1");
    ASSERT_TRUE(wait_for("refused"));
    EXPECT_TRUE(with_prefix("path:").empty()) << "the stale path was opened";
    // A start that wrote its path is taken as before.
    EXPECT_EQ(finish(start("/music/next.rzkop")), "handed 1");
    EXPECT_EQ(with_prefix("path:"), (std::vector<std::string>{"path:/music/next.rzkop"}));
}

// An owner whose main loop is busy for seconds (a long load): a start that comes meanwhile (and
// so waits for the one before it to let "relate.lock" go) is taken once the loop is free, and
// does not say it failed.
TEST_F(Instance, AStartWhileTheOwnerIsBusyIsTakenWhenItIsFree) {
    start("-", {"busy"});
    ASSERT_TRUE(wait_for("ready"));
    QProcess* first = start("/music/first.rzkop");
    ASSERT_TRUE(wait_for("path:/music/first.rzkop"));
    const std::string second = finish(start("/music/second.rzkop"));
    EXPECT_TRUE(second == "handed 1" || second == "handed 2") << second;
    EXPECT_TRUE(wait_for("path:/music/second.rzkop"));
    finish(first);
}

TEST_F(Instance, ASecondStartEndsWhileAModalHoldsItsHandOverWhichArrivesAfterIt) {
    start("-", {"modal"});
    ASSERT_TRUE(wait_for("modal-start"));
    QProcess* second = start("/music/held.rzkop");
    // Nobody closes the box: the second learns that its path is there and ends all the same.
    EXPECT_EQ(finish(second), "handed 2");
    EXPECT_TRUE(with_prefix("path:").empty()) << "nothing is handled inside the box";
    rztest::write_file(log_ + ".close", "");
    ASSERT_TRUE(wait_for("path:/music/held.rzkop"));
    const auto l = lines_of(log_);
    auto at = [&](const std::string& s) { return std::find(l.begin(), l.end(), s) - l.begin(); };
    EXPECT_GT(at("path:/music/held.rzkop"), at("modal-end"));
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
