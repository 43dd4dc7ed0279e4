// Gives a test the process's first-error buffer, so it can see what low-level framework code
// recorded; the buffer is released when the test ends.
#pragma once

#include <string>

#include "framework/base/first_error.h"

namespace rztest {

struct FirstErrorBuffer {
    FirstErrorBuffer() { qoError_init(); }
    ~FirstErrorBuffer() { qoError_release(); }
    FirstErrorBuffer(const FirstErrorBuffer&) = delete;
    FirstErrorBuffer& operator=(const FirstErrorBuffer&) = delete;

    // The recorded text, or "" when nothing is recorded.
    std::string text() const {
        if (!qoError_is_set()) return "";
        char buf[1024];
        qoError_get_text(buf, sizeof buf);
        return buf;
    }
    void reset() { qoError_reset(); }
};

} // namespace rztest
