// The voice editor run by a user of the machine from a tree root built: the user's settings lie
// in a folder of the user's alone, or, where none can be used, the editor says so once and still
// opens its voice.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "other_user.h"
#include "project_builder.h"
#include "unusable_temp.h"
#include "voice_fixtures.h"

namespace {

namespace fs = std::filesystem;
using rztest::k_user;
using rztest::UserTree;

struct UserRow {
    const char* name;
    // The state folder the user's start is given, under the test's folder; empty: none named.
    const char* state;
    // Made read-only for everyone before the start (a folder the user may not write in).
    bool closed;
};

class VoiceUsers : public ::testing::TestWithParam<UserRow> {};

TEST_P(VoiceUsers, TheVoiceOpensAndTheSettingsAreTheUsersOrNamedOnce) {
    if (!rztest::can_take_other_users()) GTEST_SKIP() << "taking another user's ids needs root";
    const UserRow& row = GetParam();
    UserTree t(RZ_VOICE_DRIVEN, {"data_common", "data_rzv"});
    const fs::path home = t.user_folder("home", k_user);
    const fs::path voice = t / "bright.rzvoice";
    rztest::write_bytes(voice, rztest::voice_file({rztest::default_unit_a_in_file()}));
    std::vector<std::string> env{"HOME=" + home.string()};
    fs::path temp = home / ".local/state/rezona/temp_rzv";
    if (row.state[0]) {
        // The user's own state folder, or one of root's nobody may write in.
        if (row.closed) {
            fs::create_directories(t / row.state);
            ::chmod((t / row.state).c_str(), 0555);
        } else {
            t.user_folder(row.state, k_user);
        }
        env.push_back("XDG_STATE_HOME=" + (t / row.state).string());
        temp = t / row.state / "rezona/temp_rzv";
    }
    const auto started = rztest::run_driven_as(k_user, t, {voice.string()}, env, home);
    EXPECT_EQ(started.code, 0);
    if (row.closed) {
        ASSERT_EQ(started.boxes.size(), 1u);
        EXPECT_EQ(started.boxes[0], "shown error: Can't use the folder " + temp.string() +
                                        ". | Permission denied | Settings will not be kept.");
        EXPECT_FALSE(fs::exists(t / row.state / "rezona"));
        return;
    }
    EXPECT_TRUE(started.boxes.empty()) << started.boxes.front();
    ASSERT_TRUE(fs::is_directory(temp));
    EXPECT_EQ(rztest::mode_of(temp), 0700);
    for (auto& e : fs::recursive_directory_iterator(temp))
        EXPECT_EQ(rztest::mode_of(e.path()), e.is_directory() ? 0700 : 0600) << e.path();
    EXPECT_NE(rztest::logs_of(temp).find("load rzvoice: " + voice.string()), std::string::npos);
    EXPECT_FALSE(fs::exists(t.tree / "temp_rzv"));
}

INSTANTIATE_TEST_SUITE_P(Rows, VoiceUsers,
                         ::testing::Values(UserRow{"a_fresh_user", "", false},
                                           UserRow{"a_state_folder_named", "state", false},
                                           UserRow{"a_state_folder_nobody_may_write", "closed", true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
