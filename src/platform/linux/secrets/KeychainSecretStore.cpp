#include "platform/linux/secrets/KeychainSecretStore.h"

#include <qt6keychain/keychain.h>

#include <QCoreApplication>
#include <QSemaphore>
#include <QThread>
#include <atomic>
#include <memory>

#include "base/Log.h"

namespace lk {

namespace {

enum class Kind { read, remove, write };

// One job's result, shared between the caller and the keyring thread.
struct Outcome {
    enum State { pending, done, abandoned };
    QSemaphore finished;
    std::atomic<int> state{pending};
    bool ok = false;
    QByteArray data;
    QString problem;  // why it failed, when that is worth telling; never a secret
};

// QtKeychain queues every job of the process behind one executor object, which must stay in
// one living thread: so one keyring thread serves every store, until the application ends.
// Calls wait on it with a bound instead of spinning a nested event loop on the caller's.
class KeyringThread {
public:
    static KeyringThread& instance() {
        static KeyringThread* thread = new KeyringThread;  // stopped by the post routine
        return *thread;
    }

    // Jobs that timed out and have not finished: while there are any, the keyring is stuck
    // and its queue is blocked behind them.
    bool stuck() const { return outstanding_.load(std::memory_order_acquire) > 0; }

    std::shared_ptr<Outcome> start(Kind kind, const QString& service, const QString& account,
                                   const QByteArray& data) {
        auto outcome = std::make_shared<Outcome>();
        QMetaObject::invokeMethod(
            worker_,
            [this, outcome, kind, service, account, data] {
                QKeychain::Job* job = nullptr;
                switch (kind) {
                    case Kind::read:
                        job = new QKeychain::ReadPasswordJob(service, worker_);
                        break;
                    case Kind::remove:
                        job = new QKeychain::DeletePasswordJob(service, worker_);
                        break;
                    case Kind::write: {
                        auto* write = new QKeychain::WritePasswordJob(service, worker_);
                        // Text, so other tools show the password as it is.
                        write->setTextData(QString::fromUtf8(data));
                        job = write;
                        break;
                    }
                }
                job->setInsecureFallback(false);
                job->setAutoDelete(true);
                job->setKey(account);
                QObject::connect(job, &QKeychain::Job::finished, worker_,
                                 [this, outcome, kind](QKeychain::Job* finished) {
                                     complete(*outcome, kind, finished);
                                 });
                job->start();
            },
            Qt::QueuedConnection);
        return outcome;
    }

    // Waits for the outcome at most `bound`; false when it did not come in time.
    bool wait(Outcome& outcome, std::chrono::milliseconds bound) {
        if (outcome.finished.tryAcquire(1, static_cast<int>(bound.count()))) {
            // Pairs with the release in complete(), so the result fields are visible.
            return outcome.state.load(std::memory_order_acquire) == Outcome::done;
        }
        outstanding_.fetch_add(1, std::memory_order_acq_rel);
        int expected = Outcome::pending;
        if (outcome.state.compare_exchange_strong(expected, Outcome::abandoned,
                                                  std::memory_order_acq_rel)) {
            return false;
        }
        // It finished between the timeout and now.
        outstanding_.fetch_sub(1, std::memory_order_acq_rel);
        outcome.finished.acquire();
        return expected == Outcome::done;
    }

private:
    KeyringThread() {
        thread_ = new QThread;
        thread_->setObjectName(QStringLiteral("keyring"));
        worker_ = new QObject;
        worker_->moveToThread(thread_);
        QObject::connect(thread_, &QThread::finished, worker_, &QObject::deleteLater);
        thread_->start();
        qAddPostRoutine(&KeyringThread::stop);
    }

    static void stop() {
        KeyringThread& self = instance();
        self.thread_->quit();
        // Its loop never blocks (jobs are asynchronous), so this returns at once; if it
        // did not, the thread is left to the process exit rather than destroyed running.
        if (self.thread_->wait(1000)) {
            delete self.thread_;
            self.thread_ = nullptr;
        }
    }

    void complete(Outcome& outcome, Kind kind, QKeychain::Job* job) {
        outcome.ok = job->error() == QKeychain::NoError;
        // No item is an answer, not a failure.
        if (!outcome.ok && job->error() != QKeychain::EntryNotFound) {
            outcome.problem = job->errorString();
        }
        if (outcome.ok && kind == Kind::read) {
            outcome.data = static_cast<QKeychain::ReadPasswordJob*>(job)->binaryData();
        }
        int expected = Outcome::pending;
        if (outcome.state.compare_exchange_strong(expected, Outcome::done,
                                                  std::memory_order_acq_rel)) {
            outcome.finished.release();
        } else {
            outstanding_.fetch_sub(1, std::memory_order_acq_rel);
        }
    }

    QThread* thread_ = nullptr;
    QObject* worker_ = nullptr;
    std::atomic<int> outstanding_{0};
};

}  // namespace

// Runs one job; none when it failed, timed out, or the keyring is stuck.
std::optional<QByteArray> KeychainSecretStore::run(int kind, const QString& service,
                                                   const QString& account, const QByteArray& data) {
    if (!QCoreApplication::instance()) {
        return std::nullopt;
    }
    KeyringThread& keyring = KeyringThread::instance();
    if (keyring.stuck()) {
        report(QStringLiteral("it has not answered an earlier request yet"));
        return std::nullopt;
    }
    const auto outcome = keyring.start(Kind(kind), service, account, data);
    if (!keyring.wait(*outcome, bound_)) {
        report(QStringLiteral("it did not answer within %1 ms").arg(bound_.count()));
        return std::nullopt;
    }
    if (!outcome->ok) {
        if (!outcome->problem.isEmpty()) {
            report(outcome->problem);
        }
        return std::nullopt;
    }
    report({});
    return outcome->data;
}

void KeychainSecretStore::report(const QString& problem) {
    if (problem == problem_) {
        return;
    }
    problem_ = problem;
    if (!problem.isEmpty()) {
        qCWarning(lkSecrets).noquote() << "The keyring failed:" << problem;
    }
}

KeychainSecretStore::KeychainSecretStore(std::chrono::milliseconds bound) : bound_(bound) {}

std::optional<QByteArray> KeychainSecretStore::copyMatching(const QString& service,
                                                            const QString& account) {
    return run(int(Kind::read), service, account, {});
}

void KeychainSecretStore::deleteItem(const QString& service, const QString& account) {
    run(int(Kind::remove), service, account, {});
}

void KeychainSecretStore::add(const QString& service, const QString& account,
                              const QByteArray& data) {
    run(int(Kind::write), service, account, data);
}

}  // namespace lk
