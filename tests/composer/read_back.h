// A saved project read back by a service of its own, as another run of the program would read it.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "engine/service.h"
#include "framework/base/tool_io.h"

namespace rztest {

// The service is made for editing and the file read into it.
inline ::testing::AssertionResult read_back(const std::filesystem::path& path, rznaService* fresh) {
    if (fresh->init_for_edit(500000) != 0) return ::testing::AssertionFailure() << "no service";
    FILE* f = std::fopen(path.string().c_str(), "rb");
    if (!f) return ::testing::AssertionFailure() << "cannot open " << path;
    const int code = fresh->read_project(f);
    std::fclose(f);
    if (code != 0) return ::testing::AssertionFailure() << "read_project: " << code;
    return ::testing::AssertionSuccess();
}

} // namespace rztest
