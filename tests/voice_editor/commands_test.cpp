// The main window's commands: Initialize, Load through the maker's selection dialog, Save and
// Save As, the unit copies, drops, the menu ids without an action, and loads that fail.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "engine/woice.h"
#include "framework/platform/os/files.h"
#include "framework/platform/qt/app_window.h"
#include "framework/platform/qt/drops.h"
#include "framework/platform/qt/kit_files.h"
#include "framework/ui/device_config.h"
#include "framework/ui/path_dialog.h"
#include "framework/ui/win_messages.h"
#include "framework/ui/window_helpers.h"
#include "project_builder.h"
#include "scoped_env.h"
#include "scripted_dialogs.h"
#include "voice_editor/document/woice_edit.h"
#include "voice_editor/ui/mouse_state.h"
#include "voice_fixtures.h"
#include "voice_run.h"

namespace {

namespace fs = std::filesystem;
using rztest::VoiceRun;

// Gives an empty string when the voice dialog reports no remembered path, and otherwise the path
// read into a 300-unit buffer.
std::u16string remembered_voice() {
    char16_t path[300] = {};
    if (!g_voice.voice_dialog->get_path(path, 300)) return u"";
    return path;
}

void drop_paths(const std::vector<std::u16string>& paths) {
    // The pointers come from the strings in paths, so they stay valid through the simulated drop
    // below.
    std::vector<const char16_t*> raw;
    for (const auto& p : paths)
        raw.push_back(p.c_str());
    rzp_drop_simulate(g_voice.window, raw.data(), static_cast<int>(raw.size()));
}

// A voice file unlike the default document.
std::vector<uint8_t> bright_voice() {
    // Starts from the default unit A and changes its wave, volume and pan. The tests later read
    // volume 50 and pan 30 back to tell a load from the default document.
    rztest::VoiceFileVoice v = rztest::default_unit_a_in_file();
    v.wave = {{0, 0}, {32, 100}, {255, -100}};
    v.volume = 50;
    v.pan = 30;
    return rztest::voice_file({v});
}

std::u16string title_of(rzpWindow* window) {
    char16_t text[100] = {};
    // Reads at most 100 units of the window's text.
    rzp_window_get_text(window, text, 100);
    return text;
}

// The yes/no dialog built for real: its message read, then Ok (1) or Cancel (2) pressed.
void answer_yes_no(VoiceRun& v, int button, std::u16string* message) {
    // Dialogs now run through the script, so the queued act below drives the real yes/no dialog.
    v.presenter.driver = rztest::run_dialog_script;
    // The message is read from item 1000 while the dialog is still open, before the click closes
    // it.
    v.presenter.dialog_acts.push_back({"DLG_YESNO", [button, message](rzpWindow* d) {
                                           char16_t text[100] = {};
                                           rzp_window_get_text(rzp_dlg_item(d, 1000), text, 100);
                                           *message = text;
                                           rzp_dlg_user_click(d, button);
                                       }});
}

TEST(VoiceCommands, InitializeAsksAndOnOkGivesTheDefaultVoiceAndForgetsTheNames) {
    // Initialize is tried twice: once cancelled, then once accepted through the menu.
    VoiceRun v;
    const fs::path file = v.base / "bright.rzvoice";
    rztest::write_bytes(file, bright_voice());
    std::u16string asked_cancel, asked_ok, title_cancel, title_ok, name_after;
    int volume_cancel = 0, volume_ok = 0, unit_after = -1;
    bool marked_after = true;
    v.in_loop = [&] {
        ASSERT_TRUE(Voice_LoadPath(g_voice.window, file.u16string().c_str()));
        // Unit 1 is selected so the accepted Initialize can be seen going back to unit 0.
        g_voice.document->select_unit(1);
        // Marking the document as changed makes each Initialize ask the save question before its
        // own.
        g_voice.title_mark->set();
        // The changed voice is asked about first, and dropped.
        v.presenter.answers.push_back(qoID_NO);
        // Cancel (2) on the Initialize question makes it answer false. The loaded voice, its
        // volume of 50 and the star in the title all stay.
        answer_yes_no(v, 2, &asked_cancel);
        EXPECT_FALSE(Voice_Initialize(g_voice.window));
        title_cancel = VoiceRun::title();
        volume_cancel = g_voice.document->unit(0)->volume;
        v.presenter.answers.push_back(qoID_NO);
        answer_yes_no(v, 1, &asked_ok);
        // Menu id 40013 reaches the same Initialize. This time Ok gives the default voice, with
        // volume 64 on unit 0.
        rzp_menu_choose(g_voice.menu, 40013);
        title_ok = VoiceRun::title();
        volume_ok = g_voice.document->unit(0)->volume;
        unit_after = g_voice.document->unit_index();
        marked_after = g_voice.title_mark->is_set();
        name_after = g_voice.voice_dialog->name();
        VoiceRun::quit();
    };
    EXPECT_EQ(v.run(), 0);
    EXPECT_EQ(asked_cancel, u"Initialize");
    EXPECT_EQ(title_cancel, u"rezona Voice [bright.rzvoice]*");
    EXPECT_EQ(volume_cancel, 50);
    EXPECT_EQ(asked_ok, u"Initialize");
    EXPECT_EQ(title_ok, u"rezona Voice [-]");
    EXPECT_EQ(volume_ok, 64);
    EXPECT_EQ(unit_after, 0);
    EXPECT_FALSE(marked_after);
    EXPECT_EQ(name_after, u"");
    // Each attempt asked the save question once, and each time it was answered No.
    ASSERT_EQ(v.presenter.shown.size(), 2u);
    for (const auto& s : v.presenter.shown)
        EXPECT_EQ(s.text, u"Save changes to bright.rzvoice?");
}

// What the voice editor asks and the titles of its windows, in each language: Japanese where
// the program has Japanese words, English where it has none.
TEST(VoiceCommands, TheJapaneseInterfaceAsksAndTitlesInJapanese) {
    struct Case {
        bool japanese;
        std::u16string asked, question_title, copy_text, copy_caption, about_title, main_title;
    };
    // Each case gives, in order, the Initialize question, the question dialog's title, the copy
    // box's text and caption, the About title and the main window title.
    const Case cases[] = {
        {true, u"初期化します", u"レゾナ・ボイス", u"B を A にコピーします", u"レゾナ・ボイス",
         u"レゾナ・ボイス", u"レゾナ・ボイス [-]"},
        {false, u"Initialize", u"rzVoice", u"Copy B to A", u"rezona Voice", u"rezona Voice",
         u"rezona Voice [-]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.japanese ? "japanese" : "english");
        VoiceRun v;
        // An empty japanese.ico in the base folder is enough to switch the interface to Japanese.
        if (c.japanese) rztest::write_file(v.base / "japanese.ico", "");
        std::u16string asked, question_title, about_title, main_title;
        v.in_loop = [&] {
            main_title = VoiceRun::title();
            answer_yes_no(v, 2, &asked);
            // The init-capture copies the act queued by answer_yes_no before it is overwritten.
            // The new act can then read the dialog's title and still call the old one to read the
            // message and press Cancel.
            v.presenter.dialog_acts.back().second =
                [&, act = v.presenter.dialog_acts.back().second](rzpWindow* d) {
                    question_title = title_of(d);
                    act(d);
                };
            Voice_Initialize(g_voice.window);
            // Cancel answers the copy question, so nothing is copied.
            v.presenter.answers.push_back(qoID_CANCEL);
            Voice_CopyUnit(g_voice.window, true);
            // The About dialog's title is read, and then button 2 closes it.
            v.presenter.dialog_acts.push_back({"DLG_ABOUT", [&](rzpWindow* d) {
                                                   about_title = title_of(d);
                                                   rzp_dlg_user_click(d, 2);
                                               }});
            rzp_menu_choose(g_voice.menu, 40007);
            VoiceRun::quit();
        };
        EXPECT_EQ(v.run(), 0);
        EXPECT_EQ(main_title, c.main_title);
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(question_title, c.question_title);
        // Only the copy question goes through the message boxes. With nothing changed, Initialize
        // asks no save question, and its own question and the About window are dialogs.
        ASSERT_EQ(v.presenter.shown.size(), 1u);
        EXPECT_EQ(v.presenter.shown[0].text, c.copy_text);
        EXPECT_EQ(v.presenter.shown[0].caption, c.copy_caption);
        EXPECT_EQ(about_title, c.about_title);
    }
}

TEST(VoiceCommands, SaveAsksOnceThenWritesWhereItRemembersAndSaveAsAsksAgain) {
    VoiceRun v;
    fs::create_directories(v.base / "out");
    const fs::path first = v.base / "out" / "one.rzvoice";
    const fs::path second = v.base / "out" / "two.rzvoice";
    std::u16string title_first, title_second;
    size_t dialogs_after_second_save = 0;
    v.in_loop = [&] {
        // The volume changes and the mark is set, so the first Save has something to write.
        g_voice.document->unit(0)->volume = 40;
        g_voice.title_mark->set();
        v.presenter.file_answers.push_back(first.u16string());
        // The first Save (menu id 40014) knows no file yet, so it asks for one and takes the
        // queued answer.
        rzp_menu_choose(g_voice.menu, 40014);
        title_first = VoiceRun::title();
        // The volume changes again without setting the mark. The second Save writes it to the
        // remembered file without asking anything.
        g_voice.document->unit(0)->volume = 41;
        rzp_menu_choose(g_voice.menu, 40014);
        dialogs_after_second_save = v.presenter.files.size();
        v.presenter.file_answers.push_back(second.u16string());
        // Save As (40015) always asks, and its answer becomes the new remembered file.
        rzp_menu_choose(g_voice.menu, 40015);
        title_second = VoiceRun::title();
        // A cancelled Save As writes nothing.
        v.presenter.file_answers.push_back(std::nullopt);
        EXPECT_FALSE(Voice_Save(g_voice.window, true));
        VoiceRun::quit();
    };
    EXPECT_EQ(v.run(), 0);
    EXPECT_EQ(title_first, u"rezona Voice [one.rzvoice]") << "the mark went with the save";
    EXPECT_EQ(title_second, u"rezona Voice [two.rzvoice]");
    EXPECT_EQ(dialogs_after_second_save, 1u) << "the second Save asked nothing";
    // Three dialogs were counted: the first Save, the Save As, and the cancelled Save As.
    ASSERT_EQ(v.presenter.files.size(), 3u);
    EXPECT_TRUE(v.presenter.files[0].save);
    EXPECT_EQ(v.presenter.files[0].extension, u"rzvoice");
    EXPECT_EQ(v.presenter.files[0].title, u"Save rzvoice");
    rztest::VoiceFileVoice want = rztest::default_unit_a_in_file();
    want.volume = 41;
    // Both files hold volume 41, because the second Save wrote over the first file.
    EXPECT_EQ(rztest::read_bytes(first), rztest::voice_file({want}));
    EXPECT_EQ(rztest::read_bytes(second), rztest::voice_file({want}));
    EXPECT_TRUE(v.presenter.shown.empty());
}

TEST(VoiceCommands, AFailedSaveSaysSoKeepsTheOldFileAndTheTitle) {
    VoiceRun v;
    const fs::path target = v.base / "kept.rzvoice";
    rztest::write_file(target, "old");
    std::u16string title;
    v.in_loop = [&] {
        // Remembered, so that the save asks nothing and the rename it fails is the save's own.
        ASSERT_TRUE(g_voice.voice_dialog->set_path(target.u16string().c_str()));
        // Ok answers the failure box the save puts up.
        v.presenter.answer = qoID_OK;
        g_voice.title_mark->set();
        // With renaming made to fail, the old content of the target must survive.
        rzp_fault_arm(rzpFault::rename);
        EXPECT_FALSE(Voice_Save(g_voice.window, false));
        // The fault is cleared before the quit, which could otherwise meet it too.
        rzp_fault_clear();
        title = VoiceRun::title();
        // The quit drops the changes, but still asks the save question, which is counted as the
        // second box.
        v.quit_dropping_changes();
    };
    EXPECT_EQ(v.run(), 0);
    EXPECT_EQ(rztest::read_file(target), "old");
    EXPECT_EQ(title, u"rezona Voice [-]*");
    ASSERT_EQ(v.presenter.shown.size(), 2u) << "the failed save's box, then the save question";
    EXPECT_EQ(v.presenter.shown[1].text, u"Save changes to the new voice?");
    EXPECT_EQ(v.presenter.shown[0].text,
              u"Export *.rzvoice\n" + target.u16string() +
                  u"\nThe file can't be written (Input/output error): nothing was saved.");
    EXPECT_EQ(v.presenter.shown[0].caption, u"error");
}

// A save never replaces what is not a regular file, even through a link: the FIFO or folder
// stays, the link stays, and the box names the file and says why, in the interface's language.
TEST(VoiceCommands, ASaveThroughALinkToAFifoOrAFolderIsRefusedAndSaysWhy) {
    // In each text, % stands for the path the box names, and it is filled in below.
    struct Case {
        const char* what;
        bool folder;
        bool japanese;
        const char16_t* text;
    } cases[] = {
        {"a FIFO", false, false,
         u"Export *.rzvoice\n%\nThis is not a regular file (a FIFO or a device): it was left as it is, and "
         u"nothing was saved."},
        {"a folder", true, false,
         u"Export *.rzvoice\n%\nThis is a folder: it was left as it is, and nothing was saved."},
        {"a FIFO, in Japanese", false, true,
         u"音源の出力に失敗しました\n%\n通常のファイルではありません（FIFO "
         u"やデバイス）。そのままにして、保存しませんでした。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VoiceRun v;
        // An empty japanese.ico switches the interface to Japanese.
        if (c.japanese) rztest::write_file(v.base / "japanese.ico", "");
        const fs::path target = v.base / "target";
        if (c.folder)
            fs::create_directory(target);
        else
            ASSERT_EQ(mkfifo(target.c_str(), 0600), 0);
        const fs::path link = v.base / "voice.rzvoice";
        // The save goes through the link, voice.rzvoice, and not straight to the FIFO or folder.
        fs::create_symlink(target, link);
        bool saved = true;
        v.in_loop = [&] {
            // The link is remembered, so Save asks for no file and goes straight to it.
            ASSERT_TRUE(g_voice.voice_dialog->set_path(link.u16string().c_str()));
            // Ok answers the refusal box.
            v.presenter.answer = qoID_OK;
            saved = Voice_Save(g_voice.window, false);
            VoiceRun::quit();
        };
        EXPECT_EQ(v.run(), 0);
        EXPECT_FALSE(saved);
        EXPECT_TRUE(c.folder ? fs::is_directory(target) : fs::is_fifo(target));
        EXPECT_TRUE(fs::is_symlink(link));
        ASSERT_EQ(v.presenter.shown.size(), 1u);
        std::u16string want = c.text;
        // The box names the link's own path, not the target behind it.
        want.replace(want.find(u'%'), 1, link.u16string());
        EXPECT_EQ(v.presenter.shown[0].text, want);
        EXPECT_EQ(v.presenter.shown[0].caption, c.japanese ? u"エラー" : u"error");
    }
}

// Targets a Save As cannot write: a file where the folder should be, a link to a FIFO, a
// folder that is not there.
struct UnwritableVoiceTarget {
    const char* what;
    // Builds whatever the case needs inside the given folder and returns the path the Save As
    // should try.
    std::function<fs::path(const fs::path& folder)> make;
};

const UnwritableVoiceTarget k_unwritable[] = {
    {"a file for a folder",
     [](const fs::path& folder) {
         // A plain file stands where the target's folder should be.
         rztest::write_file(folder / "plain", "a file, not a folder");
         return folder / "plain" / "as.rzvoice";
     }},
    {"a link to a FIFO",
     [](const fs::path& folder) {
         EXPECT_EQ(mkfifo((folder / "fifo").c_str(), 0600), 0);
         // The .rzvoice name is a link leading to the FIFO.
         fs::create_symlink(folder / "fifo", folder / "fifo.rzvoice");
         return folder / "fifo.rzvoice";
     }},
    {"a missing folder", [](const fs::path& folder) { return folder / "gone" / "as.rzvoice"; }},
};

// A Save As that fails leaves the voice's own file the target: Save and the save question's
// Yes write bell.rzvoice without a dialog and the title names it, after a second failure too;
// a Save As that succeeds then moves the next Save to its file.
TEST(VoiceCommands, AFailedSaveAsLeavesSaveWritingTheVoicesOwnFile) {
    for (const UnwritableVoiceTarget& c : k_unwritable) {
        SCOPED_TRACE(c.what);
        VoiceRun v;
        // A dialog memory whose folder has gone falls back to the home folder: this one.
        fs::create_directories(v.base / "home");
        const rztest::ScopedEnv home("HOME", (v.base / "home").c_str());
        const fs::path bell = v.base / "bell.rzvoice";
        rztest::write_bytes(bell, bright_voice());
        const fs::path fresh = v.base / "fresh.rzvoice";
        fs::create_directories(v.base / "elsewhere");
        const fs::path failed = c.make(v.base / "elsewhere");
        // The folder's names are taken after the case is built, so any file a save left there
        // would differ from them.
        const std::vector<std::string> left = rztest::names_in(v.base / "elsewhere");
        v.in_loop = [&] {
            // The later saves: File > Save, and the close question's Yes.
            const std::function<void()> later_saves[] = {
                [] { rzp_menu_choose(g_voice.menu, 40014); },
                [&] {
                    // Yes to the save question saves, and Voice_AskSave answers true.
                    v.presenter.answers.push_back(qoID_YES);
                    EXPECT_TRUE(Voice_AskSave(g_voice.window));
                },
            };
            // Two rounds of each later save make four failed Save As attempts, each followed by a
            // save that must still reach bell.rzvoice.
            for (int round = 0; round < 2; ++round) {
                for (const auto& save : later_saves) {
                    SCOPED_TRACE(round);
                    // A volume that differs from round to round, plus the mark, gives each save
                    // something to write.
                    g_voice.document->unit(0)->volume = 30 + round;
                    g_voice.title_mark->set();
                    v.presenter.file_answers.push_back(failed.u16string());
                    v.presenter.answers.push_back(qoID_OK); // the failed save's box
                    const size_t boxes = v.presenter.shown.size();
                    // The failed Save As answers false and adds exactly one box. It keeps
                    // bell.rzvoice as the title's name and as the remembered path.
                    EXPECT_FALSE(Voice_Save(g_voice.window, true));
                    EXPECT_EQ(v.presenter.shown.size(), boxes + 1);
                    EXPECT_EQ(VoiceRun::title(), u"rezona Voice [bell.rzvoice]*");
                    EXPECT_EQ(remembered_voice(), bell.u16string());

                    rztest::write_file(bell, "stale");
                    const size_t dialogs = v.presenter.files.size();
                    save();
                    EXPECT_EQ(v.presenter.files.size(), dialogs) << "no dialog";
                    EXPECT_NE(rztest::read_file(bell), "stale");
                    EXPECT_FALSE(g_voice.title_mark->is_set());
                    EXPECT_EQ(VoiceRun::title(), u"rezona Voice [bell.rzvoice]");
                }
            }
            // A Save As that succeeds: the next Save writes its file.
            v.presenter.file_answers.push_back(fresh.u16string());
            EXPECT_TRUE(Voice_Save(g_voice.window, true));
            // After the successful Save As, bell.rzvoice is overwritten with 'left' and
            // fresh.rzvoice with 'stale'. The Save below must write fresh and leave bell alone.
            rztest::write_file(bell, "left");
            rztest::write_file(fresh, "stale");
            g_voice.title_mark->set();
            rzp_menu_choose(g_voice.menu, 40014);
            EXPECT_EQ(VoiceRun::title(), u"rezona Voice [fresh.rzvoice]");
            VoiceRun::quit();
        };
        // bell.rzvoice is passed as the program's argument, so the voice starts out as that file.
        EXPECT_EQ(v.run({bell.string()}), 0);
        EXPECT_EQ(rztest::read_file(bell), "left");
        EXPECT_NE(rztest::read_file(fresh), "stale");
        EXPECT_EQ(rztest::names_in(v.base / "elsewhere"), left) << "nothing written, nothing left";
        // When the failed target was a link, it must still lead to a FIFO.
        if (fs::is_symlink(failed)) {
            EXPECT_TRUE(fs::is_fifo(failed));
        }
    }
}

// What a unit copy changes, read at once after the command (no frame between).
struct AfterCopy {
    std::u16string title;
    bool sounding_b = false;
    int b_volume = -1;
    // Counts how many times the panels asked for their maps while the command ran.
    int maps_asked = 0;
    int focus = -1;
    size_t boxes = 0;
};

AfterCopy copy_units(bool b_to_a, int answer) {
    VoiceRun v;
    AfterCopy out;
    v.in_loop = [&] {
        // A wave point is put in focus, so the focus tests can see whether the copy cleared it.
        g_voice.focus->set(rzuiPointFocus::k_wave, 2, nullptr);
        const int maps_before = g_voice.panels->maps_asked();
        v.presenter.answers.push_back(answer);
        // Menu ids 40017 and 40016 copy B to A and A to B. The queued answer goes to their
        // Ok/Cancel question.
        rzp_menu_choose(g_voice.menu, b_to_a ? 40017 : 40016);
        out.title = VoiceRun::title();
        const rznaVoiceInstance* b = g_voice.document->woice()->get_instance(1);
        // Stops when unit B has no samples. Otherwise it looks for any nonzero value among
        // body_samples × 4 entries.
        for (int64_t i = 0; b->samples && i < int64_t{b->body_samples} * 4; i++)
            out.sounding_b = out.sounding_b || b->samples[i] != 0;
        out.b_volume = g_voice.document->unit(1)->volume;
        out.maps_asked = g_voice.panels->maps_asked() - maps_before;
        out.focus = g_voice.focus->get(nullptr);
        // The next frame finds nothing left to do and undoes nothing.
        Main_Frame(g_voice.window, true);
        EXPECT_EQ(g_voice.document->unit(1)->volume, out.b_volume);
        // Counted before the quit that drops the changes, so only the copy question is in the
        // count.
        out.boxes = v.presenter.shown.size();
        v.quit_dropping_changes();
    };
    EXPECT_EQ(v.run(), 0);
    EXPECT_EQ(out.boxes, 1u);
    if (!v.presenter.shown.empty()) {
        EXPECT_EQ(v.presenter.shown[0].text, b_to_a ? u"Copy B to A" : u"Copy A to B");
        EXPECT_EQ(v.presenter.shown[0].style, static_cast<unsigned>(qoMB_OKCANCEL));
    }
    return out;
}

TEST(VoiceCommands, CopyAToBChangesUnitBsFramesMapsAndTitleAtOnce) {
    const AfterCopy copied = copy_units(false, qoID_OK);
    // Ok gives unit B unit A's default volume of 64 and a sound of its own. It also sets the
    // title's star, asks for maps and clears the focus.
    EXPECT_EQ(copied.b_volume, 64);
    EXPECT_TRUE(copied.sounding_b) << "unit B's frames were made for its new wave";
    EXPECT_EQ(copied.title, u"rezona Voice [-]*");
    EXPECT_GE(copied.maps_asked, 1);
    EXPECT_EQ(copied.focus, rzuiPointFocus::k_none);

    const AfterCopy cancelled = copy_units(false, qoID_CANCEL);
    // Cancel leaves unit B at volume 0 and silent. There is no star, no map is asked for, and the
    // wave focus stays.
    EXPECT_EQ(cancelled.b_volume, 0);
    EXPECT_FALSE(cancelled.sounding_b);
    EXPECT_EQ(cancelled.title, u"rezona Voice [-]");
    EXPECT_EQ(cancelled.maps_asked, 0);
    EXPECT_EQ(cancelled.focus, rzuiPointFocus::k_wave);

    const AfterCopy b_to_a = copy_units(true, qoID_OK);
    // Copying B to A leaves B's volume at 0, and the title is still marked as changed.
    EXPECT_EQ(b_to_a.b_volume, 0) << "unit A took unit B's silence";
    EXPECT_EQ(b_to_a.title, u"rezona Voice [-]*");
}

// ---- loads ------------------------------------------------------------------------------------

struct BadFile {
    const char* name;
    std::function<void(const fs::path&)> make; // none: the file is missing
};

// Each entry makes a voice file that fails to load: one not there, one cut 3 bytes short, and one
// holding three voices.
const BadFile k_bad_files[] = {
    {"missing", nullptr},
    {"truncated",
     [](const fs::path& p) {
         std::vector<uint8_t> b = bright_voice();
         b.resize(b.size() - 3);
         rztest::write_bytes(p, b);
     }},
    {"three_voices",
     [](const fs::path& p) {
         const rztest::VoiceFileVoice u = rztest::default_unit_a_in_file();
         rztest::write_bytes(p, rztest::voice_file({u, u, u}));
     }},
};

class VoiceFailedLoad : public ::testing::TestWithParam<BadFile> {};

// Loaded a good file first: the bad one leaves the voice, its sound, the title and the remembered
// path as they were, whichever way it came.
TEST_P(VoiceFailedLoad, KeepsTheDocumentTheTitleAndThePaths) {
    VoiceRun v;
    const fs::path good = v.base / "good.rzvoice";
    rztest::write_bytes(good, bright_voice());
    fs::create_directories(v.base / "my_material");
    const fs::path bad = v.base / "my_material" / "bad.rzvoice";
    // Without a maker, the bad file is simply missing.
    if (GetParam().make) GetParam().make(bad);
    // Dialogs run through the script, and Ok answers any box that has no queued answer.
    v.presenter.driver = rztest::run_dialog_script;
    v.presenter.answer = qoID_OK;
    v.in_loop = [&] {
        ASSERT_TRUE(Voice_LoadPath(g_voice.window, good.u16string().c_str()));
        // Unit 1's volume changes and the mark is set below, so every load first asks about the
        // changed voice.
        g_voice.document->unit(1)->volume = 7;
        // The drop and the selection ask about the changed voice first; it is dropped, and
        // still there when the file does not load (whose box is answered Ok), and the quit asks
        // once more.
        for (int box : {qoID_NO, qoID_OK, qoID_NO, qoID_OK, qoID_NO})
            v.presenter.answers.push_back(box);
        // Preparing the tone first means the woice compared in unchanged() is the prepared one,
        // which a failed load must not replace.
        ASSERT_TRUE(g_voice.document->ready_tone(44100));
        g_voice.title_mark->set();
        const rztest::DocShot before = rztest::shot_of(*g_voice.document);
        const rznaWoice* woice = g_voice.document->woice();
        const std::u16string title = VoiceRun::title();
        auto unchanged = [&](const char* how) {
            SCOPED_TRACE(how);
            EXPECT_EQ(rztest::shot_of(*g_voice.document), before);
            EXPECT_EQ(g_voice.document->woice(), woice);
            EXPECT_EQ(VoiceRun::title(), title);
            EXPECT_EQ(remembered_voice(), good.u16string());
        };

        EXPECT_FALSE(Voice_LoadPath(g_voice.window, bad.u16string().c_str()));
        unchanged("by path");
        drop_paths({bad.u16string()});
        unchanged("dropped");
        // A missing file is listed while the dialog shows and goes before it is read.
        if (!GetParam().make) rztest::write_file(bad, "listed");
        v.presenter.dialog_acts.push_back({"DLG_HEARSELECT", [&](rzpWindow* d) {
                                               // Waits for item 1002's list to be filled before
                                               // picking the file from it.
                                               ASSERT_TRUE(rzp_files_wait(d, 1002, 10000));
                                               ASSERT_TRUE(
                                                   rzp_dlg_user_pick(d, 1002, bad.u16string().c_str()));
                                               // A missing case's placeholder is removed after it
                                               // is picked, so the read fails.
                                               if (!GetParam().make) fs::remove(bad);
                                               rzp_dlg_user_click(d, IDOK);
                                           }});
        // Menu id 40011 opens the selection dialog with the act queued above.
        rzp_menu_choose(g_voice.menu, 40011);
        unchanged("chosen in the selection dialog");
        VoiceRun::quit();
    };
    EXPECT_EQ(v.run(), 0);
    std::vector<std::u16string> texts;
    for (const auto& s : v.presenter.shown)
        texts.push_back(s.text);
    const std::u16string asked = u"Save changes to good.rzvoice?";
    ASSERT_EQ(v.presenter.shown.size(), 5u)
        << "the drop's box and the selection's box, each after the question; a load by path says "
           "nothing itself; the quit asks once more";
    // Boxes 0, 2 and 4 are the save questions: before the drop, before the selection, and at the
    // quit.
    for (size_t i : {0u, 2u, 4u})
        EXPECT_EQ(texts[i], asked);
    EXPECT_EQ(texts[1], u"ERROR: load rzvoice");
    EXPECT_EQ(v.presenter.shown[1].caption, u"rezona Voice");
    // The selection's box names the file and says why, as a second start's hand-over does.
    const std::u16string named = u"Can't open " + bad.u16string() + u".\r\n";
    EXPECT_EQ(texts[3].substr(0, named.size()), named);
    EXPECT_GT(texts[3].size(), named.size()) << "a reason follows";
    EXPECT_EQ(v.presenter.shown[3].caption, u"error");
}

INSTANTIATE_TEST_SUITE_P(Files, VoiceFailedLoad, ::testing::ValuesIn(k_bad_files),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VoiceCommands, LoadThroughTheSelectionDialogAndItsCancel) {
    VoiceRun v;
    fs::create_directories(v.base / "my_material");
    const fs::path file = v.base / "my_material" / "bright.rzvoice";
    rztest::write_bytes(file, bright_voice());
    v.presenter.driver = rztest::run_dialog_script;
    std::u16string title_cancel, title_chosen;
    int pan = -1;
    v.in_loop = [&] {
        v.presenter.dialog_acts.push_back(
            {"DLG_HEARSELECT", [](rzpWindow* d) { rzp_dlg_user_click(d, IDCANCEL); }});
        // A cancelled selection still answers true and leaves the title as it was.
        EXPECT_TRUE(Voice_LoadBySelect(g_voice.window));
        title_cancel = VoiceRun::title();
        v.presenter.dialog_acts.push_back({"DLG_HEARSELECT", [&](rzpWindow* d) {
                                               ASSERT_TRUE(rzp_files_wait(d, 1002, 10000));
                                               ASSERT_TRUE(
                                                   rzp_dlg_user_pick(d, 1002, file.u16string().c_str()));
                                               rzp_dlg_user_click(d, IDOK);
                                           }});
        rzp_menu_choose(g_voice.menu, 40011);
        title_chosen = VoiceRun::title();
        pan = g_voice.document->unit(0)->pan;
        VoiceRun::quit();
    };
    EXPECT_EQ(v.run(), 0);
    EXPECT_EQ(title_cancel, u"rezona Voice [-]");
    EXPECT_EQ(title_chosen, u"rezona Voice [bright.rzvoice]");
    // Pan 30 shows that the voice really came from bright_voice's file.
    EXPECT_EQ(pan, 30);
    EXPECT_TRUE(v.presenter.shown.empty());
    // The dialog's history is written under the temp folder.
    EXPECT_TRUE(fs::exists(v.base.temp() / "hear-select" / "his-rzv"))
        << "the dialog's history under its key";
}

struct DropCase {
    const char* name;
    // A name starting with 'bad' gets text that is not a voice, and every other name gets
    // bright_voice's bytes.
    std::vector<std::string> files; // names in the installation; "bad" ones hold no voice
    std::u16string title;
    int boxes;
};

const DropCase k_drops[] = {
    {"a_voice_file", {"bright.rzvoice"}, u"rezona Voice [bright.rzvoice]", 0},
    {"only_the_first_counts", {"a.wav", "bright.rzvoice"}, u"rezona Voice [-]", 0},
    {"the_first_of_several_voices", {"bright.rzvoice", "other.rzvoice"}, u"rezona Voice [bright.rzvoice]", 0},
    {"capitals_are_another_extension", {"BRIGHT.RZVOICE"}, u"rezona Voice [-]", 0},
    {"an_unreadable_voice_says_so", {"bad.rzvoice"}, u"rezona Voice [-]", 1},
};

class VoiceDrop : public ::testing::TestWithParam<DropCase> {};

TEST_P(VoiceDrop, TakesTheFirstFileByItsExtension) {
    VoiceRun v;
    std::vector<std::u16string> paths;
    for (const std::string& name : GetParam().files) {
        const fs::path p = v.base / name;
        if (name.rfind("bad", 0) == 0)
            rztest::write_file(p, "not a voice");
        else
            rztest::write_bytes(p, bright_voice());
        paths.push_back(p.u16string());
    }
    // Ok answers the failure box when a drop cannot be read.
    v.presenter.answer = qoID_OK;
    std::u16string title;
    v.in_loop = [&] {
        drop_paths(paths);
        title = VoiceRun::title();
        VoiceRun::quit();
    };
    EXPECT_EQ(v.run(), 0);
    EXPECT_EQ(title, GetParam().title);
    ASSERT_EQ(static_cast<int>(v.presenter.shown.size()), GetParam().boxes);
    if (GetParam().boxes) {
        EXPECT_EQ(v.presenter.shown[0].text, u"ERROR: load rzvoice");
        EXPECT_EQ(v.presenter.shown[0].caption, u"rezona Voice");
        EXPECT_EQ(v.presenter.shown[0].style, static_cast<unsigned>(qoMB_ICONWARNING));
    }
}

INSTANTIATE_TEST_SUITE_P(Drops, VoiceDrop, ::testing::ValuesIn(k_drops),
                         [](const auto& info) { return std::string(info.param.name); });

bool record_mixer(const char* program, const char*, void* user) {
    // Records the program asked for and reports success. The second argument is not used.
    static_cast<std::vector<std::string>*>(user)->push_back(program);
    return true;
}

TEST(VoiceCommands, MenuIdsWithoutAnActionDoNothingAndVolumeRunsTheMixer) {
    VoiceRun v;
    std::vector<std::string> mixers;
    // The launcher is pointed at record_mixer so the Volume command can be counted without
    // starting a real mixer.
    open_volume_mixer_set_launcher(record_mixer, &mixers);
    std::vector<int> answers;
    bool outside = true;
    std::u16string title_before, title_after;
    v.in_loop = [&] {
        title_before = VoiceRun::title();
        // Ids 40001 and 40012 are handled, answering true, but they change nothing.
        for (int id : {40001, 40012})
            answers.push_back(Main_OnCommand(g_voice.window, id) ? 1 : 0);
        // Ids just outside the command range, 39999 and 40019, answer false.
        outside = Main_OnCommand(g_voice.window, 39999) || Main_OnCommand(g_voice.window, 40019);
        title_after = VoiceRun::title();
        // Menu id 40005 calls the launcher once.
        rzp_menu_choose(g_voice.menu, 40005);
        VoiceRun::quit();
    };
    EXPECT_EQ(v.run(), 0);
    // The launcher holds a pointer to the local mixers vector, so it is reset before the vector
    // goes out of scope.
    open_volume_mixer_set_launcher(nullptr, nullptr);
    EXPECT_EQ(answers, std::vector<int>(2, 1));
    EXPECT_FALSE(outside);
    EXPECT_EQ(title_after, title_before);
    EXPECT_TRUE(v.presenter.shown.empty());
    EXPECT_TRUE(v.presenter.dialogs.empty());
    EXPECT_TRUE(v.presenter.files.empty());
    EXPECT_EQ(mixers.size(), 1u);
}

TEST(VoiceCommands, ClosingTheWindowWithChangesAsksFirstAndNoClosesIt) {
    VoiceRun v;
    v.in_loop = [&] {
        // The change and the mark make the close ask the save question first.
        g_voice.document->unit(0)->volume = 3;
        g_voice.title_mark->set();
        v.presenter.answers.push_back(qoID_NO);
        // No quit is called here. The No answer lets the close go through, and that ends the run.
        rzpAppWindow_send_message(g_voice.window, WM_CLOSE, 0, 0);
    };
    EXPECT_EQ(v.run(), 0);
    ASSERT_EQ(v.presenter.shown.size(), 1u);
    EXPECT_EQ(v.presenter.shown[0].text, u"Save changes to the new voice?");
    // The save question went through a message box, and no dialog was opened.
    EXPECT_TRUE(v.presenter.dialogs.empty());
}

} // namespace
