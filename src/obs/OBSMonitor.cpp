/*
 * Watches for a running OBS and follows over a local WebSocket whether it streams or records. A
 * repeating tick looks for the application and opens a connection when there is none; from then on
 * incoming messages drive the handshake, two initial status requests and the later events, which
 * all end in setLive(). socket_ marks the current connection, and answers from any other socket
 * are ignored. loopGeneration_ does the same for the tick loop, so a loop that was stopped or
 * replaced during a callback does not go on.
 */
#include "obs/OBSMonitor.h"

#include "base/Assign.h"
#include "base/Log.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkProxy>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>
#include <cmath>

#include "platform/Defaults.h"
#include "platform/Workspace.h"

namespace lk {

namespace {

constexpr auto goingAway = QWebSocketProtocol::CloseCodeGoingAway;
// A closed socket is kept until its close handshake ends, at most this long.
constexpr int closeGraceMs = 2000;

// JSON numbers arrive as doubles, so 2.0 is accepted as 2 while 2.5, 1e16 and the string "2" give
// none. Up to 1e15 a double holds each whole number exactly, so the cast loses nothing.
std::optional<qint64> integer(const QJsonValue& value) {
    if (!value.isDouble()) {
        return std::nullopt;
    }
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::trunc(number) != number || std::fabs(number) > 1e15) {
        return std::nullopt;
    }
    return static_cast<qint64>(number);
}

// A missing object, a missing member or a value that is not a boolean all count as not active.
bool outputActive(const QJsonObject& d, const QString& member) {
    const QJsonValue data = d.value(member);
    if (!data.isObject()) {
        return false;
    }
    const QJsonValue active = data.toObject().value(QStringLiteral("outputActive"));
    return active.isBool() && active.toBool();
}

// The "authentication" member as a dictionary of strings, or none.
std::optional<QJsonObject> stringObject(const QJsonValue& value) {
    if (!value.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        // One member of another type makes the whole object count as absent, and the Hello is then
        // answered without a password.
        if (!it.value().isString()) {
            return std::nullopt;
        }
    }
    return object;
}

}  // namespace

OBSMonitor::OBSMonitor(Workspace& workspace, Defaults& defaults, Clock& clock, Keychain keychain,
                       QObject* parent)
    : QObject(parent),
      workspace_(workspace),
      defaults_(defaults),
      clock_(clock),
      keychain_(keychain) {}

OBSMonitor::~OBSMonitor() {
    wait_.reset();
    if (socket_) {
        // Signals are cut before closing, so the close cannot call failed() on a monitor that is
        // being destroyed. The socket is a child of this object and is deleted with it.
        socket_->disconnect(this);
        socket_->close(goingAway);
    }
}

QString OBSMonitor::text(Status status) {
    switch (status) {
        case Status::off:
            return QStringLiteral("Not watching OBS.");
        case Status::notRunning:
            return QStringLiteral("OBS isn\u2019t open.");
        case Status::connecting:
            return QStringLiteral("Connecting to OBS\u2026");
        case Status::connected:
            return QStringLiteral("Connected to OBS.");
        case Status::needsPassword:
            return QStringLiteral("OBS asks for a WebSocket password.");
        case Status::wrongPassword:
            return QStringLiteral("OBS didn\u2019t accept the password.");
        case Status::unreachable:
            return QStringLiteral("Turn on Tools \u203A WebSocket Server Settings in OBS.");
    }
    return {};
}

void OBSMonitor::setStatus(Status status) {
    if (assign(status_, status)) {
        emit statusChanged();
    }
}

void OBSMonitor::warn(Status failure, const QString& text) {
    // The watching loop retries every few seconds: one line per new kind of failure.
    if (warned_ != failure) {
        // Remembered until a connection is identified, so repeated failures of one kind stay quiet
        // in between.
        warned_ = failure;
        qCWarning(lkObs).noquote() << text;
    }
}

void OBSMonitor::start() {
    // A second start() while watching must not begin a second loop.
    if (loop_) {
        return;
    }
    loop_ = true;
    // The first tick runs inside this call, so status and live callbacks can fire before start()
    // returns.
    step(++loopGeneration_);
}

void OBSMonitor::step(quint64 generation) {
    // The next wait is set only after the tick is done. If a callback in generation 1 calls stop()
    // and then start(), the counter reaches 3 and the new loop has set its own wait; loop_ is true
    // again, so only the generation tells this old step to end.
    tick();
    // The tick may have stopped (or stopped and restarted) the loop through a callback.
    if (!loop_ || generation != loopGeneration_) {
        return;
    }
    wait_ = clock_.after(tickInterval, this, [this, generation] { step(generation); });
}

void OBSMonitor::stop() {
    // The loop is marked as ended before anything is reported, so a callback from the calls below
    // finds it stopped and may start it again under a new generation.
    loop_ = false;
    ++loopGeneration_;
    wait_.reset();
    disconnectFromServer();
    setStatus(Status::off);
    setLive(false, false);
}

void OBSMonitor::reconnect() {
    // Also clears a password status, which would otherwise keep the tick from connecting with the
    // newly saved password.
    disconnectFromServer();
    // Only a watching monitor connects: the password row may save while no scene waits.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Checked when the queued call runs, not when reconnect() was called, so a stop() in
            // between prevents the connection.
            if (loop_) {
                tick();
            }
        },
        Qt::QueuedConnection);
}

void OBSMonitor::tick() {
    bool running = false;
    for (const RunningApp& app : workspace_.runningApplications()) {
        if (app.bundleID == bundleID) {
            running = true;
            break;
        }
    }
    if (!running) {
        // OBS is gone, so the connection, a password status and the live state all end with it.
        disconnectFromServer();
        setStatus(Status::notRunning);
        setLive(false, false);
        return;
    }
    // One connection at a time, whether it is still being set up or already identified.
    if (socket_) {
        return;
    }
    switch (status_) {
        case Status::wrongPassword:
            // A refused password is not sent again on each tick. The status lasts until
            // disconnectFromServer() clears it: through reconnect(), stop() or OBS quitting.
            return;
        case Status::needsPassword: {
            // Read again on each tick, so a password saved later is picked up without a call to
            // reconnect().
            const std::optional<QString> password = keychain_.read(Keychain::obsAccount);
            if (password && !password->isEmpty()) {
                connectToServer();
            }
            return;
        }
        default:
            connectToServer();
    }
}

qint64 OBSMonitor::port() const {
    const QVariant value = defaults_.value(QStringLiteral("obsPort"));
    // Only a value stored as an integer counts; a string such as "4455" or a floating-point number
    // gives the default port.
    switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            return value.toLongLong();
        default:
            return defaultPort;
    }
}

void OBSMonitor::connectToServer() {
    const qint64 number = port();
    // A port such as 70000 ends the attempt before a socket exists and leaves the status as it
    // was.
    if (number < 0 || number > 65535) {
        return;
    }
    QUrl url;
    url.setScheme(QStringLiteral("ws"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(static_cast<int>(number));
    if (!url.isValid()) {
        return;
    }
    setStatus(Status::connecting);
    // Only a password sent on this connection can be the one it was refused for.
    sentPassword_ = false;
    auto* task = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    // Keeps a proxy set for the application or the system out of this loopback connection.
    task->setProxy(QNetworkProxy::NoProxy);
    // The socket becomes current and its signals are connected before open(), so an early failure
    // passes the check in failed() and is not lost.
    socket_ = task;
    receive(task);
    task->open(url);
}

void OBSMonitor::disconnectFromServer() {
    if (socket_) {
        QWebSocket* task = socket_;
        // Cleared first, so that while the old socket closes it no longer counts as the current
        // one.
        socket_ = nullptr;
        dropSocket(task);
    }
    // These two states hold back the tick; leaving them allows the next attempt.
    if (status_ == Status::needsPassword || status_ == Status::wrongPassword) {
        setStatus(Status::notRunning);
    }
}

void OBSMonitor::dropSocket(QWebSocket* task) {
    // Nothing from it reaches us any more; it lives on only to finish the close handshake.
    task->disconnect(this);
    // Whichever comes first, the end of the handshake or the grace period, deletes the socket. The
    // timer has the socket as its context, so it does not fire once the socket is gone.
    connect(task, &QWebSocket::disconnected, task, &QObject::deleteLater);
    QTimer::singleShot(closeGraceMs, task, &QObject::deleteLater);
    task->close(goingAway);
}

void OBSMonitor::receive(QWebSocket* task) {
    // Each answer first checks that it comes from the current connection.
    connect(task, &QWebSocket::textMessageReceived, this, [this, task](const QString& message) {
        if (socket_ == task) {
            handle(message, task);
        }
    });
    // Data frames are ignored; the connection stays.
    connect(task, &QWebSocket::disconnected, this, [this, task] { failed(task); });
    connect(task, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, [this, task] {
        // An error on a socket that is still up is left alone; if it ends the connection,
        // disconnected reports it. When both signals arrive for one ending, the second finds
        // socket_ changed and failed() returns.
        if (task->state() == QAbstractSocket::UnconnectedState) {
            failed(task);
        }
    });
}

void OBSMonitor::failed(QWebSocket* task) {
    if (socket_ != task) {
        return;
    }
    // Being identified would have moved the status to connected, so a connection that ends while
    // still connecting, after a password was sent, is taken as a refusal.
    if (sentPassword_ && status_ == Status::connecting) {
        setStatus(Status::wrongPassword);
        warn(Status::wrongPassword, QStringLiteral("OBS refused the password (close code %1 %2)")
                                        .arg(int(task->closeCode()))
                                        .arg(task->closeReason()));
    } else if (status_ == Status::connecting || status_ == Status::connected) {
        // Only the loss of an established connection is a warning. A server that does not answer
        // would come up on each retry, so that goes to the debug log.
        if (status_ == Status::connected) {
            warn(Status::unreachable, QStringLiteral("The connection to OBS ended (close code "
                                                     "%1 %2)")
                                          .arg(int(task->closeCode()))
                                          .arg(task->closeReason()));
        }
        qCDebug(lkObs) << "OBS WebSocket at port" << port()
                       << "did not answer:" << task->errorString();
        setStatus(Status::unreachable);
    }
    socket_ = nullptr;
    task->disconnect(this);
    // Deferred because this runs inside a signal of the socket itself.
    task->deleteLater();
    setLive(false, false);
}

void OBSMonitor::handle(const QString& text, QWebSocket* task) {
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    // Anything that is not an object with a whole-number "op" and an object "d" is ignored, and
    // the connection stays open.
    if (!document.isObject()) {
        return;
    }
    const QJsonObject message = document.object();
    const std::optional<qint64> op = integer(message.value(QStringLiteral("op")));
    const QJsonValue dValue = message.value(QStringLiteral("d"));
    if (!op || !dValue.isObject()) {
        return;
    }
    const QJsonObject d = dValue.toObject();

    switch (*op) {
        case 0: {  // Hello
            sentPassword_ = false;
            QJsonObject identify{{QStringLiteral("rpcVersion"), 1},
                                 {QStringLiteral("eventSubscriptions"), 64}};
            const std::optional<QJsonObject> auth =
                stringObject(d.value(QStringLiteral("authentication")));
            const QString challengeKey = QStringLiteral("challenge");
            const QString saltKey = QStringLiteral("salt");
            // Without both a challenge and a salt no password is needed, and the identify message
            // goes out without one.
            if (auth && auth->contains(challengeKey) && auth->contains(saltKey)) {
                const std::optional<QString> password = keychain_.read(Keychain::obsAccount);
                if (password && !password->isEmpty()) {
                    sentPassword_ = true;
                    identify.insert(QStringLiteral("authentication"),
                                    authentication(*password, auth->value(saltKey).toString(),
                                                   auth->value(challengeKey).toString()));
                } else {
                    setStatus(Status::needsPassword);
                    warn(Status::needsPassword,
                         QStringLiteral("OBS asks for a password and none is stored"));
                    if (task) {
                        // The socket is released here rather than through disconnectFromServer(),
                        // which would turn needsPassword back into notRunning and make the next
                        // tick connect again without a password.
                        if (socket_ == task) {
                            socket_ = nullptr;
                        }
                        dropSocket(task);
                    }
                    return;
                }
            }
            send({{QStringLiteral("op"), 1}, {QStringLiteral("d"), identify}}, task);
            return;
        }
        case 2:  // Identified
            setStatus(Status::connected);
            // After a success, the next failure of any kind is logged again.
            warned_.reset();
            // Events report changes only, so the current state is asked for once. The request IDs
            // "stream" and "record" come back in the responses and tell them apart.
            send({{QStringLiteral("op"), 6},
                  {QStringLiteral("d"),
                   QJsonObject{{QStringLiteral("requestType"), QStringLiteral("GetStreamStatus")},
                               {QStringLiteral("requestId"), QStringLiteral("stream")}}}},
                 task);
            send({{QStringLiteral("op"), 6},
                  {QStringLiteral("d"),
                   QJsonObject{{QStringLiteral("requestType"), QStringLiteral("GetRecordStatus")},
                               {QStringLiteral("requestId"), QStringLiteral("record")}}}},
                 task);
            return;
        case 5: {  // Event
            const QJsonValue type = d.value(QStringLiteral("eventType"));
            // Each event concerns one output, so the other flag is passed on unchanged.
            const bool active = outputActive(d, QStringLiteral("eventData"));
            if (type == QStringLiteral("StreamStateChanged")) {
                setLive(active, recording_);
            } else if (type == QStringLiteral("RecordStateChanged")) {
                setLive(streaming_, active);
            }
            return;
        }
        case 7: {  // RequestResponse
            const QJsonValue id = d.value(QStringLiteral("requestId"));
            const bool active = outputActive(d, QStringLiteral("responseData"));
            if (id == QStringLiteral("stream")) {
                setLive(active, recording_);
            } else if (id == QStringLiteral("record")) {
                setLive(streaming_, active);
            }
            return;
        }
        default:
            return;
    }
}

void OBSMonitor::send(const QJsonObject& message, QWebSocket* task) {
    if (!task) {
        return;
    }
    task->sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
}

QString OBSMonitor::authentication(const QString& password, const QString& salt,
                                   const QString& challenge) {
    // The first digest goes into the second hash as its 44-character base64 text, not as the raw
    // 32 bytes; the server computes the same string to compare.
    const QByteArray secret =
        QCryptographicHash::hash((password + salt).toUtf8(), QCryptographicHash::Sha256).toBase64();
    return QString::fromLatin1(
        QCryptographicHash::hash(secret + challenge.toUtf8(), QCryptographicHash::Sha256)
            .toBase64());
}

void OBSMonitor::setLive(bool streaming, bool recording) {
    // isLive() is compared before and after, so a change of the flags that leaves it the same is
    // not reported. Both flags are stored before the signal and the callback, which therefore see
    // the new state.
    const bool was = isLive();
    streaming_ = streaming;
    recording_ = recording;
    const bool live = isLive();
    if (live != was) {
        emit isLiveChanged();
        if (onLiveChange_) {
            onLiveChange_(live);
        }
    }
}

}  // namespace lk
