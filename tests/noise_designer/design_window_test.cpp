// The noise design window of a running noise designer: its controls, tabs, Build, files and
// small dialogs.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QThread>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "alloc_fail.h"
#include "built_paths.h"
#include "design_fixture.h"
#include "engine/pulse_pcm.h"
#include "framework/platform/os/files.h"
#include "framework/platform/qt/drops.h"
#include "framework/platform/qt/kit_files.h"
#include "framework/ui/path_dialog.h"
#include "framework/ui/win_messages.h"
#include "noise_designer/design.h"
#include "scoped_env.h"
#include "sound/sound_bench.h"

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using namespace rztest;

// The key code rzp_dlg_user_key sends to the design window for Esc.
constexpr int k_escape = 0x1B;

// Text is read as a leading number. Leading blanks are skipped and anything after the number is
// ignored. There is no nan, inf, hex or comma decimal. ToInt stops at the exponent, so "1e3" gives
// the double 1000 but the int 1, and it saturates at INT_MAX and INT_MIN. EXPECT_DOUBLE_EQ treats
// -0.0 and 0.0 as equal, so the sign of "-0" goes unchecked.
TEST(NoiseText, NumbersReadAsTheRuntimeReadsThem) {
    struct Case {
        const char16_t* text;
        double value;
        int integer;
    };
    const Case cases[] = {
        {u"0.0005", 0.0005, 0},
        {u"  12.5abc", 12.5, 12},
        {u" 2", 2.0, 2},
        {u"1.5x", 1.5, 1},
        {u"-0", -0.0, 0},
        {u"-3", -3.0, -3},
        {u"abc", 0.0, 0},
        {u"", 0.0, 0},
        {u"1e3", 1000.0, 1},
        {u"1e", 1.0, 1},
        {u".5", 0.5, 0},
        {u"-.", 0.0, 0},
        {u"+7x", 7.0, 7},
        {u"nan", 0.0, 0},
        {u"inf", 0.0, 0},
        {u"0x10", 0.0, 0},
        {u"1,5", 1.0, 1},
        {u"99999999999", 99999999999.0, 2147483647},
        {u"-99999999999", -99999999999.0, -2147483647 - 1},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(NoiseText_ToDouble(c.text), c.value) << std::string(c.text, c.text + 3);
        EXPECT_EQ(NoiseText_ToInt(c.text), c.integer);
    }
}

TEST(NoiseDesignControls, TimesLevelsPanTypesAndSeconds) {
    NoiseRun n;
    n.presenter.driver = run_dialog_script;
    n.in_loop = [&] {
        rzpWindow* w = design_window();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(text_of(w, 0), u"Design Noise [-]");
        EXPECT_EQ(rzp_tabs_count(w, IDC_NOISE_TABS), 4);
        rznaPulse_Noise* d = NoiseDesign_GetDesign();

        // Seconds in a time box become milliseconds, rounded to the nearest.
        struct TimeCase {
            const char16_t* text;
            int ms;
        };
        // Seconds become milliseconds rounded to the nearest: 0.0005 gives 1 and 0.0004 gives 0. A
        // trailing "s" is ignored, so 2.5s gives 2500. Reading the controls does not clamp, so -1
        // is stored as -1000.
        const TimeCase times[] = {
            {u"0.0005", 1}, {u"0.0004", 0}, {u"-1", -1000}, {u"abc", 0}, {u"2.5s", 2500}};
        for (const TimeCase& c : times) {
            type_in(w, IDC_NOISE_TIME2, c.text);
            ASSERT_TRUE(NoiseDesign_FromControls(w));
            EXPECT_EQ(d->get_unit(0)->envelope_points[1].x, c.ms) << std::string(c.text, c.text + 2);
        }
        // Build clamps it and shows the clamped value.
        type_in(w, IDC_NOISE_TIME2, u"-1");
        ASSERT_TRUE(rzp_dlg_user_click(w, IDC_NOISE_BUILD));
        EXPECT_EQ(d->get_unit(0)->envelope_points[1].x, 0);
        // After Build the clamped 0 is written back with three decimals.
        EXPECT_EQ(text_of(w, IDC_NOISE_TIME2), u"0.000");

        // Frequencies, volumes and offsets show with one decimal and read back to the same text.
        type_in(w, IDC_NOISE_FREQ_FREQ, u"123.4");
        type_in(w, IDC_NOISE_VOLUME_OFFSET, u"12.5");
        type_in(w, IDC_NOISE_PAN, u"-37");
        type_in(w, IDC_NOISE_LEVEL3, u"42");
        // The combo index equals the noise type value; the check of the combo selection against
        // rznaNOISE_TRIANGLE below relies on this.
        ASSERT_TRUE(rzp_dlg_user_select(w, IDC_NOISE_MAIN_TYPE, rznaNOISE_TRIANGLE));
        ASSERT_TRUE(rzp_dlg_user_select(w, IDC_NOISE_VOLUME_TYPE, rznaNOISE_SAW8));
        ASSERT_TRUE(rzp_dlg_user_click(w, IDC_NOISE_FREQ_REVERSE));
        ASSERT_TRUE(NoiseDesign_FromControls(w));
        const rznaNoiseUnit* u = d->get_unit(0);
        EXPECT_EQ(u->pan, -37);
        EXPECT_EQ(u->envelope_points[2].y, 42);
        EXPECT_EQ(u->main.type, rznaNOISE_TRIANGLE);
        EXPECT_EQ(u->volume.type, rznaNOISE_SAW8);
        EXPECT_EQ(u->freq.reverse, 1);
        // The frequency is stored as a float, so 123.4 is compared with float precision.
        EXPECT_FLOAT_EQ(u->freq.freq, 123.4f);
        NoiseDesign_ToControls(w, 0);
        EXPECT_EQ(text_of(w, IDC_NOISE_FREQ_FREQ), u"123.4");
        EXPECT_EQ(text_of(w, IDC_NOISE_VOLUME_OFFSET), u"12.5");
        EXPECT_EQ(text_of(w, IDC_NOISE_PAN), u"-37");
        EXPECT_EQ(rzp_combo_selection(rzp_dlg_item(w, IDC_NOISE_MAIN_TYPE)), rznaNOISE_TRIANGLE);
        EXPECT_EQ(text_of(w, IDC_NOISE_MAIN_TYPE), u"Triangle");
        EXPECT_EQ(rzp_combo_count(rzp_dlg_item(w, IDC_NOISE_FREQ_TYPE)), 17);

        // The seconds follow the typing and stay at 44100 frames a second at any quality.
        type_in(w, IDC_NOISE_SAMPLE_NUM, u"22050");
        // The seconds shown are the count divided by 44100: 22050 gives 0.50.
        EXPECT_EQ(text_of(w, IDC_NOISE_SECONDS), u"0.50");
        type_in(w, IDC_NOISE_SAMPLE_NUM, u"44100");
        // The script picks rate entry 1 (shown later as 22050Hz) and channel entry 0 (1ch), then
        // clicks button 1, which applies the choice.
        n.presenter.dialog_acts.push_back({"DLG_NOISE_QUALITY", [](rzpWindow* q) {
                                               ASSERT_TRUE(rzp_dlg_user_select(q, IDC_QUALITY_RATE, 1));
                                               ASSERT_TRUE(rzp_dlg_user_select(q, IDC_QUALITY_CHANNELS, 0));
                                               ASSERT_TRUE(rzp_dlg_user_click(q, 1));
                                           }});
        choose(w, IDM_DESIGN_BUILD_QUALITY);
        EXPECT_EQ(text_of(w, IDC_NOISE_QUALITY), u"1ch / 22050Hz / 16bit");
        // The seconds stay at 44100 frames a second after the rate changes: 44100 typed still
        // shows 1.00.
        EXPECT_EQ(text_of(w, IDC_NOISE_SECONDS), u"1.00");
        ASSERT_TRUE(rzp_dlg_user_click(w, IDC_NOISE_BUILD));
        EXPECT_EQ(Sound_GetPcm()->get_sps(), 22050);
        // The typed count is scaled to the quality on Build: 44100 × 22050 / 44100 gives 22050
        // body samples.
        EXPECT_EQ(Sound_GetPcm()->get_body_samples(), 22050);
        // Default puts back stereo at 44100 Hz; Cancel keeps what there was.
        n.presenter.dialog_acts.push_back({"DLG_NOISE_QUALITY", [](rzpWindow* q) {
                                               EXPECT_EQ(text_of(q, IDC_QUALITY_RATE), u"22050Hz");
                                               ASSERT_TRUE(rzp_dlg_user_click(q, IDC_QUALITY_DEFAULT));
                                               ASSERT_TRUE(rzp_dlg_user_click(q, 2));
                                           }});
        choose(w, IDM_DESIGN_BUILD_QUALITY);
        EXPECT_EQ(text_of(w, IDC_NOISE_QUALITY), u"1ch / 22050Hz / 16bit");
        n.presenter.dialog_acts.push_back({"DLG_NOISE_QUALITY", [](rzpWindow* q) {
                                               ASSERT_TRUE(rzp_dlg_user_click(q, IDC_QUALITY_DEFAULT));
                                               ASSERT_TRUE(rzp_dlg_user_click(q, 1));
                                           }});
        choose(w, IDM_DESIGN_BUILD_QUALITY);
        EXPECT_EQ(text_of(w, IDC_NOISE_QUALITY), u"2ch / 44100Hz / 16bit");
        n.quit_dropping_changes();
    };
    EXPECT_EQ(n.run(), 0);
    // Every other action here answers its own boxes or shows none, so the quit question is the
    // only box.
    ASSERT_EQ(n.presenter.shown.size(), 1u) << "only the save question at the end";
    EXPECT_EQ(n.presenter.shown[0].text, u"Save changes to the new design?");
}

TEST(NoiseDesignTabs, OnlyTheUsersSwitchFilesTheLayerLeft) {
    NoiseRun n;
    n.in_loop = [&] {
        rzpWindow* w = design_window();
        rznaPulse_Noise* d = NoiseDesign_GetDesign();
        // Icon 1 marks an enabled layer and icon 0 a disabled one. A new design enables only layer
        // 0.
        EXPECT_EQ(rzp_tabs_get_image(w, IDC_NOISE_TABS, 0), 1);
        EXPECT_EQ(rzp_tabs_get_image(w, IDC_NOISE_TABS, 1), 0);

        type_in(w, IDC_NOISE_PAN, u"12");
        ASSERT_TRUE(rzp_dlg_user_tab(w, IDC_NOISE_TABS, 1));
        EXPECT_EQ(NoiseDesign_GetLayer(), 1);
        // A user tab switch first files the typed pan into the layer being left (unit 0), then
        // shows layer 1, whose pan is 0.
        EXPECT_EQ(d->get_unit(0)->pan, 12);
        EXPECT_EQ(text_of(w, IDC_NOISE_PAN), u"0");

        // A switch by code files nothing and changes no layer.
        type_in(w, IDC_NOISE_PAN, u"33");
        ASSERT_TRUE(rzp_tabs_select(w, IDC_NOISE_TABS, 2));
        EXPECT_EQ(NoiseDesign_GetLayer(), 1);
        EXPECT_EQ(d->get_unit(1)->pan, 0);
        EXPECT_EQ(text_of(w, IDC_NOISE_PAN), u"33");
        // Switched back by code so the shown tab matches layer 1 again before Enable is clicked.
        ASSERT_TRUE(rzp_tabs_select(w, IDC_NOISE_TABS, 1));

        // Enable changes the tab's icon; the flag waits for the next reading of the controls.
        ASSERT_TRUE(rzp_dlg_user_click(w, IDC_NOISE_ENABLE));
        EXPECT_EQ(rzp_tabs_get_image(w, IDC_NOISE_TABS, 1), 1);
        // The click changed only the icon. Unit 1 stays disabled until the controls are read
        // again.
        EXPECT_EQ(d->get_unit(1)->enabled, 0);
        // Setting the box by code is no click.
        rzp_control_set_check(rzp_dlg_item(w, IDC_NOISE_ENABLE), false);
        EXPECT_EQ(rzp_tabs_get_image(w, IDC_NOISE_TABS, 1), 1);
        n.quit_dropping_changes();
    };
    EXPECT_EQ(n.run(), 0);
}

TEST(NoiseDesignBuild, ClampsShowsAddsOneRowAndPlaysTheQuality) {
    NoiseRun n;
    n.in_loop = [&] {
        rzpWindow* w = design_window();
        type_in(w, IDC_NOISE_SAMPLE_NUM, u"500000");
        type_in(w, IDC_NOISE_MAIN_VOLUME, u"250");
        type_in(w, IDC_NOISE_MAIN_FREQ, u"-5");
        const int32_t before = playing();
        ASSERT_TRUE(rzp_dlg_user_click(w, IDC_NOISE_BUILD));
        // Build clamps and writes back: 500000 becomes the longest sound, 480000. The volume goes
        // to 200.0 and the negative frequency to 0.0.
        EXPECT_EQ(text_of(w, IDC_NOISE_SAMPLE_NUM), u"480000");
        EXPECT_EQ(text_of(w, IDC_NOISE_MAIN_VOLUME), u"200.0");
        EXPECT_EQ(text_of(w, IDC_NOISE_MAIN_FREQ), u"0.0");
        EXPECT_EQ(History_Count(), 1);
        EXPECT_EQ(rzp_rows_count(History_GetWindow(), IDC_HISTORY_LIST), 1);
        const rznaPulse_PCM* pcm = Sound_GetPcm();
        ASSERT_NE(pcm, nullptr);
        EXPECT_EQ(pcm->get_channels(), 2);
        EXPECT_EQ(pcm->get_sps(), 44100);
        EXPECT_EQ(pcm->get_bps(), 16);
        EXPECT_EQ(pcm->get_body_samples(), 480000);
        EXPECT_NE(playing(), 0);
        // playing() rises with each play, so a larger value means this Build started a new play.
        EXPECT_GT(playing(), before);

        // A negative length is bound to the shortest sound, which builds and plays.
        type_in(w, IDC_NOISE_SAMPLE_NUM, u"-5");
        ASSERT_TRUE(rzp_dlg_user_click(w, IDC_NOISE_BUILD));
        // The shortest sound is one sample, so -5 is shown as 1.
        EXPECT_EQ(text_of(w, IDC_NOISE_SAMPLE_NUM), u"1");
        EXPECT_EQ(Sound_GetPcm()->get_body_samples(), 1);
        EXPECT_NE(playing(), 0);
        EXPECT_EQ(History_Count(), 2);
        n.quit_dropping_changes();
    };
    EXPECT_EQ(n.run(), 0);
}

// The sample count lies between one sample and the longest sound, whatever was typed or read:
// the seconds follow the bound count, and Build shows it, builds it and plays it.
TEST(NoiseDesignBuild, TheSampleNumIsBoundAtBothEndsAsTypedAndAsRead) {
    NoiseRun n;
    struct Typed {
        const char16_t* text;
        const char16_t* seconds;
        const char16_t* built; // the field once built
        int32_t samples;
    };
    // The seconds are the bound count over 44100 with two decimals. 999999 binds to 480000, which
    // shows 10.88 (480000 / 44100 ≈ 10.884). Counts at or below 0, and text that reads as 0, bind
    // to 1, which shows 0.00.
    const Typed typed[] = {
        {u"-1", u"0.00", u"1", 1},
        {u"22050", u"0.50", u"22050", 22050},
        {u"0", u"0.00", u"1", 1},
        {u"-99999999999", u"0.00", u"1", 1},
        {u"abc", u"0.00", u"1", 1},
        {u"999999", u"10.88", u"480000", 480000},
        {u"480000", u"10.88", u"480000", 480000},
        {u"1", u"0.00", u"1", 1},
    };
    struct Read {
        int32_t in_file;
        const char16_t* shown;
        const char16_t* seconds;
        int32_t samples;
    };
    // Values stored in the file are bound on load in the same way: 2147483647 and 500000 become
    // 480000, and every value below 1 becomes 1.
    const Read read[] = {
        {-1, u"1", u"0.00", 1},
        {0, u"1", u"0.00", 1},
        {-2147483647 - 1, u"1", u"0.00", 1},
        {500000, u"480000", u"10.88", 480000},
        {2147483647, u"480000", u"10.88", 480000},
        {44100, u"44100", u"1.00", 44100},
    };
    // Each file is named after its stored count, for example len-1.rznoise and len44100.rznoise.
    // The load loop rebuilds the same names.
    for (const Read& r : read)
        write_design(n.base / ("len" + std::to_string(r.in_file) + ".rznoise"), 1, r.in_file);
    n.in_loop = [&] {
        rzpWindow* w = design_window();
        rznaPulse_Noise* d = NoiseDesign_GetDesign();
        for (const Typed& c : typed) {
            SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
            type_in(w, IDC_NOISE_SAMPLE_NUM, c.text);
            EXPECT_EQ(text_of(w, IDC_NOISE_SECONDS), c.seconds);
            // Reading the controls already binds the count, before any Build.
            ASSERT_TRUE(NoiseDesign_FromControls(w));
            EXPECT_EQ(d->get_sample_num(), c.samples);
            ASSERT_TRUE(rzp_dlg_user_click(w, IDC_NOISE_BUILD));
            EXPECT_EQ(text_of(w, IDC_NOISE_SAMPLE_NUM), c.built);
            EXPECT_EQ(text_of(w, IDC_NOISE_SECONDS), c.seconds);
            ASSERT_NE(Sound_GetPcm(), nullptr);
            EXPECT_EQ(Sound_GetPcm()->get_body_samples(), c.samples) << "the bound count is built";
            EXPECT_NE(playing(), 0);
        }
        for (const Read& r : read) {
            SCOPED_TRACE(r.in_file);
            const fs::path file = n.base / ("len" + std::to_string(r.in_file) + ".rznoise");
            ASSERT_TRUE(NoiseDesign_Load(w, u16(file).c_str()));
            EXPECT_EQ(NoiseDesign_GetDesign()->get_sample_num(), r.samples);
            EXPECT_EQ(text_of(w, IDC_NOISE_SAMPLE_NUM), r.shown);
            EXPECT_EQ(text_of(w, IDC_NOISE_SECONDS), r.seconds);
            ASSERT_TRUE(rzp_dlg_user_click(w, IDC_NOISE_BUILD));
            EXPECT_EQ(Sound_GetPcm()->get_body_samples(), r.samples);
        }
        n.quit_dropping_changes();
    };
    EXPECT_EQ(n.run(), 0);
    EXPECT_TRUE(n.presenter.shown.empty()) << "every bound design builds";
}

// A Build whose sound cannot be made (here memory runs out at each step of it in turn) tells
// the user, in the interface's language, and adds nothing to the history; one that builds adds
// its entry and plays.
TEST(NoiseDesignBuild, ABuildThatFailsSaysSoAndAddsNoEntry) {
    const struct {
        bool japanese;
        const char16_t* text;
    } languages[] = {{false, u"build"}, {true, u"ビルドに失敗しました"}};
    for (const auto& language : languages) {
        SCOPED_TRACE(language.japanese);
        NoiseRun n;
        if (language.japanese) std::ofstream(n.base / "japanese.ico") << "marker";
        n.presenter.answer = qoID_OK;
        int failed = 0, built = 0;
        n.in_loop = [&] {
            rzpWindow* w = design_window();
            type_in(w, IDC_NOISE_SAMPLE_NUM, u"2000");
            ASSERT_TRUE(rzp_dlg_user_click(w, IDC_NOISE_BUILD));
            ASSERT_EQ(History_Count(), 1);
            // FailAllocationAt makes allocation number at fail during one Build. The tries step
            // through the build's allocations in turn, with at most 200 tries.
            for (int at = 0; at < 200; ++at) {
                SCOPED_TRACE(at);
                // Each try is a design the history does not have yet.
                const std::string pan = std::to_string(at - 100);
                type_in(w, IDC_NOISE_PAN, std::u16string(pan.begin(), pan.end()));
                const size_t shown = n.presenter.shown.size();
                const int entries = History_Count();
                int asked = 0;
                {
                    // The scope closes right after the click. Only the build's own allocations are
                    // counted and failed, not those of the checks or the box recording that
                    // follow.
                    rztest::FailAllocationAt fail(at);
                    ASSERT_TRUE(rzp_dlg_user_click(w, IDC_NOISE_BUILD));
                    asked = rztest::nothrow_allocations();
                }
                // A new box marks a failed build. There must be exactly one, in the run's
                // language, and the history count must be unchanged.
                if (n.presenter.shown.size() > shown) {
                    ++failed;
                    ASSERT_EQ(n.presenter.shown.size(), shown + 1);
                    EXPECT_EQ(n.presenter.shown.back().text, language.text);
                    EXPECT_EQ(History_Count(), entries) << "a failed build adds no entry";
                } else {
                    ++built;
                    EXPECT_EQ(Sound_GetPcm()->get_body_samples(), 2000);
                    EXPECT_NE(playing(), 0);
                    EXPECT_LE(History_Count(), entries + 1);
                }
                // Past the allocations one build asks for, nothing fails any more.
                if (asked <= at) break;
            }
            n.quit_dropping_changes();
        };
        EXPECT_EQ(n.run(), 0);
        // Both outcomes must occur: at least one step failed and at least one try built.
        EXPECT_GT(failed, 0) << "some step of the build ran out of memory";
        EXPECT_GT(built, 0) << "and the last try built";
    }
}

TEST(NoiseDesignFiles, LoadFillsTheFilesLayersAndResetsTheRest) {
    NoiseRun n;
    const fs::path two = n.base / "two.rznoise";
    // This writes two enabled layers with 22050 samples. The check below shows that layer i gets
    // pan 5 + i and type saw.
    write_design(two, 2, 22050, 5);
    n.in_loop = [&] {
        rzpWindow* w = design_window();
        // Tab 3 is selected and enabled before the load, so the check below sees the load reset
        // both.
        ASSERT_TRUE(rzp_dlg_user_tab(w, IDC_NOISE_TABS, 3));
        ASSERT_TRUE(rzp_dlg_user_click(w, IDC_NOISE_ENABLE));
        ASSERT_TRUE(NoiseDesign_Load(w, u16(two).c_str()));
        rznaPulse_Noise* d = NoiseDesign_GetDesign();
        EXPECT_EQ(text_of(w, 0), u"Design Noise [two.rznoise]");
        EXPECT_EQ(NoiseDesign_GetLayer(), 0);
        EXPECT_EQ(rzp_tabs_selection(w, IDC_NOISE_TABS), 0);
        EXPECT_EQ(d->get_sample_num(), 22050);
        for (int i = 0; i < 4; ++i) {
            const rznaNoiseUnit* u = d->get_unit(i);
            // Layers past the file's two are disabled, with pan 0 and type 0, whatever the window
            // held before.
            EXPECT_EQ(u->enabled, i < 2 ? 1 : 0) << i;
            EXPECT_EQ(u->pan, i < 2 ? 5 + i : 0) << i;
            EXPECT_EQ(u->main.type, i < 2 ? rznaNOISE_SAW : 0) << i;
            EXPECT_EQ(rzp_tabs_get_image(w, IDC_NOISE_TABS, i), i < 2 ? 1 : 0) << i;
        }
        // Times are shown as seconds with three decimals.
        EXPECT_EQ(text_of(w, IDC_NOISE_TIME1), u"0.010");
        EXPECT_EQ(text_of(w, IDC_NOISE_PAN), u"5");
        EXPECT_EQ(text_of(w, IDC_NOISE_SAMPLE_NUM), u"22050");
        char16_t remembered[260];
        // The design dialog keeps the loaded file's full path, which a plain Save writes to.
        ASSERT_TRUE(g_noise.design_dialog->get_path(remembered, 260));
        EXPECT_EQ(std::u16string(remembered), u16(two));
        NoiseRun::quit();
    };
    EXPECT_EQ(n.run(), 0);
    EXPECT_TRUE(n.presenter.shown.empty());
}

// A file that does not open or does not read changes nothing of the design window: its design,
// layer, tab, title, mark and file stay (the design dialog names the design's file still, for
// Save); the box names the file and the reason, in the interface's language.
TEST(NoiseDesignFiles, AFileThatCannotBeOpenedChangesNothingAndTheBoxNamesIt) {
    struct Case {
        const char* what;
        bool folder;
        std::string bytes; // empty: no file
        const char16_t* reason;
        // When nullptr, the English reason is expected in both languages. Only the reasons that
        // come from the system have Japanese words.
        const char16_t* japanese_reason = nullptr; // the system's reason has words of its own
    };
    const Case cases[] = {
        {"missing", false, "", u"No such file or directory", u"ファイルやフォルダがありません"},
        {"a folder", true, "", u"This is a folder", u"フォルダです"},
        {"bad magic", false, std::string("RZNOISX-") + std::string("\x22\x4F\x33\x01\x10\x00", 6),
         u"inv code"},
        {"cut short", false, std::string("RZNOISE-\x22", 9), u"desc r"},
        {"five layers", false, std::string("RZNOISE-") + std::string("\x00\x00\x00\x00\x10\x05", 6),
         u"fmt unknown "},
    };
    for (const bool japanese : {false, true}) {
        NoiseRun n;
        n.presenter.answer = qoID_OK;
        if (japanese) std::ofstream(n.base / "japanese.ico") << "";
        const fs::path two = n.base / "two.rznoise";
        write_design(two, 2, 30000);
        n.in_loop = [&] {
            rzpWindow* w = design_window();
            ASSERT_TRUE(NoiseDesign_Load(w, u16(two).c_str()));
            ASSERT_TRUE(rzp_dlg_user_tab(w, IDC_NOISE_TABS, 1));
            // The pan is typed but not filed. The change mark '*' in the title and the control
            // text must both survive the failed load.
            type_in(w, IDC_NOISE_PAN, u"-12");
            const std::u16string title = text_of(w, 0);
            ASSERT_EQ(title.back(), u'*');
            // The copy serves only as a reference for compare, which returns 0 when the designs
            // are equal.
            rznaPulse_Noise before(io_read, io_write, io_seek, io_pos);
            ASSERT_TRUE(before.copy_from(NoiseDesign_GetDesign()));
            for (const Case& c : cases) {
                SCOPED_TRACE(c.what);
                const fs::path bad = n.base / (std::string(c.what) + ".rznoise");
                // The folder case has no bytes either; it is made a directory so the open fails
                // for that reason.
                if (c.folder) fs::create_directories(bad);
                if (!c.bytes.empty()) std::ofstream(bad, std::ios::binary) << c.bytes;
                const size_t boxes = n.presenter.shown.size();
                EXPECT_FALSE(NoiseDesign_Load(w, u16(bad).c_str()));
                EXPECT_EQ(NoiseDesign_GetDesign()->compare(&before), 0);
                EXPECT_EQ(NoiseDesign_GetLayer(), 1);
                EXPECT_EQ(rzp_tabs_selection(w, IDC_NOISE_TABS), 1);
                EXPECT_EQ(text_of(w, IDC_NOISE_PAN), u"-12") << "the typed pan stays";
                EXPECT_EQ(text_of(w, 0), title);
                EXPECT_TRUE(NoiseDesign_IsChanged());
                char16_t remembered[260];
                ASSERT_TRUE(g_noise.design_dialog->get_path(remembered, 260));
                EXPECT_EQ(std::u16string(remembered), u16(two));
                ASSERT_EQ(n.presenter.shown.size(), boxes + 1);
                const auto& box = n.presenter.shown.back();
                const std::u16string reason = japanese && c.japanese_reason ? c.japanese_reason : c.reason;
                // English names the file after "Can't open". Japanese puts the path first. Both
                // put the reason on a second line after \r\n.
                EXPECT_EQ(box.text, japanese ? u16(bad) + u" は開けません。\r\n" + reason
                                             : u"Can't open " + u16(bad) + u".\r\n" + reason);
                EXPECT_EQ(box.caption, japanese ? u"エラー" : u"error");
            }
            n.quit_dropping_changes();
        };
        EXPECT_EQ(n.run(), 0);
    }
}

TEST(NoiseDesignFiles, SaveAndSaveAsWriteWhatReadsBack) {
    NoiseRun n;
    const fs::path first = n.base / "first.rznoise";
    const fs::path second = n.base / "second.rznoise";
    n.in_loop = [&] {
        rzpWindow* w = design_window();
        type_in(w, IDC_NOISE_PAN, u"150");
        n.presenter.file_answers.push_back(u16(first));
        // The design has no file yet, so this Save asks for a file and takes first.rznoise; files
        // becomes 1.
        choose(w, IDM_DESIGN_SAVE);
        EXPECT_EQ(text_of(w, 0), u"Design Noise [first.rznoise]");
        // A plain save goes to the remembered file without asking.
        type_in(w, IDC_NOISE_PAN, u"-20");
        choose(w, IDM_DESIGN_SAVE);
        EXPECT_EQ(n.presenter.files.size(), 1u);
        n.presenter.file_answers.push_back(u16(second));
        type_in(w, IDC_NOISE_PAN, u"7");
        choose(w, IDM_DESIGN_SAVE_AS);
        EXPECT_EQ(n.presenter.files.size(), 2u);
        EXPECT_EQ(text_of(w, 0), u"Design Noise [second.rznoise]");
        // Cancelled: nothing written, nothing said.
        n.presenter.file_answers.push_back(std::nullopt);
        EXPECT_TRUE(NoiseDesign_Save(w, true));
        NoiseRun::quit();
    };
    EXPECT_EQ(n.run(), 0);
    EXPECT_TRUE(n.presenter.shown.empty());
    struct Case {
        fs::path path;
        int pan;
    };
    // Each file is read back with read_rznoise, which returns 0 when it succeeds. Each file holds
    // the pan of its last write and the default 44100 samples.
    for (const Case& c : {Case{first, -20}, Case{second, 7}}) {
        rznaPulse_Noise d(io_read, io_write, io_seek, io_pos);
        qoDesc desc;
        ASSERT_TRUE(desc.open_file_r(u16(c.path).c_str()));
        ASSERT_EQ(d.read_rznoise(desc.get_file()), 0);
        ASSERT_EQ(d.get_unit_num(), 1);
        EXPECT_EQ(d.get_unit(0)->pan, c.pan);
        EXPECT_EQ(d.get_sample_num(), 44100);
    }
}

TEST(NoiseDesignFiles, AFailedSaveShowsTheBoxAndKeepsTheOldFile) {
    NoiseRun n;
    n.presenter.answer = qoID_OK;
    const fs::path kept = n.base / "kept.rznoise";
    write_design(kept, 2, 1234);
    const std::string old_bytes = bytes_of(kept);
    std::ofstream(n.base / "plain") << "a file, not a folder";
    const rzpFault faults[] = {rzpFault::flush, rzpFault::sync, rzpFault::close, rzpFault::rename};
    n.in_loop = [&] {
        rzpWindow* w = design_window();
        // A plain save to the design's own file: no dialog whose memory would take the fault.
        ASSERT_TRUE(NoiseDesign_Load(w, u16(kept).c_str()));
        for (rzpFault f : faults) {
            // The fault is armed only around one save and cleared before bytes_of, so reading the
            // file back is not hit by it.
            rzp_fault_arm(f);
            EXPECT_FALSE(NoiseDesign_Save(w, false));
            rzp_fault_clear();
            EXPECT_EQ(bytes_of(kept), old_bytes) << static_cast<int>(f);
        }
        n.presenter.file_answers.push_back(u16(n.base / "plain" / "x.rznoise"));
        EXPECT_FALSE(NoiseDesign_Save(w, true));
        EXPECT_FALSE(fs::exists(n.base / "plain" / "x.rznoise"));
        NoiseRun::quit();
    };
    EXPECT_EQ(n.run(), 0);
    // Five boxes are expected: four injected faults and one Save As into a path whose parent is a
    // plain file.
    ASSERT_EQ(n.presenter.shown.size(), 5u);
    for (size_t i = 0; i < n.presenter.shown.size(); i++) {
        const auto& s = n.presenter.shown[i];
        // The injected faults fail as a failing disk does; the last save's folder is a file.
        const fs::path file = i < 4 ? kept : n.base / "plain" / "x.rznoise";
        EXPECT_EQ(s.text, u"save rznoise error\n" + u16(file) +
                              (i < 4 ? u"\nThe file can't be written (Input/output error): nothing was saved."
                                     : u"\nThe folder " + u16(file.parent_path()) +
                                           u" can't be written (Not a directory): nothing was saved."));
        EXPECT_EQ(s.caption, u"error");
    }
    EXPECT_EQ(bytes_of(kept), old_bytes);
    // No name containing .tmp may remain in the base folder after the five failures.
    for (const auto& e : fs::directory_iterator(n.base.dir.path))
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

// Targets a Save As cannot write: a file where the folder should be, a link to a FIFO, a
// folder that is not there.
struct UnwritableNoiseTarget {
    const char* what;
    // make builds the unwritable target under folder with the given extension and returns the path
    // a Save As is pointed at.
    std::function<fs::path(const fs::path& folder, const char* extension)> make;
};

const UnwritableNoiseTarget k_unwritable[] = {
    {"a file for a folder",
     [](const fs::path& folder, const char* extension) {
         std::ofstream(folder / "plain") << "a file, not a folder";
         return folder / "plain" / (std::string("as.") + extension);
     }},
    {"a link to a FIFO",
     [](const fs::path& folder, const char* extension) {
         const fs::path fifo = folder / (std::string("fifo-") + extension);
         EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0);
         const fs::path link = folder / (std::string("fifo.") + extension);
         // The chosen name is a symlink whose target is the FIFO made just above.
         fs::create_symlink(fifo, link);
         return link;
     }},
    {"a missing folder",
     [](const fs::path& folder, const char* extension) {
         return folder / "gone" / (std::string("as.") + extension);
     }},
};

// A Save As that fails leaves the file's own name the target, for the design (File > Save and
// the save question's Yes) and for the sound (File > Save), after a second failure too; a Save
// As that succeeds then moves the next Save to its file.
TEST(NoiseDesignFiles, AFailedSaveAsLeavesSaveWritingTheOwnFile) {
    for (const UnwritableNoiseTarget& c : k_unwritable) {
        SCOPED_TRACE(c.what);
        NoiseRun n;
        // A dialog memory whose folder has gone falls back to the home folder: this one.
        fs::create_directories(n.base / "home");
        const ScopedEnv home("HOME", (n.base / "home").c_str());
        const fs::path own = n.base / "own.rznoise";
        write_design(own, 1, 4410);
        const fs::path sound = n.base / "sound.wav";
        write_wav(sound, 1, 22050, 16, 2205, 3);
        fs::create_directories(n.base / "elsewhere");
        const fs::path failed_design = c.make(n.base / "elsewhere", "rznoise");
        const fs::path failed_wav = c.make(n.base / "elsewhere", "wav");
        // Taken after make created its files, so the later comparison shows that the failed saves
        // added nothing.
        const std::vector<std::string> left = names_in(n.base / "elsewhere");
        const fs::path fresh = n.base / "fresh.rznoise";
        const fs::path fresh_wav = n.base / "fresh.wav";
        n.in_loop = [&] {
            rzpWindow* w = design_window();
            // These are two ways to save without naming a file: the menu's Save, and the save
            // question answered Yes.
            const std::function<void()> later_saves[] = {
                [&] { choose(w, IDM_DESIGN_SAVE); },
                [&] {
                    n.presenter.answers.push_back(qoID_YES);
                    EXPECT_TRUE(NoiseDesign_AskSave());
                },
            };
            int pan = 10;
            // Two rounds of both ways make four failed Save As attempts. After each one, the plain
            // save must still write own.rznoise.
            for (int round = 0; round < 2; ++round) {
                for (const auto& save : later_saves) {
                    SCOPED_TRACE(round);
                    // A value the design did not have: the change marks it.
                    const std::string text = std::to_string(++pan);
                    type_in(w, IDC_NOISE_PAN, std::u16string(text.begin(), text.end()));
                    n.presenter.file_answers.push_back(u16(failed_design));
                    n.presenter.answers.push_back(qoID_OK); // the failed save's box
                    const size_t boxes = n.presenter.shown.size();
                    EXPECT_FALSE(NoiseDesign_Save(w, true));
                    EXPECT_EQ(n.presenter.shown.size(), boxes + 1);
                    EXPECT_EQ(text_of(w, 0), u"Design Noise [own.rznoise]*");
                    // own is overwritten with "stale" so that a rewrite by the plain save shows as
                    // changed bytes.
                    std::ofstream(own) << "stale";
                    const size_t dialogs = n.presenter.files.size();
                    save();
                    EXPECT_EQ(n.presenter.files.size(), dialogs) << "no dialog";
                    EXPECT_NE(bytes_of(own), "stale");
                    EXPECT_EQ(text_of(w, 0), u"Design Noise [own.rznoise]");
                }
            }
            n.presenter.file_answers.push_back(u16(fresh));
            EXPECT_TRUE(NoiseDesign_Save(w, true));
            // After Save As fresh succeeded, own is set to "left" and fresh to "stale". The plain
            // Save must then write fresh and leave own alone, which is checked after the run.
            std::ofstream(own) << "left";
            std::ofstream(fresh) << "stale";
            type_in(w, IDC_NOISE_PAN, u"5");
            choose(w, IDM_DESIGN_SAVE);
            EXPECT_EQ(text_of(w, 0), u"Design Noise [fresh.rznoise]");

            // The sound: dropped, then saved as it was a design.
            const std::u16string dropped = u16(sound);
            const char16_t* paths[] = {dropped.c_str()};
            rzp_drop_simulate(g_noise.window, paths, 1);
            ASSERT_EQ(NoiseRun::title(), u"rezona Noise [sound.wav]");
            for (int round = 0; round < 2; ++round) {
                SCOPED_TRACE(round);
                n.presenter.file_answers.push_back(u16(failed_wav));
                n.presenter.answers.push_back(qoID_OK);
                const size_t boxes = n.presenter.shown.size();
                // 40015 is the sound's Save As. Each failure shows one box, and the title keeps
                // naming sound.wav.
                rzp_menu_choose(g_noise.menu, 40015);
                EXPECT_EQ(n.presenter.shown.size(), boxes + 1);
                EXPECT_EQ(NoiseRun::title(), u"rezona Noise [sound.wav]");
                std::ofstream(sound) << "stale";
                const size_t dialogs = n.presenter.files.size();
                // 40013 then writes sound.wav in place over "stale" without a dialog, leaving more
                // than a 44-byte header.
                rzp_menu_choose(g_noise.menu, 40013);
                EXPECT_EQ(n.presenter.files.size(), dialogs) << "no dialog";
                EXPECT_GT(bytes_of(sound).size(), 44u);
            }
            n.presenter.file_answers.push_back(u16(fresh_wav));
            rzp_menu_choose(g_noise.menu, 40015);
            std::ofstream(sound) << "left";
            // After the Save As to fresh.wav, 40013 writes fresh.wav, and sound.wav keeps the
            // "left" written just before.
            rzp_menu_choose(g_noise.menu, 40013);
            EXPECT_EQ(NoiseRun::title(), u"rezona Noise [fresh.wav]");
            NoiseRun::quit();
        };
        // Started with own.rznoise on the command line, so it is the design's own file from the
        // start.
        EXPECT_EQ(n.run({own.string()}), 0);
        EXPECT_EQ(bytes_of(own), "left");
        EXPECT_NE(bytes_of(fresh), "stale");
        EXPECT_EQ(bytes_of(sound), "left");
        EXPECT_GT(bytes_of(fresh_wav).size(), 44u);
        EXPECT_EQ(names_in(n.base / "elsewhere"), left) << "nothing written, nothing left";
    }
}

// A start on a new design: the design has no file of its own, so File > Save asks where to
// write it, however the save dialog remembers the design of the start before; the question's
// Yes asks as well. Cancelled, nothing is written; chosen, that file becomes the design's.
TEST(NoiseDesignFiles, ANewDesignAtALaterStartIsNeverSavedOverTheDesignOfTheStartBefore) {
    NoiseRun n;
    fs::create_directories(n.base / "home");
    const ScopedEnv home("HOME", (n.base / "home").c_str());
    const fs::path before = n.base / "before.rznoise";
    write_design(before, 1, 4410);
    n.in_loop = [] { NoiseRun::quit(); };
    ASSERT_EQ(n.run({before.string()}), 0);
    const std::string kept = bytes_of(before);
    const fs::path chosen = n.base / "chosen.rznoise";
    n.in_loop = [&] {
        rzpWindow* w = design_window();
        EXPECT_EQ(text_of(w, 0), u"Design Noise [-]");
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            // A different pan in each round keeps the design changed, so both saves have something
            // to write.
            type_in(w, IDC_NOISE_PAN, round == 0 ? u"12" : u"13");
            const size_t dialogs = n.presenter.files.size();
            n.presenter.file_answers.push_back(std::nullopt);
            choose(w, IDM_DESIGN_SAVE);
            EXPECT_EQ(n.presenter.files.size(), dialogs + 1) << "File > Save asked where";
            n.presenter.answers.push_back(qoID_YES);
            n.presenter.file_answers.push_back(std::nullopt);
            // With Yes and then a cancelled file dialog, AskSave returns false. before.rznoise
            // keeps its bytes.
            EXPECT_FALSE(NoiseDesign_AskSave());
            EXPECT_EQ(n.presenter.files.size(), dialogs + 2) << "the question's Yes asked where";
            EXPECT_EQ(bytes_of(before), kept);
        }
        n.presenter.file_answers.push_back(u16(chosen));
        choose(w, IDM_DESIGN_SAVE);
        EXPECT_EQ(text_of(w, 0), u"Design Noise [chosen.rznoise]");
        type_in(w, IDC_NOISE_PAN, u"14");
        const size_t dialogs = n.presenter.files.size();
        choose(w, IDM_DESIGN_SAVE);
        // Once chosen.rznoise became the design's file, a plain Save opens no dialog.
        EXPECT_EQ(n.presenter.files.size(), dialogs) << "the design's own file is saved without a dialog";
        NoiseRun::quit();
    };
    EXPECT_EQ(n.run(), 0);
    EXPECT_EQ(bytes_of(before), kept);
    EXPECT_NE(bytes_of(chosen).size(), 0u);
}

TEST(NoiseDesignCommands, InitializeCopyLayerAndEsc) {
    NoiseRun n;
    n.presenter.driver = run_dialog_script;
    const fs::path two = n.base / "two.rznoise";
    write_design(two, 2, 1000);
    n.in_loop = [&] {
        rzpWindow* w = design_window();
        ASSERT_TRUE(NoiseDesign_Load(w, u16(two).c_str()));
        // Cancelled, nothing changes.
        n.presenter.answers.push_back(qoID_CANCEL);
        choose(w, IDM_DESIGN_INITIALIZE);
        EXPECT_EQ(text_of(w, 0), u"Design Noise [two.rznoise]");
        EXPECT_EQ(NoiseDesign_GetDesign()->get_sample_num(), 1000);
        n.presenter.answers.push_back(qoID_OK);
        ASSERT_TRUE(rzp_dlg_user_tab(w, IDC_NOISE_TABS, 2));
        choose(w, IDM_DESIGN_INITIALIZE);
        EXPECT_EQ(text_of(w, 0), u"Design Noise [-]");
        EXPECT_EQ(NoiseDesign_GetDesign()->get_sample_num(), 44100);
        EXPECT_EQ(NoiseDesign_GetLayer(), 0);
        EXPECT_EQ(rzp_tabs_selection(w, IDC_NOISE_TABS), 0);
        EXPECT_EQ(rzp_tabs_get_image(w, IDC_NOISE_TABS, 1), 0);
        // After Initialize the dialog's remembered name is empty, so the design has no file of its
        // own.
        EXPECT_EQ(g_noise.design_dialog->name()[0], 0);

        // An edit only on the screen goes with the copied layer.
        type_in(w, IDC_NOISE_PAN, u"44");
        type_in(w, IDC_NOISE_TIME3, u"0.250");
        n.presenter.dialog_acts.push_back({"DLG_NOISE_COPY", [](rzpWindow* c) {
                                               // The From field shows layer 0 numbered from one. To
                                               // entry 3 is the fourth layer, which the window then
                                               // switches to and enables.
                                               EXPECT_EQ(text_of(c, IDC_COPY_FROM), u"1");
                                               EXPECT_EQ(text_of(c, 0), u"Copy Layer");
                                               ASSERT_TRUE(rzp_dlg_user_select(c, IDC_COPY_TO, 3));
                                               ASSERT_TRUE(rzp_dlg_user_click(c, 1));
                                           }});
        choose(w, IDM_DESIGN_COPY_LAYER);
        const rznaNoiseUnit* to = NoiseDesign_GetDesign()->get_unit(3);
        EXPECT_EQ(to->pan, 44);
        EXPECT_EQ(to->enabled, 1);
        EXPECT_EQ(to->envelope_points[2].x, 250);
        EXPECT_EQ(NoiseDesign_GetLayer(), 3);
        EXPECT_EQ(rzp_tabs_selection(w, IDC_NOISE_TABS), 3);
        EXPECT_EQ(rzp_tabs_get_image(w, IDC_NOISE_TABS, 3), 1);
        EXPECT_EQ(text_of(w, IDC_NOISE_PAN), u"44");
        n.presenter.dialog_acts.push_back({"DLG_NOISE_COPY", [](rzpWindow* c) {
                                               ASSERT_TRUE(rzp_dlg_user_select(c, IDC_COPY_TO, 0));
                                               // Button 2 cancels the copy, so the layer stays 3.
                                               ASSERT_TRUE(rzp_dlg_user_click(c, 2));
                                           }});
        choose(w, IDM_DESIGN_COPY_LAYER);
        EXPECT_EQ(NoiseDesign_GetLayer(), 3);

        // Esc leaves the window where it is.
        ASSERT_TRUE(rzp_dlg_user_key(w, k_escape));
        EXPECT_TRUE(rzp_window_is_shown(w));
        EXPECT_EQ(NoiseDesign_GetWindow(), w);
        n.quit_dropping_changes();
    };
    EXPECT_EQ(n.run(), 0);
    // Three boxes are expected: the Initialize question answered Cancel, the one answered OK, and
    // the quit question. The middle one is not checked.
    ASSERT_EQ(n.presenter.shown.size(), 3u);
    EXPECT_EQ(n.presenter.shown[2].text, u"Save changes to the new design?") << "the copy changed it";
    EXPECT_EQ(n.presenter.shown[0].text, u"initialize design parameters");
    EXPECT_EQ(n.presenter.shown[0].caption, u"Initialize");
    EXPECT_EQ(n.presenter.shown[0].style, static_cast<unsigned>(qoMB_OKCANCEL));
}

TEST(NoiseDesignFiles, TheMakersDialogLoadsTheChosenDesign) {
    NoiseRun n;
    n.presenter.driver = run_dialog_script;
    fs::create_directories(n.base / "my_material");
    const fs::path chosen = n.base / "my_material" / "chosen.rznoise";
    write_design(chosen, 3, 2222);
    constexpr int k_files = 1002;
    n.in_loop = [&] {
        rzpWindow* w = design_window();
        n.presenter.dialog_acts.push_back({"DLG_HEARSELECT", [&](rzpWindow* d) {
                                               ASSERT_TRUE(rzp_files_wait(d, k_files, 10000));
                                               ASSERT_TRUE(
                                                   rzp_dlg_user_pick(d, k_files, u16(chosen).c_str()));
                                               ASSERT_TRUE(rzp_dlg_user_click(d, 1));
                                           }});
        choose(w, IDM_DESIGN_LOAD);
        EXPECT_EQ(text_of(w, 0), u"Design Noise [chosen.rznoise]");
        EXPECT_EQ(NoiseDesign_GetDesign()->get_sample_num(), 2222);
        // The dialog keeps only the file's name, while the design loads from the full chosen path.
        EXPECT_EQ(std::u16string(g_noise.design_dialog->name()), u"chosen.rznoise");
        NoiseRun::quit();
    };
    EXPECT_EQ(n.run(), 0);
    EXPECT_EQ(n.presenter.dialogs, (std::vector<std::string>{"DLG_HEARSELECT"}));
}

TEST(NoiseDesignFiles, DropsTakeOnlyDesigns) {
    NoiseRun n;
    const fs::path design = n.base / "LOUD.RZNOISE";
    write_design(design, 1, 777);
    const fs::path wav = n.base / "a.wav";
    std::ofstream(wav) << "RIFF";
    n.in_loop = [&] {
        rzpWindow* w = design_window();
        const std::u16string wav_path = u16(wav), design_path = u16(design);
        const char16_t* first_wav[] = {wav_path.c_str(), design_path.c_str()};
        ASSERT_TRUE(rzp_drop_simulate(w, first_wav, 2));
        // Gives the event loop a pass, so anything the drop queued has run before the title is
        // read.
        QCoreApplication::processEvents();
        // A list whose first path is a WAV loads nothing, even though the design comes second.
        EXPECT_EQ(text_of(w, 0), u"Design Noise [-]");
        const char16_t* just_design[] = {design_path.c_str()};
        ASSERT_TRUE(rzp_drop_simulate(w, just_design, 1));
        QCoreApplication::processEvents();
        // The extension is compared without case, so LOUD.RZNOISE loads.
        EXPECT_EQ(text_of(w, 0), u"Design Noise [LOUD.RZNOISE]");
        EXPECT_EQ(NoiseDesign_GetDesign()->get_sample_num(), 777);
        NoiseRun::quit();
    };
    EXPECT_EQ(n.run(), 0);
    EXPECT_TRUE(n.presenter.shown.empty());
}

TEST(NoiseDesignStart, TheCommandLineFileOpensAndClosingTheWindowEndsTheProgram) {
    NoiseRun n;
    const fs::path design = n.base / "start.rznoise";
    write_design(design, 2, 999);
    std::u16string title;
    n.in_loop = [&] {
        rzpWindow* w = design_window();
        title = text_of(w, 0);
        EXPECT_EQ(NoiseDesign_GetDesign()->get_sample_num(), 999);
        // Closing the design window ends the run with 0 without calling quit, and
        // NoiseDesign_GetWindow then returns null.
        ASSERT_TRUE(rzp_dlg_user_close(w));
    };
    EXPECT_EQ(n.run({design.string()}), 0);
    EXPECT_EQ(title, u"Design Noise [start.rznoise]");
    EXPECT_EQ(NoiseDesign_GetWindow(), nullptr);
}

TEST(NoiseDesignStart, ASecondStartHandsItsDesignToTheDesignWindow) {
    NoiseRun n;
    const fs::path design = n.base / "handed.rznoise";
    write_design(design, 1, 4321);
    std::u16string title;
    int second_exit = -1;
    n.in_loop = [&] {
        QProcess second;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The second process shares this run's base folder, runs without a display, and uses the
        // null audio backend.
        env.insert(QStringLiteral("RZ_BASE_DIR"), QString::fromStdString(n.base.dir.str()));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("RZ_AUDIO"), QStringLiteral("null"));
        second.setProcessEnvironment(env);
        second.start(QString::fromUtf8(RZ_NOISE), {QString::fromStdString(design.string())});
        // The wait polls for up to 30 seconds, keeping this run's events moving, until the second
        // process has ended and the title names handed.rznoise.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < end) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            if (second.state() == QProcess::NotRunning &&
                text_of(design_window(), 0) == u"Design Noise [handed.rznoise]")
                break;
            QThread::msleep(10);
        }
        second.waitForFinished(10000);
        second_exit = second.exitCode();
        title = text_of(design_window(), 0);
        NoiseRun::quit();
    };
    EXPECT_EQ(n.run(), 0);
    EXPECT_EQ(second_exit, 0);
    EXPECT_EQ(title, u"Design Noise [handed.rznoise]");
}

TEST(NoiseDesignJapanese, LabelsMenusTabsAndTitles) {
    NoiseRun n;
    n.presenter.driver = run_dialog_script;
    std::ofstream(n.base / "japanese.ico") << "marker";
    n.in_loop = [&] {
        rzpWindow* w = design_window();
        EXPECT_EQ(text_of(w, 0), u"ノイズデザイン [-]");
        EXPECT_EQ(text_of(w, 1085), u"≪波形の設定≫");
        EXPECT_EQ(text_of(w, 1122), u"秒");
        EXPECT_EQ(text_of(w, 1066), u"サンプル数");
        EXPECT_EQ(text_of(w, IDC_NOISE_BUILD), u"ビルド");
        char16_t tab[32];
        ASSERT_GT(rzp_tabs_get_text(w, IDC_NOISE_TABS, 2, tab, 32), 0);
        EXPECT_EQ(std::u16string(tab), u"レイヤー 3");
        EXPECT_EQ(NoiseRun::menu_text(rzp_menu_get(w), 0), u"ファイル");
        EXPECT_EQ(NoiseRun::menu_text(rzp_menu_get_sub(rzp_menu_get(w), 0), 0), u"読み込み *.rznoise");
        EXPECT_EQ(NoiseRun::menu_text(rzp_menu_get_sub(rzp_menu_get(w), 2), 0), u"ビルド音質");
        n.presenter.dialog_acts.push_back({"DLG_NOISE_COPY", [](rzpWindow* c) {
                                               EXPECT_EQ(text_of(c, 0), u"レイヤーのコピー");
                                               EXPECT_EQ(text_of(c, 1128), u"元");
                                               ASSERT_TRUE(rzp_dlg_user_click(c, 2));
                                           }});
        choose(w, IDM_DESIGN_COPY_LAYER);
        n.presenter.dialog_acts.push_back({"DLG_NOISE_QUALITY", [](rzpWindow* q) {
                                               EXPECT_EQ(text_of(q, 1086), u"ビルド音質");
                                               EXPECT_EQ(text_of(q, IDC_QUALITY_DEFAULT), u"初期値");
                                               ASSERT_TRUE(rzp_dlg_user_click(q, 2));
                                           }});
        choose(w, IDM_DESIGN_BUILD_QUALITY);
        // The program's own windows bear its Japanese caption and the history its Japanese word.
        EXPECT_EQ(NoiseRun::title(), u"レゾナ・ノイズ [-]");
        EXPECT_EQ(text_of(History_GetWindow(), 0), u"履歴");
        n.presenter.dialog_acts.push_back({"DLG_ABOUT", [](rzpWindow* a) {
                                               EXPECT_EQ(text_of(a, 0), u"レゾナ・ノイズ");
                                               ASSERT_TRUE(rzp_dlg_user_click(a, 2));
                                           }});
        rzp_menu_choose(g_noise.menu, 40007);
        NoiseRun::quit();
    };
    EXPECT_EQ(n.run(), 0);
    // Three dialogs were opened: the copy, the quality and the about dialog, each closed with
    // button 2.
    EXPECT_EQ(n.presenter.dialogs.size(), 3u);
}

// Where the program has no Japanese words the English ones stay; an English interface shows
// every title in English.
TEST(NoiseDesignJapanese, AnEnglishInterfaceKeepsEveryTitleEnglish) {
    NoiseRun n;
    n.presenter.driver = run_dialog_script;
    n.in_loop = [&] {
        EXPECT_EQ(NoiseRun::title(), u"rezona Noise [-]");
        EXPECT_EQ(text_of(design_window(), 0), u"Design Noise [-]");
        EXPECT_EQ(text_of(History_GetWindow(), 0), u"History");
        n.presenter.dialog_acts.push_back({"DLG_ABOUT", [](rzpWindow* a) {
                                               EXPECT_EQ(text_of(a, 0), u"rezona Noise");
                                               ASSERT_TRUE(rzp_dlg_user_click(a, 2));
                                           }});
        rzp_menu_choose(g_noise.menu, 40007);
        NoiseRun::quit();
    };
    EXPECT_EQ(n.run(), 0);
    // Only the about dialog opened here.
    EXPECT_EQ(n.presenter.dialogs.size(), 1u);
}

} // namespace
