#include "voice_editor/ui/panel_set.h"

#include <chrono>
#include <thread>

#include "framework/base/clock.h"
#include "framework/base/tool_io.h"
#include "framework/ui/digits.h"
#include "framework/ui/input_state.h"
#include "framework/ui/sheet_cells.h"
#include "framework/ui/window_helpers.h"
#include "voice_editor/document/woice_edit.h"
#include "voice_editor/ui/mouse_state.h"

namespace {

rzuiSleep g_sleep = nullptr;
void* g_sleep_user = nullptr;

void sleep_ms(uint32_t ms) {
    if (g_sleep) {
        g_sleep(ms, g_sleep_user);
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The background behind every panel.
constexpr float k_back_r = 0.0f, k_back_g = 0.144f, k_back_b = 0.187f;

} // namespace

void rzuiPanelSet_set_sleep(rzuiSleep sleep, void* user) {
    g_sleep = sleep;
    g_sleep_user = user;
}

bool rzuiPanelSet::create(const rzuiPanelEnv& env) {
    if (initialised_ || !env.draw || !env.document) return false;
    env_ = env;
    frames_drawn_ = 0;
    initialised_ = true;
    return true;
}

void rzuiPanelSet::release() {
    if (!initialised_) return;
    stop_keys();
    initialised_ = false;
    env_ = rzuiPanelEnv{};
}

bool rzuiPanelSet::stop_keys() {
    return initialised_;
}

bool rzuiPanelSet::redraw_maps() {
    if (!initialised_) return false;
    ++maps_asked_;
    return true;
}

void rzuiPanelSet::show_page() {}

bool rzuiPanelSet::on_keys() {
    // The key edges of this frame, whoever reads them.
    input_update();
    return false;
}

void rzuiPanelSet::clear_marker() {}

void rzuiPanelSet::apply_dirty() {
    WoiceEdit* doc = env_.document;
    const uint32_t d = doc->get_dirty();
    auto mark = [&] {
        if (env_.title) env_.title->set();
    };
    if (d & WOICE_DIRTY_SAMPLE) {
        doc->ready_wave();
        mark();
    }
    if (d & WOICE_DIRTY_ENVELOPE) {
        doc->ready_envelope();
        mark();
    }
    if (d & WOICE_DIRTY_CHANGED) {
        if (env_.focus) env_.focus->clear();
        mark();
    }
    if (d & (WOICE_DIRTY_SAMPLE | WOICE_DIRTY_ENVELOPE | WOICE_DIRTY_CHANGED)) clear_marker();
}

void rzuiPanelSet::draw_all(const qoFRect& client) {
    qowDxDraw* draw = env_.draw;
    bool was_reset = false;
    if (!draw->begin_frame(&was_reset)) return;
    draw->fill_view(1.0f, k_back_r, k_back_g, k_back_b);
    if (was_reset) redraw_maps();
    draw->put_in_view(client.right - 44, 2, &qoCell_fps_label, k_parts_surface);
    digits_put_int(client.right - 20, 2, Fps_Count(), 2);
    ++frames_drawn_;
}

void rzuiPanelSet::pace() {
    const qoClock& clock = qoClock_get();
    uint64_t now = 0;
    do {
        sleep_ms(1);
        now = clock.monotonic_ms();
    } while (now < mark_ + k_frame_ms);
    // A late frame starts the count anew instead of hurrying to catch up.
    mark_ = now >= mark_ + k_catch_up_ms ? now : mark_ + k_frame_ms;
}

bool rzuiPanelSet::frame(const qoFRect& client, MouseState* mouse, bool redraw) {
    if (!initialised_) return false;
    qowDxDraw* draw = env_.draw;
    draw->set_view(client.left, client.top, client.right, client.bottom, 0, 0);
    show_page();
    env_.document->clear_dirty();
    // The panels' layout, keys, mouse and hit tests come with the panels; the mouse record has
    // been read already.
    (void)mouse;
    if (on_keys()) redraw = true;
    show_page();
    apply_dirty();
    if (redraw) draw_all(client);
    pace();
    if (redraw && draw->in_scene()) draw->end_frame();
    return true;
}
