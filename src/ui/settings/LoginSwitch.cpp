/*
 * Mirrors the login item's status in on_, which set() changes first and apply() then corrects from
 * the system.
 */
#include "ui/settings/LoginSwitch.h"

#include "base/Assign.h"
#include "platform/LoginItem.h"

namespace lk {

LoginSwitch::LoginSwitch(LoginItem& item, QObject* parent)
    : QObject(parent), item_(item), on_(item.status() == LoginItemStatus::enabled) {}

void LoginSwitch::set(bool on) {
    if (on == on_) {
        return;
    }
    const bool before = on_;
    on_ = on;
    apply(on, true);
    if (on_ != before) {
        emit onChanged();
    }
}

void LoginSwitch::apply(bool on, bool again) {
    // Errors are not shown: the status read back says what happened.
    (void)(on ? item_.registerItem() : item_.unregisterItem());
    const bool now = item_.status() == LoginItemStatus::enabled;
    if (now == on_) {
        return;
    }
    on_ = now;
    // The second pass gets false, which limits a change to two requests. If registering fails, on_
    // goes back to false and one unregister request follows.
    if (again) {
        apply(now, false);
    }
}

}  // namespace lk
