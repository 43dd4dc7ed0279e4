// Two real starts of the voice editor on one installation: the second hands its voice file to
// the first (which loads it, or says that it cannot) and ends with 0; without a file it only
// raises the first; a hand-over that comes while the first shows a dialog waits until the
// dialog has closed.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <string>

#include "built_paths.h"
#include "child_process.h"
#include "driven_user.h"
#include "framework/platform/qt/window_sink.h"
#include "framework/ui/win_messages.h"
#include "project_builder.h"
#include "scripted_dialogs.h"
#include "staged_base.h"
#include "voice_editor/document/woice_edit.h"
#include "voice_fixtures.h"
#include "voice_run.h"

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> quiet_voice() {
    rztest::VoiceFileVoice v = rztest::default_unit_a_in_file();
    v.volume = 21;
    return rztest::voice_file({v});
}

class VoiceTwoStarts : public ::testing::Test {
  protected:
    void start(rztest::ChildProcess& p, const std::vector<std::string>& args) {
        ASSERT_TRUE(
            p.start(RZ_VOICE, args,
                    {"RZ_BASE_DIR=" + base_.dir.str(), "QT_QPA_PLATFORM=offscreen", "RZ_AUDIO=null"}));
    }
    int count(const std::string& text) { return base_.count_log(text); }
    bool wait_for(const std::string& text) { return base_.wait_log(text); }

    rztest::StagedBase base_{{"data_common", "data_rzv"}, "temp_rzv"};
    rztest::ChildProcess first_; // stopped, if still running, before the folder goes
};

TEST_F(VoiceTwoStarts, ASecondStartWithAPathMakesTheFirstLoadItAsAVoice) {
    const fs::path voice = base_ / "quiet.rzvoice";
    rztest::write_bytes(voice, quiet_voice());
    start(first_, {});
    ASSERT_TRUE(wait_for("main loop."));
    rztest::ChildProcess second;
    start(second, {voice.string()});
    ASSERT_TRUE(second.wait_for_finished(30000));
    EXPECT_TRUE(second.exited_normally());
    EXPECT_EQ(second.exit_code(), 0);
    EXPECT_TRUE(wait_for("hand-over: " + voice.string()));
    EXPECT_TRUE(wait_for("load rzvoice: " + voice.string()));
    EXPECT_EQ(count("main loop."), 1) << "the second never started its own";
    EXPECT_TRUE(first_.running());
}

// The first start is a process with a user at it (driver/program_driver.cpp), the second the
// real program, handing over a file the voice editor cannot open (also a text file: a second
// start's file is always read as a voice). The first says so, naming the file, as its own start
// does; the second ends by itself while the box is open; answered, the first runs on, takes a
// further hand-over and quits with 0.
struct RefusedRow {
    const char* name;
    const char* file;
    std::string bytes; // empty: no file
};

class VoiceHandOverRefusedToADrivenFirst : public ::testing::TestWithParam<RefusedRow> {
  protected:
    rztest::StagedBase base_{{"data_common", "data_rzv"}, "temp_rzv"};
    rztest::DrivenUser user_{base_};
    rztest::ChildProcess first_;
};

TEST_P(VoiceHandOverRefusedToADrivenFirst, TheFirstSaysSoAndRunsOn) {
    const fs::path handed = base_ / GetParam().file;
    if (!GetParam().bytes.empty()) rztest::write_file(handed, GetParam().bytes);
    const fs::path later = base_ / "quiet.rzvoice";
    rztest::write_bytes(later, quiet_voice());

    ASSERT_TRUE(first_.start(RZ_VOICE_DRIVEN, {}, user_.env()));
    ASSERT_TRUE(rztest::wait_until([&] { return rztest::log_has(base_, "main loop."); }));
    rztest::ChildProcess second;
    ASSERT_TRUE(second.start(RZ_VOICE, {handed.string()}, user_.env()));
    ASSERT_TRUE(rztest::wait_until([&] { return !user_.boxes().empty(); }));
    EXPECT_EQ(user_.boxes().front().rfind("shown error: Can't open " + handed.string() + ".", 0), 0u)
        << user_.boxes().front();
    EXPECT_TRUE(rztest::log_has(base_, "load rzvoice failed: " + handed.string()));
    // Nobody answers yet: the second does not wait for the user.
    EXPECT_TRUE(second.wait_for_finished(60000)) << "the second waits for the box";
    if (second.running()) second.kill();
    EXPECT_TRUE(second.exited_normally());
    EXPECT_EQ(second.exit_code(), 0);
    EXPECT_TRUE(user_.answer());

    rztest::ChildProcess third;
    ASSERT_TRUE(third.start(RZ_VOICE, {later.string()}, user_.env()));
    EXPECT_TRUE(third.wait_for_finished(60000));
    EXPECT_EQ(third.exit_code(), 0);
    EXPECT_TRUE(
        rztest::wait_until([&] { return rztest::log_has(base_, "load rzvoice: " + later.string()); }));
    EXPECT_TRUE(first_.running());
    EXPECT_EQ(user_.quit(first_), 0) << "-1: a signal ended the first, or it did not end";
}

INSTANTIATE_TEST_SUITE_P(Files, VoiceHandOverRefusedToADrivenFirst,
                         ::testing::Values(RefusedRow{"Truncated", "trunc.rzvoice", "RZVOICE-"},
                                           RefusedRow{"Text", "notes.txt", "rzvoice\nversion,0800\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VoiceTwoStarts, ASecondStartWithoutAPathOnlyRaisesTheFirst) {
    start(first_, {});
    ASSERT_TRUE(wait_for("main loop."));
    rztest::ChildProcess second;
    start(second, {});
    ASSERT_TRUE(second.wait_for_finished(30000));
    EXPECT_EQ(second.exit_code(), 0);
    // The first answers a start once it has handled it: what it did is in the log now.
    EXPECT_EQ(count("main loop."), 1);
    const auto texts = base_.log_texts();
    EXPECT_FALSE(std::any_of(texts.begin(), texts.end(),
                             [](const std::string& t) { return t.rfind("hand-over: ", 0) == 0; }));
    EXPECT_TRUE(first_.running());
}

// The first start runs here, the second is a real process. The second comes while the first
// asks its Initialize question in a real modal dialog, answered Ok only once the hand-over is
// held. Run inside the dialog, the hand-over would load the voice for the initialisation to
// clear it again; held, it loads the voice after the command has finished.
TEST(VoiceHandOverDuringADialog, LoadsAfterTheDialogHasClosed) {
    using namespace std::chrono_literals;
    rztest::VoiceRun v;
    const fs::path voice = v.base / "quiet.rzvoice";
    rztest::write_bytes(voice, quiet_voice());
    const std::string hand_over_line = "hand-over: " + voice.string();
    auto handed_over = [&] {
        const auto texts = v.base.log_texts();
        return std::count(texts.begin(), texts.end(), hand_over_line) > 0;
    };

    rztest::ChildProcess second;
    bool started = false, held = false, second_waited = false, ran_in_dialog = true;
    std::u16string title_in_dialog, title_after;
    int volume_after = -1;
    v.presenter.driver = [&](void* owner, const char* name, qoDialogProc proc, intptr_t param,
                             const auto&) -> intptr_t {
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        return rztest::run_modal_polling(owner, name, proc, param, [&](rzpWindow*) {
            if (!started) {
                started =
                    second.start(RZ_VOICE, {voice.string()}, {"QT_QPA_PLATFORM=offscreen", "RZ_AUDIO=null"});
                return started ? 0 : IDCANCEL;
            }
            held = rzp_modal_waiting() > 0;
            if (!held && std::chrono::steady_clock::now() < deadline) return 0;
            second_waited = second.running();
            title_in_dialog = rztest::VoiceRun::title();
            ran_in_dialog = handed_over();
            return IDOK;
        });
    };
    v.presenter.dialog_acts.push_back({"DLG_YESNO", [](rzpWindow*) {}});

    v.in_loop = [&] {
        rzp_menu_choose(g_voice.menu, 40013);
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while ((second.running() || !handed_over()) && std::chrono::steady_clock::now() < deadline)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        title_after = rztest::VoiceRun::title();
        volume_after = g_voice.document->unit(0)->volume;
        rztest::VoiceRun::quit();
    };
    ASSERT_EQ(v.run(), 0);

    ASSERT_TRUE(started);
    EXPECT_TRUE(held);
    EXPECT_TRUE(second_waited);
    EXPECT_FALSE(ran_in_dialog);
    EXPECT_EQ(title_in_dialog, u"rezona Voice [-]");
    ASSERT_TRUE(second.wait_for_finished(10000));
    EXPECT_EQ(second.exit_code(), 0);
    EXPECT_TRUE(handed_over());
    EXPECT_EQ(title_after, u"rezona Voice [quiet.rzvoice]");
    EXPECT_EQ(volume_after, 21) << "loaded after the initialisation, not cleared by it";
    EXPECT_EQ(v.presenter.dialogs, std::vector<std::string>{"DLG_YESNO"});
}

} // namespace
