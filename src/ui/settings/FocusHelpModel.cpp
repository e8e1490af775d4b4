/*
 * Holds what the help sheet shows for one scene and passes the shortcut settings on to the focus
 * watcher. Both addresses are made in the constructor from a copied scene, so later edits to the
 * scene do not reach an open sheet.
 */
#include "ui/settings/FocusHelpModel.h"

#include <QClipboard>
#include <QGuiApplication>

#include "control/SceneController.h"
#include "platform/FocusWatcher.h"

namespace lk {

FocusHelpModel::FocusHelpModel(SceneController& scenes, FocusWatcher& focus,
                               const SoundScene& scene, QObject* parent)
    : QObject(parent),
      focus_(focus),
      scene_(scene),
      onAddress_(scenes.link(scene, QStringLiteral("on"))),
      offAddress_(scenes.link(scene, QStringLiteral("off"))) {}

QString FocusHelpModel::title() const {
    return QStringLiteral("Turn “") + scene_.name + QStringLiteral("” on with a Focus");
}

bool FocusHelpModel::canOpenShortcutSettings() const {
    return focus_.canOpenShortcutSettings();
}

// Static, as it needs no scene, but a QGuiApplication must exist for the clipboard.
void FocusHelpModel::copy(const QString& address) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(address);
}

void FocusHelpModel::openShortcutSettings() {
    focus_.openShortcutSettings();
}

}  // namespace lk
