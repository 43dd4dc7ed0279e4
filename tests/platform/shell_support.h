// Shared pieces of the shell's tests: the compiled test templates and a recorder of the
// messages a window or dialog procedure receives.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/platform/qt/dialog_kit.h"
#include "framework/platform/qt/window_sink.h"

extern const rzpDialogTable rzdialogs_kittest;
extern const rzpDialogTable rzdialogs_test_rzkalidor;
extern const rzpDialogTable rzdialogs_test_rzvoice;
// The programs' own: the listen-and-select dialog and the noise designer's.
extern const rzpDialogTable rzdialogs_framework;
extern const rzpDialogTable rzdialogs_noise_designer;

namespace rztest {

struct Message {
    uint32_t message;
    uintptr_t wparam;
    intptr_t lparam;
    bool operator==(const Message&) const = default;
};

inline std::vector<Message>& received() {
    static std::vector<Message> log;
    return log;
}

inline intptr_t recording_sink(void*, rzpWindow*, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    received().push_back({message, wparam, lparam});
    return 0;
}

inline void pump() {
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Runs the event loop until the condition holds, for at most ms milliseconds; answers it.
inline bool pump_until(const std::function<bool()>& done, int ms = 10000) {
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

inline uintptr_t command(int id, uint32_t code) {
    return (static_cast<uintptr_t>(code) << 16) | static_cast<uintptr_t>(id);
}

inline std::u16string text_of(rzpWindow* w) {
    char16_t buf[512];
    int n = rzp_window_get_text(w, buf, 512);
    return n < 0 ? u"<fail>" : std::u16string(buf, static_cast<size_t>(n));
}

} // namespace rztest
