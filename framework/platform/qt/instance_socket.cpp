#include "framework/platform/qt/instance_socket.h"

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QThread>
#include <cstring>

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
            QPointer<QLocalSocket> sock(s);
            rzpq_deliver_outside_modals([sock, window, message] {
                if (!sock) return;
                if (!window || !window->isVisible()) {
                    answer(sock, 0);
                    return;
                }
                rzp_window_raise(rzpq_handle(window));
                if (message != 0) rzp_window_send(rzpq_handle(window), message, 0, 0);
                if (sock) answer(sock, 1);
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

int rzp_instance_hand_over(const char* socket_path, uint32_t message, const char16_t* path, int connect_ms) {
    if (!socket_path || !socket_path[0]) return -1;
    const int units = path ? static_cast<int>(std::char_traits<char16_t>::length(path)) : 0;
    if (units > kPathMax) return -1;
    try {
        QLocalSocket s;
        const QString name = QString::fromUtf8(socket_path);
        QDeadlineTimer deadline(connect_ms > 0 ? connect_ms : 0);
        for (;;) {
            s.connectToServer(name);
            if (s.waitForConnected(
                    static_cast<int>(deadline.remainingTime() > 0 ? deadline.remainingTime() : 0)))
                break;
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
        if (!s.waitForBytesWritten(-1) && s.bytesToWrite() > 0) return -1;
        while (s.bytesAvailable() < 1) {
            if (!s.waitForReadyRead(-1)) break;
        }
        if (s.bytesAvailable() < 1) return -1;
        char reply = 0;
        if (s.read(&reply, 1) != 1) return -1;
        return reply == 1 ? 1 : 0;
    } catch (...) {
        return -1;
    }
}
