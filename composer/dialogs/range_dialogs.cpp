// The dialogs over a range of the song: the relative change of one event kind (five modes),
// copying measures, and the selection typed as positions.
#include <cstdint>

#include "composer/app.h"
#include "composer/dialogs/dialog_parts.h"
#include "composer/dialogs/dialogs.h"
#include "composer/edit.h"
#include "composer/project.h"
#include "composer/ui/selection.h"
#include "engine/evelist.h"
#include "framework/base/message_presenter.h"
#include "framework/platform/qt/app_window.h"
#include "framework/platform/qt/dialog_kit.h"
#include "framework/platform/qt/window_handle.h"
#include "framework/ui/win_messages.h"
#include "framework/ui/words.h"

using namespace dlgpart;

namespace {

// The control that show_targets fills; the event-change and copy dialogs both close at once with 0
// when it reports failure, before anything else is shown.
constexpr int k_targets = 1034;
// Each position is three controls that read_position turns into one clock; from and to start as
// the current selection, and the paste point starts at 0, 0, 0.
constexpr PositionIds k_from{1026, 1093, 1094};
constexpr PositionIds k_to{1027, 1095, 1096};
constexpr PositionIds k_paste{1029, 1097, 1030};
constexpr int k_times = 1129;
constexpr int k_heading = 1104;
// The change typed here is limited to -96..96 by the spin box and starts at 0 each time the dialog
// opens.
constexpr int k_value = 1130;
constexpr int k_value_limit = 96;
// Transpose values step by 256 per semitone, so the typed value is scaled: 2 applies 512, -12
// applies -3072.
constexpr int k_semitone = 256;
// A paste must end within the clock range.
constexpr int64_t k_clock_end = int64_t{1} << 31;

// One row per mode, indexed by the mode the dialog is opened with: the heading in either language,
// the event kind changed, and the factor applied to the typed value.
struct ModeRow {
    const char16_t* english;
    const char16_t* japanese;
    int kind;
    int scale;
};
const ModeRow k_modes[] = {
    {u"== Transpose ==", u"≪トランスポーズ≫", rznaEVENTKIND_KEY, k_semitone},
    {u"== Velocity ==", u"≪ベロシティ≫", rznaEVENTKIND_VELOCITY, 1},
    {u"== Pan (time) ==", u"≪時間パン≫", rznaEVENTKIND_PAN_TIME, 1},
    {u"== Pan (Volume) ==", u"≪音量パン≫", rznaEVENTKIND_PAN_VOLUME, 1},
    {u"== Volume ==", u"≪ボリューム≫", rznaEVENTKIND_VOLUME, 1},
};
// Modes outside 0..k_mode_count-1 are refused when the dialog opens.
constexpr int k_mode_count = static_cast<int>(sizeof k_modes / sizeof k_modes[0]);

// The copy dialog's kind boxes and the event kinds each takes.
struct KindBox {
    int id;
    // Up to two kinds per box, -1 for none: the note box takes both ON and VELOCITY.
    int kinds[2];
    // Whether the box starts checked; only the time-pan box starts cleared.
    bool initially;
};
const KindBox k_kind_boxes[] = {
    {1187, {rznaEVENTKIND_ON, rznaEVENTKIND_VELOCITY}, true},
    {1195, {rznaEVENTKIND_KEY, -1}, true},
    {1197, {rznaEVENTKIND_PAN_TIME, -1}, false},
    {1189, {rznaEVENTKIND_PAN_VOLUME, -1}, true},
    {1190, {rznaEVENTKIND_VOLUME, -1}, true},
    {1191, {rznaEVENTKIND_PORTAMENT, -1}, true},
    {1192, {rznaEVENTKIND_VOICE_NO, -1}, true},
    {1193, {rznaEVENTKIND_GROUP_NO, -1}, true},
    {1194, {rznaEVENTKIND_TUNING, -1}, true},
};

// From and to as clocks; false, after telling, when a position is not one.
bool read_range(rzpWindow* dialog, int32_t* from, int32_t* to) {
    // The positions are read in order, so a bad from skips reading to, and either failure gives
    // the same single warning while the dialog stays open.
    if (read_position(dialog, k_from, from) && read_position(dialog, k_to, to)) return true;
    warn(dialog, u"meas");
    return false;
}

void redraw() {
    if (g_composer.window) rzpAppWindow_invalidate(g_composer.window);
}

} // namespace

// The mode is kept as the dialog's user value at start, so WM_COMMAND can index k_modes again; it
// is checked before any field is filled.
intptr_t dlg_EventVolume(rzpWindow* dialog, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    switch (message) {
    case WM_INITDIALOG: {
        const int mode = static_cast<int>(lparam);
        rzp_dlg_set_user(dialog, reinterpret_cast<void*>(lparam));
        if (mode < 0 || mode >= k_mode_count || !show_targets(dialog, k_targets)) {
            rzp_dlg_end(dialog, 0);
            return 1;
        }
        const ModeRow& row = k_modes[mode];
        set_text(dialog, k_heading, local_is_japanese() ? row.japanese : row.english);
        show_selection(dialog, k_from, k_to);
        rzp_spin_set_range(rzp_dlg_item(dialog, k_value), -k_value_limit, k_value_limit);
        set_int(dialog, k_value, 0);
        finish_init(dialog);
        return 1;
    }
    case WM_COMMAND: {
        if (!ok_pressed(dialog, wparam)) return 1;
        // Safe to index with: the dialog only gets past WM_INITDIALOG with a mode inside k_modes.
        const int mode = static_cast<int>(reinterpret_cast<intptr_t>(rzp_dlg_get_user(dialog)));
        int32_t from = 0, to = 0;
        int value = 0;
        if (!read_range(dialog, &from, &to)) return 1;
        rzp_control_get_int(rzp_dlg_item(dialog, k_value), &value);
        const ModeRow& row = k_modes[mode];
        // Edit_ApplyVolume orders from and to itself, records an undo entry and changes the kind
        // in every marked unit.
        Edit_ApplyVolume(from, to, row.kind, value * row.scale);
        rzp_dlg_end(dialog, 1);
        return 1;
    }
    default:
        return 0;
    }
}

intptr_t dlg_CopyMeas(rzpWindow* dialog, uint32_t message, uintptr_t wparam, intptr_t) {
    switch (message) {
    case WM_INITDIALOG:
        if (!show_targets(dialog, k_targets)) {
            rzp_dlg_end(dialog, 0);
            return 1;
        }
        show_selection(dialog, k_from, k_to);
        set_position(dialog, k_paste, 0, 0, 0);
        set_int(dialog, k_times, 1);
        for (const KindBox& box : k_kind_boxes)
            rzp_control_set_check(rzp_dlg_item(dialog, box.id), box.initially);
        finish_init(dialog);
        return 1;
    case WM_COMMAND: {
        if (!ok_pressed(dialog, wparam)) return 1;
        int32_t from = 0, to = 0, at = 0;
        if (!read_range(dialog, &from, &to)) return 1;
        if (!read_position(dialog, k_paste, &at)) {
            warn(dialog, u"meas");
            return 1;
        }
        int times = 0;
        // The paste's end, at + times x length, in 64 bits: a long paste would wrap and leave
        // the paste writing copies for minutes.
        const int64_t length = from < to ? int64_t{to} - from : int64_t{from} - to;
        // Example: a range of 1920 clocks pasted at 0 for 1,200,000 times ends at 2,304,000,000,
        // past 2^31, and is refused.
        if (!read_int(dialog, k_times, &times) || times < 1 || at + int64_t{times} * length >= k_clock_end) {
            warn(dialog, u"copy time");
            return 1;
        }
        // Only checked boxes set their kinds; the same filter is given to both the copy and the
        // paste.
        uint8_t kinds[rznaEVENTKIND_NUM] = {};
        for (const KindBox& box : k_kind_boxes) {
            if (!rzp_control_get_check(rzp_dlg_item(dialog, box.id))) continue;
            for (int kind : box.kinds)
                if (kind >= 0) kinds[kind] = 1;
        }
        // The copy replaces the shared clipboard, so the copied range is left on it after the
        // dialog.
        Edit_Copy(from, to, kinds);
        Edit_Paste(at, times, kinds);
        rzp_dlg_end(dialog, 1);
        return 1;
    }
    default:
        return 0;
    }
}

// Only sets the selection, so it needs no targets and changes no events.
intptr_t dlg_Scope(rzpWindow* dialog, uint32_t message, uintptr_t wparam, intptr_t) {
    switch (message) {
    case WM_INITDIALOG:
        show_selection(dialog, k_from, k_to);
        finish_init(dialog);
        return 1;
    case WM_COMMAND: {
        if (!ok_pressed(dialog, wparam)) return 1;
        int32_t from = 0, to = 0;
        if (!read_range(dialog, &from, &to)) return 1;
        if_Selection_Set(from, to);
        rzp_dlg_end(dialog, 1);
        return 1;
    }
    default:
        return 0;
    }
}

void Dialog_EventVolume(rzpWindow* window, int mode) {
    // The edits return without changing anything while the song plays, so playback is stopped
    // first; a stop that fails opens no dialog.
    if (!Player_StopAndWait()) return;
    // Redraws only when the dialog ended with 1, that is after an edit was made.
    if (qoDialog_box(window, "DLG_EVENTVOLUME", dlg_EventVolume, mode) == 1) redraw();
}

void Dialog_CopyMeas(rzpWindow* window) {
    if (!Player_StopAndWait()) return;
    if (qoDialog_box(window, "DLG_COPYMEAS", dlg_CopyMeas, 0) == 1) redraw();
}

void Dialog_Scope(rzpWindow* window) {
    if (!Player_StopAndWait()) return;
    if (qoDialog_box(window, "DLG_SCOPE", dlg_Scope, 0) == 1) redraw();
}
