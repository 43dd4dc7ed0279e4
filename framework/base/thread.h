// A worker thread that starts held at a gate (standing in for suspended creation), runs one
// function at a chosen priority, is watched through a running flag and joined with a
// time-out; and the two re-entrant locks of the framework.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

struct qowThreadState;

class qowThread {
  public:
    typedef bool (*Function)(void* user);

    qowThread();
    ~qowThread();
    qowThread(const qowThread&) = delete;
    qowThread& operator=(const qowThread&) = delete;

    // Fails when already initialised.
    bool init();
    // Forgets the thread without stopping it: a joinable worker is detached (one still held at
    // the gate is let go without running its function). Owners join first.
    void release();

    // Creates the worker held at its gate. Fails when not initialised or while running. A
    // worker that finished but was never joined is joined first. name (or null) is kept for
    // diagnosis, at most 31 bytes.
    bool start(Function fn, void* user, const char* name);

    // Opens the gate. The worker takes a nice value by priority: 0 idle (19); 1 lowest and 2
    // normal (0: a lowered stream thread underruns); 3 above normal (-5) and 4 highest (-10)
    // when the system allows it; any other value normal. k_priority_audio, for a thread that
    // feeds a sound device, asks for real-time scheduling at a modest priority, or else the
    // lowest nice the process may take. Fails when not initialised or without a thread.
    static constexpr int k_priority_audio = 5;
    static constexpr int k_audio_realtime_priority = 10;
    bool resume(int priority);
    // On a worker resumed with k_priority_audio, by the worker itself: while behind (its work
    // takes longer than the sound it makes) it gives way, back at the scheduling it had before
    // real time (the nice the program was started at included), so that it does not hold a busy
    // core from the program's other threads; ahead again, it takes back what resume gave it. Only system
    // calls: no lock, file or allocation.
    static void set_audio_behind(bool behind);
    // What the worker's scheduling came to ("real-time, priority 10", "nice 0"), once it has
    // passed its gate; false before.
    bool describe_scheduling(char* out, int size) const;

    // True while the function has not returned; a running lock held by another thread at this
    // moment also reads as running, so the caller never waits on the worker.
    bool is_running() const;

    // Waits seconds × 1000 ms (fraction dropped; without limit when negative) for the worker.
    // When it has ended: gives its result, forgets it and succeeds. On a time-out it fails
    // and the worker stays joinable. *result is cleared first.
    bool join(float seconds, bool* result);

    // The worker's system thread id; 0 when not initialised or without a thread.
    uint32_t get_id() const;

    // The worker's body run on the calling thread: calls the function, keeps its result and
    // clears the running flag.
    void run();

    const char* get_name() const { return name_; }

  private:
    friend struct qowThreadProbe; // tests reach the running lock
    bool initialised_ = false;
    std::shared_ptr<qowThreadState> state_; // shared with the worker, which may outlive us
    std::thread thread_;
    char name_[32] = {};
};

// A re-entrant lock over an owned cell (a thread that holds it may take it again). Before
// init and after release, lock and unlock do nothing and try_lock answers false.
class qoLockCell {
  public:
    qoLockCell() = default;
    ~qoLockCell() { release(); }
    qoLockCell(const qoLockCell&) = delete;
    qoLockCell& operator=(const qoLockCell&) = delete;

    // False when the cell cannot be allocated or already exists.
    bool init();
    void release();
    void lock();
    void unlock();
    // False without a cell or when another thread holds it.
    bool try_lock();

  private:
    std::recursive_mutex* cs_ = nullptr;
};

// The player's render and preview-order locks.
class qowMutex : public qoLockCell {};
// The debug log's line lock.
class qoMutex : public qoLockCell {};
