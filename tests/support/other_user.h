// Programs run by other users of the machine: a tree as a build leaves it (the program with its
// data folders beside it, owned by root or by the user), the users' homes, and a start of the
// program as one of them in a child process that takes the user's ids (setresgid, setresuid)
// before it runs the program. Only root can take another user's ids: the tests skip elsewhere.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "../framework/temp_dir.h"
#include "built_paths.h"

namespace rztest {

struct MachineUser {
    uid_t uid;
    gid_t gid;
};
// An ordinary user, and a second one with no account (no home in the user database).
constexpr MachineUser k_user{1000, 1000};
constexpr MachineUser k_second_user{1001, 1001};

inline bool can_take_other_users() {
    return ::geteuid() == 0;
}

// The mode bits of a path (links not followed); -1 when nothing is there.
inline int mode_of(const std::filesystem::path& p) {
    struct stat st;
    return ::lstat(p.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}
inline long owner_of(const std::filesystem::path& p) {
    struct stat st;
    return ::lstat(p.c_str(), &st) == 0 ? static_cast<long>(st.st_uid) : -1;
}

inline void give(const std::filesystem::path& p, const MachineUser& u) {
    if (::lchown(p.c_str(), u.uid, u.gid) != 0) std::abort();
}
// The path and everything under it (links as they are) become the user's.
inline void give_tree(const std::filesystem::path& p, const MachineUser& u) {
    give(p, u);
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(p))) return;
    for (auto& e : std::filesystem::recursive_directory_iterator(p))
        give(e.path(), u);
}

inline std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every line of the debug logs of a temp folder.
inline std::string logs_of(const std::filesystem::path& temp) {
    std::string out;
    std::error_code ec;
    for (auto& e : std::filesystem::directory_iterator(temp / "debuglog", ec))
        out += slurp(e.path());
    return out;
}

// A folder for one test that every user may pass through (the test's own temporary folder is
// 0700), with a tree of the program in it.
struct UserTree {
    TempDir dir;
    std::filesystem::path tree;

    // program: the built program (copied, so that its own folder is the tree); folders: the
    // data folders the build puts beside it.
    UserTree(const char* program, std::initializer_list<const char*> folders) {
        namespace fs = std::filesystem;
        ::chmod(dir.path.c_str(), 0755);
        tree = dir.path / "tree";
        fs::create_directory(tree);
        const fs::path resources = fs::path(RZ_SOURCE_DIR) / "resources";
        for (const char* folder : folders)
            fs::copy(resources / folder, tree / folder, fs::copy_options::recursive);
        fs::copy_file(program, this->program());
        fs::permissions(this->program(), fs::perms::owner_all | fs::perms::group_read |
                                             fs::perms::group_exec | fs::perms::others_read |
                                             fs::perms::others_exec);
        // Readable by all, as a build's tree is.
        for (auto& e : fs::recursive_directory_iterator(tree))
            if (e.is_directory()) ::chmod(e.path().c_str(), 0755);
    }

    std::filesystem::path program() const { return tree / "program"; }
    std::filesystem::path operator/(const std::string& name) const { return dir.path / name; }

    // A folder of the user's (a home, a driver's folder), made 0700 unless another mode is given.
    std::filesystem::path user_folder(const std::string& name, const MachineUser& u, int mode = 0700) const {
        const std::filesystem::path p = dir.path / name;
        std::filesystem::create_directories(p);
        ::chmod(p.c_str(), static_cast<mode_t>(mode));
        give(p, u);
        return p;
    }
};

// A program started as a user: a child that takes the user's ids and runs the program with
// exactly the environment given, in the folder cwd.
class UserStart {
  public:
    UserStart() = default;
    ~UserStart() {
        if (pid_ > 0 && !ended_) {
            ::kill(pid_, SIGKILL);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }
    UserStart(const UserStart&) = delete;
    UserStart& operator=(const UserStart&) = delete;

    bool start(const MachineUser& u, const std::filesystem::path& program,
               const std::vector<std::string>& args, const std::vector<std::string>& env,
               const std::filesystem::path& cwd) {
        // Everything the child needs is made before the fork: after it, only calls that are safe
        // in the child of a process with threads.
        std::vector<std::string> all{program.string()};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv, envp;
        for (auto& a : all)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        for (auto& e : env)
            envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        const std::string folder = cwd.string(), exe = program.string();
        pid_ = ::fork();
        if (pid_ < 0) return false;
        if (pid_ == 0) {
            if (::setgroups(0, nullptr) != 0 || ::setresgid(u.gid, u.gid, u.gid) != 0 ||
                ::setresuid(u.uid, u.uid, u.uid) != 0 || ::chdir(folder.c_str()) != 0)
                ::_exit(120);
            // The child's output stays out of the test's report.
            const int null = ::open("/dev/null", O_WRONLY);
            if (null >= 0) {
                ::dup2(null, 1);
                ::dup2(null, 2);
            }
            ::execve(exe.c_str(), argv.data(), envp.data());
            ::_exit(121);
        }
        return true;
    }

    // Waits (up to ms) for the program to end; its exit code, or -1 when it did not end by exit.
    int wait(int ms = 60000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!ended_) {
            int status = 0;
            const pid_t r = ::waitpid(pid_, &status, WNOHANG);
            if (r == pid_) {
                ended_ = true;
                code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                break;
            }
            if (std::chrono::steady_clock::now() > end) return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return code_;
    }

  private:
    pid_t pid_ = -1;
    bool ended_ = false;
    int code_ = -1;
};

// The sanitizers' options of the test's own run, for a program started as another user with an
// environment of its own (a sanitized build halts on what its suppressions pass over without
// them). A suppressions file named there is copied into a folder of the test process's that every
// user may read, apart from the tree whose contents the tests look at.
inline void pass_sanitizer_options(std::vector<std::string>& env) {
    namespace fs = std::filesystem;
    static TempDir readable;
    static const bool opened = ::chmod(readable.path.c_str(), 0755) == 0;
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS"}) {
        const char* value = std::getenv(name);
        if (!value) continue;
        std::string options = value;
        const std::string key = "suppressions=";
        const size_t at = options.find(key);
        if (at != std::string::npos) {
            const size_t from = at + key.size();
            const size_t end = options.find(':', from);
            const std::string file = options.substr(from, end == std::string::npos ? end : end - from);
            const fs::path copy = readable / (std::string(name) + ".supp");
            std::error_code ec;
            fs::copy_file(file, copy, fs::copy_options::overwrite_existing, ec);
            if (opened && !ec && ::chmod(copy.c_str(), 0644) == 0)
                options.replace(from, file.size(), copy.string());
        }
        env.push_back(std::string(name) + "=" + options);
    }
}

// A start of the driven program (tests/driver) as the user that answers every box and quits
// once its loop runs: the boxes it showed, and its exit code.
struct DrivenStart {
    std::vector<std::string> boxes;
    int code = -1;
};
inline DrivenStart run_driven_as(const MachineUser& u, const UserTree& t,
                                 const std::vector<std::string>& args, std::vector<std::string> env,
                                 const std::filesystem::path& cwd,
                                 const std::string& driver_name = "driver") {
    namespace fs = std::filesystem;
    const fs::path driver = t.user_folder(driver_name, u);
    fs::remove(driver / "boxes");
    // Each box is answered as it opens; the quit is taken once the loop runs.
    std::ofstream(driver / "answer") << "";
    std::ofstream(driver / "quit") << "";
    give(driver / "answer", u);
    give(driver / "quit", u);
    env.push_back("RZ_DRIVER_DIR=" + driver.string());
    env.push_back("QT_QPA_PLATFORM=offscreen");
    env.push_back("RZ_AUDIO=null");
    pass_sanitizer_options(env);
    UserStart s;
    DrivenStart out;
    if (!s.start(u, t.program(), args, env, cwd)) return out;
    out.code = s.wait();
    std::ifstream in(driver / "boxes");
    for (std::string l; std::getline(in, l);)
        if (l != "closed") out.boxes.push_back(l);
    return out;
}

// A row of a program's start as a user: the state folder it is given, under the test's folder
// (empty: none named, the user's default), and whether that folder is root's, made read-only
// for everyone (a folder the user may not write in).
struct StateRow {
    const char* name;
    const char* state;
    bool closed;
};

// The start of the driven program in the tree as the user, on the document, with the row's
// state folder; temp_name: the program's folder in it ("temp_rzv"). Checks what every program
// owes the user: a closed folder named once with its reason and nothing made in it; else no
// box, the folder the user's alone (0700, files 0600) and nothing beside the program. The
// folder the start used, or an empty path when it used none.
inline std::filesystem::path start_with_state_as_user(const UserTree& t, const StateRow& row,
                                                      const char* temp_name,
                                                      const std::filesystem::path& document) {
    namespace fs = std::filesystem;
    const fs::path home = t.user_folder("home", k_user);
    std::vector<std::string> env{"HOME=" + home.string()};
    fs::path temp = home / ".local/state/rezona" / temp_name;
    if (row.state[0]) {
        if (row.closed) {
            fs::create_directories(t / row.state);
            ::chmod((t / row.state).c_str(), 0555);
        } else {
            t.user_folder(row.state, k_user);
        }
        env.push_back("XDG_STATE_HOME=" + (t / row.state).string());
        temp = t / row.state / "rezona" / temp_name;
    }
    const DrivenStart started = run_driven_as(k_user, t, {document.string()}, env, home);
    EXPECT_EQ(started.code, 0);
    EXPECT_FALSE(fs::exists(t.tree / temp_name));
    if (row.closed) {
        EXPECT_EQ(started.boxes.size(), 1u);
        if (!started.boxes.empty()) {
            EXPECT_EQ(started.boxes[0], "shown error: Can't use the folder " + temp.string() +
                                            ". | Permission denied | Settings will not be kept.");
        }
        EXPECT_FALSE(fs::exists(t / row.state / "rezona"));
        return {};
    }
    EXPECT_TRUE(started.boxes.empty()) << started.boxes.front();
    EXPECT_TRUE(fs::is_directory(temp));
    EXPECT_EQ(mode_of(temp), 0700);
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(temp, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        EXPECT_EQ(mode_of(it->path()), it->is_directory() ? 0700 : 0600) << it->path();
    return temp;
}

inline const StateRow k_state_rows[] = {
    {"a_fresh_user", "", false},
    {"a_state_folder_named", "state", false},
    {"a_state_folder_nobody_may_write", "closed", true},
};

} // namespace rztest
