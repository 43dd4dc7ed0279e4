// The noise designer run by a user of the machine from a tree root built: the user's settings
// lie in a folder of the user's alone, or, where none can be used, the designer says so once and
// still opens its design.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "design_fixture.h"
#include "other_user.h"
#include "unusable_temp.h"

namespace {

namespace fs = std::filesystem;

// The design's name as the path dialog keeps it (UTF-16 little-endian).
std::string utf16le(const std::string& ascii) {
    std::string out;
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

class NoiseUsers : public ::testing::TestWithParam<rztest::StateRow> {};

TEST_P(NoiseUsers, TheDesignOpensAndTheSettingsAreTheUsersOrNamedOnce) {
    if (!rztest::can_take_other_users()) GTEST_SKIP() << "taking another user's ids needs root";
    rztest::UserTree t(RZ_NOISE_DRIVEN, {"data_common", "data_rzn"});
    const fs::path design = t / "two.rznoise";
    rztest::write_design(design, 2, 22050, 5);
    const fs::path temp = rztest::start_with_state_as_user(t, GetParam(), "temp_rzn", design);
    if (temp.empty()) return;
    // The design dialog keeps the design the start opened.
    EXPECT_NE(rztest::slurp(temp / "pathdlg-last/rzn-rzn.path").find(utf16le("two.rznoise")),
              std::string::npos);
    EXPECT_NE(rztest::logs_of(temp).find("main loop."), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Rows, NoiseUsers, ::testing::ValuesIn(rztest::k_state_rows),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
