/*
 * Stores text secrets as UTF-8 items in the platform's secret store, and reads them back strictly.
 * Writing replaces an item by deleting it and then adding the new value.
 */
#include "obs/Keychain.h"

#include <QStringDecoder>

#include "platform/SecretStore.h"

namespace lk {

std::optional<QString> Keychain::read(const QString& account) const {
    const std::optional<QByteArray> data = store_->copyMatching(service, account);
    if (!data) {
        return std::nullopt;
    }
    // Strict: bytes that are not UTF-8 are no password rather than a mangled one.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    // A leading byte order mark is kept as a character, and a sequence cut off at the end counts
    // as an error.
    QString text = decoder(*data);
    if (decoder.hasError()) {
        return std::nullopt;
    }
    return text;
}

void Keychain::write(const QString& value, const QString& account) const {
    store_->deleteItem(service, account);
    // The old item is already deleted, so stopping here is what removes it.
    if (value.isEmpty()) {
        return;
    }
    store_->add(service, account, value.toUtf8());
}

}  // namespace lk
