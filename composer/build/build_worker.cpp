// The build's worker: it renders the song from its start through the engine's build render into
// the streaming WAV writer, checking for a cancel and posting its progress once per render
// call, and ends by giving the song back (its sampled callback) and posting the end.
#include <atomic>

#include "composer/build/build.h"
#include "composer/ui/player_panel.h"
#include "engine/render_build.h"
#include "engine/service.h"
#include "framework/base/clock.h"
#include "framework/base/desc.h"
#include "framework/base/file_size.h"
#include "framework/base/thread.h"
#include "framework/media/wav_io.h"
#include "framework/platform/qt/app_window.h"

namespace {

// The worker state the main thread and the worker share.
enum : int { k_idle = 0, k_running = 2, k_cancel = 3 };
std::atomic<int> g_state{k_idle};
qowThread g_worker;
bool g_worker_ready = false;

constexpr int k_idle_priority = 0;
constexpr float k_join_seconds = 10.0f;

struct Render {
    BuildJob* job;
    qoDesc* desc;
    qoWavWriter* writer;
    int64_t total;
    int64_t done = 0;
    int last_percent = 0;
    bool write_failed = false;
    bool saving = false; // the file was asked for
};

void post(const BuildJob* job, uint32_t message, uintptr_t wparam) {
    if (job->window) rzpAppWindow_post_message(job->window, message, wparam, 0);
}

// Sent only when it changes: the dialog takes one message per percent, not one per call.
void build_SetProgress(Render* r, int percent) {
    if (percent == r->last_percent) return;
    r->last_percent = percent;
    post(r->job, WM_BUILD_PROGRESS, static_cast<uintptr_t>(percent));
}

bool take(void* user, const int16_t* samples, int frames) {
    auto* r = static_cast<Render*>(user);
    if (g_state.load() == k_cancel) {
        r->job->state = 2;
        return false;
    }
    if (!r->writer->write_samples(r->desc, samples, frames)) {
        r->write_failed = true;
        return false;
    }
    r->done += frames;
    // In 64 bits: a long song's frames times 100 pass the int range.
    build_SetProgress(r, static_cast<int>(r->done * 100 / r->total));
    return true;
}

// Renders and writes; true when every frame reached the file and it was closed whole.
bool render_into_file(BuildJob* job, Render* r) {
    rznaService* s = job->service;
    int channels = 0, sps = 0;
    s->get_quality(&channels, &sps);
    s->set_unit_mute(job->units_mute);
    s->set_master_volume(job->volume);
    s->set_loop(job->loop);
    if (!s->prepare_render(nullptr)) return false;
    r->total = rzna_build_frames(*s, sps, job->scope == 1 ? job->play_sec : 0.0f, job->fadeout_sec);
    // A file the handle could not hold fails before anything is written.
    if (r->total < 0 || 44 + r->total * channels * 2 > qoDesc_max_size) return false;
    r->saving = true;
    if (!r->desc->open_file_w(job->path)) return false;
    if (!r->writer->begin(r->desc, channels, sps, 16, static_cast<int>(r->total))) return false;
    const uint64_t started = qoClock_get().monotonic_ms();
    if (r->total > 0 && rzna_render_build(*s, r->total, job->fadeout_sec, 0, take, r) != rznaBuildEnd::done)
        return false;
    if (!r->writer->finish(r->desc)) return false;
    // The file is the user's only once it is closed whole: a full disk fails here.
    if (!r->desc->close()) return false;
    job->elapsed_ms = static_cast<uint32_t>(qoClock_get().monotonic_ms() - started);
    return true;
}

} // namespace

bool build_ThreadProc(void* user) {
    auto* job = static_cast<BuildJob*>(user);
    job->state = 1;
    qoDesc desc;
    qoWavWriter writer;
    Render r{job, &desc, &writer, 0};
    // The stream's callback has no place in the build: its play state and scrolling are the
    // player's.
    job->service->set_sampled_callback(nullptr, nullptr);
    if (render_into_file(job, &r)) {
        job->state = 0;
    } else {
        // What was written goes with the temporary file; the user's file stays as it was.
        desc.abandon();
        job->save_error = r.saving ? qoDesc_last_save_error(job->path) : qoSaveError{};
        if (job->state != 2) job->state = 1;
        build_SetProgress(&r, 0);
    }
    job->service->set_sampled_callback(if_Player_OnSampled, job->window);
    g_state.store(k_idle);
    // The last thing the worker does: after this the main thread may take the song back.
    post(job, WM_BUILD_DONE, 0);
    return true;
}

bool build_Start(BuildJob* job) {
    if (!job || !job->service || g_state.load() != k_idle) return false;
    if (!g_worker_ready) g_worker_ready = g_worker.init();
    if (!g_worker_ready || !g_worker.start(build_ThreadProc, job, "rzk-build")) return false;
    g_state.store(k_running);
    if (g_worker.resume(k_idle_priority)) return true;
    // Held at its gate, the worker is let go without running.
    g_state.store(k_idle);
    g_worker.release();
    g_worker_ready = false;
    return false;
}

bool build_Cancel() {
    int running = k_running;
    return g_state.compare_exchange_strong(running, k_cancel);
}

bool build_Join() {
    bool result = false;
    return !g_worker_ready || g_worker.join(k_join_seconds, &result);
}
