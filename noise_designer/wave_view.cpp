// The wave view's frame: the background, the top bar tiled from its cell and the frame-rate
// readout. The sound's columns, the zoom, the scroll bar and the mouse come with the view's own
// module.
#include "noise_designer/wave_view.h"

#include "framework/base/tool_io.h"
#include "framework/platform/qt/app_window.h"
#include "framework/ui/digits.h"
#include "framework/ui/dxdraw.h"
#include "framework/ui/input_state.h"
#include "framework/ui/scroll.h"
#include "framework/ui/sheet_cells.h"
#include "engine/pulse_pcm.h"
#include "noise_designer/app.h"
#include "noise_designer/sound.h"

namespace {

constexpr int k_surface = 2;
constexpr uint32_t k_background = 0xFF606060u;

bool g_ready = false;
int g_frames = 0;
qoScroll g_scroll;

} // namespace

bool WaveView_Init(rzpWindow*, qoFile2*) {
    g_frames = 0;
    // The horizontal bar along the wave's lower edge, drawn from the sheet's scroll cells.
    g_scroll.bind(g_noise.draw, k_surface, false);
    g_scroll.set_steps(100, 100);
    const rznaPulse_PCM* pcm = Sound_GetPcm();
    g_scroll.set_total(pcm ? pcm->get_body_samples() : 0);
    g_ready = true;
    return true;
}

void WaveView_Release() {
    g_ready = false;
}

int WaveView_FrameCount() {
    return g_frames;
}

void WaveView_Paint(rzpWindow* window, bool force) {
    if (!g_ready) return;
    input_update();
    qowDxDraw* draw = g_noise.draw;
    if (!force || !draw || !draw->is_ready()) return;
    int w = 0, h = 0;
    if (!rzpAppWindow_get_client_size(window, &w, &h) || w <= 0 || h <= 0) return;
    const float right = static_cast<float>(w);
    draw->set_view(0, 0, right, static_cast<float>(h), 0, 0);
    if (!draw->begin_frame()) return;
    const qoFRect all{0, 0, right, static_cast<float>(h)};
    draw->fill_rect_in_view(&all, k_background);
    const float bar_right = right - 224 > 0 ? right - 224 : 0;
    const qoFRect bar{0, 0, bar_right, 24};
    tile_put_horizontal(&bar, &qoCell_rzn_bar, 1, 0, k_surface);
    draw->put_in_view(right - 44, 2, &qoCell_fps_label, k_surface);
    digits_put_int(right - 20, 2, Fps_Count(), 2);
    draw->end_frame();
    ++g_frames;
}
