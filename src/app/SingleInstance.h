// One running program per user. A later launch hands its URLs to the running instance over
// a local socket in the user's private runtime folder and exits; the instance accepts only
// peers of its own user (checked by the kernel's peer credentials, not just file modes).
#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

namespace lk {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `socketPath` is a file path; defaultPath() is the one the program uses.
    explicit SingleInstance(QString socketPath, QObject* parent = nullptr);
    ~SingleInstance() override;

    static QString defaultPath();

    // Hands `urls` (possibly none) to a running instance. True when one took them, so the
    // caller should exit; false when there is none to hand them to.
    bool handOff(const QStringList& urls, int timeoutMs = 3000) const;
    // Becomes the running instance. A socket left behind by a crashed instance is replaced;
    // false when another instance runs (or is starting) or the folder cannot be used.
    bool listen();

    // Largest hand-off accepted; a launch passes a few URLs, not megabytes.
    static constexpr qint64 maxMessageBytes = 64 * 1024;

signals:
    // The URLs of one later launch, in the order it was given them; empty for a bare launch.
    void launched(const QStringList& urls);

private:
    void accept();

    QString path_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer server_;
};

}  // namespace lk
