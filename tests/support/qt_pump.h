// Lets a program under test run its Qt events for a while, as a user waiting does (for tests
// that link Qt).
#pragma once

#include <QCoreApplication>
#include <QThread>

#include <chrono>
#include <functional>

namespace rztest {

inline void pump_for(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
}

// Runs the program's event loop until done, for ms milliseconds at most; answers done.
inline bool pump_until(const std::function<bool()>& done, int ms = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done() && std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    return done();
}

} // namespace rztest
