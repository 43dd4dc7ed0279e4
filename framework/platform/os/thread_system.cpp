#include "framework/platform/os/thread_system.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <dirent.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
// On Linux the nice value belongs to the thread: PRIO_PROCESS with a thread id sets that
// thread alone.
id_t self_tid() {
    return static_cast<id_t>(syscall(SYS_gettid));
}

// What the calling thread had before it took audio scheduling, kept until it gives way.
struct OwnScheduling {
    bool kept = false;
    int policy = SCHED_OTHER;
    int priority = 0;
    int nice = 0;
};
thread_local OwnScheduling t_own;
} // namespace

uint32_t rzp_thread_id() {
    return static_cast<uint32_t>(self_tid());
}

void rzp_set_thread_name(const char* name) {
    if (!name) return;
    char cut[16];
    const size_t n = strnlen(name, sizeof cut - 1);
    std::memcpy(cut, name, n);
    cut[n] = '\0';
    pthread_setname_np(pthread_self(), cut);
}

bool rzp_set_thread_nice(int nice) {
    return setpriority(PRIO_PROCESS, self_tid(), nice) == 0;
}

int rzp_get_thread_nice() {
    errno = 0;
    const int n = getpriority(PRIO_PROCESS, self_tid());
    return (n == -1 && errno != 0) ? 0 : n;
}

rzpThreadScheduling rzp_get_thread_scheduling() {
    rzpThreadScheduling s;
    int policy = SCHED_OTHER;
    sched_param param{};
    if (pthread_getschedparam(pthread_self(), &policy, &param) == 0 &&
        (policy == SCHED_FIFO || policy == SCHED_RR)) {
        s.realtime = true;
        s.priority = param.sched_priority;
    }
    s.nice = rzp_get_thread_nice();
    return s;
}

rzpThreadScheduling rzp_set_thread_audio_scheduling(int fifo_priority) {
    if (!t_own.kept) {
        sched_param now{};
        int policy = SCHED_OTHER;
        if (pthread_getschedparam(pthread_self(), &policy, &now) == 0) {
            t_own.policy = policy;
            t_own.priority = now.sched_priority;
            t_own.nice = rzp_get_thread_nice();
            t_own.kept = true;
        }
    }
    const int lowest = sched_get_priority_min(SCHED_FIFO), highest = sched_get_priority_max(SCHED_FIFO);
    const int want = fifo_priority < lowest ? lowest : (fifo_priority > highest ? highest : fifo_priority);
    sched_param param{};
    param.sched_priority = want;
    if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) != 0) {
        // A process without the capability may still have a real-time limit of its own (a
        // desktop's limits.conf grants one to its audio group).
        rlimit limit{};
        if (getrlimit(RLIMIT_RTPRIO, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
            limit.rlim_cur >= static_cast<rlim_t>(lowest) && limit.rlim_cur < static_cast<rlim_t>(want)) {
            param.sched_priority = static_cast<int>(limit.rlim_cur);
            pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
        }
    }
    rzpThreadScheduling got = rzp_get_thread_scheduling();
    if (got.realtime) return got;
    // Which nice values are allowed depends on RLIMIT_NICE and on the capability: the lowest
    // one the system takes is found by asking, from the lowest up.
    for (int nice = -20; nice < got.nice; nice++) {
        if (rzp_set_thread_nice(nice)) break;
    }
    return rzp_get_thread_scheduling();
}

rzpThreadScheduling rzp_set_thread_normal_scheduling() {
    if (t_own.kept) {
        t_own.kept = false;
        sched_param param{};
        param.sched_priority = t_own.priority;
        // The thread had this policy and priority, so it may take them again; raising the nice
        // back, which the audio scheduling only ever lowered, needs no right.
        pthread_setschedparam(pthread_self(), t_own.policy, &param);
        rzp_set_thread_nice(t_own.nice);
    }
    return rzp_get_thread_scheduling();
}

int rzp_set_named_threads_audio_scheduling(const char* name, int fifo_priority, int* found) {
    if (found) *found = 0;
    if (!name) return 0;
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks) return 0;
    const int lowest = sched_get_priority_min(SCHED_FIFO), highest = sched_get_priority_max(SCHED_FIFO);
    const int want = fifo_priority < lowest ? lowest : (fifo_priority > highest ? highest : fifo_priority);
    int realtime = 0;
    while (const dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
        char path[300];
        std::snprintf(path, sizeof path, "/proc/self/task/%s/comm", entry->d_name);
        char comm[32] = {};
        FILE* f = std::fopen(path, "r");
        if (!f) continue;
        const bool read = std::fgets(comm, sizeof comm, f) != nullptr;
        std::fclose(f);
        if (!read) continue;
        comm[std::strcspn(comm, "\n")] = '\0';
        if (std::strcmp(comm, name) != 0) continue;
        const pid_t tid = static_cast<pid_t>(std::atoi(entry->d_name));
        if (found) (*found)++;
        sched_param param{};
        param.sched_priority = want;
        if (sched_setscheduler(tid, SCHED_FIFO, &param) == 0) {
            realtime++;
            continue;
        }
        errno = 0;
        const int now = getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
        if (now == -1 && errno != 0) continue;
        for (int nice = -20; nice < now; nice++) {
            if (setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice) == 0) break;
        }
    }
    closedir(tasks);
    return realtime;
}

void rzp_describe_scheduling(const rzpThreadScheduling& s, char* out, int size) {
    if (!out || size <= 0) return;
    if (s.realtime)
        std::snprintf(out, static_cast<size_t>(size), "real-time, priority %d", s.priority);
    else
        std::snprintf(out, static_cast<size_t>(size), "nice %d", s.nice);
}
