/*
 * Derives the button's text and presence from the permission on each read, and passes its status
 * changes on to QML.
 */
#include "PermissionNoteState.h"

namespace lk {

void PermissionNoteState::setPermission(AudioPermission* permission) {
    if (permission_ == permission) {
        return;
    }
    // Without this, a replaced permission would go on signalling through this object.
    disconnect(statusConnection_);
    permission_ = permission;
    if (permission_) {
        statusConnection_ = connect(permission_, &AudioPermission::statusChanged, this,
                                    &PermissionNoteState::buttonTextChanged);
    }
    emit permissionChanged();
    // Also the notify signal of hasButton, which depends on the same status.
    emit buttonTextChanged();
}

QString PermissionNoteState::buttonText() const {
    // No permission at all gives the settings text too, but hasButton() is then false.
    if (permission_ && permission_->status() == AudioPermission::Status::notDetermined) {
        return tr("Allow Audio Access…");
    }
    return tr("Open Privacy Settings…");
}

bool PermissionNoteState::hasButton() const {
    return permission_ && (permission_->status() == AudioPermission::Status::notDetermined ||
                           permission_->canOpenSettings());
}

void PermissionNoteState::ask() {
    if (permission_) {
        permission_->ask();
    }
}

}  // namespace lk
