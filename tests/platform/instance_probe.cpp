// A program start as the tests of the single instance need one: probe <log> <path or -> [hide]
// [modal] [nowrite] [busy]. The temp folder is $RZ_BASE_DIR/temp. A second start prints "handed
// <answer>" and ends (with nowrite it sends its path without writing "relate.path"); the owner
// logs "owner", "ready", each hand-over's path ("refused" when "relate.path" does not hold the
// path the hand-over carried; with busy it then keeps its main loop busy for 12 s) and each
// drop, and ends when the file <log>.quit appears. With
// modal it opens a message box that closes when <log>.close appears, a drop arriving while it is
// open; while the box is open it logs "held <n>" each time the number of hand-overs and drops
// waiting for it changes.
#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstring>
#include <string>

#include "framework/base/file2.h"
#include "framework/base/text.h"
#include "framework/platform/qt/drops.h"
#include "framework/platform/qt/qt_app.h"
#include "framework/platform/qt/window_sink.h"
#include "framework/ui/presenter_qt.h"
#include "framework/ui/single_instance.h"
#include "framework/ui/win_messages.h"

namespace {

std::string g_log;
bool g_busy = false;
qoFile2* g_temp = nullptr;

void log_line(const std::string& line) {
    FILE* f = std::fopen(g_log.c_str(), "a");
    if (!f) return;
    std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
}

std::string utf8(const char16_t* w) {
    return QString::fromUtf16(w).toStdString();
}

intptr_t sink(void*, rzpWindow*, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    if (message == WM_USER) {
        char16_t buf[260] = {};
        if (qoSingleInstance_take_hand_over(g_temp, lparam, buf))
            log_line("path:" + utf8(buf));
        else
            log_line("refused");
        // As a long load keeps a program's main loop from its socket.
        if (g_busy) QThread::msleep(12000);
    } else if (message == WM_DROPFILES) {
        auto* drop = reinterpret_cast<rzpDrop*>(wparam);
        for (int i = 0; i < rzp_drop_count(drop); ++i) {
            char16_t buf[260];
            rzp_drop_get_path(drop, i, buf, 260);
            log_line("drop:" + utf8(buf));
        }
        rzp_drop_finish(drop);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    g_log = argv[1];
    const std::string path = argv[2];
    bool hide = false, modal = false, nowrite = false;
    for (int i = 3; i < argc; ++i) {
        hide = hide || std::strcmp(argv[i], "hide") == 0;
        modal = modal || std::strcmp(argv[i], "modal") == 0;
        nowrite = nowrite || std::strcmp(argv[i], "nowrite") == 0;
        g_busy = g_busy || std::strcmp(argv[i], "busy") == 0;
    }
    if (!rzp_qt_start(&argc, argv)) return 3;
    qoFile2 temp;
    if (!temp.init(u"temp", true)) return 4;
    g_temp = &temp;
    const std::u16string wide_path = QString::fromStdString(path).toStdU16String();

    qoSingleInstance instance;
    if (!instance.set_temp_folder(&temp) || !instance.hold_relate()) return 5;
    if (path != "-") {
        if (!nowrite) relate_path_write(&temp, wide_path.c_str());
        const std::u16string line = u"\"" + wide_path + u"\"";
        qoSingleInstance_set_command_line(line.c_str());
    }
    if (!instance.check("rzprobe", "map_rzprobe", path != "-" ? WM_USER : 0)) {
        std::printf("handed %d\n", instance.last_answer());
        return 0;
    }
    log_line("owner");
    QMainWindow window;
    auto* handle = reinterpret_cast<rzpWindow*>(&window);
    rzp_window_set_sink(handle, sink, nullptr);
    rzp_drop_accept(handle, true);
    if (!hide) window.show();
    if (!instance.create("rzprobe", "map_rzprobe", handle)) return 6;
    log_line("ready");

    qoQtPresenter presenter;
    qoMessage_set_presenter(&presenter);
    QTimer quit_poll;
    QObject::connect(&quit_poll, &QTimer::timeout, [] {
        static int held = 0;
        if (rzp_modal_depth() > 0 && rzp_modal_waiting() != held) {
            held = rzp_modal_waiting();
            log_line("held " + std::to_string(held));
        }
        if (QFile::exists(QString::fromStdString(g_log + ".quit"))) QCoreApplication::quit();
        if (QFile::exists(QString::fromStdString(g_log + ".close"))) {
            if (QWidget* m = QApplication::activeModalWidget()) m->close();
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isModal() && w->isVisible()) w->close();
        }
    });
    quit_poll.start(50);
    if (modal) {
        QTimer::singleShot(0, [handle] {
            QTimer::singleShot(200, [handle] {
                const char16_t* dropped[] = {u"/dropped/during.rzkop"};
                rzp_drop_simulate(handle, dropped, 1);
                log_line("dropped");
            });
            log_line("modal-start");
            qoMessage_box(handle, u"modal", u"probe", qoMB_OK);
            log_line("modal-end");
        });
    }
    const int r = QCoreApplication::exec();
    qoMessage_set_presenter(nullptr);
    instance.release();
    rzp_window_set_sink(handle, nullptr, nullptr);
    return r;
}
