// The programs' settings folders: where each user's lie, how they are made private, how the
// folder a program kept beside itself is taken over, and why one cannot be used.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/base/debug_log.h"
#include "framework/base/desc.h"
#include "framework/base/file2.h"
#include "framework/base/path.h"
#include "framework/base/settings_folder.h"
#include "framework/platform/os/user_folders.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The variables a row sets (a null value unsets), put back afterwards.
class Env {
  public:
    explicit Env(const std::vector<std::pair<const char*, const char*>>& vars) {
        for (const auto& [name, value] : vars) {
            const char* old = std::getenv(name);
            saved_.push_back({name, old ? old : "", old != nullptr});
            if (value)
                setenv(name, value, 1);
            else
                unsetenv(name);
        }
    }
    ~Env() {
        for (const Saved& s : saved_) {
            if (s.had)
                setenv(s.name.c_str(), s.value.c_str(), 1);
            else
                unsetenv(s.name.c_str());
        }
    }

  private:
    struct Saved {
        std::string name, value;
        bool had;
    };
    std::vector<Saved> saved_;
};

std::string utf8(const std::u16string& s) {
    char* os = nullptr;
    if (!qoPath_to_os(s.c_str(), &os)) return "<none>";
    std::string out = os;
    std::free(os);
    return out;
}

std::string path_of(const char16_t* name, int* reason = nullptr) {
    char16_t out[qoPath_buffer];
    int why = 0;
    const bool ok = qoSettingsFolder_path(name, out, &why);
    if (reason) *reason = why;
    return ok ? utf8(out) : "<none:" + std::to_string(why) + ">";
}

std::string account_home() {
    const passwd* pw = ::getpwuid(::getuid());
    return pw && pw->pw_dir ? pw->pw_dir : "";
}

int mode_of(const fs::path& p) {
    struct stat st;
    return ::lstat(p.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void put(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

// Runs fn in a child process (as the user when uid >= 0) and answers its exit code; fn's answer
// is the code. Children keep ids, umasks and environments to themselves.
int in_child(const std::function<int()>& fn, int uid = -1) {
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        if (uid >= 0 && (::setgroups(0, nullptr) != 0 || ::setresgid(uid, uid, uid) != 0 ||
                         ::setresuid(uid, uid, uid) != 0))
            ::_exit(120);
        ::_exit(fn());
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

struct PathRow {
    const char* name;
    // The variables; "@" in a value stands for the test's folder.
    std::vector<std::pair<const char*, const char*>> vars;
    // The expected path, "@" the test's folder and "~" the account's home; empty: none, with
    // the reason.
    const char* want;
    int reason;
};

const PathRow k_path_rows[] = {
    {"base_dir_holds_it",
     {{"RZ_BASE_DIR", "@/portable"}, {"XDG_STATE_HOME", "@/state"}},
     "@/portable/temp_rzk",
     0},
    {"state_home_absolute",
     {{"RZ_BASE_DIR", nullptr}, {"XDG_STATE_HOME", "@/state"}, {"HOME", "@/home"}},
     "@/state/rezona/temp_rzk",
     0},
    {"state_home_relative_is_ignored",
     {{"RZ_BASE_DIR", nullptr}, {"XDG_STATE_HOME", "state"}, {"HOME", "@/home"}},
     "@/home/.local/state/rezona/temp_rzk",
     0},
    {"state_home_empty_is_unset",
     {{"RZ_BASE_DIR", ""}, {"XDG_STATE_HOME", ""}, {"HOME", "@/home"}},
     "@/home/.local/state/rezona/temp_rzk",
     0},
    {"home_with_a_trailing_slash",
     {{"RZ_BASE_DIR", nullptr}, {"XDG_STATE_HOME", nullptr}, {"HOME", "@/home//"}},
     "@/home/.local/state/rezona/temp_rzk",
     0},
    {"state_home_with_trailing_slashes",
     {{"RZ_BASE_DIR", nullptr}, {"XDG_STATE_HOME", "@/state//"}, {"HOME", "@/home"}},
     "@/state/rezona/temp_rzk",
     0},
    {"state_home_at_the_root",
     {{"RZ_BASE_DIR", nullptr}, {"XDG_STATE_HOME", "/"}, {"HOME", "@/home"}},
     "/rezona/temp_rzk",
     0},
    {"home_at_the_root",
     {{"RZ_BASE_DIR", nullptr}, {"XDG_STATE_HOME", nullptr}, {"HOME", "/"}},
     "/.local/state/rezona/temp_rzk",
     0},
    {"home_unset_takes_the_accounts",
     {{"RZ_BASE_DIR", nullptr}, {"XDG_STATE_HOME", nullptr}, {"HOME", nullptr}},
     "~/.local/state/rezona/temp_rzk",
     0},
    {"home_relative_takes_the_accounts",
     {{"RZ_BASE_DIR", nullptr}, {"XDG_STATE_HOME", nullptr}, {"HOME", "home"}},
     "~/.local/state/rezona/temp_rzk",
     0},
    {"stray_bytes_stay_as_they_are",
     {{"RZ_BASE_DIR", nullptr}, {"XDG_STATE_HOME", "@/st\xff\xfe"}, {"HOME", "@/home"}},
     "@/st\xff\xfe/rezona/temp_rzk",
     0},
    {"too_long_is_refused_not_cut",
     {{"RZ_BASE_DIR", nullptr},
      {"XDG_STATE_HOME",
       "@/aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
       "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
       "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"}},
     "",
     ENAMETOOLONG},
};

std::string expand(const std::string& text, const std::string& dir) {
    std::string out;
    for (char c : text) {
        if (c == '@')
            out += dir;
        else if (c == '~')
            out += account_home();
        else
            out += c;
    }
    return out;
}

class SettingsFolderPath : public ::testing::TestWithParam<PathRow> {};

TEST_P(SettingsFolderPath, LiesWhereTheEnvironmentSays) {
    rztest::TempDir dir;
    std::vector<std::string> values;
    for (const auto& [name, value] : GetParam().vars)
        values.push_back(value ? expand(value, dir.str()) : "");
    std::vector<std::pair<const char*, const char*>> vars;
    for (size_t i = 0; i < values.size(); ++i)
        vars.push_back({GetParam().vars[i].first, GetParam().vars[i].second ? values[i].c_str() : nullptr});
    Env env(vars);
    int reason = -9;
    const std::string got = path_of(u"temp_rzk", &reason);
    if (GetParam().want[0]) {
        EXPECT_EQ(got, expand(GetParam().want, dir.str()));
        EXPECT_EQ(reason, 0);
    } else {
        EXPECT_EQ(reason, GetParam().reason) << got;
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, SettingsFolderPath, ::testing::ValuesIn(k_path_rows),
                         [](const auto& info) { return std::string(info.param.name); });

// Without $HOME the account's home is the user's, not the one of whoever runs the tests.
TEST(SettingsFolderUser, WithoutHomeAnotherUsersFolderIsThatUsersAccountHome) {
    if (::geteuid() != 0) GTEST_SKIP() << "taking another user's ids needs root";
    const passwd* pw = ::getpwuid(1000);
    if (!pw || !pw->pw_dir || pw->pw_dir[0] != '/') GTEST_SKIP() << "no account of uid 1000";
    const std::string want = std::string(pw->pw_dir) + "/.local/state/rezona/temp_rzv";
    Env env({{"RZ_BASE_DIR", nullptr}, {"XDG_STATE_HOME", nullptr}, {"HOME", nullptr}});
    EXPECT_EQ(in_child([&] { return path_of(u"temp_rzv") == want ? 0 : 1; }, 1000), 0) << want;
    // An id without an account has no home: no folder, and the reason says so.
    EXPECT_EQ(in_child(
                  [] {
                      int reason = 0;
                      return path_of(u"temp_rzv", &reason).rfind("<none", 0) == 0 && reason == rzp_k_no_home
                                 ? 0
                                 : 1;
                  },
                  54321),
              0);
}

// Made 0700 from the first missing folder down, whatever the umask, and files written there
// 0600 (settings through a save, the log by appending).
TEST(SettingsFolderOpen, FoldersAre0700AndFiles0600WhateverTheUmask) {
    rztest::TempDir dir;
    const fs::path state = dir / "a" / "b";
    Env env({{"RZ_BASE_DIR", nullptr}, {"XDG_STATE_HOME", state.c_str()}});
    const int code = in_child([&] {
        ::umask(0);
        qoFile2 f;
        if (f.init_settings(u"temp_rzk") != 0 || !f.is_private()) return 1;
        qoDesc* d = nullptr;
        if (!f.open_w(&d, u"rect", u"main", u"rect") || !d->write("x", 1, 1) || !d->close_and_delete())
            return 2;
        if (!f.open_w(&d, nullptr, u"his-rzk", nullptr) || !d->write("y", 1, 1) || !d->close_and_delete())
            return 3;
        if (!qoDebugLog_init(u"temp_rzk", u"debuglog")) return 4;
        qoDebugLog_printf("a line");
        qoDebugLog_release();
        return 0;
    });
    ASSERT_EQ(code, 0);
    const fs::path temp = state / "rezona" / "temp_rzk";
    for (const fs::path& p : {dir / "a", state, state / "rezona", temp, temp / "rect", temp / "debuglog"})
        EXPECT_EQ(mode_of(p), 0700) << p;
    EXPECT_EQ(mode_of(temp / "rect" / "main.rect"), 0600);
    EXPECT_EQ(mode_of(temp / "his-rzk"), 0600);
    int logs = 0;
    for (auto& e : fs::directory_iterator(temp / "debuglog")) {
        EXPECT_EQ(mode_of(e.path()), 0600) << e.path();
        ++logs;
    }
    EXPECT_EQ(logs, 1);
    // A folder that was there keeps its place but is closed to others; one above it is not ours
    // to change.
    ::chmod(temp.c_str(), 0755);
    ::chmod(dir.path.c_str(), 0755);
    qoFile2 again;
    EXPECT_EQ(again.init_settings(u"temp_rzk"), 0);
    EXPECT_EQ(mode_of(temp), 0700);
    EXPECT_EQ(mode_of(dir.path), 0755);
}

// A state folder whose name is not UTF-8 is made under those very bytes; one whose settings
// folder would pass the longest path is refused before anything is made.
TEST(SettingsFolderOpen, StrayBytesAreKeptAndATooLongPathMakesNothing) {
    rztest::TempDir dir;
    const std::string stray = dir.str() + "/st\xff\xfe";
    {
        Env env({{"RZ_BASE_DIR", nullptr}, {"XDG_STATE_HOME", stray.c_str()}});
        qoFile2 f;
        ASSERT_EQ(f.init_settings(u"temp_rzn"), 0);
        qoDesc* d = nullptr;
        ASSERT_TRUE(f.open_w(&d, nullptr, u"loop", u"bin"));
        ASSERT_TRUE(d->close_and_delete());
        EXPECT_EQ(mode_of(stray + "/rezona/temp_rzn/loop.bin"), 0600);
    }
    // The settings folder's path takes "/rezona/temp_rzn" (16 units) after the state folder.
    for (const size_t extra : {size_t{0}, size_t{1}}) {
        const std::string state = dir.str() + "/" + std::string(259 - 16 - dir.str().size() - 1 + extra, 's');
        Env env({{"RZ_BASE_DIR", nullptr}, {"XDG_STATE_HOME", state.c_str()}});
        qoFile2 f;
        const int reason = f.init_settings(u"temp_rzn");
        if (extra == 0) {
            EXPECT_EQ(reason, 0);
            EXPECT_TRUE(fs::is_directory(state + "/rezona/temp_rzn"));
            fs::remove_all(state);
        } else {
            EXPECT_EQ(reason, ENAMETOOLONG);
            EXPECT_FALSE(fs::exists(state)) << "nothing is made for a path that is refused";
        }
    }
}

// RZ_BASE_DIR may name its folder relative to the current one, as the portable copies and the
// tools are started: the settings folder lies there too.
TEST(SettingsFolderOpen, ARelativeBaseFolderHoldsItUnderTheCurrentFolder) {
    rztest::TempDir dir;
    fs::create_directory(dir / "portable");
    Env env({{"RZ_BASE_DIR", "portable"}, {"XDG_STATE_HOME", nullptr}});
    const int code = in_child([&] {
        if (::chdir(dir.path.c_str()) != 0) return 10;
        qoFile2 f;
        const int reason = f.init_settings(u"temp_rzk");
        if (reason != 0) return reason == EINVAL ? 1 : 2;
        qoDesc* d = nullptr;
        return f.open_w(&d, nullptr, u"his-rzk", nullptr) && d->close_and_delete() ? 0 : 3;
    });
    EXPECT_EQ(code, 0) << "1: refused as invalid";
    EXPECT_EQ(mode_of(dir / "portable" / "temp_rzk"), 0700);
    EXPECT_EQ(mode_of(dir / "portable" / "temp_rzk" / "his-rzk"), 0600);
}

// What lies in the old folder, and what of it is taken over.
struct OldFolder {
    fs::path root;
    explicit OldFolder(const fs::path& r) : root(r) {
        fs::create_directories(root / "rect" / "deeper");
        put(root / "his-rzk", "history");
        put(root / "rect" / "main.rect", "rect");
        put(root / "rect" / "deeper" / "far", "far");
        put(root / "big", std::string(300000, 'b'));
        ::chmod((root / "his-rzk").c_str(), 0644);
    }
    void check_taken(const fs::path& temp) const {
        EXPECT_EQ(slurp(temp / "his-rzk"), "history");
        EXPECT_EQ(slurp(temp / "rect" / "main.rect"), "rect");
        EXPECT_EQ(slurp(temp / "rect" / "deeper" / "far"), "far");
        EXPECT_EQ(slurp(temp / "big"), std::string(300000, 'b'));
        EXPECT_EQ(mode_of(temp / "his-rzk"), 0600);
        EXPECT_EQ(mode_of(temp / "rect" / "deeper"), 0700);
    }
};

int open_folder(const fs::path& folder, const fs::path& old) {
    return rzp_settings_folder_open(folder.c_str(), old.empty() ? nullptr : old.c_str());
}

TEST(SettingsFolderTakeover, OwnFilesAreCopiedOnceAndTheOldFolderStaysAsItWas) {
    rztest::TempDir dir;
    const OldFolder old(dir / "old");
    std::ofstream(dir / "outside") << "not the old folder's";
    fs::create_symlink(dir / "outside", old.root / "link_to_a_file");
    fs::create_directory_symlink(dir.path, old.root / "link_to_a_folder");
    ASSERT_EQ(::mkfifo((old.root / "fifo").c_str(), 0600), 0);
    const bool root = ::geteuid() == 0;
    if (root) {
        put(old.root / "theirs", "another user's");
        ASSERT_EQ(::chown((old.root / "theirs").c_str(), 65534, 65534), 0);
        fs::create_directory(old.root / "their_folder");
        put(old.root / "their_folder" / "inside", "x");
        ASSERT_EQ(::chown((old.root / "their_folder").c_str(), 65534, 65534), 0);
    }
    const fs::path temp = dir / "state" / "rezona" / "temp_rzk";
    ASSERT_EQ(open_folder(temp, old.root), 0);
    old.check_taken(temp);
    for (const char* left : {"link_to_a_file", "link_to_a_folder", "fifo", "theirs", "their_folder"})
        EXPECT_FALSE(fs::exists(fs::symlink_status(temp / left))) << left;
    EXPECT_EQ(slurp(old.root / "his-rzk"), "history");
    EXPECT_EQ(mode_of(old.root / "his-rzk"), 0644);
    EXPECT_TRUE(fs::is_symlink(old.root / "link_to_a_file"));
    EXPECT_FALSE(fs::exists(dir / "state" / "rezona" / ".temp_rzk.new"));

    // Once: the folder is the user's from now on.
    put(old.root / "his-rzk", "later");
    put(temp / "his-rzk", "the user's since");
    ASSERT_EQ(open_folder(temp, old.root), 0);
    EXPECT_EQ(slurp(temp / "his-rzk"), "the user's since");
}

struct RefusedOldRow {
    const char* name;
    // Makes the old folder's place; false when this machine cannot (another user's needs root).
    bool (*make)(const fs::path& dir, const fs::path& old);
};

const RefusedOldRow k_refused_old_rows[] = {
    {"a_link_to_a_folder_of_the_users",
     [](const fs::path& dir, const fs::path& old) {
         OldFolder real(dir / "real");
         fs::create_directory_symlink(real.root, old);
         return true;
     }},
    {"another_users_folder",
     [](const fs::path&, const fs::path& old) {
         if (::geteuid() != 0) return false;
         OldFolder theirs(old);
         for (auto& e : fs::recursive_directory_iterator(old))
             if (::lchown(e.path().c_str(), 65534, 65534) != 0) return false;
         return ::chown(old.c_str(), 65534, 65534) == 0;
     }},
    {"a_file",
     [](const fs::path&, const fs::path& old) {
         put(old, "a file");
         return true;
     }},
    {"nothing", [](const fs::path&, const fs::path&) { return true; }},
};

class SettingsFolderRefusedOld : public ::testing::TestWithParam<RefusedOldRow> {};

TEST_P(SettingsFolderRefusedOld, NothingIsTakenAndTheFolderIsMadeEmpty) {
    rztest::TempDir dir;
    const fs::path old = dir / "old";
    if (!GetParam().make(dir.path, old)) GTEST_SKIP() << "another user's folder needs root";
    const fs::path temp = dir / "state" / "temp_rzk";
    ASSERT_EQ(open_folder(temp, old), 0);
    EXPECT_TRUE(fs::is_empty(temp));
    EXPECT_EQ(mode_of(temp), 0700);
}

INSTANTIATE_TEST_SUITE_P(Rows, SettingsFolderRefusedOld, ::testing::ValuesIn(k_refused_old_rows),
                         [](const auto& info) { return std::string(info.param.name); });

// A takeover cut off half-way left its copy under its own name: it never shows as the folder,
// and the next start makes the copy again from the start.
TEST(SettingsFolderTakeover, ACopyCutOffHalfWayIsMadeAgain) {
    rztest::TempDir dir;
    const OldFolder old(dir / "old");
    const fs::path parent = dir / "state";
    fs::create_directories(parent / ".temp_rzk.new" / "rect");
    put(parent / ".temp_rzk.new" / "his-rzk", "half");
    put(parent / ".temp_rzk.new" / "stale", "from the cut-off copy");
    const fs::path temp = parent / "temp_rzk";
    ASSERT_EQ(open_folder(temp, old.root), 0);
    old.check_taken(temp);
    EXPECT_FALSE(fs::exists(temp / "stale"));
    EXPECT_FALSE(fs::exists(parent / ".temp_rzk.new"));
}

// Starts at once: each finds the folder whole, taken over once.
TEST(SettingsFolderTakeover, StartsAtOnceEachFindTheWholeFolder) {
    rztest::TempDir dir;
    const OldFolder old(dir / "old");
    for (int i = 0; i < 200; ++i)
        put(old.root / ("f" + std::to_string(i)), std::string(1000 + i, 'a' + i % 26));
    const fs::path temp = dir / "state" / "temp_rzk";
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    std::vector<pid_t> children;
    for (int c = 0; c < 4; ++c) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(go[1]);
            char b;
            // All wait for the same moment.
            if (::read(go[0], &b, 1) != 0) ::_exit(10);
            if (open_folder(temp, old.root) != 0) ::_exit(11);
            // Whole as soon as it is seen.
            for (int i = 0; i < 200; ++i)
                if (slurp(temp / ("f" + std::to_string(i))) != std::string(1000 + i, 'a' + i % 26))
                    ::_exit(12);
            ::_exit(0);
        }
        children.push_back(pid);
    }
    ::close(go[0]);
    ::close(go[1]);
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    old.check_taken(temp);
    EXPECT_FALSE(fs::exists(dir / "state" / ".temp_rzk.new"));
}

// Folders a user cannot keep settings in, each with the reason the box gives.
struct UnusableRow {
    const char* name;
    // Makes the place for the folder under dir; the folder's path.
    fs::path (*make)(const fs::path& dir);
    int reason;
    bool as_user; // the system's refusals only reach a user who is not root
};

const UnusableRow k_unusable_rows[] = {
    {"under_a_folder_nobody_may_write",
     [](const fs::path& dir) {
         fs::create_directory(dir / "closed");
         ::chmod((dir / "closed").c_str(), 0555);
         return dir / "closed" / "state" / "temp_rzk";
     },
     EACCES, true},
    {"the_users_own_made_read_only",
     [](const fs::path& dir) {
         fs::create_directories(dir / "mine" / "temp_rzk");
         ::chmod((dir / "mine" / "temp_rzk").c_str(), 0500);
         if (::chown((dir / "mine").c_str(), 1000, 1000) != 0 ||
             ::chown((dir / "mine" / "temp_rzk").c_str(), 1000, 1000))
             std::abort();
         return dir / "mine" / "temp_rzk";
     },
     EACCES, true},
    {"a_file_above_it",
     [](const fs::path& dir) {
         put(dir / "file", "x");
         return dir / "file" / "temp_rzk";
     },
     ENOTDIR, false},
    {"a_file_in_its_place",
     [](const fs::path& dir) {
         put(dir / "temp_rzk", "x");
         return dir / "temp_rzk";
     },
     ENOTDIR, false},
    {"a_link_to_nothing",
     [](const fs::path& dir) {
         fs::create_symlink(dir / "gone", dir / "temp_rzk");
         return dir / "temp_rzk";
     },
     ENOENT, false},
    {"another_users_folder",
     [](const fs::path& dir) {
         fs::create_directory(dir / "temp_rzk");
         ::chmod((dir / "temp_rzk").c_str(), 0777);
         if (::chown((dir / "temp_rzk").c_str(), 65534, 65534) != 0) std::abort();
         return dir / "temp_rzk";
     },
     rzp_k_other_owner, true},
};

class SettingsFolderUnusable : public ::testing::TestWithParam<UnusableRow> {};

TEST_P(SettingsFolderUnusable, AnswersTheReasonAndChangesNothing) {
    const UnusableRow& row = GetParam();
    if (row.as_user && ::geteuid() != 0) GTEST_SKIP() << "taking another user's ids needs root";
    rztest::TempDir dir;
    ::chmod(dir.path.c_str(), 0777);
    const fs::path folder = row.make(dir.path);
    const int mode = mode_of(folder);
    const int code =
        in_child([&] { return open_folder(folder, {}) == row.reason ? 0 : 1; }, row.as_user ? 1000 : -1);
    EXPECT_EQ(code, 0) << row.reason;
    EXPECT_EQ(mode_of(folder), mode);
}

INSTANTIATE_TEST_SUITE_P(Rows, SettingsFolderUnusable, ::testing::ValuesIn(k_unusable_rows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsFolderReason, OurReasonsAreNamedAndTheSystemsAreLeftToIt) {
    EXPECT_STREQ(rzp_settings_reason_text(rzp_k_other_owner), "It belongs to another user");
    EXPECT_STREQ(rzp_settings_reason_text(rzp_k_no_home), "No home folder is known for this user");
    for (int system : {EACCES, ENOTDIR, 999999})
        EXPECT_EQ(rzp_settings_reason_text(system), nullptr) << system;
}

} // namespace
