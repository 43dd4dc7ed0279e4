// drawdemo: the committed sheets shown in a main window through the drawer: digits, the frame
// rate, scroll-bar cells, glyph names and fills. For looking at the art and the drawer on a
// real display (or Xvfb).
//
//   RZ_BASE_DIR=resources drawdemo [SECONDS [OUT.png]]
//
// Closes by itself after SECONDS (default 5), writing the last frame to OUT.png when given.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "framework/base/desc.h"
#include "framework/base/file2.h"
#include "framework/base/tool_io.h"
#include "framework/media/image.h"
#include "framework/platform/qt/app_window.h"
#include "framework/platform/qt/qt_app.h"
#include "framework/ui/digits.h"
#include "framework/ui/dxdraw.h"
#include "framework/ui/glyph.h"
#include "framework/ui/main_window.h"
#include "framework/ui/sheet_cells.h"
#include "framework/ui/win_messages.h"

namespace {

// These are the surface numbers under which each sheet is loaded, and put_in_view and digits_bind
// pick a sheet by them.
constexpr int dialogs = 22, tables = 52, parts = 2, names = 30, logo = 1;
// The ticker thread posts this private message to end the demo; it ends the loop the same way
// WM_CLOSE does.
constexpr uint32_t WM_DEMO_END = WM_APP + 1;

// This state is shared between main and the window procedure through the user pointer. draw stays
// null until every sheet is loaded, so paints and resizes before then draw nothing. out holds the
// PNG path and is empty when none was given.
struct Demo {
    qowDxDraw* draw = nullptr;
    int width = 640, height = 400;
    int frames = 0;
    std::string out;
};

// Tiles the track between two 16-pixel end buttons and draws a thumb only for looks above 0. The
// buttons are drawn last so they sit over the track ends. For x=220 and len=240 the track runs
// from 236 to 444, and the forward button sits at 444.
void put_scroll_h(qowDxDraw* d, int sheet, float x, float y, float len, int look) {
    const qoFRect back = qoCell_scroll_h_back(look), fwd = qoCell_scroll_h_forward(look);
    const qoFRect track{x + 16, y, x + len - 16, y + 16};
    tile_put_horizontal(&track, &qoCell_scroll_h_track, 1, 0, sheet);
    if (look > 0) {
        // The thumb begins 40 in and is len/3 long; len=240 gives an 80-pixel thumb from 260 to
        // 340.
        const qoFRect thumb{x + 40, y, x + 40 + len / 3, y + 16};
        const qoFRect cell = qoCell_scroll_h_thumb(look);
        tile_put_horizontal(&thumb, &cell, 1, 0, sheet);
    }
    d->put_in_view(x, y, &back, sheet);
    d->put_in_view(x + len - 16, y, &fwd, sheet);
}

// Works like put_scroll_h along y, except that the thumb starts 30 below the top.
void put_scroll_v(qowDxDraw* d, int sheet, float x, float y, float len, int look) {
    const qoFRect back = qoCell_scroll_v_back(look), fwd = qoCell_scroll_v_forward(look);
    const qoFRect track{x, y + 16, x + 16, y + len - 16};
    tile_put_vertical(&track, &qoCell_scroll_v_track, 1, 0, sheet);
    if (look > 0) {
        const qoFRect thumb{x, y + 30, x + 16, y + 30 + len / 3};
        const qoFRect cell = qoCell_scroll_v_thumb(look);
        tile_put_vertical(&thumb, &cell, 1, 0, sheet);
    }
    d->put_in_view(x, y, &back, sheet);
    d->put_in_view(x, y + len - 16, &fwd, sheet);
}

// The view is reset to the current window size on each frame so resizes take effect. A refused
// begin_frame skips the whole frame, and the frame counter does not advance.
void frame(Demo* demo) {
    qowDxDraw* d = demo->draw;
    d->set_view(0, 0, static_cast<float>(demo->width), static_cast<float>(demo->height), 0, 0);
    if (!d->begin_frame()) return;
    d->fill_view(1.0f, 0.08f, 0.09f, 0.12f);
    // Fills: opaque swatches, then translucent ones across them.
    const uint32_t swatches[] = {0xFFC04040u, 0xFF40C060u, 0xFF4060D0u, 0xFFE0C040u};
    for (int i = 0; i < 4; i++) {
        // Swatch i spans x from 16+40i to 48+40i, so i=3 gives 136 to 168. The veil below it, from
        // 8 to 184, crosses all four swatches.
        const qoFRect r{16.0f + 40 * i, 16, 48.0f + 40 * i, 48};
        d->fill_rect_in_view(&r, swatches[i]);
    }
    const qoFRect veil{8, 28, 184, 36};
    d->fill_rect_in_view(&veil, 0x80FFFFFFu);
    // Digits on the composer's sheet and on the voice editor's.
    digits_bind(d, dialogs);
    for (int i = 0; i < 6; i++)
        digits_put_int(16, 64.0f + 12 * i, i == 5 ? -4096 : 7 * (i + 1) * (i + 1) * (i + 1), 6);
    digits_put_fixed5(90, 64, 3.14159f, nullptr);
    digits_put_float(90, 76, 1.96f, 1);
    digits_put_float_width(90, 88, 120.5f, 4, 2);
    const qoFRect fps_label = qoCell_fps_label;
    // The label sits 44 pixels from the right edge, and the two-digit count after it sits 20
    // pixels from that edge.
    d->put_in_view(static_cast<float>(demo->width) - 44, 2, &fps_label, dialogs);
    digits_put_int(static_cast<float>(demo->width) - 20, 2, Fps_Count(), 2);
    // The frame counter is drawn with the digits of the parts sheet.
    digits_bind(d, parts);
    digits_put_int(16, 140, demo->frames, 6);
    // Scroll bars in their three looks, from "tables.png" and the voice editor's "parts.png".
    for (int look = 0; look < 3; look++) {
        // The three looks are stacked 24 apart: the horizontal bars at y 20, 44 and 68, and the
        // vertical bars at x 480, 504 and 528.
        put_scroll_h(d, tables, 220, 20.0f + 24 * look, 240, look);
        put_scroll_v(d, parts, 480.0f + 24 * look, 20, 200, look);
    }
    // Glyph names.
    const qoFRect line{0, 0, 256, 16};
    for (int i = 0; i < 4; i++) {
        // Each row is one of the four 16-pixel rows that put_text filled in main, drawn 18 apart
        // so that 2 pixels separate them.
        const qoFRect src{line.left, 16.0f * i, line.right, 16.0f * i + 16};
        d->put_in_view(220, 120.0f + 18 * i, &src, names);
    }
    // The three logos at twice their size and the composer's at its own.
    const qoFRect logo_src{0, 0, 160, 32};
    // Drawn 48 pixels above the bottom edge, so the view follows a resized window.
    d->put_in_view(16, static_cast<float>(demo->height) - 48, &logo_src, logo);
    d->end_frame();
    demo->frames++;
}

intptr_t proc(rzpWindow* window, uint32_t message, uintptr_t, intptr_t lparam, void* user) {
    auto* demo = static_cast<Demo*>(user);
    switch (message) {
    case WM_SIZE:
        // The low 16 bits of lparam carry the width and the high 16 the height; 0x01900280 gives
        // 640 by 400.
        demo->width = static_cast<int>(lparam & 0xFFFF);
        demo->height = static_cast<int>((lparam >> 16) & 0xFFFF);
        if (demo->draw) demo->draw->set_windowed(0, demo->width, demo->height);
        break;
    case WM_PAINT:
        if (demo->draw) frame(demo);
        break;
    case WM_CLOSE:
    case WM_DEMO_END:
        // Both closing paths write the last rendered target to the PNG when a path was given, then
        // end the message loop.
        if (!demo->out.empty() && demo->draw && demo->draw->get_target())
            std::printf("%s: %s\n", demo->out.c_str(),
                        demo->draw->get_target()->write_png(demo->out.c_str()) ? "written" : "not written");
        rzp_post_quit(0);
        break;
    default:
        break;
    }
    (void)window;
    return 0;
}

// Fails when colors.png cannot be opened or read, holds no palette, or the copy fails. desc is
// deleted on both the success and the failure path.
bool load_palette(qoPalette* palette) {
    qoFile2 common;
    common.init(u"data_common", false);
    qoDesc* desc = nullptr;
    if (!common.open_r(&desc, u"img", u"colors", u"png")) return false;
    qoImage image;
    const bool ok =
        image.read_png(desc, 0, 0, nullptr) && image.get_palette() && palette->copy(image.get_palette());
    delete desc;
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    // std::atof yields 0 for text that is not a number, and then the ticker ends the demo at once.
    const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
    Demo demo;
    if (argc > 2) demo.out = argv[2];
    // Qt must be running before the window is created.
    if (!rzp_qt_start(&argc, argv)) return 1;
    Main_SetCaption(u"drawdemo");
    rzpWindow* window = qoMainWindow_create(proc, &demo, demo.width, demo.height);
    if (!window) return 1;
    Main_SetTitle(u"sheets.png");
    qoFile2 rzk, rzv;
    rzk.init(u"data_rzk", false);
    rzv.init(u"data_rzv", false);
    qowDxDraw draw(&rzk);
    if (!draw.init(rzpAppWindow_draw_target(window))) return 1;
    qoPalette palette;
    // A missing palette is not fatal; the drawer then keeps whatever palette it starts with.
    if (load_palette(&palette)) draw.set_palette(&palette);
    rzpAppWindow_show(window);
    splash_put_logo(window, &draw, logo, 2.0f);
    // Missing sheets are counted and reported but do not stop the demo.
    int failed = 0;
    failed += !draw.load_surface(u"img", u"dialogs", dialogs);
    failed += !draw.load_surface(u"img", u"tables", tables);
    {
        qoDesc* desc = nullptr;
        qoImage image;
        // The parts sheet lives under data_rzv and not under the drawer's data_rzk. It is
        // therefore loaded by hand: read the PNG, make a blank surface of its size, and copy its
        // texels in.
        if (rzv.open_r(&desc, u"img", u"parts", u"png") && image.read_png(desc, 0, 0, nullptr)) {
            int w = 0, h = 0;
            image.get_size(&w, &h);
            draw.create_blank_surface(w, h, 0, parts);
            // qoImage dots are premultiplied; alpha is 0 or 255 on sheets, so they are straight too.
            draw.write_texels(parts, image.get_dots(), w, h);
        } else {
            failed++;
        }
        delete desc;
    }
    // 256 by 64 holds the four 16-pixel rows that the loop below writes.
    draw.create_blank_surface(256, 64, 0, names);
    qowGlyphFontDesc font;
    font.cell_width = font.cell_height = 32;
    font.mode = 1;
    const char16_t face[] = u"MS Gothic";
    // sizeof face counts the terminating zero, so the copy ends the face name with a zero.
    for (size_t i = 0; i < sizeof face / sizeof face[0]; i++)
        font.face[i] = face[i];
    font.height = 12;
    font.colour = 0xFFE0F0FFu;
    if (draw.create_glyph_surface(names, &font, 1024, false)) {
        const char* lines[] = {"Piano \x83\x73\x83\x41\x83\x6d", "\x8a\xbf\x8e\x9a Bass 01",
                               "\xb6\xc5 Lead \x89\xb9\x90\x46", "Drums \x82\xa0\x82\xa2\x82\xa4"};
        for (int i = 0; i < 4; i++) {
            const qoFRect r{0, 16.0f * i, 256, 16.0f * i + 16};
            draw.put_text(names, lines[i], &r, 1.0f);
        }
    } else {
        std::fprintf(stderr, "no glyph font\n");
    }
    if (failed)
        std::fprintf(stderr, "%d sheet(s) missing: set RZ_BASE_DIR to the resources folder\n", failed);
    splash_wait(500);
    // Only from here on do WM_SIZE and WM_PAINT reach the drawer.
    demo.draw = &draw;
    rzpAppWindow_invalidate(window);

    // A ticker thread asks for frames as a playing song would, then ends the demo.
    std::atomic<bool> stop{false};
    // The thread requests a repaint about every 16 ms until the time runs out or stop is set, then
    // posts WM_DEMO_END.
    std::thread ticker([&] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!stop && std::chrono::steady_clock::now() < end) {
            rzpAppWindow_invalidate(window);
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
        }
        rzpAppWindow_post_message(window, WM_DEMO_END, 0, 0);
    });
    const int code = rzp_run_message_loop();
    // Setting stop ends the ticker early when the window was closed first. The join must come
    // before the window is destroyed, because the thread posts to that window.
    stop = true;
    ticker.join();
    // The demo and the digits are unhooked from the drawer before release, so nothing draws with a
    // released drawer.
    demo.draw = nullptr;
    digits_bind(nullptr, 0);
    draw.release();
    qoMainWindow_destroy(window);
    rzp_qt_stop();
    return code;
}
