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

struct MouseDispatch {
    int state = 0;
    // 0 idle (the hit chain runs); otherwise the area's drag phase, and every frame goes to it.
    int sub_state = 0;
    // The area being handled; clips the feedback.
    qoFRect module{0, 0, 0, 0};
    // x0, y0, x1, y1 of the feedback in client dots.
    qoFRect feedback{0, 0, 0, 0};
    bool moved = false;
    int dragged = 0;
    float press_x = 0, press_y = 0;
    // A floating panel's position at the press.
    float panel_x = 0, panel_y = 0;
    // Song dots of the start and the end of the grid cell (or measure) under the press.
    int32_t cell_start = 0, cell_end = 0;
    float value_y = 0;
    int target_row = 0;
    bool paint_value = false;
    int panel_mode = 0;
    int countdown = 0;
    int preview_id = 0;
    bool preview_active = false;
};

MouseDispatch& if_Mouse_State();

bool if_Mouse_Init(const qoPalette* palette);
// One frame: true when an area took or is hovered by the mouse, or a drag runs.
bool if_Mouse_Action(float x, float y);
void if_Mouse_DrawDrag();

// The song dot where the grid cell under a client x starts (the grid cell may lie beyond the
// view: the drag scrolls toward it).
int32_t if_Mouse_GridCell(float x);
// The grid range drag of the event views and the selection bar, after a press that recorded the
// press cell and point: true on the release, with [start, end) in clocks; false while it runs
// and when both buttons cancel it.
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
