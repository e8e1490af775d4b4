// Watches OBS Studio on this machine through its WebSocket server (protocol 5) and reports
// whether it is streaming or recording. While started it looks every 5 seconds whether OBS
// runs, connects and identifies (answering a password challenge from the keychain), asks for
// the stream and record states once and then follows the output events.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "obs/Keychain.h"
#include "platform/Clock.h"

class QJsonObject;
class QWebSocket;

namespace lk {

class Defaults;
class Workspace;

class OBSMonitor : public QObject {
    Q_OBJECT
    Q_PROPERTY(lk::OBSMonitor::Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY statusChanged)
    Q_PROPERTY(bool isLive READ isLive NOTIFY isLiveChanged)
public:
    enum class Status {
        off,
        notRunning,
        connecting,
        connected,
        needsPassword,
        wrongPassword,
        unreachable
    };
    Q_ENUM(Status)

    static constexpr std::chrono::seconds tickInterval{5};
    static constexpr int defaultPort = 4455;
    static inline const QString bundleID = QStringLiteral("com.obsproject.obs-studio");

    OBSMonitor(Workspace& workspace, Defaults& defaults, Clock& clock, Keychain keychain,
               QObject* parent = nullptr);
    ~OBSMonitor() override;

    static QString text(Status status);

    Status status() const { return status_; }
    QString statusText() const { return text(status_); }
    bool isLive() const { return streaming_ || recording_; }
    // Called with the new value each time isLive changes.
    void setOnLiveChange(std::function<void(bool)> action) { onLiveChange_ = std::move(action); }

    void start();
    void stop();
    // Drops the connection and tries again at once (after a new password was stored).
    void reconnect();

    // One step of the watching loop.
    void tick();
    // One server message received on `task` (may be null: nothing is sent then).
    void handle(const QString& text, QWebSocket* task);

    // "obsPort" when it holds an integer, otherwise 4455.
    qint64 port() const;
    static QString authentication(const QString& password, const QString& salt,
                                  const QString& challenge);

signals:
    void statusChanged();
    void isLiveChanged();

private:
    // A failure the user may wonder about, logged once until it changes or OBS answers.
    void warn(Status failure, const QString& text);
    std::optional<Status> warned_;
    void step(quint64 generation);
    void connectToServer();
    void disconnectFromServer();
    void receive(QWebSocket* task);
    void failed(QWebSocket* task);
    void dropSocket(QWebSocket* task);
    void send(const QJsonObject& message, QWebSocket* task);
    void setLive(bool streaming, bool recording);
    void setStatus(Status status);

    Workspace& workspace_;
    Defaults& defaults_;
    Clock& clock_;
    Keychain keychain_;
    std::function<void(bool)> onLiveChange_;

    Status status_ = Status::off;
    QPointer<QWebSocket> socket_;
    bool loop_ = false;
    quint64 loopGeneration_ = 0;
    std::unique_ptr<Clock::Wait> wait_;
    bool streaming_ = false;
    bool recording_ = false;
    bool sentPassword_ = false;
};

}  // namespace lk
