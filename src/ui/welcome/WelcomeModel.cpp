/*
 * Works out the access row and the texts from the audio permission's status at each call and keeps
 * no copy of it, so forwarding one signal is enough to refresh the bindings.
 */
#include "ui/welcome/WelcomeModel.h"

#include "platform/Defaults.h"
#include "ui/settings/DesktopTexts.h"

namespace lk {

using Status = AudioPermission::Status;

bool WelcomeModel::isNeeded(const Defaults& defaults, Status status) {
    const QVariant shown = defaults.value(shownKey);
    // Only a stored boolean counts: the string "true" would pass toBool() but fails the type
    // check, and the welcome shows again.
    const bool finished = shown.typeId() == QMetaType::Bool && shown.toBool();
    // With a finished welcome, notDetermined still gives true, while denied and unknown give
    // false.
    return !finished || status == Status::notDetermined;
}

WelcomeModel::WelcomeModel(AudioPermission& permission, LoginItem& loginItem, QObject* parent)
    : QObject(parent), permission_(permission), launchAtLogin_(loginItem) {
    // Signal to signal: QML reads the getters again, which ask the permission afresh.
    connect(&permission, &AudioPermission::statusChanged, this, &WelcomeModel::statusChanged);
}

QString WelcomeModel::access() const {
    switch (permission_.status()) {
        case Status::granted:
            return QStringLiteral("allowed");
        case Status::denied:
            return QStringLiteral("openSettings");
        case Status::notDetermined:
        case Status::unknown:
            break;
    }
    return QStringLiteral("allow");
}

QString WelcomeModel::accessText() const {
    return permission_.status() == Status::denied ? texts::accessRefused : texts::accessExplained;
}

QString WelcomeModel::doneLabel() const {
    return permission_.status() == Status::granted ? QStringLiteral("Get Started")
                                                   : QStringLiteral("Later");
}

QString WelcomeModel::lead() const {
    return texts::welcomeLead;
}

QString WelcomeModel::whereItLives() const {
    return texts::whereItLives;
}

void WelcomeModel::openSettings() {
    permission_.openSettings();
}

}  // namespace lk
