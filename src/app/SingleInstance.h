// One running program per user. A later launch, or a command run from a terminal, hands its
// command line to the running instance over a local socket in the user's private runtime
// folder and prints the instance's reply; the instance accepts only peers of its own user
// (checked by the kernel's peer credentials, not just file modes).
#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QLocalSocket;

namespace lk {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // What the instance answers a command line: the exit status and the text for the sender's
    // standard output and error.
    struct Reply {
        int status = 0;
        QString out;
        QString err;
        bool operator==(const Reply&) const = default;
    };
    using Handler = std::function<Reply(const QStringList& arguments)>;

    // `socketPath` is a file path; defaultPath() is the one the program uses.
    explicit SingleInstance(QString socketPath, QObject* parent = nullptr);
    ~SingleInstance() override;

    static QString defaultPath();

    enum class Role {
        instance,         // this process is the running instance now
        anotherInstance,  // another one runs, or is starting: hand over to it
        unavailable,      // no private folder or socket: run without a single instance
    };

    // Hands `arguments` (a command line without the program's name) to a running instance of
    // our own user and waits for its reply. None when there is no instance to take them; an
    // instance that takes them but does not answer, or a command line past the size the
    // instance accepts, gives a failure reply.
    std::optional<Reply> send(const QStringList& arguments, int timeoutMs = 10000) const;
    // Whether some process holds the instance's lock: one runs, or is starting.
    bool anotherHoldsLock() const;
    // Becomes the running instance unless another one holds the lock. A socket left behind by
    // a crashed instance is replaced.
    Role listen();
    // Answers every command line that later launches send; without one they get a failure.
    void setHandler(Handler handler) { handler_ = std::move(handler); }

    // Largest request accepted; a command line is a few words or URLs, not megabytes.
    static constexpr qint64 maxMessageBytes = 64 * 1024;
    // Largest reply read: a list of every row fits many times over.
    static constexpr qint64 maxReplyBytes = 4 * 1024 * 1024;

private:
    void accept();
    void answer(QLocalSocket* socket, const QByteArray& request);

    QString path_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer server_;
    Handler handler_;
};

}  // namespace lk
