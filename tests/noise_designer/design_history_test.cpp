// The history of builds and its window in a running noise designer.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "design_fixture.h"
#include "engine/pulse_pcm.h"
#include "framework/base/clock.h"
#include "noise_designer/design.h"

namespace {

namespace fs = std::filesystem;
using namespace rztest;

constexpr int k_down = 0x28;

// The run's manual clock fixes the times the rows show.
struct FixedClock {
    qoManualClock& clock;
    explicit FixedClock(qoManualClock& c) : clock(c) { clock.set_wall(1700000000); }
    std::u16string text() const {
        qoLocalTime t;
        EXPECT_TRUE(qoClock_to_local(clock.wall_seconds(), &t));
        char buf[16];
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hour, t.minute, t.second);
        return std::u16string(buf, buf + 8);
    }
};

void build(rzpWindow* w) {
    ASSERT_TRUE(rzp_dlg_user_click(w, IDC_NOISE_BUILD));
}

TEST(NoiseHistory, RowsNumbersNamesAndTimes) {
    NoiseRun n;
    FixedClock clock(n.clock);
    const fs::path shot = n.base / "shot.rznoise";
    n.in_loop = [&] {
        rzpWindow* w = design_window();
        rzpWindow* hw = History_GetWindow();
        ASSERT_NE(hw, nullptr);
        EXPECT_EQ(text_of(hw, 0), u"History");
        EXPECT_EQ(rzp_rows_column_width(hw, IDC_HISTORY_LIST, 0), 30);
        EXPECT_TRUE(rzp_rows_column_right_aligned(hw, IDC_HISTORY_LIST, 0));
        EXPECT_EQ(rzp_rows_column_width(hw, IDC_HISTORY_LIST, 1), 100);
        EXPECT_EQ(rzp_rows_column_width(hw, IDC_HISTORY_LIST, 2), 70);
        EXPECT_EQ(NoiseRun::menu_text(rzp_menu_get(hw), 0), u"Clear");
        EXPECT_EQ(rzp_menu_count(rzp_menu_get(hw)), 1);

        // The default design twice: one row.
        build(w);
        build(w);
        ASSERT_EQ(rzp_rows_count(hw, IDC_HISTORY_LIST), 1);
        EXPECT_EQ(row_text(hw, 0, 0), u"0");
        EXPECT_EQ(row_text(hw, 0, 1), u"no name");
        EXPECT_EQ(row_text(hw, 0, 2), clock.text());

        // Saved as shot.rznoise, then changed: the new row is named after the file.
        n.presenter.file_answers.push_back(u16(shot));
        choose(w, IDM_DESIGN_SAVE_AS);
        type_in(w, IDC_NOISE_PAN, u"10");
        clock.clock.set_wall(1700000000 + 3661);
        build(w);
        ASSERT_EQ(rzp_rows_count(hw, IDC_HISTORY_LIST), 2);
        EXPECT_EQ(row_text(hw, 0, 0), u"1");
        EXPECT_EQ(row_text(hw, 0, 1), u"shot");
        EXPECT_EQ(row_text(hw, 0, 2), clock.text());
        EXPECT_EQ(row_text(hw, 1, 0), u"0");

        // A, B, A: only the newest is compared.
        type_in(w, IDC_NOISE_PAN, u"20");
        build(w);
        type_in(w, IDC_NOISE_PAN, u"10");
        build(w);
        EXPECT_EQ(History_Count(), 4);
        // Only an envelope level changed: a different sound, a new row.
        type_in(w, IDC_NOISE_LEVEL2, u"30");
        build(w);
        EXPECT_EQ(History_Count(), 5);
        EXPECT_EQ(History_GetDesign(0)->get_unit(0)->envelope_points[1].y, 30);
        EXPECT_EQ(History_GetDesign(1)->get_unit(0)->envelope_points[1].y, 0);

        // Clear, and the numbering starts again.
        choose(hw, IDM_HISTORY_CLEAR);
        EXPECT_EQ(rzp_rows_count(hw, IDC_HISTORY_LIST), 0);
        EXPECT_EQ(History_Count(), 0);
        build(w);
        ASSERT_EQ(rzp_rows_count(hw, IDC_HISTORY_LIST), 1);
        EXPECT_EQ(row_text(hw, 0, 0), u"0");
        n.quit_dropping_changes();
    };
    EXPECT_EQ(n.run(), 0);
    ASSERT_EQ(n.presenter.shown.size(), 1u) << "only the save question at the end";
    EXPECT_EQ(n.presenter.shown[0].text, u"Save changes to shot.rznoise?");
}

// A build is named after the design's own file: a new design's builds are "no name", whatever
// file the program had open before (in this start or the last one) and whatever file a Save
// As failed to write.
TEST(NoiseHistory, ANewDesignsBuildsAreNamedAsANewDesign) {
    NoiseRun n;
    n.presenter.answer = qoID_OK;
    const fs::path n2 = n.base / "n2.rznoise";
    write_design(n2, 1, 4410, 3);
    const fs::path fresh = n.base / "fresh.rznoise";
    std::ofstream(n.base / "plain") << "a file, not a folder";
    // The first start opens n2 and ends; the design dialog keeps its name for the next start.
    n.in_loop = [&] {
        ASSERT_EQ(text_of(design_window(), 0), u"Design Noise [n2.rznoise]");
        NoiseRun::quit();
    };
    ASSERT_EQ(n.run({n2.string()}), 0);

    std::vector<std::u16string> names;
    int pan = 0;
    n.in_loop = [&] {
        rzpWindow* w = design_window();
        rzpWindow* hw = History_GetWindow();
        ASSERT_NE(hw, nullptr);
        auto build_as = [&](const char* what) {
            SCOPED_TRACE(what);
            const std::string text = std::to_string(++pan);
            type_in(w, IDC_NOISE_PAN, std::u16string(text.begin(), text.end()));
            build(w);
            names.push_back(row_text(hw, 0, 1));
        };
        build_as("the next start's new design");
        n.presenter.answers.push_back(qoID_NO); // the changed new design is not saved
        NoiseDesign_LoadHandOver(u16(n2).c_str());
        ASSERT_EQ(text_of(w, 0), u"Design Noise [n2.rznoise]");
        build_as("n2 opened");
        n.presenter.answers.push_back(qoID_NO); // the changed n2 is not saved
        n.presenter.answers.push_back(qoID_OK); // Initialize
        choose(w, IDM_DESIGN_INITIALIZE);
        build_as("initialized");
        n.presenter.file_answers.push_back(u16(n.base / "plain" / "x.rznoise"));
        EXPECT_FALSE(NoiseDesign_Save(w, true));
        build_as("a Save As that failed");
        n.presenter.file_answers.push_back(u16(fresh));
        EXPECT_TRUE(NoiseDesign_Save(w, true));
        build_as("saved as fresh");
        n.quit_dropping_changes();
    };
    EXPECT_EQ(n.run(), 0);
    EXPECT_EQ(names, (std::vector<std::u16string>{u"no name", u"n2", u"no name", u"no name", u"fresh"}));
}

TEST(NoiseHistory, ClicksPlayOnceAndADoubleClickRestores) {
    NoiseRun n;
    n.presenter.driver = run_dialog_script;
    n.in_loop = [&] {
        rzpWindow* w = design_window();
        rzpWindow* hw = History_GetWindow();
        type_in(w, IDC_NOISE_PAN, u"-40");
        type_in(w, IDC_NOISE_SAMPLE_NUM, u"11025");
        build(w);
        type_in(w, IDC_NOISE_PAN, u"40");
        type_in(w, IDC_NOISE_SAMPLE_NUM, u"22050");
        build(w);
        ASSERT_EQ(History_Count(), 2);
        EXPECT_EQ(rzp_rows_selected(hw, IDC_HISTORY_LIST), -1);

        // A click on a row builds it once; a click on the selected row builds it again.
        int32_t id = playing();
        ASSERT_TRUE(rzp_dlg_user_row_click(hw, IDC_HISTORY_LIST, 1));
        EXPECT_EQ(rzp_rows_selected(hw, IDC_HISTORY_LIST), 1);
        EXPECT_EQ(playing(), id + 1);
        EXPECT_EQ(Sound_GetPcm()->get_body_samples(), 11025);
        id = playing();
        ASSERT_TRUE(rzp_dlg_user_row_click(hw, IDC_HISTORY_LIST, 1));
        EXPECT_EQ(playing(), id + 1);

        // At another build quality the same row plays at it.
        n.presenter.dialog_acts.push_back({"DLG_NOISE_QUALITY", [](rzpWindow* q) {
                                               ASSERT_TRUE(rzp_dlg_user_select(q, IDC_QUALITY_RATE, 1));
                                               ASSERT_TRUE(rzp_dlg_user_select(q, IDC_QUALITY_CHANNELS, 0));
                                               ASSERT_TRUE(rzp_dlg_user_click(q, 1));
                                           }});
        choose(w, IDM_DESIGN_BUILD_QUALITY);
        id = playing();
        ASSERT_TRUE(rzp_dlg_user_row_click(hw, IDC_HISTORY_LIST, 1));
        EXPECT_EQ(playing(), id + 1);
        EXPECT_EQ(Sound_GetPcm()->get_sps(), 22050);
        EXPECT_EQ(Sound_GetPcm()->get_channels(), 1);
        EXPECT_EQ(Sound_GetPcm()->get_body_samples(), 5512);
        // A key moves the selection: one build.
        ASSERT_TRUE(rzp_dlg_user_row_key(hw, IDC_HISTORY_LIST, 0x26));
        EXPECT_EQ(rzp_rows_selected(hw, IDC_HISTORY_LIST), 0);
        EXPECT_EQ(playing(), id + 2);
        ASSERT_TRUE(rzp_dlg_user_row_key(hw, IDC_HISTORY_LIST, k_down));
        EXPECT_EQ(playing(), id + 3);
        ASSERT_TRUE(rzp_dlg_user_row_key(hw, IDC_HISTORY_LIST, k_down));
        EXPECT_EQ(playing(), id + 3);

        // A double click takes the row back into the design window and builds it; the title
        // stays and nothing is added.
        const std::u16string title = text_of(w, 0);
        id = playing();
        ASSERT_TRUE(rzp_dlg_user_row_double_click(hw, IDC_HISTORY_LIST, 1));
        // Its first click plays the selected row (one build), the double click restores (one
        // more); its second release is no click.
        EXPECT_EQ(playing(), id + 2);
        EXPECT_EQ(NoiseDesign_GetDesign()->compare(History_GetDesign(1)), 0);
        EXPECT_EQ(text_of(w, IDC_NOISE_PAN), u"-40");
        EXPECT_EQ(text_of(w, IDC_NOISE_SAMPLE_NUM), u"11025");
        EXPECT_EQ(text_of(w, 0), title);
        EXPECT_EQ(History_Count(), 2);
        EXPECT_EQ(Sound_GetPcm()->get_body_samples(), 5512);
        n.quit_dropping_changes();
    };
    EXPECT_EQ(n.run(), 0);
}

TEST(NoiseHistory, ClosingClearsAndHidesForGood) {
    NoiseRun n;
    n.in_loop = [&] {
        rzpWindow* w = design_window();
        rzpWindow* hw = History_GetWindow();
        build(w);
        ASSERT_TRUE(rzp_dlg_user_close(hw));
        EXPECT_FALSE(rzp_window_is_shown(hw));
        EXPECT_EQ(History_GetWindow(), nullptr);
        EXPECT_EQ(History_Count(), 0);
        EXPECT_EQ(rzp_rows_count(hw, IDC_HISTORY_LIST), 0);
        // Builds go on without it.
        type_in(w, IDC_NOISE_PAN, u"5");
        build(w);
        EXPECT_EQ(History_Count(), 1);
        EXPECT_EQ(rzp_rows_count(hw, IDC_HISTORY_LIST), 0);
        EXPECT_NE(playing(), 0);
        EXPECT_TRUE(rzp_window_is_shown(w));
        n.quit_dropping_changes();
    };
    EXPECT_EQ(n.run(), 0);
}

} // namespace
