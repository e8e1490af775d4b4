// OBSMonitor's handling of server messages on arbitrary input: a sequence of messages (one
// per line; the first byte says whether a password is stored). It must never crash, and the
// live reports must stay consistent: onLiveChange alternates and ends at isLive.
#include <QList>
#include <cstdint>
#include <cstdlib>

#include "obs/Keychain.h"
#include "obs/OBSMonitor.h"
#include "platform/Defaults.h"
#include "platform/SecretStore.h"
#include "platform/Workspace.h"

namespace {

// Just enough platform for messages handled without a connection.
class NoWorkspace : public lk::Workspace {
public:
    QList<lk::RunningApp> runningApplications() const override { return {}; }
    std::optional<lk::RunningApp> runningApplication(std::int32_t) const override { return {}; }
    std::optional<QString> applicationLocation(const QString&) const override { return {}; }
    QIcon fileIcon(const QString&) const override { return {}; }
    QIcon symbolImage(const QString&) const override { return {}; }
    bool openUrl(const QUrl&) override { return false; }
    bool openApplication(const QString&) override { return false; }
};

class NoDefaults : public lk::Defaults {
public:
    QVariant value(const QString&) const override { return {}; }
    void setValue(const QString&, const QVariant&) override {}
    void remove(const QString&) override {}
};

// Time stands still here: both clocks return the same value on each call, and after() drops its
// callback and hands back a bare Wait. Nothing the monitor schedules ever fires, so a run depends
// on the input bytes alone.
class StoppedClock : public lk::Clock {
public:
    TimePoint now() const override { return {}; }
    QDateTime wallNow() const override { return {}; }
    std::unique_ptr<Wait> after(Duration, QObject*, std::function<void()>) override {
        return std::make_unique<Wait>();
    }
};

// One slot for whatever service and account are named: a read returns the last value added, and a
// delete empties it.
class OneSecret : public lk::SecretStore {
public:
    std::optional<QByteArray> secret;
    std::optional<QByteArray> copyMatching(const QString&, const QString&) override {
        return secret;
    }
    void deleteItem(const QString&, const QString&) override { secret.reset(); }
    void add(const QString&, const QString&, const QByteArray& data) override { secret = data; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    NoWorkspace workspace;
    NoDefaults defaults;
    StoppedClock clock;
    OneSecret secrets;
    lk::Keychain keychain(secrets);
    // The lowest bit decides: a first byte of '1' (0x31) stores the password, '0' (0x30) does not.
    if (data[0] & 1) {
        keychain.write(QStringLiteral("supersecretpassword"), lk::Keychain::obsAccount);
    }
    lk::OBSMonitor monitor(workspace, defaults, clock, keychain);
    QList<bool> changes;
    monitor.setOnLiveChange([&](bool live) { changes.append(live); });

    // An input of one byte leaves nothing here, and split then gives a single empty line, so
    // handle() still runs once.
    const QByteArray input(reinterpret_cast<const char*>(data + 1),
                           static_cast<qsizetype>(size - 1));
    for (const QByteArray& line : input.split('\n')) {
        monitor.handle(QString::fromUtf8(line), nullptr);
        // The range check takes unreachable as the last enumerator; a status added after it would
        // abort here.
        const auto status = static_cast<int>(monitor.status());
        if (status < 0 || status > static_cast<int>(lk::OBSMonitor::Status::unreachable)) {
            std::abort();
        }
    }
    for (qsizetype i = 0; i < changes.size(); ++i) {
        // At i = 0 the right side is false, so a first report of false aborts; at i = 1 it is
        // true, so a second true does. Two equal reports in a row therefore always fail.
        if (changes[i] == (i % 2 == 1)) {  // must go true, false, true, …
            std::abort();
        }
    }
    if (!changes.isEmpty() && changes.last() != monitor.isLive()) {
        std::abort();
    }
    // The check above needs a last report. Without any report the monitor must still be not live,
    // or it went live silently.
    if (changes.isEmpty() && monitor.isLive()) {
        std::abort();
    }
    return 0;
}
