/*
 * Turns keyboard and wheel input into commands, trying the rules in a fixed order and stopping at
 * the first one that reports it acted, in which case the call returns true. Ctrl shortcuts come
 * first and are skipped while playing; then come the left and right arrows, F1 to F3, up and down
 * in keyboard mode, and finally the wheel. A Ctrl rule that answers go_on lets the later rules run
 * in the same call.
 */
#include "composer/ui/shortcut.h"

#include "composer/edit.h"
#include "composer/project.h"
#include "composer/undo.h"
#include "composer/ui/copier.h"
#include "composer/ui/interface.h"
#include "composer/ui/mouse.h"
#include "composer/ui/popups.h"
#include "composer/ui/roll.h"
#include "composer/ui/ruler.h"
#include "composer/ui/scale.h"
#include "composer/ui/selection.h"
#include "composer/ui/tab.h"
#include "engine/numeric.h"
#include "framework/ui/input_state.h"
#include "framework/ui/win_messages.h"

namespace {

// Windows key numbers of the letters.
constexpr int k_key_a = 0x41, k_key_c = 0x43, k_key_s = 0x53, k_key_v = 0x56, k_key_x = 0x58, k_key_y = 0x59,
              k_key_z = 0x5A;
constexpr int k_key_f1 = 0x70, k_key_f2 = 0x71, k_key_f3 = 0x72;

// go_on lets the later rules run, while done_changed ends if_Shortcut_Proc with true.
enum class Next { go_on, done_changed };

int32_t width_of(const qoFRect& r) {
    return rzna_f2i(r.right - r.left);
}

int32_t height_of(const qoFRect& r) {
    return rzna_f2i(r.bottom - r.top);
}

// Step 1: only the first of Z, Y, S, A, C, V, X pressed acts. Save and copy go on to the
// other rules (save has cleared the keys, so none of them fires).
Next ctrl_rules(rzpWindow* window) {
    // The selection is read once here and used by copy, cut and paste.
    int32_t start = 0, end = 0;
    if_Selection_Get(&start, &end);
    if (input_key_pressed(k_key_z)) {
        Cmd_Undo();
        return Next::done_changed;
    }
    if (input_key_pressed(k_key_y)) {
        Cmd_Redo();
        return Next::done_changed;
    }
    if (input_key_pressed(k_key_s)) {
        Project_Save(window, false);
        input_reset();
        return Next::go_on;
    }
    if (input_key_pressed(k_key_a)) {
        if_EditMenu_SetVisible(false);
        if_Selection_SelectAll();
        return Next::done_changed;
    }
    if (input_key_pressed(k_key_c)) {
        if_EditMenu_SetVisible(false);
        Edit_Copy(start, end, if_Copier_GetKindMask());
        // Copy answers go_on, so an arrow or wheel in the same frame still acts.
        return Next::go_on;
    }
    if (input_key_pressed(k_key_v)) {
        if_EditMenu_SetVisible(false);
        // The paste goes at the selection start with a count of 1, and its end is not used.
        Edit_Paste(start, 1, if_Copier_GetKindMask());
        return Next::done_changed;
    }
    if (input_key_pressed(k_key_x)) {
        // Every kind is checked in the copier before the cut, so the cut does not follow the
        // copier's current mask.
        if_Copier_CheckAll();
        if_EditMenu_SetVisible(false);
        Edit_Cut(start, end);
        return Next::done_changed;
    }
    return Next::go_on;
}

// The wheel's direction +1 (turned away from the user) scrolls back, toward the start.
void wheel(qoScroll* bar, int direction) {
    bar->set_wheel(-direction);
    bar->update(0, 0, input_left_down(), input_left_pressed());
}

bool wheel_rules() {
    const int direction = input_wheel_direction();
    if (input_key_down(VK_CONTROL)) {
        // Ctrl+wheel never falls through to scrolling: in the woices tab, or with no turn, it
        // answers false.
        if (if_Tab_GetMode() == TAB_MODE_WOICES || direction == 0) return false;
        // Turned away from the user: fewer dots per beat.
        if_Scale_StepZoom(direction < 0);
        return true;
    }
    if (direction == 0) return false;
    if (input_key_down(VK_SHIFT)) {
        wheel(&scrl_time, direction);
        return true;
    }
    // With no modifier, the keyboard, unit and woice bars all get the same step whatever tab is
    // showing.
    wheel(&scrl_keyboard, direction);
    wheel(&scrl_unit, direction);
    wheel(&scrl_woice, direction);
    return true;
}

} // namespace

bool if_Shortcut_Proc(rzpWindow* window) {
    if (!if_Mouse_IsPlaying() && input_key_down(VK_CONTROL) && ctrl_rules(window) == Next::done_changed)
        return true;
    // The arrows step the time bar by the width of the time area.
    const int32_t time_width = width_of(if_Ruler_GetRect());
    if (input_key_pressed(VK_LEFT)) {
        scrl_time.move_steps(time_width, -1);
        return true;
    }
    if (input_key_pressed(VK_RIGHT)) {
        scrl_time.move_steps(time_width, 1);
        return true;
    }
    if (input_key_pressed(k_key_f1)) {
        if_Tab_SelectWoice();
        return true;
    }
    if (input_key_pressed(k_key_f2)) {
        if_Tab_SelectUnit();
        return true;
    }
    if (input_key_pressed(k_key_f3)) {
        if_Tab_SelectKeyboard();
        return true;
    }
    // Up and down act only in keyboard mode and step by the roll's height; in other modes they
    // fall through to the wheel rules.
    if (if_Tab_GetMode() == TAB_MODE_KEYBOARD) {
        const int32_t roll_height = height_of(if_Roll_GetRect());
        if (input_key_pressed(VK_UP)) {
            scrl_keyboard.move_steps(roll_height, -1);
            return true;
        }
        if (input_key_pressed(VK_DOWN)) {
            scrl_keyboard.move_steps(roll_height, 1);
            return true;
        }
    }
    return wheel_rules();
}
