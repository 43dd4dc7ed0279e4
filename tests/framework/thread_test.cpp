/*
 * Checks qowThread, a worker that must be initialised, then started, then resumed with a priority
 * before its function runs, and that is joined for the function's boolean result or released to
 * finish detached. The object and its worker share a qowThreadState, holding among other things
 * the running lock; qowThreadProbe exposes it so tests can hold that lock or watch the state
 * expire. The file also checks the rzp_ scheduling helpers: audio scheduling takes real time or
 * the lowest nice allowed, and giving way restores the thread's earlier policy, priority and nice.
 * Tests that give up rights run in forked children and report through exit codes. Typed tests
 * check that both lock types are reentrant and serialise writers.
 */
#include <gtest/gtest.h>

#include <linux/capability.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <latch>
#include <limits>
#include <string>
#include <thread>

#include "framework/platform/os/thread_system.h"
#include "framework/base/thread.h"
#include "framework/base/thread_state.h"

// Reaches what the worker shares with the object: the running lock, and whether the worker
// still holds its reference.
struct qowThreadProbe {
    // Lets a test hold the same lock the worker takes, to see how is_running reads a busy lock.
    static std::mutex& running_lock(qowThread& t) { return t.state_->running_lock; }
    // A weak reference does not keep the state alive, so a test can wait for it to expire once the
    // object and the worker have both let go.
    static std::weak_ptr<qowThreadState> state(qowThread& t) { return t.state_; }
};

namespace {

// A function that waits at a latch before it answers, so a test decides when it ends.
struct Held {
    // entered opens when the function starts, and go holds the function until the test counts it
    // down.
    std::latch entered{1};
    std::latch go{1};
    std::atomic<int> calls{0};
    std::atomic<bool> left{false}; // the function touches nothing of ours after this
    bool answer = true;
    // Counts the call, signals entered, then blocks on go. answer is read before left is stored
    // with release order, so once the test sees left with acquire order it may destroy the Held.
    static bool fn(void* p) {
        auto* h = static_cast<Held*>(p);
        h->calls++;
        h->entered.count_down();
        h->go.wait();
        const bool a = h->answer;
        h->left.store(true, std::memory_order_release);
        return a;
    }
};

bool answer_true(void*) {
    return true;
}
bool answer_false(void*) {
    return false;
}

bool count_and_answer(void* p) {
    static_cast<std::atomic<int>*>(p)->fetch_add(1);
    return true;
}

// Spins until the worker's function has returned, without joining it.
void wait_until_not_running(const qowThread& t) {
    while (t.is_running())
        std::this_thread::yield();
}

TEST(Thread, RefusesEveryOperationBeforeInit) {
    // Before init, start, resume and join all fail. The failing join still sets its result to
    // false.
    qowThread t;
    EXPECT_FALSE(t.start(answer_true, nullptr, "x"));
    EXPECT_FALSE(t.resume(2));
    bool r = true;
    EXPECT_FALSE(t.join(-1.0f, &r));
    EXPECT_FALSE(r) << "the result is cleared even when the join fails";
    EXPECT_FALSE(t.is_running());
    EXPECT_EQ(t.get_id(), 0u);
    // Once initialised, a second init fails, and resume and join fail until a start has made a
    // thread.
    ASSERT_TRUE(t.init());
    EXPECT_FALSE(t.init()) << "a second init fails";
    EXPECT_FALSE(t.resume(2)) << "no thread yet";
    EXPECT_FALSE(t.join(0.0f, nullptr)) << "no thread yet";
}

TEST(Thread, JoinWithoutLimitGivesTheFunctionsResult) {
    struct Case {
        qowThread::Function fn;
        bool expected;
    };
    for (const Case& c : {Case{answer_true, true}, Case{answer_false, false}}) {
        qowThread t;
        ASSERT_TRUE(t.init());
        ASSERT_TRUE(t.start(c.fn, nullptr, "worker"));
        // After start the worker is held at a gate and already reads as running. resume(2) lets it
        // run, and join with -1 waits without limit.
        EXPECT_TRUE(t.is_running()) << "running from start, before the gate opens";
        EXPECT_NE(t.get_id(), 0u);
        ASSERT_TRUE(t.resume(2));
        bool r = !c.expected;
        ASSERT_TRUE(t.join(-1.0f, &r));
        EXPECT_EQ(r, c.expected);
        EXPECT_FALSE(t.is_running());
        // After a join the id is 0 and a further join fails.
        EXPECT_EQ(t.get_id(), 0u) << "a joined thread is forgotten";
        EXPECT_FALSE(t.join(-1.0f, &r)) << "nothing left to join";
    }
}

TEST(Thread, SecondStartWhileRunningFails) {
    // A second start is refused both while the worker waits at the gate and while it is inside its
    // function. The one call counted proves the refused starts ran nothing.
    Held h;
    qowThread t;
    ASSERT_TRUE(t.init());
    ASSERT_TRUE(t.start(Held::fn, &h, "held"));
    EXPECT_FALSE(t.start(answer_true, nullptr, "other")) << "held at the gate";
    ASSERT_TRUE(t.resume(2));
    h.entered.wait();
    EXPECT_FALSE(t.start(answer_true, nullptr, "other")) << "inside the function";
    EXPECT_TRUE(t.is_running());
    h.go.count_down();
    bool r = false;
    ASSERT_TRUE(t.join(-1.0f, &r));
    EXPECT_TRUE(r);
    EXPECT_EQ(h.calls.load(), 1);
}

TEST(Thread, TimedJoinOnAHeldWorkerFailsAndLeavesItJoinable) {
    // Each wait, whether zero, a fraction of a millisecond or NaN, ends before the function
    // returns. The join fails, the result is set to false and the thread stays joinable.
    const float waits[] = {0.0f, 0.0004f, std::numeric_limits<float>::quiet_NaN()};
    for (float w : waits) {
        SCOPED_TRACE(w);
        Held h;
        h.answer = false;
        qowThread t;
        ASSERT_TRUE(t.init());
        ASSERT_TRUE(t.start(Held::fn, &h, nullptr));
        bool r = true;
        EXPECT_FALSE(t.join(w, &r)) << "never resumed";
        EXPECT_FALSE(r);
        ASSERT_TRUE(t.resume(1));
        h.entered.wait();
        EXPECT_FALSE(t.join(w, &r)) << "inside the function";
        EXPECT_NE(t.get_id(), 0u) << "the thread is kept";
        h.go.count_down();
        // The held function answers false, so the later join must give false.
        r = true;
        ASSERT_TRUE(t.join(-1.0f, &r)) << "a later join succeeds";
        EXPECT_FALSE(r);
    }
}

TEST(Thread, StartsAgainAfterAJoin) {
    // One initialised object is started, resumed and joined three times, and each round calls the
    // function once.
    std::atomic<int> calls{0};
    qowThread t;
    ASSERT_TRUE(t.init());
    for (int round = 0; round < 3; round++) {
        ASSERT_TRUE(t.start(count_and_answer, &calls, "again"));
        ASSERT_TRUE(t.resume(2));
        bool r = false;
        ASSERT_TRUE(t.join(-1.0f, &r));
        EXPECT_TRUE(r);
    }
    EXPECT_EQ(calls.load(), 3);
}

TEST(Thread, StartAfterAnUnjoinedFinishJoinsTheOldWorkerFirst) {
    // The first worker has finished but was never joined. The second start still succeeds, and the
    // join then gives the second function's answer.
    std::atomic<int> calls{0};
    qowThread t;
    ASSERT_TRUE(t.init());
    ASSERT_TRUE(t.start(count_and_answer, &calls, "first"));
    ASSERT_TRUE(t.resume(2));
    wait_until_not_running(t);
    ASSERT_TRUE(t.start(answer_false, nullptr, "second")) << "the finished worker does not block a new start";
    ASSERT_TRUE(t.resume(2));
    bool r = true;
    ASSERT_TRUE(t.join(-1.0f, &r));
    EXPECT_FALSE(r) << "the result is the new function's";
    EXPECT_EQ(calls.load(), 1);
}

TEST(Thread, ABusyRunningLockReadsAsRunning) {
    // is_running reads true whenever the running lock is held, by any thread, without blocking on
    // it. Once the other thread lets go it reads false again.
    qowThread t;
    ASSERT_TRUE(t.init());
    EXPECT_FALSE(t.is_running());
    std::latch held(1), done(1);
    std::thread other([&] {
        std::lock_guard<std::mutex> hold(qowThreadProbe::running_lock(t));
        held.count_down();
        done.wait();
    });
    held.wait();
    EXPECT_TRUE(t.is_running()) << "the reader does not wait for the lock";
    done.count_down();
    other.join();
    EXPECT_FALSE(t.is_running());
}

TEST(Thread, ReleaseDetachesARunningWorkerWithoutEndingTheProcess) {
    // Release happens while the function is inside go.wait(). The object then knows no thread,
    // join fails and the destructor does not block.
    Held h;
    std::weak_ptr<qowThreadState> state;
    {
        qowThread t;
        ASSERT_TRUE(t.init());
        ASSERT_TRUE(t.start(Held::fn, &h, "detached"));
        ASSERT_TRUE(t.resume(2));
        h.entered.wait();
        state = qowThreadProbe::state(t);
        t.release();
        EXPECT_FALSE(t.is_running()) << "released objects know no thread";
        EXPECT_FALSE(t.join(-1.0f, nullptr));
    } // the destructor finds nothing more to do
    h.go.count_down();
    // h lives on this test's stack, so the test waits until the function has stopped touching it
    // and the worker has dropped the shared state before h goes.
    while (!h.left.load(std::memory_order_acquire))
        std::this_thread::yield();
    while (!state.expired())
        std::this_thread::yield();
    EXPECT_EQ(h.calls.load(), 1);
}

TEST(Thread, ReleaseOfAWorkerHeldAtTheGateNeverRunsItsFunction) {
    // The object is destroyed with its worker still at the gate. The worker ends without calling
    // the function, and its state reference expires.
    std::atomic<int> calls{0};
    std::weak_ptr<qowThreadState> state;
    {
        qowThread t;
        ASSERT_TRUE(t.init());
        ASSERT_TRUE(t.start(count_and_answer, &calls, "never"));
        state = qowThreadProbe::state(t);
    } // destroyed without resume or join
    while (!state.expired())
        std::this_thread::yield();
    EXPECT_EQ(calls.load(), 0);
}

// Written by the worker and read after join returns.
int g_seen_nice = 0;
bool record_nice(void*) {
    g_seen_nice = rzp_get_thread_nice();
    return true;
}

TEST(Thread, ResumeSetsTheWorkersNiceByPriority) {
    // Raising priority may be refused; then the worker keeps the nice it inherited.
    int base = 0;
    bool can_raise = false;
    std::thread probe([&] {
        base = rzp_get_thread_nice();
        can_raise = rzp_set_thread_nice(base - 1);
    });
    probe.join();
    struct Case {
        int priority;
        int nice;
    };
    // Priorities map to nice values: 0 to 19, 1 and 2 to 0, 3 to -5, 4 to -10; values outside the
    // table, 7 and -1, give 0.
    const Case cases[] = {{0, 19}, {1, 0}, {2, 0}, {3, -5}, {4, -10}, {7, 0}, {-1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.priority);
        qowThread t;
        ASSERT_TRUE(t.init());
        ASSERT_TRUE(t.start(record_nice, nullptr, "nice"));
        ASSERT_TRUE(t.resume(c.priority));
        ASSERT_TRUE(t.join(-1.0f, nullptr));
        // A nice below the inherited one is expected only where lowering is allowed. For example,
        // with base 0 and no right, priority 3 expects 0, not -5.
        const int expected = (c.nice < base && !can_raise) ? base : c.nice;
        EXPECT_EQ(g_seen_nice, expected);
    }
}

rzpThreadScheduling g_seen_scheduling;
bool record_scheduling(void*) {
    g_seen_scheduling = rzp_get_thread_scheduling();
    return true;
}

// The thread that renders into a sound device takes real time where the process may, else the
// lowest nice it may take; and the worker tells which it got.
TEST(Thread, AnAudioWorkerTakesRealTimeOrTheLowestNiceAllowed) {
    // Asked on a throwaway thread, so the test thread keeps its scheduling, to learn what this
    // process is given. A worker resumed with k_priority_audio must end up the same.
    rzpThreadScheduling probe;
    std::thread([&] {
        probe = rzp_set_thread_audio_scheduling(qowThread::k_audio_realtime_priority);
    }).join();
    qowThread t;
    ASSERT_TRUE(t.init());
    ASSERT_TRUE(t.start(record_scheduling, nullptr, "audio"));
    ASSERT_TRUE(t.resume(qowThread::k_priority_audio));
    ASSERT_TRUE(t.join(-1.0f, nullptr));
    EXPECT_EQ(g_seen_scheduling.realtime, probe.realtime);
    if (probe.realtime)
        EXPECT_EQ(g_seen_scheduling.priority, probe.priority);
    else
        EXPECT_EQ(g_seen_scheduling.nice, probe.nice);
    // describe_scheduling must give the same text that rzp_describe_scheduling makes from what the
    // worker saw.
    char text[64];
    ASSERT_TRUE(t.describe_scheduling(text, sizeof text));
    char want[64];
    rzp_describe_scheduling(g_seen_scheduling, want, sizeof want);
    EXPECT_STREQ(text, want);
    std::printf("an audio worker here: %s\n", text);
}

// A process with no right to real time (no capability, a real-time limit of 0) and a nice
// limit of its own: in a child process, so that the rights given up stay there.
TEST(Thread, WithoutARightToRealTimeAnAudioThreadTakesTheLowestNiceItsLimitAllows) {
    // The child drops CAP_SYS_NICE, sets the real-time limit to 0 and lowers the nice limit. Audio
    // scheduling must then refuse real time and give the lowest nice allowed, or keep a nice that
    // is already lower.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2] = {};
        // The capability sets are read first so that only CAP_SYS_NICE changes when they are
        // written back.
        if (syscall(SYS_capget, &header, data) != 0) _exit(10);
        for (auto& d : data) {
            d.effective &= ~(1u << CAP_SYS_NICE);
            d.permitted &= ~(1u << CAP_SYS_NICE);
            d.inheritable &= ~(1u << CAP_SYS_NICE);
        }
        if (syscall(SYS_capset, &header, data) != 0) _exit(11);
        rlimit none{0, 0};
        if (setrlimit(RLIMIT_RTPRIO, &none) != 0) _exit(12);
        // RLIMIT_NICE n allows nice values down to 20 - n; a limit may always be lowered.
        rlimit nice_limit{};
        if (getrlimit(RLIMIT_NICE, &nice_limit) != 0) _exit(13);
        // The limit is capped at 25, so the floor is at least -5. An unlimited limit becomes 25,
        // giving a floor of 20-25 = -5.
        const rlim_t n =
            nice_limit.rlim_max == RLIM_INFINITY || nice_limit.rlim_max > 25 ? 25 : nice_limit.rlim_max;
        rlimit lowered{n, n};
        if (setrlimit(RLIMIT_NICE, &lowered) != 0) _exit(14);
        const int before = rzp_get_thread_nice();
        const rzpThreadScheduling got = rzp_set_thread_audio_scheduling(qowThread::k_audio_realtime_priority);
        if (got.realtime) _exit(1);
        const int floor = 20 - static_cast<int>(n);
        // The expected nice is the floor unless the thread already sits lower. With a starting
        // nice of 0 and n of 25 the answer must be -5.
        const int want = floor < before ? floor : before;
        _exit(got.nice == want ? 0 : 2);
    }
    int status = 0;
    // Exit 0 means the child's checks passed; other codes are explained in the message below.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: real time was given; 2: another nice; 10 and up: setup";
}

namespace {

// The calling thread's policy (without the reset-on-fork flag), real-time priority and nice.
struct Scheduling {
    // Policy and priority stay -1 when pthread_getschedparam fails.
    int policy = -1;
    int priority = -1;
    int nice = 0;
    bool operator==(const Scheduling&) const = default;
};

std::string text(const Scheduling& s) {
    return "policy " + std::to_string(s.policy) + " priority " + std::to_string(s.priority) + " nice " +
           std::to_string(s.nice);
}

Scheduling own_scheduling() {
    Scheduling s;
    sched_param param{};
    if (pthread_getschedparam(pthread_self(), &s.policy, &param) == 0) {
        // Masking the reset-on-fork flag lets a policy compare equal to a plain SCHED_ value.
        s.policy &= ~SCHED_RESET_ON_FORK;
        s.priority = param.sched_priority;
    }
    s.nice = rzp_get_thread_nice();
    return s;
}

// The calling thread put at a policy, priority and nice; false when the system refuses.
bool take(const Scheduling& s) {
    // The policy and priority are set first, then the nice of this thread, addressed by its kernel
    // thread id.
    sched_param param{};
    param.sched_priority = s.priority;
    if (pthread_setschedparam(pthread_self(), s.policy, &param) != 0) return false;
    // The result is read back, so a value the system changed without failing still counts as
    // refused.
    return setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), s.nice) == 0 &&
           own_scheduling() == s;
}

// Whether this process may put a thread at SCHED_FIFO 10 (asked on a thread of its own).
bool may_take_real_time() {
    // The real-time attempt runs on a thread that ends right away, so the test thread never takes
    // real time.
    bool may = false;
    std::thread([&] {
        sched_param param{};
        param.sched_priority = qowThread::k_audio_realtime_priority;
        may = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
    }).join();
    return may;
}

// The starting schedulings cover normal, batch and idle policies at several nice values, and real
// time below and above the audio priority.
const Scheduling k_before_audio[] = {
    {SCHED_OTHER, 0, 10}, // a program started at nice 10
    {SCHED_OTHER, 0, 0},  {SCHED_OTHER, 0, -4}, {SCHED_BATCH, 0, 5},
    {SCHED_IDLE, 0, 12},  {SCHED_FIFO, 3, 7}, // an earlier real time, below the audio priority
    {SCHED_RR, 20, 2},                        // and above it
};

} // namespace

// Giving way goes back to what the thread had before it took audio scheduling: its policy, its
// real-time priority and its nice, round after round.
TEST(Thread, GivingWayGoesBackToTheThreadsOwnScheduling) {
    // Each starting scheduling is taken on a fresh thread. Two rounds of audio then give way must
    // restore it exactly, and the reported scheduling must match it: the real-time flag and nice,
    // plus the priority when real time.
    if (!may_take_real_time()) GTEST_SKIP() << "this process may not take real time";
    for (const Scheduling& before : k_before_audio) {
        SCOPED_TRACE(text(before));
        std::string failure;
        std::thread([&] {
            if (!take(before)) {
                failure = "the system refused the starting scheduling";
                return;
            }
            // Without audio scheduling taken there is nothing to go back to.
            rzp_set_thread_normal_scheduling();
            if (!(own_scheduling() == before)) failure = "gave way unasked: " + text(own_scheduling());
            for (int round = 0; round < 2 && failure.empty(); round++) {
                const rzpThreadScheduling audio =
                    rzp_set_thread_audio_scheduling(qowThread::k_audio_realtime_priority);
                const Scheduling during = own_scheduling();
                const std::string at = "round " + std::to_string(round) + ": ";
                if (!audio.realtime || during.policy != SCHED_FIFO ||
                    during.priority != qowThread::k_audio_realtime_priority)
                    failure = at + "no real time, " + text(during);
                // Asked again while real time: what it goes back to stays what it had first.
                rzp_set_thread_audio_scheduling(qowThread::k_audio_realtime_priority);
                const rzpThreadScheduling back = rzp_set_thread_normal_scheduling();
                const Scheduling after = own_scheduling();
                const bool realtime = before.policy == SCHED_FIFO || before.policy == SCHED_RR;
                // The break comes before the compare, so a failure already recorded for this round
                // is not overwritten.
                if (!failure.empty()) break;
                if (!(after == before))
                    failure = at + "back at " + text(after);
                else if (back.realtime != realtime || back.nice != before.nice ||
                         (realtime && back.priority != before.priority))
                    failure = at + "answered another scheduling";
            }
        }).join();
        EXPECT_EQ(failure, "");
    }
}

// The stream thread of a program started at nice 10: a worker resumed for audio, which falls
// behind and gives way, is at nice 10 again, and real time once ahead.
bool behind_and_ahead(void* p) {
    // seen[0] is taken after giving way, seen[1] after taking real time again and seen[2] after
    // giving way once more.
    auto* seen = static_cast<Scheduling*>(p);
    qowThread::set_audio_behind(true);
    seen[0] = own_scheduling();
    qowThread::set_audio_behind(false);
    seen[1] = own_scheduling();
    qowThread::set_audio_behind(true);
    seen[2] = own_scheduling();
    return true;
}

TEST(Thread, AnAudioWorkerThatGivesWayKeepsTheNiceItStartedAt) {
    if (!may_take_real_time()) GTEST_SKIP() << "this process may not take real time";
    // The worker is made on a thread at nice 10, so it inherits nice 10. Giving way must bring it
    // back to SCHED_OTHER at nice 10, and catching up must bring SCHED_FIFO.
    Scheduling seen[3];
    bool started = false;
    std::thread([&] {
        // A new thread starts at the nice of the thread that makes it.
        if (!take({SCHED_OTHER, 0, 10})) return;
        qowThread t;
        if (!t.init() || !t.start(behind_and_ahead, seen, "stream")) return;
        started = t.resume(qowThread::k_priority_audio) && t.join(-1.0f, nullptr);
    }).join();
    ASSERT_TRUE(started);
    EXPECT_EQ(text(seen[0]), text({SCHED_OTHER, 0, 10}));
    EXPECT_EQ(seen[1].policy, SCHED_FIFO);
    EXPECT_EQ(text(seen[2]), text({SCHED_OTHER, 0, 10}));
}

// Without a right to real time the audio scheduling lowers the nice as far as the limit lets
// it; giving way raises it back to where it was (which needs no right). In a child process, so
// that the rights given up stay there; the nice limit is raised first, which needs root.
TEST(Thread, WithoutARightToRealTimeGivingWayRaisesTheNiceBack) {
    // The child raises the nice limit to 25 and sets nice 10 while it still holds its rights. It
    // then drops CAP_SYS_NICE and the real-time limit. Each of two rounds must give nice -5 for
    // audio and nice 10 back after giving way.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // RLIMIT_NICE 25 allows nice values down to -5.
        rlimit nice_limit{25, 25};
        if (setrlimit(RLIMIT_NICE, &nice_limit) != 0) _exit(20);
        if (setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 10) != 0) _exit(10);
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2] = {};
        if (syscall(SYS_capget, &header, data) != 0) _exit(11);
        for (auto& d : data) {
            d.effective &= ~(1u << CAP_SYS_NICE);
            d.permitted &= ~(1u << CAP_SYS_NICE);
            d.inheritable &= ~(1u << CAP_SYS_NICE);
        }
        if (syscall(SYS_capset, &header, data) != 0) _exit(12);
        rlimit none{0, 0};
        if (setrlimit(RLIMIT_RTPRIO, &none) != 0) _exit(13);
        for (int round = 0; round < 2; round++) {
            const rzpThreadScheduling got =
                rzp_set_thread_audio_scheduling(qowThread::k_audio_realtime_priority);
            if (got.realtime) _exit(1);
            if (got.nice != -5) _exit(4);
            const rzpThreadScheduling back = rzp_set_thread_normal_scheduling();
            if (back.realtime || back.nice != 10 || rzp_get_thread_nice() != 10) _exit(2 + round);
        }
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // Exit 20 means the nice limit could not be raised, so the test is skipped rather than failed.
    if (WEXITSTATUS(status) == 20) GTEST_SKIP() << "the nice limit cannot be raised here (not root)";
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "1: real time was given; 4: the nice was not lowered; 2, 3: another nice after giving way in that "
           "round; 10 and up: setup";
}

TEST(Thread, KeepsAtMost31BytesOfTheName) {
    // A 40-byte name is kept as its first 31 bytes. A later start with a null name leaves an empty
    // name.
    qowThread t;
    ASSERT_TRUE(t.init());
    const std::string long_name(40, 'n');
    ASSERT_TRUE(t.start(answer_true, nullptr, long_name.c_str()));
    EXPECT_EQ(std::string(t.get_name()), std::string(31, 'n'));
    ASSERT_TRUE(t.resume(2));
    ASSERT_TRUE(t.join(-1.0f, nullptr));
    ASSERT_TRUE(t.start(answer_true, nullptr, nullptr));
    EXPECT_STREQ(t.get_name(), "") << "a start without a name clears the old one";
    ASSERT_TRUE(t.resume(2));
    ASSERT_TRUE(t.join(-1.0f, nullptr));
}

TEST(Thread, RunCallsTheFunctionOnTheCallingThread) {
    std::atomic<int> calls{0};
    // run does nothing before init or before a start. After a join the function is still set, so
    // run calls it a second time on this thread and leaves is_running false.
    qowThread t;
    t.run();
    ASSERT_TRUE(t.init());
    t.run(); // nothing started: nothing to call
    ASSERT_TRUE(t.start(count_and_answer, &calls, nullptr));
    ASSERT_TRUE(t.resume(2));
    ASSERT_TRUE(t.join(-1.0f, nullptr));
    t.run();
    EXPECT_EQ(calls.load(), 2);
    EXPECT_FALSE(t.is_running());
}

// The same tests run for both qowMutex and qoMutex.
template <typename M> class Lock : public ::testing::Test {};
using LockTypes = ::testing::Types<qowMutex, qoMutex>;
TYPED_TEST_SUITE(Lock, LockTypes);

TYPED_TEST(Lock, DoesNothingBeforeInitAndAfterRelease) {
    // Before init, lock and unlock do nothing and try_lock fails. A second init fails while the
    // lock exists. After release the lock is inert again and can be made anew.
    TypeParam m;
    m.lock();
    m.unlock();
    EXPECT_FALSE(m.try_lock());
    ASSERT_TRUE(m.init());
    EXPECT_FALSE(m.init()) << "the cell exists already";
    m.release();
    m.lock();
    EXPECT_FALSE(m.try_lock());
    ASSERT_TRUE(m.init()) << "a released lock can be made again";
}

TYPED_TEST(Lock, IsReentrantForItsHolderAndBusyForOthers) {
    // The holder takes the lock three times, so it takes three unlocks before another thread's
    // try_lock succeeds. After two unlocks it still fails.
    TypeParam m;
    ASSERT_TRUE(m.init());
    m.lock();
    ASSERT_TRUE(m.try_lock()) << "the holder takes it again";
    m.lock();
    bool other_got_it = true;
    std::thread([&] { other_got_it = m.try_lock(); }).join();
    EXPECT_FALSE(other_got_it);
    m.unlock();
    m.unlock();
    std::thread([&] { other_got_it = m.try_lock(); }).join();
    EXPECT_FALSE(other_got_it) << "still held once";
    m.unlock();
    std::thread([&] {
        other_got_it = m.try_lock();
        if (other_got_it) m.unlock();
    }).join();
    EXPECT_TRUE(other_got_it);
}

TYPED_TEST(Lock, SerialisesTwoWriters) {
    // The latch starts both threads together so their increments interleave. Each adds 10000 under
    // the lock, so the total must be exactly 20000.
    TypeParam m;
    ASSERT_TRUE(m.init());
    long counter = 0;
    std::latch go(1);
    auto work = [&] {
        go.wait();
        for (int i = 0; i < 10000; i++) {
            m.lock();
            counter++;
            m.unlock();
        }
    };
    std::thread a(work), b(work);
    go.count_down();
    a.join();
    b.join();
    EXPECT_EQ(counter, 20000);
}

} // namespace
