// A local WebSocket peer that speaks the part of OBS WebSocket 5 the monitor uses: Hello with
// or without an authentication challenge, 4009 on a wrong answer, Identified, the two status
// requests, and events the test sends when it likes.
#pragma once

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QWebSocket>
#include <QWebSocketServer>

namespace lk::test {

// No Q_OBJECT: it needs no signals of its own, only connections to lambdas.
class FakeOBSServer : public QObject {
public:
    // The worked example of the protocol's authentication.
    static inline const QString password = QStringLiteral("supersecretpassword");
    // The salt and challenge go out in the Hello and expectedAuthentication is the one answer
    // onText() accepts, so the four strings belong together: change one and the answer worked out
    // from the others no longer matches.
    static inline const QString salt =
        QStringLiteral("lM1GncleQOaCu9lT1yeUZhFYnqhsLLP1G5lAGo3ixaI=");
    static inline const QString challenge =
        QStringLiteral("+IxH4CnCiqpX1rM9scsNynZzbOe4KhDeYcTNS3PDaeY=");
    static inline const QString expectedAuthentication =
        QStringLiteral("1Ct943GAT+6YQUUX47Ia/ncufilbe6+oD6lY+5kaCu4=");

    FakeOBSServer() : server_(QStringLiteral("fake obs"), QWebSocketServer::NonSecureMode) {
        // Connecting to a plain member function by pointer works without a slot declaration, which
        // is why the class can do without Q_OBJECT.
        connect(&server_, &QWebSocketServer::newConnection, this, &FakeOBSServer::accept);
    }

    // Port 0 lets the system pick a free port, which port() then reports. A test that has closed
    // the server passes the old number to come back where the client still looks.
    bool listen(quint16 port = 0) { return server_.listen(QHostAddress::LocalHost, port); }
    // Stops listening only. A client that was already accepted stays connected until dropClient()
    // or its own close.
    void close() { server_.close(); }
    quint16 port() const { return server_.serverPort(); }

    bool requireAuthentication = false;
    // With this off, requests are still recorded in received(), so a test can wait for them and
    // then choose the order of the answers.
    bool answerRequests = true;  // false: the test answers with respond()
    bool streamActive = false;
    bool recordActive = false;

    int connections() const { return connections_; }
    // Messages the client sent, parsed, in order.
    const QList<QJsonObject>& received() const { return received_; }
    // The close code of the last client that went away.
    int lastCloseCode() const { return lastCloseCode_; }

    // Goes to the client in client_, which is null before the first connection and after the
    // socket is deleted, so a test must have waited for a connection first.
    void sendText(const QString& text) { client_->sendTextMessage(text); }
    void sendBinary(const QByteArray& data) { client_->sendBinaryMessage(data); }
    void send(const QJsonObject& message) {
        sendText(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
    }
    // The type is free text, so a test can also send an event that is no output change and see it
    // ignored.
    void sendEvent(const QString& type, bool active) {
        send({{"op", 5},
              {"d", QJsonObject{{"eventType", type},
                                {"eventIntent", 64},
                                {"eventData", QJsonObject{{"outputActive", active}}}}}});
    }
    // The requestId has to repeat the one in the request, because the monitor tells a stream
    // answer from a record answer by it.
    void respond(const QString& requestId, const QString& requestType, bool active) {
        send({{"op", 7},
              {"d", QJsonObject{{"requestId", requestId},
                                {"requestType", requestType},
                                {"requestStatus", QJsonObject{{"code", 100}, {"result", true}}},
                                {"responseData", QJsonObject{{"outputActive", active}}}}}});
    }
    void dropClient(QWebSocketProtocol::CloseCode code = QWebSocketProtocol::CloseCodeNormal) {
        // The QPointer turns null once the socket is deleted, so dropping a client that is already
        // gone does nothing.
        if (client_) {
            client_->close(code);
        }
    }

private:
    void accept() {
        QWebSocket* socket = server_.nextPendingConnection();
        ++connections_;
        // The newest connection becomes the target of the send functions; an older socket stays
        // open but is no longer addressed.
        client_ = socket;
        connect(socket, &QWebSocket::textMessageReceived, this,
                [this, socket](const QString& text) { onText(socket, text); });
        connect(socket, &QWebSocket::disconnected, this, [this, socket] {
            // The code is read before the socket is scheduled for deletion. deleteLater() is used
            // because the socket is still emitting this signal.
            lastCloseCode_ = socket->closeCode();
            socket->deleteLater();
        });
        QJsonObject hello{{"obsWebSocketVersion", "5.1.0"}, {"rpcVersion", 1}};
        if (requireAuthentication) {
            hello.insert("authentication", QJsonObject{{"challenge", challenge}, {"salt", salt}});
        }
        // The server speaks first: the client waits for this Hello to learn whether it must
        // authenticate.
        socket->sendTextMessage(QString::fromUtf8(
            QJsonDocument(QJsonObject{{"op", 0}, {"d", hello}}).toJson(QJsonDocument::Compact)));
    }

    void onText(QWebSocket* socket, const QString& text) {
        const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
        // Recorded before any check, so a rejected Identify counts too. Text that is not a JSON
        // object is recorded as an empty object.
        received_.append(message);
        const QJsonObject d = message.value("d").toObject();
        // A missing or non-integer op becomes -1 and falls to the default. With 0 as the fallback
        // it would look like a Hello.
        switch (message.value("op").toInt(-1)) {
            case 1:
                // An Identify without the authentication field reads as an empty string here, so
                // it is turned away just like a wrong answer.
                if (requireAuthentication &&
                    d.value("authentication").toString() != expectedAuthentication) {
                    socket->close(static_cast<QWebSocketProtocol::CloseCode>(4009),
                                  QStringLiteral("Authentication failed."));
                    return;
                }
                socket->sendTextMessage(
                    QStringLiteral(R"({"d":{"negotiatedRpcVersion":1},"op":2})"));
                return;
            case 6:
                if (answerRequests) {
                    const QString type = d.value("requestType").toString();
                    // respond() sends through client_, so it is pointed at the socket that asked,
                    // in case a newer connection has taken its place.
                    client_ = socket;
                    // A request type other than GetStreamStatus is answered with the recording
                    // state.
                    respond(d.value("requestId").toString(), type,
                            type == "GetStreamStatus" ? streamActive : recordActive);
                }
                return;
            default:
                return;
        }
    }

    QWebSocketServer server_;
    QPointer<QWebSocket> client_;
    QList<QJsonObject> received_;
    int connections_ = 0;
    int lastCloseCode_ = -1;
};

}  // namespace lk::test
