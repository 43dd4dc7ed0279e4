// The voice editor from start to exit: what it makes, what it shows, how it fails and what it
// leaves behind.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <cstdio>
#include <filesystem>

#include "engine/woice.h"
#include "framework/base/file2.h"
#include "framework/platform/qt/app_window.h"
#include "device_stall.h"
#include "long_argument.h"
#include "scripted_dialogs.h"
#include "framework/sound/player.h"
#include "framework/ui/device_config.h"
#include "framework/ui/dxdraw.h"
#include "project_builder.h"
#include "tests/framework/audio_tap.h"
#include "voice_editor/document/velocity.h"
#include "voice_editor/document/woice_edit.h"
#include "voice_fixtures.h"
#include "unusable_temp.h"
#include "voice_run.h"

namespace {

namespace fs = std::filesystem;
using rztest::VoiceRun;

// Starts with no file argument, reads the window, player, panels and document state from inside
// the running loop, then checks what the start left on disk after the run returns; everything is
// read in in_loop because g_voice is released by the time run() returns.
TEST(VoiceStart, StartsWithoutAFileAndQuitsByTheMenu) {
    VoiceRun v;
    std::u16string title;
    int visible = -1, width = 0, height = 0, icon_w = 0, icon_h = 0;
    bool streaming = false, panels = false;
    int sps = 0;
    v.in_loop = [&] {
        rzpAppWindow_get_icon_size(g_voice.window, &icon_w, &icon_h);
        title = VoiceRun::title();
        visible = rzpAppWindow_is_visible(g_voice.window);
        rzpAppWindow_get_client_size(g_voice.window, &width, &height);
        streaming = g_voice.player->is_streaming();
        panels = g_voice.panels->is_initialised();
        sps = g_voice.document->stream_sps();
        VoiceRun::quit();
    };
    EXPECT_EQ(v.run(), 0);
    EXPECT_TRUE(v.hook_ran);
    EXPECT_EQ(title, u"rezona Voice [-]");
    EXPECT_EQ(visible, 1);
    EXPECT_EQ(width, 656);
    EXPECT_EQ(height, 464);
    EXPECT_EQ(icon_w, 32) << "the window icon of the data folder";
    EXPECT_EQ(icon_h, 32);
    EXPECT_TRUE(streaming);
    EXPECT_TRUE(panels);
    EXPECT_EQ(sps, 44100);
    EXPECT_TRUE(v.presenter.shown.empty());
    // The base folder holds exactly these three entries afterwards, so a start without a file must
    // create temp_rzv and nothing else beside the two data folders.
    EXPECT_EQ(v.base.dir.names(), (std::vector<std::string>{"data_common", "data_rzv", "temp_rzv"}));
    // The log is the day's file of the installed clock.
    qoLocalTime day;
    // The log file name comes from the fixed wall time of the installed clock, converted to local
    // time, so the expected name does not depend on when the test runs.
    ASSERT_TRUE(qoClock_to_local(VoiceRun::k_wall, &day));
    char name[32];
    // Zero padding gives an eight-digit stem before ".dbg", matching the daily log name.
    std::snprintf(name, sizeof name, "%04d%02d%02d.dbg", day.year, day.month, day.day);
    EXPECT_TRUE(fs::is_regular_file(v.base.temp() / "debuglog" / name));
    const auto texts = v.base.log_texts();
    ASSERT_FALSE(texts.empty());
    // rfind with position 0 returns 0 only when the first log line begins with the prefix, so this
    // is a prefix test that leaves the version text free.
    EXPECT_EQ(texts.front().rfind("rezona Voice Start ------[v", 0), 0u) << texts.front();
    EXPECT_EQ(texts.back(), "rezona Voice End ------");
    // The velocity is written at every exit.
    EXPECT_EQ(rztest::read_file(v.base.temp() / "rzv-velo.bin"), std::string("\x68\0\0\0", 4));
    // After run() returns the window global must be cleared, showing the shutdown released it.
    EXPECT_EQ(g_voice.window, nullptr) << "everything released";
}

TEST(VoiceStart, WithAFileTheTitleNamesItAndTheVoiceIsLoaded) {
    VoiceRun v;
    rztest::VoiceFileVoice unit = rztest::default_unit_a_in_file();
    unit.wave = {{0, 0}, {32, 100}, {255, -100}};
    unit.volume = 50;
    const fs::path file = v.base / "bright.rzvoice";
    rztest::write_bytes(file, rztest::voice_file({unit}));
    std::u16string title;
    int points = 0, volume = 0;
    v.in_loop = [&] {
        title = VoiceRun::title();
        points = g_voice.document->unit(0)->wave_num;
        volume = g_voice.document->unit(0)->volume;
        VoiceRun::quit();
    };
    // The file path is passed as the command-line argument, and the title takes its file name
    // without the folder.
    EXPECT_EQ(v.run({file.string()}), 0);
    EXPECT_EQ(title, u"rezona Voice [bright.rzvoice]");
    EXPECT_EQ(points, 3);
    EXPECT_EQ(volume, 50);
    EXPECT_TRUE(v.presenter.shown.empty());
}

// A command-line file the editor refuses is named with the reason, as the composer names a song
// it cannot open; the editor then starts on the default voice.
TEST(VoiceStart, ACommandLineFileThatCannotBeReadIsNamedWithTheReasonAndTheDefaultsStay) {
    // Each row pairs the bytes of a file with the reason text the error box is expected to append
    // after the path.
    const struct {
        const char* what;
        std::string bytes; // none: no file at all
        std::u16string reason;
    } rows[] = {
        {"cut short", "RZVOICE-", u"desc r"},
        {"more voices than the editor takes",
         std::string("RZVOICE-") + std::string("\xcf\x17\x32\x01", 4) + std::string(4, '\0') +
             std::string("\0\0\0\x03", 4),
         u"fmt unknown "},
        {"missing", "", u"No such file or directory"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        VoiceRun v;
        // One OK is queued for the single box the refused file raises; a second box would find no
        // scripted answer.
        v.presenter.answers.push_back(qoID_OK);
        const fs::path file = v.base / "broken.rzvoice";
        // An empty byte string writes no file at all, which produces the missing-file row and its
        // system reason.
        if (!r.bytes.empty()) rztest::write_file(file, r.bytes);
        std::u16string title;
        int volume = -1;
        v.in_loop = [&] {
            title = VoiceRun::title();
            volume = g_voice.document->unit(0)->volume;
            VoiceRun::quit();
        };
        EXPECT_EQ(v.run({file.string()}), 0);
        EXPECT_EQ(title, u"rezona Voice [-]");
        // The volume of unit A is checked to prove that the default voice stayed rather than a
        // partly read one.
        EXPECT_EQ(volume, 64);
        ASSERT_EQ(v.presenter.shown.size(), 1u);
        // The box text is "Can't open ", the full path, ".", CRLF and then the reason, so a change
        // to any of these pieces fails every row.
        EXPECT_EQ(v.presenter.shown[0].text, u"Can't open " + file.u16string() + u".\r\n" + r.reason);
    }
}

// A command-line path spelt longer than a path may be: the voice is opened by the file's own
// name when that fits; else a box names the path (its middle cut out) and says why, and the
// editor starts on the default voice.
TEST(VoiceStart, ALongCommandLinePathOpensItsFileOrSaysWhy) {
    // Both branches use the same voice bytes, so only the spelling of the path decides whether the
    // file is opened.
    for (bool fits : {true, false}) {
        SCOPED_TRACE(fits);
        VoiceRun v;
        rztest::VoiceFileVoice unit = rztest::default_unit_a_in_file();
        unit.volume = 50;
        const std::vector<uint8_t> bytes = rztest::voice_file({unit});
        std::string arg;
        if (fits) {
            rztest::write_bytes(v.base / "bright.rzvoice", bytes);
            // The real file sits directly in the base folder; rztest::dot_steps lengthens the
            // spelling of the argument, and the test then expects the file to be opened.
            arg = v.base.dir.str() + rztest::dot_steps(150) + "/bright.rzvoice";
        } else {
            // Here the file itself lies too deep to reach, so the start has to fall back to the
            // default voice and show the box.
            arg = rztest::too_deep_file(v.base.dir.path, "bright.rzvoice",
                                        std::string(bytes.begin(), bytes.end()))
                      .string();
        }
        // A single answer is set rather than queued, and it serves whatever box comes.
        v.presenter.answer = qoID_OK;
        std::u16string title;
        int volume = -1;
        v.in_loop = [&] {
            title = VoiceRun::title();
            volume = g_voice.document->unit(0)->volume;
            VoiceRun::quit();
        };
        EXPECT_EQ(v.run({arg}), 0);
        EXPECT_EQ(title, fits ? u"rezona Voice [bright.rzvoice]" : u"rezona Voice [-]");
        EXPECT_EQ(volume, fits ? 50 : 64);
        if (fits) {
            EXPECT_TRUE(v.presenter.shown.empty());
            // In the case that fits no box is expected, so the box checks below apply only to the
            // too-deep path.
            continue;
        }
        ASSERT_EQ(v.presenter.shown.size(), 1u);
        EXPECT_EQ(v.presenter.shown[0].text, rztest::cant_open_too_long(arg));
        EXPECT_EQ(v.presenter.shown[0].caption, u"error");
    }
}

TEST(VoiceStart, TheVelocityFileIsReadThroughItsClampAndWrittenBack) {
    VoiceRun v;
    fs::create_directories(v.base.temp());
    // The stored value is outside the clamp, so the test checks the clamped value in memory and
    // that this clamped value, not the bytes first written, goes back to the file.
    rztest::write_file(v.base.temp() / "rzv-velo.bin", std::string("\x00\x01\0\0", 4));
    int32_t seen = 0;
    v.in_loop = [&] {
        seen = Velocity_Get();
        VoiceRun::quit();
    };
    EXPECT_EQ(v.run(), 0);
    EXPECT_EQ(seen, 128);
    EXPECT_EQ(rztest::read_file(v.base.temp() / "rzv-velo.bin"), std::string("\x80\0\0\0", 4));
}

TEST(VoiceStart, TheVoiceIsPreparedAtTheConfiguredRate) {
    VoiceRun v;
    {
        fs::create_directories(v.base.temp());
        qoFile2 temp;
        ASSERT_TRUE(temp.init(u"temp_rzv", true));
        rzDeviceConfig config(&temp, 44100, 2, 0.03f);
        // The saved stream settings override the ones given to the constructor, so the editor must
        // prepare the voice at the configured rate and not at 44100.
        config.stream.sps = 22050;
        config.stream.ch_num = 1;
        ASSERT_TRUE(config.save_all());
    }
    int release = 0, sps = 0;
    v.in_loop = [&] {
        release = g_voice.document->woice()->get_instance(0)->release_samples;
        sps = g_voice.document->stream_sps();
        VoiceRun::quit();
    };
    EXPECT_EQ(v.run(), 0);
    EXPECT_EQ(sps, 22050);
    // A release of 1 ms gives 22050 × 0.001 = 22.05 samples, which becomes 22 here; the same
    // release at 44100 would give 44.
    EXPECT_EQ(release, 22) << "the release of 1 ms at 22050 Hz, not at the player's default";
}

// A presenter that looks at the drawer's surfaces when the start-up's box comes.
struct SurfacePeek : rztest::ScriptedPresenter {
    std::vector<int> sizes;
    // Records surfaces 2 to 8 when the start-up box appears, encoding each as w*1000+h (a 512 by
    // 256 surface gives 512256) or as -1 when the size cannot be read; nothing is recorded if the
    // drawer does not exist yet.
    int message_box(void* owner, const char16_t* text, const char16_t* caption, unsigned style) override {
        if (g_voice.draw)
            for (int i = 2; i <= 8; i++) {
                int w = 0, h = 0;
                sizes.push_back(g_voice.draw->get_surface_size(i, &w, &h) ? w * 1000 + h : -1);
            }
        return ScriptedPresenter::message_box(owner, text, caption, style);
    }
};

// The box names the missing file, its caption in the interface's language.
TEST(VoiceStart, WithoutItsSheetItStopsWithLoadImgAfterTryingEverySurface) {
    for (const bool japanese : {false, true}) {
        SCOPED_TRACE(japanese ? "Japanese" : "English");
        VoiceRun v;
        // An empty japanese.ico in the base folder is enough to switch the interface language; its
        // contents are never read.
        if (japanese) rztest::write_file(v.base / "japanese.ico", "");
        SurfacePeek peek;
        peek.answer = qoID_OK;
        // The peek presenter is installed only for this run and the fixture's own presenter is put
        // back at once, so the global presenter never points at peek after peek goes out of scope
        // at the end of the iteration.
        qoMessage_set_presenter(&peek);
        // Removing the parts sheet makes the start fail, and run() returns 1 without reaching the
        // loop hook.
        fs::remove(v.base / "data_rzv/img/parts.png");
        EXPECT_EQ(v.run(), 1);
        qoMessage_set_presenter(&v.presenter);
        EXPECT_FALSE(v.hook_ran);
        ASSERT_EQ(peek.shown.size(), 1u);
        const std::u16string file = (v.base / "data_rzv/img/parts.png").u16string();
        EXPECT_EQ(peek.shown[0].text,
                  (japanese ? u"画像を読み込めません (load img.)\n" : u"load img.\n") + file);
        EXPECT_EQ(peek.shown[0].caption, japanese ? u"エラー" : u"error");
        // Seven entries for surfaces 2 to 8, where -1 is the missing sheet; the rest show that the
        // other surfaces were still made before the box.
        EXPECT_EQ(peek.sizes, (std::vector<int>{-1, 512256, 512256, 64064, 64064, 148064, 148064}))
            << "surfaces 2 to 8: the sheet missing, the six maps made";
        // The velocity is saved even when the start stopped.
        EXPECT_TRUE(fs::exists(v.base.temp() / "rzv-velo.bin"));
    }
}

// One start failure: spoil damages the fixture before run(), and text and caption give the single
// box expected; name becomes the test name suffix.
struct StartFailure {
    const char* name;
    std::function<void(VoiceRun&)> spoil;
    const char16_t* text;
    const char16_t* caption;
};

class VoiceStartFailure : public ::testing::TestWithParam<StartFailure> {};

TEST_P(VoiceStartFailure, ShowsTheStepsBoxAndEndsWithOne) {
    VoiceRun v;
    // The fault is injected before run(), so it hits the device during start-up rather than while
    // the loop is running.
    GetParam().spoil(v);
    v.presenter.answer = qoID_OK;
    EXPECT_EQ(v.run(), 1);
    EXPECT_FALSE(v.hook_ran);
    ASSERT_EQ(v.presenter.shown.size(), 1u);
    EXPECT_EQ(v.presenter.shown[0].text, GetParam().text);
    EXPECT_EQ(v.presenter.shown[0].caption, GetParam().caption);
    // Even a start that stops early must have written to the log.
    EXPECT_FALSE(v.base.log_texts().empty());
}

// gtest builds each test name from param.name, so names must stay alphanumeric or underscore and
// unique.
INSTANTIATE_TEST_SUITE_P(
    Steps, VoiceStartFailure,
    ::testing::Values(StartFailure{"device_will_not_open",
                                   [](VoiceRun& v) { v.device.inject_fault(rzpNullAudioDevice::FAULT_OPEN); },
                                   u"stream start", u"error"},
                      StartFailure{
                          "device_will_not_start",
                          [](VoiceRun& v) { v.device.inject_fault(rzpNullAudioDevice::FAULT_START); },
                          u"stream start", u"error"}),
    [](const auto& info) { return std::string(info.param.name); });

// A temp folder that cannot be used (it holds the log, the settings and the hand-over) is named
// once with the system's reason; the editor still starts and opens its voice, and keeps
// nothing: the place is left as it was and nothing else is written.
class VoiceUnusableTemp : public ::testing::TestWithParam<rztest::UnusableTempRow> {};

TEST_P(VoiceUnusableTemp, IsNamedOnceAndTheVoiceStillOpens) {
    VoiceRun v;
    const rztest::UnusableTempRow& row = GetParam();
    // spoil returns false when the machine cannot create the unusable place; the test is then
    // skipped rather than failed.
    if (!row.spoil(v.base.temp()))
        GTEST_SKIP() << "this machine cannot make the place (another user's needs root)";
    if (row.japanese) rztest::write_file(v.base / "japanese.ico", "");
    rztest::VoiceFileVoice unit = rztest::default_unit_a_in_file();
    unit.volume = 50;
    const fs::path file = v.base / "bright.rzvoice";
    rztest::write_bytes(file, rztest::voice_file({unit}));
    // The tree is captured after the fixture files are written, so the comparison at the end shows
    // that the run itself wrote, moved and removed nothing.
    const auto before = rztest::tree_of(v.base.dir.path);
    v.presenter.answer = qoID_OK;
    std::u16string title;
    int volume = 0;
    v.in_loop = [&] {
        title = VoiceRun::title();
        volume = g_voice.document->unit(0)->volume;
        VoiceRun::quit();
    };
    EXPECT_EQ(v.run({file.string()}), 0);
    EXPECT_TRUE(v.hook_ran);
    // Only the bracketed file name is checked, because the title prefix differs between the
    // English and Japanese rows.
    EXPECT_NE(title.find(u"[bright.rzvoice]"), std::u16string::npos);
    EXPECT_EQ(volume, 50);
    ASSERT_EQ(v.presenter.shown.size(), 1u);
    EXPECT_EQ(v.presenter.shown[0].text, rztest::unusable_temp_box(v.base.temp(), row));
    EXPECT_EQ(v.presenter.shown[0].caption, rztest::start_box_caption(row.japanese));
    EXPECT_EQ(rztest::tree_of(v.base.dir.path), before);
}

INSTANTIATE_TEST_SUITE_P(Places, VoiceUnusableTemp, ::testing::ValuesIn(rztest::k_unusable_temp_rows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VoiceStart, AStreamThatStallsStillEndsWithZero) {
    VoiceRun v;
    v.in_loop = [&] {
        // The stall is injected while the loop is already running and quit is asked in the same
        // step, so the shutdown has to cope with a device that has stopped answering.
        v.device.inject_fault(rzpNullAudioDevice::FAULT_STALL, 0);
        VoiceRun::quit();
    };
    EXPECT_EQ(v.run(), 0);
    EXPECT_EQ(v.base.log_texts().back(), "rezona Voice End ------");
}

TEST(VoiceStart, AStreamThatWillNotStopKeepsWhatItReadsAndStillEndsWithZero) {
    // A device stepped by hand that is never stepped: the stream thread waits on it for good.
    VoiceRun v(true);
    // Pointers are copied out so that the test can inspect the player and document after run() has
    // cleared the globals.
    rezonawinPlayer* player = nullptr;
    WoiceEdit* document = nullptr;
    v.in_loop = [&] {
        player = g_voice.player;
        document = g_voice.document;
        // A sounding note keeps the stream thread reading the woice, which is why those objects
        // must outlive the run.
        g_voice.document->key_on(1.0f);
        VoiceRun::quit();
    };
    EXPECT_EQ(v.run(), 0);
    ASSERT_NE(player, nullptr);
    // The player, the service and the document's woice stay for the thread that may read them.
    EXPECT_TRUE(player->is_ready());
    EXPECT_TRUE(player->is_streaming());
    ASSERT_NE(document, nullptr);
    EXPECT_TRUE(document->is_initialised());
    EXPECT_NE(document->woice()->get_instance(0)->samples, nullptr);
    EXPECT_EQ(g_voice.window, nullptr) << "the rest is released";
    // Let the thread end before the device goes with the test.
    EXPECT_TRUE(rztest::step_until(v.device, 441, [&] { return !player->is_streaming(); }));
    EXPECT_TRUE(player->stop_and_wait(0.01f, 10, 3.0f));
}

// Asks for a wider and taller size and then a smaller one; the width stays at 656 both times and
// the height follows the request only down to 464.
TEST(VoiceStart, TheWindowKeepsItsWidthAndGrowsOnlyInHeight) {
    VoiceRun v;
    int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
    v.in_loop = [&] {
        rzpAppWindow_set_client_size(g_voice.window, 700, 500);
        QCoreApplication::processEvents();
        rzpAppWindow_get_client_size(g_voice.window, &w1, &h1);
        rzpAppWindow_set_client_size(g_voice.window, 300, 200);
        QCoreApplication::processEvents();
        rzpAppWindow_get_client_size(g_voice.window, &w2, &h2);
        // Extra event passes let the pending resize and rect save settle before quitting, so
        // main.rect is written with its final size.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        VoiceRun::quit();
    };
    EXPECT_EQ(v.run(), 0);
    EXPECT_EQ(w1, 656);
    EXPECT_EQ(h1, 500);
    EXPECT_EQ(w2, 656);
    EXPECT_EQ(h2, 464);
    EXPECT_EQ(fs::file_size(v.base.temp() / "window-rect" / "main.rect"), 20u);
}

std::vector<std::vector<std::u16string>> menu_texts() {
    std::vector<std::vector<std::u16string>> out;
    rzpMenu* m = g_voice.menu;
    for (int p = 0; p < rzp_menu_count(m); ++p) {
        std::vector<std::u16string> column{VoiceRun::menu_text(m, p)};
        rzpMenu* sub = rzp_menu_get_sub(m, p);
        for (int i = 0; i < rzp_menu_count(sub); ++i)
            column.push_back(VoiceRun::menu_text(sub, i));
        out.push_back(column);
    }
    return out;
}

TEST(VoiceStart, TheEnglishMenuHoldsTheCommandsInTableOrder) {
    VoiceRun v;
    std::vector<int> ids;
    std::vector<std::vector<std::u16string>> texts;
    v.in_loop = [&] {
        texts = menu_texts();
        // Ids are gathered in the same order as the submenu texts, so the n-th id belongs to the
        // n-th command text below.
        for (int p = 0; p < rzp_menu_count(g_voice.menu); ++p) {
            rzpMenu* sub = rzp_menu_get_sub(g_voice.menu, p);
            for (int i = 0; i < rzp_menu_count(sub); ++i)
                ids.push_back(rzp_menu_get_id(sub, i));
        }
        VoiceRun::quit();
    };
    EXPECT_EQ(v.run(), 0);
    EXPECT_EQ(
        ids, (std::vector<int>{40013, 40011, 40014, 40015, 40018, 40000, 40016, 40017, 40004, 40005, 40007}));
    const std::vector<std::vector<std::u16string>> want = {
        {u"File", u"Initialize", u"Load", u"Save", u"Save As", u"Output text", u"Quit"},
        {u"Edit", u"Copy A to B", u"Copy B to A"},
        {u"Setting", u"Config", u"Volume"},
        {u"etc", u"About"}};
    EXPECT_EQ(texts, want);
}

TEST(VoiceStart, TheLanguageMarkerGivesTheJapaneseMenuAndTables) {
    VoiceRun v;
    rztest::write_file(v.base / "japanese.ico", "");
    std::vector<std::vector<std::u16string>> texts;
    std::u16string title;
    v.in_loop = [&] {
        texts = menu_texts();
        title = VoiceRun::title();
        VoiceRun::quit();
    };
    EXPECT_EQ(v.run(), 0);
    EXPECT_EQ(title, u"レゾナ・ボイス [-]");
    const std::vector<std::vector<std::u16string>> want = {
        {u"ファイル", u"初期化", u"読み込み", u"保存", u"別名で保存", u"Output text", u"終了"},
        {u"編集", u"コピー( A -> B )", u"コピー( B -> A )"},
        {u"設定", u"環境設定", u"音量"},
        {u"その他", u"情報"}};
    EXPECT_EQ(texts, want);
    // The localized tables must have exactly these row counts, so adding a menu, dialog or message
    // row without its translation fails here.
    EXPECT_EQ(Localize_MenuRowCount(), 15);
    EXPECT_EQ(Localize_DialogRowCount(), 21);
    EXPECT_EQ(Localize_MessageRowCount(), 6);
}

// The sound device stalls while the voice editor runs (a sound server restarting, a sink suspended,
// a device switched): the sound comes back by itself and the title and the log say so; a
// device that stays gone leaves the voice editor silent, saying so, until Setting > Config > OK.
TEST(VoiceStart, ASoundDeviceThatStallsComesBackByItselfAndTheUserIsTold) {
    // Passes the player getter, the reopen action (id 40004, which sits at Config's place in the
    // English menu order) and quit to the shared stall check.
    rztest::expect_stalls_told<VoiceRun>([] { return g_voice.player; },
                                         [] { rzp_menu_choose(g_voice.menu, 40004); },
                                         [] { VoiceRun::quit(); });
}

} // namespace
