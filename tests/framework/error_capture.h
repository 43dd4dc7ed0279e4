// Captures what low-level framework code records for the first-error buffer while a test runs.
#pragma once

#include <string>
#include <vector>

#include "framework/error_record.h"

namespace rztest {

struct ErrorCapture {
    static std::vector<std::string>& texts() {
        static std::vector<std::string> t;
        return t;
    }
    static void record(const char* text) { texts().push_back(text); }
    ErrorCapture() {
        texts().clear();
        qoError_set_recorder(&ErrorCapture::record);
    }
    ~ErrorCapture() {
        qoError_set_recorder(nullptr);
        texts().clear();
    }
};

} // namespace rztest
