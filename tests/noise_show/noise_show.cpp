// Runs the noise designer on a display with a WAV file opened, for a screenshot:
//
//   noise_show SECONDS WAV [FROM TO [COMMAND]]
//
// The file opens once the window is up; with FROM and TO (client x of the wave area) the mouse
// right-drags a selection over it; COMMAND, a menu id, is chosen half a second later (a dialog
// stays open until it is answered). The noise designer quits by its menu after SECONDS.
#include <QTimer>
#include <cstdlib>
#include <string>

#include "framework/base/path.h"
#include "framework/platform/qt/menu.h"
#include "framework/platform/qt/qt_app.h"
#include "framework/ui/input_message.h"
#include "framework/ui/input_state.h"
#include "framework/ui/win_messages.h"
#include "noise_designer/app.h"
#include "noise_designer/noise_designer.h"
#include "noise_designer/wave_view.h"

namespace {

int g_ms = 4000;
char16_t g_wav[qoPath_buffer] = {};
int g_from = -1, g_to = -1, g_command = 0;

// As the window procedure hands a button on: the cursor, the message, one frame.
void mouse(uint32_t message, int x) {
    input_cursor_record(x, 100);
    if (message) input_window_message(g_noise.window, message, 0);
    WaveView_Paint(g_noise.window, message == 0);
}

void open_wav(void*) {
    if (g_wav[0]) Wav_Open(g_noise.window, g_wav);
    if (g_from >= 0 && g_to >= 0) {
        mouse(WM_RBUTTONDOWN, g_from);
        mouse(0, g_to);
        mouse(WM_RBUTTONUP, g_to);
    }
    if (g_command) QTimer::singleShot(500, [] { rzp_menu_choose(g_noise.menu, g_command); });
    QTimer::singleShot(g_ms, [] { rzp_menu_choose(g_noise.menu, 40000); });
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1) g_ms = static_cast<int>(std::atof(argv[1]) * 1000);
    if (argc > 2 && !qoPath_from_os(argv[2], g_wav)) g_wav[0] = 0;
    if (argc > 4) {
        g_from = std::atoi(argv[3]);
        g_to = std::atoi(argv[4]);
    }
    if (argc > 5) g_command = std::atoi(argv[5]);
    char* args[] = {argv[0], nullptr};
    noise_designer_set_loop_hook(open_wav, nullptr);
    const int code = noise_designer_main(1, args, nullptr);
    rzp_qt_stop();
    return code;
}
