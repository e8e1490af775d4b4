/*
 * Carries the OBS password between its field, the keychain and the monitor; editing alone stores
 * nothing until save().
 */
#include "ui/settings/ObsPasswordModel.h"

#include "base/Assign.h"

namespace lk {

ObsPasswordModel::ObsPasswordModel(Keychain keychain, OBSMonitor& monitor, QObject* parent)
    : QObject(parent), keychain_(keychain), monitor_(monitor) {
    connect(&monitor_, &OBSMonitor::statusChanged, this, &ObsPasswordModel::statusTextChanged);
}

void ObsPasswordModel::setPassword(const QString& password) {
    lk::assign(this, password_, password, &ObsPasswordModel::passwordChanged);
}

void ObsPasswordModel::appear() {
    // With no stored password the field becomes empty, and unsaved text is replaced each time.
    setPassword(keychain_.read(Keychain::obsAccount).value_or(QString()));
}

void ObsPasswordModel::save() {
    keychain_.write(password_, Keychain::obsAccount);
    monitor_.reconnect();
}

}  // namespace lk
