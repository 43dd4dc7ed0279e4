/*
 * Owns every panel of the editor window, the shared cursor and the frame loop. create makes the
 * panels in a fixed order, which is also the draw order, while the mouse is offered to them from
 * the last made to the first. release deletes them and stops held keys. Each frame lays out the
 * panels for the current page, reads the keys and the mouse, runs the active cursor action or
 * offers the free mouse, turns the document's dirty flags into redraws, draws when asked, then
 * waits out the frame time before presenting.
 */
#include "voice_editor/ui/panel_set.h"

#include <chrono>
#include <new>
#include <thread>

#include "engine/woice.h"
#include "framework/base/clock.h"
#include "framework/base/tool_io.h"
#include "framework/ui/digits.h"
#include "framework/ui/input_state.h"
#include "framework/ui/sheet_cells.h"
#include "framework/ui/win_messages.h"
#include "framework/ui/window_helpers.h"
#include "voice_editor/document/woice_edit.h"
#include "voice_editor/ui/key_hear.h"
#include "voice_editor/ui/mini_maps.h"
#include "voice_editor/ui/mouse_state.h"
#include "voice_editor/ui/organ.h"
#include "voice_editor/ui/envelope_page.h"
#include "voice_editor/ui/wave_page.h"
#include "voice_editor/ui/racks.h"

namespace {

// Optional sleep hook; without one, sleep_ms uses the standard thread sleep.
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

template <typename T, typename... Args> bool rzuiPanelSet::add(T** slot, Args... args) {
    // The slot and the list are only filled after create succeeds, so a failed panel leaves
    // nothing to free twice.
    T* p = new (std::nothrow) T();
    if (!p) return false;
    if (!p->create(args...)) {
        delete p;
        return false;
    }
    *slot = p;
    // panels_ holds k_panel_count entries; each add takes the next one.
    panels_[count_++] = p;
    return true;
}

bool rzuiPanelSet::create(const rzuiPanelEnv& env) {
    // Creating twice, or without a drawer or document, fails and leaves the current set unchanged.
    if (initialised_ || !env.draw || !env.document) return false;
    env_ = env;
    // The panels bind their scroll bars to the drawer as they are made.
    rzui_bind_drawer(env.draw);
    // Passed on for the panels to read.
    rzui_bind_frequency(env.frequency);
    cursor_ = new (std::nothrow) rzuiCursor();
    panels_ = new (std::nothrow) rzui*[k_panel_count]();
    WoiceEdit* doc = env.document;
    // The && chain stops at the first failure; the panels already made are in panels_ for release
    // to delete.
    const bool ok = cursor_ && panels_ && cursor_->init() && add(&header_, doc) && add(&work_, doc) &&
                    add(&organ_, doc) && add(&velocity_) && add(&rack_a_, doc, 0) &&
                    add(&wave_mini_a_, doc, 0) && add(&enve_mini_a_, doc, 0) && add(&rack_b_, doc, 1) &&
                    add(&wave_mini_b_, doc, 1) && add(&enve_mini_b_, doc, 1) && add(&rack_half_, doc) &&
                    add(&wave_, doc, env.focus) && add(&wave_head_, doc) && add(&sines_, doc) &&
                    add(&wave_preset_, doc) && add(&envelope_, doc, env.focus) && add(&enve_head_, doc) &&
                    add(&release_time_, doc);
    // Set before the check so that release, which returns early unless initialised_ is set, cleans
    // up a partial set.
    initialised_ = true;
    if (!ok) {
        release();
        return false;
    }
    KeyHear_Bind(doc);
    frames_drawn_ = 0;
    return true;
}

void rzuiPanelSet::release() {
    if (!initialised_) return;
    // Held PC notes are stopped while the organ and the document are still present.
    stop_keys();
    // The document binding is dropped before the panels go.
    KeyHear_Bind(nullptr);
    initialised_ = false;
    for (int i = 0; i < count_; i++)
        delete panels_[i];
    delete[] panels_;
    panels_ = nullptr;
    count_ = 0;
    delete cursor_;
    cursor_ = nullptr;
    header_ = nullptr;
    work_ = nullptr;
    organ_ = nullptr;
    velocity_ = nullptr;
    rack_a_ = rack_b_ = nullptr;
    wave_mini_a_ = wave_mini_b_ = nullptr;
    enve_mini_a_ = enve_mini_b_ = nullptr;
    rack_half_ = nullptr;
    wave_ = nullptr;
    wave_head_ = nullptr;
    sines_ = nullptr;
    wave_preset_ = nullptr;
    envelope_ = nullptr;
    enve_head_ = nullptr;
    release_time_ = nullptr;
    // Resetting env_ drops the document and drawer pointers, so a later create starts fresh.
    env_ = rzuiPanelEnv{};
}

rzuiMap* rzuiPanelSet::map(int index) const {
    // Indices 0..5 are the two page maps and the four overview minis; redraw_maps and draw_all
    // walk exactly these six.
    switch (index) {
    case 0:
        return wave_;
    case 1:
        return envelope_;
    case 2:
        return wave_mini_a_;
    case 3:
        return wave_mini_b_;
    case 4:
        return enve_mini_a_;
    case 5:
        return enve_mini_b_;
    default:
        return nullptr;
    }
}

bool rzuiPanelSet::stop_keys() {
    if (!initialised_) return false;
    if (organ_) organ_->stop_all(env_.document);
    return true;
}

bool rzuiPanelSet::redraw_maps() {
    if (!initialised_) return false;
    // Every map is dereferenced, so this needs a completely created set.
    for (int i = 0; i < 6; i++)
        map(i)->request_redraw();
    // Counts requests for a full redraw of the maps.
    ++maps_asked_;
    return true;
}

void rzuiPanelSet::show_page() {
    if (!initialised_) return;
    WoiceEdit* doc = env_.document;
    const int page = doc->page();
    for (rzui* p : {static_cast<rzui*>(header_), static_cast<rzui*>(work_), static_cast<rzui*>(velocity_),
                    static_cast<rzui*>(organ_)})
        p->set_shown(true);
    const rznaVoiceUnit* b = doc->unit(1);
    const rznaVoiceUnit* current = doc->current();
    const bool overview = page == WoiceEdit::k_page_both;
    const bool wave_page = page == WoiceEdit::k_page_wave;
    const bool envelope_page = page == WoiceEdit::k_page_envelope;
    rack_a_->set_shown(overview);
    rack_b_->set_shown(overview);
    wave_mini_a_->set_shown(overview);
    enve_mini_a_->set_shown(overview);
    // The minis for unit B appear only when that unit exists and its volume is not zero.
    wave_mini_b_->set_shown(overview && b && b->volume != 0);
    enve_mini_b_->set_shown(overview && b && b->volume != 0);
    rack_half_->set_shown(wave_page || envelope_page);
    wave_head_->set_shown(wave_page);
    wave_preset_->set_shown(wave_page);
    wave_->set_shown(wave_page);
    // The overtone list appears only when the selected unit is of overtone type.
    sines_->set_shown(wave_page && current && current->wave_type == rznaWAVE_OVERTONE);
    enve_head_->set_shown(envelope_page);
    envelope_->set_shown(envelope_page);
    release_time_->set_shown(envelope_page);
    if (overview) {
        // The racks copy the mute state when shown, so the overview reflects changes made
        // elsewhere.
        rack_a_->sync_mute();
        rack_b_->sync_mute();
    }
}

bool rzuiPanelSet::on_keys() {
    // The key edges of this frame, whoever reads them.
    input_update();
    if (!initialised_) return false;
    if (input_key_down(VK_CONTROL)) {
        if (input_key_pressed(VK_UP)) {
            // Ctrl+Up raises the organ's octave and Ctrl+Down lowers it; either ends the key
            // handling for this frame.
            organ_->step_octave(false);
            return true;
        }
        if (input_key_pressed(VK_DOWN)) {
            organ_->step_octave(true);
            return true;
        }
    }
    const bool shift = input_key_down(VK_SHIFT);
    const int step = shift ? 4 : 1;
    int index = 0;
    // Without a focus holder or a focused point, the arrows and Tab do nothing.
    const int kind = env_.focus ? env_.focus->get(&index) : rzuiPointFocus::k_none;
    rzuiMap* target = kind == rzuiPointFocus::k_wave       ? static_cast<rzuiMap*>(wave_)
                      : kind == rzuiPointFocus::k_envelope ? static_cast<rzuiMap*>(envelope_)
                                                           : nullptr;
    if (!target) return false;
    struct Arrow {
        int vk, dx, dy;
    };
    static constexpr Arrow k_arrows[] = {{VK_UP, 0, 1}, {VK_DOWN, 0, -1}, {VK_LEFT, -1, 0}, {VK_RIGHT, 1, 0}};
    bool acted = false;
    // The test is on held keys, not presses, so a held arrow moves the point every frame; Shift
    // makes each step 4.
    for (const Arrow& a : k_arrows)
        if (input_key_down(a.vk) && target->move_point_if_shown(index, a.dx * step, a.dy * step))
            acted = true;
    // Tab passes Shift to the map's step_point_if_shown.
    if (input_key_pressed(VK_TAB) && target->step_point_if_shown(shift)) acted = true;
    return acted;
}

void rzuiPanelSet::clear_marker() {
    if (work_) work_->clear_marker();
}

void rzuiPanelSet::apply_dirty() {
    WoiceEdit* doc = env_.document;
    // Reads the flags set since clear_dirty in frame, that is, by this frame's keys and mouse
    // actions.
    const uint32_t d = doc->get_dirty();
    auto mark = [&] {
        if (env_.title) env_.title->set();
    };
    if (d & WOICE_DIRTY_MAPS) {
        wave_->request_redraw();
        envelope_->request_redraw();
    }
    if (d & WOICE_DIRTY_WAVE_MAP) wave_->request_redraw();
    if (d & WOICE_DIRTY_SAMPLE) {
        // A changed sample is readied for playback, and the title's set is called.
        doc->ready_wave();
        mark();
    }
    if (d & WOICE_DIRTY_ENVELOPE_MAP) envelope_->request_redraw();
    if (d & WOICE_DIRTY_ENVELOPE) {
        doc->ready_envelope();
        mark();
    }
    if (d & WOICE_DIRTY_CHANGED) {
        // After a change, the stored point index may no longer name the same point, so the focus
        // is cleared.
        if (env_.focus) env_.focus->clear();
        mark();
    }
    // Any edit of the sample, the envelope or the document clears the work panel's marker.
    if (d & (WOICE_DIRTY_SAMPLE | WOICE_DIRTY_ENVELOPE | WOICE_DIRTY_CHANGED)) clear_marker();
    if (d & WOICE_DIRTY_MINI_WAVE_A) wave_mini_a_->request_redraw();
    if (d & WOICE_DIRTY_MINI_WAVE_B) wave_mini_b_->request_redraw();
    if (d & WOICE_DIRTY_MINI_ENVELOPE_A) enve_mini_a_->request_redraw();
    if (d & WOICE_DIRTY_MINI_ENVELOPE_B) enve_mini_b_->request_redraw();
}

void rzuiPanelSet::draw_all(const qoFRect& client) {
    qowDxDraw* draw = env_.draw;
    bool was_reset = false;
    // When the frame cannot begin, nothing is drawn this time.
    if (!draw->begin_frame(&was_reset)) return;
    draw->fill_view(1.0f, k_back_r, k_back_g, k_back_b);
    // A reset drawer may have lost the maps' images, so all six are rebuilt.
    if (was_reset) redraw_maps();
    for (int i = 0; i < 6; i++)
        map(i)->redraw_if_shown();
    for (int i = 0; i < count_; i++)
        panels_[i]->draw_if_shown(cursor_);
    draw->put_in_view(client.right - qoFps_label_from_right, qoFps_top, &qoCell_fps_label, k_parts_surface);
    // Drawn last so the FPS count sits above every panel.
    digits_put_int(client.right - qoFps_digits_from_right, qoFps_top, Fps_Count(), 2);
    ++frames_drawn_;
}

void rzuiPanelSet::pace() {
    const qoClock& clock = qoClock_get();
    uint64_t now = 0;
    // Sleeps at least once, in 1 ms steps, until k_frame_ms have passed since mark_.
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
    WoiceEdit* doc = env_.document;
    draw->set_view(client.left, client.top, client.right, client.bottom, 0, 0);
    // Called before layout so the layout and the hit tests see the current page's panels.
    show_page();
    // Clears earlier flags, so apply_dirty sees only this frame's changes.
    doc->clear_dirty();
    for (int i = 0; i < count_; i++)
        panels_[i]->layout(client);
    if (on_keys()) redraw = true;
    // Updated after on_keys, which refreshed the key edges this frame.
    KeyHear_Update();
    if (organ_->update_pc_keys(doc)) redraw = true;
    // When no mouse is read, the cursor keeps its last position and gets zero for the other two
    // values.
    if (!cursor_->read_mouse(mouse)) cursor_->set_mouse(cursor_->x(), cursor_->y(), 0, 0);
    for (int i = 0; i < count_; i++)
        if (panels_[i]->hit_test(cursor_)) break;
    if (cursor_->action() == 0) {
        bool taken = false;
        // The mouse is offered from the last panel made to the first, and the first to take it
        // stops the loop.
        for (int i = count_ - 1; i >= 0 && !taken; i--)
            taken = cursor_->offer(panels_[i]);
        if (taken) {
            redraw = true;
        } else if (cursor_->left_pressed()) {
            // A left press on no panel clears the point focus.
            if (env_.focus) env_.focus->clear();
            redraw = true;
        }
    } else {
        cursor_->continue_action();
    }
    // Called again because an action may have changed the page or the selected unit.
    show_page();
    apply_dirty();
    if (redraw) draw_all(client);
    // Waits before presenting, so each frame is shown on the paced beat.
    pace();
    // Only a frame that draw_all began is presented.
    if (redraw && draw->in_scene()) draw->end_frame();
    return true;
}
