/*
 * Dispatches the main-window messages the programs share to the callbacks in a qoMainShell, and
 * ends most of them with a frame of the view. qoMainShell_create resets the shell at WM_CREATE.
 * qoMainShell_proc then sends moves and sizes to the place keeper, input to the input module, and
 * commands, drops, device changes and hand-overs to the program's functions. WM_CLOSE goes through
 * qoMainShell_close, whose closing flag makes any later close do nothing.
 */
#include "framework/ui/main_shell.h"

#include "framework/base/debug_log.h"
#include "framework/base/tool_io.h"
#include "framework/platform/qt/app_window.h"
#include "framework/platform/qt/drops.h"
#include "framework/platform/qt/window_ops.h"
#include "framework/ui/device_config.h"
#include "framework/ui/input_state.h"
#include "framework/ui/main_window.h"
#include "framework/ui/midi_in.h"
#include "framework/ui/single_instance.h"
#include "framework/ui/win_messages.h"

namespace {

// Every frame request goes through here, so a shell without a frame function simply draws nothing.
void frame(const qoMainShell* shell, rzpWindow* window, bool redraw) {
    if (shell->frame) shell->frame(window, redraw);
}

} // namespace

void qoMainShell_create(qoMainShell* shell, rzpWindow* window) {
    shell->closing = false;
    Main_SetTitle(nullptr);
    rzp_drop_accept(window, true);
    shell->place.reset();
}

bool qoMainShell_close(qoMainShell* shell, rzpWindow* window) {
    // A close already agreed returns false without asking again, so a second WM_CLOSE while the
    // window hides does nothing.
    if (shell->closing) return false;
    if (shell->may_close && !shell->may_close(window)) return false;
    shell->closing = true;
    if (shell->keep) shell->keep(window);
    rzpAppWindow_hide(window);
    // Ends the message loop; the window is only hidden here, not destroyed.
    rzp_post_quit(0);
    return true;
}

intptr_t qoMainShell_proc(qoMainShell* shell, rzpWindow* window, uint32_t message, uintptr_t wparam,
                          intptr_t lparam) {
    switch (message) {
    case WM_MOVE:
    case WM_SIZE:
    case qoMainWindowPlace::k_save_message:
        // draw points to where the drawer is kept and is read on each message, so a drawer made
        // after the shell was set up is still seen; null stands for no drawer yet.
        shell->place.handle(window, shell->draw ? *shell->draw : nullptr, message, wparam, lparam);
        return 0;
    case WM_ACTIVATE:
        // The low word of wparam holds the activation state; any other state than these two counts
        // as losing activation.
        if ((wparam & 0xFFFF) == WA_ACTIVE || (wparam & 0xFFFF) == WA_CLICKACTIVE) {
            // A minimised window is not drawn, but the input state is reset on every activation.
            if (rzp_window_get_show_state(window) != rzpSHOW_MINIMIZED) frame(shell, window, true);
            input_reset();
        } else if (shell->deactivate) {
            shell->deactivate(window);
        }
        return 0;
    case WM_PAINT:
        frame(shell, window, true);
        return 0;
    case WM_CLOSE:
        qoMainShell_close(shell, window);
        return 0;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
        // Keys and buttons draw only what changed (redraw false), while mouse moves and the wheel
        // draw everything.
        input_window_message(window, message, wparam);
        frame(shell, window, false);
        return 0;
    case WM_MOUSEMOVE:
        frame(shell, window, true);
        return 0;
    case WM_MOUSEWHEEL:
        input_wheel_message(window, message, wparam);
        frame(shell, window, true);
        return 0;
    case WM_COMMAND:
        // The menu id is the low word of wparam; the command's answer is not used.
        if (shell->command) shell->command(window, static_cast<int>(wparam & 0xFFFF));
        return 0;
    case WM_DROPFILES:
        if (shell->drop) shell->drop(window, reinterpret_cast<void*>(wparam));
        frame(shell, window, true);
        return 0;
    case WM_DEVICECHANGE:
        // Only DBT_DEVNODES_CHANGED is passed on, the value MidiPortWatch::poll sends.
        if (wparam == DBT_DEVNODES_CHANGED && shell->devices_changed) shell->devices_changed(window);
        return 0;
    case WM_USER:
        if (shell->hand_over) shell->hand_over(window, lparam);
        return 0;
    default:
        // With midi_keys set, the MM_MIM_ range and MM_MIM_MOREDATA go to the key handler with
        // lparam as param1 and wparam as param2. This undoes the order in which the MIDI ring's
        // drain sends them. A frame follows only when the handler answers true.
        if (shell->midi_keys &&
            ((message >= MM_MIM_OPEN && message <= MM_MIM_LONGERROR) || message == MM_MIM_MOREDATA)) {
            if (midi_in_key_proc(nullptr, message, 0, static_cast<uintptr_t>(lparam), wparam))
                frame(shell, window, false);
        }
        return 0;
    }
}

bool qoMainShell_take_hand_over(const qoFile2* temp, intptr_t sent, char16_t* path) {
    // A null temp folder fails before any read; the path is logged only when the hand-over was
    // taken.
    if (!temp || !qoSingleInstance_take_hand_over(temp, sent, path)) return false;
    qoDebugLog_put_wide("hand-over: ", path);
    return true;
}

void qoMainShell_reopen_midi(MidiInDevice* midi, const qoFile2* folder, float default_buffer_seconds,
                             rzpWindow* window) {
    if (!midi) return;
    // A new config is built on each call, so settings changed since the last open are read.
    rzDeviceConfig config(folder, 44100, 2, default_buffer_seconds);
    config.load_all();
    midi->close();
    // The input starts only when the named port opened. For a window that is not the main window
    // the target is null, so the device calls its callback directly instead.
    if (midi->open(config.midi.device_name, qoMainWindow_message_target(window), nullptr)) midi->start();
}
