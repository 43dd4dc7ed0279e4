// What the composer's benchmarks share: the Qt application on the data the program ships, the
// dense generated song of 50 units lengthened to about 490000 events, and a drawer on an
// offscreen target with the program's sheets and colour table.
#pragma once

#include <cstdlib>
#include <memory>

#include "composer/app.h"
#include "composer/ui/interface.h"
#include "engine/evelist.h"
#include "engine/service.h"
#include "framework/base/desc.h"
#include "framework/base/file2.h"
#include "framework/media/image.h"
#include "framework/platform/qt/draw_image.h"
#include "framework/platform/qt/qt_app.h"
#include "framework/ui/digits.h"
#include "framework/ui/dxdraw.h"
#include "memstream.h"
#include "song_generator.h"

namespace rzbench {

// The Qt application (glyphs and images need it), the data folders at the shipped resources.
inline bool start_composer_bench() {
    static char arg0[] = "composer_bench";
    static char* argv[] = {arg0, nullptr};
    static int argc = 1;
    if (!rzp_qt_start(&argc, argv)) return false;
    setenv("RZ_BASE_DIR", RZ_RESOURCES_DIR, 1);
    return true;
}

// The dense benchmark song: 50 units all sounding two-voice woices, 4 delays, 2 overdrives, 16
// measures.
inline rztest::SongOptions dense_song_options() {
    rztest::SongOptions o;
    o.seed = 300;
    o.dense = true;
    o.units = 50;
    o.delays = 4;
    o.overdrives = 2;
    o.measures = 16;
    return o;
}

// A service in the composer's edit mode holding the big song; null when it cannot be made.
inline std::unique_ptr<rznaService> big_song() {
    auto service = std::make_unique<rznaService>(RZ_MEM_CALLBACKS);
    if (service->init_for_edit(500000) != 0) return nullptr;
    rztest::SongOptions o = dense_song_options();
    service->clear();
    if (!rztest::generate_song_into(*service, o)) return nullptr;
    // As many measures as fill the pool to about 490000 events.
    const int per_measure = service->evelist->count_all() / o.measures;
    o.measures = 490000 / (per_measure > 0 ? per_measure : 1);
    service->clear();
    if (!rztest::generate_song_into(*service, o)) return nullptr;
    return service;
}

// The drawer of the program's look at 1280 × 800, bound as the composer's.
struct ShippedDrawer {
    rzpDrawTarget* target = nullptr;
    std::unique_ptr<qoFile2> data, common;
    std::unique_ptr<qowDxDraw> draw;
    qoImage colors;

    bool open_drawer() {
        data = std::make_unique<qoFile2>();
        common = std::make_unique<qoFile2>();
        if (!data->init(u"data_rzk", false) || !common->init(u"data_common", false)) return false;
        qoDesc* desc = nullptr;
        if (!common->open_r(&desc, u"img", u"colors", u"png")) return false;
        const bool read = colors.read_png(desc, 0, 0, nullptr) && colors.get_palette();
        desc->close_and_delete();
        if (!read) return false;
        target = rzpOffscreenTarget_create(1280, 800);
        draw = std::make_unique<qowDxDraw>(data.get());
        if (!draw->init(target)) return false;
        draw->load_surface(u"img", u"fields", if_surface_fields);
        draw->load_surface(u"img", u"menus", if_surface_menus);
        draw->load_surface(u"img", u"dialogs", if_surface_dialogs);
        draw->load_surface(u"img", u"tables", if_surface_tables);
        digits_bind(draw.get(), if_surface_dialogs);
        g_composer.draw = draw.get();
        return true;
    }
};

} // namespace rzbench
