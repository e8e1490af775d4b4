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

    enum class Role {
        instance,         // this process is the running instance now
        anotherInstance,  // another one runs, or is starting: hand over to it
        unavailable,      // no private folder or socket: run without a single instance
    };

    // Hands `urls` (possibly none) to a running instance of our own user. True when one took
    // them, so the caller should exit; false when there is none to hand them to.
    bool handOff(const QStringList& urls, int timeoutMs = 3000) const;
    // Becomes the running instance unless another one holds the lock. A socket left behind by
    // a crashed instance is replaced.
    Role listen();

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
