/*
 * Turns presses and drags on the keyboard column, roll, unit field, value track, play-range bar
 * and selection bar into edits of the song's events. Each handler gets the shared MouseDispatch
 * state. When idle it hit-tests, claims its area and on a press records the start cell and
 * feedback line. Later calls wait until if_Mouse_DragRange reports a finished range. The handler
 * then passes a RangeEdit or TrackEdit with an edit function to if_MouseEdit_Run, which wraps the
 * edit in one undo step.
 */
#include "composer/ui/edit_mouse.h"

#include <algorithm>

#include "composer/app.h"
#include "composer/current.h"
#include "composer/ui/group_popup.h"
#include "composer/ui/interface.h"
#include "composer/ui/keypad.h"
#include "composer/ui/mouse.h"
#include "composer/ui/player_panel.h"
#include "composer/ui/popups.h"
#include "composer/ui/roll.h"
#include "composer/ui/ruler.h"
#include "composer/ui/selection.h"
#include "composer/ui/tab.h"
#include "composer/ui/unit_list.h"
#include "composer/ui/value_track.h"
#include "composer/undo.h"
#include "engine/evelist.h"
#include "engine/master.h"
#include "engine/numeric.h"
#include "engine/pulse_frequency.h"
#include "engine/service.h"
#include "framework/ui/input_state.h"
#include "framework/ui/win_messages.h"

namespace {

// The velocity given to each note drawn in the roll or the unit field.
constexpr int k_velocity_default = 104;
constexpr float k_key_column_bottom = 1407; // 88 rows of 16 dots, the last dot

bool inside(const qoFRect& r, float x, float y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

rznaService* song() {
    return g_composer.service;
}

rznaEvelist* events() {
    return song() ? song()->evelist : nullptr;
}

bool unit_exists(int unit) {
    return song() && unit >= 0 && unit < song()->unit_num();
}

// Row 0 asks the frequency table for 0x2700 and each lower row asks 256 less, so row 2 asks for
// 0x2500; with no table the ratio is 1.
float key_ratio(int row) {
    const rznaPulse_Frequency* f = g_composer.frequency;
    return f ? f->get_relative(0x2700 - row * 256) : 1.0f;
}

// Held within the roll's rows, so a value past the last row gives the last row and a negative one
// gives row 0.
int row_of(float value_y) {
    return std::clamp(rzna_f2i(value_y) / if_Roll_row_height, 0, if_Roll_rows - 1);
}

// The press cell and the caret of a range area, from a press (or hover) at x.
void start_range(MouseDispatch& m, const qoFRect& area, MouseArea state, int dragged, float feedback_y,
                 float x) {
    m.area = state;
    m.dragged = dragged;
    m.module = area;
    const int32_t gw = if_Ruler_GetGridWidth();
    m.cell_start = if_Mouse_GridCell(x);
    // The range starts one grid width long, saturated at 32 bits: a press in cell 960 with a grid
    // of 480 gives 960 to 1440.
    m.cell_end = rzna_sat32(int64_t{m.cell_start} + gw);
    // The cells are shifted into window x by the ruler's left edge less the time scroll offset.
    const float left = if_Ruler_GetRect().left - static_cast<float>(scrl_time.get_offset());
    m.feedback = {static_cast<float>(m.cell_start) + left, feedback_y, static_cast<float>(m.cell_end) + left,
                  feedback_y};
}

void press(MouseDispatch& m, MousePhase phase, bool moved, float x, float y) {
    m.begin(m.area, phase, x, y);
    m.moved = moved;
}

int adjust(int32_t clock) {
    if (song() && song()->master) song()->master->adjust_meas_num(clock);
    // It always adds 0 to an edit's count; its only effect is asking the master to adjust the
    // measure count for the clock.
    return 0;
}

int added(bool ok) {
    return ok ? 1 : 0;
}

// ---- the edits, each run inside the undo bracket --------------------------------------------

struct RangeEdit {
    int32_t start = 0, end = 0;
    bool erase = false;
    bool key_only = false;
    int32_t key = 0;
};

// Returns the number of events changed; 0 makes if_MouseEdit_Run cancel the undo step. Erasing
// removes keys, and also notes and velocities unless only keys are edited. A key-only draw
// rewrites keys in the range and adds one at the start. A full draw replaces the key, velocity and
// note, and the note lasts end minus start clocks.
int roll_edit(void* user, int unit) {
    const RangeEdit& r = *static_cast<const RangeEdit*>(user);
    rznaEvelist* list = events();
    int n = 0;
    if (r.erase) {
        n += list->delete_kind_range(r.start, r.end, unit, rznaEVENTKIND_KEY);
        if (!r.key_only) {
            n += list->delete_kind_range(r.start, r.end, unit, rznaEVENTKIND_ON);
            n += list->delete_kind_range(r.start, r.end, unit, rznaEVENTKIND_VELOCITY);
        }
        return n;
    }
    if (r.key_only) {
        n += list->set_values(r.start, r.end, unit, rznaEVENTKIND_KEY, r.key);
        n += added(list->add_event(r.start, unit, rznaEVENTKIND_KEY, r.key));
    } else {
        n += list->delete_kind_range(r.start, r.end, unit, rznaEVENTKIND_KEY);
        n += added(list->add_event(r.start, unit, rznaEVENTKIND_KEY, r.key));
        n += list->delete_kind_range(r.start, r.end, unit, rznaEVENTKIND_VELOCITY);
        n += added(list->add_event(r.start, unit, rznaEVENTKIND_VELOCITY, k_velocity_default));
        n += list->delete_kind_range(r.start, r.end, unit, rznaEVENTKIND_ON);
        n += added(list->add_event(r.start, unit, rznaEVENTKIND_ON, r.end - r.start));
    }
    // Reached only after a draw, so erasing never adjusts the measure count.
    adjust(r.end);
    return n;
}

// Old notes and velocities in the range go first; erasing also removes keys, while drawing adds a
// default velocity and a note spanning the range.
int unit_row_edit(void* user, int unit) {
    const RangeEdit& r = *static_cast<const RangeEdit*>(user);
    rznaEvelist* list = events();
    int n = list->delete_kind_range(r.start, r.end, unit, rznaEVENTKIND_ON);
    n += list->delete_kind_range(r.start, r.end, unit, rznaEVENTKIND_VELOCITY);
    if (r.erase) return n + list->delete_kind_range(r.start, r.end, unit, rznaEVENTKIND_KEY);
    n += added(list->add_event(r.start, unit, rznaEVENTKIND_VELOCITY, k_velocity_default));
    n += added(list->add_event(r.start, unit, rznaEVENTKIND_ON, r.end - r.start));
    adjust(r.end);
    return n;
}

// The kind index of the kind list and the event kind it writes.
constexpr int k_track_kinds[8] = {rznaEVENTKIND_VELOCITY, rznaEVENTKIND_PAN_VOLUME, rznaEVENTKIND_PAN_TIME,
                                  rznaEVENTKIND_VOLUME,   rznaEVENTKIND_PORTAMENT,  rznaEVENTKIND_VOICE_NO,
                                  rznaEVENTKIND_GROUP_NO, rznaEVENTKIND_TUNING};

struct TrackEdit {
    int32_t start = 0, end = 0;
    int index = 0;
    bool erase = false;
    int32_t value = 0; // the level, or the chosen voice or group (-1 none)
};

// Velocity (index 0) only rewrites existing values, even on erase; other kinds erase by deleting
// the range. Pan volume, pan time and volume add a level at the start and rewrite the range.
// Portament stores the range length, and voice and group store the chosen number unless it is -1.
// Tuning adds nothing.
int track_edit(void* user, int unit) {
    const TrackEdit& t = *static_cast<const TrackEdit*>(user);
    rznaEvelist* list = events();
    const int kind = k_track_kinds[t.index];
    // Levels above 128 are held at 128, so 200 becomes 128; voice and group use the value
    // unclamped.
    const int32_t level = std::min<int32_t>(t.value, 128);
    if (t.index == 0) return list->set_values(t.start, t.end, unit, kind, level);
    if (t.erase) return list->delete_kind_range(t.start, t.end, unit, kind);
    int n = 0;
    switch (t.index) {
    case 1:
    case 2:
    case 3:
        n += added(list->add_event(t.start, unit, kind, level));
        n += list->set_values(t.start, t.end, unit, kind, level);
        adjust(t.end);
        break;
    case 4:
        n += added(list->add_event(t.start, unit, kind, t.end - t.start));
        adjust(t.end);
        break;
    case 5:
    case 6:
        if (t.value < 0) return 0;
        n += added(list->add_event(t.start, unit, kind, t.value));
        adjust(t.start + 1);
        break;
    default:
        break;
    }
    return n;
}

// ---- play range -------------------------------------------------------------------------------

struct RangeMark {
    int64_t p = 0;
    int32_t measure = 0;
    bool end = false;
};

int64_t measure_width() {
    const int beats = song() && song()->master ? song()->master->get_beat_num() : 0;
    // At least 1, so mark_at never divides by zero; 4 beats of width 480 give 1920.
    return std::max<int64_t>(1, int64_t{beats} * if_Ruler_GetBeatWidth());
}

// With a measure of 1920 and clock 5000, the measure is 2 and the remainder 1160 is at least 960,
// so the mark is an end.
RangeMark mark_at(float x) {
    const qoFRect bar = if_PlayRange_GetRect();
    const int64_t M = measure_width();
    RangeMark r;
    r.p = rzna_f2i64(x - bar.left) + scrl_time.get_offset();
    r.measure = rzna_sat32(r.p / M);
    r.end = r.p % M >= M / 2;
    return r;
}

void mark_feedback(MouseDispatch& m, const RangeMark& r) {
    const qoFRect bar = if_PlayRange_GetRect();
    const int64_t M = measure_width();
    // An end mark's boundary is the next measure's start: measure 2's end lies at clock 5760 with
    // a measure of 1920.
    const int64_t boundary =
        (int64_t{r.measure} + (r.end ? 1 : 0)) * M - scrl_time.get_offset() + rzna_f2i64(bar.left);
    // Held within plus or minus 2^30 before the conversion to float.
    const float b = static_cast<float>(rzna_clamp64(boundary, -(1LL << 30), 1LL << 30));
    m.feedback.left = r.end ? 0 : b;
    m.feedback.right = r.end ? b : 0;
}

} // namespace

// Returns -1 while playing, and -2 with no such unit, no event list or no edit function. Returns
// -3 when the undo push fails, and otherwise the edit's count. A count of 0 or less cancels the
// step, while a positive one clears redo.
int if_MouseEdit_Run(int unit, int32_t start, int32_t end, MouseEditFn edit, void* user) {
    if (if_Mouse_IsPlaying()) return -1;
    if (!unit_exists(unit) || !events() || !edit) return -2;
    Undo_SetRange(start, end);
    Undo_MarkUnit(unit);
    if (!Undo_Push(true)) return -3;
    const int n = edit(user, unit);
    if (n > 0)
        Redo_Clear();
    else
        Undo_Cancel();
    return n;
}

bool if_Mouse_Keys(float x, float y) {
    MouseDispatch& m = if_Mouse_State();
    const qoFRect keys = if_Keys_GetRect();
    const float v = static_cast<float>(scrl_keyboard.get_offset());
    if (m.idle()) {
        const int unit = Unit_GetCurrent();
        if (unit < 0 || !inside(keys, x, y)) return false;
        m.area = MOUSE_KEYS;
        m.dragged = unit;
        m.module = keys;
        // The pointer's depth into the scrolled key column, held between 0 and 1407 so the row
        // stays in range.
        m.value_y = std::clamp(y - keys.top + v, 0.0f, k_key_column_bottom);
        if (input_left_pressed() && unit_exists(unit)) {
            const int row = row_of(m.value_y);
            if_Mouse_PreviewKey(unit, x, key_ratio(row));
            m.begin(MOUSE_KEYS, MousePhase::primary, x, y);
            m.target_row = row;
            if_Keys_Clear();
            // Keys are indexed from the bottom, so row 0 lights key if_Roll_rows - 1.
            if_Keys_SetPressed(if_Roll_rows - 1 - row, true);
        }
        return true;
    }
    m.value_y = std::clamp(y - keys.top + v, 0.0f, k_key_column_bottom);
    const int row = row_of(m.value_y);
    // A new row retunes the note; the same row sends nothing, so a slow glide cannot fill the
    // player's order queue.
    if (row != m.target_row) {
        if_Mouse_PreviewFreq(key_ratio(row));
        m.target_row = row;
    }
    if_Keys_Clear();
    if_Keys_SetPressed(if_Roll_rows - 1 - row, true);
    if (!input_left_down()) {
        if_Mouse_EndGesture();
        if_Keys_Clear();
    }
    return true;
}

bool if_Mouse_Roll(float x, float y) {
    MouseDispatch& m = if_Mouse_State();
    const qoFRect roll = if_Roll_GetRect();
    const int v = scrl_keyboard.get_offset();
    if (m.idle()) {
        const int unit = Unit_GetCurrent();
        if (unit < 0 || !inside(roll, x, y)) return false;
        // Snapped to the top of a 16-dot row: y 37 with no scroll gives 32.
        m.value_y = static_cast<float>(rzna_f2i(y - roll.top + static_cast<float>(v)) / 16 * 16);
        start_range(m, roll, MOUSE_ROLL, unit, m.value_y + 8 - static_cast<float>(v) + roll.top, x);
        if (input_left_pressed()) {
            if_Mouse_PreviewKey(unit, x, key_ratio(row_of(m.value_y)));
            press(m, MousePhase::primary, true, x, y);
        } else if (input_right_pressed()) {
            press(m, MousePhase::secondary, true, x, y);
        }
        return true;
    }
    const bool erase = m.phase == MousePhase::secondary;
    RangeEdit r;
    if (!if_Mouse_DragRange(x, y, &r.start, &r.end)) return true;
    r.erase = erase;
    r.key_only = if_Tab_GetKeyboardOption();
    // Row 0 writes if_Roll_top_key and each lower row writes 256 less, so row 3 gives the top key
    // less 768.
    r.key = static_cast<uint16_t>(if_Roll_top_key - row_of(m.value_y) * 256);
    if_MouseEdit_Run(m.dragged, r.start, r.end, roll_edit, &r);
    return true;
}

bool if_Mouse_UnitField(float x, float y) {
    MouseDispatch& m = if_Mouse_State();
    const qoFRect field = if_UnitField_GetRect();
    if (m.idle()) {
        if (!inside(field, x, y)) return false;
        const int units = song() ? song()->unit_num() : 0;
        const float offset = static_cast<float>(scrl_unit.get_offset());
        int row = -1;
        // Each unit row is 16 dots tall from the field top, shifted by the unit scroll; the loop
        // stops at the first row that holds y.
        for (int i = 0; i < units && row < 0; ++i) {
            const float top = field.top + 16.0f * static_cast<float>(i) - offset;
            if (y >= top && y < top + 16) row = i;
        }
        // Below the last unit the pointer is taken and nothing happens.
        if (row < 0) return true;
        const float centre = field.top + 16.0f * static_cast<float>(row) - offset + 8;
        start_range(m, field, MOUSE_UNIT_FIELD, row, centre, x);
        if (input_left_pressed()) {
            press(m, MousePhase::primary, true, x, y);
            // A press previews the unit only in tab mode 1.
            if (if_Tab_GetMode() == 1) if_Mouse_PreviewAt(row, x);
        } else if (input_right_pressed()) {
            press(m, MousePhase::secondary, true, x, y);
        }
        return true;
    }
    const bool erase = m.phase == MousePhase::secondary;
    RangeEdit r;
    if (!if_Mouse_DragRange(x, y, &r.start, &r.end)) return true;
    r.erase = erase;
    if_MouseEdit_Run(m.dragged, r.start, r.end, unit_row_edit, &r);
    return true;
}

bool if_Mouse_ValueTrack(float x, float y) {
    MouseDispatch& m = if_Mouse_State();
    const qoFRect track = if_ValueTrack_GetRect();
    const float snap = input_key_down(VK_CONTROL) ? 8.0f : 2.0f;
    auto snapped = [&](float py) {
        // Rounds to the nearest snap step from the track top: with snap 8 and y 13 below the top,
        // (4 + 13) / 8 gives 2, so the result is 16.
        return snap * static_cast<float>(rzna_f2i((snap / 2 + py - track.top) / snap)) + track.top;
    };
    auto level = [&]() {
        // The level is the distance from value_y down to the track bottom, cut to 16 bits.
        return static_cast<int32_t>(static_cast<uint16_t>(rzna_f2i(track.bottom - m.value_y)));
    };
    const int index = std::clamp(if_KindSelect_GetKind(), 0, 7);
    if (m.idle()) {
        const int unit = Unit_GetCurrent();
        if (unit < 0 || !inside(track, x, y)) return false;
        m.value_y = snapped(y);
        start_range(m, track, MOUSE_VALUE_TRACK, unit, m.value_y, x);
        const int32_t v = level();
        if (input_left_pressed()) {
            press(m, MousePhase::primary, index <= 3, x, y);
            // Velocity and volume preview the level in one slot, and pan volume and pan time each
            // in another. Voice and group open their choosers at the range start.
            if (index == 0 || index == 3) if_Mouse_PreviewUnit(unit, x, -1, -1, v, -1);
            if (index == 1) if_Mouse_PreviewUnit(unit, x, -1, v, -1, -1);
            if (index == 2) if_Mouse_PreviewUnit(unit, x, -1, -1, -1, v);
            if (index == 5) if_WoiceChooser_Open(m.feedback.left, y);
            if (index == 6) if_GroupPopup_Open(m.feedback.left, y);
        } else if (input_right_pressed()) {
            press(m, MousePhase::secondary, true, x, y);
        }
        return true;
    }
    if_WoiceChooser_Hover(x, y);
    if_GroupPopup_Hover(y);
    const bool erase = m.phase == MousePhase::secondary;
    TrackEdit t;
    if (!if_Mouse_DragRange(x, y, &t.start, &t.end)) {
        // Until the range is done, a held button moves the level, snapped and kept inside the
        // track, and the feedback line follows it.
        if (!m.idle() && (input_left_down() || input_right_down())) {
            m.value_y = std::clamp(snapped(y), snapped(track.top), snapped(track.bottom - 1));
            m.feedback.top = m.feedback.bottom = m.value_y;
        }
        return true;
    }
    t.index = index;
    t.erase = erase;
    t.value = level();
    if (!erase && index == 5) t.value = if_WoiceChooser_Close();
    if (!erase && index == 6) t.value = if_GroupPopup_Close(y);
    // Tuning opens the keypad for the range start and edits nothing here.
    if (!erase && index == 7) {
        if_TuneKeypad_Open(x, y, m.dragged, t.start);
        return true;
    }
    if_MouseEdit_Run(m.dragged, t.start, t.end, track_edit, &t);
    return true;
}

bool if_Mouse_PlayRange(float x, float y) {
    MouseDispatch& m = if_Mouse_State();
    const qoFRect bar = if_PlayRange_GetRect();
    const int measures = song() ? song()->master->get_meas_num() : 0;
    if (m.idle()) {
        if (!inside(bar, x, y)) return false;
        m.area = MOUSE_PLAY_RANGE;
        m.module = bar;
        m.feedback.top = m.feedback.bottom = (bar.top + bar.bottom) / 2;
        const RangeMark r = mark_at(x);
        // A point past the last measure gives the area back and is not taken.
        if (r.measure >= measures) {
            m.area = MOUSE_NONE;
            return false;
        }
        mark_feedback(m, r);
        if (input_left_pressed())
            m.begin(MOUSE_PLAY_RANGE, MousePhase::primary, x, y);
        else if (input_right_pressed())
            m.begin(MOUSE_PLAY_RANGE, MousePhase::secondary, x, y);
        return true;
    }
    if (m.phase == MousePhase::primary) {
        const RangeMark r = mark_at(x);
        mark_feedback(m, r);
        if (!input_left_down()) {
            if_Mouse_EndGesture();
            // Release sets the start at the mark's measure, or the end one measure past it: an end
            // mark in measure 2 sets the end to 3.
            const int32_t measure = std::max(r.measure, 0);
            if (r.end)
                if_PlayRange_SetEnd(measure + 1, true);
            else
                if_PlayRange_SetStart(measure, true);
        }
        return true;
    }
    const double fraction =
        (static_cast<double>(x) - bar.left + scrl_time.get_offset()) / static_cast<double>(measure_width());
    // A right drag that leaves the song's measures is cancelled; releasing inside them opens the
    // measure menu.
    if (fraction >= measures) {
        if_Mouse_CancelGesture();
    } else if (!input_right_down()) {
        if_Mouse_EndGesture();
        if_MeasMenu_Open(x, y, true);
    }
    return true;
}

bool if_Mouse_Selection(float x, float y) {
    MouseDispatch& m = if_Mouse_State();
    const qoFRect bar = if_Selection_GetRect();
    if (m.idle()) {
        if (!inside(bar, x, y)) return false;
        start_range(m, bar, MOUSE_SELECTION, 0, (bar.top + bar.bottom) / 2, x);
        if (input_left_pressed())
            press(m, MousePhase::primary, false, x, y);
        else if (input_right_pressed())
            press(m, MousePhase::secondary, false, x, y);
        return true;
    }
    const bool right = m.phase == MousePhase::secondary;
    int32_t start = 0, end = 0;
    if (!if_Mouse_DragRange(x, y, &start, &end)) return true;
    // A right release opens the edit menu. A left drag sets the selection, and a left click (start
    // equal to end) sets an empty selection at that cell and opens the menu.
    if (right) {
        if_EditMenu_Open(x, bar.bottom, true);
    } else if (start != end) {
        if_Selection_Set(start, end);
    } else {
        if_Selection_Set(start, start);
        if_EditMenu_Open(x, bar.bottom, true);
    }
    return true;
}
