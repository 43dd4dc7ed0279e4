// Two real starts of the voice editor on one installation: the second hands its voice file to
// the first (which loads it) and ends with 0; without a file it only raises the first; a
// hand-over that comes while the first shows a dialog waits until the dialog has closed.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <string>

#include "built_paths.h"
#include "child_process.h"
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

TEST_F(VoiceTwoStarts, AHandedOverTextFileIsReadAsAVoiceAndFailsSilently) {
    const fs::path text = base_ / "notes.txt";
    rztest::write_file(text, "rzvoice\nversion,0800\n");
    start(first_, {});
    ASSERT_TRUE(wait_for("main loop."));
    rztest::ChildProcess second;
    start(second, {text.string()});
    ASSERT_TRUE(second.wait_for_finished(30000));
    EXPECT_EQ(second.exit_code(), 0);
    EXPECT_TRUE(wait_for("load rzvoice failed: " + text.string()));
    EXPECT_TRUE(first_.running()) << "no box holds it";
}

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
