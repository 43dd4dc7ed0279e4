// The listen-and-select dialog over a folder built here: what the list shows for each type mask,
// what the preview is asked as the user moves, how each way of ending leaves it, the history
// file, and a walk through four kinds of sound with the real preview and player.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileSystemModel>
#include <QMouseEvent>
#include <QSortFilterProxyModel>
#include <QThread>
#include <QWidget>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/service.h"
#include "framework/base/desc.h"
#include "framework/base/file2.h"
#include "framework/base/path.h"
#include "framework/platform/audio/audio_null.h"
#include "framework/platform/os/files.h"
#include "framework/platform/qt/dialog_kit.h"
#include "framework/platform/qt/kit_files.h"
#include "framework/platform/qt/qt_widget.h"
#include "framework/sound/listen_preview.h"
#include "framework/sound/player.h"
#include "framework/ui/hear_select.h"
#include "framework/ui/win_messages.h"
#include "memstream.h"
#include "ogg_encoder.h"
#include "project_builder.h"
#include "queued_orders.h"
#include "scripted_dialogs.h"
#include "shell_support.h"
#include "song_generator.h"
#include "tests/framework/audio_tap.h"
#include "tests/framework/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using rztest::u16;

// The dialog's control ids as the dialog kit finds them: the folder tree, the file list, the info
// text, the loop box, the add-unit box, the history combo and the play button; 1007 is read once
// below as another label.
constexpr int kFolders = 1001, kFiles = 1002, kInfo = 1003, kLoop = 1004, kAddUnit = 1005, kHistory = 1006,
              kPlay = 1008;
// The limit handed to every wait on the list, the player or the sound; a wait that runs out fails
// its ASSERT or makes a probe answer 0 or -1, so a stuck dialog fails the test instead of hanging
// it.
constexpr int kWait = 10000;

// A negative count from the kit becomes the marker "<fail>", so a failed read shows up as a
// mismatch in an expectation rather than as an empty text that might pass.
std::u16string text_of(rzpWindow* w) {
    char16_t buf[512];
    const int n = rzp_window_get_text(w, buf, 512);
    return n < 0 ? u"<fail>" : std::u16string(buf, static_cast<size_t>(n));
}

// The path the control with this id has selected, with the same "<fail>" marker when the kit
// cannot answer.
std::u16string selected(rzpWindow* d, int id) {
    char16_t buf[300];
    const int n = rzp_files_get_selected(d, id, buf, 300);
    return n < 0 ? u"<fail>" : std::u16string(buf, static_cast<size_t>(n));
}

// The folder the control with this id is rooted at; used to see where the list stands after a
// start folder, a fallback or a click in the tree.
std::u16string root_of(rzpWindow* d, int id) {
    char16_t buf[300];
    const int n = rzp_files_get_root(d, id, buf, 300);
    return n < 0 ? u"<fail>" : std::u16string(buf, static_cast<size_t>(n));
}

// Reads each listed item's full path and keeps only the file name, so expectations do not depend
// on where the temporary folder lies.
std::vector<std::string> listed_names(rzpWindow* d) {
    std::vector<std::string> out;
    const int n = rzp_files_count(d, kFiles);
    for (int i = 0; i < n; ++i) {
        char16_t buf[300];
        const int len = rzp_files_get_item(d, kFiles, i, buf, 300);
        std::string s;
        // Each unit is cast to one byte, which keeps names intact only while they are ASCII, as
        // every name this helper is used on is.
        for (int k = 0; k < len; ++k)
            s.push_back(static_cast<char>(buf[k]));
        out.push_back(fs::path(s).filename().string());
    }
    return out;
}

// "k7.wav" (built by appending: GCC 12 misreads a chain of + on a temporary at -O3).
std::string numbered(const char* prefix, int i) {
    std::string name = prefix;
    name += std::to_string(i);
    name += ".wav";
    return name;
}

// Low byte of each unit, as in listed_names; used to compare recorded and expected paths that are
// ASCII.
std::string narrow(const std::u16string& s) {
    std::string out;
    for (char16_t c : s)
        out.push_back(static_cast<char>(c));
    return out;
}

// Stands in for the listen preview and writes down what the dialog asks of it.
struct Recorder final : rezonaHearing {
    // One entry per call in order: "stop" or "release", or "play NAME once|loop key K"; take()
    // hands them back and empties the list.
    std::vector<std::string> calls;
    // One entry per play_file call: whether the wait cursor was on while the call ran.
    std::vector<bool> cursor_while_loading;
    // What get_info_text answers; the dialog shows it in the info box, so a test can tell which
    // play last filled it.
    std::u16string info = u"none";
    // Whether the sound last played still sounds: a test ends it as a sound ends by itself.
    bool sounding = false;

    // Records the call, the cursor state and an info text naming the full path, then reports
    // success and marks the sound as going until stop() or the test ends it.
    bool play_file(const char16_t* path, bool loop, int key, bool*) override {
        const std::string p = narrow(path);
        calls.push_back("play " + fs::path(p).filename().string() + (loop ? " loop" : " once") + " key " +
                        std::to_string(key));
        cursor_while_loading.push_back(rzp_wait_cursor_is_on());
        info = u"heard " + std::u16string(path) + u"\r\n 44100 Hz";
        sounding = true;
        return true;
    }
    // An immediate stop is recorded as "stop", any other as "release"; both end the sound.
    bool stop(bool immediately) override {
        calls.push_back(immediately ? "stop" : "release");
        sounding = false;
        return true;
    }
    bool is_sounding() override { return sounding; }
    // Copies the info text and ends it with a zero unit; the dialog's buffer is taken to be large
    // enough for it.
    bool get_info_text(char16_t* buffer) override {
        std::copy(info.begin(), info.end(), buffer);
        buffer[info.size()] = 0;
        return true;
    }
    // Swapping with an empty vector hands back what was recorded and leaves calls empty, so each
    // step of a test sees only the calls that step caused.
    std::vector<std::string> take() {
        std::vector<std::string> out;
        out.swap(calls);
        return out;
    }
};

// A folder of sound files and traps, the program's folders and a scripted presenter.
class Hear : public ::testing::Test {
  protected:
    // RZ_BASE_DIR points the program's folder into the test's own temporary folder, so the history
    // of "his-test" lands at history_file() and a fallback to the program folder lands at
    // dir_/program.
    void SetUp() override {
        setenv("RZ_BASE_DIR", (dir_ / "program").c_str(), 1);
        fs::create_directories(dir_ / "program");
        ASSERT_TRUE(temp_.init(u"temp_rzk", true));
        // The scripted presenter runs a queued act for each dialog it is asked to show, matched by
        // the dialog's name.
        presenter_.driver = rztest::run_dialog_script;
        qoMessage_set_presenter(&presenter_);
        make_media();
    }
    // locked.wav was given no permissions; they are restored so the temporary folder can be
    // removed, and the error code is ignored in case the file is already gone.
    void TearDown() override {
        qoMessage_set_presenter(nullptr);
        unsetenv("RZ_BASE_DIR");
        std::error_code ec;
        fs::permissions(media() / "locked.wav", fs::perms::owner_all, ec);
        // select_ is made once by make() and reused by every run of a test, so it is deleted only
        // here.
        delete select_;
    }

    fs::path media() const { return dir_ / "media"; }
    std::u16string media16() const { return u16(media().string()); }
    std::u16string in_media(const std::string& name) const { return u16((media() / name).string()); }
    // Where saving the history named "his-test" under the temp folder "temp_rzk" writes, under the
    // program folder set in SetUp.
    fs::path history_file() const { return dir_ / "program" / "temp_rzk" / "hear-select" / "his-test"; }

    // Fills the media folder with files of the four listed types in lower, upper and mixed case,
    // and with traps no list may show: a folder named like a sound, files of other or no
    // extension, a hidden file, a nested file, a symlink to itself, a symlink back to the folder,
    // a FIFO and a path too long by one unit.
    void make_media() {
        const fs::path m = media();
        // The folder named sub.wav is made first so its inner.wav can be written into it.
        fs::create_directories(m / "sub.wav");
        for (const char* name :
             {"a.wav", "b.rzvoice", "c.rznoise", "d.ogg", "E.WAV", "F.RzVoice", "G.RZNOISE", "H.Ogg",
              "notes.txt", "wav", "x.wav.bak", ".hidden.wav", "sub.wav/inner.wav"})
            rztest::write_file(m / name, "junk");
        rztest::write_file(m / "locked.wav", "RIFF not really");
        // Unreadable, yet still expected in the list: the list goes by name and type, and the read
        // fails only when the file is heard.
        fs::permissions(m / "locked.wav", fs::perms::none);
        // A symlink to itself: resolving it loops, so anything that follows it must fail and not
        // hang.
        fs::create_symlink("loop.wav", m / "loop.wav");
        // "again" points back at the media folder itself, a cycle for anything that walks folders.
        fs::create_directory_symlink(".", m / "again");
        // A reader that opened this FIFO would wait for a writer, so the list and the history must
        // not open it.
        ASSERT_EQ(mkfifo((m / "pipe.ogg").c_str(), 0600), 0);
        // Full paths of 259 and 260 units: the first is listed, the second does not fit.
        const size_t base = m.string().size() + 1;
        // Keeps 259 - base - 4 positive and large, so both long names can be built from the
        // folder's own length.
        ASSERT_LT(base + 10, size_t{200});
        // For a media path of 40 units, base is 41 and the name holds 214 'k's plus ".wav", making
        // 40 + 1 + 214 + 4 = 259 units; long_over_ comes out one unit longer at 260.
        long_ok_ = std::string(259 - base - 4, 'k') + ".wav";
        long_over_ = std::string(260 - base - 4, 'm') + ".wav";
        rztest::write_file(m / long_ok_, "junk");
        rztest::write_file(m / long_over_, "junk");
    }

    // What the list must show for a mask.
    std::vector<std::string> expected(int mask) const {
        // Bit 1 is WAV, 2 is rzvoice, 4 is rznoise and 8 is ogg, each matched by extension in any
        // case; for mask 3 the list is a.wav, b.rzvoice, E.WAV, F.RzVoice, locked.wav and the
        // 259-unit name.
        const std::pair<const char*, int> table[] = {
            {"a.wav", 1},     {"E.WAV", 1},     {"locked.wav", 1}, {"b.rzvoice", 2}, {"F.RzVoice", 2},
            {"c.rznoise", 4}, {"G.RZNOISE", 4}, {"d.ogg", 8},      {"H.Ogg", 8},
        };
        std::vector<std::string> out;
        for (const auto& [name, bit] : table)
            if (mask & bit) out.push_back(name);
        // The 259-unit WAV fits and is listed with the other WAVs; the 260-unit one is never
        // expected.
        if (mask & 1) out.push_back(long_ok_);
        // Sorted, since each test sorts what it read from the list before comparing.
        std::sort(out.begin(), out.end());
        return out;
    }

    // The object is made once and given the recorder in place of the real preview; later calls
    // only set it again, so a test may run several dialogs on the same object.
    rezonaHearSelect* make(const std::u16string& start, int mask, bool loop, bool japanese = false) {
        if (!select_) {
            EXPECT_TRUE(rezonaHearSelect_create(&select_, &preview_, &temp_, "his-test"));
            select_->set_hearing(&recorder_);
        }
        EXPECT_TRUE(select_->set(start.c_str(), mask, loop, japanese));
        return select_;
    }

    // Runs the dialog with the act playing the user; answers what the dialog answered.
    bool run(const std::function<void(rzpWindow*)>& act) {
        // The act first waits for the list to be filled, so every act can read or pick from it at
        // once; an ASSERT inside the act returns only from the act, and the act's end decides how
        // the dialog closes.
        presenter_.dialog_acts.push_back({"DLG_HEARSELECT", [act](rzpWindow* d) {
                                              ASSERT_TRUE(rzp_files_wait(d, kFiles, kWait));
                                              act(d);
                                          }});
        // Answers what the dialog answered: true only when it ended with a file chosen.
        return rezonaHearSelect_dialog(nullptr, select_);
    }

    rztest::TempDir dir_;
    qoFile2 temp_;
    rztest::ScriptedPresenter presenter_;
    rezonawinWoice preview_; // never made ready: the recorder stands in for it
    Recorder recorder_;
    // Owned by the fixture and deleted in TearDown.
    rezonaHearSelect* select_ = nullptr;
    // The 259-unit and 260-unit WAV names, set by make_media from the media folder's length.
    std::string long_ok_, long_over_;
};

TEST_F(Hear, EachMaskListsItsTypesInAnyCaseAndNothingElse) {
    // Every mask from 0x01 to 0x1F: the four type bits in each mix, each with and without 0x10,
    // which shows the add-unit box.
    for (int mask = 0x01; mask <= 0x1F; ++mask) {
        // In this range only 0x10 has no type bit; set refuses it on a fresh object, and no dialog
        // is run for it.
        if (!(mask & 0x0F)) {
            rezonaHearSelect s;
            EXPECT_FALSE(s.set(media16().c_str(), mask, false, false)) << "no file type";
            continue;
        }
        make(media16(), mask, false);
        std::vector<std::string> shown;
        bool add_unit = false;
        // Escape closes without a choice, so the dialog answers false for every mask.
        EXPECT_FALSE(run([&](rzpWindow* d) {
            shown = listed_names(d);
            add_unit = rzp_window_is_shown(rzp_dlg_item(d, kAddUnit));
            EXPECT_EQ(root_of(d, kFiles), media16());
            EXPECT_EQ(selected(d, kFolders), media16()) << "the tree shows where the list is";
            rzp_dlg_user_key(d, VK_ESCAPE);
        }));
        std::sort(shown.begin(), shown.end());
        EXPECT_EQ(shown, expected(mask)) << "mask " << mask;
        EXPECT_EQ(add_unit, (mask & 0x10) != 0) << "mask " << mask;
    }
}

TEST_F(Hear, SetAndCreateRefuseWhatTheyCannotUse) {
    rezonaHearSelect s;
    const std::u16string over(260, u'a');
    struct Case {
        const char16_t* folder;
        int mask;
        bool ok;
    } cases[] = {
        {nullptr, 0x01, false},    {u"/tmp", 0x00, false},      {u"/tmp", 0x10, false},
        {u"/tmp", 0x20, false},    {over.c_str(), 0x01, false}, {u"/tmp", 0x08, true},
        {u"/missing", 0x1F, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(s.set(c.folder, c.mask, false, false), c.ok) << c.mask;

    rezonaHearSelect* none = nullptr;
    // create refuses a null out pointer, a null preview or temp file, and a history name that is
    // null, empty or climbs out with "../", and leaves none as it was.
    EXPECT_FALSE(rezonaHearSelect_create(nullptr, &preview_, &temp_, "his-rzv"));
    EXPECT_FALSE(rezonaHearSelect_create(&none, nullptr, &temp_, "his-rzv"));
    EXPECT_FALSE(rezonaHearSelect_create(&none, &preview_, nullptr, "his-rzv"));
    EXPECT_FALSE(rezonaHearSelect_create(&none, &preview_, &temp_, nullptr));
    EXPECT_FALSE(rezonaHearSelect_create(&none, &preview_, &temp_, ""));
    EXPECT_FALSE(rezonaHearSelect_create(&none, &preview_, &temp_, "../his"));
    EXPECT_EQ(none, nullptr);

    // The composer's reload makes the object first: create takes that one.
    auto* made = new rezonaHearSelect;
    rezonaHearSelect* p = made;
    // When the pointer already holds an object, create keeps that object rather than making a new
    // one.
    ASSERT_TRUE(rezonaHearSelect_create(&p, &preview_, &temp_, "his-rzk-woice"));
    EXPECT_EQ(p, made);
    delete made;

    rezonaHearSelect* fresh = nullptr;
    ASSERT_TRUE(rezonaHearSelect_create(&fresh, &preview_, &temp_, "his-pcm"));
    EXPECT_NE(fresh, nullptr);
    const char16_t* path = nullptr;
    // A new object has no choice yet, so get_selected answers false.
    EXPECT_FALSE(fresh->get_selected(&path));
    // Without a set the dialog refuses to run, and the presenter is never asked to show anything.
    EXPECT_FALSE(rezonaHearSelect_dialog(nullptr, fresh)) << "set was never called";
    EXPECT_TRUE(presenter_.dialogs.empty());
    delete fresh;
}

TEST_F(Hear, AMissingStartFolderFallsBackToTheHistoryThenToTheProgram) {
    const fs::path other = dir_ / "other";
    fs::create_directories(other);
    struct Case {
        const char* what;
        std::string history; // "" for no file
        fs::path start;
        fs::path shown;
    } cases[] = {
        {"start exists", other.string() + "\n", media(), media()},
        {"history's folder", other.string() + "\n", dir_ / "missing", other},
        {"history's folder gone", (dir_ / "gone").string() + "\n", dir_ / "missing", dir_ / "program"},
        {"no history", "", dir_ / "missing", dir_ / "program"},
    };
    for (const Case& c : cases) {
        // Each case starts from no history at all, so nothing saved by an earlier case can leak
        // into the next.
        fs::remove_all(history_file().parent_path());
        if (!c.history.empty()) {
            fs::create_directories(history_file().parent_path());
            rztest::write_file(history_file(), c.history);
        }
        make(u16(c.start.string()), 0x0F, false);
        EXPECT_FALSE(run([&](rzpWindow* d) {
            EXPECT_EQ(root_of(d, kFiles), u16(c.shown.string())) << c.what;
            EXPECT_EQ(selected(d, kFolders), u16(c.shown.string())) << c.what;
            // Cancel chooses nothing, so no history is written over the case's own.
            rzp_dlg_user_click(d, IDCANCEL);
        }));
    }
}

TEST_F(Hear, EachSelectionStopsThenPlaysWithTheLoopBoxAndKeyZero) {
    make(media16(), 0x0F, false);
    std::vector<std::vector<std::string>> steps;
    std::vector<std::u16string> infos, buttons;
    EXPECT_TRUE(run([&](rzpWindow* d) {
        EXPECT_EQ(text_of(rzp_dlg_item(d, kPlay)), u"Play");
        // Picking a.wav stops whatever sounds and plays it once, the loop box being off, with key
        // 0.
        ASSERT_TRUE(rzp_dlg_user_pick(d, kFiles, in_media("a.wav").c_str()));
        steps.push_back(recorder_.take());
        infos.push_back(text_of(rzp_dlg_item(d, kInfo)));
        buttons.push_back(text_of(rzp_dlg_item(d, kPlay)));
        // The list's next row after a.wav is b.rzvoice; moving to it stops a.wav and plays
        // b.rzvoice.
        ASSERT_TRUE(rzp_dlg_user_key_in(d, kFiles, VK_DOWN));
        steps.push_back(recorder_.take());
        ASSERT_TRUE(rzp_dlg_user_click(d, kLoop)); // on: the same file again, looping
        steps.push_back(recorder_.take());
        // A click on Play while a sound goes only stops it, which is why that step records a lone
        // "stop".
        ASSERT_TRUE(rzp_dlg_user_click(d, kPlay)); // stops
        steps.push_back(recorder_.take());
        buttons.push_back(text_of(rzp_dlg_item(d, kPlay)));
        ASSERT_TRUE(rzp_dlg_user_click(d, kPlay)); // plays again
        steps.push_back(recorder_.take());
        buttons.push_back(text_of(rzp_dlg_item(d, kPlay)));
        // Back to a.wav with the loop box now on, so it plays looping.
        ASSERT_TRUE(rzp_dlg_user_key_in(d, kFiles, VK_UP));
        steps.push_back(recorder_.take());
        infos.push_back(text_of(rzp_dlg_item(d, kInfo)));
        rzp_dlg_user_click(d, IDOK);
    }));
    // Every step begins with "stop": the dialog stops the preview before each play, so at most one
    // file sounds at a time.
    const std::vector<std::vector<std::string>> want = {
        {"stop", "play a.wav once key 0"},     {"stop", "play b.rzvoice once key 0"},
        {"stop", "play b.rzvoice loop key 0"}, {"stop"},
        {"stop", "play b.rzvoice loop key 0"}, {"stop", "play a.wav loop key 0"},
    };
    EXPECT_EQ(steps, want);
    // After the Up key the info box again shows a.wav's text, as answered by the recorder for the
    // last play.
    EXPECT_EQ(infos, (std::vector<std::u16string>{u"heard " + in_media("a.wav") + u"\r\n 44100 Hz",
                                                  u"heard " + in_media("a.wav") + u"\r\n 44100 Hz"}));
    // Stop while a sound goes, Play after the stop, Stop again after playing anew.
    EXPECT_EQ(buttons, (std::vector<std::u16string>{u"Stop", u"Play", u"Stop"}));
    for (bool on : recorder_.cursor_while_loading)
        EXPECT_TRUE(on) << "the wait cursor shows while a file loads";
    // The cursor is off again once the dialog has closed.
    EXPECT_FALSE(rzp_wait_cursor_is_on());
    const char16_t* path = nullptr;
    ASSERT_TRUE(select_->get_selected(&path));
    EXPECT_EQ(std::u16string(path), in_media("a.wav"));
    // The loop box was turned on during the dialog, and the choice carries it.
    EXPECT_TRUE(select_->is_loop());
}

// A sound that ends by itself turns the Stop button back into Play; one that sounds on keeps
// it, and Play then plays the file again.
TEST_F(Hear, ThePlayButtonFollowsThePreviewsEnd) {
    make(media16(), 0x0F, false);
    std::vector<std::u16string> buttons;
    std::vector<std::string> played_again;
    bool turned = false;
    EXPECT_FALSE(run([&](rzpWindow* d) {
        ASSERT_TRUE(rzp_dlg_user_pick(d, kFiles, in_media("a.wav").c_str()));
        // Several of the dialog's looks at the preview pass while it sounds.
        QElapsedTimer waited;
        waited.start();
        // Events run for 300 ms while the recorder still reports sounding, so the button must hold
        // Stop through several of the dialog's checks.
        while (waited.elapsed() < 300)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        buttons.push_back(text_of(rzp_dlg_item(d, kPlay)));
        recorder_.sounding = false; // the sound came to its end
        // Runs events until the dialog's next check sees the sound ended and the button reads Play
        // again.
        turned = rztest::pump_until([&] { return text_of(rzp_dlg_item(d, kPlay)) == u"Play"; });
        // Calls made meanwhile are dropped, so played_again holds only what the Play click caused.
        recorder_.take();
        ASSERT_TRUE(rzp_dlg_user_click(d, kPlay));
        played_again = recorder_.take();
        buttons.push_back(text_of(rzp_dlg_item(d, kPlay)));
        rzp_dlg_user_click(d, IDCANCEL);
    }));
    EXPECT_TRUE(turned) << "the button still read Stop after the sound ended";
    // Stop before the sound ended, and Stop again right after Play played the file anew.
    EXPECT_EQ(buttons, (std::vector<std::u16string>{u"Stop", u"Stop"}));
    EXPECT_EQ(played_again, (std::vector<std::string>{"stop", "play a.wav once key 0"}));
}

TEST_F(Hear, EveryWayOfEndingLeavesThePreviewStoppedAndOnlyAChoiceGivesAPath) {
    struct Case {
        const char* what;
        std::function<void(rzpWindow*)> end;
        bool chosen;
    } cases[] = {
        {"ok", [](rzpWindow* d) { rzp_dlg_user_click(d, IDOK); }, true},
        {"enter", [](rzpWindow* d) { rzp_dlg_user_key(d, VK_RETURN); }, true},
        {"double-click",
         [&](rzpWindow* d) { rzp_dlg_user_double_click(d, kFiles, in_media("H.Ogg").c_str()); }, true},
        {"cancel", [](rzpWindow* d) { rzp_dlg_user_click(d, IDCANCEL); }, false},
        {"esc", [](rzpWindow* d) { rzp_dlg_user_key(d, VK_ESCAPE); }, false},
        {"close box", [](rzpWindow* d) { rzp_dlg_user_close(d); }, false},
    };
    for (const Case& c : cases) {
        for (bool add_unit : {false, true}) {
            // Mask 0x1F shows the add-unit box, and set's loop true makes the loop box start
            // checked.
            make(media16(), 0x1F, true);
            // Calls left over from the previous case are dropped, so calls.back() below belongs to
            // this run.
            recorder_.take();
            const bool r = run([&](rzpWindow* d) {
                ASSERT_TRUE(rzp_dlg_user_pick(d, kFiles, in_media("d.ogg").c_str()));
                EXPECT_TRUE(rzp_control_get_check(rzp_dlg_item(d, kLoop))) << "set's loop";
                // Turned off, so a chosen result must report is_loop false, the box's state at the
                // end rather than set's.
                rzp_dlg_user_click(d, kLoop); // off
                if (add_unit) rzp_dlg_user_click(d, kAddUnit);
                c.end(d);
            });
            EXPECT_EQ(r, c.chosen) << c.what;
            ASSERT_FALSE(recorder_.calls.empty());
            // Whatever ends the dialog, the last thing asked of the preview is an immediate stop.
            EXPECT_EQ(recorder_.calls.back(), "stop") << c.what;
            const char16_t* path = nullptr;
            EXPECT_EQ(select_->get_selected(&path), c.chosen) << c.what;
            if (c.chosen) {
                // The double-click chooses the file clicked, H.Ogg, over d.ogg picked before; OK
                // and Enter choose the selected d.ogg.
                const std::string name = std::string(c.what) == "double-click" ? "H.Ogg" : "d.ogg";
                EXPECT_EQ(std::u16string(path), in_media(name)) << c.what;
                EXPECT_FALSE(select_->is_loop()) << c.what;
                EXPECT_EQ(select_->is_add_unit(), add_unit) << c.what;
            } else {
                // Ending without a choice leaves no path, and is_add_unit false even when the box
                // was clicked.
                EXPECT_EQ(path, nullptr);
                EXPECT_FALSE(select_->is_add_unit()) << c.what;
            }
        }
    }
}

TEST_F(Hear, OkWithoutAFileDoesNothing) {
    make(media16(), 0x0F, false);
    bool ended_by_ok = true;
    EXPECT_FALSE(run([&](rzpWindow* d) {
        // With no file selected neither OK nor Enter ends the dialog.
        rzp_dlg_user_click(d, IDOK);
        rzp_dlg_user_key(d, VK_RETURN);
        ended_by_ok = rzp_dlg_is_ended(d, nullptr);
        rzp_dlg_user_click(d, IDCANCEL);
    }));
    EXPECT_FALSE(ended_by_ok);
    // Nothing was chosen, so no history file was written.
    EXPECT_FALSE(fs::exists(history_file())) << "nothing chosen, nothing written";
}

TEST_F(Hear, JapaneseLabels) {
    make(media16(), 0x1F, false, true);
    std::vector<std::u16string> texts;
    run([&](rzpWindow* d) {
        // The loop box, the add-unit box, the label with id 1007, the play button, OK and Cancel,
        // then the dialog's title.
        for (int id : {kLoop, kAddUnit, 1007, kPlay, IDOK, IDCANCEL})
            texts.push_back(text_of(rzp_dlg_item(d, id)));
        texts.push_back(text_of(d));
        rzp_dlg_user_pick(d, kFiles, in_media("a.wav").c_str());
        // After a pick the play button shows the stop wording of the Japanese set.
        texts.push_back(text_of(rzp_dlg_item(d, kPlay)));
        rzp_dlg_user_click(d, IDCANCEL);
    });
    EXPECT_EQ(texts, (std::vector<std::u16string>{u"ループ", u"ユニットを追加", u"履歴", u"再生", u"OK",
                                                  u"キャンセル", u"音源の選択", u"停止"}));
}

// ---- history -------------------------------------------------------------------------------

TEST_F(Hear, TheHistoryCarriesTheFolderAndTheChoiceToTheNextDialog) {
    make(media16(), 0x0F, false);
    // Choosing c.rznoise with OK saves the media folder and that file into the history "his-test".
    ASSERT_TRUE(run([&](rzpWindow* d) {
        rzp_dlg_user_pick(d, kFiles, in_media("c.rznoise").c_str());
        rzp_dlg_user_click(d, IDOK);
    }));
    // A start folder that does not exist, so the dialog opens on the history's folder, the media
    // folder.
    make(u16((dir_ / "missing").string()), 0x0F, false);
    std::u16string first;
    int count = -1;
    ASSERT_TRUE(run([&](rzpWindow* d) {
        EXPECT_EQ(root_of(d, kFiles), media16());
        rzpWindow* combo = rzp_dlg_item(d, kHistory);
        count = rzp_combo_count(combo);
        char16_t buf[300];
        rzp_combo_get_text(combo, 0, buf, 300);
        first = buf;
        recorder_.take();
        // Taking the history's first entry stops, plays c.rznoise and selects it in the list, as a
        // pick in the list would.
        ASSERT_TRUE(rzp_dlg_user_select(d, kHistory, 0));
        EXPECT_EQ(recorder_.take(), (std::vector<std::string>{"stop", "play c.rznoise once key 0"}));
        EXPECT_EQ(selected(d, kFiles), in_media("c.rznoise"));
        rzp_dlg_user_click(d, IDOK);
    }));
    // One entry: the single file chosen before.
    EXPECT_EQ(count, 1);
    EXPECT_EQ(first, in_media("c.rznoise"));
    // A dialog for other types does not offer it.
    make(media16(), 0x01, false);
    run([&](rzpWindow* d) {
        count = rzp_combo_count(rzp_dlg_item(d, kHistory));
        rzp_dlg_user_click(d, IDCANCEL);
    });
    EXPECT_EQ(count, 0);
}

// A click of the mouse on a folder of the tree or a file of the list, as the view gets it: the
// dialog is shown, the item brought into view and pressed and released where it is drawn.
bool mouse_click(rzpWindow* dialog, int id, const fs::path& path) {
    QWidget* window = rzpq_widget(dialog);
    auto* view = qobject_cast<QAbstractItemView*>(rzpq_widget(rzp_dlg_item(dialog, id)));
    // Fails when the dialog has no widget or the control is not an item view.
    if (!window || !view) return false;
    // The dialog is shown so the view has a geometry; an item's rectangle is only valid where it
    // is laid out.
    window->show();
    QCoreApplication::processEvents();
    const QString name = QString::fromStdString(path.string());
    // The tree's model finds a folder by its path; the list's rows are looked up by the file name
    // they show.
    const auto index_of = [&] {
        if (auto* files = qobject_cast<QFileSystemModel*>(view->model())) return files->index(name);
        // A list's rows are its folder's files by name.
        const QString file = QString::fromStdString(path.filename().string());
        for (int r = 0; r < view->model()->rowCount(); ++r)
            if (view->model()->index(r, 0).data().toString() == file) return view->model()->index(r, 0);
        return QModelIndex();
    };
    // The model reads folders on a thread of its own and the view lays its rows out later: on
    // a busy machine the item may not be drawn where its row will be yet. Wait until the point
    // pressed is the item's.
    QModelIndex index;
    QPoint at;
    bool placed = false;
    // Up to ten seconds for the item to be found and drawn where the view would hit it.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!placed && std::chrono::steady_clock::now() < until) {
        index = index_of();
        if (index.isValid()) {
            view->scrollTo(index);
            QCoreApplication::processEvents();
            at = view->visualRect(index).center();
            // Placed only when the point at the middle of the item's rectangle maps back to that
            // same item.
            placed = view->visualRect(index).isValid() && view->indexAt(at) == index;
        }
        if (!placed) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(10);
        }
    }
    if (!placed) return false;
    // A press while the model is still sorting what it read can miss its row on a busy machine;
    // the user would click again. (A click that selects but is not told stays untold however
    // often it comes: the item is current already.)
    const auto clicks_until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < clicks_until) {
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            // The press holds the left button and the release holds none, as a real click reports.
            const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
            QMouseEvent e(type, QPointF(at), QPointF(view->viewport()->mapToGlobal(at)), Qt::LeftButton, held,
                          Qt::NoModifier);
            QCoreApplication::sendEvent(view->viewport(), &e);
        }
        index = index_of();
        // Done as soon as the item is selected after a press and release.
        if (index.isValid() && view->selectionModel()->isSelected(index)) return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        index = index_of();
        // The item left the model, so the click cannot be made.
        if (!index.isValid()) return false;
        view->scrollTo(index);
        QCoreApplication::processEvents();
        // The rows may have moved while the model sorted, so the point is taken again before the
        // next click.
        at = view->visualRect(index).center();
    }
    // After ten seconds of clicks the click counts as made; the caller's own checks on what was
    // listed or heard then decide.
    return true;
}

// A folder clicked in the tree is listed, whether it lies beside the one shown first or below
// it, and a file clicked in the list is heard.
TEST_F(Hear, AFolderClickedInTheTreeIsListedAndAFileClickedIsHeard) {
    const fs::path one = dir_ / "walk" / "one";
    const fs::path two = dir_ / "walk" / "two";
    const fs::path deep = two / "deep";
    fs::create_directories(one);
    fs::create_directories(deep);
    rztest::write_file(one / "first.wav", "junk");
    rztest::write_file(two / "second.wav", "junk");
    rztest::write_file(two / "third.wav", "junk");
    rztest::write_file(deep / "fourth.wav", "junk");
    // Starts in "one" showing only WAV files, so each list holds the one or two WAVs of its
    // folder.
    make(u16(one.string()), 0x01, false);
    std::vector<std::vector<std::string>> seen;
    std::vector<std::u16string> roots;
    std::vector<std::string> heard;
    run([&](rzpWindow* d) {
        seen.push_back(listed_names(d));
        // "two" lies beside the first folder shown and "deep" below "two", the two ways a folder
        // can be reached in the tree.
        for (const fs::path& folder : {two, deep}) {
            ASSERT_TRUE(mouse_click(d, kFolders, folder));
            roots.push_back(root_of(d, kFiles));
            // The list reads the new folder after the click, so it is waited for before its names
            // are read.
            ASSERT_TRUE(rzp_files_wait(d, kFiles, kWait));
            seen.push_back(listed_names(d));
        }
        recorder_.take();
        // A mouse click on a file plays it as a pick does: stop, then play once with key 0.
        ASSERT_TRUE(mouse_click(d, kFiles, deep / "fourth.wav"));
        heard = recorder_.take();
        rzp_dlg_user_click(d, IDCANCEL);
    });
    EXPECT_EQ(roots, (std::vector<std::u16string>{u16(two.string()), u16(deep.string())}));
    EXPECT_EQ(seen, (std::vector<std::vector<std::string>>{
                        {"first.wav"}, {"second.wav", "third.wav"}, {"fourth.wav"}}));
    EXPECT_EQ(heard, (std::vector<std::string>{"stop", "play fourth.wav once key 0"}));
}

TEST_F(Hear, TheHistoryKeepsTheNewestTwentyOnceEach) {
    std::vector<std::u16string> files;
    // Twenty-one files n0.wav to n20.wav, one more than the history holds.
    for (int i = 0; i < 21; ++i) {
        const fs::path p = media() / numbered("n", i);
        rztest::write_file(p, "x");
        files.push_back(u16(p.string()));
    }
    rezonaHearHistory h;
    for (const auto& f : files)
        ASSERT_TRUE(h.add(f.c_str()));
    // Choosing n5.wav again moves it to the top instead of adding it twice; the list is then n5,
    // n20 down to n1 without n5, twenty names, and n0, the oldest, is gone.
    ASSERT_TRUE(h.add(files[5].c_str())); // chosen again: to the top, not twice
    ASSERT_TRUE(h.set_folder(media16().c_str()));
    ASSERT_TRUE(h.save(&temp_, u"his-test"));
    rezonaHearHistory back;
    ASSERT_TRUE(back.load(&temp_, u"his-test"));
    EXPECT_EQ(std::u16string(back.get_folder()), media16());
    std::vector<std::u16string> got;
    for (int i = 0; i < back.get_count(); ++i)
        got.push_back(back.get_file(i));
    std::vector<std::u16string> want = {files[5]};
    for (int i = 20; i >= 1; --i)
        if (i != 5) want.push_back(files[static_cast<size_t>(i)]);
    EXPECT_EQ(got, want) << "newest first, the oldest gone, the repeated one moved up";
    // Twenty entries are kept, which is k_max.
    EXPECT_EQ(back.get_count(), rezonaHearHistory::k_max);
}

// Names that are not UTF-8, in the folder's name and the files', go into the history and come
// back byte for byte: the file opens by the name read back, and the file holds the bytes.
TEST_F(Hear, NamesThatAreNotUtf8ComeBackFromTheHistoryByteForByte) {
    const fs::path folder = dir_ / "f\xe9te";
    fs::create_directories(folder);
    const std::string names[] = {"caf\xe9.wav", "bad_\xff\xfe_name.wav", "lone_\x80.ogg",
                                 "mixed_\xe3\x82\xbd\xc0.rzvoice", "skull_\xf0\x9f\x92\x80.wav"};
    // The program's form of an OS path, which keeps the bytes that are not UTF-8 so they can be
    // turned back.
    auto kept = [](const fs::path& p) {
        char16_t out[qoPath_buffer] = {};
        EXPECT_TRUE(qoPath_from_os(p.c_str(), out));
        return std::u16string(out);
    };
    rezonaHearHistory h;
    for (const std::string& name : names) {
        rztest::write_file(folder / name, "x");
        ASSERT_TRUE(h.add(kept(folder / name).c_str()));
    }
    ASSERT_TRUE(h.set_folder(kept(folder).c_str()));
    ASSERT_TRUE(h.save(&temp_, u"his-test"));
    // The file holds the folder line and then the five names newest first, each in its raw bytes.
    std::string want = folder.string() + "\n";
    for (int i = 4; i >= 0; --i)
        want += (folder / names[i]).string() + "\n";
    EXPECT_EQ(rztest::read_file(history_file()), want) << "the names' own bytes";
    rezonaHearHistory back;
    ASSERT_TRUE(back.load(&temp_, u"his-test"));
    EXPECT_EQ(std::u16string(back.get_folder()), kept(folder));
    ASSERT_EQ(back.get_count(), 5);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(names[4 - i]);
        EXPECT_EQ(std::u16string(back.get_file(i)), kept(folder / names[4 - i]));
        // Each name read back opens the very file written, so no byte of it was lost.
        FILE* f = qoFile_open_r(back.get_file(i));
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
}

TEST_F(Hear, ACorruptHistoryIsReadWithoutHarm) {
    const std::string a = (media() / "a.wav").string(), b = (media() / "b.rzvoice").string();
    const std::string m = media().string();
    // In "a file for the folder" the first line is a file, so no folder is kept, that line is used
    // up, and only b follows; relative, missing, repeated and folder lines are dropped, and a NUL
    // ends what is read.
    struct Case {
        const char* what;
        std::string bytes;
        std::u16string folder;
        std::vector<std::string> files;
    } cases[] = {
        {"plain", m + "\n" + a + "\n" + b + "\n", media16(), {a, b}},
        {"CR and CR LF", m + "\r" + a + "\r\n" + b, media16(), {a, b}},
        {"relative, missing, folders, repeats",
         m + "\nmedia/a.wav\n" + a + "\n/nowhere/x.wav\n" + m + "\n" + a + "\n" + b + "\n",
         media16(),
         {a, b}},
        {"a file for the folder", a + "\n" + b + "\n", u"", {b}},
        {"NUL ends the text", m + "\n" + a + std::string(1, '\0') + "\n" + b + "\n", media16(), {a}},
        {"over-long lines",
         m + "\n/" + std::string(300, 'x') + "\n" + a + "\n" + "/" + std::string(1000, 'y') + "\n" + b,
         media16(),
         {a, b}},
        // The folder and twenty files of the longest UTF-8 form are the most a history holds:
        // a larger file is refused before it is read.
        {"larger than the largest history",
         m + "\n" + a + "\n" + "/" + std::string(100000, 'y') + "\n" + b,
         u"",
         {}},
        {"a 260-unit path",
         m + "\n" + (media() / long_over_).string() + "\n" + (media() / long_ok_).string() + "\n",
         media16(),
         {(media() / long_ok_).string()}},
        // A line that is not UTF-8 is a name with its bytes kept: this one is not absolute.
        {"not UTF-8", m + "\n" + a + "\n\xff\xfe\x80\n" + b + "\n", media16(), {a, b}},
        {"binary", std::string("\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR", 16), u"", {}},
        {"empty", "", u"", {}},
        {"FIFO and link loop", m + "\n" + m + "/pipe.ogg\n" + m + "/loop.wav\n" + a + "\n", media16(), {a}},
    };
    // Each case writes a fresh history; what load answers is not checked, only what it kept.
    for (const Case& c : cases) {
        fs::create_directories(history_file().parent_path());
        rztest::write_file(history_file(), c.bytes);
        rezonaHearHistory h;
        h.load(&temp_, u"his-test");
        EXPECT_EQ(std::u16string(h.get_folder()), c.folder) << c.what;
        std::vector<std::string> got;
        for (int i = 0; i < h.get_count(); ++i)
            got.push_back(narrow(h.get_file(i)));
        EXPECT_EQ(got, c.files) << c.what;
    }
    // Forty-odd valid lines: the first twenty are kept.
    std::string many = m + "\n";
    // a three times: kept once.
    for (int i = 0; i < 3; ++i)
        many += a + "\n";
    // k0 to k24 follow, but with a taking the first place only k0 to k18 fit, so the entry at
    // index 19 is k18.wav.
    for (int i = 0; i < 25; ++i) {
        rztest::write_file(media() / numbered("k", i), "x");
        many += (media() / numbered("k", i)).string() + "\n";
    }
    rztest::write_file(history_file(), many);
    rezonaHearHistory h;
    ASSERT_TRUE(h.load(&temp_, u"his-test"));
    EXPECT_EQ(h.get_count(), rezonaHearHistory::k_max);
    EXPECT_EQ(narrow(h.get_file(0)), a);
    EXPECT_EQ(narrow(h.get_file(19)), (media() / "k18.wav").string());
}

TEST_F(Hear, ASparseHistoryOfTwoGigabytesIsRefusedUnread) {
    fs::create_directories(history_file().parent_path());
    rztest::write_file(history_file(), media().string() + "\n" + (media() / "a.wav").string() + "\n");
    // A sparse file of two billion bytes; load refuses it by its size, so nothing is read, no
    // entry is kept and the folder stays empty.
    fs::resize_file(history_file(), 2000000000);
    rezonaHearHistory h;
    EXPECT_FALSE(h.load(&temp_, u"his-test"));
    EXPECT_EQ(h.get_count(), 0);
    EXPECT_EQ(std::u16string(h.get_folder()), u"");
}

TEST_F(Hear, AFailedSaveKeepsTheOldHistory) {
    rezonaHearHistory h;
    ASSERT_TRUE(h.add(in_media("a.wav").c_str()));
    ASSERT_TRUE(h.save(&temp_, u"his-test"));
    const std::string before = rztest::read_file(history_file());
    ASSERT_FALSE(before.empty());
    // Each step of the save fails in turn: write, flush, sync, close and the final rename.
    for (rzpFault f : {rzpFault::write, rzpFault::flush, rzpFault::sync, rzpFault::close, rzpFault::rename}) {
        rezonaHearHistory other;
        ASSERT_TRUE(other.add(in_media("b.rzvoice").c_str()));
        rzp_fault_arm(f);
        EXPECT_FALSE(other.save(&temp_, u"his-test")) << static_cast<int>(f);
        rzp_fault_clear();
        // The old file is untouched whichever step failed.
        EXPECT_EQ(rztest::read_file(history_file()), before) << static_cast<int>(f);
        // No half-written file is left beside it: the folder holds the history and nothing else.
        EXPECT_EQ(rztest::names_in(history_file().parent_path()), (std::vector<std::string>{"his-test"}));
    }
    // Through the dialog: the choice is made even when its record cannot be written.
    make(media16(), 0x0F, false);
    rzp_fault_arm(rzpFault::rename);
    // The dialog still answers true with d.ogg chosen, though its record could not be written.
    EXPECT_TRUE(run([&](rzpWindow* d) {
        rzp_dlg_user_pick(d, kFiles, in_media("d.ogg").c_str());
        rzp_dlg_user_click(d, IDOK);
    }));
    rzp_fault_clear();
    EXPECT_EQ(rztest::read_file(history_file()), before);
}

// ---- the real preview ----------------------------------------------------------------------

std::vector<uint8_t> constant_wav(int frames, int16_t level) {
    // Interleaved stereo at one level throughout, two samples per frame; 44100 frames make one
    // second at 44100 Hz.
    return rztest::wav_file(std::vector<int16_t>(static_cast<size_t>(frames) * 2, level), 2, 44100);
}

std::vector<uint8_t> a_voice_file() {
    rztest::VoiceFileVoice v;
    v.data_flags = 0x03;
    v.wave = {{0, 0}, {64, 100}, {128, -100}, {192, 50}};
    v.envelope_head = {{0, 0}, {10, 128}};
    v.tail = {50, 0};
    return rztest::voice_file({v});
}

std::vector<uint8_t> a_noise_file() {
    rztest::NoiseLayer layer;
    layer.envelope = {{0, 100}, {1000, 100}};
    layer.main = {1, 0, 4400, 1000, 0};
    return rztest::noise_file(44100, {layer});
}

// The largest magnitude in [from, min(to, size)), worked in int so the magnitude of -32768 fits;
// an empty range answers 0.
int peak(const std::vector<int16_t>& v, size_t from, size_t to = SIZE_MAX) {
    int p = 0;
    for (size_t i = from; i < std::min(to, v.size()); ++i)
        p = std::max(p, std::abs(static_cast<int>(v[i])));
    return p;
}

// The real listen preview on its player, on a null device stepped a period every millisecond,
// with its output tapped.
struct RealPreview {
    rzpNullAudioDevice device{true};
    rztest::AudioTap tap;
    rznaService service{RZ_MEM_CALLBACKS};
    rezonawinPlayer player;
    rezonawinWoice preview;
    // Made only after the stream started, and reset in the destructor only after the player has
    // stopped.
    std::unique_ptr<rztest::Stepper> stepper;

    void start() {
        // The tap is attached before the player starts, so it sees every buffer from the first.
        tap.attach(device);
        service.init();
        ASSERT_TRUE(player.init(&service, 16, 16, &device));
        // A period of 0.01 seconds at 44100 Hz is 441 frames, the count handed to the stepper
        // below.
        ASSERT_TRUE(player.start_stream(2, 44100, 0.01f));
        ASSERT_TRUE(preview.init(&player));
        preview.set_output_sps(44100);
        stepper = std::make_unique<rztest::Stepper>(device, 441);
    }
    // Releases the preview, then stops the player, then the stepper, in that order.
    ~RealPreview() {
        preview.release();
        player.stop_and_wait(0.01f, 10, 3.0f);
        stepper.reset();
    }
    // The device runs ten times faster than the clock, so how many of its buffers pass before the
    // stream takes an order depends on how the threads are scheduled: the waits below look for
    // where sound begins, or for the orders taken, rather than counting on a number of buffers.
    size_t mark() const { return tap.samples(1).size(); }
    // Waits until n more buffers of output came through; answers their peak.
    int next_peak(int n) {
        // Counts each buffer as 882 of the tap's samples; answers -1 when fewer came within the
        // wait.
        const size_t from = mark();
        if (!rztest::eventually([&] { return tap.samples(1).size() > from + static_cast<size_t>(n) * 882; }))
            return -1;
        return peak(tap.samples(1), from);
    }
    // Waits for sound after the mark from, then for n buffers from where it began; answers their
    // peak, or 0 when nothing sounded in the wait.
    int sound_peak(size_t from, int n) {
        size_t onset = 0;
        const bool began = rztest::eventually(
            [&] {
                // Scans only what came since the last look: from is moved to the end after each
                // look that found nothing, so no sample is scanned twice.
                const std::vector<int16_t> v = tap.samples(1);
                for (size_t i = from; i < v.size(); ++i)
                    if (v[i] != 0) {
                        onset = i;
                        return true;
                    }
                from = v.size();
                return false;
            },
            kWait);
        // No sound began in the wait, so the peak is 0.
        if (!began) return 0;
        const size_t end = onset + static_cast<size_t>(n) * 882;
        // Sound began but not enough followed it, so -1, which no caller takes for silence or for
        // sound.
        if (!rztest::eventually([&] { return tap.samples(1).size() >= end; })) return -1;
        return peak(tap.samples(1), onset, end);
    }
    // Waits until the stream took every order queued and the device played every buffer the
    // stream made up to two after that: what comes through from then on follows the orders.
    void settle() {
        ASSERT_TRUE(rztest::eventually([&] { return rztest::queued_orders(player).empty(); }, kWait));
        // Two submits past the current count, so every buffer the stream made before its orders
        // were taken has been played out.
        const uint64_t next = device.get_counters().submits + 2;
        ASSERT_TRUE(device.wait_submits(next, kWait));
        ASSERT_TRUE(device.wait_buffers_ended(next, kWait));
    }
};

TEST_F(Hear, TheRealPreviewSoundsEachKindOneAtATimeAndFallsSilentAfterTheDialog) {
    const fs::path sounds = dir_ / "sounds";
    fs::create_directories(sounds);
    auto save = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
        rztest::write_file(sounds / name, std::string(bytes.begin(), bytes.end()));
        return u16((sounds / name).string());
    };
    // Two identical one-second files at level 6000, so a second voice added to the first would
    // raise the peak.
    const std::u16string w1 = save("1.wav", constant_wav(44100, 6000));
    const std::u16string w2 = save("2.wav", constant_wav(44100, 6000));
    const std::u16string voice = save("3.rzvoice", a_voice_file());
    const std::u16string noise = save("4.rznoise", a_noise_file());
    const std::u16string ogg =
        save("5.ogg", rztest::ogg_encode(rztest::ogg_tones(44100, 2, 44100), 2, 44100));

    RealPreview real;
    ASSERT_NO_FATAL_FAILURE(real.start());
    rezonaHearSelect* s = nullptr;
    ASSERT_TRUE(rezonaHearSelect_create(&s, &real.preview, &temp_, "his-rzk-woice"));
    std::unique_ptr<rezonaHearSelect> own(s);
    // Looping, so each sound lasts while it is measured.
    ASSERT_TRUE(s->set(u16(sounds.string()).c_str(), 0x0F, true, false));
    int single = 0, both = 0;
    std::vector<std::string> silent_kinds;
    std::u16string info;
    presenter_.dialog_acts.push_back(
        {"DLG_HEARSELECT", [&](rzpWindow* d) {
             ASSERT_TRUE(rzp_files_wait(d, kFiles, kWait));
             const size_t at = real.mark();
             ASSERT_TRUE(rzp_dlg_user_pick(d, kFiles, w1.c_str()));
             // The peak of w1 alone, measured from where its sound began.
             single = real.sound_peak(at, 12); // the steady level of one looping voice
             ASSERT_TRUE(rzp_dlg_user_pick(d, kFiles, w2.c_str()));
             // Picking w2 must stop w1 first; if both sounded the peak would rise above one
             // voice's, and the test allows 2% over it.
             both = real.next_peak(12);
             for (const std::u16string* p : {&voice, &noise, &ogg}) {
                 ASSERT_TRUE(rzp_dlg_user_click(d, kPlay)); // stop, so that only the next can sound
                 ASSERT_NO_FATAL_FAILURE(real.settle());
                 // Silence after the stop proves the next sound is the next pick's alone.
                 ASSERT_EQ(real.next_peak(12), 0);
                 const size_t from = real.mark();
                 ASSERT_TRUE(rzp_dlg_user_pick(d, kFiles, p->c_str()));
                 // A kind that gives no sound, or too little to measure, is recorded by name.
                 if (real.sound_peak(from, 12) <= 0) silent_kinds.push_back(narrow(*p));
             }
             info = text_of(rzp_dlg_item(d, kInfo));
             rzp_dlg_user_click(d, IDOK);
         }});
    ASSERT_TRUE(rezonaHearSelect_dialog(nullptr, s));
    EXPECT_GT(single, 1000);
    EXPECT_LE(both, single + single / 50) << "two preview voices sounded at once";
    EXPECT_EQ(silent_kinds, std::vector<std::string>{}) << "each kind sounds";
    // The ogg holds 44100 frames at 44100 Hz, hence 1.00 sec.
    EXPECT_EQ(info, u"5.ogg\r\n Stereo\r\n 44100 Hz\r\n 1.00 sec");
    const char16_t* path = nullptr;
    ASSERT_TRUE(s->get_selected(&path));
    EXPECT_EQ(std::u16string(path), ogg);
    // The stop was ordered before the dialog returned; what was queued before it drains, and
    // nothing sounds after.
    ASSERT_NO_FATAL_FAILURE(real.settle());
    // Twenty buffers after the settle must be all zero.
    EXPECT_EQ(real.next_peak(20), 0) << "silent after the dialog";
}

// Through the real preview: a short sound not looped turns the button back to Play once it has
// played; a looped one keeps Stop.
TEST_F(Hear, TheRealPreviewsButtonTurnsBackOnceASoundHasPlayed) {
    const fs::path sounds = dir_ / "sounds";
    fs::create_directories(sounds);
    // 44100 / 4 = 11025 frames, a quarter of a second.
    const std::vector<uint8_t> wav = constant_wav(44100 / 4, 6000);
    rztest::write_file(sounds / "short.wav", std::string(wav.begin(), wav.end()));
    const std::u16string file = u16((sounds / "short.wav").string());
    RealPreview real;
    ASSERT_NO_FATAL_FAILURE(real.start());
    for (const bool loop : {false, true}) {
        SCOPED_TRACE(loop ? "looped" : "once");
        rezonaHearSelect* s = nullptr;
        ASSERT_TRUE(rezonaHearSelect_create(&s, &real.preview, &temp_, "his-pcm"));
        std::unique_ptr<rezonaHearSelect> own(s);
        ASSERT_TRUE(s->set(u16(sounds.string()).c_str(), 0x01, loop, false));
        std::u16string first;
        int heard = -1;
        bool turned = false;
        // For the looped case the button gets only 1000 to turn, and must not; the once case gets
        // the full kWait.
        presenter_.dialog_acts.push_back({"DLG_HEARSELECT", [&](rzpWindow* d) {
                                              ASSERT_TRUE(rzp_files_wait(d, kFiles, kWait));
                                              const size_t at = real.mark();
                                              ASSERT_TRUE(rzp_dlg_user_pick(d, kFiles, file.c_str()));
                                              first = text_of(rzp_dlg_item(d, kPlay));
                                              heard = real.sound_peak(at, 4);
                                              // The quarter second plays in tens of milliseconds
                                              // of the stepped device.
                                              turned = rztest::pump_until(
                                                  [&] { return text_of(rzp_dlg_item(d, kPlay)) == u"Play"; },
                                                  loop ? 1000 : kWait);
                                              rzp_dlg_user_click(d, IDCANCEL);
                                          }});
        EXPECT_FALSE(rezonaHearSelect_dialog(nullptr, s));
        // Right after the pick the button reads Stop in both cases.
        EXPECT_EQ(first, u"Stop");
        // Over 1000 shows the file did sound before the button was checked.
        EXPECT_GT(heard, 1000) << "it sounded";
        EXPECT_EQ(turned, !loop);
    }
}

// A file of a listed type that cannot be read says so, in place of the description of the file
// heard before it, and nothing sounds.
TEST_F(Hear, AFileThatCannotBeReadSaysSoAndShowsNothingOfThePreviousFile) {
    const fs::path sounds = dir_ / "sounds";
    fs::create_directories(sounds);
    auto save = [&](const std::string& name, const std::string& bytes) {
        rztest::write_file(sounds / name, bytes);
        return u16((sounds / name).string());
    };
    const std::vector<uint8_t> wav = constant_wav(44100, 6000);
    const std::u16string good = save("good.wav", std::string(wav.begin(), wav.end()));
    struct Row {
        const char* name;
        std::string bytes;
        bool japanese;
        const char16_t* says;
    } rows[] = {
        {"cut.wav", std::string(wav.begin(), wav.begin() + 60), false, u"cut.wav\r\n cannot be read"},
        {"text.ogg", "not a sound", false, u"text.ogg\r\n cannot be read"},
        {"empty.rznoise", "", false, u"empty.rznoise\r\n cannot be read"},
        {"junk.rzvoice", "RZVOICE-junk", true, u"junk.rzvoice\r\n 読み込めません"},
    };
    RealPreview real;
    ASSERT_NO_FATAL_FAILURE(real.start());
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const std::u16string bad = save(r.name, r.bytes);
        rezonaHearSelect* s = nullptr;
        ASSERT_TRUE(rezonaHearSelect_create(&s, &real.preview, &temp_, "his-pcm"));
        std::unique_ptr<rezonaHearSelect> own(s);
        ASSERT_TRUE(s->set(u16(sounds.string()).c_str(), 0x0F, true, r.japanese));
        std::u16string before, after, button;
        int peak_after = -1;
        presenter_.dialog_acts.push_back({"DLG_HEARSELECT", [&](rzpWindow* d) {
                                              ASSERT_TRUE(rzp_files_wait(d, kFiles, kWait));
                                              // The good file is heard first, so the info box
                                              // holds its text for the bad file to replace.
                                              ASSERT_TRUE(rzp_dlg_user_pick(d, kFiles, good.c_str()));
                                              before = text_of(rzp_dlg_item(d, kInfo));
                                              ASSERT_TRUE(rzp_dlg_user_pick(d, kFiles, bad.c_str()));
                                              after = text_of(rzp_dlg_item(d, kInfo));
                                              button = text_of(rzp_dlg_item(d, kPlay));
                                              // The good file's sound, if it began, ends.
                                              real.settle();
                                              peak_after = real.next_peak(12);
                                              rzp_dlg_user_click(d, IDCANCEL);
                                          }});
        EXPECT_FALSE(rezonaHearSelect_dialog(nullptr, s));
        // The good file's info begins with its name.
        EXPECT_EQ(before.substr(0, 8), u"good.wav") << "the good file is described";
        EXPECT_EQ(after, r.says);
        // The button is back at Play, in the row's language, since nothing sounds.
        EXPECT_EQ(button, r.japanese ? u"再生" : u"Play");
        EXPECT_EQ(peak_after, 0) << "nothing sounds";
    }
}

} // namespace

namespace {

// A file whose name is not UTF-8 is listed with U+FFFD for the bytes that are not, and the
// program is given its name with those bytes kept (each as U+DC00 + byte), by which the preview
// reads the real file. Two such names that read alike cannot be told apart, and neither is
// listed.
TEST_F(Hear, AFileWhoseNameIsNotUtf8IsListedWithReplacementsAndHeardByItsRealName) {
    const fs::path sounds = dir_ / "sounds";
    fs::create_directories(sounds);
    const std::vector<uint8_t> wav = constant_wav(44100, 6000);
    const std::string bytes(wav.begin(), wav.end());
    // Bytes 0xFF and 0xFE are not UTF-8 anywhere in a name.
    rztest::write_file(sounds / "bad_\xff\xfe_name.wav", bytes);
    rztest::write_file(sounds / "plain.wav", bytes);
    // Both twins show as twin_U+FFFD.wav, so they cannot be told apart and neither is listed.
    rztest::write_file(sounds / "twin_\xff.wav", bytes);
    rztest::write_file(sounds / "twin_\xfe.wav", bytes);
    // A name beyond U+FFFF is UTF-8: listed once, as it is.
    rztest::write_file(sounds / "skull_\xf0\x9f\x92\x80.wav", bytes);
    const std::u16string folder = u16(sounds.string());
    // Each byte that is not UTF-8 kept as U+DC00 plus the byte: 0xFF becomes U+DCFF and 0xFE
    // U+DCFE.
    const std::u16string kept = folder + u"/bad_\xDCFF\xDCFE_name.wav";
    RealPreview real;
    ASSERT_NO_FATAL_FAILURE(real.start());
    rezonaHearSelect* s = nullptr;
    ASSERT_TRUE(rezonaHearSelect_create(&s, &real.preview, &temp_, "his-pcm"));
    std::unique_ptr<rezonaHearSelect> own(s);
    ASSERT_TRUE(s->set(folder.c_str(), 0x0F, false, false));
    std::vector<std::u16string> items, shown;
    std::u16string info, chosen;
    presenter_.dialog_acts.push_back(
        {"DLG_HEARSELECT", [&](rzpWindow* d) {
             ASSERT_TRUE(rzp_files_wait(d, kFiles, kWait));
             // The program's paths of the items, with the kept bytes.
             for (int i = 0; i < rzp_files_count(d, kFiles); ++i) {
                 char16_t buf[300];
                 const int n = rzp_files_get_item(d, kFiles, i, buf, 300);
                 items.emplace_back(buf, n < 0 ? 0 : static_cast<size_t>(n));
             }
             auto* view = qobject_cast<QAbstractItemView*>(rzpq_widget(rzp_dlg_item(d, kFiles)));
             ASSERT_NE(view, nullptr);
             const QModelIndex root = view->rootIndex();
             // What the view shows for each row under its root, with U+FFFD in place of each kept
             // byte.
             for (int r = 0; r < view->model()->rowCount(root); ++r) {
                 const QString t = view->model()->index(r, 0, root).data().toString();
                 shown.emplace_back(reinterpret_cast<const char16_t*>(t.utf16()),
                                    static_cast<size_t>(t.size()));
             }
             // The file is picked by its kept name, the way the program refers to it.
             ASSERT_TRUE(rzp_dlg_user_pick(d, kFiles, kept.c_str()));
             info = text_of(rzp_dlg_item(d, kInfo));
             chosen = selected(d, kFiles);
             rzp_dlg_user_click(d, IDOK);
         }});
    EXPECT_TRUE(rezonaHearSelect_dialog(nullptr, s));
    EXPECT_EQ(items,
              (std::vector<std::u16string>{kept, folder + u"/plain.wav", folder + u"/skull_\U0001F480.wav"}));
    EXPECT_EQ(shown, (std::vector<std::u16string>{u"bad_\uFFFD\uFFFD_name.wav", u"plain.wav",
                                                  u"skull_\U0001F480.wav"}));
    EXPECT_EQ(chosen, kept);
    // The info box shows no read failure and names the rate, so the preview read the real bytes of
    // the file.
    EXPECT_EQ(info.find(u"cannot be read"), std::u16string::npos) << "the real file was read";
    EXPECT_NE(info.find(u"44100"), std::u16string::npos);
    const char16_t* path = nullptr;
    ASSERT_TRUE(s->get_selected(&path));
    EXPECT_EQ(std::u16string(path), kept);
    // The kept path the choice carries opens the file on disk.
    FILE* f = qoFile_open_r(path);
    ASSERT_NE(f, nullptr) << "opened by the bytes of its name";
    std::fclose(f);
}

} // namespace
