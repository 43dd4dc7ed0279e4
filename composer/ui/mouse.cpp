/*
 * Holds the one MouseDispatch state that the area handlers share, and runs it once a frame. While
 * idle, if_Mouse_Action clears the area and walks the hit chain, whose order is the priority: the
 * first handler that takes the point stops it, and a press begins a gesture. While a gesture runs,
 * drag_branch sends each frame straight to the owning area until the gesture ends or is cancelled.
 * The file also keeps the one preview voice, the grid range drag, edge auto-scrolling and the drag
 * feedback, drawn in palette colours that if_Mouse_Init loads.
 */
#include "composer/ui/mouse.h"

#include <algorithm>

#include "composer/app.h"
#include "composer/preview.h"
#include "composer/ui/copier.h"
#include "composer/ui/edit_mouse.h"
#include "composer/ui/effector.h"
#include "composer/ui/floating.h"
#include "composer/ui/group_popup.h"
#include "composer/ui/interface.h"
#include "composer/ui/keypad.h"
#include "composer/ui/name_mouse.h"
#include "composer/ui/player_panel.h"
#include "composer/ui/popups.h"
#include "composer/ui/projector.h"
#include "composer/ui/roll.h"
#include "composer/ui/ruler.h"
#include "composer/ui/scale.h"
#include "composer/ui/tab.h"
#include "composer/ui/top_bar.h"
#include "composer/ui/value_track.h"
#include "engine/numeric.h"
#include "framework/sound/player.h"
#include "framework/ui/dxdraw.h"
#include "framework/ui/input_state.h"
#include "framework/ui/scroll.h"

namespace {

// Palette indices of the feedback colours: a left-drawn range, a value-track range, a right-button
// (erase) range and a selection.
constexpr int k_colour_draw = 18;
constexpr int k_colour_value = 111;
constexpr int k_colour_erase = 21;
constexpr int k_colour_selection = 127;

constexpr qoFRect k_caret_cell{4, 480, 8, 496};
constexpr qoFRect k_range_end_cell{56, 504, 96, 512};
constexpr qoFRect k_range_start_cell{16, 504, 56, 512};

MouseDispatch g_m;
uint32_t g_draw_argb = 0, g_value_argb = 0, g_erase_argb = 0, g_selection_argb = 0;
int g_playing_override = -1;

// The handlers whose feedback lies along the time axis, clamped into their area.
bool clamped(bool (*handler)(float, float), float x, float y) {
    // The clamp looks at the area the handler left, not at whether it took the point, and keeps
    // only the horizontal edges inside the module.
    const bool taken = handler(x, y);
    if (g_m.area == MOUSE_ROLL || g_m.area == MOUSE_UNIT_FIELD || g_m.area == MOUSE_VALUE_TRACK ||
        g_m.area == MOUSE_SELECTION) {
        g_m.feedback.left = std::clamp(g_m.feedback.left, g_m.module.left, g_m.module.right);
        g_m.feedback.right = std::clamp(g_m.feedback.right, g_m.module.left, g_m.module.right);
    }
    return taken;
}

bool scroll_bar(qoScroll* bar, MouseArea area, float x, float y) {
    // The bar is handed the button states; only when it reports taking the pointer does its area
    // start a gesture.
    if (!bar->update(x, y, input_left_down(), input_left_pressed())) return false;
    g_m.begin(area, MousePhase::primary, x, y);
    return true;
}

void hit_chain(float x, float y) {
    // When the player's space-key check returns true, the chain stops at once and no area gets the
    // mouse this frame.
    if (if_Player_SpaceKey()) return;
    // The list and zoom popups come first in both modes.
    if (if_Mouse_ListMenu(x, y) || if_Mouse_ZoomPopup(x, y)) return;
    const int mode = if_Tab_GetMode();
    // Mode 0 has its own, shorter chain: the voice menu, panels, the two voice bars, voice names
    // and tabs. The time-based areas are never tried there.
    if (mode == 0) {
        if (if_Mouse_WoiceMenu(x, y)) return;
        if (if_Floating_HitTest(x, y) || if_Mouse_PanelSwitch(x, y) || if_Mouse_Comment(x, y) ||
            if_Mouse_ScaleButtons(x, y))
            return;
        if (scroll_bar(&scrl_woice_h, MOUSE_SCROLL_WOICE_H, x, y) ||
            scroll_bar(&scrl_woice, MOUSE_SCROLL_WOICE, x, y))
            return;
        if (if_Mouse_WoiceName(x, y)) return;
        if_Mouse_Tab(x, y);
        return;
    }
    if (if_Mouse_MeasMenu(x, y) || if_Mouse_EditMenu(x, y) || if_Mouse_UnitMenu(x, y) ||
        if_Mouse_TuneKeypad(x, y))
        return;
    if (if_Floating_HitTest(x, y) || if_Mouse_PanelSwitch(x, y) || if_Mouse_Comment(x, y) ||
        if_Mouse_ScaleButtons(x, y))
        return;
    if (scroll_bar(&scrl_time, MOUSE_SCROLL_TIME, x, y) ||
        scroll_bar(&scrl_keyboard, MOUSE_SCROLL_KEYBOARD, x, y) ||
        scroll_bar(&scrl_unit, MOUSE_SCROLL_UNIT, x, y) || scroll_bar(&scrl_woice, MOUSE_SCROLL_WOICE, x, y))
        return;
    if (if_Mouse_UnitName(x, y) || if_Mouse_Keys(x, y) || if_Mouse_Tab(x, y) || if_Mouse_KindSelect(x, y))
        return;
    // The song is not edited with the mouse while it plays.
    if (if_Mouse_IsPlaying()) return;
    // The editing areas come last, so every menu, panel, bar and name above wins a point they
    // share.
    if (clamped(if_Mouse_Roll, x, y) || if_Mouse_PlayRange(x, y) || clamped(if_Mouse_Selection, x, y)) return;
    if (clamped(if_Mouse_UnitField, x, y)) return;
    clamped(if_Mouse_ValueTrack, x, y);
}

qoScroll* bar_of(MouseArea area) {
    switch (area) {
    case MOUSE_SCROLL_TIME:
        return &scrl_time;
    case MOUSE_SCROLL_WOICE_H:
        return &scrl_woice_h;
    case MOUSE_SCROLL_KEYBOARD:
        return &scrl_keyboard;
    case MOUSE_SCROLL_UNIT:
        return &scrl_unit;
    case MOUSE_SCROLL_WOICE:
        return &scrl_woice;
    default:
        return nullptr;
    }
}

void drag_branch(float x, float y) {
    // A scroll bar's gesture lasts until its update reports it let go.
    if (qoScroll* bar = bar_of(g_m.area)) {
        if (!bar->update(x, y, input_left_down(), input_left_pressed())) if_Mouse_EndGesture();
        return;
    }
    // Two buttons held together call off whatever the drag was doing; a scroll bar's own drag
    // is the bar's business.
    if (input_left_down() && input_right_down()) {
        if_Mouse_CancelGesture();
        return;
    }
    switch (g_m.area) {
    case MOUSE_TUNE_KEYPAD:
        if_Mouse_TuneKeypad(x, y);
        break;
    case MOUSE_PLAYER:
        if_Player_Action(x, y);
        break;
    case MOUSE_WOICE_NAME:
        if_Mouse_WoiceName(x, y);
        break;
    case MOUSE_UNIT_FIELD:
        clamped(if_Mouse_UnitField, x, y);
        break;
    case MOUSE_VALUE_TRACK:
        clamped(if_Mouse_ValueTrack, x, y);
        break;
    case MOUSE_UNIT_NAME:
        if_Mouse_UnitName(x, y);
        break;
    case MOUSE_ROLL:
        clamped(if_Mouse_Roll, x, y);
        break;
    case MOUSE_KEYS:
        if_Mouse_Keys(x, y);
        break;
    case MOUSE_PLAY_RANGE:
        if_Mouse_PlayRange(x, y);
        break;
    case MOUSE_SELECTION:
        clamped(if_Mouse_Selection, x, y);
        break;
    case MOUSE_TAB:
        if_Mouse_Tab(x, y);
        break;
    case MOUSE_KIND_SELECT:
        if_Mouse_KindSelect(x, y);
        break;
    case MOUSE_PANEL_SWITCH:
        if_Mouse_PanelSwitch(x, y);
        break;
    case MOUSE_COPIER:
        if_Copier_Action(x, y);
        break;
    case MOUSE_PROJECTOR:
        if_Projector_Action(x, y);
        break;
    case MOUSE_EFFECTOR:
        if_Effector_Action(x, y);
        break;
    // Areas without a case here, such as the menus, popups and scale buttons, end the gesture on
    // their first drag frame.
    default:
        if_Mouse_EndGesture();
        break;
    }
}

int32_t clock_of(int64_t song_x) {
    // The song x is saturated to 32 bits before the ruler converts it, and a clock before the song
    // start becomes 0.
    const int32_t clock = if_Ruler_ClockOfSongX(rzna_sat32(song_x));
    return clock < 0 ? 0 : clock;
}

void draw_range_feedback() {
    qowDxDraw* draw = g_composer.draw;
    // The range is grown 1 dot up and down on the value track and 4 elsewhere. Before any movement
    // only the caret is drawn, 8 dots above the range's top and clipped to the module.
    const float grow = g_m.area == MOUSE_VALUE_TRACK ? 1.0f : 4.0f;
    qoFRect r{g_m.feedback.left, g_m.feedback.top - grow, g_m.feedback.right, g_m.feedback.bottom + grow};
    if (!g_m.moved) {
        draw->put(g_m.feedback.left, g_m.feedback.top - 8, &k_caret_cell, if_surface_fields, &g_m.module);
        return;
    }
    r.top = std::max(r.top, g_m.module.top);
    r.bottom = std::min(r.bottom, g_m.module.bottom);
    // The colour is picked in order, so a right-button drag shows the erase colour in every range
    // area.
    uint32_t argb = g_draw_argb;
    if (g_m.area == MOUSE_VALUE_TRACK) argb = g_value_argb;
    if (g_m.area == MOUSE_SELECTION) argb = g_selection_argb;
    if (g_m.phase == MousePhase::secondary) argb = g_erase_argb;
    if (r.left >= r.right || r.top >= r.bottom) return;
    draw->fill_rect(&r, argb, &g_m.module);
}

} // namespace

MouseDispatch& if_Mouse_State() {
    return g_m;
}

bool if_Mouse_Init(const qoPalette* palette) {
    // A missing palette entry fails start-up and leaves the dispatcher state as it was.
    if (!if_GetColour(palette, k_colour_draw, &g_draw_argb) ||
        !if_GetColour(palette, k_colour_value, &g_value_argb) ||
        !if_GetColour(palette, k_colour_erase, &g_erase_argb) ||
        !if_GetColour(palette, k_colour_selection, &g_selection_argb))
        return false;
    g_m.phase = MousePhase::idle;
    g_m.dragged = 0;
    g_m.preview_active = false;
    g_m.moved = false;
    g_m.countdown = 0;
    return true;
}

bool if_Mouse_Action(float x, float y) {
    if (!g_m.idle()) {
        drag_branch(x, y);
        return true;
    }
    // The area is cleared before the chain, so it stays MOUSE_NONE unless some handler claimed the
    // point or set its hover.
    g_m.area = MOUSE_NONE;
    hit_chain(x, y);
    return g_m.area != MOUSE_NONE;
}

void if_Mouse_EndGesture() {
    if_Mouse_PreviewStop();
    g_m.phase = MousePhase::idle;
    g_m.moved = false;
}

void if_Mouse_CancelGesture() {
    // A list popup opened under a held scale button would choose on a release that is not
    // coming.
    if_ListMenu_Close();
    if_ZoomPopup_Close();
    if (g_m.idle()) {
        // Hover holds nothing, but a preview may still sound (a key step between frames).
        if_Mouse_PreviewStop();
        return;
    }
    // A held bar is released by updating it at the press point with both buttons up.
    if (qoScroll* bar = bar_of(g_m.area)) bar->update(g_m.press.x, g_m.press.y, false, false);
    switch (g_m.area) {
    case MOUSE_PLAYER:
        if_Player_CancelGesture();
        break;
    case MOUSE_COPIER:
        if_Copier_CancelGesture();
        break;
    case MOUSE_PROJECTOR:
        if_Projector_CancelGesture();
        break;
    case MOUSE_EFFECTOR:
        if_Effector_CancelGesture();
        break;
    case MOUSE_TUNE_KEYPAD:
        if_TuneKeypad_ClearPress();
        break;
    // A value-track drag may have opened the voice chooser or the group popup; both close without
    // a choice.
    case MOUSE_VALUE_TRACK:
        if_WoiceChooser_Close();
        if_GroupPopup_Close(-1);
        break;
    case MOUSE_KEYS:
        if_Keys_Clear();
        break;
    default:
        break;
    }
    if_Mouse_EndGesture();
}

void if_Mouse_DrawDrag() {
    qowDxDraw* draw = g_composer.draw;
    if (!draw) return;
    switch (g_m.area) {
    case MOUSE_UNIT_FIELD:
    case MOUSE_VALUE_TRACK:
    case MOUSE_ROLL:
    case MOUSE_SELECTION:
        draw_range_feedback();
        break;
    case MOUSE_UNIT_NAME:
    case MOUSE_WOICE_NAME:
        if_Mouse_DrawNameDrag();
        break;
    case MOUSE_PLAY_RANGE: {
        const qoFRect bar = if_PlayRange_GetRect();
        // A zero left edge selects the end marker, whose right edge is put at the range's right,
        // since the cell is 40 dots wide. Otherwise the start marker goes at the left edge. Both
        // are clipped to the play-range bar.
        if (g_m.feedback.left == 0)
            draw->put(g_m.feedback.right - 40, g_m.feedback.top, &k_range_end_cell, if_surface_fields, &bar);
        else
            draw->put(g_m.feedback.left, g_m.feedback.top, &k_range_start_cell, if_surface_fields, &bar);
        break;
    }
    default:
        break;
    }
}

int32_t if_Mouse_GridCell(float x) {
    const int64_t gw = if_Ruler_GetGridWidth();
    // The song dot is the time offset plus the point's distance from the ruler's left, taken down
    // to a multiple of the grid width, which must not be 0. With a grid of 480, offset 1000 and x
    // 30 dots right of the ruler, p = 1030 and the cell is 480 · 2 = 960. Division truncates
    // toward zero, so p = -30 gives 0.
    const int64_t p = int64_t{scrl_time.get_offset()} + rzna_f2i64(x - if_Ruler_GetRect().left);
    return rzna_sat32(gw * (p / gw));
}

bool if_Mouse_DragRange(float x, float y, int32_t* start, int32_t* end) {
    const int64_t gw = if_Ruler_GetGridWidth();
    const int64_t cell = if_Mouse_GridCell(x);
    const int64_t left = rzna_f2i64(if_Ruler_GetRect().left) - scrl_time.get_offset();
    if (input_left_down() || input_right_down()) {
        // Moved latches once the pointer leaves the press point and stays set until the gesture
        // ends.
        if (x != g_m.press.x || y != g_m.press.y) g_m.moved = true;
        int64_t x0 = 0, x1 = 0;
        // Unmoved, the feedback is a 2-dot sliver at the press cell. Dragged right, it runs from
        // the press cell's start to the current cell's end; dragged left, from the current cell's
        // start to the press cell's end.
        if (!g_m.moved) {
            x0 = g_m.cell_start + left;
            x1 = x0 + 2;
        } else if (cell >= g_m.cell_start) {
            x0 = g_m.cell_start + left;
            x1 = cell + gw + left;
        } else {
            x0 = cell + left;
            x1 = g_m.cell_end + left;
        }
        g_m.feedback.left = static_cast<float>(rzna_clamp64(x0, -(1LL << 30), 1LL << 30));
        g_m.feedback.right = static_cast<float>(rzna_clamp64(x1, -(1LL << 30), 1LL << 30));
        // Kind indices 5 and up (the voice, group and tuning rows) do not auto-scroll the value
        // track.
        if (!(g_m.area == MOUSE_VALUE_TRACK && if_KindSelect_GetKind() >= 5))
            if_Mouse_AutoScroll(g_m.module.left, g_m.module.right, x, &scrl_time);
        return false;
    }
    int32_t s = 0, e = 0;
    // On release, with a grid of 480, a press cell at 960 and the release over cell 1920 give
    // clock_of(960) to clock_of(2400). An unmoved press gives an empty range at its start.
    if (cell >= g_m.cell_start) {
        s = clock_of(g_m.cell_start);
        e = clock_of(cell + gw);
    } else {
        s = clock_of(cell);
        e = clock_of(g_m.cell_end);
    }
    if (!g_m.moved) e = s;
    if (start) *start = s;
    if (end) *end = e;
    if_Mouse_EndGesture();
    return true;
}

void if_Mouse_AutoScroll(float low, float high, float position, qoScroll* bar) {
    if (!bar) return;
    // Inside the area the countdown resets, so the first frame outside scrolls at once; after that
    // each step waits two frames, one step every third frame.
    if (position >= low && position < high) {
        g_m.countdown = 0;
        return;
    }
    if (g_m.countdown > 0) {
        --g_m.countdown;
        return;
    }
    // The bar is moved through move_steps toward the side the pointer left by, handed the area's
    // width in dots.
    bar->move_steps(rzna_f2i(high - low), position < low ? -1 : 1);
    g_m.countdown = 2;
}

void if_Mouse_PreviewUnit(int unit, float x, float frequency, int pan, int value, int pan_time) {
    // A new preview stops the running one first; when the preview module returns -1 nothing sounds
    // and no preview is recorded.
    if_Mouse_PreviewStop();
    const int levels[2] = {value, value};
    const int id = Preview_NewUnitVoice(unit, x, frequency, pan, levels, pan_time);
    if (id == -1) return;
    g_m.preview_id = id;
    g_m.preview_active = true;
}

void if_Mouse_PreviewKey(int unit, float x, float frequency) {
    if_Mouse_PreviewUnit(unit, x, frequency, -1, -1, -1);
}

void if_Mouse_PreviewAt(int unit, float x) {
    if_Mouse_PreviewUnit(unit, x, -1.0f, -1, -1, -1);
}

void if_Mouse_PreviewWoice(int woice) {
    if_Mouse_PreviewStop();
    const int id = Preview_NewWoiceVoice(woice);
    if (id == -1) return;
    g_m.preview_id = id;
    g_m.preview_active = true;
}

void if_Mouse_PreviewFreq(float ratio) {
    if (g_m.preview_active) Preview_SetFreq(g_m.preview_id, ratio);
}

void if_Mouse_PreviewStop() {
    if (!g_m.preview_active) return;
    Preview_Stop(g_m.preview_id);
    g_m.preview_active = false;
}

bool if_Mouse_IsPlaying() {
    // An override of 0 or more wins; otherwise a missing player counts as not playing.
    if (g_playing_override >= 0) return g_playing_override != 0;
    return g_composer.player && g_composer.player->is_playing();
}

void if_Mouse_SetPlayingOverride(int playing) {
    g_playing_override = playing;
}
