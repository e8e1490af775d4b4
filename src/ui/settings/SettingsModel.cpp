/*
 * Reads the stored pane once at construction, falling back to the first of panes() for anything
 * unknown, and writes it back on each accepted change.
 */
#include "ui/settings/SettingsModel.h"

#include "base/Assign.h"
#include "platform/Defaults.h"

namespace lk {

const QStringList& SettingsModel::panes() {
    static const QStringList raw{QStringLiteral("general"), QStringLiteral("scenes"),
                                 QStringLiteral("about")};
    return raw;
}

QString SettingsModel::paneFrom(const QVariant& stored) {
    if (stored.typeId() == QMetaType::QString && panes().contains(stored.toString())) {
        return stored.toString();
    }
    return panes().first();
}

SettingsModel::SettingsModel(Defaults& defaults, const GeneralPaneModel::Services& services,
                             QObject* parent)
    : QObject(parent),
      defaults_(defaults),
      pane_(paneFrom(defaults.value(paneKey))),
      general_(services),
      about_(services.info, services.workspace) {}

void SettingsModel::setPane(const QString& pane) {
    // The name is checked before assign can touch pane_. Together with paneFrom this keeps pane_
    // one of panes(), so paneIndex is never -1. The index setter comes through here too.
    if (!panes().contains(pane) || !lk::assign(pane_, pane)) {
        return;
    }
    defaults_.setValue(paneKey, pane_);
    emit paneChanged();
}

void SettingsModel::setPaneIndex(int index) {
    if (index >= 0 && index < panes().size()) {
        setPane(panes()[index]);
    }
}

}  // namespace lk
