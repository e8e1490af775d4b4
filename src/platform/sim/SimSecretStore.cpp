/*
 * Holds secrets in a map under the service and account pair. Each operation tests the failing
 * switch before it touches the map, so items survive a failing spell and can be read again after
 * it.
 */
#include "platform/sim/SimSecretStore.h"

namespace lk {

std::optional<QByteArray> SimSecretStore::copyMatching(const QString& service,
                                                       const QString& account) {
    // Counted ahead of the failure test, so failed and missed reads count too.
    ++readCalls_;
    if (failing_) {
        return std::nullopt;
    }
    const auto it = items_.find({service, account});
    if (it == items_.end()) {
        return std::nullopt;
    }
    return it->second;
}

void SimSecretStore::deleteItem(const QString& service, const QString& account) {
    if (!failing_) {
        items_.erase({service, account});
    }
}

void SimSecretStore::add(const QString& service, const QString& account, const QByteArray& data) {
    // Like a keychain, adding over an existing item fails: the caller deletes first.
    if (!failing_) {
        items_.emplace(Key{service, account}, data);
    }
}

}  // namespace lk
