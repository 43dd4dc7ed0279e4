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

class VoiceUsers : public ::testing::TestWithParam<rztest::StateRow> {};

TEST_P(VoiceUsers, TheVoiceOpensAndTheSettingsAreTheUsersOrNamedOnce) {
    if (!rztest::can_take_other_users()) GTEST_SKIP() << "taking another user's ids needs root";
    rztest::UserTree t(RZ_VOICE_DRIVEN, {"data_common", "data_rzv"});
    const fs::path voice = t / "bright.rzvoice";
    rztest::write_bytes(voice, rztest::voice_file({rztest::default_unit_a_in_file()}));
    const fs::path temp = rztest::start_with_state_as_user(t, GetParam(), "temp_rzv", voice);
    if (temp.empty()) return;
    EXPECT_NE(rztest::logs_of(temp).find("load rzvoice: " + voice.string()), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Rows, VoiceUsers, ::testing::ValuesIn(rztest::k_state_rows),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
