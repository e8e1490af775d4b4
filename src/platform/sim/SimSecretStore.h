// Simulated secret store: items in memory, keyed by service and account, with failures the
// test can switch on.
#pragma once

#include <QByteArray>
#include <QString>
#include <map>
#include <utility>

#include "platform/SecretStore.h"

namespace lk {

class SimSecretStore : public SecretStore {
public:
    std::optional<QByteArray> copyMatching(const QString& service, const QString& account) override;
    void deleteItem(const QString& service, const QString& account) override;
    void add(const QString& service, const QString& account, const QByteArray& data) override;

    // A locked or absent keyring: reads give none, deletes and adds do nothing.
    void setFailing(bool failing) { failing_ = failing; }

    int itemCount() const { return static_cast<int>(items_.size()); }
    int readCalls() const { return readCalls_; }

private:
    using Key = std::pair<QString, QString>;
    std::map<Key, QByteArray> items_;
    bool failing_ = false;
    int readCalls_ = 0;
};

}  // namespace lk
