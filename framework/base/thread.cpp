/*
 * Runs qowThread over std::thread, with a state block shared by the owner and the worker. start
 * creates the worker, which publishes its id and then waits at a gate until resume opens it or
 * release cancels it. Past an open gate, the worker sets its scheduling, records a description of
 * it, runs the function through run_body and marks done, which join waits on. The running flag has
 * its own mutex so that is_running can probe it with try_lock. qoLockCell wraps a heap
 * std::recursive_mutex.
 */
#include "framework/base/thread.h"

#include <chrono>
#include <cstring>
#include <new>

#include "engine/numeric.h"
#include "framework/base/debug_output.h"
#include "framework/platform/os/thread_system.h"
#include "framework/base/thread_state.h"

namespace {

int nice_for_priority(int priority) {
    switch (priority) {
    case 0:
        return 19;
    case 3:
        return -5;
    case 4:
        return -10;
    default:
        return 0; // 1 and 2 stay at normal: a lowered stream thread underruns
    }
}

void set_running(qowThreadState& s, bool running) {
    std::lock_guard<std::mutex> hold(s.running_lock);
    s.running = running;
}

// The worker's body after the gate: call, keep the result, clear running, tell a joiner.
void run_body(qowThreadState& s, bool call) {
    qowThread::Function fn;
    void* user;
    {
        // fn and user are copied under m and the function is called without holding it, so owner
        // calls that take m do not wait on the function.
        std::lock_guard<std::mutex> hold(s.m);
        fn = s.fn;
        user = s.user;
    }
    const bool r = (call && fn) ? fn(user) : false;
    {
        std::lock_guard<std::mutex> hold(s.m);
        s.result = r;
    }
    qoDebug_output("qow end01\n");
    qoDebug_output("qow end02\n");
    set_running(s, false);
}

// The shared_ptr is taken by value, so the state outlives a release that drops the owner's copy
// and detaches this thread.
void worker_main(std::shared_ptr<qowThreadState> sp) {
    qowThreadState& s = *sp;
    int priority;
    bool call;
    {
        std::unique_lock<std::mutex> l(s.m);
        s.tid = rzp_thread_id();
        if (s.name[0]) rzp_set_thread_name(s.name);
        s.id_ready = true;
        s.cv.notify_all();
        // Leaves the gate on resume or on cancellation by release. A cancelled worker skips the
        // function but still clears running and sets done.
        s.cv.wait(l, [&] { return s.gate_open || s.cancelled; });
        call = s.gate_open;
        priority = s.priority;
    }
    if (call) {
        // Best effort: raising priority needs a right the process may not have.
        if (priority == qowThread::k_priority_audio)
            rzp_set_thread_audio_scheduling(qowThread::k_audio_realtime_priority);
        else
            rzp_set_thread_nice(nice_for_priority(priority));
        char text[sizeof s.scheduling];
        rzp_describe_scheduling(rzp_get_thread_scheduling(), text, sizeof text);
        std::lock_guard<std::mutex> hold(s.m);
        std::memcpy(s.scheduling, text, sizeof text);
    }
    run_body(s, call);
    std::lock_guard<std::mutex> hold(s.m);
    // done is set last, after run_body, so a joiner woken by it reads the final result.
    s.done = true;
    s.cv.notify_all();
}

} // namespace

qowThread::qowThread() = default;

qowThread::~qowThread() {
    release();
}

bool qowThread::init() {
    if (initialised_) return false;
    state_ = std::shared_ptr<qowThreadState>(new (std::nothrow) qowThreadState());
    if (!state_) return false;
    initialised_ = true;
    return true;
}

void qowThread::release() {
    if (!initialised_) return;
    initialised_ = false;
    if (thread_.joinable()) {
        {
            std::lock_guard<std::mutex> hold(state_->m);
            // A worker still at the gate wakes on cancelled and ends without calling the function;
            // a worker already past the gate keeps running detached.
            state_->cancelled = true;
            state_->cv.notify_all();
        }
        thread_.detach();
    }
    state_.reset();
}

bool qowThread::start(Function fn, void* user, const char* name) {
    if (!initialised_) return false;
    qowThreadState& s = *state_;
    {
        // Claiming running under its lock first makes a second start fail while a worker is still
        // running.
        std::lock_guard<std::mutex> hold(s.running_lock);
        if (s.running) return false;
        s.running = true;
    }
    // A worker that finished but was never joined: its function has returned, so this join
    // only waits for the thread to leave.
    if (thread_.joinable()) thread_.join();

    name_[0] = '\0';
    if (name) {
        const size_t n = strnlen(name, sizeof name_ - 1);
        std::memcpy(name_, name, n);
        name_[n] = '\0';
    }
    {
        std::lock_guard<std::mutex> hold(s.m);
        s.id_ready = s.gate_open = s.cancelled = s.done = false;
        s.scheduling[0] = '\0';
        // The priority is 2 (normal) until resume sets it.
        s.priority = 2;
        s.tid = 0;
        s.fn = fn;
        s.user = user;
        s.result = false;
        std::memcpy(s.name, name_, sizeof s.name);
    }
    try {
        thread_ = std::thread(worker_main, state_);
    } catch (...) {
        set_running(s, false);
        return false;
    }
    // The id is known once the worker has reached its gate, as it would be at creation.
    std::unique_lock<std::mutex> l(s.m);
    // Waiting for id_ready lets get_id return the worker's id as soon as start returns.
    s.cv.wait(l, [&] { return s.id_ready; });
    return true;
}

bool qowThread::resume(int priority) {
    if (!initialised_ || !thread_.joinable()) return false;
    std::lock_guard<std::mutex> hold(state_->m);
    // Only the first call sets the priority; later calls change nothing but still succeed.
    if (!state_->gate_open) {
        state_->priority = priority;
        state_->gate_open = true;
        state_->cv.notify_all();
    }
    return true;
}

void qowThread::set_audio_behind(bool behind) {
    if (behind)
        rzp_set_thread_normal_scheduling();
    else
        rzp_set_thread_audio_scheduling(k_audio_realtime_priority);
}

bool qowThread::is_running() const {
    if (!initialised_) return false;
    std::unique_lock<std::mutex> l(state_->running_lock, std::try_to_lock);
    if (!l.owns_lock()) return true;
    return state_->running;
}

bool qowThread::join(float seconds, bool* result) {
    if (result) *result = false;
    if (!initialised_ || !thread_.joinable()) return false;
    qowThreadState& s = *state_;
    {
        std::unique_lock<std::mutex> l(s.m);
        if (seconds < 0.0f) {
            s.cv.wait(l, [&] { return s.done; });
        } else {
            const int ms = rzna_f2i(static_cast<double>(seconds) * 1000.0);
            if (!s.cv.wait_for(l, std::chrono::milliseconds(ms), [&] { return s.done; })) return false;
        }
    }
    // done is set at the end of worker_main, so this join only waits for the thread to exit.
    thread_.join();
    std::lock_guard<std::mutex> hold(s.m);
    if (result) *result = s.result;
    // tid is cleared so that get_id reads 0 once the worker has been joined.
    s.tid = 0;
    return true;
}

bool qowThread::describe_scheduling(char* out, int size) const {
    if (!out || size <= 0) return false;
    out[0] = '\0';
    if (!initialised_) return false;
    std::lock_guard<std::mutex> hold(state_->m);
    if (!state_->scheduling[0]) return false;
    // The copy is cut to size - 1 bytes and is always terminated.
    const size_t n = strnlen(state_->scheduling, static_cast<size_t>(size) - 1);
    std::memcpy(out, state_->scheduling, n);
    out[n] = '\0';
    return true;
}

uint32_t qowThread::get_id() const {
    if (!initialised_) return 0;
    std::lock_guard<std::mutex> hold(state_->m);
    return state_->tid;
}

void qowThread::run() {
    if (!initialised_) return;
    // Runs the body on the calling thread and always calls the function; the gate, priority and
    // done are left untouched.
    run_body(*state_, true);
}

bool qoLockCell::init() {
    // A second init is refused rather than replacing the mutex already held.
    if (cs_) return false;
    cs_ = new (std::nothrow) std::recursive_mutex();
    return cs_ != nullptr;
}

void qoLockCell::release() {
    delete cs_;
    cs_ = nullptr;
}

void qoLockCell::lock() {
    if (cs_) cs_->lock();
}

void qoLockCell::unlock() {
    if (cs_) cs_->unlock();
}

bool qoLockCell::try_lock() {
    return cs_ && cs_->try_lock();
}
