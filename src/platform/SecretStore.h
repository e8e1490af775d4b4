// The secrets seam: generic-password items keyed by service and account, holding bytes.
// Every call returns in bounded time and swallows failures: a read that fails is none, a
// failed delete or add leaves the store as it was.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace lk {

class SecretStore {
public:
    virtual ~SecretStore() = default;
    virtual std::optional<QByteArray> copyMatching(const QString& service,
                                                   const QString& account) = 0;
    virtual void deleteItem(const QString& service, const QString& account) = 0;
    virtual void add(const QString& service, const QString& account, const QByteArray& data) = 0;
};

}  // namespace lk
