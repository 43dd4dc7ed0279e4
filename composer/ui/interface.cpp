/*
 * Runs the composer's frame. Proc takes the lock, applies a posted time offset, reads input and
 * the client size, and lays out every area. It then lets the shortcuts, the mouse dispatcher and
 * the ruler handle the frame, and draws only when one of them reported a change or a handler asked
 * for a redraw. Proc does nothing until Initialize has built the scroll bars, areas and floating
 * panels. Release waits for a running frame, then saves the scales and frees the ruler, the panels
 * and the player. The atomics gate calls from other threads; the rest belongs to the main thread.
 */
#include "composer/ui/interface.h"

#include <atomic>
#include <mutex>

#include "composer/app.h"
#include "composer/preview.h"
#include "composer/ui/copier.h"
#include "composer/ui/effector.h"
#include "composer/ui/floating.h"
#include "composer/ui/group_popup.h"
#include "composer/ui/keypad.h"
#include "composer/ui/mouse.h"
#include "composer/ui/player_panel.h"
#include "composer/ui/popups.h"
#include "composer/ui/projector.h"
#include "composer/ui/roll.h"
#include "composer/ui/ruler.h"
#include "composer/ui/scale.h"
#include "composer/ui/selection.h"
#include "composer/ui/shortcut.h"
#include "composer/ui/tab.h"
#include "composer/ui/top_bar.h"
#include "composer/ui/unit_list.h"
#include "composer/ui/value_track.h"
#include "composer/ui/woice_list.h"
#include "framework/base/tool_io.h"
#include "framework/media/image.h"
#include "framework/platform/qt/app_window.h"
#include "framework/platform/qt/window_handle.h"
#include "framework/ui/digits.h"
#include "framework/ui/dxdraw.h"
#include "framework/ui/input_message.h"
#include "framework/ui/input_state.h"
#include "framework/ui/sheet_cells.h"

// Scroll bars shared with the views. Initialize resets and rebinds each of them on every
// successful run.
qoScroll scrl_time;
qoScroll scrl_woice_h;
qoScroll scrl_woice;
qoScroll scrl_unit;
qoScroll scrl_keyboard;

namespace {

// Re-entrant: a modal dialog opened inside a frame pumps messages whose frames run nested on
// the same thread; a frame on another thread is skipped instead of waiting.
std::recursive_mutex g_lock;
std::atomic<bool> g_initialised{false};
std::atomic<bool> g_lock_valid{false};
// -1 means no offset is waiting. PostTimeOffset stores one from any thread and Proc takes it.
std::atomic<int32_t> g_pending_offset{-1};
// Frames actually drawn, set back to 0 by Initialize.
int g_frames = 0;
// Main thread: frames running (nested ones count too), and a redraw a handler asked for.
int g_frame_depth = 0;
bool g_redraw_asked = false;

// Uses the window's client size when a window is given, else the draw target's. Both sizes are 0
// when neither is available.
bool client_size(rzpWindow* window, int* w, int* h) {
    *w = *h = 0;
    if (window) return rzpAppWindow_get_client_size(window, w, h);
    qowDxDraw* draw = g_composer.draw;
    return draw && draw->get_target() && draw->get_target()->get_client_size(w, h);
}

// Draws back to front: mode 0 shows voices; modes 1 and 2 show units, with the ruler and value
// track; mode 2 adds the keyboard roll. Floating panels cover the views, then menus and popups
// cover the panels, and the frame counter goes on last.
void draw_frame(const qoFRect& client) {
    qowDxDraw* draw = g_composer.draw;
    bool was_reset = false;
    draw->begin_frame(&was_reset);
    // After a reset of the drawing target, the name labels are rendered again before they are
    // used.
    if (was_reset) {
        if_NameLabel_Redraw(nullptr);
        if_UnitName_RenderAll(nullptr);
        if_WoiceName_RenderAll(nullptr);
    }
    if_Interface_SetRects(client.left, client.top, client.right, client.bottom);
    const int mode = if_Tab_GetMode();

    if (mode == 0) {
        if_WoiceHeader_Put();
        if_WoiceField_Put();
        scrl_woice_h.put();
    } else {
        if_Ruler_DrawBack();
        if_PlayRange_Put();
        if_Ruler_Draw();
        if_Selection_Put();
        if_ValueTrack_Put();
        scrl_time.put();
    }
    if (mode == 2) {
        if_Roll_DrawBack();
        if_Roll_Draw();
        if_Keys_Draw();
        draw->put_in_view(client.left, 112, &qoCell_rzk_roll_gap_strip, if_surface_fields);
        draw->put_in_view(client.right - if_bar_side, 112, &qoCell_rzk_roll_gap_corner, if_surface_fields);
    }
    if (mode == 0)
        if_WoiceName_Put();
    else
        if_UnitName_Put();
    if (mode == 0)
        if_WoiceField_Put();
    else
        if_UnitField_PutRows(mode == 1);

    if_UnitField_PutEvents();
    if_Mouse_DrawDrag();
    if_KindSelect_Put();
    if_KindSelect_PutButton();
    if_Plate_Draw();
    if_Comment_Put();
    if_Emblem_Put();
    if_PanelSwitch_Put();
    if_Scale_Put();
    if_Tab_Put();

    if (if_KindSelect_IsTrackShown() && mode != 0)
        draw->put_in_view(client.right - if_bar_side, client.bottom - if_value_track,
                          &qoCell_rzk_corner_track, if_surface_tables);
    draw->put_in_view(client.right - if_bar_side, client.top + if_top_bar, &qoCell_rzk_corner_time,
                      if_surface_tables);
    draw->put_in_view(client.right - if_bar_side, client.bottom - if_bar_side, &qoCell_rzk_corner_bottom,
                      if_surface_tables);

    if_Floating_PutAll();

    if_MeasMenu_Draw();
    if_EditMenu_Draw();
    if_UnitMenu_Draw();
    if_WoiceMenu_Draw();
    if_ZoomPopup_Put();
    if_ListMenu_Draw();
    if_WoiceChooser_Put();
    if_GroupPopup_Put();
    if_TuneKeypad_Put();

    draw->put_in_view(client.right - qoFps_label_from_right, qoFps_top, &qoCell_fps_label,
                      if_surface_dialogs);
    digits_put_int(client.right - qoFps_digits_from_right, qoFps_top, Fps_Count(), 2);

    draw->end_frame();
    ++g_frames;
}

} // namespace

// Moves the low byte to the red position and swaps red and blue. Example: 0x80332211 gives r 0x11,
// g 0x22, b 0x33, a 0x80, so 0x80112233.
uint32_t if_PaletteToArgb(uint32_t rgba) {
    const uint32_t r = rgba & 0xFFu, g = (rgba >> 8) & 0xFFu, b = (rgba >> 16) & 0xFFu, a = rgba >> 24;
    return (a << 24) | (r << 16) | (g << 8) | b;
}

bool if_GetColour(const qoPalette* palette, int index, uint32_t* argb) {
    uint32_t rgba = 0;
    // On failure argb is left as it was.
    if (!palette || !palette->get_color(index, &rgba)) return false;
    *argb = if_PaletteToArgb(rgba);
    return true;
}

bool if_Interface_Initialize(rzpWindow*, const qoPalette* palette, qoFile2* temp) {
    // A second call while initialised returns false and changes nothing.
    if (g_initialised.load()) return false;
    qowDxDraw* draw = g_composer.draw;
    scrl_time = qoScroll();
    scrl_woice_h = qoScroll();
    scrl_woice = qoScroll();
    scrl_unit = qoScroll();
    scrl_keyboard = qoScroll();
    scrl_time.bind(draw, if_surface_tables, false);
    scrl_woice_h.bind(draw, if_surface_tables, false);
    scrl_unit.bind(draw, if_surface_tables, true);
    scrl_woice.bind(draw, if_surface_tables, true);
    scrl_keyboard.bind(draw, if_surface_tables, true);
    scrl_unit.set_total(16);
    scrl_woice.set_total(16);
    // The keyboard scroll spans every roll row at its row height.
    scrl_keyboard.set_total(if_Roll_rows * if_Roll_row_height);

    if_Floating_Reset();
    if_Scale_SetFolder(temp);
    if_NameLabel_Redraw(nullptr);
    // The ruler comes first, so each later failure can release it.
    if (!if_Ruler_Init(48, 4, palette)) return false;
    if_WoiceField_Initialize(palette);
    if (!if_UnitField_Initialize(palette) || !if_Roll_Init(palette) || !if_Mouse_Init(palette) ||
        !if_ValueTrack_Initialize(palette) || !if_Selection_Initialize(palette) ||
        !if_WoiceName_Initialize(palette)) {
        if_Ruler_Release();
        return false;
    }
    if_KindSelect_Reset();
    if (!if_PlayRange_Initialize(palette)) {
        if_Ruler_Release();
        return false;
    }
    if_Keys_Clear();

    if_Copier_Init(temp);
    if_Player_Initialize(temp);
    if_Projector_Initialize(temp);
    if_Effector_Init(temp);

    if_EditMenu_Close();
    if_MeasMenu_Close();
    if_UnitMenu_Close();
    if_TuneKeypad_Reset();
    if_WoiceMenu_Close();
    if_ListMenu_Close();
    if_ZoomPopup_Reset();
    if_WoiceChooser_Reset();
    if_GroupPopup_Reset();

    if_Scale_Load();

    g_pending_offset.store(-1);
    g_frames = 0;
    g_lock_valid.store(true);
    // The flags are set last, so Proc and Deactivate ignore the interface until every part is
    // ready.
    g_initialised.store(true);
    return true;
}

void if_Interface_SetRects(float left, float top, float right, float bottom) {
    // Every area gets the same client rectangle and works out its own part of it.
    const qoFRect c{left, top, right, bottom};
    if_Plate_SetRect(&c);
    if_Comment_SetRect(&c);
    if_Emblem_SetRect(&c);
    if_PanelSwitch_SetRect(&c);
    if_Scale_SetRect(&c);
    if_Tab_SetRect(&c);
    if_WoiceHeader_SetRect(&c);
    if_WoiceName_SetRect(&c);
    if_WoiceField_SetRect(&c);
    if_UnitName_SetRect(&c);
    if_UnitField_SetRect(&c);
    if_Keys_SetRect(&c);
    if_Roll_SetRect(&c);
    if_KindSelect_SetRect(&c);
    if_ValueTrack_SetRect(&c);
    if_KindSelect_SetButtonRect(&c);
    if_Ruler_SetRect(&c);
    if_PlayRange_SetRect(&c);
    if_Selection_SetRect(&c);
    if_Player_SetRect(&c);
    if_Copier_SetRect(&c);
    if_Projector_SetRect(&c);
    if_Effector_SetRect(&c);
    if_MeasMenu_SetRect(&c);
    if_EditMenu_SetRect(&c);
    if_UnitMenu_SetRect(&c);
    if_WoiceMenu_SetRect(&c);
    if_TuneKeypad_SetRect(&c);
}

void if_Interface_Proc(rzpWindow* window, bool redraw) {
    if (!g_initialised.load() || !g_lock_valid.load()) return;
    // A frame that another thread holds is skipped, not waited for. A nested frame on the same
    // thread gets in, because the lock is recursive.
    if (!g_lock.try_lock()) return;
    // Takes over the lock just gained, so every return below unlocks it.
    std::unique_lock<std::recursive_mutex> held(g_lock, std::adopt_lock);
    // Release may have run between the test and the lock.
    if (!g_initialised.load()) return;
    qowDxDraw* draw = g_composer.draw;
    if (!draw || !draw->is_ready()) return;

    // exchange applies a posted offset once and clears it in the same step.
    const int32_t pending = g_pending_offset.exchange(-1);
    if (pending >= 0) scrl_time.set_offset(pending);

    // Resets the effector hover for this frame; the dispatcher sets it again when the pointer is
    // over the panel.
    if_Effector_HitItem(0, 0);
    input_update();
    float x = 0, y = 0;
    if_GetCursorClient(window, &x, &y);
    int w = 0, h = 0;
    client_size(window, &w, &h);
    const qoFRect client{0, 0, static_cast<float>(w), static_cast<float>(h)};
    draw->set_view(client.left, client.top, client.right, client.bottom, 0, 0);
    // A window narrower than if_narrowest hides the value track.
    if (client.right - client.left < if_narrowest) if_KindSelect_ShowTrack(false);
    if_Interface_SetRects(client.left, client.top, client.right, client.bottom);
    KeyHear_Update();

    // While the depth is above 0, AskRedraw only sets g_redraw_asked instead of invalidating the
    // window.
    ++g_frame_depth;
    bool changed = redraw;
    // A shortcut that acts takes the frame, so the mouse dispatcher does not run. The ruler is
    // updated in either case.
    if (if_Shortcut_Proc(window))
        changed = true;
    else if (if_Mouse_Action(x, y))
        changed = true;
    if (if_Ruler_Update(x, y)) changed = true;
    if (g_redraw_asked) changed = true;
    g_redraw_asked = false;
    --g_frame_depth;
    if (changed) draw_frame(client);
}

void if_Interface_AskRedraw() {
    // Inside a frame the redraw is folded into that frame's own draw.
    if (g_frame_depth > 0) {
        g_redraw_asked = true;
        return;
    }
    if (g_composer.window) rzpAppWindow_invalidate(g_composer.window);
}

void if_Interface_Release() {
    // A running frame is waited for before anything it reads is let go.
    std::unique_lock<std::recursive_mutex> wait_for_frame(g_lock, std::defer_lock);
    // Locks only while the lock is valid, so a second Release does not block. The lock is let go
    // when the function returns.
    if (g_lock_valid.load()) {
        try {
            wait_for_frame.lock();
        } catch (...) {
            // Only a broken lock throws; the release goes on without it.
        }
    }
    // Scales read by an initialisation are written back; without one there is nothing to keep,
    // and the folder an earlier one was given may be gone. The folder goes with the program's
    // other objects after this.
    if (g_initialised.load()) if_Scale_Save();
    // From here on the scales have no folder, until the next Initialize sets one.
    if_Scale_SetFolder(nullptr);
    if_Ruler_Release();
    if_Floating_Release();
    if_Player_Release();
    g_lock_valid.store(false);
    g_initialised.store(false);
}

void if_Interface_Deactivate(rzpWindow* window) {
    if (!g_initialised.load() || !g_lock_valid.load()) return;
    // Skipped while a frame on another thread holds the lock.
    if (!g_lock.try_lock()) return;
    std::unique_lock<std::recursive_mutex> held(g_lock, std::adopt_lock);
    // Calls off the running gesture (a panel move goes back) and clears the input, so a button
    // held when focus went is not seen as still held.
    if_Mouse_CancelGesture();
    input_reset();
    if (window) rzpAppWindow_invalidate(window);
}

bool if_Interface_IsInitialized() {
    return g_initialised.load();
}

// Reads the cursor from the input state, whatever window is passed.
void if_GetCursorClient(rzpWindow*, float* x, float* y) {
    int ix = 0, iy = 0;
    input_cursor_client(&ix, &iy);
    *x = static_cast<float>(ix);
    *y = static_cast<float>(iy);
}

void if_Interface_ResetScrolls() {
    scrl_time.set_offset(0);
    scrl_woice_h.set_offset(0);
    scrl_woice.set_offset(0);
    scrl_unit.set_offset(0);
    // The keyboard offset is not zeroed; the roll is centred instead.
    if_Roll_CenterDefault();
}

int if_Interface_FrameCount() {
    return g_frames;
}

void if_Interface_PostTimeOffset(int32_t offset) {
    // A negative offset is stored as 0, because -1 is kept to mean none is waiting.
    g_pending_offset.store(offset < 0 ? 0 : offset);
}

bool if_Interface_TryLock() {
    // The lock is recursive, so each successful TryLock needs one Unlock on the same thread.
    return g_lock.try_lock();
}

void if_Interface_Unlock() {
    g_lock.unlock();
}
