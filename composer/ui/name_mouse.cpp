/*
 * Handles pointer and arrow-key gestures on the unit and voice name columns through the shared
 * MouseDispatch state. While idle, each entry tries its keys first and then a press. A handler
 * that starts a gesture records the area, the pressed row in dragged and the feedback row. Later
 * frames switch on the phase until the gesture ends, when the move, the popup or nothing is
 * applied. Rows are 16 dots tall, counted from the column top plus the scroll offset.
 */
#include "composer/ui/name_mouse.h"

#include <algorithm>

#include "composer/app.h"
#include "composer/current.h"
#include "composer/ui/interface.h"
#include "composer/ui/mouse.h"
#include "composer/ui/name_glyphs.h"
#include "composer/ui/popups.h"
#include "composer/ui/tab.h"
#include "composer/ui/unit_list.h"
#include "composer/ui/woice_list.h"
#include "composer/units.h"
#include "composer/voices.h"
#include "engine/numeric.h"
#include "engine/service.h"
#include "engine/unit.h"
#include "framework/ui/dxdraw.h"
#include "framework/ui/input_state.h"
#include "framework/ui/sheet_cells.h"
#include "framework/ui/win_messages.h"

namespace {

// The column's first 16 dots are no part of a row; the played switch is the next 16.
constexpr float k_row_left = 16.0f;
constexpr float k_switch_right = 32.0f;

rznaService* song() {
    return g_composer.service;
}

int unit_count() {
    return song() ? song()->unit_num() : 0;
}

int woice_count() {
    return song() ? song()->woice_num() : 0;
}

// The row under y in a column scrolled by offset (may lie outside the list).
int row_at(const qoFRect& column, float y, int offset) {
    // Example: top 100, y 132 and offset 16 give (32 + 16) / 16, which is row 3.
    return rzna_f2i((y - column.top + static_cast<float>(offset)) / if_name_row);
}

// The row under the pointer when it lies over one of count rows of the column.
int row_over(const qoFRect& column, float x, float y, int offset, int count) {
    // The first 16 dots of the column, and any row at or past count, give -1, which callers take
    // as no hit.
    if (x < column.left + k_row_left || x >= column.right || y < column.top || y >= column.bottom) return -1;
    const int row = row_at(column, y, offset);
    return row >= 0 && row < count ? row : -1;
}

void feedback(MouseDispatch& m, const qoFRect& column, int row, int offset) {
    m.target_row = row;
    m.feedback.left = column.left + k_row_left;
    // Row 3 with offset 20 and top 100 puts the feedback at 48 − 20 + 100 = 128.
    m.feedback.top = static_cast<float>(row * static_cast<int>(if_name_row) - offset) + column.top;
}

// The move of a name: the target row follows the pointer within the list, the view scrolls
// toward a pointer beyond it; the release moves the name there.
template <typename Move>
void drag_move(MouseDispatch& m, const qoFRect& column, qoScroll* bar, int count, float y, Move move) {
    if (input_left_down()) {
        // The row is clamped into the list, so an empty list gives row 0. The feedback reads the
        // offset again after the auto-scroll, so it matches the scrolled view.
        const int row = std::clamp(row_at(column, y, bar->get_offset()), 0, std::max(0, count - 1));
        if_Mouse_AutoScroll(column.top, column.bottom, y, bar);
        feedback(m, column, row, bar->get_offset());
        return;
    }
    if_Mouse_EndGesture();
    // The gesture ends before the move. The target is the last row that feedback set, from the
    // press or from the last held frame.
    move(m.dragged, m.target_row);
}

// Painting ends when the left button is let go, wherever the pointer is; until then the row
// under it takes the flag.
void paint(float x, float y, bool played) {
    if (!input_left_down()) {
        if_Mouse_EndGesture();
        return;
    }
    const int row = row_over(if_UnitName_GetRect(), x, y, scrl_unit.get_offset(), unit_count());
    // A pointer off the column or past the last unit leaves every flag as it is for this frame.
    rznaUnit* unit = row >= 0 ? song()->unit_get_writable(row) : nullptr;
    if (!unit) return;
    // Every row gets the value fixed at the press, rather than having its own flag flipped.
    const bool value = if_Mouse_State().paint_value;
    if (played)
        unit->set_played(value);
    else
        unit->set_operated(value);
}

// A row chosen by a key (or by a press that plays it) sounds until no arrow key is held.
void held() {
    if (!input_key_down(VK_UP) && !input_key_down(VK_DOWN)) if_Mouse_EndGesture();
}

// The popup of the row pressed with the right button opens on the release.
template <typename Open> void popup(MouseDispatch& m, Open open) {
    if (input_right_down()) return;
    if_Mouse_EndGesture();
    open(m.dragged);
}

bool unit_keys(MouseDispatch& m, float x, float y) {
    const bool units_tab = if_Tab_GetMode() == TAB_MODE_UNITS;
    // Page keys step the current unit from any tab; the arrow keys do so only on the units tab.
    const bool back = input_key_pressed(VK_PRIOR) || (units_tab && input_key_pressed(VK_UP));
    const bool on = input_key_pressed(VK_NEXT) || (units_tab && input_key_pressed(VK_DOWN));
    if (!back && !on) return false;
    Unit_StepCurrent(!back);
    if_UnitName_ScrollToCurrent();
    const int current = Unit_GetCurrent();
    // No current unit after the step, as with an empty list, leaves the gesture unstarted.
    if (current < 0) return false;
    m.begin(MOUSE_UNIT_NAME, MousePhase::key_step, x, y);
    m.dragged = current;
    if (!if_Mouse_IsPlaying()) if_Mouse_PreviewAt(current, x);
    return true;
}

bool unit_press(MouseDispatch& m, float x, float y) {
    const qoFRect column = if_UnitName_GetRect();
    const int offset = scrl_unit.get_offset();
    const int row = row_over(column, x, y, offset, unit_count());
    if (row < 0) return false;
    rznaService* s = song();
    rznaUnit* unit = s->unit_get_writable(row);
    if (!unit) return false;
    m.area = MOUSE_UNIT_NAME;
    m.module = column;
    feedback(m, column, row, offset);
    if (input_left_pressed()) {
        // Between 16 and 32 dots from the column's left, the press is on the played switch. The
        // pressed row's flag is flipped, and its new value is painted over the rows the drag
        // passes.
        if (x < column.left + k_switch_right) {
            m.paint_value = !unit->is_played();
            unit->set_played(m.paint_value);
            m.begin(MOUSE_UNIT_NAME, MousePhase::paint_played, x, y);
        } else if (input_key_down(VK_SHIFT)) {
            const int current = Unit_GetCurrent();
            // Shift clears every operated flag, then marks the rows from the current unit (the
            // pressed row when there is none) to the pressed row.
            s->unit_set_operated_all(false);
            if_UnitName_SetOperatedRange(current < 0 ? row : current, row);
            Unit_Select(row, true);
            m.begin(MOUSE_UNIT_NAME, MousePhase::key_step, x, y);
        } else if (input_key_down(VK_CONTROL)) {
            m.paint_value = !unit->is_operated();
            unit->set_operated(m.paint_value);
            m.begin(MOUSE_UNIT_NAME, MousePhase::secondary, x, y);
        } else {
            m.press = {x, y};
            s->unit_set_operated_all(false);
            Unit_Select(row, true);
            // While a song plays a press only chooses.
            if (if_Mouse_IsPlaying()) return true;
            if_Mouse_PreviewAt(row, x);
            m.dragged = row;
            // Only on the units tab can a plain press become a move. On other tabs it holds the
            // preview, as an arrow key does.
            m.begin(MOUSE_UNIT_NAME,
                    if_Tab_GetMode() == TAB_MODE_UNITS ? MousePhase::primary : MousePhase::key_step, x, y);
        }
        return true;
    }
    if (input_right_pressed()) {
        m.dragged = row;
        s->unit_set_operated_all(false);
        Unit_Select(row, true);
        m.begin(MOUSE_UNIT_NAME, MousePhase::popup, x, y);
        return true;
    }
    // A press of neither button gives the column back, undoing the area set above.
    m.area = MOUSE_NONE;
    return false;
}

bool woice_keys(MouseDispatch& m, float x, float y) {
    const bool up = input_key_pressed(VK_UP), down = input_key_pressed(VK_DOWN);
    if (!up && !down) return false;
    // Up and Down step the current voice on any tab, unlike the units.
    Woice_StepCurrent(down);
    if_WoiceName_ScrollToCurrent();
    const int current = Woice_GetCurrent();
    if (current < 0) return false;
    m.begin(MOUSE_WOICE_NAME, MousePhase::key_step, x, y);
    m.dragged = current;
    if (!if_Mouse_IsPlaying()) if_Mouse_PreviewWoice(current);
    return true;
}

bool woice_press(MouseDispatch& m, float x, float y) {
    const qoFRect column = if_WoiceName_GetRect();
    const int offset = scrl_woice.get_offset();
    const int row = row_over(column, x, y, offset, woice_count());
    if (row < 0) return false;
    m.area = MOUSE_WOICE_NAME;
    m.module = column;
    feedback(m, column, row, offset);
    if (input_left_pressed()) {
        m.press = {x, y};
        Woice_SetCurrent(row);
        // During playback the voice becomes current, but no preview or move starts.
        if (if_Mouse_IsPlaying()) return true;
        if_Mouse_PreviewWoice(row);
        m.dragged = row;
        m.begin(MOUSE_WOICE_NAME, MousePhase::primary, x, y);
        return true;
    }
    if (input_right_pressed()) {
        m.dragged = row;
        Woice_SetCurrent(row);
        m.begin(MOUSE_WOICE_NAME, MousePhase::popup, x, y);
        return true;
    }
    m.area = MOUSE_NONE;
    return false;
}

} // namespace

// Both buttons held call any of these gestures off before they get here (the dispatcher).
bool if_Mouse_UnitName(float x, float y) {
    MouseDispatch& m = if_Mouse_State();
    // Keys are tried before a press, so an arrow key in the same frame wins.
    if (m.idle()) return unit_keys(m, x, y) || unit_press(m, x, y);
    switch (m.phase) {
    case MousePhase::primary:
        drag_move(m, if_UnitName_GetRect(), &scrl_unit, unit_count(), y,
                  [](int from, int to) { Unit_Move(from, to); });
        break;
    case MousePhase::secondary:
        paint(x, y, false);
        break;
    case MousePhase::paint_played:
        paint(x, y, true);
        break;
    case MousePhase::key_step:
        held();
        break;
    case MousePhase::popup:
        popup(m, [](int unit) {
            float px = 0, py = 0;
            if (if_UnitName_GetPosition(unit, &px, &py)) if_UnitMenu_Open(px, py, unit);
        });
        break;
    // Any other phase ends the gesture with no effect.
    default:
        if_Mouse_EndGesture();
        break;
    }
    return true;
}

bool if_Mouse_WoiceName(float x, float y) {
    MouseDispatch& m = if_Mouse_State();
    if (m.idle()) return woice_keys(m, x, y) || woice_press(m, x, y);
    switch (m.phase) {
    case MousePhase::primary:
        // The right button alone calls a voice's move off too.
        if (input_right_down()) {
            if_Mouse_CancelGesture();
            break;
        }
        drag_move(m, if_WoiceName_GetRect(), &scrl_woice, woice_count(), y,
                  [](int from, int to) { Woice_Move(from, to); });
        break;
    case MousePhase::key_step:
        held();
        break;
    case MousePhase::popup:
        popup(m, [](int woice) {
            float px = 0, py = 0;
            // A voice with no position shown opens no popup and leaves its menu as it was.
            if (!if_WoiceName_GetPosition(woice, &px, &py)) return;
            if_WoiceMenu_SetVisible(true);
            if_WoiceMenu_Open(px, py, woice);
        });
        break;
    default:
        if_Mouse_EndGesture();
        break;
    }
    return true;
}

void if_Mouse_DrawNameDrag() {
    const MouseDispatch& m = if_Mouse_State();
    if (m.phase != MousePhase::primary) return;
    int first_surface = 0;
    if (m.area == MOUSE_UNIT_NAME)
        first_surface = if_UnitName_first_surface;
    else if (m.area == MOUSE_WOICE_NAME)
        first_surface = if_WoiceName_first_surface;
    else
        return;
    const float x0 = m.feedback.left, y0 = m.feedback.top;
    // The bar and name are drawn only while the target row's top lies between one row above the
    // column and its bottom, so a target scrolled out of view draws nothing.
    if (!(y0 > m.module.top - if_name_row && y0 < m.module.bottom)) return;
    qowDxDraw* draw = g_composer.draw;
    draw->put_in_view(x0, y0, &qoCell_rzk_insert_bar, if_surface_fields);
    // The name's 14-dot cell comes from its glyph surface. For example, dragged 23 reads surface
    // first + 2, rows 48 to 62, drawn 128 dots right of the bar.
    const qoFRect name = if_NameCell(m.dragged);
    draw->put_in_view(x0 + 128, y0 + 2, &name, if_NameSurface(first_surface, m.dragged));
}
