// The composer from start to exit: what it opens, what it shows, what it refuses and what it
// leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "composer/history.h"
#include "composer/project.h"
#include "composer_run.h"
#include "driven_user.h"
#include "lock_folder.h"
#include "long_argument.h"
#include "unusable_temp.h"
#include "engine/service.h"
#include "framework/base/file2.h"
#include "framework/platform/qt/app_window.h"
#include "device_stall.h"
#include "scripted_dialogs.h"
#include "framework/sound/player.h"
#include "framework/ui/path_dialog.h"
#include "framework/ui/window_helpers.h"

namespace {

namespace fs = std::filesystem;
using rztest::ComposerRun;

constexpr const char* k_magic_line = "path-his170121a\r\n";

bool ends_ok(const std::vector<std::string>& texts) {
    return !texts.empty() && texts.back() == "*OK*";
}

bool has_prefix(const std::vector<std::string>& texts, const std::string& prefix) {
    return std::any_of(texts.begin(), texts.end(),
                       [&](const std::string& t) { return t.rfind(prefix, 0) == 0; });
}

TEST(ComposerStart, NothingNamedOrRememberedOpensTheEmptySongAndQuitsCleanly) {
    ComposerRun c;
    std::u16string title;
    int units = -1, visible = -1;
    bool modified = true;
    c.in_loop = [&] {
        title = ComposerRun::title();
        units = g_composer.service->unit_num();
        visible = rzpAppWindow_is_visible(g_composer.window);
        modified = g_composer.title_mark->is_set();
        ComposerRun::close();
    };
    EXPECT_EQ(c.run(), 0);
    EXPECT_TRUE(c.hook_ran);
    EXPECT_EQ(title, u"rezona Kalidor [-]");
    EXPECT_EQ(units, 0);
    EXPECT_EQ(visible, 1);
    EXPECT_FALSE(modified);
    EXPECT_TRUE(c.presenter.shown.empty());
    const auto texts = c.base.log_texts();
    EXPECT_TRUE(ends_ok(texts));
    EXPECT_FALSE(has_prefix(texts, "inv-menu-local:"));
    EXPECT_EQ(rztest::read_file(c.base.temp() / "his-rzk"), k_magic_line);
}

TEST(ComposerStart, APathIsOpenedAndNamedInTheTitleAndRemembered) {
    ComposerRun c;
    const fs::path song = c.base / "song.rzkop";
    fs::copy_file(rztest::shipped_demo_song(), song);
    std::u16string title;
    int units = 0;
    c.in_loop = [&] {
        title = ComposerRun::title();
        units = g_composer.service->unit_num();
        ComposerRun::close();
    };
    EXPECT_EQ(c.run({song.string()}), 0);
    EXPECT_EQ(title, u"rezona Kalidor [song.rzkop]");
    EXPECT_GT(units, 0);
    EXPECT_EQ(rztest::read_file(c.base.temp() / "his-rzk"),
              std::string(k_magic_line) + song.string() + "\r\n");

    // Started again without a path, the composer reopens it.
    ComposerRun again;
    fs::copy_file(song, again.base / "song.rzkop");
    {
        qoFile2 temp;
        ASSERT_TRUE(temp.init(u"temp_rzk", true));
        qoPathDialog d;
        ASSERT_TRUE(
            d.init(qoPATHDLG_OPEN, &temp, u"rzkop\0*.rzkop\0", u"rzkop", u"rzk-proj.path", u"t", nullptr));
        const std::u16string p = (again.base / "song.rzkop").u16string();
        ASSERT_TRUE(d.set_path(p.c_str()));
        ASSERT_TRUE(d.save_last());
    }
    again.in_loop = [&] {
        title = ComposerRun::title();
        units = g_composer.service->unit_num();
        ComposerRun::close();
    };
    EXPECT_EQ(again.run(), 0);
    EXPECT_EQ(title, u"rezona Kalidor [song.rzkop]");
    EXPECT_GT(units, 0);
}

// A command-line path spelt longer than a path may be: opened by the file's own name when that
// fits; else a box names it and says why, and the composer starts on the empty song, never on
// the song it held last.
std::u16string ascii(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

TEST(ComposerStart, ALongCommandLinePathOpensItsFileOrSaysWhyAndOpensNothingElse) {
    struct Case {
        const char* what;
        bool fits;
        bool japanese;
        bool missing;
    } cases[] = {
        {"its own name fits", true, false, false},
        {"too long", false, false, false},
        {"too long, in Japanese", false, true, false},
        {"missing", false, false, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ComposerRun c;
        if (k.japanese) rztest::write_file(c.base / "japanese.ico", "");
        const fs::path last = c.base / "last.rzkop";
        fs::copy_file(rztest::shipped_demo_song(), last);
        std::string demo_bytes = rztest::read_file(last);
        std::string arg;
        if (k.missing) {
            arg = c.base.dir.str() + rztest::dot_steps(150) + "/gone.rzkop";
        } else if (k.fits) {
            fs::copy_file(last, c.base / "wanted.rzkop");
            arg = c.base.dir.str() + rztest::dot_steps(150) + "/wanted.rzkop";
        } else {
            arg = rztest::too_deep_file(c.base.dir.path, "wanted.rzkop", demo_bytes).string();
        }
        ASSERT_GT(arg.size(), 259u);
        // The first start opens last.rzkop: the composer holds it for the next start.
        c.in_loop = [] { ComposerRun::close(); };
        ASSERT_EQ(c.run({last.string()}), 0);
        std::u16string title;
        int units = -1;
        size_t dialogs = 0;
        c.in_loop = [&] {
            title = ComposerRun::title();
            units = g_composer.service->unit_num();
            // Ctrl+S: the song has no file, so the save asks for one (cancelled here); the
            // song held last is no target.
            if (!k.fits) {
                c.presenter.file_answers.push_back(std::nullopt);
                Project_Save(g_composer.window, false);
                dialogs = c.presenter.files.size();
            }
            ComposerRun::close();
        };
        c.presenter.answer = qoID_OK;
        EXPECT_EQ(c.run({arg}), 0);
        EXPECT_TRUE(rztest::read_file(last) == demo_bytes) << "the song held last was written";
        if (k.fits) {
            EXPECT_EQ(title, u"rezona Kalidor [wanted.rzkop]");
            EXPECT_GT(units, 0);
            EXPECT_TRUE(c.presenter.shown.empty());
            continue;
        }
        EXPECT_EQ(title, k.japanese ? u"レゾナ・カリドール [-]" : u"rezona Kalidor [-]")
            << "not the song held last";
        EXPECT_EQ(units, 0);
        EXPECT_EQ(dialogs, 1u) << "Ctrl+S asked where to save";
        ASSERT_EQ(c.presenter.shown.size(), 1u);
        if (k.missing)
            EXPECT_EQ(c.presenter.shown[0].text,
                      u"Can't open " + rztest::shown_in_box(arg) + u".\r\n" + ascii(std::strerror(ENOENT)));
        else
            EXPECT_EQ(c.presenter.shown[0].text, rztest::cant_open_too_long(arg, k.japanese));
        EXPECT_EQ(c.presenter.shown[0].caption, k.japanese ? u"エラー" : u"error");
    }
}

// A start whose song does not open holds the empty song, which has no file: Ctrl+S asks where
// to save it, and the song held last is never written with it.
TEST(ComposerStart, ASongThatDoesNotOpenAtTheStartLeavesTheSongHeldLastAlone) {
    struct Case {
        const char* what;
        const char* argument; // a file of the base folder, or none: the song held last
        const char* bytes;    // what that file holds, or null for none at all
    } cases[] = {
        {"a file that is not a song", "noise.rzkop", "not a song at all"},
        {"a missing file", "gone.rzkop", nullptr},
        {"the song held last, spoilt since", nullptr, "spoilt"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ComposerRun c;
        const fs::path last = c.base / "last.rzkop";
        fs::copy_file(rztest::shipped_demo_song(), last);
        c.in_loop = [] { ComposerRun::close(); };
        ASSERT_EQ(c.run({last.string()}), 0);
        if (k.argument && k.bytes) rztest::write_file(c.base / k.argument, k.bytes);
        if (!k.argument) rztest::write_file(last, k.bytes);
        const std::string last_bytes = rztest::read_file(last);
        for (int round = 0; round < 2; round++) {
            SCOPED_TRACE(round);
            size_t asked = 0;
            c.in_loop = [&] {
                c.presenter.file_answers.push_back(std::nullopt);
                Project_Save(g_composer.window, false);
                asked = c.presenter.files.size();
                ComposerRun::close();
            };
            c.presenter.answer = qoID_OK;
            c.presenter.files.clear();
            c.presenter.shown.clear();
            if (k.argument)
                EXPECT_EQ(c.run({(c.base / k.argument).string()}), 0);
            else
                EXPECT_EQ(c.run(), 0);
            EXPECT_EQ(asked, 1u) << "Ctrl+S asked where to save";
            EXPECT_EQ(c.presenter.shown.size(), 1u) << "the start said which file did not open";
            EXPECT_TRUE(rztest::read_file(last) == last_bytes) << "the song held last was written";
            if (k.argument && !k.bytes) {
                EXPECT_FALSE(fs::exists(c.base / k.argument));
            }
        }
    }
}

// Start-up failures: a box with the step's text and exit 1, the log still closed properly.
struct StartFailure {
    const char* name;
    std::function<void(rztest::StagedBase&)> spoil;
    const char16_t* text; // followed by a line naming this file of the base folder, when given
    const char* file;
    const char16_t* caption;
};

class ComposerStartFailure : public ::testing::TestWithParam<StartFailure> {};

TEST_P(ComposerStartFailure, ShowsTheStepsBoxAndEndsWithOne) {
    ComposerRun c;
    GetParam().spoil(c.base);
    c.presenter.answer = qoID_OK;
    EXPECT_EQ(c.run(), 1);
    EXPECT_FALSE(c.hook_ran);
    ASSERT_EQ(c.presenter.shown.size(), 1u);
    std::u16string text = GetParam().text;
    if (GetParam().file) text += u"\n" + (c.base / GetParam().file).u16string();
    EXPECT_EQ(c.presenter.shown[0].text, text);
    EXPECT_EQ(c.presenter.shown[0].caption, GetParam().caption);
    EXPECT_TRUE(ends_ok(c.base.log_texts()));
}

INSTANTIATE_TEST_SUITE_P(
    Steps, ComposerStartFailure,
    ::testing::Values(
        StartFailure{"missing_sheet",
                     [](rztest::StagedBase& b) { fs::remove(b / "data_rzk/img/dialogs.png"); }, u"load img.",
                     "data_rzk/img/dialogs.png", u"error"},
        StartFailure{"missing_sheets_in_japanese",
                     [](rztest::StagedBase& b) {
                         fs::remove(b / "data_rzk/img/menus.png");
                         fs::remove(b / "data_rzk/img/dialogs.png");
                         rztest::write_file(b / "japanese.ico", "");
                     },
                     u"画像を読み込めません (load img.)", "data_rzk/img/dialogs.png", u"エラー"},
        StartFailure{"bad_colors",
                     [](rztest::StagedBase& b) {
                         rztest::write_file(b / "data_common/img/colors.png", "not a png at all");
                     },
                     u"color:default", nullptr, u"error"},
        StartFailure{"bad_colors_in_japanese",
                     [](rztest::StagedBase& b) {
                         rztest::write_file(b / "data_common/img/colors.png", "not a png at all");
                         rztest::write_file(b / "japanese.ico", "");
                     },
                     u"color:default", nullptr, u"エラー"}),
    [](const auto& info) { return std::string(info.param.name); });

// A temp folder that cannot be used (it holds the log, the settings and the hand-over) is named
// once with the system's reason; the composer still starts and opens its song, and keeps
// nothing: the place is left as it was and nothing else is written.
class ComposerUnusableTemp : public ::testing::TestWithParam<rztest::UnusableTempRow> {};

TEST_P(ComposerUnusableTemp, IsNamedOnceAndTheSongStillOpens) {
    ComposerRun c;
    const rztest::UnusableTempRow& row = GetParam();
    if (!row.spoil(c.base.temp()))
        GTEST_SKIP() << "this machine cannot make the place (another user's needs root)";
    if (row.japanese) rztest::write_file(c.base / "japanese.ico", "");
    const fs::path song = c.base / "song.rzkop";
    fs::copy_file(rztest::shipped_demo_song(), song);
    const auto before = rztest::tree_of(c.base.dir.path);
    c.presenter.answer = qoID_OK;
    std::u16string title;
    c.in_loop = [&] {
        title = ComposerRun::title();
        ComposerRun::close();
    };
    EXPECT_EQ(c.run({song.string()}), 0);
    EXPECT_TRUE(c.hook_ran);
    EXPECT_NE(title.find(u"[song.rzkop]"), std::u16string::npos) << rztest::narrow(title);
    ASSERT_EQ(c.presenter.shown.size(), 1u);
    EXPECT_EQ(c.presenter.shown[0].text, rztest::unusable_temp_box(c.base.temp(), row));
    EXPECT_EQ(c.presenter.shown[0].caption, rztest::start_box_caption(row.japanese));
    EXPECT_EQ(rztest::tree_of(c.base.dir.path), before);
}

INSTANTIATE_TEST_SUITE_P(Places, ComposerUnusableTemp, ::testing::ValuesIn(rztest::k_unusable_temp_rows),
                         [](const auto& info) { return std::string(info.param.name); });

// Without a temp folder there is nothing to hand a file over through: a second start runs on its
// own and opens its song in a window of its own, saying once which folder it cannot use, and the
// first keeps its song.
TEST(ComposerStart, WithoutATempFolderASecondStartRunsOnItsOwn) {
    ComposerRun c;
    rztest::write_file(c.base.temp(), "a file where the temp folder goes");
    const fs::path first = c.base / "first.rzkop", second = c.base / "second.rzkop";
    fs::copy_file(rztest::shipped_demo_song(), first);
    fs::copy_file(rztest::shipped_demo_song(), second);
    c.presenter.answer = qoID_OK;
    rztest::DrivenUser user(c.base);
    int code = -2;
    std::vector<std::string> boxes;
    std::u16string title;
    c.in_loop = [&] {
        rztest::ChildProcess other;
        user.act("answer");
        user.act("quit");
        if (other.start(RZ_KALIDOR_DRIVEN, {second.string()}, user.env()))
            code = other.wait_for_finished(60000) ? other.exit_code() : -1;
        boxes = user.boxes();
        title = ComposerRun::title();
        ComposerRun::close();
    };
    EXPECT_EQ(c.run({first.string()}), 0);
    EXPECT_EQ(code, 0) << "-1: the second still ran";
    EXPECT_EQ(boxes, (std::vector<std::string>{"shown error: Can't use the folder " + c.base.temp().string() +
                                                   ". | Not a directory | Settings will not be kept.",
                                               "closed"}));
    EXPECT_EQ(title, u"rezona Kalidor [first.rzkop]");
}

// A lock folder that cannot be trusted is no sign of another start: the composer runs on its
// own, says why in its log and leaves the folder as it found it.
class ComposerLockFolder : public ::testing::TestWithParam<rztest::LockFolderRow> {};

TEST_P(ComposerLockFolder, RunsAloneAndLogsWhy) {
    ComposerRun c;
    rztest::LockFolderScope scope;
    if (!GetParam().spoil(scope))
        GTEST_SKIP() << "this machine cannot make the place (another user's needs root)";
    const int mode = rztest::lock_folder_mode(scope);
    c.in_loop = [] { ComposerRun::close(); };
    EXPECT_EQ(c.run(), 0);
    EXPECT_TRUE(c.hook_ran) << "the composer took the place for another start's";
    EXPECT_TRUE(has_prefix(c.base.log_texts(), "single instance: runs alone: "));
    EXPECT_EQ(rztest::lock_folder_mode(scope), mode);
}

INSTANTIATE_TEST_SUITE_P(Places, ComposerLockFolder, ::testing::ValuesIn(rztest::k_lock_folder_rows),
                         [](const auto& info) { return std::string(info.param.name); });

// A close whose saves fail (a full or read-only temp folder; here folders stand where the files
// go) still closes, and the log says what was not kept.
TEST(ComposerStart, AQuitWhoseSavesFailLogsWhatWasNotKept) {
    ComposerRun c;
    fs::create_directories(c.base.temp() / "his-rzk" / "in the way");
    fs::create_directories(c.base.temp() / "player.status" / "in the way");
    c.in_loop = [] { ComposerRun::close(); };
    EXPECT_EQ(c.run(), 0);
    const auto texts = c.base.log_texts();
    for (const char* line : {"save failed at quit: his-rzk", "save failed at quit: player.status"})
        EXPECT_TRUE(std::find(texts.begin(), texts.end(), line) != texts.end()) << line;
    EXPECT_TRUE(ends_ok(texts));
}

TEST(ComposerStart, TheLanguageMarkerGivesTheJapaneseCaptionAndMenu) {
    ComposerRun c;
    rztest::write_file(c.base / "japanese.ico", "");
    std::u16string title, file, load, quit, history_popup;
    c.in_loop = [&] {
        title = ComposerRun::title();
        file = ComposerRun::menu_text(g_composer.menu, 0);
        rzpMenu* file_menu = rzp_menu_get_sub(g_composer.menu, 0);
        load = ComposerRun::menu_text(file_menu, 0);
        history_popup = ComposerRun::menu_text(file_menu, 1);
        quit = ComposerRun::menu_text(file_menu, rzp_menu_count(file_menu) - 1);
        ComposerRun::close();
    };
    EXPECT_EQ(c.run(), 0);
    EXPECT_EQ(title, u"レゾナ・カリドール [-]");
    EXPECT_EQ(file, u"ファイル");
    EXPECT_EQ(load, u"読み込み");
    EXPECT_EQ(history_popup, u"履歴");
    EXPECT_EQ(quit, u"終了");
    EXPECT_FALSE(has_prefix(c.base.log_texts(), "inv-menu-local:"));
}

TEST(ComposerStart, TheEnglishMenuIsWordedFromItsWordsFile) {
    ComposerRun c;
    std::vector<std::u16string> file_items;
    c.in_loop = [&] {
        rzpMenu* file_menu = rzp_menu_get_sub(g_composer.menu, 0);
        for (int i = 0; i < rzp_menu_count(file_menu); ++i)
            file_items.push_back(ComposerRun::menu_text(file_menu, i));
        ComposerRun::close();
    };
    EXPECT_EQ(c.run(), 0);
    const std::vector<std::u16string> expected{
        u"Load Project",     u"History", u"Save Project\tCtrl+S", u"Save Project as", u"Initialize Project",
        u"Output Tune File", u"Quit"};
    EXPECT_EQ(file_items, expected);
}

TEST(ComposerStart, CorruptDeviceSettingsStartWithTheDefaults) {
    ComposerRun c;
    fs::create_directories(c.base.temp() / "rezona-config");
    rztest::write_file(c.base.temp() / "rezona-config" / "strm_operate.conf", "garbage");
    int channels = 0, sps = 0;
    float seconds = 0;
    c.in_loop = [&] {
        g_composer.player->get_quality(&channels, &sps, &seconds);
        ComposerRun::close();
    };
    EXPECT_EQ(c.run(), 0);
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(sps, 44100);
    EXPECT_FLOAT_EQ(seconds, 0.1f);
}

// The stream thread starts the device voice: a device that will not start is the start-up's
// stream step failing, not a composer that runs silent.
TEST(ComposerStart, ADeviceThatWillNotStartShowsTheStreamingBoxAndEndsWithOne) {
    ComposerRun c;
    c.device.inject_fault(rzpNullAudioDevice::FAULT_START);
    c.presenter.answer = qoID_OK;
    EXPECT_EQ(c.run(), 1);
    EXPECT_FALSE(c.hook_ran);
    ASSERT_EQ(c.presenter.shown.size(), 1u);
    EXPECT_EQ(c.presenter.shown[0].text, u"Streaming Init");
    EXPECT_TRUE(ends_ok(c.base.log_texts()));
}

TEST(ComposerStart, AStreamThatStallsStillEndsWithZero) {
    ComposerRun c;
    c.in_loop = [&] {
        c.device.inject_fault(rzpNullAudioDevice::FAULT_STALL, 0);
        ComposerRun::close();
    };
    EXPECT_EQ(c.run(), 0);
    EXPECT_TRUE(ends_ok(c.base.log_texts()));
}

TEST(ComposerStart, CancellingTheSaveOfAModifiedSongKeepsTheWindowAndWritesNothing) {
    ComposerRun c;
    bool visible_after_cancel = false;
    bool history_after_cancel = true;
    c.in_loop = [&] {
        g_composer.title_mark->set();
        c.presenter.answers.push_back(qoID_CANCEL);
        ComposerRun::close();
        visible_after_cancel = rzpAppWindow_is_visible(g_composer.window);
        history_after_cancel = fs::exists(c.base.temp() / "his-rzk");
        c.presenter.answers.push_back(qoID_NO);
        ComposerRun::close();
    };
    EXPECT_EQ(c.run(), 0);
    EXPECT_TRUE(visible_after_cancel);
    EXPECT_FALSE(history_after_cancel);
    ASSERT_EQ(c.presenter.shown.size(), 2u);
    EXPECT_EQ(c.presenter.shown[0].text, u"overwrite?");
    EXPECT_EQ(c.presenter.shown[0].caption, u"rezona Kalidor");
    EXPECT_TRUE(fs::exists(c.base.temp() / "his-rzk"));
}

// The sound device stalls while the composer runs (a sound server restarting, a sink suspended,
// a device switched): the sound comes back by itself and the title and the log say so; a
// device that stays gone leaves the composer silent, saying so, until Setting > Config > OK.
TEST(ComposerStart, ASoundDeviceThatStallsComesBackByItselfAndTheUserIsTold) {
    rztest::expect_stalls_told<ComposerRun>([] { return g_composer.player; },
                                            [] { rzp_menu_choose(g_composer.menu, 40036); },
                                            [] { ComposerRun::close(); });
}

} // namespace
