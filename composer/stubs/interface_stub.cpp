/*
 * Draws each interface frame as one rectangle filled in a palette colour and counts the frames
 * drawn, which if_Interface_FrameCount reports. Init keeps the palette and zeroes the count;
 * release drops the palette.
 */
#include "composer/app.h"
#include "composer/stubs/stubs.h"
#include "framework/media/image.h"
#include "framework/platform/qt/app_window.h"
#include "framework/ui/dxdraw.h"

namespace {
const qoPalette* g_palette = nullptr;
int g_frames = 0;
} // namespace

bool if_Interface_Init(rzpWindow*, const qoPalette* palette, qoFile2*) {
    g_palette = palette;
    g_frames = 0;
    return true;
}

void if_Interface_Release() {
    g_palette = nullptr;
}

void if_Interface_Proc(rzpWindow* window, bool) {
    qowDxDraw* draw = g_composer.draw;
    if (!draw || !draw->is_ready()) return;
    int w = 0, h = 0;
    if (!rzpAppWindow_get_client_size(window, &w, &h) || w <= 0 || h <= 0) return;
    // This colour stays when no palette was set.
    uint32_t rgba = 0xFF303030u;
    if (g_palette) g_palette->get_color(102, &rgba);
    // Palette words are bytes red, green, blue, alpha; the drawer fills with 0xAARRGGBB.
    const uint32_t argb = 0xFF000000u | ((rgba & 0xFFu) << 16) | (rgba & 0xFF00u) | ((rgba >> 16) & 0xFFu);
    draw->set_view(0, 0, static_cast<float>(w), static_cast<float>(h), 0, 0);
    // A frame that cannot begin is not counted.
    if (!draw->begin_frame()) return;
    const qoFRect all{0, 0, static_cast<float>(w), static_cast<float>(h)};
    draw->fill_rect_in_view(&all, argb);
    draw->end_frame();
    ++g_frames;
}

void if_Interface_ResetScrolls() {
    ComposerStub_Record("reset scrolls");
}

int if_Interface_FrameCount() {
    return g_frames;
}
