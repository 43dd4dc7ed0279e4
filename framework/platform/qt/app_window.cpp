#include "framework/platform/qt/app_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QMetaObject>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <memory>
#include <deque>
#include <mutex>
#include <new>

namespace {

struct PostedMessage {
    uint32_t message;
    uintptr_t wparam;
    intptr_t lparam;
};

uint32_t pack(int low, int high) {
    return (static_cast<uint32_t>(low) & 0xFFFFu) | ((static_cast<uint32_t>(high) & 0xFFFFu) << 16);
}

int paint_event_type() {
    static const int type = QEvent::registerEventType();
    return type;
}

int post_event_type() {
    static const int type = QEvent::registerEventType();
    return type;
}

class rzpAppWindow;

// The client: paints the last presented frame and nothing else. A frame may open a dialog, so
// paint never runs one; the program's WM_PAINT does, and presents.
class rzpAppView final : public QWidget {
  public:
    explicit rzpAppView(rzpAppWindow* owner);

  protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

  private:
    rzpAppWindow* owner_;
};

class rzpAppWindow final : public QWidget, public rzpDrawTarget {
  public:
    rzpAppWindow(rzpWindowProc proc, void* user) : proc_(proc), user_(user) {
        setAttribute(Qt::WA_DeleteOnClose, false);
        view_ = new rzpAppView(this);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(view_);
    }

    rzpWindow* handle() { return reinterpret_cast<rzpWindow*>(static_cast<QWidget*>(this)); }

    intptr_t send(uint32_t message, uintptr_t wparam, intptr_t lparam) {
        if (!proc_) return 0;
        depth_++;
        const intptr_t result = proc_(handle(), message, wparam, lparam, user_);
        depth_--;
        return result;
    }
    // A procedure may destroy its window while it handles one of its messages (WM_CLOSE does);
    // the widget then goes once Qt has left its handlers.
    bool dispatching() const { return depth_ > 0; }

    void invalidate() {
        if (!paint_pending_.exchange(true, std::memory_order_acq_rel)) hand_over(paint_event_type());
    }

    bool post(uint32_t message, uintptr_t wparam, intptr_t lparam) {
        {
            std::lock_guard<std::mutex> lock(posted_lock_);
            try {
                posted_.push_back({message, wparam, lparam});
            } catch (...) {
                return false;
            }
        }
        if (!post_pending_.exchange(true, std::memory_order_acq_rel)) hand_over(post_event_type());
        return true;
    }

    // Posts a payload-free event from any thread. Qt's queue orders the hand-over, but inside
    // Qt, where a race checker cannot see it; the counter says the same in our own code.
    void hand_over(int type) {
        auto* e = new QEvent(static_cast<QEvent::Type>(type));
        handoff_.fetch_add(1, std::memory_order_release);
        QCoreApplication::postEvent(this, e);
    }

    void detach() { proc_ = nullptr; }
    void mark_created() { created_ = true; }

    QWidget* view() { return view_; }
    const QImage& front() const { return front_.isNull() ? empty_ : front_; }

    // rzpDrawTarget
    bool get_client_size(int* width, int* height) const override {
        if (width) *width = view_->width();
        if (height) *height = view_->height();
        return true;
    }
    bool present(const rzpImage* image) override {
        if (!image) return false;
        front_ = QImage();
        try {
            front_image_.reset(rzpImage_create(rzpImage_width(image), rzpImage_height(image)));
            if (!front_image_) return false;
            const int w = rzpImage_width(image), h = rzpImage_height(image);
            const uint32_t* src = rzpImage_bits(image);
            uint32_t* dst = rzpImage_bits(front_image_.get());
            const int ss = rzpImage_stride(image), ds = rzpImage_stride(front_image_.get());
            for (int y = 0; y < h; y++)
                std::copy(src + static_cast<size_t>(y) * ss, src + static_cast<size_t>(y) * ss + w,
                          dst + static_cast<size_t>(y) * ds);
            front_ = QImage(reinterpret_cast<const uchar*>(dst), w, h, ds * 4,
                            QImage::Format_ARGB32_Premultiplied);
        } catch (...) {
            return false;
        }
        count_++;
        view_->update();
        return true;
    }
    const rzpImage* get_presented() const override { return front_image_.get(); }
    int get_present_count() const override { return count_; }

    void view_resized(int w, int h) {
        if (!created_) return;
        const uintptr_t kind = isMaximized() ? 2 : 0;
        send(rzpWM_SIZE, kind, static_cast<intptr_t>(pack(w, h)));
        invalidate();
    }

  protected:
    bool event(QEvent* e) override {
        handoff_.load(std::memory_order_acquire);
        const int type = static_cast<int>(e->type());
        if (type == paint_event_type()) {
            paint_pending_.store(false, std::memory_order_release);
            send(rzpWM_PAINT, 0, 0);
            return true;
        }
        if (type == post_event_type()) {
            post_pending_.store(false, std::memory_order_release);
            std::deque<PostedMessage> batch;
            {
                std::lock_guard<std::mutex> lock(posted_lock_);
                batch.swap(posted_);
            }
            for (const PostedMessage& m : batch)
                send(m.message, m.wparam, m.lparam);
            return true;
        }
        switch (e->type()) {
        case QEvent::WindowActivate:
            send(rzpWM_ACTIVATE, 1, 0);
            break;
        case QEvent::WindowDeactivate:
            send(rzpWM_ACTIVATE, 0, 0);
            break;
        case QEvent::WindowStateChange:
            if (isMinimized()) send(rzpWM_SIZE, 1, 0);
            break;
        case QEvent::Move: {
            const QPoint p = view_->mapToGlobal(QPoint(0, 0));
            send(rzpWM_MOVE, 0, static_cast<intptr_t>(pack(p.x(), p.y())));
            break;
        }
        case QEvent::Show:
            invalidate();
            break;
        default:
            break;
        }
        return QWidget::event(e);
    }

    void closeEvent(QCloseEvent* e) override {
        // Closing is the procedure's decision: it destroys the window when it agrees.
        e->ignore();
        send(rzpWM_CLOSE, 0, 0);
    }

  private:
    struct ImageDelete {
        void operator()(rzpImage* image) const { rzpImage_destroy(image); }
    };

    rzpWindowProc proc_;
    void* user_;
    rzpAppView* view_ = nullptr;
    std::atomic<bool> paint_pending_{false};
    std::atomic<bool> post_pending_{false};
    std::atomic<uint32_t> handoff_{0};
    std::mutex posted_lock_;
    std::deque<PostedMessage> posted_;
    std::unique_ptr<rzpImage, ImageDelete> front_image_;
    QImage front_;
    QImage empty_;
    int count_ = 0;
    int depth_ = 0;
    bool created_ = false;
};

rzpAppView::rzpAppView(rzpAppWindow* owner) : QWidget(owner), owner_(owner) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

void rzpAppView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QImage& image = owner_->front();
    p.fillRect(rect(), Qt::black);
    if (!image.isNull()) {
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(0, 0, image);
    }
}

void rzpAppView::resizeEvent(QResizeEvent*) {
    owner_->view_resized(width(), height());
}

rzpAppWindow* window_of(rzpWindow* window) {
    auto* w = reinterpret_cast<QWidget*>(window);
    return dynamic_cast<rzpAppWindow*>(w);
}

const rzpAppWindow* window_of(const rzpWindow* window) {
    auto* w = reinterpret_cast<const QWidget*>(window);
    return dynamic_cast<const rzpAppWindow*>(w);
}

} // namespace

rzpWindow* rzpAppWindow_create(rzpWindowProc proc, void* user, int client_width, int client_height) {
    if (!proc || !qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;
    try {
        auto* w = new rzpAppWindow(proc, user);
        w->view()->resize(client_width, client_height);
        rzpAppWindow_set_client_size(w->handle(), client_width, client_height);
        w->send(rzpWM_CREATE, 0, 0);
        w->mark_created();
        return w->handle();
    } catch (...) {
        return nullptr;
    }
}

void rzpAppWindow_destroy(rzpWindow* window) {
    rzpAppWindow* w = window_of(window);
    if (!w) return;
    w->send(rzpWM_DESTROY, 0, 0);
    w->detach();
    if (w->dispatching()) {
        w->hide();
        w->deleteLater();
    } else {
        delete w;
    }
}

void rzpAppWindow_show(rzpWindow* window) {
    if (rzpAppWindow* w = window_of(window)) w->show();
}

void rzpAppWindow_hide(rzpWindow* window) {
    if (rzpAppWindow* w = window_of(window)) w->hide();
}

bool rzpAppWindow_is_visible(const rzpWindow* window) {
    const rzpAppWindow* w = window_of(window);
    return w && w->isVisible();
}

void rzpAppWindow_invalidate(rzpWindow* window) {
    // No dynamic_cast here: any thread may call, and the handle is the window's own.
    auto* w = static_cast<rzpAppWindow*>(reinterpret_cast<QWidget*>(window));
    if (w) w->invalidate();
}

bool rzpAppWindow_post_message(rzpWindow* window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    auto* w = static_cast<rzpAppWindow*>(reinterpret_cast<QWidget*>(window));
    return w && w->post(message, wparam, lparam);
}

intptr_t rzpAppWindow_send_message(rzpWindow* window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    rzpAppWindow* w = window_of(window);
    return w ? w->send(message, wparam, lparam) : 0;
}

bool rzpAppWindow_get_client_size(const rzpWindow* window, int* width, int* height) {
    const rzpAppWindow* w = window_of(window);
    return w && w->get_client_size(width, height);
}

bool rzpAppWindow_set_client_size(rzpWindow* window, int width, int height) {
    rzpAppWindow* w = window_of(window);
    if (!w || width < 0 || height < 0) return false;
    if (w->layout()) w->layout()->activate();
    const QSize outer = w->size(), inner = w->view()->size();
    w->resize(width + outer.width() - inner.width(), height + outer.height() - inner.height());
    // A hidden window lays its client out only when shown; the client takes its size now.
    if (!w->isVisible()) w->view()->resize(width, height);
    if (w->layout()) w->layout()->activate();
    return true;
}

void rzpAppWindow_set_min_client_size(rzpWindow* window, int width, int height) {
    if (rzpAppWindow* w = window_of(window)) w->view()->setMinimumSize(width, height);
}

void rzpAppWindow_set_max_client_size(rzpWindow* window, int width, int height) {
    if (rzpAppWindow* w = window_of(window))
        w->view()->setMaximumSize(width > 0 ? width : QWIDGETSIZE_MAX, height > 0 ? height : QWIDGETSIZE_MAX);
}

void rzpAppWindow_set_title(rzpWindow* window, const char16_t* title) {
    rzpAppWindow* w = window_of(window);
    if (!w || !title) return;
    // Qt reads "[*]" as the modification mark's place; doubled, it stands for itself.
    QString text = QString::fromUtf16(title);
    text.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    w->setWindowTitle(text);
}

bool rzpAppWindow_set_icon(rzpWindow* window, const uint32_t* dots, int width, int height) {
    rzpAppWindow* w = window_of(window);
    if (!w || !dots || width < 1 || height < 1 || width > 256 || height > 256) return false;
    // The image only borrows the dots: the copy owns its own before the caller's go.
    const QImage borrowed(reinterpret_cast<const uchar*>(dots), width, height, width * 4,
                          QImage::Format_RGBA8888_Premultiplied);
    const QImage owned = borrowed.copy();
    if (owned.isNull()) return false;
    w->setWindowIcon(QIcon(QPixmap::fromImage(owned)));
    return true;
}

bool rzpAppWindow_get_icon_size(rzpWindow* window, int* width, int* height) {
    rzpAppWindow* w = window_of(window);
    if (!w || w->windowIcon().isNull()) return false;
    const QList<QSize> sizes = w->windowIcon().availableSizes();
    if (sizes.isEmpty()) return false;
    if (width) *width = sizes.last().width();
    if (height) *height = sizes.last().height();
    return true;
}

rzpDrawTarget* rzpAppWindow_draw_target(rzpWindow* window) {
    rzpAppWindow* w = window_of(window);
    return w ? static_cast<rzpDrawTarget*>(w) : nullptr;
}

bool rzp_screen_size(int* width, int* height) {
    QScreen* screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                          ? QGuiApplication::primaryScreen()
                          : nullptr;
    if (!screen) return false;
    const QSize s = screen->size();
    if (width) *width = s.width();
    if (height) *height = s.height();
    return true;
}

int rzp_run_message_loop() {
    if (!QApplication::instance()) return -1;
    return QApplication::exec();
}

void rzp_post_quit(int code) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    // Queued like the system's quit message: a loop that starts later still sees it.
    QMetaObject::invokeMethod(
        app, [code] { QCoreApplication::exit(code); }, Qt::QueuedConnection);
}
