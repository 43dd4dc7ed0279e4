/*
 * Holds one process-wide recorder function pointer atomically and forwards each non-null text to
 * it while one is set.
 */
#include "framework/error_record.h"

#include <atomic>

namespace {
std::atomic<qoErrorRecorder> g_recorder{nullptr};
}

void qoError_set_recorder(qoErrorRecorder recorder) { g_recorder.store(recorder, std::memory_order_release); }

void qoError_record(const char* text) {
    if (!text) return;
    // Acquire pairs with the release store in qoError_set_recorder, so writes made before
    // installing a recorder are visible to it.
    qoErrorRecorder r = g_recorder.load(std::memory_order_acquire);
    if (r) r(text);
}
