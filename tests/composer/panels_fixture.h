// The floating panels, the top bar and the popups on the composer's screen (the mouse fixture's
// 800 × 600 client): the panels shown at places of the test's choosing, a scripted dialog that
// records the parameter it was opened with, and playback on the stepped device that a stop
// waits for by stepping it.
#pragma once

#include <vector>

#include "composer/project.h"
#include "composer/ui/copier.h"
#include "composer/ui/effector.h"
#include "composer/ui/group_popup.h"
#include "composer/ui/keypad.h"
#include "composer/ui/popups.h"
#include "composer/ui/projector.h"
#include "composer/ui/scale.h"
#include "composer/ui/top_bar.h"
#include "engine/delay.h"
#include "engine/overdrive.h"
#include "dialog_fixture.h"
#include "mouse_fixture.h"

namespace rztest {

// A panel's functions, for tables over the three panels of this issue.
struct PanelOps {
    const char* name;
    void (*get)(float*, float*);
    void (*move)(float, float);
    bool (*visible)();
    void (*toggle)();
    qoFRect (*rect)();
};

inline const PanelOps k_copier{"copier",         if_Copier_GetPosition, if_Copier_Move, if_Copier_IsVisible,
                               if_Copier_Toggle, if_Copier_GetRect};
inline const PanelOps k_projector{"projector",         if_Projector_GetPosition,
                                  if_Projector_Move,   if_Projector_IsVisible,
                                  if_Projector_Toggle, if_Projector_GetRect};
inline const PanelOps k_effector{"effector",         if_Effector_GetPosition,
                                 if_Effector_Move,   if_Effector_IsVisible,
                                 if_Effector_Toggle, if_Effector_GetRect};

inline void show(const PanelOps& p, bool on = true) {
    if (p.visible() != on) p.toggle();
}

inline void place(const PanelOps& p, float x, float y) {
    show(p);
    p.move(x, y);
}

inline qoFPoint position(const PanelOps& p) {
    qoFPoint at{0, 0};
    p.get(&at.x, &at.y);
    return at;
}

// The stepped device plays half a buffer for each poll of a stop, and the poll ends once the
// stream thread has filled again every buffer the step used up: the stream thread sees the fade
// end within the command's polls however late a busy machine schedules it.
inline rzpNullAudioDevice* g_stepped_device = nullptr;
inline void step_while_waiting(int) {
    if (!g_stepped_device) return;
    const rzpAudioCounters before = g_stepped_device->get_counters();
    g_stepped_device->step(2205);
    const uint64_t used = g_stepped_device->get_counters().buffers_ended - before.buffers_ended;
    g_stepped_device->wait_submits(before.submits + used, 5000);
}

class PanelsTest : public MouseFixture {
  protected:
    void SetUp() override {
        MouseFixture::SetUp();
        g_stepped_device = &device;
        Player_SetSleep(step_while_waiting);
        // The real dialogs, recorded with the parameter they were opened with.
        rzp_dialog_add_table(&rzdialogs_rzkalidor);
        presenter.driver = [this](void* owner, const char* name, qoDialogProc proc, intptr_t param,
                                  const ScriptedPresenter::DialogAct& act) -> intptr_t {
            opened.push_back({name, param});
            return run_dialog_script(owner, name, proc, param, act);
        };
    }
    void TearDown() override {
        rzp_dialog_remove_table(&rzdialogs_rzkalidor);
        Player_SetSleep(nullptr);
        g_stepped_device = nullptr;
        MouseFixture::TearDown();
    }
    // The next dialog of that template: the user looks at it (the optional act, which may type
    // into it) and then presses OK (result 1) or Cancel.
    void script(const char* name, intptr_t result, ScriptedPresenter::DialogAct look = {}) {
        presenter.dialog_acts.push_back({name, [result, look](rzpWindow* d) {
                                             if (look) look(d);
                                             rzp_dlg_user_click(d, result == 1 ? 1 : 2);
                                         }});
    }
    struct Opened {
        std::string name;
        intptr_t param;
    };
    std::vector<Opened> opened;

    // A whole frame drawn, its drawing logged.
    void redraw() {
        log_.calls.clear();
        draw_->set_log(&log_);
        if_Interface_Proc(nullptr, true);
        draw_->set_log(nullptr);
    }
    // The puts of the last logged frame from a surface with that cell.
    std::vector<DrawCall> puts_of(int surface, const qoFRect& cell) const {
        std::vector<DrawCall> out;
        for (const DrawCall& c : log_.calls)
            if (c.kind == 'p' && c.surface == surface && same(c.rect, cell)) out.push_back(c);
        return out;
    }
    // Nothing is held or pressed: a dialog that took the button's release left no button down.
    static bool input_clear() {
        return !input_left_down() && !input_right_down() && !input_left_pressed() && !input_left_released();
    }
};

} // namespace rztest
