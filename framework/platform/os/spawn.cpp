#include "framework/platform/os/spawn.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

extern char** environ;

bool rzp_spawn(const char* program, const char* argument, bool wait, int* exit_status) {
    if (exit_status) *exit_status = -1;
    if (!program || !*program) return false;
    char* argv[] = {const_cast<char*>(program), const_cast<char*>(argument), nullptr};
    posix_spawnattr_t attr;
    if (posix_spawnattr_init(&attr) != 0) return false;
    // The child starts with no blocked signals and default handlers, whatever ours are.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, program, nullptr, &attr, argv, environ);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) return false;

    auto reap = [](pid_t child) {
        int st = 0;
        pid_t r;
        do {
            r = waitpid(child, &st, 0);
        } while (r < 0 && errno == EINTR);
        return r == child && WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    };
    if (wait) {
        const int st = reap(pid);
        if (exit_status) *exit_status = st;
        return true;
    }
    try {
        std::thread([pid, reap] { reap(pid); }).detach();
    } catch (...) {
        // Without a reaper the child stays a zombie until we exit; it has started all the same.
    }
    return true;
}
