// The progress dialog: it starts the worker, shows the stream's quality and the progress the
// worker posts, turns Cancel, Esc and the close box into a request to stop, and ends only once
// the worker has posted its end and been joined, after the report.
#include <cstdio>
#include <string>

#include "composer/app.h"
#include "composer/build/build.h"
#include "composer/dialogs/dialog_parts.h"
#include "engine/service.h"
#include "framework/base/debug_log.h"
#include "framework/base/message_presenter.h"
#include "framework/base/text.h"
#include "framework/platform/qt/dialog_kit.h"
#include "framework/ui/words.h"

namespace {

constexpr int k_progress_bar = 1100;
constexpr int k_stream_line = 1023;

// The dialog the worker's posts are for, while it runs.
rzpWindow* g_dialog = nullptr;

void show_stream_line(rzpWindow* dialog, const BuildJob* job, bool japanese) {
    int channels = 0, sps = 0;
    job->service->get_quality(&channels, &sps);
    std::u16string line =
        channels == 1 ? (japanese ? u"モノラル" : u"mono") : (japanese ? u"ステレオ" : u"stereo");
    char rest[64];
    std::snprintf(rest, sizeof rest, " / %dbit / %dHz", 16, sps);
    char16_t wide[64];
    qoWide_from_ascii(wide, 64, rest);
    line += wide;
    dlgpart::set_text(dialog, k_stream_line, line.c_str());
}

// Cancel, Esc and the close box: the worker is asked to stop, and the dialog waits for it.
void ask_to_stop(rzpWindow* dialog) {
    build_Cancel();
    rzp_window_enable(rzp_dlg_item(dialog, IDCANCEL), false);
}

} // namespace

intptr_t dlg_BuildProgress(rzpWindow* dialog, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    switch (message) {
    case WM_INITDIALOG: {
        auto* job = reinterpret_cast<BuildJob*>(lparam);
        rzp_dlg_set_user(dialog, job);
        // The close box comes as WM_CLOSE, not as Cancel: neither may end the dialog.
        rzp_dlg_set_window_messages(dialog, true);
        const bool japanese = local_is_japanese();
        rzp_window_set_text(dialog, japanese ? u"ビルド中…" : u"Building..");
        g_dialog = dialog;
        if (!job || !build_Start(job)) {
            g_dialog = nullptr;
            local_save_failed_box(dialog, u"build", u"error", qoMB_ICONWARNING, job->path, &job->save_error);
            rzp_dlg_end(dialog, 0);
            return 1;
        }
        show_stream_line(dialog, job, japanese);
        if (japanese) dlgpart::set_text(dialog, IDCANCEL, u"中止");
        dlgpart::finish_init(dialog);
        return 1;
    }
    case WM_COMMAND:
        // Enter (command 1) is no end either: only the worker's end is.
        if (dlgpart::command_of(wparam) == IDCANCEL) ask_to_stop(dialog);
        return 1;
    case WM_CLOSE:
        ask_to_stop(dialog);
        return 1;
    case WM_DESTROY:
        if (g_dialog == dialog) g_dialog = nullptr;
        return 0;
    default:
        return 0;
    }
}

void Build_OnPosted(uint32_t message, uintptr_t wparam) {
    if (message == WM_BUILD_PROGRESS) {
        if (g_dialog) rzp_control_set_int(rzp_dlg_item(g_dialog, k_progress_bar), static_cast<int>(wparam));
        return;
    }
    if (message != WM_BUILD_DONE) return;
    if (!build_Join()) qoDebugLog_printf("build: the worker did not end");
    rzpWindow* dialog = g_dialog;
    if (!dialog) return;
    g_dialog = nullptr;
    build_Report(static_cast<const BuildJob*>(rzp_dlg_get_user(dialog)), dialog);
    rzp_dlg_end(dialog, 1);
}

void build_Report(const BuildJob* job, rzpWindow* dialog) {
    if (!job) return;
    if (job->state == 1) {
        local_save_failed_box(dialog, u"build", u"error", qoMB_ICONWARNING, job->path, &job->save_error);
        return;
    }
    if (job->state != 0) return;
    const bool japanese = local_is_japanese();
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%0.3f", static_cast<double>(job->elapsed_ms) / 1000.0);
    char16_t wide_seconds[32];
    qoWide_from_ascii(wide_seconds, 32, seconds);
    // The path may fill its 259 units: the text is longer than a path buffer.
    std::u16string text = japanese ? u"ビルド完了 -> " : u"Build Completed -> ";
    text += job->path;
    text += u" (";
    text += wide_seconds;
    text += japanese ? u"秒)" : u"sec)";
    local_message_box(dialog, text.c_str(), g_composer.caption, qoMB_ICONINFORMATION);
}
