// The user at a program run as a process by driver/program_driver.cpp, on a staged
// installation: the folder the user's acts go through, the boxes the program has shown, and
// the environment the program's starts run in. Also the waits and log looks that tests of
// programs run as processes share.
#pragma once

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "staged_base.h"

namespace rztest {

// Polls until done answers true; false when ms passed first.
inline bool wait_until(const std::function<bool()>& done, int ms = 30000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// A log line of the installation's programs that is the text, or begins with the prefix.
inline bool log_has(const StagedBase& base, const std::string& text) {
    const auto texts = base.log_texts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}
inline bool log_has_prefix(const StagedBase& base, const std::string& prefix) {
    const auto texts = base.log_texts();
    return std::any_of(texts.begin(), texts.end(),
                       [&](const std::string& t) { return t.rfind(prefix, 0) == 0; });
}

// The environment of a start on the installation: offscreen, on the null device.
inline std::vector<std::string> start_env(const StagedBase& base) {
    return {"RZ_BASE_DIR=" + base.dir.str(), "QT_QPA_PLATFORM=offscreen", "RZ_AUDIO=null"};
}

class DrivenUser {
  public:
    explicit DrivenUser(const StagedBase& base) : base_(base) {
        std::filesystem::create_directories(folder());
    }

    std::filesystem::path folder() const { return base_ / "driver"; }
    // The boxes shown so far: "shown <caption>: <text>" and "closed" lines.
    std::vector<std::string> boxes() const {
        std::vector<std::string> out;
        std::ifstream in(folder() / "boxes");
        for (std::string l; std::getline(in, l);)
            out.push_back(l);
        return out;
    }
    // "answer" (the open box's OK) or "quit" (the program's Quit item).
    void act(const char* what) const { std::ofstream(folder() / what) << ""; }
    // Answers the open box (its OK) and waits until it has closed.
    bool answer() const {
        act("answer");
        return wait_until([&] {
            const auto b = boxes();
            return !b.empty() && b.back() == "closed";
        });
    }
    // Quits the program by its menu: its exit code once it has ended through exit; -1 when a
    // signal ended it or it still runs after 30 s.
    int quit(ChildProcess& program) const {
        act("quit");
        return program.wait_for_finished(30000) ? program.exit_code() : -1;
    }
    // start_env, and the folder for the driven program (the plain program ignores it).
    std::vector<std::string> env() const {
        std::vector<std::string> e = start_env(base_);
        e.push_back("RZ_DRIVER_DIR=" + folder().string());
        return e;
    }

  private:
    const StagedBase& base_;
};

} // namespace rztest
