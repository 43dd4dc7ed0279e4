/*
 * Lets a window take files dragged onto it and hands them to its sink as one message carrying an
 * rzpDrop. An event filter parented to the widget accepts drags that carry URLs and turns a drop's
 * local-file URLs into paths. deliver() keeps the paths short enough and queues the send outside
 * modal loops. rzp_drop_simulate feeds its own URL list down the same take and deliver road.
 */
#include "framework/platform/qt/drops.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <memory>
#include <vector>

#include "framework/platform/qt/modal_queue.h"
#include "framework/platform/qt/qt_text.h"
#include "framework/platform/qt/qt_widget.h"
#include "framework/platform/qt/window_sink.h"

struct rzpDrop {
    std::vector<QString> paths;
};

namespace {

constexpr uint32_t kDropFiles = 0x0233;
constexpr int kPathMax = 259;

void deliver(QWidget* w, std::vector<QString> paths) {
    std::vector<QString> kept;
    for (QString& p : paths) {
        // Empty paths and those over kPathMax UTF-16 units are left out: of a 10-unit and a
        // 300-unit path only the first stays.
        if (!p.isEmpty() && p.size() <= kPathMax) kept.push_back(std::move(p));
    }
    if (kept.empty()) return;
    auto drop = std::make_shared<rzpDrop>();
    drop->paths = std::move(kept);
    QPointer<QWidget> target(w);
    rzpq_deliver_outside_modals([target, drop] {
        // The captured shared pointer keeps the drop alive through the send, and a widget
        // destroyed before the call runs gets nothing.
        if (target)
            rzp_window_send(rzpq_handle(target), kDropFiles, reinterpret_cast<uintptr_t>(drop.get()), 0);
    });
}

void take(QWidget* w, const QMimeData* mime) {
    // Nothing thrown while collecting or queuing escapes into Qt's event filter; such a drop is
    // simply lost.
    try {
        std::vector<QString> paths;
        if (mime) {
            for (const QUrl& u : mime->urls()) {
                if (u.isLocalFile()) paths.push_back(u.toLocalFile());
            }
        }
        deliver(w, std::move(paths));
    } catch (...) {
    }
}

class DropFilter : public QObject {
  public:
    using QObject::QObject;

  protected:
    // Enter and move are accepted and eaten only when they carry URLs, so Qt will offer the drop
    // here; a Drop is always accepted, and take keeps only local files.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::DragEnter || e->type() == QEvent::DragMove) {
            auto* d = static_cast<QDropEvent*>(e);
            if (d->mimeData() && d->mimeData()->hasUrls()) {
                d->acceptProposedAction();
                return true;
            }
        } else if (e->type() == QEvent::Drop) {
            auto* d = static_cast<QDropEvent*>(e);
            d->acceptProposedAction();
            take(static_cast<QWidget*>(o), d->mimeData());
            return true;
        }
        return QObject::eventFilter(o, e);
    }
};

// The filter is created with the widget as parent, so searching its children tells whether drops
// are already on and stops a repeated call from installing a second one.
DropFilter* filter_of(QWidget* w) {
    for (QObject* c : w->children()) {
        if (auto* f = dynamic_cast<DropFilter*>(c)) return f;
    }
    return nullptr;
}

} // namespace

bool rzp_drop_accept(rzpWindow* window, bool on) {
    QWidget* w = rzpq_widget(window);
    if (!w) return false;
    DropFilter* f = filter_of(w);
    if (on && !f) {
        f = new (std::nothrow) DropFilter(w);
        if (!f) return false;
        w->installEventFilter(f);
    } else if (!on && f) {
        delete f;
    }
    w->setAcceptDrops(on);
    return true;
}

int rzp_drop_count(rzpDrop* drop) {
    return drop ? static_cast<int>(drop->paths.size()) : 0;
}

int rzp_drop_get_path(rzpDrop* drop, int index, char16_t* out, int size) {
    if (!drop || index < 0 || index >= static_cast<int>(drop->paths.size())) return -1;
    return rzpq_copy_out(drop->paths[static_cast<size_t>(index)], out, size);
}

void rzp_drop_finish(rzpDrop*) {}

bool rzp_drop_simulate(rzpWindow* window, const char16_t* const* paths, int count) {
    QWidget* w = rzpq_widget(window);
    if (!w || count < 0 || (count && !paths)) return false;
    try {
        auto* mime = new QMimeData;
        QList<QUrl> urls;
        for (int i = 0; i < count; ++i)
            urls.push_back(QUrl::fromLocalFile(QString::fromUtf16(paths[i])));
        mime->setUrls(urls);
        // Qt hands a drop only to the target its drag entered; the simulated one takes the road
        // a real drop takes from there.
        bool taken = false;
        // With the filter installed, true comes back even when every path was left out and nothing
        // was sent; a count of 0 with null paths takes that road too.
        if (filter_of(w)) {
            take(w, mime);
            taken = true;
        }
        delete mime;
        return taken;
    } catch (...) {
        return false;
    }
}
