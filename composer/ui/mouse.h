// The mouse dispatcher: once a frame it decides which area of the main screen gets the mouse
// (the hit chain, per view mode), runs that area's press, drag and release as a small state
// machine, keeps the one preview note a press plays, scrolls the view while a range drag leaves
// it and draws the drag's feedback. The areas' handlers share the state below. Main thread
// only.
#pragma once

#include <cstdint>

#include "framework/ui/dxdraw.h"

class qoPalette;
class qoScroll;

// The areas, numbered as the state the dispatcher keeps.
enum MouseArea : int {
    MOUSE_NONE = 0,
    MOUSE_MEAS_MENU = 1,
    MOUSE_EDIT_MENU = 2,
    MOUSE_UNIT_MENU = 3,
    MOUSE_WOICE_MENU = 4,
    MOUSE_LIST_MENU = 5,
    MOUSE_ZOOM_POPUP = 6,
    MOUSE_TUNE_KEYPAD = 7,
    MOUSE_PLAYER = 8,
    MOUSE_COPIER = 9,
    MOUSE_PROJECTOR = 10,
    MOUSE_EFFECTOR = 11,
    MOUSE_SCROLL_TIME = 12,
    MOUSE_SCROLL_WOICE_H = 13,
    MOUSE_SCROLL_KEYBOARD = 14,
    MOUSE_SCROLL_UNIT = 15,
    MOUSE_SCROLL_WOICE = 16,
    MOUSE_WOICE_NAME = 17,
    MOUSE_UNIT_FIELD = 18,
    MOUSE_VALUE_TRACK = 19,
    MOUSE_UNIT_NAME = 20,
    MOUSE_ROLL = 21,
    MOUSE_KEYS = 22,
    MOUSE_PLAY_RANGE = 23,
    MOUSE_SELECTION = 24,
    MOUSE_TAB = 25,
    MOUSE_KIND_SELECT = 26,
    MOUSE_PANEL_SWITCH = 27,
    MOUSE_SCALE_BUTTONS = 28,
};

// What the gesture of the area that has the mouse is doing. Idle lets the hit chain run each
// frame; any other phase sends every frame to the area's handler until the gesture ends. Each
// area gives the phases it uses their meaning; the names say the common one.
enum class MousePhase : int {
    idle = 0,
    // After a left press (a drawn range, a move, a dragged mark, a held button, key or panel).
    primary = 1,
    // After a right press (an erased range, a right-button range or mark); on the unit names,
    // Ctrl-painting the operated flags.
    secondary = 2,
    // The unit names: painting the played flags.
    paint_played = 3,
    // A step by the keys, held until they are released.
    key_step = 4,
    // A right press on a name, whose popup opens on the release.
    popup = 5,
};

struct MousePoint {
    float x = 0, y = 0;
};

struct MouseDispatch {
    // Which area has the mouse: while idle, the one the hit chain found this frame (hover);
    // otherwise the one whose gesture runs.
    MouseArea area = MOUSE_NONE;
    MousePhase phase = MousePhase::idle;
    // The pointer at the press.
    MousePoint press;
    // A floating panel's position at the press.
    MousePoint panel_at_press;
    // The area being handled; clips the feedback.
    qoFRect module{0, 0, 0, 0};
    // x0, y0, x1, y1 of the feedback in client dots.
    qoFRect feedback{0, 0, 0, 0};
    bool moved = false;
    int dragged = 0;
    // Song dots of the start and the end of the grid cell (or measure) under the press.
    int32_t cell_start = 0, cell_end = 0;
    float value_y = 0;
    int target_row = 0;
    bool paint_value = false;
    int panel_mode = 0;
    int countdown = 0;
    int preview_id = 0;
    bool preview_active = false;

    bool idle() const { return phase == MousePhase::idle; }
    // A press starts the area's gesture in the phase, from the pointer at (x, y).
    void begin(MouseArea a, MousePhase p, float x, float y) {
        area = a;
        phase = p;
        press = {x, y};
    }
};

MouseDispatch& if_Mouse_State();

// Every way out of a gesture ends here. The end after the area acted on its release: the
// preview stops, the phase goes idle.
void if_Mouse_EndGesture();
// The way out without the area's action, whatever the gesture was doing: nothing is edited, a
// moved panel goes back, a pressed play button is let go, the popups a drag opened close
// without a choice, a held bar lets go, the preview stops. Both buttons held during a drag,
// the window losing the focus, and the interface going away come here.
void if_Mouse_CancelGesture();

bool if_Mouse_Init(const qoPalette* palette);
// One frame: true when an area took or is hovered by the mouse, or a drag runs.
bool if_Mouse_Action(float x, float y);
void if_Mouse_DrawDrag();

// The song dot where the grid cell under a client x starts (the grid cell may lie beyond the
// view: the drag scrolls toward it).
int32_t if_Mouse_GridCell(float x);
// The grid range drag of the event views and the selection bar, after a press that recorded the
// press cell and point: true on the release (the gesture has ended), with [start, end) in
// clocks; false while it runs.
bool if_Mouse_DragRange(float x, float y, int32_t* start, int32_t* end);
// One step of scrolling toward a position outside [low, high), every third frame.
void if_Mouse_AutoScroll(float low, float high, float position, qoScroll* bar);

// The dispatcher's one preview note. -1 arguments take the unit's own values at x.
void if_Mouse_PreviewUnit(int unit, float x, float frequency, int pan, int value, int pan_time);
void if_Mouse_PreviewKey(int unit, float x, float frequency);
void if_Mouse_PreviewAt(int unit, float x);
void if_Mouse_PreviewWoice(int woice);
void if_Mouse_PreviewFreq(float ratio);
void if_Mouse_PreviewStop();

// Whether a song plays, as the hit chain and the edits ask. Tests: 1 plays, 0 does not, -1 asks
// the player.
bool if_Mouse_IsPlaying();
void if_Mouse_SetPlayingOverride(int playing);
