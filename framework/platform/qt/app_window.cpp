#include "framework/platform/qt/app_window.h"

#include <QApplication>
#include <QBasicTimer>
#include <QCloseEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTimerEvent>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <new>

namespace {

// A posted message, or a task when task is set.
struct Posted {
    uint32_t message;
    uintptr_t wparam;
    intptr_t lparam;
    rzpTask task;
    void* user;
};

struct Timer {
    rzpTask task;
    void* user;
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

// X sends each auto-repeat of a held key as a release and a press with the same server time, one
// after the other. Qt marks the pair as a repeat only when the press is already read when the
// release is handled; on a busy machine it may not be yet. So a key's release waits this long
// for such a press before it goes on: the press may be in the connection but unread.
constexpr int k_repeat_pair_ms = 25;

class rzpAppWindow;

// The client: paints the last presented frame and nothing else. A frame may open a dialog, so
// paint never runs one; the program's WM_PAINT does, and presents.
class rzpAppView final : public QWidget {
  public:
    explicit rzpAppView(rzpAppWindow* owner);

  protected:
    bool event(QEvent* e) override;
    // Tab is a key of the view's own, never a step in the focus chain.
    bool focusNextPrevChild(bool) override { return false; }
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

  private:
    rzpAppWindow* owner_;
};

class rzpAppWindow final : public QWidget, public rzpDrawTarget {
  public:
    rzpAppWindow(rzpWindowProc proc, void* user) : proc_(proc), user_(user) {
        setAttribute(Qt::WA_DeleteOnClose, false);
        // F10 is a key of the view first (menu.cpp opens the bar of other windows on it).
        setProperty("rzp_view_reads_f10", true);
        view_ = new rzpAppView(this);
        auto* layout = new QVBoxLayout(this);
        // The window's own limits are the client's plus the menu bar: a window manager reads
        // only the window's, so a limit set on the client alone would not hold the frame.
        layout->setSizeConstraint(QLayout::SetMinAndMaxSize);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(view_);
    }

    rzpWindow* handle() { return reinterpret_cast<rzpWindow*>(static_cast<QWidget*>(this)); }

    intptr_t send(uint32_t message, uintptr_t wparam, intptr_t lparam) {
        if (!proc_ || silent_) return 0;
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
        return queue(Posted{message, wparam, lparam, nullptr, nullptr});
    }
    bool post_task(rzpTask task, void* user) { return task && queue(Posted{0, 0, 0, task, user}); }

    // The input of the view, as the procedure's one input message.
    void input(const rzpInputEvent& e) {
        // Whatever comes between a release and the press of a repeat pair means the key did go up.
        deliver_held_release();
        if (e.kind == rzpInputKind::none) return;
        send(rzpWM_INPUT, 0, reinterpret_cast<intptr_t>(&e));
    }

    // A key held down is one press until it is let go: a release followed at once by a press of
    // the same key at the same time is an auto-repeat, however Qt marked it, and no release. A
    // time of 0 is an event made by a program, not by the server: it pairs with nothing.
    void key_input(const QKeyEvent* event) {
        const rzpInputEvent e = rzp_qt_translate_key(event);
        const auto time = static_cast<unsigned long>(event->timestamp());
        if (held_release_.kind != rzpInputKind::none) {
            if (e.kind == rzpInputKind::key_down && e.key == held_release_.key && time == held_time_) {
                held_release_ = rzpInputEvent();
                release_timer_.stop();
            }
        }
        if (e.kind == rzpInputKind::key_up && time != 0) {
            deliver_held_release();
            held_release_ = e;
            held_time_ = time;
            release_timer_.start(k_repeat_pair_ms, this);
            return;
        }
        input(e);
    }
    void deliver_held_release() {
        if (held_release_.kind == rzpInputKind::none) return;
        const rzpInputEvent e = held_release_;
        held_release_ = rzpInputEvent();
        release_timer_.stop();
        send(rzpWM_INPUT, 0, reinterpret_cast<intptr_t>(&e));
    }

    // As F10 does on the system the programs were made for: the bar takes the keyboard with
    // its first menu open.
    void open_menu_bar() {
        QMenuBar* bar = findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly);
        if (!bar || !bar->isVisible()) return;
        for (QAction* a : bar->actions()) {
            if (a->isVisible() && a->isEnabled() && !a->isSeparator()) {
                bar->setActiveAction(a);
                return;
            }
        }
    }

    int start_timer(int interval_ms, rzpTask task, void* user) {
        if (!task || interval_ms < 0) return 0;
        const int id = startTimer(interval_ms);
        if (id <= 0) return 0;
        try {
            timers_[id] = Timer{task, user};
        } catch (...) {
            killTimer(id);
            return 0;
        }
        return id;
    }
    void stop_timer(int id) {
        auto it = timers_.find(id);
        if (it == timers_.end()) return;
        killTimer(id);
        timers_.erase(it);
    }

    // The start of destruction: no post is accepted any more, the tasks queued run now (a
    // task accepted must run: it may hold what only it frees), and what they send reaches no
    // procedure, as posted messages do not either.
    void close_queue() {
        std::deque<Posted> rest;
        {
            std::lock_guard<std::mutex> lock(posted_lock_);
            closed_ = true;
            rest.swap(posted_);
        }
        silent_ = true;
        for (const Posted& p : rest)
            if (p.task) p.task(p.user);
        silent_ = false;
    }

    // Posts a payload-free event from any thread. Qt's queue orders the hand-over, but inside
    // Qt, where a race checker cannot see it; the counter says the same in our own code.
    void hand_over(int type) {
        auto* e = new QEvent(static_cast<QEvent::Type>(type));
        handoff_.fetch_add(1, std::memory_order_release);
        QCoreApplication::postEvent(this, e);
    }

    void detach() {
        proc_ = nullptr;
        release_timer_.stop();
        held_release_ = rzpInputEvent();
        for (const auto& t : timers_)
            killTimer(t.first);
        timers_.clear();
    }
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
            run_posted();
            return true;
        }
        switch (e->type()) {
        case QEvent::WindowActivate:
            send(rzpWM_ACTIVATE, 1, 0);
            break;
        case QEvent::WindowDeactivate:
            deliver_held_release();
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

    void timerEvent(QTimerEvent* e) override {
        if (e->timerId() == release_timer_.timerId()) {
            deliver_held_release();
            return;
        }
        auto it = timers_.find(e->timerId());
        if (it == timers_.end()) return QWidget::timerEvent(e);
        const Timer t = it->second;
        run_task(t.task, t.user);
    }

    void closeEvent(QCloseEvent* e) override {
        // Closing is the procedure's decision: it destroys the window when it agrees.
        e->ignore();
        send(rzpWM_CLOSE, 0, 0);
    }

  private:
    // A task may destroy the window as a procedure may: the widget then goes later.
    void run_task(rzpTask task, void* user) {
        depth_++;
        task(user);
        depth_--;
    }

    bool queue(const Posted& p) {
        {
            std::lock_guard<std::mutex> lock(posted_lock_);
            if (closed_) return false;
            try {
                posted_.push_back(p);
            } catch (...) {
                return false;
            }
        }
        if (!post_pending_.exchange(true, std::memory_order_acq_rel)) hand_over(post_event_type());
        return true;
    }

    // One at a time from the queue, so that a procedure that destroys the window leaves the
    // rest queued for the destruction to run. Only what was queued at the start runs here: a
    // task that queues itself again waits for the next turn of the loop.
    void run_posted() {
        post_pending_.store(false, std::memory_order_release);
        size_t n = 0;
        {
            std::lock_guard<std::mutex> lock(posted_lock_);
            n = posted_.size();
        }
        for (size_t i = 0; i < n; i++) {
            Posted p{};
            {
                std::lock_guard<std::mutex> lock(posted_lock_);
                if (posted_.empty()) return;
                p = posted_.front();
                posted_.pop_front();
            }
            if (p.task)
                run_task(p.task, p.user);
            else
                send(p.message, p.wparam, p.lparam);
        }
    }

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
    std::deque<Posted> posted_;
    bool closed_ = false; // under posted_lock_
    bool silent_ = false;
    std::map<int, Timer> timers_;
    std::unique_ptr<rzpImage, ImageDelete> front_image_;
    QImage front_;
    QImage empty_;
    int count_ = 0;
    int depth_ = 0;
    bool created_ = false;
    // A key's release waiting to learn whether it is half of a repeat pair (kind none: none).
    rzpInputEvent held_release_;
    unsigned long held_time_ = 0;
    QBasicTimer release_timer_;
};

rzpAppView::rzpAppView(rzpAppWindow* owner) : QWidget(owner), owner_(owner) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

bool rzpAppView::event(QEvent* e) {
    // The view takes its keys before any shortcut would; Alt chords stay free for the menu
    // bar's mnemonics.
    if (e->type() == QEvent::ShortcutOverride) {
        const auto* k = static_cast<QKeyEvent*>(e);
        if (!(k->modifiers() & Qt::AltModifier)) {
            e->accept();
            return true;
        }
    }
    return QWidget::event(e);
}

void rzpAppView::keyPressEvent(QKeyEvent* e) {
    owner_->key_input(e);
    if (e->key() == Qt::Key_F10 && !e->isAutoRepeat() &&
        !(e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)))
        owner_->open_menu_bar();
}

void rzpAppView::keyReleaseEvent(QKeyEvent* e) {
    owner_->key_input(e);
}

void rzpAppView::mousePressEvent(QMouseEvent* e) {
    owner_->input(rzp_qt_translate_mouse(e));
}

void rzpAppView::mouseReleaseEvent(QMouseEvent* e) {
    owner_->input(rzp_qt_translate_mouse(e));
}

void rzpAppView::mouseDoubleClickEvent(QMouseEvent* e) {
    owner_->input(rzp_qt_translate_mouse(e));
}

void rzpAppView::mouseMoveEvent(QMouseEvent* e) {
    owner_->input(rzp_qt_translate_mouse(e));
}

void rzpAppView::wheelEvent(QWheelEvent* e) {
    owner_->input(rzp_qt_translate_wheel(e));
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
    w->close_queue();
    w->send(rzpWM_DESTROY, 0, 0);
    w->detach();
    if (w->dispatching()) {
        w->hide();
        w->deleteLater();
    } else {
        delete w;
    }
}

rzpWindow* rzpAppWindow_shown() {
    try {
        if (auto* active = dynamic_cast<rzpAppWindow*>(QApplication::activeWindow()))
            if (active->isVisible()) return active->handle();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* a = dynamic_cast<rzpAppWindow*>(w); a && a->isVisible()) return a->handle();
    } catch (...) {
    }
    return nullptr;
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

bool rzpAppWindow_post_task(rzpWindow* window, rzpTask task, void* user) {
    auto* w = static_cast<rzpAppWindow*>(reinterpret_cast<QWidget*>(window));
    return w && w->post_task(task, user);
}

int rzpAppWindow_start_timer(rzpWindow* window, int interval_ms, rzpTask task, void* user) {
    rzpAppWindow* w = window_of(window);
    return w ? w->start_timer(interval_ms, task, user) : 0;
}

void rzpAppWindow_stop_timer(rzpWindow* window, int id) {
    if (rzpAppWindow* w = window_of(window)) w->stop_timer(id);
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
