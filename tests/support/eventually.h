// Waits for a condition that another thread or process makes true. The bound is time on the
// clock, never a count of tries: how many tries a wait takes depends on how busy the machine is.
#pragma once

#include <chrono>
#include <thread>

namespace rztest {

// Polls a condition for up to ms milliseconds; answers whether it came true.
template <typename F> bool eventually(F f, int ms = 5000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!f()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

} // namespace rztest
