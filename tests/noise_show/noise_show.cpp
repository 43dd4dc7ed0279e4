// Runs the noise designer on a display with a WAV file opened, for a screenshot:
//
//   noise_show SECONDS WAV
//
// The file opens once the window is up; the noise designer quits by its menu after SECONDS.
#include <QTimer>
#include <cstdlib>
#include <string>

#include "framework/base/path.h"
#include "framework/platform/qt/menu.h"
#include "framework/platform/qt/qt_app.h"
#include "noise_designer/app.h"
#include "noise_designer/noise_designer.h"

namespace {

int g_ms = 4000;
char16_t g_wav[qoPath_buffer] = {};

void open_wav(void*) {
    if (g_wav[0]) Wav_Open(g_noise.window, g_wav);
    QTimer::singleShot(g_ms, [] { rzp_menu_choose(g_noise.menu, 40000); });
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1) g_ms = static_cast<int>(std::atof(argv[1]) * 1000);
    if (argc > 2 && !qoPath_from_os(argv[2], g_wav)) g_wav[0] = 0;
    char* args[] = {argv[0], nullptr};
    noise_designer_set_loop_hook(open_wav, nullptr);
    const int code = noise_designer_main(1, args, nullptr);
    rzp_qt_stop();
    return code;
}
