/*
 * Decides once per process whether debug text reaches stderr, caching the environment's answer in
 * an atomic so that later calls only load it. A test override may replace the answer at any time.
 */
#include "framework/base/debug_output.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool from_environment() {
    const char* v = std::getenv("RZ_DEBUG_OUTPUT");
    return v && v[0] != '\0' && std::strcmp(v, "0") != 0;
}

// -1 until first asked: the environment is read once, on first use.
std::atomic<int> g_enabled{-1};

} // namespace

bool qoDebug_is_output_enabled() {
    int e = g_enabled.load(std::memory_order_relaxed);
    if (e < 0) {
        int expected = -1;
        const int want = from_environment() ? 1 : 0;
        // Only the first thread to swap out -1 stores its answer; a losing thread rereads whatever
        // the winner or an override stored.
        g_enabled.compare_exchange_strong(expected, want, std::memory_order_relaxed);
        e = g_enabled.load(std::memory_order_relaxed);
    }
    return e == 1;
}

void qoDebug_set_output_enabled(bool enabled) {
    g_enabled.store(enabled ? 1 : 0, std::memory_order_relaxed);
}

void qoDebug_output(const char* text) {
    if (!text || !qoDebug_is_output_enabled()) return;
    std::fputs(text, stderr);
}
