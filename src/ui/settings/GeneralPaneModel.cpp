/*
 * Builds the General pane's parts from the shared services and decides when updates are checked
 * automatically.
 */
#include "ui/settings/GeneralPaneModel.h"

#include "platform/Defaults.h"

namespace lk {

GeneralPaneModel::GeneralPaneModel(const Services& services, QObject* parent)
    : QObject(parent),
      defaults_(services.defaults),
      launchAtLogin_(services.loginItem),
      updates_(services.info, services.workspace, services.network, services.clock),
      soundSettings_(services.catalog, services.workspace) {}

bool GeneralPaneModel::autoUpdates() const {
    const QVariant stored = defaults_.value(autoUpdatesKey);
    // Only a stored bool of false means off; a missing value or one of another type counts as on.
    return stored.typeId() != QMetaType::Bool || stored.toBool();
}

void GeneralPaneModel::setAutoUpdates(bool on) {
    // Compares with the value in effect, so switching on when nothing is stored writes nothing.
    if (on == autoUpdates()) {
        return;
    }
    defaults_.setValue(autoUpdatesKey, on);
    emit autoUpdatesChanged();
}

void GeneralPaneModel::appeared() {
    if (autoUpdates() && updates_.isConfigured()) {
        updates_.check();
    }
}

}  // namespace lk
