// A changed design is marked in the design window's title and never dropped without asking:
// closing either window, File > Quit, Load, Initialize, a dropped design and a second start's
// hand-over ask whether to save it first, and each answer does what it says to the file on disk
// and to the program.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QWidget>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "design_fixture.h"
#include "framework/platform/qt/app_window.h"
#include "framework/platform/qt/drops.h"
#include "framework/platform/qt/kit_files.h"
#include "framework/ui/path_dialog.h"
#include "framework/ui/single_instance.h"
#include "framework/ui/win_messages.h"

namespace {
namespace noise_ask {

namespace fs = std::filesystem;
using namespace rztest;

// The pan of a layer (the first unless said) in a design file (-1000 when it does not read).
int file_pan(const fs::path& path, int layer = 0) {
    // It returns -1000 when the file does not open, when read_rznoise returns anything but 0, or
    // when the design has no layer at that index.
    rznaPulse_Noise d(io_read, io_write, io_seek, io_pos);
    qoDesc desc;
    if (!desc.open_file_r(u16(path).c_str()) || d.read_rznoise(desc.get_file()) != 0 ||
        d.get_unit_num() <= layer)
        return -1000;
    return d.get_unit(layer)->pan;
}

// The main window counts as open only while it exists and its visibility reads exactly 1.
bool main_open() {
    return g_noise.window && rzpAppWindow_is_visible(g_noise.window) == 1;
}

// Posted messages (the design window's close goes to the main window so) handled, up to a bound.
void settle(const ScriptedPresenter& presenter, size_t boxes_before) {
    // Events are handled in slices of up to 20 ms for at most five seconds. It returns as soon as
    // a new box has been shown since boxes_before or the main window has gone, whichever happens
    // first.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < until) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (presenter.shown.size() > boxes_before || !main_open()) return;
    }
}

// The events are handled right after the simulated drop so that the drop's handling, and any box
// it shows, has run before the caller reads the state.
void drop_on(rzpWindow* window, const fs::path& file) {
    const std::u16string p = u16(file);
    const char16_t* paths[] = {p.c_str()};
    rzp_drop_simulate(window, paths, 1);
    QCoreApplication::processEvents();
}

// The path goes into the relate file in the temp folder, and WM_USER then tells the main window,
// as a second start does. The string p has to stay alive until the send returns, because only its
// address is sent.
void hand_over(const fs::path& file) {
    const std::u16string p = u16(file);
    ASSERT_TRUE(relate_path_write(g_noise.temp, p.c_str()));
    rzpAppWindow_send_message(g_noise.window, WM_USER, 0, reinterpret_cast<intptr_t>(p.c_str()));
}

enum class Way { main_close_box, design_close_box, quit_menu, load, initialize, drop, hand_over };

struct WayCase {
    const char* name;
    Way way;
    const char16_t* title_after; // null: the program ends
};

const WayCase k_ways[] = {
    {"main_close_box", Way::main_close_box, nullptr},
    {"design_close_box", Way::design_close_box, nullptr},
    {"quit_menu", Way::quit_menu, nullptr},
    {"load", Way::load, u"Design Noise [other.rznoise]"},
    {"initialize", Way::initialize, u"Design Noise [-]"},
    {"drop", Way::drop, u"Design Noise [other.rznoise]"},
    {"hand_over", Way::hand_over, u"Design Noise [other.rznoise]"},
};

// The box count taken first lets settle tell when a new box appears. initialize_asks queues an OK
// for Initialize's own question, which comes after the save question.
void take(NoiseRun& n, Way way, const fs::path& other, bool initialize_asks) {
    rzpWindow* w = design_window();
    const size_t boxes = n.presenter.shown.size();
    switch (way) {
    case Way::main_close_box:
        // Closing the main window's widget directly acts as its close box.
        reinterpret_cast<QWidget*>(g_noise.window)->close();
        break;
    case Way::design_close_box:
        ASSERT_TRUE(rzp_dlg_user_close(w));
        settle(n.presenter, boxes);
        break;
    case Way::quit_menu:
        NoiseRun::quit();
        break;
    case Way::load:
        // The act runs once the Load file dialog opens. It waits up to ten seconds for list 1002
        // to fill, picks the other design and clicks button 1. other is captured by value so the
        // act does not depend on the caller's reference.
        n.presenter.dialog_acts.push_back({"DLG_HEARSELECT", [other](rzpWindow* d) {
                                               ASSERT_TRUE(rzp_files_wait(d, 1002, 10000));
                                               ASSERT_TRUE(rzp_dlg_user_pick(d, 1002, u16(other).c_str()));
                                               ASSERT_TRUE(rzp_dlg_user_click(d, 1));
                                           }});
        choose(w, IDM_DESIGN_LOAD);
        break;
    case Way::initialize:
        if (initialize_asks) n.presenter.answers.push_back(qoID_OK);
        choose(w, IDM_DESIGN_INITIALIZE);
        break;
    case Way::drop:
        drop_on(w, other);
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
// Each of the seven ways is tried with each of these three answers, which gives 21 cases.
const Answer k_answers[] = {{"yes", qoID_YES}, {"no", qoID_NO}, {"cancel", qoID_CANCEL}};

class NoiseSaveQuestion : public ::testing::TestWithParam<std::tuple<WayCase, Answer>> {};

// bell.rznoise (layer 1 at pan 5) is opened from the command line, its pan typed to 33; then the
// way is taken and the question answered.
TEST_P(NoiseSaveQuestion, EachWayAsksAndTheAnswerDecidesTheFileAndTheProgram) {
    const WayCase& c = std::get<0>(GetParam());
    const Answer& answer = std::get<1>(GetParam());
    NoiseRun n;
    n.presenter.driver = run_dialog_script;
    const fs::path bell = n.base / "bell.rznoise";
    // bell has two layers and 1000 samples. other has 2222 samples, so samples_after shows which
    // design is loaded afterwards.
    write_design(bell, 2, 1000, 5);
    // The bytes are kept so that No and Cancel can be checked as leaving the file exactly as it
    // was.
    const std::string original = bytes_of(bell);
    fs::create_directories(n.base / "my_material");
    const fs::path other = n.base / "my_material" / "other.rznoise";
    write_design(other, 1, 2222, 9);

    std::u16string title_changed, title_after;
    bool open_after = false;
    int samples_after = -1;
    n.in_loop = [&] {
        rzpWindow* w = design_window();
        type_in(w, IDC_NOISE_PAN, u"33");
        title_changed = text_of(w, 0);
        // The answer is queued before the way is taken, so the save question is the box that
        // receives it.
        n.presenter.answers.push_back(answer.box);
        // After Cancel, Initialize never reaches its own question, so no OK is queued for it.
        take(n, c.way, other, answer.box != qoID_CANCEL);
        open_after = main_open() && design_window();
        if (!open_after) return;
        title_after = text_of(design_window(), 0);
        samples_after = NoiseDesign_GetDesign()->get_sample_num();
        // A title still marked with * means the test's own quit will ask again, so a No is queued
        // to let it end without writing. With Cancel this makes the second box that is expected
        // below.
        if (!title_after.empty() && title_after.back() == u'*') n.presenter.answers.push_back(qoID_NO);
        NoiseRun::quit();
    };
    EXPECT_EQ(n.run({bell.string()}), 0);
    EXPECT_EQ(title_changed, u"Design Noise [bell.rznoise]*") << "the typed pan marked the title";

    ASSERT_GE(n.presenter.shown.size(), 1u) << "nothing was asked";
    EXPECT_EQ(n.presenter.shown[0].text, u"Save changes to bell.rznoise?");
    EXPECT_EQ(n.presenter.shown[0].caption, u"rezona Noise");
    EXPECT_EQ(n.presenter.shown[0].style, static_cast<unsigned>(qoMB_YESNOCANCEL));
    EXPECT_TRUE(n.presenter.files.empty()) << "a design with a file is saved to it without a dialog";

    // Yes must have saved the typed pan of 33. No and Cancel must leave bell byte for byte
    // unchanged.
    if (answer.box == qoID_YES)
        EXPECT_EQ(file_pan(bell), 33);
    else
        EXPECT_EQ(bytes_of(bell), original);
    if (answer.box == qoID_CANCEL) {
        EXPECT_TRUE(open_after);
        EXPECT_EQ(title_after, u"Design Noise [bell.rznoise]*");
        EXPECT_EQ(samples_after, 1000);
        EXPECT_EQ(n.presenter.shown.size(), 2u) << "the test's own quit asked once more";
        return;
    }
    // Initialize shows its own question after Yes or No, so one more box is expected for that way.
    const size_t initialize_box = c.way == Way::initialize ? 1 : 0;
    EXPECT_EQ(n.presenter.shown.size(), 1u + initialize_box);
    if (!c.title_after) {
        EXPECT_FALSE(open_after);
        return;
    }
    EXPECT_TRUE(open_after);
    EXPECT_EQ(title_after, c.title_after);
    // Initialize leaves a new design of 44100 samples. The other ways load other.rznoise, which
    // has 2222.
    EXPECT_EQ(samples_after, c.way == Way::initialize ? 44100 : 2222);
}

// Each case is named after its way and its answer, for example load_yes.
INSTANTIATE_TEST_SUITE_P(WaysAndAnswers, NoiseSaveQuestion,
                         ::testing::Combine(::testing::ValuesIn(k_ways), ::testing::ValuesIn(k_answers)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param).name;
                         });

// After the question's Yes the design keeps its file, whatever the way goes on to do: one that
// stays on the design (an Initialize cancelled at its own question, a design that does not
// open) leaves the title naming the file, and the next change is asked about by that name and
// saved to it, without Save As.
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

class NoiseSaveQuestionYes : public ::testing::TestWithParam<StayCase> {};

TEST_P(NoiseSaveQuestionYes, TheDesignKeepsItsFileForTheTitleAndTheNextQuestion) {
    const StayCase& c = GetParam();
    NoiseRun n;
    n.presenter.driver = run_dialog_script;
    // The boxes saying that a design did not open.
    n.presenter.answer = qoID_OK;
    const fs::path bell = n.base / "bell.rznoise";
    write_design(bell, 2, 1000, 5);
    fs::create_directories(n.base / "my_material");
    // The second design is cut down to its first 14 bytes, so Load, a drop or a hand-over cannot
    // read it and the program stays on bell.
    const fs::path cut = n.base / "my_material" / "cut.rznoise";
    write_design(cut, 2, 2222, 9);
    fs::resize_file(cut, 14);

    std::u16string title_between, title_changed_again;
    int pan_between = -1000;
    bool open_after = true;
    n.in_loop = [&] {
        rzpWindow* w = design_window();
        type_in(w, IDC_NOISE_PAN, u"33");
        // The Yes saves bell first. For Initialize, the Cancel then refuses Initialize's own
        // question.
        n.presenter.answers.push_back(qoID_YES);
        if (c.way == Way::initialize) {
            n.presenter.answers.push_back(qoID_CANCEL);
            choose(w, IDM_DESIGN_INITIALIZE);
        } else {
            take(n, c.way, cut, false);
        }
        // The window w is still the design window that was read before the way was taken.
        title_between = text_of(w, 0);
        pan_between = file_pan(bell);
        type_in(w, IDC_NOISE_PAN, u"44");
        title_changed_again = text_of(w, 0);
        n.presenter.answers.push_back(qoID_YES);
        // With the second Yes queued, closing the main window saves pan 44 to bell and ends the
        // program. Only if it stays open does the No below let the quit finish.
        reinterpret_cast<QWidget*>(g_noise.window)->close();
        open_after = main_open();
        if (!open_after) return;
        n.presenter.answers.push_back(qoID_NO);
        NoiseRun::quit();
    };
    EXPECT_EQ(n.run({bell.string()}), 0);
    ASSERT_GE(n.presenter.shown.size(), 2u);
    EXPECT_EQ(n.presenter.shown[0].text, u"Save changes to bell.rznoise?");
    EXPECT_EQ(pan_between, 33) << "the Yes wrote the file";
    EXPECT_EQ(title_between, u"Design Noise [bell.rznoise]");
    ASSERT_EQ(title_changed_again, u"Design Noise [bell.rznoise]*") << "the second change marked the title";
    EXPECT_EQ(n.presenter.shown.back().text, u"Save changes to bell.rznoise?");
    EXPECT_TRUE(n.presenter.files.empty()) << "no Save As for a design that has its file";
    EXPECT_FALSE(open_after);
    EXPECT_EQ(file_pan(bell), 44);
    EXPECT_EQ(n.presenter.unscripted, 0);
}

INSTANTIATE_TEST_SUITE_P(Ways, NoiseSaveQuestionYes, ::testing::ValuesIn(k_stays),
                         [](const auto& info) { return std::string(info.param.name); });

// A design that does not open changes nothing, whichever way it comes: the changed design, its
// layer, its title and mark, and its file (where Save writes without asking) stay as they were,
// and the box names the file.
struct RefusedCase {
    const char* name;
    Way way;
    const char* file;  // in my_material
    const char* bytes; // null: no file there
    size_t size;
    const char16_t* reason;
};

// Bytes that the design reader refuses with "inv code", as the cases below expect. Each case's
// size is sizeof - 1, so the string's terminating null is left out.
const char k_png[] = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR";
const char k_cut[] = "RZNOISE-\x22";

// The reason is the text the error box shows after its line break. For the missing file, nothing
// is written, so the reason comes from the failed open.
const RefusedCase k_refused[] = {
    {"load_cut", Way::load, "cut.rznoise", k_cut, sizeof k_cut - 1, u"desc r"},
    {"drop_cut", Way::drop, "cut.rznoise", k_cut, sizeof k_cut - 1, u"desc r"},
    {"drop_picture", Way::drop, "picture.rznoise", k_png, sizeof k_png - 1, u"inv code"},
    {"hand_over_cut", Way::hand_over, "cut.rznoise", k_cut, sizeof k_cut - 1, u"desc r"},
    {"hand_over_picture", Way::hand_over, "picture.png", k_png, sizeof k_png - 1, u"inv code"},
    {"hand_over_missing", Way::hand_over, "gone.rznoise", nullptr, 0, u"No such file or directory"},
};

class NoiseRefusedDesign : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(NoiseRefusedDesign, TheChangedDesignItsTitleAndItsFileStayAndTheBoxNamesTheFile) {
    const RefusedCase& c = GetParam();
    NoiseRun n;
    n.presenter.driver = run_dialog_script;
    const fs::path bell = n.base / "bell.rznoise";
    write_design(bell, 2, 1000, 5);
    fs::create_directories(n.base / "my_material");
    const fs::path bad = n.base / "my_material" / c.file;
    // When bytes is null, no file is created, so the hand-over names a path that does not exist.
    if (c.bytes) std::ofstream(bad, std::ios::binary).write(c.bytes, static_cast<std::streamsize>(c.size));

    std::u16string title_after, pan_shown;
    int layer_after = -1, tab_after = -1, same_design = -1;
    n.in_loop = [&] {
        rzpWindow* w = design_window();
        // Layer tab 1 is selected before the pan is typed, so the checks can show that the layer,
        // the tab and the edit all survive the refusal.
        ASSERT_TRUE(rzp_dlg_user_tab(w, IDC_NOISE_TABS, 1));
        type_in(w, IDC_NOISE_PAN, u"33");
        // A copy of the changed design is taken for comparison; compare must return 0 afterwards.
        rznaPulse_Noise before(io_read, io_write, io_seek, io_pos);
        ASSERT_TRUE(before.copy_from(NoiseDesign_GetDesign()));
        // The changes are given up for the file, which then does not open.
        n.presenter.answers.push_back(qoID_NO);
        // The OK answers the error box that says the file cannot be opened.
        n.presenter.answers.push_back(qoID_OK);
        take(n, c.way, bad, false);
        title_after = text_of(w, 0);
        pan_shown = text_of(w, IDC_NOISE_PAN);
        layer_after = NoiseDesign_GetLayer();
        tab_after = rzp_tabs_selection(w, IDC_NOISE_TABS);
        same_design = NoiseDesign_GetDesign()->compare(&before);
        // Save after the refusal must still write to bell without Save As. The check below reads
        // the pan of layer 1, where the 33 was typed.
        choose(w, IDM_DESIGN_SAVE);
        NoiseRun::quit();
    };
    EXPECT_EQ(n.run({bell.string()}), 0);
    ASSERT_EQ(n.presenter.shown.size(), 2u);
    EXPECT_EQ(n.presenter.shown[0].text, u"Save changes to bell.rznoise?");
    EXPECT_EQ(n.presenter.shown[1].text, u"Can't open " + u16(bad) + u".\r\n" + c.reason);
    EXPECT_EQ(n.presenter.shown[1].caption, u"error");
    EXPECT_EQ(title_after, u"Design Noise [bell.rznoise]*");
    EXPECT_EQ(pan_shown, u"33");
    EXPECT_EQ(layer_after, 1);
    EXPECT_EQ(tab_after, 1);
    EXPECT_EQ(same_design, 0);
    EXPECT_TRUE(n.presenter.files.empty()) << "Save went to the design's own file";
    EXPECT_EQ(file_pan(bell, 1), 33);
    EXPECT_EQ(n.presenter.unscripted, 0);
}

INSTANTIATE_TEST_SUITE_P(Ways, NoiseRefusedDesign, ::testing::ValuesIn(k_refused),
                         [](const auto& info) { return std::string(info.param.name); });

// What marks the design: the user's edits of its controls and a copied layer. What does not:
// the program's own showing of a design, a tab switch, Build, the build quality. A save, a load
// and Initialize take the mark away.
TEST(NoiseDesignMark, TheUsersEditsMarkTheTitleAndASaveOrALoadClearsIt) {
    NoiseRun n;
    n.presenter.driver = run_dialog_script;
    const fs::path bell = n.base / "bell.rznoise";
    write_design(bell, 2, 1000, 5);
    struct Act {
        const char* what;
        std::function<void(rzpWindow*)> act;
        bool marks;
    };
    // Each act starts from a freshly loaded, unmarked bell, and marks says whether the title must
    // then end with *.
    const Act acts[] = {
        {"a tab switch", [](rzpWindow* w) { ASSERT_TRUE(rzp_dlg_user_tab(w, IDC_NOISE_TABS, 1)); }, false},
        {"Build", [](rzpWindow* w) { ASSERT_TRUE(rzp_dlg_user_click(w, IDC_NOISE_BUILD)); }, false},
        {"the build quality",
         [&](rzpWindow* w) {
             // In the quality dialog, entry 1 of the rate list is selected and button 1 is
             // clicked.
             n.presenter.dialog_acts.push_back({"DLG_NOISE_QUALITY", [](rzpWindow* q) {
                                                    ASSERT_TRUE(rzp_dlg_user_select(q, IDC_QUALITY_RATE, 1));
                                                    ASSERT_TRUE(rzp_dlg_user_click(q, 1));
                                                }});
             choose(w, IDM_DESIGN_BUILD_QUALITY);
         },
         false},
        {"a typed level", [](rzpWindow* w) { type_in(w, IDC_NOISE_LEVEL2, u"12"); }, true},
        {"the sample count", [](rzpWindow* w) { type_in(w, IDC_NOISE_SAMPLE_NUM, u"4000"); }, true},
        {"a wave type", [](rzpWindow* w) { ASSERT_TRUE(rzp_dlg_user_select(w, IDC_NOISE_MAIN_TYPE, 3)); },
         true},
        {"Enable", [](rzpWindow* w) { ASSERT_TRUE(rzp_dlg_user_click(w, IDC_NOISE_ENABLE)); }, true},
        {"Reverse", [](rzpWindow* w) { ASSERT_TRUE(rzp_dlg_user_click(w, IDC_NOISE_VOLUME_REVERSE)); }, true},
        {"a copied layer",
         [&](rzpWindow* w) {
             // In the copy dialog, entry 2 of the destination list is chosen and button 1 is
             // clicked, so a layer is copied into the design.
             n.presenter.dialog_acts.push_back({"DLG_NOISE_COPY", [](rzpWindow* d) {
                                                    ASSERT_TRUE(rzp_dlg_user_select(d, IDC_COPY_TO, 2));
                                                    ASSERT_TRUE(rzp_dlg_user_click(d, 1));
                                                }});
             choose(w, IDM_DESIGN_COPY_LAYER);
         },
         true},
    };
    n.in_loop = [&] {
        rzpWindow* w = design_window();
        for (const Act& a : acts) {
            SCOPED_TRACE(a.what);
            // Loading through NoiseDesign_Load directly raises no question. Only two boxes are
            // expected in all, and both come from the Initialize at the end.
            ASSERT_TRUE(NoiseDesign_Load(w, u16(bell).c_str()));
            ASSERT_EQ(text_of(w, 0), u"Design Noise [bell.rznoise]");
            a.act(w);
            EXPECT_EQ(text_of(w, 0),
                      a.marks ? u"Design Noise [bell.rznoise]*" : u"Design Noise [bell.rznoise]");
        }
        // Saved, the mark goes; a new design starts without one.
        ASSERT_TRUE(NoiseDesign_Load(w, u16(bell).c_str()));
        // A pan of -3 is typed and saved, which clears the mark. A pan of 4 is then typed, so
        // Initialize first asks to save (No) and then asks its own question (OK).
        type_in(w, IDC_NOISE_PAN, u"-3");
        choose(w, IDM_DESIGN_SAVE);
        EXPECT_EQ(text_of(w, 0), u"Design Noise [bell.rznoise]");
        EXPECT_EQ(file_pan(bell), -3);
        type_in(w, IDC_NOISE_PAN, u"4");
        n.presenter.answers.push_back(qoID_NO);
        n.presenter.answers.push_back(qoID_OK);
        choose(w, IDM_DESIGN_INITIALIZE);
        EXPECT_EQ(text_of(w, 0), u"Design Noise [-]");
        NoiseRun::quit();
    };
    EXPECT_EQ(n.run(), 0);
    ASSERT_EQ(n.presenter.shown.size(), 2u);
    EXPECT_EQ(n.presenter.shown[0].text, u"Save changes to bell.rznoise?");
    EXPECT_EQ(n.presenter.shown[1].text, u"initialize design parameters");
}

// A design that has no file yet: Yes goes through Save As; a Save As that is cancelled or a save
// that does not write keeps the program and the mark.
struct NewDesignCase {
    const char* name;
    const char* chosen; // in the installation; null: the dialog cancelled
    bool ends;
};

class NoiseSaveQuestionNewDesign : public ::testing::TestWithParam<NewDesignCase> {};

TEST_P(NoiseSaveQuestionNewDesign, YesSavesThroughSaveAsAndOnlyAWrittenFileLetsTheProgramEnd) {
    const NewDesignCase& c = GetParam();
    NoiseRun n;
    // plain is a file, not a folder, so plain/new.rznoise cannot be written and the save fails
    // with "Not a directory".
    fs::create_directories(n.base / "out");
    std::ofstream(n.base / "plain") << "a file, not a folder";
    // The last session's file, which the design window's Save would go to without asking.
    const fs::path last = n.base / "out" / "last.rznoise";
    // The last session's file has one layer and 500 samples. Setting the design dialog's path to
    // it below must not make Save write over it.
    write_design(last, 1, 500);
    const std::string last_bytes = bytes_of(last);
    const fs::path target = c.chosen ? n.base / c.chosen : fs::path();
    bool open_after = false;
    std::u16string title_after;
    n.in_loop = [&] {
        ASSERT_TRUE(g_noise.design_dialog->set_path(u16(last).c_str()));
        rzpWindow* w = design_window();
        type_in(w, IDC_NOISE_PAN, u"33");
        n.presenter.answers.push_back(qoID_YES);
        // A nullopt answer cancels the Save As dialog. A path answer is taken as the chosen file.
        n.presenter.file_answers.push_back(c.chosen ? std::optional<std::u16string>(u16(target))
                                                    : std::nullopt);
        // A failed save shows an error box, which needs the OK.
        if (c.chosen && !c.ends) n.presenter.answers.push_back(qoID_OK);
        reinterpret_cast<QWidget*>(g_noise.window)->close();
        open_after = main_open();
        if (!open_after) return;
        title_after = text_of(w, 0);
        // The program is still open, and the title still carries the mark, so the quit asks again
        // and the No lets it end.
        n.presenter.answers.push_back(qoID_NO);
        NoiseRun::quit();
    };
    EXPECT_EQ(n.run(), 0);
    ASSERT_GE(n.presenter.shown.size(), 1u);
    EXPECT_EQ(n.presenter.shown[0].text, u"Save changes to the new design?");
    ASSERT_EQ(n.presenter.files.size(), 1u) << "Save As asked for the file";
    EXPECT_TRUE(n.presenter.files[0].save);
    EXPECT_EQ(n.presenter.files[0].extension, u"rznoise");
    EXPECT_EQ(bytes_of(last), last_bytes) << "the last session's file is not the new design's";
    EXPECT_EQ(open_after, !c.ends);
    if (c.ends) {
        EXPECT_EQ(file_pan(target), 33);
        EXPECT_EQ(n.presenter.shown.size(), 1u);
        return;
    }
    // For a failed save there are three boxes: the save question, the error box, and the quit's
    // own question.
    if (c.chosen) {
        EXPECT_FALSE(fs::exists(target));
        ASSERT_EQ(n.presenter.shown.size(), 3u);
        EXPECT_EQ(n.presenter.shown[1].text, u"save rznoise error\n" + u16(target) + u"\nThe folder " +
                                                 u16(target.parent_path()) +
                                                 u" can't be written (Not a directory): nothing was saved.");
    }
    EXPECT_EQ(title_after, u"Design Noise [-]*");
}

const NewDesignCase k_new_design_cases[] = {
    {"saved_as", "out/new.rznoise", true},
    {"save_as_cancelled", nullptr, false},
    {"save_fails", "plain/new.rznoise", false},
};

INSTANTIATE_TEST_SUITE_P(Cases, NoiseSaveQuestionNewDesign, ::testing::ValuesIn(k_new_design_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// An empty japanese.ico is placed in the installation before each start, and the title and
// question then checked are the Japanese ones.
TEST(NoiseSaveQuestionJapanese, TheQuestionNamesTheFileInJapanese) {
    struct Case {
        const char* name;
        bool with_file;
        const char16_t* text;
        const char16_t* title;
    };
    const Case cases[] = {
        {"bell", true, u"bell.rznoise への変更を保存しますか？", u"ノイズデザイン [bell.rznoise]*"},
        {"new", false, u"新しいデザインへの変更を保存しますか？", u"ノイズデザイン [-]*"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NoiseRun n;
        std::ofstream(n.base / "japanese.ico") << "";
        const fs::path bell = n.base / "bell.rznoise";
        write_design(bell, 1, 1000);
        std::u16string title;
        n.in_loop = [&] {
            type_in(design_window(), IDC_NOISE_PAN, u"33");
            title = text_of(design_window(), 0);
            n.presenter.answers.push_back(qoID_NO);
            NoiseRun::quit();
        };
        // The bell case opens bell.rznoise from the command line. The new case starts with no
        // file, so the question speaks of the new design.
        EXPECT_EQ(c.with_file ? n.run({bell.string()}) : n.run(), 0);
        EXPECT_EQ(title, c.title);
        ASSERT_EQ(n.presenter.shown.size(), 1u);
        EXPECT_EQ(n.presenter.shown[0].text, c.text);
        EXPECT_EQ(n.presenter.shown[0].style, static_cast<unsigned>(qoMB_YESNOCANCEL));
    }
}

} // namespace noise_ask
} // namespace
