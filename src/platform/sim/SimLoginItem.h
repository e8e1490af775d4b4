// Simulated login item: a flag, with registration and unregistration failures the test can
// switch on.
#pragma once

#include "platform/LoginItem.h"

namespace lk {

class SimLoginItem : public LoginItem {
public:
    LoginItemStatus status() const override { return status_; }
    std::optional<QString> registerItem() override;
    std::optional<QString> unregisterItem() override;

    // A refused request leaves the status as it was and reports an error.
    void setFailing(bool failing) { failing_ = failing; }
    void setStatus(LoginItemStatus status) { status_ = status; }

private:
    LoginItemStatus status_ = LoginItemStatus::notRegistered;
    bool failing_ = false;
};

}  // namespace lk
