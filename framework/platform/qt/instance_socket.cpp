#include "framework/platform/qt/instance_socket.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <cstring>
#include <string>

#include "framework/platform/qt/modal_queue.h"
#include "framework/platform/qt/qt_widget.h"
#include "framework/platform/qt/window_ops.h"
#include "framework/platform/qt/window_sink.h"

struct rzpInstanceServer {
    QLocalServer* server = nullptr;
};

namespace {

constexpr int kPathMax = 259;
constexpr int kHeader = 8;
// The bytes the running program answers: first "taken" when the request has arrived whole,
// then "raised" or "hidden" once it has been handed to the window.
constexpr char kAnswerHidden = 0;
constexpr char kAnswerRaised = 1;
constexpr char kAnswerTaken = 2;

uint32_t le32(const char* b) {
    return static_cast<uint32_t>(static_cast<unsigned char>(b[0])) |
           static_cast<uint32_t>(static_cast<unsigned char>(b[1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[2])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[3])) << 24;
}

void put32(QByteArray* out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out->append(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void answer(QLocalSocket* s, char value) {
    s->write(&value, 1);
    s->flush();
    s->disconnectFromServer();
}

// Hands the request to the window. Runs from the event loop, never inside the socket's own
// signal: what the window does may open a box, whose loop may see the second start go and
// delete its socket; a signal of that socket must not be on the stack then.
void deliver(QPointer<QLocalSocket> sock, QPointer<QWidget> window, uint32_t message, std::u16string path) {
    rzpq_deliver_outside_modals([sock, window, message, path] {
        if (!window || !window->isVisible()) {
            if (sock) answer(sock, kAnswerHidden);
            return;
        }
        rzp_window_raise(rzpq_handle(window));
        if (message != 0)
            rzp_window_send(rzpq_handle(window), message, 0, reinterpret_cast<intptr_t>(path.c_str()));
        if (sock) answer(sock, kAnswerRaised);
    });
}

// A request is read whole before anything is done; a malformed one just ends the connection.
void on_ready(QLocalSocket* s, QPointer<QWidget> window) {
    QByteArray buffered = s->property("rzp_request").toByteArray();
    buffered.append(s->readAll());
    if (s->property("rzp_taken").toBool()) return;
    if (buffered.size() >= kHeader) {
        const uint32_t units = le32(buffered.constData() + 4);
        if (units > static_cast<uint32_t>(kPathMax) || buffered.size() > kHeader + 2 * kPathMax) {
            s->abort();
            return;
        }
        if (buffered.size() >= kHeader + static_cast<int>(units) * 2) {
            s->setProperty("rzp_taken", true);
            const uint32_t message = le32(buffered.constData());
            std::u16string path;
            for (uint32_t i = 0; i < units; ++i) {
                const auto* b =
                    reinterpret_cast<const unsigned char*>(buffered.constData()) + kHeader + 2 * i;
                path.push_back(static_cast<char16_t>(b[0] | b[1] << 8));
            }
            // The second start learns at once that its request is here, and so that it need
            // not wait long for the rest.
            const char taken = kAnswerTaken;
            s->write(&taken, 1);
            s->flush();
            // Taken means handled, also when the second start has gone by then.
            QTimer::singleShot(0, QCoreApplication::instance(),
                               [sock = QPointer<QLocalSocket>(s), window, message, path] {
                                   deliver(sock, window, message, path);
                               });
            return;
        }
    }
    s->setProperty("rzp_request", buffered);
}

} // namespace

rzpInstanceServer* rzp_instance_listen(const char* socket_path, rzpWindow* window) {
    if (!socket_path || !socket_path[0] || !window) return nullptr;
    auto* holder = new (std::nothrow) rzpInstanceServer;
    if (!holder) return nullptr;
    try {
        const QString name = QString::fromUtf8(socket_path);
        QLocalServer::removeServer(name);
        holder->server = new QLocalServer;
        holder->server->setSocketOptions(QLocalServer::UserAccessOption);
        if (!holder->server->listen(name)) {
            delete holder->server;
            delete holder;
            return nullptr;
        }
        QPointer<QWidget> target(rzpq_widget(window));
        QLocalServer* server = holder->server;
        QObject::connect(server, &QLocalServer::newConnection, server, [server, target] {
            while (QLocalSocket* s = server->nextPendingConnection()) {
                QObject::connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
                QObject::connect(s, &QLocalSocket::readyRead, s, [s, target] { on_ready(s, target); });
                if (s->bytesAvailable() > 0) on_ready(s, target);
            }
        });
    } catch (...) {
        delete holder->server;
        delete holder;
        return nullptr;
    }
    return holder;
}

void rzp_instance_close(rzpInstanceServer* server) {
    if (!server) return;
    if (server->server) {
        server->server->close();
        delete server->server;
    }
    delete server;
}

int rzp_instance_hand_over(const char* socket_path, uint32_t message, const char16_t* path, int connect_ms,
                           int receipt_ms, int answer_ms) {
    if (!socket_path || !socket_path[0]) return -1;
    const int units = path ? static_cast<int>(std::char_traits<char16_t>::length(path)) : 0;
    if (units > kPathMax) return -1;
    try {
        QLocalSocket s;
        const QString name = QString::fromUtf8(socket_path);
        QDeadlineTimer deadline(connect_ms > 0 ? connect_ms : 0);
        auto left = [&deadline] {
            const qint64 ms = deadline.remainingTime();
            return static_cast<int>(ms > 0 ? ms : 0);
        };
        for (;;) {
            s.connectToServer(name);
            if (s.waitForConnected(left())) break;
            s.abort();
            // A program still starting has its lock but no socket yet.
            if (deadline.hasExpired()) return -1;
            QThread::msleep(20);
        }
        QByteArray request;
        put32(&request, message);
        put32(&request, static_cast<uint32_t>(units));
        for (int i = 0; i < units; ++i) {
            request.append(static_cast<char>(path[i] & 0xFF));
            request.append(static_cast<char>(path[i] >> 8));
        }
        s.write(request);
        while (s.bytesToWrite() > 0)
            if (!s.waitForBytesWritten(left())) return -1;
        // The receipt: until it comes, nothing is known to have arrived. It comes from the
        // running program's main loop, which may be busy a while (loading a song).
        auto next_byte = [&s](int ms, char* out) {
            QDeadlineTimer until(ms);
            while (s.bytesAvailable() < 1) {
                const qint64 r = until.remainingTime();
                if (r <= 0 || !s.waitForReadyRead(static_cast<int>(r))) break;
            }
            return s.bytesAvailable() >= 1 && s.read(out, 1) == 1;
        };
        char reply = 0;
        if (!next_byte(receipt_ms > 0 ? receipt_ms : 0, &reply)) return -1;
        if (reply != kAnswerTaken) return reply == kAnswerRaised ? 1 : 0;
        // The program may be held by a box the user has not answered: the request is there
        // and will be handled once the box closes; the second start does not wait for that.
        if (!next_byte(answer_ms > 0 ? answer_ms : 0, &reply)) return 2;
        return reply == kAnswerRaised ? 1 : 0;
    } catch (...) {
        return -1;
    }
}
