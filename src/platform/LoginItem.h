// The login-item seam: whether the program opens when the user logs in, and asking for it to
// (or not to). Registration and unregistration can fail; the status is read again afterwards.
#pragma once

#include <QString>
#include <optional>

namespace lk {

enum class LoginItemStatus { notRegistered, enabled };

class LoginItem {
public:
    virtual ~LoginItem() = default;
    virtual LoginItemStatus status() const = 0;
    // Absent on success; otherwise what went wrong.
    [[nodiscard]] virtual std::optional<QString> registerItem() = 0;
    [[nodiscard]] virtual std::optional<QString> unregisterItem() = 0;
};

}  // namespace lk
