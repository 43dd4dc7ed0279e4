#include "framework/platform/qt/window_sink.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>
#include <deque>
#include <unordered_map>

#include "framework/platform/qt/modal_queue.h"
#include "framework/platform/qt/qt_widget.h"

namespace {

struct Sink {
    rzpMessageSink fn = nullptr;
    void* user = nullptr;
};

// Main thread only, as every window is.
std::unordered_map<QWidget*, Sink> g_sinks;
int g_modal_depth = 0;
std::deque<std::function<void()>> g_waiting;
bool g_flush_queued = false;

void flush_waiting();

void queue_flush() {
    if (g_flush_queued || g_waiting.empty() || !QCoreApplication::instance()) return;
    g_flush_queued = true;
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        g_flush_queued = false;
        flush_waiting();
    });
}

// One at a time: a delivery that opens a modal loop of its own holds back the rest.
void flush_waiting() {
    while (g_modal_depth == 0 && !g_waiting.empty()) {
        std::function<void()> next = std::move(g_waiting.front());
        g_waiting.pop_front();
        if (next) next();
    }
}

} // namespace

bool rzp_window_set_sink(rzpWindow* window, rzpMessageSink sink, void* user) {
    QWidget* w = rzpq_widget(window);
    if (!w) return false;
    try {
        if (!sink) {
            g_sinks.erase(w);
            return true;
        }
        auto found = g_sinks.find(w);
        if (found == g_sinks.end()) QObject::connect(w, &QObject::destroyed, [w] { g_sinks.erase(w); });
        g_sinks[w] = Sink{sink, user};
    } catch (...) {
        return false;
    }
    return true;
}

bool rzp_window_has_sink(rzpWindow* window) {
    return window && g_sinks.count(rzpq_widget(window)) != 0;
}

intptr_t rzp_window_send(rzpWindow* window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    auto found = g_sinks.find(rzpq_widget(window));
    if (!window || found == g_sinks.end()) return 0;
    Sink s = found->second; // the sink may replace itself while it runs
    return s.fn(s.user, window, message, wparam, lparam);
}

bool rzp_window_post(rzpWindow* window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    QWidget* w = rzpq_widget(window);
    if (!w) return false;
    // The widget is the call's context: a window deleted meanwhile drops the call.
    return QMetaObject::invokeMethod(
        w, [window, message, wparam, lparam] { rzp_window_send(window, message, wparam, lparam); },
        Qt::QueuedConnection);
}

void rzp_modal_enter() {
    ++g_modal_depth;
}

void rzp_modal_leave() {
    if (g_modal_depth > 0) --g_modal_depth;
    // The caller of the modal loop sees its answer first; waiting deliveries follow from the
    // event loop.
    if (g_modal_depth == 0) queue_flush();
}

int rzp_modal_depth() {
    return g_modal_depth;
}

int rzp_modal_waiting() {
    return static_cast<int>(g_waiting.size());
}

void rzpq_deliver_outside_modals(std::function<void()> delivery) {
    try {
        if (g_modal_depth == 0 && g_waiting.empty()) {
            delivery();
            return;
        }
        g_waiting.push_back(std::move(delivery));
        if (g_modal_depth == 0) queue_flush();
    } catch (...) {
    }
}
