#include "PermissionNoteState.h"

namespace lk {

void PermissionNoteState::setPermission(AudioPermission* permission) {
    if (permission_ == permission) {
        return;
    }
    disconnect(statusConnection_);
    permission_ = permission;
    if (permission_) {
        statusConnection_ = connect(permission_, &AudioPermission::statusChanged, this,
                                    &PermissionNoteState::buttonTextChanged);
    }
    emit permissionChanged();
    emit buttonTextChanged();
}

QString PermissionNoteState::buttonText() const {
    if (permission_ && permission_->status() == AudioPermission::Status::notDetermined) {
        return tr("Allow Audio Access…");
    }
    return tr("Open Privacy Settings…");
}

void PermissionNoteState::ask() {
    if (permission_) {
        permission_->ask();
    }
}

}  // namespace lk
