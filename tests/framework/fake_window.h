// A main window as the MIDI input sees it: posted tasks queue until the test runs them (as the
// message loop would), every message sent is recorded and handed to a procedure, timers are
// kept to be fired by hand.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include "framework/ui/message_target.h"

namespace rztest {

struct SentMessage {
    uint32_t message;
    uintptr_t wparam;
    intptr_t lparam;
    bool operator==(const SentMessage& o) const {
        return message == o.message && wparam == o.wparam && lparam == o.lparam;
    }
};

class FakeWindow : public rzMessageTarget {
  public:
    std::function<intptr_t(uint32_t, uintptr_t, intptr_t)> procedure;
    std::vector<SentMessage> sent;

    bool post_task(Task task, void* user) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (refuse_posts_) return false;
        tasks_.emplace_back(task, user);
        posts_++;
        cv_.notify_all();
        return true;
    }
    intptr_t send_message(uint32_t message, uintptr_t wparam, intptr_t lparam) override {
        sent.push_back({message, wparam, lparam});
        return procedure ? procedure(message, wparam, lparam) : 0;
    }
    int start_timer(int interval_ms, Task task, void* user) override {
        timers_.push_back({interval_ms, task, user, true});
        return static_cast<int>(timers_.size());
    }
    void stop_timer(int id) override {
        if (id > 0 && id <= static_cast<int>(timers_.size())) timers_[id - 1].live = false;
    }

    // Runs the queued tasks, those they queue included; how many ran.
    int run_pending() {
        int ran = 0;
        for (;;) {
            std::pair<Task, void*> t;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (tasks_.empty()) return ran;
                t = tasks_.front();
                tasks_.pop_front();
            }
            t.first(t.second);
            ran++;
        }
    }
    // Waits until a task is queued.
    void wait_task() {
        std::unique_lock<std::mutex> lock(mutex_);
        cv_.wait(lock, [this] { return !tasks_.empty(); });
    }
    int posts() {
        std::lock_guard<std::mutex> lock(mutex_);
        return posts_;
    }
    void refuse_posts(bool refuse) {
        std::lock_guard<std::mutex> lock(mutex_);
        refuse_posts_ = refuse;
    }
    // The live timers' intervals, and a tick of each.
    std::vector<int> live_timers() const {
        std::vector<int> out;
        for (const auto& t : timers_)
            if (t.live) out.push_back(t.interval);
        return out;
    }
    void fire_timers() {
        for (const auto& t : timers_)
            if (t.live) t.task(t.user);
    }

  private:
    struct Timer {
        int interval;
        Task task;
        void* user;
        bool live;
    };
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<std::pair<Task, void*>> tasks_;
    int posts_ = 0;
    bool refuse_posts_ = false;
    std::vector<Timer> timers_;
};

} // namespace rztest
