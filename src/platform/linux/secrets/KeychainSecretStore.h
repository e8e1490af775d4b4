// The secret store on Linux: QtKeychain over the Secret Service (or KWallet), with no
// fallback to a plain file. Each call waits at most `bound` for the keyring; a keyring that
// does not answer (locked behind a prompt, or hung) makes further calls fail at once until
// its outstanding answer comes, so it costs the program one wait, not one per call.
#pragma once

#include <QString>
#include <chrono>
#include <optional>

#include "platform/SecretStore.h"

namespace lk {

class KeychainSecretStore : public SecretStore {
public:
    static constexpr std::chrono::milliseconds defaultBound{1500};

    explicit KeychainSecretStore(std::chrono::milliseconds bound = defaultBound);

    std::optional<QByteArray> copyMatching(const QString& service, const QString& account) override;
    void deleteItem(const QString& service, const QString& account) override;
    void add(const QString& service, const QString& account, const QByteArray& data) override;

private:
    std::optional<QByteArray> run(int kind, const QString& service, const QString& account,
                                  const QByteArray& data);
    // A warning when the keyring's trouble changes (once while it stays the same).
    void report(const QString& problem);

    std::chrono::milliseconds bound_;
    QString problem_;
};

}  // namespace lk
