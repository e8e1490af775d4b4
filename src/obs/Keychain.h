// Short secrets of the program (the OBS WebSocket password, the scene-URL key), one item
// per account under the program's service name, kept by the platform's secret store.
#pragma once

#include <QString>
#include <optional>

namespace lk {

class SecretStore;

class Keychain {
public:
    static inline const QString service = QStringLiteral("app.larkspindle.mac");
    static inline const QString obsAccount = QStringLiteral("obs-websocket");
    static inline const QString linkKeyAccount = QStringLiteral("linkKey");

    explicit Keychain(SecretStore& store) : store_(&store) {}

    // The stored password, or none when there is none, it is not UTF-8 or the store failed.
    std::optional<QString> read(const QString& account) const;
    // Replaces the account's item; the empty value removes it. Failures are silent.
    void write(const QString& value, const QString& account) const;

private:
    SecretStore* store_;
};

}  // namespace lk
