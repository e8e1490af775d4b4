#include "app/SingleInstance.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <memory>

namespace lk {

namespace {

// The hand-off is UTF-8 lines, one URL each, ended by the peer closing its side.
QByteArray encodeUrls(const QStringList& urls) {
    QByteArray message;
    for (const QString& url : urls) {
        message += url.toUtf8().replace('\n', "%0A") + '\n';
    }
    return message;
}

QStringList decodeUrls(const QByteArray& message) {
    QStringList urls;
    for (const QByteArray& line : message.split('\n')) {
        if (!line.isEmpty()) {
            urls << QString::fromUtf8(line);
        }
    }
    return urls;
}

bool peerIsSameUser(qintptr descriptor) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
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
    return S_ISDIR(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & 077) == 0;
}

}  // namespace

SingleInstance::SingleInstance(QString socketPath, QObject* parent)
    : QObject(parent), path_(std::move(socketPath)) {
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::accept);
}

SingleInstance::~SingleInstance() {
    server_.close();
}

QString SingleInstance::defaultPath() {
    // The runtime folder is the user's own (mode 0700); Qt makes one under /tmp when unset.
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) +
           QStringLiteral("/larkspindle.socket");
}

bool SingleInstance::handOff(const QStringList& urls, int timeoutMs) const {
    // The URLs carry the link key: they go only to a socket of our own user.
    if (!folderIsPrivate(QFileInfo(path_).absolutePath())) {
        return false;
    }
    QLocalSocket socket;
    socket.connectToServer(path_);
    if (!socket.waitForConnected(timeoutMs) || !peerIsSameUser(socket.socketDescriptor())) {
        return false;
    }
    socket.write(encodeUrls(urls));
    if (!socket.waitForBytesWritten(timeoutMs) && socket.bytesToWrite() > 0) {
        return false;
    }
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) {
        socket.waitForDisconnected(timeoutMs);
    }
    return true;
}

SingleInstance::Role SingleInstance::listen() {
    const QString folder = QFileInfo(path_).absolutePath();
    if (!QFileInfo::exists(folder)) {
        QDir().mkpath(folder);
        ::chmod(QFile::encodeName(folder).constData(), 0700);
    }
    if (!folderIsPrivate(folder)) {
        return Role::unavailable;
    }
    // The lock decides who is the instance; the socket is only how it is reached. (Qt may
    // place the socket by renaming over an existing file, so listen() alone would steal it.)
    lock_ = std::make_unique<QLockFile>(path_ + QStringLiteral(".lock"));
    lock_->setStaleLockTime(0);
    if (!lock_->tryLock(0)) {
        const bool held = lock_->error() == QLockFile::LockFailedError;
        lock_.reset();
        return held ? Role::anotherInstance : Role::unavailable;
    }
    // Whatever socket file is left belongs to a crashed instance.
    QLocalServer::removeServer(path_);
    if (!server_.listen(path_)) {
        lock_.reset();
        return Role::unavailable;
    }
    return Role::instance;
}

void SingleInstance::accept() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        socket->setParent(this);
        if (!peerIsSameUser(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        struct Message {
            QByteArray bytes;
            bool tooLong = false;
        };
        auto message = std::make_shared<Message>();
        connect(socket, &QLocalSocket::readyRead, socket, [socket, message] {
            message->bytes += socket->readAll();
            if (message->bytes.size() > maxMessageBytes) {
                message->tooLong = true;
                message->bytes.clear();
                socket->abort();
            }
        });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket, message] {
            if (!message->tooLong) {
                message->bytes += socket->readAll();
            }
            socket->deleteLater();
            if (!message->tooLong && message->bytes.size() <= maxMessageBytes) {
                emit launched(decodeUrls(message->bytes));
            }
        });
    }
}

}  // namespace lk
