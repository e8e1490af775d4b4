#include "update/FeedFetch.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace lk {

namespace {

// Errors Qt reports for an HTTP status: the server answered, and its body counts.
bool isStatusError(QNetworkReply::NetworkError error) {
    return (error >= QNetworkReply::ContentAccessDenied &&
            error <= QNetworkReply::UnknownContentError) ||
           (error >= QNetworkReply::InternalServerError &&
            error <= QNetworkReply::UnknownServerError);
}

}  // namespace

FeedFetch::FeedFetch(QNetworkAccessManager& network, Clock& clock, const QUrl& url,
                     std::chrono::milliseconds timeout, qint64 bodyLimit, QObject* parent)
    : QObject(parent), bodyLimit_(bodyLimit) {
    // No headers of our own, no authentication: the client's plain GET.
    reply_ = network.get(QNetworkRequest(url));
    reply_->setParent(this);
    // Qt's own buffer holds no more than the cap and one byte either.
    reply_->setReadBufferSize(bodyLimit + 1);
    connect(reply_, &QNetworkReply::metaDataChanged, this, [this] {
        const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > bodyLimit_) {
            fail(QStringLiteral("the feed announces %1 bytes").arg(length.toLongLong()));
        }
    });
    connect(reply_, &QNetworkReply::readyRead, this, &FeedFetch::read);
    connect(reply_, &QNetworkReply::finished, this, &FeedFetch::finished);
    deadline_ = clock.after(timeout, this, [this, timeout] {
        fail(QStringLiteral("no answer within %1 s").arg(timeout.count() / 1000.0));
    });
}

FeedFetch::~FeedFetch() {
    // Abort quietly: nobody waits for this outcome any more.
    ended_ = true;
    if (reply_ != nullptr) {
        reply_->abort();
    }
}

void FeedFetch::read() {
    if (ended_) {
        return;
    }
    // Read as it arrives, so no more than the cap and one chunk is ever held.
    body_ += reply_->readAll();
    if (body_.size() > bodyLimit_) {
        fail(QStringLiteral("the feed is larger than %1 bytes").arg(bodyLimit_));
    }
}

void FeedFetch::fail(const QString& failure) {
    if (ended_) {
        return;
    }
    ended_ = true;
    deadline_.reset();
    body_.clear();
    reply_->abort();
    emit done(std::nullopt, failure);
}

void FeedFetch::finished() {
    read();
    if (ended_) {
        return;
    }
    ended_ = true;
    deadline_.reset();
    const QNetworkReply::NetworkError error = reply_->error();
    const bool answered = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    if (error == QNetworkReply::NoError || (answered && isStatusError(error))) {
        emit done(body_, QString());
    } else {
        emit done(std::nullopt, reply_->errorString());
    }
}

}  // namespace lk
