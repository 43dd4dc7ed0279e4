// The song fixture with the program's temp folder made under the test's folder (RZ_BASE_DIR
// pointing there for the test's life): the panels' and the scale panel's files are read from
// it and written to it, and a test puts and reads them by name.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "composer/ui/floating.h"
#include "framework/base/file2.h"
#include "framework/platform/os/files.h"
#include "song_fixture.h"

namespace rztest {

class TempFolderFixture : public SongFixture {
  protected:
    void SetUp() override {
        SongFixture::SetUp();
        const char* old = std::getenv("RZ_BASE_DIR");
        had_ = old != nullptr;
        if (old) old_ = old;
        setenv("RZ_BASE_DIR", dir.str().c_str(), 1);
        ASSERT_TRUE(folder_.init(u"temp_rzk", true));
    }
    void TearDown() override {
        rzp_fault_clear();
        if_Floating_Release();
        if (had_)
            setenv("RZ_BASE_DIR", old_.c_str(), 1);
        else
            unsetenv("RZ_BASE_DIR");
        SongFixture::TearDown();
    }
    std::filesystem::path file(const std::string& name) const { return dir / "temp_rzk" / name; }
    void put_file(const std::string& name, const std::string& bytes) {
        std::ofstream out(file(name), std::ios::binary);
        out << bytes;
    }
    std::string get_file(const std::string& name) const {
        std::ifstream in(file(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    qoFile2 folder_;
    bool had_ = false;
    std::string old_;
};

} // namespace rztest
