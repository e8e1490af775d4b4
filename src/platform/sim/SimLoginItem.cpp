/*
 * An empty optional means success and a string is the error; the failure check comes first, and
 * repeating a successful request sets the same status again.
 */
#include "platform/sim/SimLoginItem.h"

namespace lk {

std::optional<QString> SimLoginItem::registerItem() {
    if (failing_) {
        return QStringLiteral("The login item could not be registered.");
    }
    status_ = LoginItemStatus::enabled;
    return std::nullopt;
}

std::optional<QString> SimLoginItem::unregisterItem() {
    if (failing_) {
        return QStringLiteral("The login item could not be unregistered.");
    }
    status_ = LoginItemStatus::notRegistered;
    return std::nullopt;
}

}  // namespace lk
