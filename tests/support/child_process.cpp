/*
 * Starts a program with posix_spawn and follows it without blocking. start builds argv and an
 * environment of the caller's settings laid over the current one; running reaps the child with a
 * non-blocking waitpid and records its exit code or signal; wait_for_finished polls running every
 * 10 ms until a deadline. end, also run by the destructor, sends SIGTERM and then SIGKILL if the
 * child outlasts ten seconds. start refuses while a pid is held.
 */
#include "child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

extern char** environ;

namespace rztest {

namespace {

// A setting without '=' compares whole; "PATH=/x" matches the entry "PATH=/bin" but not "PATHX=1",
// since the entry must have '=' right after the name.
bool same_name(const char* entry, const std::string& setting) {
    const size_t eq = setting.find('=');
    const size_t n = eq == std::string::npos ? setting.size() : eq;
    return std::strncmp(entry, setting.c_str(), n) == 0 && entry[n] == '=';
}

} // namespace

ChildProcess::~ChildProcess() {
    end();
}

void ChildProcess::end() {
    if (!running()) return;
    terminate();
    if (!wait_for_finished(10000)) {
        kill();
        wait_for_finished(10000);
    }
}

bool ChildProcess::start(const std::string& program, const std::vector<std::string>& args,
                         const std::vector<std::string>& env, const std::string& out_file) {
    if (pid_ > 0) return false;
    // The program path also serves as argv[0]; argv points into these strings, so they must
    // outlive the spawn.
    std::vector<std::string> arg_texts{program};
    arg_texts.insert(arg_texts.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : arg_texts)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    std::vector<std::string> env_texts;
    // Inherited entries named by a setting are dropped and the settings appended after, so each
    // setting replaces its variable instead of adding a second one.
    for (char** e = environ; e && *e; ++e) {
        bool replaced = false;
        for (const std::string& s : env)
            replaced = replaced || same_name(*e, s);
        if (!replaced) env_texts.push_back(*e);
    }
    env_texts.insert(env_texts.end(), env.begin(), env.end());
    std::vector<char*> envp;
    for (std::string& e : env_texts)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    // The child starts with default handlers and nothing blocked, whatever the test runner set.
    posix_spawnattr_t attr;
    if (posix_spawnattr_init(&attr) != 0) return false;
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    // With an out file, stdout is truncated into it and stderr discarded; otherwise both are
    // inherited.
    if (!out_file.empty()) {
        posix_spawn_file_actions_addopen(&files, 1, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, program.c_str(), &files, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) return false;
    pid_ = pid;
    ended_ = exited_ = false;
    code_ = -1;
    signal_ = 0;
    return true;
}

bool ChildProcess::running() {
    // Once ended, waitpid is not called again, so a reaped pid is never waited twice.
    if (pid_ <= 0 || ended_) return false;
    int status = 0;
    pid_t r;
    do {
        r = waitpid(pid_, &status, WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == 0) return true;
    // A waitpid failure other than EINTR also counts as ended, leaving code -1 and signal 0.
    ended_ = true;
    if (r == pid_ && WIFEXITED(status)) {
        exited_ = true;
        code_ = WEXITSTATUS(status);
    } else if (r == pid_ && WIFSIGNALED(status)) {
        signal_ = WTERMSIG(status);
    }
    return false;
}

bool ChildProcess::wait_for_finished(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (running()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // False when nothing was started.
    return pid_ > 0;
}

void ChildProcess::terminate() {
    // Signals only a child not yet reaped, so a recycled pid is not hit.
    if (running()) ::kill(pid_, SIGTERM);
}

void ChildProcess::kill() {
    if (running()) ::kill(pid_, SIGKILL);
}

} // namespace rztest
