// The noise designer from start to exit: what it makes, what it shows and what it leaves.
#include <gtest/gtest.h>

#include <filesystem>

#include "framework/platform/qt/app_window.h"
#include "noise_run.h"

namespace {

namespace fs = std::filesystem;
using rztest::NoiseRun;

TEST(NoiseStart, StartsWithoutAFileAndQuitsByTheMenu) {
    NoiseRun n;
    std::u16string title;
    int visible = -1;
    n.in_loop = [&] {
        title = NoiseRun::title();
        visible = rzpAppWindow_is_visible(g_noise.window);
        NoiseRun::quit();
    };
    EXPECT_EQ(n.run(), 0);
    EXPECT_TRUE(n.hook_ran);
    EXPECT_EQ(title, u"rezona Noise [-]");
    EXPECT_EQ(visible, 1);
    EXPECT_TRUE(n.presenter.shown.empty());
    EXPECT_TRUE(fs::is_directory(n.base.temp()));
    EXPECT_FALSE(fs::exists(n.base / "data_rzn" / "temp"));
}

} // namespace
