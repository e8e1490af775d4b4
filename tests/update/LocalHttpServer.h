// A small HTTP/1.1 server on the loopback address: it reads each request's head, records it,
// and answers with what the test set, at once or when the test says (held requests).
#pragma once

#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

namespace lk::test {

class LocalHttpServer : public QObject {
public:
    struct Response {
        int status = 200;
        QByteArray body;
        bool withLength = true;    // false: the body ends when the connection closes
        qsizetype announced = -1;  // a Content-Length other than the body's own
    };

    LocalHttpServer() {
        connect(&server_, &QTcpServer::newConnection, this, &LocalHttpServer::accept);
    }

    bool listen() { return server_.listen(QHostAddress::LocalHost); }
    QString url(const QString& path = QStringLiteral("/feed.json")) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
    }

    // The answer to every request that arrives from now on, unless requests are held.
    Response response;
    bool hold = false;

    // The head of each request, in the order received.
    const QList<QByteArray>& requests() const { return requests_; }
    // Answers the held request with that index.
    void answer(int index, const Response& r) {
        if (QTcpSocket* socket = held_.value(index)) {
            send(socket, r);
        }
    }
    // Whether the client closed the connection of that request.
    bool closedByClient(int index) const { return held_.value(index).isNull(); }

private:
    void accept() {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    void read(QTcpSocket* socket) {
        QByteArray& head = pending_[socket];
        head += socket->readAll();
        if (!head.contains("\r\n\r\n")) {
            return;
        }
        requests_.append(head);
        held_.append(socket);
        pending_.remove(socket);
        if (!hold) {
            send(socket, response);
        }
    }

    static void send(QTcpSocket* socket, const Response& r) {
        QByteArray out = "HTTP/1.1 " + QByteArray::number(r.status) + " Status\r\n" +
                         "Content-Type: application/json\r\n";
        if (r.withLength) {
            const qsizetype length = r.announced >= 0 ? r.announced : r.body.size();
            out += "Content-Length: " + QByteArray::number(length) + "\r\n";
        }
        out += "Connection: close\r\n\r\n" + r.body;
        socket->write(out);
        socket->disconnectFromHost();
    }

    QTcpServer server_;
    QHash<QTcpSocket*, QByteArray> pending_;
    QList<QPointer<QTcpSocket>> held_;
    QList<QByteArray> requests_;
};

}  // namespace lk::test
