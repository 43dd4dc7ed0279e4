// The composer's keyboard tab redrawn whole at 1280 × 800 with the four floating panels shown
// and a popup open, from the sheets the program ships, over the song of about 490000 events
// (its 4 delays and 2 overdrives on the effector panel): with the edit popup under the pointer,
// and with the voice chooser open over the song's voices. The target is a full redraw under 4 ms. Run
// on one core (taskset -c N).
#include <benchmark/benchmark.h>

#include <memory>

#include "composer/app.h"
#include "composer/current.h"
#include "composer/ui/copier.h"
#include "composer/ui/effector.h"
#include "composer/ui/group_popup.h"
#include "composer/ui/mouse.h"
#include "composer/ui/player_panel.h"
#include "composer/ui/popups.h"
#include "composer/ui/projector.h"
#include "composer/ui/selection.h"
#include "composer/ui/tab.h"
#include "composer/ui/unit_list.h"
#include "composer/ui/value_track.h"
#include "composer/ui/woice_list.h"
#include "composer/ui/interface.h"
#include "composer/ui/name_glyphs.h"
#include "composer_bench.h"
#include "engine/evelist.h"
#include "engine/service.h"
#include "framework/ui/input_message.h"
#include "project_builder.h"

namespace {

struct Screen : rzbench::ShippedDrawer {
    std::unique_ptr<rznaService> song;
    bool ok = false;

    Screen() {
        if (!rzbench::start_composer_bench()) return;
        song = rzbench::big_song();
        if (!song || !open_drawer()) return;
        uint32_t ink = 0;
        colors.get_palette()->get_color(107, &ink);
        if (!if_Names_CreateSurfaces(draw.get(), u"MS Gothic", ink, nullptr)) return;
        colors.get_palette()->get_color(11, &ink);
        if (!if_NameLabel_CreateSurface(draw.get(), u"MS Gothic", ink, nullptr)) return;
        ok = true;
    }
};

Screen& screen() {
    static Screen s;
    return s;
}

// The keyboard tab over the song with notes in view and every panel shown, apart from one
// another.
bool show(Screen& s) {
    if_Interface_Release();
    g_composer.service = s.song.get();
    if_Tab_SetMode(2);
    if_KindSelect_ShowTrack(true);
    if (!if_Interface_Initialize(nullptr, s.colors.get_palette(), nullptr)) return false;
    if_UnitName_RenderAll(nullptr);
    if_WoiceName_RenderAll(nullptr);
    if_NameLabel_Redraw(nullptr);
    Unit_Select(0, false);
    input_cursor_record(-1, -1);
    if_Interface_Proc(nullptr, true);
    scrl_time.set_offset(scrl_time.get_total() / 2);
    struct Panel {
        bool (*visible)();
        void (*toggle)();
        void (*move)(float, float);
        float x, y;
    };
    for (const Panel& p : {Panel{if_Effector_IsVisible, if_Effector_Toggle, if_Effector_Move, 200, 120},
                           Panel{if_Projector_IsVisible, if_Projector_Toggle, if_Projector_Move, 500, 120},
                           Panel{if_Copier_IsVisible, if_Copier_Toggle, if_Copier_Move, 740, 120},
                           Panel{if_Player_IsVisible, if_Player_Toggle, if_Player_Move, 900, 120}}) {
        if (!p.visible()) p.toggle();
        p.move(p.x, p.y);
    }
    if_Interface_Proc(nullptr, true);
    return if_Effector_IsVisible() && if_Projector_IsVisible() && if_Copier_IsVisible() &&
           if_Player_IsVisible();
}

void BM_PanelsAndEditPopup(benchmark::State& state) {
    Screen& s = screen();
    if (!s.ok || !show(s)) {
        state.SkipWithError("screen not set up");
        return;
    }
    if_Selection_Set(0, 1920);
    if_EditMenu_Open(600, 400, false);
    // The pointer on its third item keeps it open and lit.
    input_cursor_record(640, 400 + 8 + 32 + 4);
    for (auto _ : state)
        if_Interface_Proc(nullptr, true);
    if (!if_EditMenu_IsOpen()) state.SkipWithError("the popup closed");
    state.counters["events"] = s.song->evelist->count_all();
}

void BM_PanelsAndVoiceChooser(benchmark::State& state) {
    Screen& s = screen();
    if (!s.ok || !show(s)) {
        state.SkipWithError("screen not set up");
        return;
    }
    input_cursor_record(-1, -1);
    if_WoiceChooser_Open(300, 780);
    if_WoiceChooser_Hover(300 + 128 * 2, 500);
    for (auto _ : state)
        if_Interface_Proc(nullptr, true);
    if (!if_WoiceChooser_IsOpen()) state.SkipWithError("the chooser closed");
    state.counters["woices"] = s.song->woice_num();
    if_WoiceChooser_Close();
}

} // namespace

BENCHMARK(BM_PanelsAndEditPopup)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PanelsAndVoiceChooser)->Unit(benchmark::kMillisecond);
