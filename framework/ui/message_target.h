// What the layers above the platform need of the program's main window to deliver messages
// that start on other threads: a task posted to the main thread, the window procedure run with
// one message, and a repeating timer. The Qt main window implements it; tests give a fake.
#pragma once

#include <cstdint>

class rzMessageTarget {
  public:
    typedef void (*Task)(void* user);

    // Any thread. Queues task(user) to run once on the main thread, after what is already
    // queued. False when it cannot be queued (the task then never runs). A task accepted must
    // run: the MIDI input frees a closed device's ring in the last one.
    virtual bool post_task(Task task, void* user) = 0;
    // Main thread. Runs the window procedure with one message and gives its answer.
    virtual intptr_t send_message(uint32_t message, uintptr_t wparam, intptr_t lparam) = 0;
    // Main thread. Runs task(user) on the main thread every interval_ms until stopped; an id
    // above 0, or 0 when no timer can be made.
    virtual int start_timer(int interval_ms, Task task, void* user) = 0;
    virtual void stop_timer(int id) = 0;

  protected:
    ~rzMessageTarget() = default;
};
