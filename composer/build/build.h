// The WAV build: File > Output [*.wav] renders the song, or its first seconds, into a 16-bit
// WAV file at a chosen quality, with an extra fade-out, a master volume and optionally the
// units' mute switches. The options dialog keeps its settings in "bld_cfg.bin"; a worker thread
// at idle priority renders while the main window is hidden and a modal progress dialog runs.
//
// Threads: the worker touches no window. It renders the service, which the player's stream
// leaves alone while the build holds the song, writes the file and posts its progress and its
// end to the main window; the main thread joins it there, shows the report and ends the
// progress dialog. Besides the posts the two share only the worker state (atomic) and the job,
// which the main thread reads once the worker is joined.
#pragma once

#include <cstdint>

#include "framework/base/desc.h"
#include "framework/base/path.h"
#include "framework/platform/qt/window_handle.h"
#include "framework/ui/win_messages.h"

class rznaService;

// What the progress dialog and the worker build.
struct BuildJob {
    char16_t path[qoPath_buffer] = {}; // the output, as the user chose it
    int version = 0;                   // the program's version number
    bool units_mute = false;
    int scope = 0; // 0 the whole song, 1 its first play_sec seconds
    float play_sec = 0.0f;
    float fadeout_sec = 0.0f;
    float volume = 1.0f;
    // The player panel's loop switch: the song loops as it would play, whatever the stream did.
    bool loop = true;
    // The song, switched to the build's quality before the worker starts.
    rznaService* service = nullptr;
    // The main window: the worker posts to it, and it is the sampled callback's user again
    // after the build. Null posts nothing.
    rzpWindow* window = nullptr;
    // Written by the worker, read by the main thread once it is joined.
    int state = 1; // 0 done, 1 failed, 2 cancelled
    uint32_t elapsed_ms = 0;
    // Why the file could not be written, when it was the file that failed.
    qoSaveError save_error;
};

// Posted by the worker to the main window: the progress in percent (wparam), and the end.
constexpr uint32_t WM_BUILD_PROGRESS = WM_APP + 0x30;
constexpr uint32_t WM_BUILD_DONE = WM_APP + 0x31;

// Menu 40033.
void Dialog_BuildWav(rzpWindow* window);

// The options dialog "DLG_BUILDOPTION"; lparam: the rzConfig_Build it shows and, on OK, fills.
// Ends with 1 for OK, 0 for Cancel (and Esc); the close box does nothing.
intptr_t dlg_BuildOption(rzpWindow* dialog, uint32_t message, uintptr_t wparam, intptr_t lparam);
// The progress dialog "DLG_BUILDPROGRESS"; lparam: the BuildJob. Starts the worker; Cancel, Esc
// and the close box only ask it to stop. Ends with 1 once the worker is joined, 0 when it could
// not start.
intptr_t dlg_BuildProgress(rzpWindow* dialog, uint32_t message, uintptr_t wparam, intptr_t lparam);

// Starts the worker on the job at idle priority; false while one runs or when it cannot start.
bool build_Start(BuildJob* job);
// Asks a running worker to stop; false when none runs.
bool build_Cancel();
// The worker: renders the job's song into its file and posts the end. Also runs on the
// caller's thread (the benchmark's).
bool build_ThreadProc(void* job);
// Joins the worker; false when it did not end within the bound (it stays joinable).
bool build_Join();
// The report of an ended build, over the progress dialog: the completion, "build" for a
// failure, nothing for a cancel.
void build_Report(const BuildJob* job, rzpWindow* dialog);

// The main window's share of the posts.
void Build_OnPosted(uint32_t message, uintptr_t wparam);
