// The voice editor's tests share one Qt application, offscreen.
#include <gtest/gtest.h>

#include "framework/platform/qt/qt_app.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!rzp_qt_start(&argc, argv)) return 2;
    const int r = RUN_ALL_TESTS();
    rzp_qt_stop();
    return r;
}
