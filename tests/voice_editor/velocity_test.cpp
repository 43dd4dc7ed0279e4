// "rzv-velo.bin": four little-endian bytes, read through the clamp, written through a save.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "framework/base/file2.h"
#include "framework/platform/os/files.h"
#include "staged_base.h"
#include "voice_editor/document/velocity.h"

namespace {

namespace fs = std::filesystem;

// Points the velocity store at a freshly staged "temp_rzv" folder for the fixture's lifetime. The
// destructor detaches the folder and puts the value back to Velocity_k_default, because the store
// is global and a later case would otherwise start from whatever value this one left.
struct VelocityFolder {
    rztest::StagedBase base{std::initializer_list<const char*>{}, "temp_rzv"};
    qoFile2 temp;
    VelocityFolder() {
        temp.init(u"temp_rzv", true);
        Velocity_SetFolder(&temp);
    }
    ~VelocityFolder() {
        Velocity_SetFolder(nullptr);
        Velocity_Set(Velocity_k_default);
    }
    fs::path file() const { return base.temp() / "rzv-velo.bin"; }
};

// Each case checks both the returned value and a later Velocity_Get, so the clamp has to be stored
// as well as returned. INT32_MAX and INT32_MIN show that the range 0..128 holds at the extremes of
// int32.
TEST(Velocity, SetClampsToTheLevelRange) {
    struct Case {
        int32_t in, out;
    };
    for (const Case& c : {Case{0, 0}, Case{64, 64}, Case{128, 128}, Case{129, 128}, Case{-1, 0},
                          Case{INT32_MAX, 128}, Case{INT32_MIN, 0}}) {
        EXPECT_EQ(Velocity_Set(c.in), c.out) << c.in;
        EXPECT_EQ(Velocity_Get(), c.out);
    }
    // The value is global, so the test restores the default for the tests that run after it.
    Velocity_Set(Velocity_k_default);
}

TEST(Velocity, LoadReadsFourBytesThroughTheClamp) {
    struct Case {
        const char* name;
        std::string bytes; // empty with present = false: no file
        bool present;
        bool read;
        int32_t value;
    };
    // Worked example: "negative" holds 0xfffffffb read little-endian, which is -5 and clamps to 0.
    // Every case that does not read gives 104, not the 7 set just before the load, so a failed
    // load sets a value of its own rather than keeping the old one.
    const Case cases[] = {
        {"missing", "", false, false, 104},
        {"empty", "", true, false, 104},
        {"three_bytes", std::string("\x40\0\0", 3), true, false, 104},
        {"fifty", std::string("\x32\0\0\0", 4), true, true, 50},
        {"longer_files_read_their_first_four", std::string("\x10\0\0\0\x7f", 5), true, true, 16},
        {"above_128", std::string("\xc8\0\0\0", 4), true, true, 128},
        {"negative", std::string("\xfb\xff\xff\xff", 4), true, true, 0},
        {"huge", std::string("\xff\xff\xff\x7f", 4), true, true, 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh fixture for each case, so no file from an earlier case is left in the folder.
        VelocityFolder f;
        if (c.present) rztest::write_file(f.file(), c.bytes);
        // Seven matches no expected value, so a load that changed nothing would show up.
        Velocity_Set(7);
        EXPECT_EQ(Velocity_Load(), c.read);
        EXPECT_EQ(Velocity_Get(), c.value);
    }
}

TEST(Velocity, SaveWritesTheValueAndAFailedSaveKeepsTheOldFile) {
    VelocityFolder f;
    Velocity_Set(77);
    ASSERT_TRUE(Velocity_Save());
    EXPECT_EQ(rztest::read_file(f.file()), std::string("\x4d\0\0\0", 4));
    Velocity_Set(5);
    // One fault for each step of the save. After each one the file still holds 77 (0x4d) and the
    // folder holds nothing else, so a failed save keeps the old file and leaves no temporary file.
    for (rzpFault fault :
         {rzpFault::write, rzpFault::flush, rzpFault::sync, rzpFault::close, rzpFault::rename}) {
        SCOPED_TRACE(static_cast<int>(fault));
        rzp_fault_arm(fault);
        EXPECT_FALSE(Velocity_Save());
        rzp_fault_clear();
        EXPECT_EQ(rztest::read_file(f.file()), std::string("\x4d\0\0\0", 4));
        EXPECT_EQ(rztest::names_in(f.base.temp()), std::vector<std::string>{"rzv-velo.bin"});
    }
    // With the folder detached, save and load both report failure.
    Velocity_SetFolder(nullptr);
    EXPECT_FALSE(Velocity_Save()) << "without a folder";
    EXPECT_FALSE(Velocity_Load());
}

} // namespace
