// The noise designer from start to exit: what it makes, what it shows, how it fails and what it
// leaves behind.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QCoreApplication>
#include <QThread>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "framework/platform/qt/app_window.h"
#include "framework/platform/qt/window_ops.h"
#include "device_stall.h"
#include "scripted_dialogs.h"
#include "framework/sound/player.h"
#include "framework/ui/sheet_cells.h"
#include "noise_designer/sound.h"
#include "noise_designer/design_window.h"
#include "noise_designer/history_window.h"
#include "lock_folder.h"
#include "long_argument.h"
#include "design_fixture.h"
#include "noise_run.h"
#include "design_fixture.h"
#include "unusable_temp.h"
#include "tests/framework/audio_tap.h"

namespace {

namespace fs = std::filesystem;
using rztest::NoiseRun;

TEST(NoiseStart, StartsWithoutAFileAndQuitsByTheMenu) {
    NoiseRun n;
    fs::remove_all(n.base / "data_rzn" / "temp");
    std::u16string title;
    int visible = -1, width = 0, height = 0, icon_w = 0, icon_h = 0;
    bool streaming = false, design = false, history = false;
    n.in_loop = [&] {
        rzpAppWindow_get_icon_size(g_noise.window, &icon_w, &icon_h);
        title = NoiseRun::title();
        visible = rzpAppWindow_is_visible(g_noise.window);
        rzpAppWindow_get_client_size(g_noise.window, &width, &height);
        streaming = g_noise.player->is_streaming();
        design = NoiseDesign_GetWindow() != nullptr;
        history = History_GetWindow() != nullptr;
        NoiseRun::quit();
    };
    EXPECT_EQ(n.run(), 0);
    EXPECT_TRUE(n.hook_ran);
    EXPECT_EQ(title, u"rezona Noise [-]");
    EXPECT_EQ(visible, 1);
    EXPECT_EQ(width, 441);
    EXPECT_EQ(height, 296);
    EXPECT_EQ(icon_w, 32) << "the window icon of the data folder";
    EXPECT_EQ(icon_h, 32);
    EXPECT_TRUE(streaming);
    EXPECT_TRUE(design && history) << "both windows were made";
    EXPECT_TRUE(n.presenter.shown.empty());
    EXPECT_TRUE(fs::is_directory(n.base.temp()));
    // The log is the day's file of the installed clock.
    qoLocalTime day;
    ASSERT_TRUE(qoClock_to_local(NoiseRun::k_wall, &day));
    char name[32];
    std::snprintf(name, sizeof name, "%04d%02d%02d.dbg", day.year, day.month, day.day);
    EXPECT_EQ(n.base.dir.names(), (std::vector<std::string>{"data_common", "data_rzn", "temp_rzn"}));
    EXPECT_TRUE(fs::is_regular_file(n.base.temp() / "debuglog" / name));
    const auto texts = n.base.log_texts();
    ASSERT_FALSE(texts.empty()) << "the log exists";
    EXPECT_EQ(texts[0].rfind("version ", 0), 0u);
    EXPECT_EQ(g_noise.window, nullptr) << "everything released";
}

TEST(NoiseStart, WithoutItsDataFolderItEndsWithoutItsSheetAndMakesNoDataFolder) {
    NoiseRun n;
    fs::remove_all(n.base / "data_rzn");
    n.presenter.answer = qoID_OK;
    EXPECT_EQ(n.run(), 1);
    EXPECT_FALSE(n.hook_ran);
    EXPECT_FALSE(fs::exists(n.base / "data_rzn"));
    EXPECT_TRUE(fs::is_directory(n.base.temp()));
    ASSERT_EQ(n.presenter.shown.size(), 1u);
    // The splash shows a black window without its logo; the sheet cannot be done without.
    EXPECT_EQ(n.presenter.shown[0].text, u"load img.\n" + (n.base / "data_rzn/img/parts.png").u16string());
    EXPECT_EQ(n.presenter.shown[0].caption, u"error");
}

// Start-up failures: one box with the step's text, exit 1, the loop never reached.
struct StartFailure {
    const char* name;
    std::function<void(NoiseRun&)> spoil;
    const char16_t* text;
    const char16_t* caption;
};

class NoiseStartFailure : public ::testing::TestWithParam<StartFailure> {};

TEST_P(NoiseStartFailure, ShowsTheStepsBoxAndEndsWithOne) {
    NoiseRun n;
    GetParam().spoil(n);
    n.presenter.answer = qoID_OK;
    EXPECT_EQ(n.run(), 1);
    EXPECT_FALSE(n.hook_ran);
    ASSERT_EQ(n.presenter.shown.size(), 1u);
    // A null text: the missing sheet's box, which names the file.
    const std::u16string text = GetParam().text ? std::u16string(GetParam().text)
                                                : u"画像を読み込めません (load img.)\n" +
                                                      (n.base / "data_rzn/img/parts.png").u16string();
    EXPECT_EQ(n.presenter.shown[0].text, text);
    EXPECT_EQ(n.presenter.shown[0].caption, GetParam().caption);
    EXPECT_FALSE(n.base.log_texts().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Steps, NoiseStartFailure,
    ::testing::Values(StartFailure{"missing_parts_in_japanese",
                                   [](NoiseRun& n) {
                                       fs::remove(n.base / "data_rzn/img/parts.png");
                                       rztest::write_file(n.base / "japanese.ico", "");
                                   },
                                   nullptr, u"エラー"},
                      StartFailure{"device_will_not_open",
                                   [](NoiseRun& n) { n.device.inject_fault(rzpNullAudioDevice::FAULT_OPEN); },
                                   u"Streaming Init", u"error"},
                      StartFailure{
                          "device_will_not_start",
                          [](NoiseRun& n) { n.device.inject_fault(rzpNullAudioDevice::FAULT_START); },
                          u"Streaming Init", u"error"}),
    [](const auto& info) { return std::string(info.param.name); });

// A temp folder that cannot be used (it holds the log, the settings and the hand-over) is named
// once with the system's reason; the designer still starts and opens its design, and keeps
// nothing: the place is left as it was and nothing else is written.
class NoiseUnusableTemp : public ::testing::TestWithParam<rztest::UnusableTempRow> {};

TEST_P(NoiseUnusableTemp, IsNamedOnceAndTheDesignStillOpens) {
    NoiseRun n;
    const rztest::UnusableTempRow& row = GetParam();
    if (!row.spoil(n.base.temp()))
        GTEST_SKIP() << "this machine cannot make the place (another user's needs root)";
    if (row.japanese) rztest::write_file(n.base / "japanese.ico", "");
    const fs::path two = n.base / "two.rznoise";
    rztest::write_design(two, 2, 22050, 5);
    const auto before = rztest::tree_of(n.base.dir.path);
    n.presenter.answer = qoID_OK;
    int samples = 0;
    n.in_loop = [&] {
        samples = NoiseDesign_GetDesign()->get_sample_num();
        NoiseRun::quit();
    };
    EXPECT_EQ(n.run({two.string()}), 0);
    EXPECT_TRUE(n.hook_ran);
    EXPECT_EQ(samples, 22050);
    ASSERT_EQ(n.presenter.shown.size(), 1u);
    EXPECT_EQ(n.presenter.shown[0].text, rztest::unusable_temp_box(n.base.temp(), row));
    EXPECT_EQ(n.presenter.shown[0].caption, rztest::start_box_caption(row.japanese));
    EXPECT_EQ(rztest::tree_of(n.base.dir.path), before);
}

INSTANTIATE_TEST_SUITE_P(Places, NoiseUnusableTemp, ::testing::ValuesIn(rztest::k_unusable_temp_rows),
                         [](const auto& info) { return std::string(info.param.name); });

// A lock folder that cannot be trusted is no sign of another start: the noise designer runs on
// its own, says why in its log and leaves the folder as it found it.
class NoiseLockFolder : public ::testing::TestWithParam<rztest::LockFolderRow> {};

TEST_P(NoiseLockFolder, RunsAloneAndLogsWhy) {
    NoiseRun n;
    rztest::LockFolderScope scope;
    if (!GetParam().spoil(scope))
        GTEST_SKIP() << "this machine cannot make the place (another user's needs root)";
    const int mode = rztest::lock_folder_mode(scope);
    n.in_loop = [] { NoiseRun::quit(); };
    EXPECT_EQ(n.run(), 0);
    EXPECT_TRUE(n.hook_ran) << "the noise designer took the place for another start's";
    const auto texts = n.base.log_texts();
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const std::string& t) {
        return t.rfind("single instance: runs alone: ", 0) == 0;
    }));
    EXPECT_EQ(rztest::lock_folder_mode(scope), mode);
}

INSTANTIATE_TEST_SUITE_P(Places, NoiseLockFolder, ::testing::ValuesIn(rztest::k_lock_folder_rows),
                         [](const auto& info) { return std::string(info.param.name); });

// A command-line path spelt longer than a path may be: the design is opened by the file's own
// name when that fits; else a box names the path (its middle cut out) and says why, in the
// interface's language, and the designer starts on a new design.
TEST(NoiseStart, ALongCommandLinePathOpensItsFileOrSaysWhy) {
    struct Case {
        const char* what;
        bool fits;
        bool japanese;
    } cases[] = {{"fits", true, false}, {"too long", false, false}, {"too long, in Japanese", false, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        NoiseRun n;
        if (k.japanese) rztest::write_file(n.base / "japanese.ico", "");
        const fs::path made = n.base / "made.rznoise";
        rztest::write_design(made, 2, 999);
        std::string arg;
        if (k.fits) {
            arg = n.base.dir.str() + rztest::dot_steps(150) + "/made.rznoise";
        } else {
            arg = rztest::too_deep_file(n.base.dir.path, "made.rznoise", rztest::bytes_of(made)).string();
        }
        n.presenter.answer = qoID_OK;
        int samples = -1;
        std::u16string title;
        n.in_loop = [&] {
            samples = NoiseDesign_GetDesign()->get_sample_num();
            title = rztest::text_of(rztest::design_window(), 0);
            NoiseRun::quit();
        };
        EXPECT_EQ(n.run({arg}), 0);
        if (k.fits) {
            EXPECT_EQ(samples, 999);
            EXPECT_TRUE(n.presenter.shown.empty());
            continue;
        }
        EXPECT_NE(samples, 999);
        EXPECT_EQ(title, k.japanese ? u"ノイズデザイン [-]" : u"Design Noise [-]");
        ASSERT_EQ(n.presenter.shown.size(), 1u);
        EXPECT_EQ(n.presenter.shown[0].text, rztest::cant_open_too_long(arg, k.japanese));
        EXPECT_EQ(n.presenter.shown[0].caption, k.japanese ? u"エラー" : u"error");
    }
}

TEST(NoiseStart, AStreamThatStallsStillEndsWithZero) {
    NoiseRun n;
    n.in_loop = [&] {
        n.device.inject_fault(rzpNullAudioDevice::FAULT_STALL, 0);
        NoiseRun::quit();
    };
    EXPECT_EQ(n.run(), 0);
    EXPECT_FALSE(n.base.log_texts().empty());
}

TEST(NoiseStart, AStreamThatWillNotStopKeepsWhatItReadsAndStillEndsWithZero) {
    // A device stepped by hand that is never stepped: the stream thread waits on it for good.
    NoiseRun n(true);
    rezonawinPlayer* player = nullptr;
    n.in_loop = [&] {
        player = g_noise.player;
        NoiseRun::quit();
    };
    EXPECT_EQ(n.run(), 0);
    ASSERT_NE(player, nullptr);
    // The player, its engine and the current sound stay for the thread that may still read them.
    EXPECT_TRUE(player->is_ready());
    EXPECT_TRUE(player->is_streaming());
    EXPECT_EQ(Sound_GetWhole(), nullptr) << "let go of, not deleted: a next start makes its own";
    EXPECT_EQ(g_noise.window, nullptr) << "the rest is released";
    // Let the thread end before the device goes with the test.
    EXPECT_TRUE(rztest::step_until(n.device, 441, [&] { return !player->is_streaming(); }));
    EXPECT_TRUE(player->stop_and_wait(0.01f, 10, 3.0f));
}

TEST(NoiseStart, TheLanguageMarkerGivesTheJapaneseMenu) {
    NoiseRun n;
    rztest::write_file(n.base / "japanese.ico", "");
    std::vector<std::u16string> top, file, edit, setting, etc;
    std::u16string title;
    n.in_loop = [&] {
        title = NoiseRun::title();
        rzpMenu* m = g_noise.menu;
        for (int i = 0; i < rzp_menu_count(m); ++i)
            top.push_back(NoiseRun::menu_text(m, i));
        const std::pair<int, std::vector<std::u16string>*> subs[] = {
            {0, &file}, {1, &edit}, {2, &setting}, {3, &etc}};
        for (const auto& [pos, out] : subs) {
            rzpMenu* sub = rzp_menu_get_sub(m, pos);
            for (int i = 0; i < rzp_menu_count(sub); ++i)
                out->push_back(NoiseRun::menu_text(sub, i));
        }
        NoiseRun::quit();
    };
    EXPECT_EQ(n.run(), 0);
    EXPECT_EQ(title, u"レゾナ・ノイズ [-]");
    EXPECT_EQ(top, (std::vector<std::u16string>{u"ファイル", u"編集", u"設定", u"その他"}));
    EXPECT_EQ(file,
              (std::vector<std::u16string>{u"読み込み *.wav", u"保存 *.wav", u"別名で保存 *.wav", u"終了"}));
    EXPECT_EQ(edit, (std::vector<std::u16string>{u"Convert Volume(PCM)"}));
    EXPECT_EQ(setting, (std::vector<std::u16string>{u"環境設定", u"音量", u"Loop"}));
    EXPECT_EQ(etc, (std::vector<std::u16string>{u"情報"}));
}

TEST(NoiseStart, TheEnglishMenuHoldsTheCommandsInTableOrder) {
    NoiseRun n;
    std::vector<int> ids;
    std::vector<std::u16string> texts;
    n.in_loop = [&] {
        rzpMenu* m = g_noise.menu;
        for (int p = 0; p < rzp_menu_count(m); ++p) {
            texts.push_back(NoiseRun::menu_text(m, p));
            rzpMenu* sub = rzp_menu_get_sub(m, p);
            for (int i = 0; i < rzp_menu_count(sub); ++i) {
                ids.push_back(rzp_menu_get_id(sub, i));
                texts.push_back(NoiseRun::menu_text(sub, i));
            }
        }
        NoiseRun::quit();
    };
    EXPECT_EQ(n.run(), 0);
    EXPECT_EQ(ids, (std::vector<int>{40014, 40013, 40015, 40000, 40029, 40004, 40005, 40026, 40007}));
    EXPECT_EQ(texts, (std::vector<std::u16string>{u"File", u"Load *.wav", u"Save *.wav", u"Save As *.wav",
                                                  u"Quit", u"Edit", u"Convert Volume(PCM)", u"Setting",
                                                  u"Config", u"Volume", u"Loop", u"etc", u"About"}));
}

// The window places are saved at every close; one whose file is a link to a FIFO or a folder
// is skipped, and the log says so: the FIFO and the folder stay as they are.
TEST(NoiseStart, AWindowPlaceLinkedToAFifoOrAFolderIsLeftAsItIs) {
    NoiseRun n;
    const fs::path rects = n.base.temp() / "window-rect";
    fs::create_directories(rects);
    ASSERT_EQ(mkfifo((n.base / "fifo").c_str(), 0600), 0);
    fs::create_directory(n.base / "folder");
    fs::create_symlink(n.base / "fifo", rects / "main.rect");
    fs::create_symlink(n.base / "folder", rects / "noise_design.rect");
    n.in_loop = [] { NoiseRun::quit(); };
    EXPECT_EQ(n.run(), 0);
    EXPECT_TRUE(fs::is_fifo(n.base / "fifo"));
    EXPECT_TRUE(fs::is_directory(n.base / "folder"));
    EXPECT_TRUE(fs::is_empty(n.base / "folder"));
    EXPECT_TRUE(fs::is_symlink(rects / "main.rect"));
    EXPECT_TRUE(fs::is_symlink(rects / "noise_design.rect"));
    EXPECT_EQ(fs::file_size(rects / "list_history.rect"), 20u) << "the others are saved";
    const auto texts = n.base.log_texts();
    const std::string main_line = "save refused, not a regular file: " + (rects / "main.rect").string();
    const std::string design_line = "save refused, a folder: " + (rects / "noise_design.rect").string();
    EXPECT_NE(std::find(texts.begin(), texts.end(), main_line), texts.end()) << main_line;
    EXPECT_NE(std::find(texts.begin(), texts.end(), design_line), texts.end()) << design_line;
}

TEST(NoiseStart, TheWindowGrowsOnlyInWidthAndKeepsItsPlace) {
    NoiseRun n;
    int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
    QSize outer, hint_min, hint_max;
    n.in_loop = [&] {
        // What a window manager reads: the hints of the real window, with its menu bar.
        auto* window = reinterpret_cast<QWidget*>(g_noise.window);
        outer = window->size();
        if (window->windowHandle()) {
            hint_min = window->windowHandle()->minimumSize();
            hint_max = window->windowHandle()->maximumSize();
        }
        rzpAppWindow_set_client_size(g_noise.window, 700, 500);
        QCoreApplication::processEvents();
        rzpAppWindow_get_client_size(g_noise.window, &w1, &h1);
        rzpAppWindow_set_client_size(g_noise.window, 300, 200);
        QCoreApplication::processEvents();
        rzpAppWindow_get_client_size(g_noise.window, &w2, &h2);
        rzp_window_move(g_noise.window, 120, 90);
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        NoiseRun::quit();
    };
    EXPECT_EQ(n.run(), 0);
    EXPECT_EQ(w1, 700);
    EXPECT_EQ(h1, 296);
    EXPECT_EQ(w2, 441);
    EXPECT_EQ(h2, 296);
    EXPECT_EQ(hint_min, outer) << "no narrower and no lower than at start";
    EXPECT_EQ(hint_max.height(), outer.height()) << "no taller";
    EXPECT_GT(hint_max.width(), outer.width()) << "wider";
    EXPECT_EQ(fs::file_size(n.base.temp() / "window-rect" / "main.rect"), 20u);
}

TEST(NoiseSheet, TheCellsTheViewsDrawAreTheSheetsCells) {
    auto find = [](const char* name) -> const qoSheetCell* {
        for (const qoSheetCell& c : qoSheetCells)
            if (c.sheet == qoSheetId_rzn_parts && std::string(c.name) == name) return &c;
        return nullptr;
    };
    auto same = [](const qoSheetCell* c, const qoFRect& r) {
        return c && c->left == r.left && c->top == r.top && c->right == r.right && c->bottom == r.bottom;
    };
    EXPECT_TRUE(same(find("rzn_bar"), qoCell_rzn_bar));
    EXPECT_TRUE(same(find("rzn_panel"), qoCell_rzn_panel));
    EXPECT_TRUE(same(find("rzn_zoom_box"), qoCell_rzn_zoom_box));
    EXPECT_TRUE(same(find("rzn_popup"), qoCell_rzn_popup));
    EXPECT_TRUE(same(find("fps_label"), qoCell_fps_label));
    for (int i = 0; i < qoRzn_zoom_levels; ++i) {
        EXPECT_TRUE(same(find(("rzn_zoom_label_" + std::to_string(i)).c_str()), qoCell_rzn_zoom_label(i)))
            << i;
        EXPECT_TRUE(same(find(("rzn_highlight_" + std::to_string(i)).c_str()), qoCell_rzn_popup_highlight(i)))
            << i;
    }
}

// The sound device stalls while the noise designer runs (a sound server restarting, a sink suspended,
// a device switched): the sound comes back by itself and the title and the log say so; a
// device that stays gone leaves the noise designer silent, saying so, until Setting > Config > OK.
TEST(NoiseStart, ASoundDeviceThatStallsComesBackByItselfAndTheUserIsTold) {
    rztest::expect_stalls_told<NoiseRun>([] { return g_noise.player; },
                                         [] { rzp_menu_choose(g_noise.menu, 40004); },
                                         [] { NoiseRun::quit(); });
}

} // namespace
