// The composer run by the users of a machine from a tree they did not build: each user's
// settings, history and log are the user's own, private, and never another's.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "composer_run.h"
#include "other_user.h"
#include "unusable_temp.h"

namespace {

namespace fs = std::filesystem;
using rztest::k_second_user;
using rztest::k_user;
using rztest::MachineUser;
using rztest::UserTree;

constexpr const char* k_history_head = "path-his170121a\r\n";

struct Paths {
    fs::path home, state, cwd;
};

// Where the settings of a start go, and what the start is given.
struct PlaceRow {
    const char* name;
    // The environment beside the program's own (the home given as HOME unless home_unset).
    std::vector<std::string> (*env)(const Paths& p);
    // The temp folder the start makes.
    fs::path (*temp)(const Paths& p);
    // The folders made for it, from the first that was missing down (each 0700).
    std::vector<fs::path> (*made)(const Paths& p);
};

const PlaceRow k_place_rows[] = {
    {"no_state_folder_named",
     [](const Paths& p) { return std::vector<std::string>{"HOME=" + p.home.string()}; },
     [](const Paths& p) { return p.home / ".local/state/rezona/temp_rzk"; },
     [](const Paths& p) {
         return std::vector<fs::path>{p.home / ".local", p.home / ".local/state",
                                      p.home / ".local/state/rezona",
                                      p.home / ".local/state/rezona/temp_rzk"};
     }},
    {"state_folder_named",
     [](const Paths& p) {
         return std::vector<std::string>{"HOME=" + p.home.string(), "XDG_STATE_HOME=" + p.state.string()};
     },
     [](const Paths& p) { return p.state / "rezona/temp_rzk"; },
     [](const Paths& p) {
         return std::vector<fs::path>{p.state, p.state / "rezona", p.state / "rezona/temp_rzk"};
     }},
    {"relative_state_folder_ignored",
     [](const Paths& p) {
         return std::vector<std::string>{"HOME=" + p.home.string(), "XDG_STATE_HOME=rel/state"};
     },
     [](const Paths& p) { return p.home / ".local/state/rezona/temp_rzk"; },
     [](const Paths& p) {
         return std::vector<fs::path>{p.home / ".local", p.home / ".local/state",
                                      p.home / ".local/state/rezona",
                                      p.home / ".local/state/rezona/temp_rzk"};
     }},
    {"no_home_but_a_state_folder",
     [](const Paths& p) { return std::vector<std::string>{"XDG_STATE_HOME=" + p.state.string()}; },
     [](const Paths& p) { return p.state / "rezona/temp_rzk"; },
     [](const Paths& p) {
         return std::vector<fs::path>{p.state, p.state / "rezona", p.state / "rezona/temp_rzk"};
     }},
};

class ComposerUserPlaces : public ::testing::TestWithParam<PlaceRow> {};

// A user's first start from a tree root built (no temp folder beside the program): the composer
// starts, opens its song, and keeps the user's history in a folder of the user's alone.
TEST_P(ComposerUserPlaces, AFreshUsersFirstStartKeepsTheSongInAPrivateFolder) {
    if (!rztest::can_take_other_users()) GTEST_SKIP() << "taking another user's ids needs root";
    UserTree t(RZ_KALIDOR_DRIVEN, {"data_common", "data_rzk"});
    Paths p;
    p.home = t.user_folder("home", k_user);
    p.state = p.home / "state";
    p.cwd = p.home;
    const fs::path song = t / "song.rzkop";
    fs::copy_file(rztest::shipped_demo_song(), song);
    const auto started = rztest::run_driven_as(k_user, t, {song.string()}, GetParam().env(p), p.cwd);
    EXPECT_EQ(started.code, 0);
    EXPECT_TRUE(started.boxes.empty()) << started.boxes.front();
    const fs::path temp = GetParam().temp(p);
    EXPECT_EQ(rztest::slurp(temp / "his-rzk"), std::string(k_history_head) + song.string() + "\r\n");
    for (const fs::path& folder : GetParam().made(p)) {
        EXPECT_EQ(rztest::mode_of(folder), 0700) << folder;
        EXPECT_EQ(rztest::owner_of(folder), static_cast<long>(k_user.uid)) << folder;
    }
    ASSERT_TRUE(fs::is_directory(temp));
    int files = 0;
    for (auto& e : fs::recursive_directory_iterator(temp)) {
        const int want = e.is_directory() ? 0700 : 0600;
        EXPECT_EQ(rztest::mode_of(e.path()), want) << e.path();
        files += e.is_regular_file() ? 1 : 0;
    }
    EXPECT_GT(files, 3) << "history, log, window place, settings";
    EXPECT_NE(rztest::logs_of(temp).find("*OK*"), std::string::npos);
    // Nothing beside the program, and nothing in the current folder for a relative state folder.
    EXPECT_FALSE(fs::exists(t.tree / "temp_rzk"));
    EXPECT_FALSE(fs::exists(p.home / "rel"));
}

INSTANTIATE_TEST_SUITE_P(Places, ComposerUserPlaces, ::testing::ValuesIn(k_place_rows),
                         [](const auto& info) { return std::string(info.param.name); });

// A state folder the user cannot use: the composer still starts, says once which folder and
// why, and keeps nothing anywhere.
struct UnusableRow {
    const char* name;
    MachineUser user;
    // Makes the place; the environment beside the program's own.
    std::vector<std::string> (*spoil)(UserTree& t, const fs::path& home);
    // The folder the box names.
    std::string (*folder)(const UserTree& t, const fs::path& home);
    const char* reason;
};

const UnusableRow k_unusable_rows[] = {
    {"under_a_folder_nobody_may_write", k_user,
     [](UserTree& t, const fs::path& home) {
         fs::create_directory(t / "closed");
         ::chmod((t / "closed").c_str(), 0555);
         return std::vector<std::string>{"HOME=" + home.string(),
                                         "XDG_STATE_HOME=" + (t / "closed/state").string()};
     },
     [](const UserTree& t, const fs::path&) { return (t / "closed/state/rezona/temp_rzk").string(); },
     "Permission denied"},
    {"a_file_where_the_state_folder_goes", k_user,
     [](UserTree&, const fs::path& home) {
         std::ofstream(home / "state") << "a file";
         rztest::give(home / "state", k_user);
         return std::vector<std::string>{"HOME=" + home.string(),
                                         "XDG_STATE_HOME=" + (home / "state").string()};
     },
     [](const UserTree&, const fs::path& home) { return (home / "state/rezona/temp_rzk").string(); },
     "Not a directory"},
    {"another_users_folder", k_user,
     [](UserTree& t, const fs::path& home) {
         const fs::path theirs = t / "theirs";
         fs::create_directories(theirs / "rezona/temp_rzk");
         std::ofstream(theirs / "rezona/temp_rzk/his-rzk") << k_history_head << "/their/secret.rzkop\r\n";
         for (const fs::path& p : {theirs, theirs / "rezona", theirs / "rezona/temp_rzk"})
             ::chmod(p.c_str(), 0777);
         rztest::give_tree(theirs, k_second_user);
         return std::vector<std::string>{"HOME=" + home.string(), "XDG_STATE_HOME=" + theirs.string()};
     },
     [](const UserTree& t, const fs::path&) { return (t / "theirs/rezona/temp_rzk").string(); },
     "It belongs to another user"},
    {"no_home_known", k_second_user, [](UserTree&, const fs::path&) { return std::vector<std::string>{}; },
     [](const UserTree&, const fs::path&) { return std::string("temp_rzk"); },
     "No home folder is known for this user"},
};

class ComposerUnusableState : public ::testing::TestWithParam<UnusableRow> {};

TEST_P(ComposerUnusableState, TheComposerStartsSaysWhichFolderAndWhyOnceAndKeepsNothing) {
    if (!rztest::can_take_other_users()) GTEST_SKIP() << "taking another user's ids needs root";
    const UnusableRow& row = GetParam();
    UserTree t(RZ_KALIDOR_DRIVEN, {"data_common", "data_rzk"});
    const fs::path home = t.user_folder("home", row.user);
    const fs::path song = t / "song.rzkop";
    fs::copy_file(rztest::shipped_demo_song(), song);
    const auto env = row.spoil(t, home);
    const auto before = rztest::tree_of(t.dir.path);
    const auto started = rztest::run_driven_as(row.user, t, {song.string()}, env, home);
    EXPECT_EQ(started.code, 0);
    ASSERT_EQ(started.boxes.size(), 1u);
    EXPECT_EQ(started.boxes[0], std::string("shown error: Can't use the folder ") + row.folder(t, home) +
                                    ". | " + row.reason + " | Settings will not be kept.");
    // Nothing kept: only the driver's own folder is new.
    auto after = rztest::tree_of(t.dir.path);
    after.erase(std::remove_if(after.begin(), after.end(),
                               [](const std::string& n) { return n.rfind("driver", 0) == 0; }),
                after.end());
    EXPECT_EQ(after, before);
}

INSTANTIATE_TEST_SUITE_P(Places, ComposerUnusableState, ::testing::ValuesIn(k_unusable_rows),
                         [](const auto& info) { return std::string(info.param.name); });

// A user who ran the composer from a tree of their own keeps what they had: the old temp folder
// beside the program is taken over once, its own files only, and stays as it was.
TEST(ComposerUserTakeover, TheUsersOwnOldFolderIsTakenOverOnceAndLeftAsItWas) {
    if (!rztest::can_take_other_users()) GTEST_SKIP() << "taking another user's ids needs root";
    UserTree t(RZ_KALIDOR_DRIVEN, {"data_common", "data_rzk"});
    const fs::path home = t.user_folder("home", k_user);
    const fs::path old = t.tree / "temp_rzk";
    const fs::path mine = t / "mine.rzkop";
    fs::copy_file(rztest::shipped_demo_song(), mine);
    fs::create_directories(old / "rect");
    std::ofstream(old / "his-rzk") << k_history_head << mine.string() << "\r\n";
    std::ofstream(old / "rect" / "main.rect") << "0123456789abcdef";
    std::ofstream(t / "secret") << "root's alone";
    ::chmod((t / "secret").c_str(), 0600);
    fs::create_symlink(t / "secret", old / "linked");
    std::ofstream(old / "planted") << "another user's file";
    rztest::give_tree(t.tree, k_user);
    rztest::give(old / "planted", k_second_user);
    ::chmod((old / "his-rzk").c_str(), 0644);
    const auto old_before = rztest::tree_of(old);
    const std::string old_history = rztest::slurp(old / "his-rzk");

    const std::vector<std::string> env{"HOME=" + home.string()};
    auto started = rztest::run_driven_as(k_user, t, {}, env, home);
    EXPECT_EQ(started.code, 0);
    EXPECT_TRUE(started.boxes.empty());
    const fs::path temp = home / ".local/state/rezona/temp_rzk";
    // The history came along, and the user's window place.
    EXPECT_EQ(rztest::slurp(temp / "his-rzk"), old_history);
    EXPECT_EQ(rztest::slurp(temp / "rect" / "main.rect"), "0123456789abcdef");
    EXPECT_EQ(rztest::mode_of(temp / "his-rzk"), 0600);
    EXPECT_EQ(rztest::mode_of(temp / "rect"), 0700);
    EXPECT_FALSE(fs::exists(fs::symlink_status(temp / "linked"))) << "a link is not followed";
    EXPECT_FALSE(fs::exists(temp / "planted")) << "another user's file stays";
    EXPECT_EQ(rztest::tree_of(old), old_before);
    EXPECT_EQ(rztest::slurp(old / "his-rzk"), old_history);

    // Once: what the old folder holds later is not taken again.
    std::ofstream(old / "his-rzk") << k_history_head << "/later/other.rzkop\r\n";
    started = rztest::run_driven_as(k_user, t, {}, env, home);
    EXPECT_EQ(started.code, 0);
    EXPECT_EQ(rztest::slurp(temp / "his-rzk").find("/later/other.rzkop"), std::string::npos);
}

// The old folder beside a tree root built is root's: nothing of it reaches the user.
TEST(ComposerUserTakeover, AnotherUsersOldFolderIsNotTakenOver) {
    if (!rztest::can_take_other_users()) GTEST_SKIP() << "taking another user's ids needs root";
    UserTree t(RZ_KALIDOR_DRIVEN, {"data_common", "data_rzk"});
    const fs::path home = t.user_folder("home", k_user);
    const fs::path old = t.tree / "temp_rzk";
    const fs::path roots = t / "roots.rzkop";
    fs::copy_file(rztest::shipped_demo_song(), roots);
    fs::create_directories(old);
    ::chmod(old.c_str(), 0755);
    std::ofstream(old / "his-rzk") << k_history_head << roots.string() << "\r\n";
    ::chmod((old / "his-rzk").c_str(), 0644);
    const auto started = rztest::run_driven_as(k_user, t, {}, {"HOME=" + home.string()}, home);
    EXPECT_EQ(started.code, 0);
    EXPECT_TRUE(started.boxes.empty());
    const fs::path temp = home / ".local/state/rezona/temp_rzk";
    EXPECT_EQ(rztest::slurp(temp / "his-rzk"), k_history_head);
    EXPECT_EQ(rztest::logs_of(temp).find(roots.string()), std::string::npos) << "root's song was opened";
}

// Two users of one tree: each history and log holds the user's own song alone, in folders the
// other cannot enter.
TEST(ComposerUsers, TwoUsersDoNotSeeEachOthersHistoryOrLog) {
    if (!rztest::can_take_other_users()) GTEST_SKIP() << "taking another user's ids needs root";
    UserTree t(RZ_KALIDOR_DRIVEN, {"data_common", "data_rzk"});
    struct Seat {
        MachineUser user;
        fs::path home, song;
    };
    Seat seats[] = {{k_user, t.user_folder("home1", k_user), t / "first.rzkop"},
                    {k_second_user, t.user_folder("home2", k_second_user), t / "second.rzkop"}};
    for (const Seat& s : seats) {
        fs::copy_file(rztest::shipped_demo_song(), s.song);
        const auto started = rztest::run_driven_as(s.user, t, {s.song.string()}, {"HOME=" + s.home.string()},
                                                   s.home, "driver" + std::to_string(s.user.uid));
        EXPECT_EQ(started.code, 0);
        EXPECT_TRUE(started.boxes.empty());
    }
    for (int i = 0; i < 2; ++i) {
        const fs::path temp = seats[i].home / ".local/state/rezona/temp_rzk";
        const std::string history = rztest::slurp(temp / "his-rzk");
        const std::string log = rztest::logs_of(temp);
        EXPECT_NE(history.find(seats[i].song.string()), std::string::npos) << i;
        EXPECT_EQ(history.find(seats[1 - i].song.string()), std::string::npos) << i;
        EXPECT_EQ(log.find(seats[1 - i].song.string()), std::string::npos) << i;
        EXPECT_EQ(rztest::owner_of(temp), static_cast<long>(seats[i].user.uid));
        EXPECT_EQ(rztest::mode_of(temp), 0700);
    }
    // The second starts again with the first's state folder named as its own: refused (the
    // system's reason), and the first's history stays out of reach.
    const auto started = rztest::run_driven_as(
        k_second_user, t, {},
        {"HOME=" + seats[1].home.string(), "XDG_STATE_HOME=" + (seats[0].home / ".local/state").string()},
        seats[1].home, "driver_again");
    EXPECT_EQ(started.code, 0);
    ASSERT_EQ(started.boxes.size(), 1u);
    EXPECT_EQ(started.boxes[0], "shown error: Can't use the folder " +
                                    (seats[0].home / ".local/state/rezona/temp_rzk").string() +
                                    ". | Permission denied | Settings will not be kept.");
}

} // namespace
