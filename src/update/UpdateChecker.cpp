/*
 * Takes a check from request to outcome: check() starts a FeedFetch, its one done signal leads to
 * finish(), and that settles the status text. The feed address is fixed at construction and gates
 * every check. Fetches are children of the checker, so destroying it aborts those still running.
 */
#include "update/UpdateChecker.h"

#include "base/Assign.h"
#include "base/Log.h"
#include "platform/BundleInfo.h"
#include "platform/Workspace.h"
#include "update/FeedFetch.h"
#include "update/Release.h"
#include "update/VersionOrder.h"

namespace lk {

UpdateChecker::UpdateChecker(const BundleInfo& info, Workspace& workspace,
                             QNetworkAccessManager& network, Clock& clock, QObject* parent)
    : QObject(parent), info_(info), workspace_(workspace), network_(network), clock_(clock) {
    if (const auto text = info.string(QString::fromLatin1(BundleInfo::updateFeedKey));
        text && !text->isEmpty()) {
        // An address that doesn't parse leaves feed_ empty, just as a missing one does, so both
        // show the "not set up" text.
        if (const QUrl url(*text, QUrl::StrictMode); url.isValid()) {
            feed_ = url;
        }
    }
    status_ = feed_ ? notCheckedText : notConfiguredText;
}

UpdateChecker::~UpdateChecker() = default;

QString UpdateChecker::availableText(const QString& version) {
    return QStringLiteral("Version ") + version + QStringLiteral(" is available.");
}

bool UpdateChecker::isDownloadAddress(const QUrl& url) {
    // A feed naming file:, our own scheme or another handler must not make one click run
    // something else.
    return url.isValid() && (url.scheme() == u"http" || url.scheme() == u"https") &&
           !url.host().isEmpty();
}

void UpdateChecker::check() {
    if (!feed_) {
        return;
    }
    lk::assign(this, isChecking_, true, &UpdateChecker::isCheckingChanged);
    setStatus(checkingText);
    auto* fetch = new FeedFetch(network_, clock_, *feed_, timeout, bodyLimit, this);
    connect(fetch, &FeedFetch::done, this,
            [this, fetch](const std::optional<QByteArray>& body, const QString& failure) {
                // The fetch is still emitting done here, so it must not be deleted on the spot.
                fetch->deleteLater();
                finish(body, failure);
            });
}

void UpdateChecker::finish(const std::optional<QByteArray>& body, const QString& failure) {
    std::optional<Release> release;
    QString why = failure;
    if (body) {
        release = Release::decode(*body);
        if (!release) {
            why = QStringLiteral("the answer is not a feed record");
        }
    }
    if (!release) {
        // True only when the reason differs from the last one, which keeps a repeated failure out
        // of the log.
        if (lk::assign(lastFailure_, why)) {
            qCWarning(lkUpdate) << "Update check failed:" << why;
        }
        setStatus(failedText);
    } else {
        // Forgets the old reason, so the same failure after a success is logged again.
        lastFailure_.clear();
        const QString running =
            info_.string(QString::fromLatin1(BundleInfo::shortVersionKey)).value_or("0");
        // Without a bundle version, "0" stands in: its digit run is empty once zeros are stripped,
        // so "1.0" from the feed counts as newer.
        if (compareVersions(release->version, running) > 0) {
            setStatus(availableText(release->version));
            // The new version is announced even when its address is refused; only the browser
            // stays shut.
            if (const QUrl url(release->url, QUrl::StrictMode); isDownloadAddress(url)) {
                workspace_.openUrl(url);
            } else {
                qCWarning(lkUpdate)
                    << "The feed's download address is not a web page:" << url.scheme();
            }
        } else {
            setStatus(upToDateText);
        }
    }
    lk::assign(this, isChecking_, false, &UpdateChecker::isCheckingChanged);
}

void UpdateChecker::setStatus(const QString& status) {
    lk::assign(this, status_, status, &UpdateChecker::statusChanged);
}

}  // namespace lk
