// A changed voice is never dropped without asking: every way out of it (the close box, File >
// Quit, Load, Initialize, a dropped file, a second start's hand-over) asks whether to save it
// first, each answer does what it says to the file on disk and to the program; and a voice that
// comes in plays with both units' switches as a new voice has them.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "framework/platform/qt/app_window.h"
#include "framework/platform/qt/drops.h"
#include "framework/platform/qt/kit_files.h"
#include "framework/ui/path_dialog.h"
#include "framework/ui/single_instance.h"
#include "framework/ui/window_helpers.h"
#include "framework/ui/win_messages.h"
#include "project_builder.h"
#include "qt_events.h"
#include "scripted_dialogs.h"
#include "tests/framework/audio_tap.h"
#include "voice_editor/document/woice_edit.h"
#include "voice_editor/ui/racks.h"
#include "voice_fixtures.h"
#include "voice_run.h"

namespace {
namespace voice_ask {

namespace fs = std::filesystem;
using rztest::VoiceRun;

// The envelope page's way back and a place on its map (zoom 1), as the page draws them.
constexpr int k_back_x = 260, k_back_y = 110;
constexpr int k_envelope_x = 24 + 300, k_envelope_y = 384 - 2 * 40;

QWidget* view() {
    return rztest::view_of(g_voice.window);
}

// A rack's button, clicked at its centre. The pointer comes into the view first, as a user's
// does: the first move only places it.
void click_rack(int unit, int part) {
    rztest::move_to(view(), 600, 440);
    const rzuiRackFull* rack = g_voice.panels->rack(unit);
    const rzuiButton& b = rack->button(part);
    const int x = static_cast<int>(rack->rect().left + b.x + (b.cell->right - b.cell->left) / 2);
    const int y = static_cast<int>(rack->rect().top + b.y + (b.cell->bottom - b.cell->top) / 2);
    rztest::click(view(), x, y);
}

// The user's change: a point put on unit A's envelope with the mouse.
void change_envelope() {
    click_rack(0, rzuiRackFull::k_part_envelope_page);
    rztest::click(view(), k_envelope_x, k_envelope_y);
    rztest::click(view(), k_back_x, k_back_y);
}

std::vector<uint8_t> voice_of_volume(int volume) {
    rztest::VoiceFileVoice v = rztest::default_unit_a_in_file();
    v.volume = volume;
    return rztest::voice_file({v});
}

// The bytes a save of the document as it is now writes.
std::string saved_now(const fs::path& scratch) {
    EXPECT_TRUE(g_voice.document->WoiceFile_Save(scratch.u16string().c_str()));
    return rztest::read_file(scratch);
}

void drop(const fs::path& file) {
    const std::u16string p = file.u16string();
    const char16_t* paths[] = {p.c_str()};
    rzp_drop_simulate(g_voice.window, paths, 1);
    QCoreApplication::processEvents();
}

// What a second start does: its path in "relate.path", then the message.
void hand_over(const fs::path& file) {
    const std::u16string p = file.u16string();
    ASSERT_TRUE(relate_path_write(g_voice.temp, p.c_str()));
    rzpAppWindow_send_message(g_voice.window, WM_USER, 0, reinterpret_cast<intptr_t>(p.c_str()));
}

// Ways a changed voice may be left. Each is given the installation's other voice file.
enum class Way { close_box, quit_menu, load, initialize, drop, hand_over };

struct WayCase {
    const char* name;
    Way way;
    // The title once the way went on to its end (ways that end the program: none).
    const char16_t* title_after;
};

const WayCase k_ways[] = {
    {"close_box", Way::close_box, nullptr},
    {"quit_menu", Way::quit_menu, nullptr},
    {"load", Way::load, u"rezona Voice [other.rzvoice]"},
    {"initialize", Way::initialize, u"rezona Voice [-]"},
    {"drop", Way::drop, u"rezona Voice [other.rzvoice]"},
    {"hand_over", Way::hand_over, u"rezona Voice [other.rzvoice]"},
};

// Takes the way; Initialize's own question, when it comes, is answered Ok.
void take(VoiceRun& v, Way way, const fs::path& other, bool initialize_asks) {
    switch (way) {
    case Way::close_box:
        reinterpret_cast<QWidget*>(g_voice.window)->close();
        break;
    case Way::quit_menu:
        VoiceRun::quit();
        break;
    case Way::load:
        v.presenter.dialog_acts.push_back({"DLG_HEARSELECT", [other](rzpWindow* d) {
                                               ASSERT_TRUE(rzp_files_wait(d, 1002, 10000));
                                               ASSERT_TRUE(
                                                   rzp_dlg_user_pick(d, 1002, other.u16string().c_str()));
                                               rzp_dlg_user_click(d, IDOK);
                                           }});
        rzp_menu_choose(g_voice.menu, 40011);
        break;
    case Way::initialize:
        if (initialize_asks)
            v.presenter.dialog_acts.push_back({"DLG_YESNO", [](rzpWindow* d) { rzp_dlg_user_click(d, 1); }});
        rzp_menu_choose(g_voice.menu, 40013);
        break;
    case Way::drop:
        drop(other);
        break;
    case Way::hand_over:
        hand_over(other);
        break;
    }
}

struct Answer {
    const char* name;
    int box;
};
const Answer k_answers[] = {{"yes", qoID_YES}, {"no", qoID_NO}, {"cancel", qoID_CANCEL}};

class VoiceSaveQuestion : public ::testing::TestWithParam<std::tuple<WayCase, Answer>> {};

// bell.rzvoice is opened from the command line and changed with the mouse; then the way is
// taken and the question answered.
TEST_P(VoiceSaveQuestion, EachWayAsksAndTheAnswerDecidesTheFileAndTheProgram) {
    const WayCase& c = std::get<0>(GetParam());
    const Answer& answer = std::get<1>(GetParam());
    VoiceRun v;
    v.presenter.driver = rztest::run_dialog_script;
    const fs::path bell = v.base / "bell.rzvoice";
    rztest::write_bytes(bell, voice_of_volume(50));
    const std::string original = rztest::read_file(bell);
    fs::create_directories(v.base / "my_material");
    const fs::path other = v.base / "my_material" / "other.rzvoice";
    rztest::write_bytes(other, voice_of_volume(21));

    std::string changed;
    std::u16string title_changed, title_after;
    bool open_after = false, marked_after = false;
    int volume_after = -1;
    v.in_loop = [&] {
        change_envelope();
        title_changed = VoiceRun::title();
        changed = saved_now(v.base / "changed.scratch");
        v.presenter.answers.push_back(answer.box);
        take(v, c.way, other, answer.box != qoID_CANCEL);
        open_after = rzpAppWindow_is_visible(g_voice.window) == 1;
        if (!open_after) return;
        title_after = VoiceRun::title();
        marked_after = g_voice.title_mark->is_set();
        volume_after = g_voice.document->unit(0)->volume;
        if (marked_after) v.presenter.answers.push_back(qoID_NO);
        VoiceRun::quit();
    };
    EXPECT_EQ(v.run({bell.string()}), 0);
    ASSERT_EQ(title_changed, u"rezona Voice [bell.rzvoice]*") << "the change marked the title";
    ASSERT_NE(changed, original);

    ASSERT_GE(v.presenter.shown.size(), 1u) << "nothing was asked";
    EXPECT_EQ(v.presenter.shown[0].text, u"Save changes to bell.rzvoice?");
    EXPECT_EQ(v.presenter.shown[0].caption, u"rezona Voice");
    EXPECT_EQ(v.presenter.shown[0].style, static_cast<unsigned>(qoMB_YESNOCANCEL));
    EXPECT_TRUE(v.presenter.files.empty()) << "a voice with a file is saved to it without a dialog";

    EXPECT_EQ(rztest::read_file(bell), answer.box == qoID_YES ? changed : original);
    if (answer.box == qoID_CANCEL) {
        EXPECT_TRUE(open_after);
        EXPECT_EQ(title_after, u"rezona Voice [bell.rzvoice]*");
        EXPECT_TRUE(marked_after);
        EXPECT_EQ(volume_after, 50) << "the changed voice stays";
        EXPECT_EQ(v.presenter.shown.size(), 2u) << "the test's own quit asked once more";
        return;
    }
    EXPECT_EQ(v.presenter.shown.size(), 1u);
    if (!c.title_after) {
        EXPECT_FALSE(open_after);
        return;
    }
    EXPECT_TRUE(open_after);
    EXPECT_EQ(title_after, c.title_after);
    EXPECT_FALSE(marked_after);
    EXPECT_EQ(volume_after, c.way == Way::initialize ? 64 : 21);
}

INSTANTIATE_TEST_SUITE_P(WaysAndAnswers, VoiceSaveQuestion,
                         ::testing::Combine(::testing::ValuesIn(k_ways), ::testing::ValuesIn(k_answers)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param).name;
                         });

// After the question's Yes the voice keeps its file, whatever the way goes on to do: one that
// stays on the voice (an Initialize cancelled at its own question, a file that does not open)
// leaves the title naming the file, and the next change is asked about by that name and saved
// to it, without Save As.
struct StayCase {
    const char* name;
    Way way;
};

const StayCase k_stays[] = {
    {"initialize_cancelled", Way::initialize},
    {"load_refused", Way::load},
    {"drop_refused", Way::drop},
    {"hand_over_refused", Way::hand_over},
};

class VoiceSaveQuestionYes : public ::testing::TestWithParam<StayCase> {};

TEST_P(VoiceSaveQuestionYes, TheVoiceKeepsItsFileForTheTitleAndTheNextQuestion) {
    const StayCase& c = GetParam();
    VoiceRun v;
    v.presenter.driver = rztest::run_dialog_script;
    // The boxes saying that a file did not open.
    v.presenter.answer = qoID_OK;
    const fs::path bell = v.base / "bell.rzvoice";
    rztest::write_bytes(bell, voice_of_volume(50));
    fs::create_directories(v.base / "my_material");
    const fs::path cut = v.base / "my_material" / "cut.rzvoice";
    rztest::write_file(cut, "RZVOICE-");

    std::string changed, changed_again;
    std::u16string title_between, title_changed_again;
    bool marked_between = true, open_after = true;
    v.in_loop = [&] {
        change_envelope();
        changed = saved_now(v.base / "changed.scratch");
        v.presenter.answers.push_back(qoID_YES);
        if (c.way == Way::initialize) {
            v.presenter.dialog_acts.push_back(
                {"DLG_YESNO", [](rzpWindow* d) { rzp_dlg_user_click(d, IDCANCEL); }});
            rzp_menu_choose(g_voice.menu, 40013);
        } else {
            take(v, c.way, cut, false);
        }
        title_between = VoiceRun::title();
        marked_between = g_voice.title_mark->is_set();
        // Another change, somewhere else on the envelope.
        click_rack(0, rzuiRackFull::k_part_envelope_page);
        rztest::click(view(), k_envelope_x + 60, k_envelope_y + 40);
        rztest::click(view(), k_back_x, k_back_y);
        title_changed_again = VoiceRun::title();
        changed_again = saved_now(v.base / "changed_again.scratch");
        v.presenter.answers.push_back(qoID_YES);
        reinterpret_cast<QWidget*>(g_voice.window)->close();
        open_after = rzpAppWindow_is_visible(g_voice.window) == 1;
        if (!open_after) return;
        v.presenter.answers.push_back(qoID_NO);
        VoiceRun::quit();
    };
    EXPECT_EQ(v.run({bell.string()}), 0);
    ASSERT_GE(v.presenter.shown.size(), 2u);
    EXPECT_EQ(v.presenter.shown[0].text, u"Save changes to bell.rzvoice?");
    EXPECT_EQ(title_between, u"rezona Voice [bell.rzvoice]");
    EXPECT_FALSE(marked_between);
    ASSERT_EQ(title_changed_again, u"rezona Voice [bell.rzvoice]*") << "the second change marked the title";
    ASSERT_NE(changed_again, changed);
    // The close's question, the last box.
    EXPECT_EQ(v.presenter.shown.back().text, u"Save changes to bell.rzvoice?");
    EXPECT_TRUE(v.presenter.files.empty()) << "no Save As for a voice that has its file";
    EXPECT_FALSE(open_after);
    EXPECT_EQ(rztest::read_file(bell), changed_again);
    EXPECT_EQ(v.presenter.unscripted, 0);
}

INSTANTIATE_TEST_SUITE_P(Ways, VoiceSaveQuestionYes, ::testing::ValuesIn(k_stays),
                         [](const auto& info) { return std::string(info.param.name); });

// A dropped voice text replaces the voice as a voice file does: a changed voice is asked about
// first and the answer decides; the title keeps the voice file's name, and the voice the text
// made is a change of it.
TEST(VoiceTextDrop, AChangedVoiceIsAskedAboutFirstAndTheAnswerDecides) {
    struct Case {
        const char* name;
        bool change; // the voice changed before the drop
        int answer;  // 0: no question
        bool read;   // the text became the voice
    };
    const Case cases[] = {
        {"yes", true, qoID_YES, true},
        {"no", true, qoID_NO, true},
        {"cancel", true, qoID_CANCEL, false},
        {"unchanged", false, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VoiceRun v;
        const fs::path bell = v.base / "bell.rzvoice";
        rztest::write_bytes(bell, voice_of_volume(50));
        const std::string original = rztest::read_file(bell);
        const fs::path text = v.base / "quiet.txt";
        rztest::write_file(text, "rzvoice\nversion,0800\nchannel,0\nvolume,21\n");
        std::string changed;
        std::u16string title_after, text_remembered;
        int volume_after = -1;
        v.in_loop = [&] {
            if (c.change) {
                change_envelope();
                changed = saved_now(v.base / "changed.scratch");
            }
            if (c.answer) v.presenter.answers.push_back(c.answer);
            drop(text);
            title_after = VoiceRun::title();
            volume_after = g_voice.document->unit(0)->volume;
            char16_t remembered[qoPath_buffer] = {};
            if (g_voice.text_dialog->get_path(remembered, qoPath_buffer)) text_remembered = remembered;
            v.presenter.answers.push_back(qoID_NO);
            VoiceRun::quit();
        };
        EXPECT_EQ(v.run({bell.string()}), 0);
        ASSERT_EQ(v.presenter.shown.size(), c.answer ? 2u : 1u) << "the question, then the quit's";
        if (c.answer) {
            EXPECT_EQ(v.presenter.shown[0].text, u"Save changes to bell.rzvoice?");
        }
        EXPECT_EQ(rztest::read_file(bell), c.answer == qoID_YES ? changed : original);
        EXPECT_EQ(volume_after, c.read ? 21 : 50);
        EXPECT_EQ(title_after, u"rezona Voice [bell.rzvoice]*");
        EXPECT_EQ(text_remembered, c.read ? text.u16string() : u"");
    }
}

// A second start hands over a file the voice editor cannot open: it says so, naming the file
// and the reason, as its first start does, and the voice and its title stay.
TEST(VoiceHandOverRefused, TheBoxNamesTheFileAndTheVoiceStays) {
    const char k_png[] = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR";
    struct Case {
        const char* name;
        const char* file;
        std::string bytes; // empty: no file
        std::u16string reason;
        std::u16string japanese_reason = reason; // the system's reason has words of its own
    };
    const Case cases[] = {
        {"cut short", "trunc.rzvoice", "RZVOICE-", u"desc r"},
        {"a picture", "picture.png", std::string(k_png, sizeof k_png - 1), u"inv code"},
        {"missing", "gone.rzvoice", "", u"No such file or directory", u"ファイルやフォルダがありません"},
    };
    for (const bool japanese : {false, true}) {
        VoiceRun v;
        if (japanese) rztest::write_file(v.base / "japanese.ico", "");
        v.presenter.answer = qoID_OK;
        const fs::path bell = v.base / "bell.rzvoice";
        rztest::write_bytes(bell, voice_of_volume(50));
        std::vector<std::u16string> titles;
        std::vector<int> volumes;
        v.in_loop = [&] {
            for (const Case& c : cases) {
                const fs::path file = v.base / c.file;
                if (!c.bytes.empty()) rztest::write_file(file, c.bytes);
                hand_over(file);
                titles.push_back(VoiceRun::title());
                volumes.push_back(g_voice.document->unit(0)->volume);
            }
            VoiceRun::quit();
        };
        EXPECT_EQ(v.run({bell.string()}), 0);
        ASSERT_EQ(v.presenter.shown.size(), std::size(cases));
        for (size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(cases[i].name);
            const std::u16string path = (v.base / cases[i].file).u16string();
            const std::u16string reason =
                japanese && !cases[i].japanese_reason.empty() ? cases[i].japanese_reason : cases[i].reason;
            EXPECT_EQ(v.presenter.shown[i].text, japanese ? path + u" は開けません。\r\n" + reason
                                                          : u"Can't open " + path + u".\r\n" + reason);
            EXPECT_EQ(v.presenter.shown[i].caption, japanese ? u"エラー" : u"error");
            EXPECT_EQ(titles[i],
                      japanese ? u"レゾナ・ボイス [bell.rzvoice]" : u"rezona Voice [bell.rzvoice]");
            EXPECT_EQ(volumes[i], 50);
        }
    }
}

TEST(VoiceSaveQuestionUnchanged, AVoiceWithoutChangesGoesWithoutAQuestion) {
    VoiceRun v;
    const fs::path bell = v.base / "bell.rzvoice";
    rztest::write_bytes(bell, voice_of_volume(50));
    const fs::path other = v.base / "other.rzvoice";
    rztest::write_bytes(other, voice_of_volume(21));
    std::u16string title;
    v.in_loop = [&] {
        drop(other);
        hand_over(bell);
        title = VoiceRun::title();
        reinterpret_cast<QWidget*>(g_voice.window)->close();
    };
    EXPECT_EQ(v.run({bell.string()}), 0);
    EXPECT_EQ(title, u"rezona Voice [bell.rzvoice]");
    EXPECT_TRUE(v.presenter.shown.empty());
}

// A voice that has no file yet: Yes goes through Save As; a Save As that is cancelled or a save
// that does not write keeps the program, the voice and the mark.
struct NewVoiceCase {
    const char* name;
    const char* chosen; // in the installation; null: the dialog cancelled
    bool ends;
};

class VoiceSaveQuestionNewVoice : public ::testing::TestWithParam<NewVoiceCase> {};

TEST_P(VoiceSaveQuestionNewVoice, YesSavesThroughSaveAsAndOnlyAWrittenFileLetsTheProgramEnd) {
    const NewVoiceCase& c = GetParam();
    VoiceRun v;
    fs::create_directories(v.base / "out");
    // A file where a folder would be: nothing can be saved under it.
    rztest::write_file(v.base / "plain", "a file, not a folder");
    const fs::path target = c.chosen ? v.base / c.chosen : fs::path();
    std::string changed;
    bool open_after = false, marked_after = false;
    std::u16string title_after;
    v.in_loop = [&] {
        change_envelope();
        changed = saved_now(v.base / "changed.scratch");
        v.presenter.answers.push_back(qoID_YES);
        v.presenter.file_answers.push_back(c.chosen ? std::optional<std::u16string>(target.u16string())
                                                    : std::nullopt);
        if (c.chosen && !c.ends) v.presenter.answers.push_back(qoID_OK);
        reinterpret_cast<QWidget*>(g_voice.window)->close();
        open_after = rzpAppWindow_is_visible(g_voice.window) == 1;
        if (!open_after) return;
        title_after = VoiceRun::title();
        marked_after = g_voice.title_mark->is_set();
        v.presenter.answers.push_back(qoID_NO);
        VoiceRun::quit();
    };
    EXPECT_EQ(v.run(), 0);
    ASSERT_GE(v.presenter.shown.size(), 1u);
    EXPECT_EQ(v.presenter.shown[0].text, u"Save changes to the new voice?");
    ASSERT_EQ(v.presenter.files.size(), 1u) << "Save As asked for the file";
    EXPECT_TRUE(v.presenter.files[0].save);
    EXPECT_EQ(v.presenter.files[0].extension, u"rzvoice");
    EXPECT_EQ(open_after, !c.ends);
    if (c.ends) {
        EXPECT_EQ(rztest::read_file(target), changed);
        EXPECT_EQ(v.presenter.shown.size(), 1u);
        return;
    }
    if (c.chosen) {
        EXPECT_FALSE(fs::exists(target));
        ASSERT_EQ(v.presenter.shown.size(), 3u);
        EXPECT_EQ(v.presenter.shown[1].text, u"Export *.rzvoice\n" + target.u16string() + u"\nThe folder " +
                                                 target.parent_path().u16string() +
                                                 u" can't be written (Not a directory): nothing was saved.");
    }
    EXPECT_TRUE(marked_after);
    EXPECT_EQ(title_after, u"rezona Voice [-]*");
}

const NewVoiceCase k_new_voice_cases[] = {
    {"saved_as", "out/new.rzvoice", true},
    {"save_as_cancelled", nullptr, false},
    {"save_fails", "plain/new.rzvoice", false},
};

INSTANTIATE_TEST_SUITE_P(Cases, VoiceSaveQuestionNewVoice, ::testing::ValuesIn(k_new_voice_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VoiceSaveQuestionJapanese, TheQuestionNamesTheFileInJapanese) {
    struct Case {
        const char* name;
        bool with_file;
        const char16_t* text;
    };
    const Case cases[] = {
        {"bell", true, u"bell.rzvoice への変更を保存しますか？"},
        {"new", false, u"新しい音源への変更を保存しますか？"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VoiceRun v;
        rztest::write_file(v.base / "japanese.ico", "");
        const fs::path bell = v.base / "bell.rzvoice";
        rztest::write_bytes(bell, voice_of_volume(50));
        v.in_loop = [&] {
            change_envelope();
            v.presenter.answers.push_back(qoID_NO);
            VoiceRun::quit();
        };
        EXPECT_EQ(c.with_file ? v.run({bell.string()}) : v.run(), 0);
        ASSERT_EQ(v.presenter.shown.size(), 1u);
        EXPECT_EQ(v.presenter.shown[0].text, c.text);
        EXPECT_EQ(v.presenter.shown[0].style, static_cast<unsigned>(qoMB_YESNOCANCEL));
    }
}

// ---- a voice that comes in plays ------------------------------------------------------------

// Every voice the device played ends in at least frames silent frames.
bool tap_quiet(const rztest::AudioTap& tap, size_t frames) {
    std::lock_guard<std::mutex> hold(tap.m);
    if (tap.by_voice.empty()) return false;
    for (const auto& [serial, samples] : tap.by_voice) {
        if (samples.size() < frames * 2) return false;
        for (size_t i = samples.size() - frames * 2; i < samples.size(); ++i)
            if (samples[i] != 0) return false;
    }
    return true;
}

enum class Entry { load, initialize, drop, hand_over };

struct EntryCase {
    const char* name;
    Entry entry;
};

const EntryCase k_entries[] = {
    {"load", Entry::load},
    {"initialize", Entry::initialize},
    {"drop", Entry::drop},
    {"hand_over", Entry::hand_over},
};

class VoiceEntryUnmutes : public ::testing::TestWithParam<EntryCase> {};

// Unit A muted with its orange M; then a voice comes in: its switch is off again (drawn off), and
// a key played on the PC keyboard sounds.
TEST_P(VoiceEntryUnmutes, AVoiceThatComesInHasItsUnitsSwitchedOnAndSounds) {
    VoiceRun v;
    rztest::AudioTap tap;
    tap.attach(v.device);
    v.presenter.driver = rztest::run_dialog_script;
    fs::create_directories(v.base / "my_material");
    const fs::path other = v.base / "my_material" / "other.rzvoice";
    rztest::write_bytes(other, voice_of_volume(64));
    bool muted_before = false, muted_after = true, heard = false;
    int drawn_after = -1;
    v.in_loop = [&] {
        click_rack(0, rzuiRackFull::k_part_mute);
        muted_before = g_voice.document->is_muted(0);
        switch (GetParam().entry) {
        case Entry::load:
            take(v, Way::load, other, false);
            break;
        case Entry::initialize:
            take(v, Way::initialize, other, true);
            break;
        case Entry::drop:
            drop(other);
            break;
        case Entry::hand_over:
            hand_over(other);
            break;
        }
        rztest::move_to(view(), 10, 10);
        muted_after = g_voice.document->is_muted(0);
        drawn_after = g_voice.panels->rack(0)->button(rzuiRackFull::k_part_mute).index;
        // The selection dialog's preview has played out: a tenth of a second of silence.
        tap.clear();
        EXPECT_TRUE(rztest::eventually([&] { return tap_quiet(tap, 4410); }));
        tap.clear();
        rztest::key(view(), true, Qt::Key_Z);
        heard = rztest::eventually([&] {
            std::lock_guard<std::mutex> hold(tap.m);
            for (const auto& [serial, samples] : tap.by_voice)
                for (int16_t s : samples)
                    if (s != 0) return true;
            return false;
        });
        rztest::key(view(), false, Qt::Key_Z);
        VoiceRun::quit();
    };
    EXPECT_EQ(v.run(), 0);
    EXPECT_TRUE(muted_before) << "the orange M muted unit A";
    EXPECT_FALSE(muted_after);
    EXPECT_EQ(drawn_after, 0) << "the switch is drawn off";
    EXPECT_TRUE(heard) << "the voice that came in sounds";
    EXPECT_TRUE(v.presenter.shown.empty());
}

INSTANTIATE_TEST_SUITE_P(Entries, VoiceEntryUnmutes, ::testing::ValuesIn(k_entries),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace voice_ask
} // namespace
