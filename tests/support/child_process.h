// A program run as a second real process by a test: started, watched, waited for with a limit,
// stopped.
//
// Children are started with posix_spawn, not QProcess. Qt starts a child with a clone that
// shares the parent's memory until the exec (CLONE_VM | CLONE_VFORK). ThreadSanitizer takes
// that clone for a fork and runs its child-side hook on the memory of the calling thread's own
// state; in a process that has more threads it switches that thread's synchronisation tracking
// off there, for good. Every lock the test's main thread takes after the first start is then
// invisible, and each thread it talks to later (the player's stream worker) is reported as
// racing with it. glibc's posix_spawn makes its clone internally, out of the sanitizer's sight.
#pragma once

#include <string>
#include <vector>

namespace rztest {

class ChildProcess {
  public:
    ChildProcess() = default;
    // A child still running is asked to end, then killed after 10 s, and reaped.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts the program with the arguments and our environment, with each "NAME=value" of env
    // set over it. Output goes where ours goes, or its standard output into out_file (made
    // anew) and its errors nowhere. False when it could not start, or when a child was started
    // already.
    bool start(const std::string& program, const std::vector<std::string>& args,
               const std::vector<std::string>& env = {}, const std::string& out_file = "");
    // True while the child runs; reaps it once it has ended.
    bool running();
    // Waits up to ms for the child to end; true when it has.
    bool wait_for_finished(int ms);
    // Ended through exit, not killed by a signal.
    bool exited_normally() const { return ended_ && exited_; }
    // The exit code; -1 until the child has ended through exit.
    int exit_code() const { return ended_ && exited_ ? code_ : -1; }
    // The signal that ended the child; 0 while it runs or when it ended through exit.
    int end_signal() const { return ended_ ? signal_ : 0; }
    // SIGTERM, then SIGKILL: the child's own handlers decide what the first does.
    void terminate();
    // Asks the child to end and waits for it; after 10 s it is killed.
    void end();
    void kill();

  private:
    int pid_ = -1;
    bool ended_ = false;
    bool exited_ = false;
    int code_ = -1;
    int signal_ = 0;
};

} // namespace rztest
