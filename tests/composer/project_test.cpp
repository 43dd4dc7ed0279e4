// The project commands in a running composer: loads that fail in their two ways, the history
// entry of a file that has gone, saves that fail at every step without losing the old file,
// and what a save then a load then a save writes.
#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>

#include "built_paths.h"
#include "composer/current.h"
#include "composer/edit.h"
#include "composer/history.h"
#include "composer/project.h"
#include "composer/ui/player_panel.h"
#include "composer/ui/selection.h"
#include "composer/undo.h"
#include "composer_run.h"
#include "eventually.h"
#include "engine/evelist.h"
#include "engine/master.h"
#include "engine/service.h"
#include "engine/woice.h"
#include "framework/base/desc.h"
#include "framework/base/path.h"
#include "framework/base/tool_io.h"
#include "framework/media/image.h"
#include "framework/platform/os/files.h"
#include "framework/platform/qt/drops.h"
#include "framework/sound/player.h"
#include "project_builder.h"
#include "scoped_env.h"
#include "song_fixture.h"

#include "framework/platform/qt/cursor.h"
#include "framework/ui/path_dialog.h"
#include "framework/ui/window_helpers.h"

namespace {

namespace fs = std::filesystem;
using rztest::ComposerRun;

fs::path source_demo() {
    return fs::path(RZ_SOURCE_DIR) / "resources" / "demo" / "demo.rzkop";
}

// The demo song copied into the test's folder: a save of the loaded song goes there, never
// into the source tree.
fs::path g_demo;
fs::path demo_song() {
    return g_demo;
}

std::u16string wide(const fs::path& p) {
    return p.u16string();
}

// Runs the body inside a started composer and closes it (answering No to a save).
template <typename Body> void in_composer(ComposerRun& c, Body body) {
    g_demo = c.base / "demo.rzkop";
    if (!fs::exists(g_demo)) fs::copy_file(source_demo(), g_demo);
    c.in_loop = [&] {
        body();
        c.presenter.answer = qoID_NO;
        ComposerRun::close();
    };
    ASSERT_EQ(c.run(), 0);
    ASSERT_TRUE(c.hook_ran);
}

// Files the composer cannot take, each handed to a composer holding a changed song (the demo
// with one edit made: an undo entry and the title mark) in every way a file reaches it. Nothing
// of the song changes: its events, units and voices, its title and mark, the file it saves to,
// its undo history; the user is told, once, and a history entry of the file goes.
struct BadFile {
    const char* name;
    std::function<std::string(const fs::path& folder)> bytes;
    int64_t budget;   // the song's memory budget meanwhile; 0: as it is
    bool reads_whole; // read whole, refused only once prepared
};

std::string png_bytes(const fs::path& folder) {
    qoImage image;
    EXPECT_TRUE(image.create(8, 4));
    image.fill_rect({0, 0, 8, 4}, 0xFF336699u);
    const fs::path png = folder / "made.png";
    qoDesc desc;
    EXPECT_TRUE(desc.open_file_w(png.u16string().c_str()));
    EXPECT_TRUE(image.write_png(&desc));
    EXPECT_TRUE(desc.close());
    return rztest::read_file(png);
}

// A song whose one voice is a PCM sound of 4000 bytes: over a budget of 1000 as it is read.
std::string pcm_song(const fs::path&) {
    rztest::ProjectBuilder b = rztest::ProjectBuilder::project(5).master_v5(480, 4, 120.0f);
    b.mate_pcm(0x6000, 0, 1, 16, 44100, 1.0f, std::vector<uint8_t>(4000, 0));
    b.num_unit(1);
    b.event_v5({{0, 0, rznaEVENTKIND_VOICE_NO, 0}, {0, 0, rznaEVENTKIND_ON, 480}});
    const std::vector<uint8_t>& bytes = b.end().bytes();
    return std::string(bytes.begin(), bytes.end());
}

// A song whose one voice is drawn with a one-second envelope: read whole within a budget of what
// its reading holds, its cycle and a few bytes more, and over it once its envelope is prepared.
std::string drawn_song(const fs::path&) {
    rztest::VoiceFileVoice voice;
    voice.wave = {{0, 0}, {64, 64}, {128, 0}, {192, -64}};
    voice.data_flags = 0x03;
    voice.envelope_head = {{1000, 128}};
    rztest::ProjectBuilder b = rztest::ProjectBuilder::project(5).master_v5(480, 4, 120.0f);
    b.mate_rzv(rztest::voice_file({voice}));
    b.num_unit(1);
    b.event_v5({{0, 0, rznaEVENTKIND_VOICE_NO, 0}, {0, 0, rznaEVENTKIND_ON, 480}});
    const std::vector<uint8_t>& bytes = b.end().bytes();
    return std::string(bytes.begin(), bytes.end());
}

const BadFile k_bad_files[] = {
    {"empty", [](const fs::path&) { return std::string(); }, 0, false},
    {"text", [](const fs::path&) { return std::string("these bytes are no project\n"); }, 0, false},
    {"png", png_bytes, 0, false},
    {"truncated",
     [](const fs::path&) {
         const std::string bytes = rztest::read_file(source_demo());
         return bytes.substr(0, bytes.size() / 2);
     },
     0, false},
    {"over the budget as read", pcm_song, 1000, false},
    {"over the budget once prepared", drawn_song,
     rznaWoice::k_voice_read_bytes + rznaWoice::k_wave_prepared_bytes + 6 * 8 + 64, true},
};

enum class Way { open_dialog, history, drop, hand_over };
const struct {
    Way way;
    const char* name;
} k_ways[] = {
    {Way::open_dialog, "File > Open"},
    {Way::history, "a history entry"},
    {Way::drop, "a drop"},
    {Way::hand_over, "a second start's hand-over"},
};

struct SongState {
    std::vector<rztest::Ev> events;
    int units = 0, woices = 0;
    std::u16string title;
    bool mark = false;
    int undo_records = 0;
    std::u16string save_path;
    int current_unit = 0;
    int32_t selection_start = 0, selection_end = 0;
};

SongState song_state() {
    SongState s;
    s.events = rztest::events_of(g_composer.service->evelist);
    s.units = g_composer.service->unit_num();
    s.woices = g_composer.service->woice_num();
    s.title = ComposerRun::title();
    s.mark = g_composer.title_mark->is_set();
    s.undo_records = Undo_NewestCount(true);
    char16_t path[qoPath_buffer] = {};
    if (g_composer.dialogs[DLG_PROJECT_SAVE]->get_path(path, qoPath_buffer)) s.save_path = path;
    s.current_unit = Unit_GetCurrent();
    if_Selection_Get(&s.selection_start, &s.selection_end);
    return s;
}

TEST(ProjectLoad, AFileThatCannotBeOpenedChangesNothingOfAChangedSong) {
    ComposerRun c;
    in_composer(c, [&] {
        ASSERT_TRUE(LoadProject(g_composer.window, wide(demo_song()).c_str(), nullptr, nullptr));
        Unit_Select(0, true);
        ASSERT_GT(Edit_Clear(0, 4 * 480), 0) << "the edit of the changed song";
        ASSERT_GT(g_composer.service->unit_num(), 1);
        Unit_Select(1, true);
        if_Selection_Set(480, 1440);
        const SongState before = song_state();
        ASSERT_TRUE(before.mark);
        ASSERT_EQ(before.title, u"rezona Kalidor [demo.rzkop]*");
        ASSERT_GT(before.undo_records, 0);
        const int64_t budget = g_composer.service->get_prepare_budget();
        for (const BadFile& file : k_bad_files) {
            const fs::path path = c.base / (std::string(file.name) + ".rzkop");
            rztest::write_file(path, file.bytes(c.base.dir.path));
            if (file.reads_whole) {
                rznaService alone(io_read, io_write, io_seek, io_pos);
                ASSERT_EQ(alone.init_for_edit(1000), 0);
                ASSERT_TRUE(alone.set_quality(2, 44100));
                alone.set_prepare_budget(file.budget);
                FILE* f = std::fopen(path.c_str(), "rb");
                ASSERT_NE(f, nullptr);
                EXPECT_EQ(alone.read_project(f), 0) << "the file reads whole";
                std::fclose(f);
                EXPECT_NE(alone.tones_ready(), 0) << "and does not fit once prepared";
            }
            for (const auto& way : k_ways) {
                SCOPED_TRACE(std::string(file.name) + " by " + way.name);
                if (file.budget) g_composer.service->set_prepare_budget(file.budget);
                c.presenter.shown.clear();
                c.presenter.answers = {qoID_NO, qoID_OK}; // keep the changes unsaved; the error
                g_composer.history->clear();
                g_composer.history->add(wide(path).c_str());
                switch (way.way) {
                case Way::open_dialog:
                    c.presenter.file_answers.push_back(wide(path));
                    EXPECT_TRUE(Main_OnCommand(g_composer.window, 40016));
                    break;
                case Way::history:
                    EXPECT_FALSE(Project_LoadHistory(g_composer.window, 40047));
                    EXPECT_EQ(g_composer.history->count(), 0) << "the entry goes";
                    break;
                case Way::drop: {
                    const std::u16string w = wide(path);
                    const char16_t* paths[] = {w.c_str()};
                    EXPECT_TRUE(rzp_drop_simulate(g_composer.window, paths, 1));
                    break;
                }
                case Way::hand_over:
                    EXPECT_FALSE(LoadProject(g_composer.window, wide(path).c_str(), nullptr, nullptr));
                    break;
                }
                g_composer.service->set_prepare_budget(budget);
                ASSERT_EQ(c.presenter.shown.size(), 2u) << "the save question, then the error";
                EXPECT_EQ(c.presenter.shown[1].text.rfind(u"Can't open " + wide(path) + u".\r\n", 0), 0u)
                    << rztest::narrow(c.presenter.shown[1].text);
                const SongState after = song_state();
                EXPECT_EQ(after.events, before.events);
                EXPECT_EQ(after.units, before.units);
                EXPECT_EQ(after.woices, before.woices);
                EXPECT_EQ(after.title, before.title);
                EXPECT_EQ(after.mark, before.mark);
                EXPECT_EQ(after.undo_records, before.undo_records);
                EXPECT_EQ(after.save_path, before.save_path);
                EXPECT_EQ(after.current_unit, before.current_unit);
                EXPECT_EQ(after.selection_start, before.selection_start);
                EXPECT_EQ(after.selection_end, before.selection_end);
                EXPECT_EQ(std::u16string(g_composer.dialogs[DLG_PROJECT_LOAD]->name()), u"")
                    << "the refused file is not reopened";
                EXPECT_FALSE(rzp_cursor_is_wait());
            }
        }
        // The history of the song is whole: its edit is undone.
        ASSERT_TRUE(Cmd_Undo());
        EXPECT_NE(rztest::events_of(g_composer.service->evelist), before.events);
        EXPECT_TRUE(Cmd_Redo());
        EXPECT_EQ(rztest::events_of(g_composer.service->evelist), before.events);
    });
}

// A start on such a file begins as a start without one: the empty song, its views as after a
// load, no file in the title, and the user told.
TEST(ProjectLoad, AStartOnAFileThatCannotBeOpenedBeginsWithTheEmptySong) {
    ComposerRun c;
    c.presenter.answer = qoID_OK;
    const fs::path picture = c.base / "picture.png";
    rztest::write_file(picture, png_bytes(c.base.dir.path));
    c.in_loop = [&] {
        EXPECT_EQ(g_composer.service->unit_num(), 0);
        EXPECT_EQ(ComposerRun::title(), u"rezona Kalidor [-]");
        EXPECT_FALSE(g_composer.title_mark->is_set());
        EXPECT_TRUE(if_Player_IsUnitMute()) << "the views were reset";
        ASSERT_EQ(c.presenter.shown.size(), 1u);
        EXPECT_EQ(c.presenter.shown[0].text.rfind(u"Can't open " + wide(picture) + u".\r\nfmt unknown", 0),
                  0u)
            << rztest::narrow(c.presenter.shown[0].text);
        ComposerRun::close();
    };
    ASSERT_EQ(c.run({picture.string()}), 0);
    ASSERT_TRUE(c.hook_ran);
}

TEST(ProjectLoad, AMissingFileKeepsTheSongAndSaysWhy) {
    ComposerRun c;
    c.presenter.answer = qoID_OK;
    in_composer(c, [&] {
        ASSERT_TRUE(LoadProject(g_composer.window, wide(demo_song()).c_str(), nullptr, nullptr));
        const int units = g_composer.service->unit_num();
        c.presenter.shown.clear();
        const fs::path gone = c.base / "gone.rzkop";
        EXPECT_FALSE(LoadProject(g_composer.window, wide(gone).c_str(), nullptr, nullptr));
        EXPECT_EQ(g_composer.service->unit_num(), units);
        ASSERT_EQ(c.presenter.shown.size(), 1u);
        EXPECT_EQ(c.presenter.shown[0].text, u"Can't open " + wide(gone) + u".\r\nNo such file or directory");
        EXPECT_EQ(c.presenter.shown[0].caption, u"error");
        EXPECT_EQ(ComposerRun::title(), u"rezona Kalidor [demo.rzkop]");
        EXPECT_FALSE(rzp_cursor_is_wait());
    });
}

TEST(ProjectLoad, CancellingTheSaveKeepsEverythingAndTheCursor) {
    ComposerRun c;
    in_composer(c, [&] {
        ASSERT_TRUE(LoadProject(g_composer.window, wide(demo_song()).c_str(), nullptr, nullptr));
        g_composer.title_mark->set();
        c.presenter.answers.push_back(qoID_CANCEL);
        bool cancelled = false, declined = false;
        const fs::path other = c.base / "other.rzkop";
        fs::copy_file(source_demo(), other);
        EXPECT_FALSE(LoadProject(g_composer.window, wide(other).c_str(), &cancelled, &declined));
        EXPECT_TRUE(cancelled);
        EXPECT_TRUE(declined);
        EXPECT_TRUE(g_composer.title_mark->is_set());
        EXPECT_EQ(ComposerRun::title(), u"rezona Kalidor [demo.rzkop]*");
        EXPECT_FALSE(rzp_cursor_is_wait());
    });
}

TEST(ProjectHistory, AGoneEntryIsRemovedByItsPathAfterAYesSave) {
    ComposerRun c;
    const fs::path saved = c.base / "saved.rzkop";
    const fs::path gone = c.base / "gone.rzkop";
    in_composer(c, [&] {
        ASSERT_TRUE(LoadProject(g_composer.window, wide(demo_song()).c_str(), nullptr, nullptr));
        qoPathDialog* save = g_composer.dialogs[DLG_PROJECT_SAVE];
        ASSERT_TRUE(save->set_path(wide(saved).c_str()));
        qohis* his = g_composer.history;
        his->clear();
        his->add(wide(saved).c_str());
        his->add(wide(gone).c_str());
        g_composer.title_mark->set();
        c.presenter.answers.push_back(qoID_YES); // save first
        c.presenter.answers.push_back(qoID_OK);  // the box of the failed load
        EXPECT_FALSE(Project_LoadHistory(g_composer.window, 40047));
        ASSERT_EQ(his->count(), 1);
        EXPECT_EQ(std::u16string(his->entry(0)), wide(saved));
        EXPECT_TRUE(fs::exists(saved));
        ASSERT_EQ(c.presenter.shown.size(), 2u);
        EXPECT_EQ(c.presenter.shown[1].text, u"Can't open " + wide(gone) + u".\r\nNo such file or directory");
    });
}

// Saves that fail: the old file keeps its bytes, no temporary file is left, the title, the
// mark and the history stay.
struct ProjectSaveFault {
    const char* name;
    std::function<fs::path(rztest::StagedBase&)> target; // where the save goes
    std::function<void()> arm;
    bool by_dialog = false; // chosen in the save dialog rather than remembered
    // The box's last line, which says why; %f the target's folder.
    std::u16string why = u"The file can't be written (Input/output error): nothing was saved.";
};

class ProjectSaveFailure : public ::testing::TestWithParam<ProjectSaveFault> {};

TEST_P(ProjectSaveFailure, KeepsTheOldFileAndTheMark) {
    ComposerRun c;
    const fs::path target = GetParam().target(c.base);
    const bool had_old = fs::exists(target);
    const std::string old_bytes = had_old ? rztest::read_file(target) : std::string();
    in_composer(c, [&] {
        ASSERT_TRUE(LoadProject(g_composer.window, wide(demo_song()).c_str(), nullptr, nullptr));
        g_composer.history->clear();
        g_composer.title_mark->set();
        const std::u16string title = ComposerRun::title();
        // Saved to the remembered path: no dialog (which writes its own memory file) runs
        // between the fault and the project's save.
        if (GetParam().by_dialog)
            c.presenter.file_answers.push_back(wide(target));
        else
            ASSERT_TRUE(g_composer.dialogs[DLG_PROJECT_SAVE]->set_path(wide(target).c_str()));
        c.presenter.answers.push_back(qoID_OK);
        GetParam().arm();
        EXPECT_FALSE(Project_Save(g_composer.window, GetParam().by_dialog));
        rzp_fault_clear();
        g_composer.service->master->set_beat(4, 120.0f, 480);
        ASSERT_EQ(c.presenter.shown.size(), 1u);
        std::u16string why = GetParam().why;
        if (const size_t at = why.find(u"%f"); at != std::u16string::npos)
            why.replace(at, 2, wide(target.parent_path()));
        EXPECT_EQ(c.presenter.shown[0].text, u"open file\n" + wide(target) + u"\n" + why);
        EXPECT_TRUE(g_composer.title_mark->is_set());
        EXPECT_EQ(ComposerRun::title(), title);
        EXPECT_EQ(g_composer.history->count(), 0);
    });
    if (had_old) {
        EXPECT_EQ(rztest::read_file(target), old_bytes);
        EXPECT_EQ(rztest::names_in(target.parent_path()), std::vector<std::string>{"old.rzkop"});
    }
}

fs::path old_song(rztest::StagedBase& b) {
    fs::create_directories(b / "songs");
    rztest::write_file(b / "songs" / "old.rzkop", "the old project's bytes");
    return b / "songs" / "old.rzkop";
}

INSTANTIATE_TEST_SUITE_P(
    Steps, ProjectSaveFailure,
    ::testing::Values(ProjectSaveFault{"flush", old_song, [] { rzp_fault_arm(rzpFault::flush); }},
                      ProjectSaveFault{"sync", old_song, [] { rzp_fault_arm(rzpFault::sync); }},
                      ProjectSaveFault{"close", old_song, [] { rzp_fault_arm(rzpFault::close); }},
                      ProjectSaveFault{"rename", old_song, [] { rzp_fault_arm(rzpFault::rename); }},
                      ProjectSaveFault{
                          "folder_is_a_file",
                          [](rztest::StagedBase& b) {
                              rztest::write_file(b / "plain", "a file, not a folder");
                              return b / "plain" / "song.rzkop";
                          },
                          [] {}, true,
                          u"The folder %f can't be written (Not a directory): nothing was saved."},
                      ProjectSaveFault{"engine_refuses", old_song,
                                       [] { g_composer.service->master->set_beat(300, 120.0f, 480); }, false,
                                       u"Nothing was saved."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProjectSave, SaveLoadSaveWritesTheSameBytesAndNamesTheFile) {
    ComposerRun c;
    const fs::path first = c.base / "first.rzkop";
    const fs::path second = c.base / "second.rzkop";
    in_composer(c, [&] {
        ASSERT_TRUE(LoadProject(g_composer.window, wide(demo_song()).c_str(), nullptr, nullptr));
        g_composer.title_mark->set();
        c.presenter.file_answers.push_back(wide(first));
        ASSERT_TRUE(Project_Save(g_composer.window, true));
        EXPECT_FALSE(g_composer.title_mark->is_set());
        EXPECT_EQ(ComposerRun::title(), u"rezona Kalidor [first.rzkop]");
        ASSERT_TRUE(LoadProject(g_composer.window, wide(first).c_str(), nullptr, nullptr));
        c.presenter.file_answers.push_back(wide(second));
        ASSERT_TRUE(Project_Save(g_composer.window, true));
        // Saved again without asking: the same path, no dialog.
        const size_t dialogs = c.presenter.files.size();
        ASSERT_TRUE(Project_Save(g_composer.window, false));
        EXPECT_EQ(c.presenter.files.size(), dialogs);
        EXPECT_EQ(std::u16string(g_composer.history->entry(0)), wide(second));
    });
    EXPECT_EQ(rztest::read_file(first), rztest::read_file(second));
}

// Targets a Save As cannot write: a file where the folder should be, a link to a FIFO, a
// folder that is not there.
struct UnwritableTarget {
    const char* name;
    std::function<fs::path(const fs::path& folder)> make;
    std::vector<std::string> left; // the folder's names afterwards
};

const UnwritableTarget k_unwritable_targets[] = {
    {"folder_is_a_file",
     [](const fs::path& folder) {
         rztest::write_file(folder / "plain", "a file, not a folder");
         return folder / "plain" / "as.rzkop";
     },
     {"plain"}},
    {"link_to_a_fifo",
     [](const fs::path& folder) {
         EXPECT_EQ(mkfifo((folder / "fifo").c_str(), 0600), 0);
         fs::create_symlink(folder / "fifo", folder / "fifo.rzkop");
         return folder / "fifo.rzkop";
     },
     {"fifo", "fifo.rzkop"}},
    {"missing_folder", [](const fs::path& folder) { return folder / "gone" / "as.rzkop"; }, {}},
};

class ProjectSaveAsFailure : public ::testing::TestWithParam<UnwritableTarget> {};

// A Save As that fails leaves the song's own file the target: Ctrl+S, File > Save Project and
// the save question's Yes write song1 without a dialog, the title names it, and so after a
// second failure; a Save As that succeeds then moves every later save to its file.
TEST_P(ProjectSaveAsFailure, LaterSavesWriteTheSongsOwnFileUntilASaveAsSucceeds) {
    ComposerRun c;
    // A dialog memory whose folder has gone falls back to the home folder: this one.
    fs::create_directories(c.base / "home");
    const rztest::ScopedEnv home("HOME", (c.base / "home").c_str());
    const fs::path song1 = c.base / "song1.rzkop";
    const fs::path fresh = c.base / "fresh.rzkop";
    fs::create_directories(c.base / "elsewhere");
    const fs::path failed = GetParam().make(c.base / "elsewhere");
    in_composer(c, [&] {
        fs::copy_file(source_demo(), song1);
        ASSERT_TRUE(LoadProject(g_composer.window, wide(song1).c_str(), nullptr, nullptr));
        // Each later save, after a failed Save As: the way it is asked for.
        const std::function<bool()> later_saves[] = {
            [] { return Project_Save(g_composer.window, false); }, // Ctrl+S
            [] {
                rzp_menu_choose(g_composer.menu, 40017); // File > Save Project
                return true;
            },
            [&] {
                c.presenter.answers.push_back(qoID_YES);
                return Project_AskSave(g_composer.window, nullptr);
            },
        };
        for (int round = 0; round < 2; ++round) {
            for (const auto& save : later_saves) {
                SCOPED_TRACE(round);
                g_composer.title_mark->set();
                c.presenter.file_answers.push_back(wide(failed));
                c.presenter.answers.push_back(qoID_OK); // the failed save's box
                const size_t boxes = c.presenter.shown.size();
                EXPECT_FALSE(Project_Save(g_composer.window, true));
                EXPECT_EQ(c.presenter.shown.size(), boxes + 1);
                EXPECT_EQ(ComposerRun::title(), u"rezona Kalidor [song1.rzkop]*");
                char16_t remembered[qoPath_buffer] = {};
                ASSERT_TRUE(g_composer.dialogs[DLG_PROJECT_SAVE]->get_path(remembered, qoPath_buffer));
                EXPECT_EQ(std::u16string(remembered), wide(song1));

                rztest::write_file(song1, "stale");
                const size_t dialogs = c.presenter.files.size();
                EXPECT_TRUE(save());
                EXPECT_EQ(c.presenter.files.size(), dialogs) << "no dialog";
                EXPECT_EQ(c.presenter.shown.size(), boxes + 1 + (&save == &later_saves[2] ? 1 : 0));
                EXPECT_NE(rztest::read_file(song1), "stale");
                EXPECT_FALSE(g_composer.title_mark->is_set());
                EXPECT_EQ(ComposerRun::title(), u"rezona Kalidor [song1.rzkop]");
            }
        }

        // A Save As that succeeds: the song's file is now fresh, and Ctrl+S writes it.
        g_composer.title_mark->set();
        c.presenter.file_answers.push_back(wide(fresh));
        ASSERT_TRUE(Project_Save(g_composer.window, true));
        EXPECT_EQ(ComposerRun::title(), u"rezona Kalidor [fresh.rzkop]");
        rztest::write_file(song1, "left");
        rztest::write_file(fresh, "stale");
        g_composer.title_mark->set();
        ASSERT_TRUE(Project_Save(g_composer.window, false));
        EXPECT_EQ(rztest::read_file(song1), "left");
        EXPECT_NE(rztest::read_file(fresh), "stale");
        EXPECT_EQ(ComposerRun::title(), u"rezona Kalidor [fresh.rzkop]");
        EXPECT_EQ(std::u16string(g_composer.history->entry(0)), wide(fresh));
    });
    EXPECT_EQ(rztest::names_in(c.base / "elsewhere"), GetParam().left) << "nothing written, nothing left";
    if (fs::is_symlink(failed)) {
        EXPECT_TRUE(fs::is_fifo(failed));
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, ProjectSaveAsFailure, ::testing::ValuesIn(k_unwritable_targets),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ProjectTune, TheSuggestedFileFollowsTheProjectAndAFailureStillAnswersTrue) {
    ComposerRun c;
    const fs::path song = c.base / "song.rzkop";
    in_composer(c, [&] {
        fs::copy_file(source_demo(), song);
        ASSERT_TRUE(LoadProject(g_composer.window, wide(song).c_str(), nullptr, nullptr));
        c.presenter.file_answers.push_back(wide(c.base / "song.rztune"));
        EXPECT_TRUE(Project_OutputTune(g_composer.window));
        ASSERT_EQ(c.presenter.files.size(), 1u);
        EXPECT_EQ(c.presenter.files[0].path_in, wide(c.base / "song.rztune"));
        EXPECT_TRUE(fs::exists(c.base / "song.rztune"));
        EXPECT_EQ(g_composer.history->count(), 1);
        g_composer.title_mark->set();
        c.presenter.file_answers.push_back(wide(c.base / "nowhere" / "x" / "song.rztune"));
        c.presenter.answers.push_back(qoID_OK);
        EXPECT_TRUE(Project_OutputTune(g_composer.window));
        ASSERT_EQ(c.presenter.shown.size(), 1u);
        EXPECT_EQ(c.presenter.shown[0].text,
                  u"VOID\n" + wide(c.base / "nowhere" / "x" / "song.rztune") + u"\nThe folder " +
                      wide(c.base / "nowhere" / "x") +
                      u" can't be written (No such file or directory): nothing was saved.");
        EXPECT_TRUE(g_composer.title_mark->is_set());
    });
}

TEST(ProjectInitialize, ClearsTheSongAfterTheQuestion) {
    ComposerRun c;
    in_composer(c, [&] {
        ASSERT_TRUE(LoadProject(g_composer.window, wide(demo_song()).c_str(), nullptr, nullptr));
        ASSERT_GT(g_composer.service->unit_num(), 0);
        // The yes/no dialog answers Ok.
        c.presenter.driver = [](void*, const char*, qoDialogProc, intptr_t, const auto&) -> intptr_t {
            return 1;
        };
        c.presenter.dialog_acts.push_back({"DLG_YESNO", [](rzpWindow*) {}});
        EXPECT_TRUE(Project_Initialize(g_composer.window));
        EXPECT_EQ(g_composer.service->unit_num(), 0);
        EXPECT_EQ(ComposerRun::title(), u"rezona Kalidor [-]");
        EXPECT_EQ(std::u16string(g_composer.dialogs[DLG_PROJECT_SAVE]->name()), u"");
    });
}

} // namespace

namespace {

// A preview voice sounding one of the song's voices while the song is loaded again and then
// cleared: the stream must have let go of the voice before it is freed (the sanitizers watch).
TEST(ProjectPreview, APreviewHeldThroughLoadAndInitialiseIsLetGoFirst) {
    rztest::ComposerRun c;
    in_composer(c, [&] {
        ASSERT_TRUE(LoadProject(g_composer.window, wide(demo_song()).c_str(), nullptr, nullptr));
        auto hold = [] {
            VoiceOrder order{};
            order.type = VoiceOrder::TYPE_NEW;
            order.woice = g_composer.service->woice_get(0);
            order.loop = 1;
            order.frequency = 1.0f;
            order.pan = -1;
            order.velocities[0] = order.velocities[1] = -1;
            order.pan_time = -1;
            return g_composer.player->order_new(&order);
        };
        // The stream thread has started the held note when the load comes: a voice reads the
        // woice, which the thread must let go, not an order the load can drop by itself.
        const auto sounding = [] { return g_composer.player->copy_queued_orders(nullptr, 0) == 0; };
        ASSERT_NE(hold(), 0);
        ASSERT_TRUE(rztest::eventually(sounding));
        ASSERT_TRUE(LoadProject(g_composer.window, wide(demo_song()).c_str(), nullptr, nullptr));
        ASSERT_NE(hold(), 0);
        ASSERT_TRUE(rztest::eventually(sounding));
        c.presenter.driver = [](void*, const char*, qoDialogProc, intptr_t, const auto&) -> intptr_t {
            return 1;
        };
        c.presenter.dialog_acts.push_back({"DLG_YESNO", [](rzpWindow*) {}});
        EXPECT_TRUE(Project_Initialize(g_composer.window));
        // The stream thread fills on after the voices went: a read of a freed one would show.
        const uint64_t ended = c.device.get_counters().buffers_ended;
        EXPECT_TRUE(c.device.wait_buffers_ended(ended + 2, 5000));
        EXPECT_EQ(g_composer.service->woice_num(), 0);
    });
}

} // namespace
