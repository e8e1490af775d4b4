/*
 * Rebuilds the tray label from scratch whenever quieting, the active scene or the scene list
 * changes. A scene in force takes precedence over quieted apps, and the plain name is left when
 * neither applies.
 */
#include "MenuBarIcon.h"

#include "base/Assign.h"
#include "control/SceneController.h"
#include "store/AudioStore.h"

namespace lk {

MenuBarIcon::MenuBarIcon(AudioStore& audio, SceneController& scenes, QObject* parent)
    : QObject(parent), audio_(audio), scenes_(scenes) {
    connect(&audio_, &AudioStore::isQuietingChanged, this, &MenuBarIcon::rebuild);
    connect(&scenes_, &SceneController::activeIDChanged, this, &MenuBarIcon::rebuild);
    // A rename of the scene in force.
    connect(&scenes_, &SceneController::scenesChanged, this, &MenuBarIcon::rebuild);
    // The signals report only later changes, so the first label is made here.
    rebuild();
}

void MenuBarIcon::rebuild() {
    QString text = tr("Larkspindle");
    const std::optional<QString> id = scenes_.activeID();
    // An active id that finds no scene falls through to the quieting test.
    if (const std::optional<SoundScene> scene = id ? scenes_.scene(*id) : std::nullopt) {
        text = tr("Larkspindle, %1 is on").arg(scene->name);
    } else if (audio_.isQuieting()) {
        text = tr("Larkspindle, some apps are quieted");
    }
    assign(this, label_, std::move(text), &MenuBarIcon::labelChanged);
}

}  // namespace lk
