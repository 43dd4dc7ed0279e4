// A program's installation in a temporary folder: its runtime data folders staged from
// resources/ as the build stages them beside the program, RZ_BASE_DIR pointing at it for the
// test's life. Without arguments, the composer's.
#pragma once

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

struct StagedBase {
    TempDir dir;
    std::string old_base;
    bool had_base = false;
    std::string temp_name;

    explicit StagedBase(std::initializer_list<const char*> folders = {"data_common", "data_rzk"},
                        const char* temp_folder = "temp_rzk")
        : temp_name(temp_folder) {
        namespace fs = std::filesystem;
        const fs::path resources = fs::path(RZ_SOURCE_DIR) / "resources";
        for (const char* folder : folders)
            fs::copy(resources / folder, dir.path / folder, fs::copy_options::recursive);
        if (const char* b = std::getenv("RZ_BASE_DIR")) {
            old_base = b;
            had_base = true;
        }
        setenv("RZ_BASE_DIR", dir.str().c_str(), 1);
    }
    ~StagedBase() {
        if (had_base)
            setenv("RZ_BASE_DIR", old_base.c_str(), 1);
        else
            unsetenv("RZ_BASE_DIR");
    }

    std::filesystem::path operator/(const std::string& name) const { return dir.path / name; }
    std::filesystem::path temp() const { return dir.path / temp_name; }

    // Every line of the debug logs written so far, oldest file first.
    std::vector<std::string> log_lines() const {
        std::vector<std::string> out;
        for (const std::string& name : names_in(temp() / "debuglog")) {
            std::ifstream in(temp() / "debuglog" / name);
            for (std::string l; std::getline(in, l);)
                out.push_back(l);
        }
        return out;
    }
    // The texts of the log lines, without their times.
    std::vector<std::string> log_texts() const {
        std::vector<std::string> out;
        for (const std::string& l : log_lines()) {
            const size_t comma = l.find(',');
            out.push_back(comma == std::string::npos ? l : l.substr(comma + 1));
        }
        return out;
    }
    // How many log lines read exactly text.
    int count_log(const std::string& text) const {
        const auto texts = log_texts();
        return static_cast<int>(std::count(texts.begin(), texts.end(), text));
    }
    // Waits until text has been logged at least times times (a program of another process
    // writes it); false after ms.
    bool wait_log(const std::string& text, int times = 1, int ms = 30000) const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            if (count_log(text) >= times) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
};

} // namespace rztest
