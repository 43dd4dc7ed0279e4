// What a qowThread shares with its worker; internal to the thread object and its tests.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "framework/base/thread.h"

// What the object and its worker share. The worker keeps its own reference, so a worker
// detached by release never touches freed memory.
struct qowThreadState {
    // The running flag is written under this lock by the starter and by the worker; readers
    // on the main thread only try it.
    std::mutex running_lock;
    bool running = false;

    std::mutex m; // guards everything below
    std::condition_variable cv;
    bool id_ready = false;
    bool gate_open = false;
    bool cancelled = false;
    bool done = false;
    int priority = 2;
    uint32_t tid = 0;
    qowThread::Function fn = nullptr;
    void* user = nullptr;
    bool result = false;
    char name[32] = {};
    char scheduling[48] = {}; // empty until the worker has set its own
};
