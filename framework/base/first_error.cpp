#include "framework/base/first_error.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "framework/base/clock.h"

namespace {

// Every access goes through this lock: records come from the stream thread and workers as
// well as the main thread, and two racing first records must not mix their texts.
std::mutex g_lock;
char* g_text = nullptr;
bool g_set = false;
char g_time[qoERROR_TIME_SIZE] = "--/--/--";

void stamp_locked() {
    qoLocalTime t;
    if (!qoClock_local_now(&t)) return;
    std::snprintf(g_time, sizeof g_time, "%04d/%02d/%02d,%02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                  t.minute, t.second);
}

void copy_out(char* out, int size, const char* text) {
    if (!out || size <= 0) return;
    const size_t n = std::strlen(text);
    const size_t keep = n < static_cast<size_t>(size) ? n : static_cast<size_t>(size) - 1;
    std::memcpy(out, text, keep);
    out[keep] = '\0';
}

} // namespace

bool qoError_init() {
    std::lock_guard<std::mutex> hold(g_lock);
    g_set = false;
    if (g_text) {
        std::memset(g_text, 0, qoERROR_TEXT_SIZE);
        return true;
    }
    g_text = new (std::nothrow) char[qoERROR_TEXT_SIZE]();
    // The failure would be recorded as "** qoMEM **", but there is no buffer to hold it.
    return g_text != nullptr;
}

void qoError_release() {
    std::lock_guard<std::mutex> hold(g_lock);
    delete[] g_text;
    g_text = nullptr;
    g_set = false;
    // Without a buffer nothing was recorded, so no time either.
    std::snprintf(g_time, sizeof g_time, "%s", "--/--/--");
}

void qoError_reset() {
    std::lock_guard<std::mutex> hold(g_lock);
    g_set = false;
    if (g_text) std::snprintf(g_text, qoERROR_TEXT_SIZE, "%s", "no error");
}

bool qoError_set(const char* format, ...) {
    if (!format) return false;
    std::lock_guard<std::mutex> hold(g_lock);
    if (!g_text || g_set) return false;
    stamp_locked();
    va_list ap;
    va_start(ap, format);
    const int n = std::vsnprintf(g_text, qoERROR_TEXT_SIZE, format, ap);
    va_end(ap);
    if (n < 0) g_text[0] = '\0';
    g_set = true;
    return true;
}

bool qoError_set_fatal() {
    return qoError_set("%s", "fatal");
}

bool qoError_is_set() {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_set;
}

void qoError_get_text(char* out, int size) {
    std::lock_guard<std::mutex> hold(g_lock);
    copy_out(out, size, g_text ? g_text : "");
}

void qoError_get_time(char* out, int size) {
    std::lock_guard<std::mutex> hold(g_lock);
    copy_out(out, size, g_time);
}

void qoError_stamp_time() {
    std::lock_guard<std::mutex> hold(g_lock);
    stamp_locked();
}
