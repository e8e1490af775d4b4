// One fetch of the update feed: a plain GET whose whole body is handed over, or a failure.
// Any HTTP status counts as an answer; a transport error, a fetch not done within the time-out
// and a body past the cap do not. Owns its reply: destroying the fetch aborts it.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>
#include <chrono>
#include <memory>
#include <optional>

#include "platform/Clock.h"

class QNetworkAccessManager;
class QNetworkReply;

namespace lk {

class FeedFetch : public QObject {
    Q_OBJECT
public:
    // Starts at once.
    FeedFetch(QNetworkAccessManager& network, Clock& clock, const QUrl& url,
              std::chrono::milliseconds timeout, qint64 bodyLimit, QObject* parent = nullptr);
    ~FeedFetch() override;

signals:
    // Once: the body, or absent with what went wrong (for the log).
    void done(const std::optional<QByteArray>& body, const QString& failure);

private:
    void read();
    void fail(const QString& failure);
    void finished();

    QNetworkReply* reply_ = nullptr;
    std::unique_ptr<Clock::Wait> deadline_;
    qint64 bodyLimit_;
    QByteArray body_;
    bool ended_ = false;
};

}  // namespace lk
