/*
 * Decides by a lock file which process is the instance, and carries command lines to it over a
 * local socket. listen() takes the lock and opens the socket; in a later process send() connects,
 * writes one JSON line and blocks for one line back. On the instance's side accept() gathers bytes
 * until the line is whole, and answer() runs the handler and writes its reply. Both sides check
 * the peer's user before they exchange anything.
 */
#include "app/SingleInstance.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QStandardPaths>
#include <memory>

namespace lk {

namespace {

// Each side sends one line of compact JSON (which never holds a raw line break).
QByteArray line(const QJsonObject& object) {
    // The line break marks the end of the message for the reader at the other side.
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

std::optional<QJsonObject> parseLine(const QByteArray& bytes) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    return document.object();
}

std::optional<QStringList> decodeRequest(const QByteArray& bytes) {
    const auto object = parseLine(bytes);
    if (!object || !object->value(QLatin1String("arguments")).isArray()) {
        return std::nullopt;
    }
    QStringList arguments;
    // One argument that is not a string refuses the whole request; an empty array is a valid,
    // empty command line.
    for (const QJsonValue& value : object->value(QLatin1String("arguments")).toArray()) {
        if (!value.isString()) {
            return std::nullopt;
        }
        arguments << value.toString();
    }
    return arguments;
}

SingleInstance::Reply decodeReply(const QByteArray& bytes) {
    const auto object = parseLine(bytes);
    if (!object || !object->value(QLatin1String("status")).isDouble()) {
        return {1, {}, QStringLiteral("Larkspindle did not answer.\n")};
    }
    // A status that is not a whole number becomes 1, and missing texts become empty.
    return {object->value(QLatin1String("status")).toInt(1),
            object->value(QLatin1String("out")).toString(),
            object->value(QLatin1String("err")).toString()};
}

bool peerIsSameUser(qintptr descriptor) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    // The kernel fills in the peer's user; when it cannot, the peer counts as a stranger.
    if (getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) !=
        0) {
        return false;
    }
    return credentials.uid == geteuid();
}

// The folder must be ours and closed to everyone else, or the socket in it is not private.
bool folderIsPrivate(const QString& folder) {
    struct stat info {};
    if (stat(QFile::encodeName(folder).constData(), &info) != 0) {
        return false;
    }
    // Any group or other bit fails: 0700 passes, while 0750 leaves 050 under the mask.
    return S_ISDIR(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & 077) == 0;
}

QString lockPath(const QString& socketPath) {
    return socketPath + QStringLiteral(".lock");
}

}  // namespace

SingleInstance::SingleInstance(QString socketPath, QObject* parent)
    : QObject(parent), path_(std::move(socketPath)) {
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::accept);
}

SingleInstance::~SingleInstance() {
    // Closes the socket while lock_ is still held; the lock is released afterwards, with the
    // members.
    server_.close();
}

QString SingleInstance::defaultPath() {
    // The runtime folder is the user's own (mode 0700); Qt makes one under /tmp when unset.
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) +
           QStringLiteral("/larkspindle.socket");
}

std::optional<SingleInstance::Reply> SingleInstance::send(const QStringList& arguments,
                                                          int timeoutMs) const {
    const QByteArray request =
        line(QJsonObject{{QLatin1String("arguments"), QJsonArray::fromStringList(arguments)}});
    // The extra byte is the line break, so the limit matches accept(): 65536 bytes of JSON still
    // pass.
    if (request.size() > maxMessageBytes + 1) {
        return Reply{1, {}, QStringLiteral("larkspindle: the command line is too long\n")};
    }
    // Scene URLs carry the link key: they go only to a socket of our own user.
    if (!folderIsPrivate(QFileInfo(path_).absolutePath())) {
        return std::nullopt;
    }
    QLocalSocket socket;
    socket.connectToServer(path_);
    // Nothing has been written yet, so the caller can treat this as no instance running.
    if (!socket.waitForConnected(timeoutMs) || !peerIsSameUser(socket.socketDescriptor())) {
        return std::nullopt;
    }
    socket.write(request);
    QByteArray received;
    QElapsedTimer waited;
    waited.start();
    // One time budget, counted from after the connection, covers both writing the request and
    // waiting for the reply.
    while (!received.contains('\n') && received.size() <= maxReplyBytes &&
           waited.elapsed() < timeoutMs) {
        if (socket.bytesToWrite() > 0) {
            socket.waitForBytesWritten(int(timeoutMs - waited.elapsed()));
        } else if (!socket.waitForReadyRead(int(timeoutMs - waited.elapsed()))) {
            // The wait also fails when the instance closes the connection; what it sent before
            // that is still taken.
            received += socket.readAll();
            break;
        }
        received += socket.readAll();
    }
    // A failure reply, not none: the request may have been carried out, so the caller must not act
    // as if no instance ran.
    if (!received.contains('\n')) {
        return Reply{1, {}, QStringLiteral("Larkspindle did not answer.\n")};
    }
    return decodeReply(received.left(received.indexOf('\n')));
}

bool SingleInstance::anotherHoldsLock() const {
    QLockFile probe(lockPath(path_));
    // Zero means that age alone never makes a lock stale, however long the instance runs;
    // QLockFile still takes over one whose process is gone.
    probe.setStaleLockTime(0);
    if (probe.tryLock(0)) {
        probe.unlock();
        return false;
    }
    // Other errors, such as a folder that cannot be written, do not mean that somebody holds it.
    return probe.error() == QLockFile::LockFailedError;
}

SingleInstance::Role SingleInstance::listen() {
    const QString folder = QFileInfo(path_).absolutePath();
    // Only a folder made here gets its mode set, as mkpath() follows the umask; an existing one is
    // just checked.
    if (!QFileInfo::exists(folder)) {
        QDir().mkpath(folder);
        ::chmod(QFile::encodeName(folder).constData(), 0700);
    }
    if (!folderIsPrivate(folder)) {
        return Role::unavailable;
    }
    // The lock decides who is the instance; the socket is only how it is reached. (Qt may
    // place the socket by renaming over an existing file, so listen() alone would steal it.)
    lock_ = std::make_unique<QLockFile>(lockPath(path_));
    lock_->setStaleLockTime(0);
    // Must come before the old socket is removed, or a second launch would delete the socket of a
    // live instance.
    if (!lock_->tryLock(0)) {
        const bool held = lock_->error() == QLockFile::LockFailedError;
        lock_.reset();
        return held ? Role::anotherInstance : Role::unavailable;
    }
    // Whatever socket file is left belongs to a crashed instance.
    QLocalServer::removeServer(path_);
    if (!server_.listen(path_)) {
        // Nobody could reach this process without a socket, so it does not keep the lock.
        lock_.reset();
        return Role::unavailable;
    }
    return Role::instance;
}

void SingleInstance::accept() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        socket->setParent(this);
        // Covers each way a connection ends, abort() included.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsSameUser(socket->socketDescriptor())) {
            socket->abort();
            continue;
        }
        // Shared with the lambda, so the bytes of a line that comes in pieces survive between
        // calls.
        auto received = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, received] {
            if (received->contains('\n')) {
                return;  // answered already; anything more is ignored
            }
            *received += socket->readAll();
            // An unfinished line within the limit falls through both branches and waits for more.
            if (const qsizetype end = received->indexOf('\n'); end >= 0 && end <= maxMessageBytes) {
                answer(socket, received->left(end));
            } else if (received->size() > maxMessageBytes) {
                received->clear();
                socket->abort();
            }
        });
    }
}

void SingleInstance::answer(QLocalSocket* socket, const QByteArray& request) {
    const auto arguments = decodeRequest(request);
    if (!arguments) {
        // The sender gets no line back, which its send() reports as no answer.
        socket->abort();
        return;
    }
    // The handler drives the models, which may run the event loop: the peer may leave meanwhile.
    const QPointer<QLocalSocket> peer(socket);
    const Reply reply = handler_ ? handler_(*arguments)
                                 : Reply{1, {}, QStringLiteral("Larkspindle is still starting.\n")};
    // The command has been carried out all the same; only its reply is dropped.
    if (!peer) {
        return;
    }
    peer->write(line(QJsonObject{{QLatin1String("status"), reply.status},
                                 {QLatin1String("out"), reply.out},
                                 {QLatin1String("err"), reply.err}}));
    // Closes once the pending reply is written, where abort() would discard it.
    peer->disconnectFromServer();
}

}  // namespace lk
