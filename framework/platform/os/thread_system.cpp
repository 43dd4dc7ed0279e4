#include "framework/platform/os/thread_system.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {
// On Linux the nice value belongs to the thread: PRIO_PROCESS with a thread id sets that
// thread alone.
id_t self_tid() {
    return static_cast<id_t>(syscall(SYS_gettid));
}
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
