// Step 1 of the suite, in the noise designer as its own tests start it: a two-layer noise
// designed in the design window (a saw wave, then a noise with an envelope), built and heard,
// and saved through Save As into the suite's folder.
#include <gtest/gtest.h>

#include "design_fixture.h"
#include "suite_shot.h"

namespace {

namespace fs = std::filesystem;
using rztest::NoiseRun;
using rztest::type_in;

// A layer as the design window's fields take it: a saw at 440 Hz with a short attack and a decay
// to silence, then the second layer switched on, white noise under its own envelope, panned.
struct NoiseLayer {
    int tab;
    bool switch_on;
    int type;
    const char16_t *freq, *volume, *pan;
    const char16_t* times[3];
    const char16_t* levels[3];
};
const NoiseLayer k_layers[] = {
    {0, false, rznaNOISE_SAW, u"440", u"60", u"0", {u"0.010", u"0.200", u"0.250"}, {u"100", u"60", u"0"}},
    {1, true, rznaNOISE_RANDOM, u"8000", u"40", u"30", {u"0.005", u"0.100", u"0.100"}, {u"80", u"20", u"0"}},
};

TEST(SuiteNoise, ATwoLayerNoiseIsDesignedBuiltAndSavedThroughSaveAs) {
    if (rzsuite::folder().empty()) GTEST_SKIP() << "run by the suite, which names its folder";
    NoiseRun n;
    // On the real device the program opens the one RZ_AUDIO names, as a user's start does.
    if (rzsuite::on_real_device()) n.output = nullptr;
    n.presenter.driver = rztest::run_dialog_script;
    const fs::path saved = rzsuite::folder() / rzsuite::k_noise_file;
    std::u16string title;
    int32_t played = 0;
    n.in_loop = [&] {
        rzpWindow* w = rztest::design_window();
        type_in(w, IDC_NOISE_SAMPLE_NUM, rzsuite::number_text(rzsuite::k_noise_samples));
        for (const NoiseLayer& l : k_layers) {
            ASSERT_TRUE(rzp_dlg_user_tab(w, IDC_NOISE_TABS, l.tab));
            if (l.switch_on) {
                ASSERT_TRUE(rzp_dlg_user_click(w, IDC_NOISE_ENABLE));
            }
            ASSERT_TRUE(rzp_dlg_user_select(w, IDC_NOISE_MAIN_TYPE, l.type));
            type_in(w, IDC_NOISE_MAIN_FREQ, l.freq);
            type_in(w, IDC_NOISE_MAIN_VOLUME, l.volume);
            type_in(w, IDC_NOISE_PAN, l.pan);
            const int times[] = {IDC_NOISE_TIME1, IDC_NOISE_TIME2, IDC_NOISE_TIME3};
            const int levels[] = {IDC_NOISE_LEVEL1, IDC_NOISE_LEVEL2, IDC_NOISE_LEVEL3};
            for (int i = 0; i < 3; i++) {
                type_in(w, times[i], l.times[i]);
                type_in(w, levels[i], l.levels[i]);
            }
        }
        rzsuite::shot("noise_design");
        ASSERT_TRUE(rzp_dlg_user_click(w, IDC_NOISE_BUILD));
        played = rztest::playing();
        rzsuite::shot("noise");
        n.presenter.file_answers.push_back(saved.u16string());
        rztest::choose(w, IDM_DESIGN_SAVE_AS);
        title = rztest::text_of(w, 0);
        NoiseRun::quit();
    };
    ASSERT_EQ(n.run(), 0);
    ASSERT_TRUE(n.hook_ran);
    for (const auto& box : n.presenter.shown)
        ADD_FAILURE() << "a box: " << std::string(box.text.begin(), box.text.end());
    EXPECT_NE(played, 0) << "the build is heard";
    EXPECT_EQ(title, u"Design Noise [hiss.rznoise]");

    // The file holds the two layers as designed.
    rznaPulse_Noise d(io_read, io_write, io_seek, io_pos);
    qoDesc desc;
    ASSERT_TRUE(desc.open_file_r(saved.u16string().c_str()));
    ASSERT_EQ(d.read_rznoise(desc.get_file()), 0);
    EXPECT_EQ(d.get_sample_num(), rzsuite::k_noise_samples);
    ASSERT_GE(d.get_unit_num(), 2);
    const rznaNoiseUnit* saw = d.get_unit(0);
    const rznaNoiseUnit* hiss = d.get_unit(1);
    EXPECT_TRUE(saw->enabled && hiss->enabled);
    EXPECT_EQ(saw->main.type, rznaNOISE_SAW);
    EXPECT_EQ(saw->main.freq, 440.0f);
    EXPECT_EQ(hiss->main.type, rznaNOISE_RANDOM);
    EXPECT_EQ(hiss->pan, 30);
    EXPECT_EQ(hiss->envelope_points[0].x, 5);
    EXPECT_EQ(hiss->envelope_points[0].y, 80);
    EXPECT_EQ(hiss->envelope_points[2].y, 0);
    for (int i = 2; i < d.get_unit_num(); i++)
        EXPECT_FALSE(d.get_unit(i)->enabled) << "layer " << i + 1;
}

} // namespace
