// Learns of new versions from the update feed named in the information dictionary: fetches it
// on request, compares its version with the running one, says the outcome in one line of text
// and, for a newer version, opens the download page in the browser. No schedule of its own.
#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <chrono>
#include <optional>

#include "platform/Clock.h"

class QNetworkAccessManager;

namespace lk {

class BundleInfo;
class Workspace;

class UpdateChecker : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    Q_PROPERTY(bool isChecking READ isChecking NOTIFY isCheckingChanged)
    Q_PROPERTY(bool isConfigured READ isConfigured CONSTANT)
public:
    // A fetch that has not ended by then, or whose body grows past the cap, has failed.
    static constexpr std::chrono::milliseconds timeout{15000};
    static constexpr qint64 bodyLimit = 64 * 1024;

    static inline const QString notConfiguredText =
        QStringLiteral("Updates aren\u2019t set up in this build.");
    static inline const QString notCheckedText = QStringLiteral("Not checked yet.");
    static inline const QString checkingText = QStringLiteral("Checking\u2026");
    static inline const QString failedText =
        QStringLiteral("Couldn\u2019t check for updates. Try again later.");
    static inline const QString upToDateText = QStringLiteral("Larkspindle is up to date.");
    static QString availableText(const QString& version);

    // Reads the feed address from `info` now; the running version is read at each check.
    UpdateChecker(const BundleInfo& info, Workspace& workspace, QNetworkAccessManager& network,
                  Clock& clock, QObject* parent = nullptr);
    ~UpdateChecker() override;

    QString status() const { return status_; }
    bool isChecking() const { return isChecking_; }
    bool isConfigured() const { return feed_.has_value(); }
    const std::optional<QUrl>& feed() const { return feed_; }

    // Does nothing without a feed. A check already running does not hold a new one back; each
    // writes its own outcome when it ends.
    Q_INVOKABLE void check();

    // Whether a download address may be handed to the browser: a web page, nothing else.
    static bool isDownloadAddress(const QUrl& url);

signals:
    void statusChanged();
    void isCheckingChanged();

private:
    void finish(const std::optional<QByteArray>& body, const QString& failure);
    void setStatus(const QString& status);

    const BundleInfo& info_;
    Workspace& workspace_;
    QNetworkAccessManager& network_;
    Clock& clock_;
    std::optional<QUrl> feed_;
    QString status_;
    bool isChecking_ = false;
    // The last failure warned about, so a failure repeated check after check warns once.
    QString lastFailure_;
};

}  // namespace lk
