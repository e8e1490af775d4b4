// The General pane's behaviour: the login switch, the update checker with the automatic check
// each time the pane appears, and the way to the desktop's sound settings.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>

#include "ui/settings/LoginSwitch.h"
#include "ui/settings/SoundSettings.h"
#include "update/UpdateChecker.h"

class QNetworkAccessManager;

namespace lk {

class AppCatalog;
class BundleInfo;
class Clock;
class Defaults;
class LoginItem;
class Workspace;

class GeneralPaneModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of the Settings window")
    Q_PROPERTY(lk::LoginSwitch* launchAtLogin READ launchAtLogin CONSTANT)
    Q_PROPERTY(bool autoUpdates READ autoUpdates WRITE setAutoUpdates NOTIFY autoUpdatesChanged)
    Q_PROPERTY(lk::UpdateChecker* updates READ updates CONSTANT)
    Q_PROPERTY(bool canOpenSoundSettings READ canOpenSoundSettings CONSTANT)
public:
    static inline const QString autoUpdatesKey = QStringLiteral("checkUpdatesAutomatically");

    struct Services {
        Defaults& defaults;
        LoginItem& loginItem;
        const BundleInfo& info;
        Workspace& workspace;
        const AppCatalog& catalog;
        QNetworkAccessManager& network;
        Clock& clock;
    };

    explicit GeneralPaneModel(const Services& services, QObject* parent = nullptr);

    LoginSwitch* launchAtLogin() { return &launchAtLogin_; }
    // True unless the user turned it off.
    bool autoUpdates() const;
    void setAutoUpdates(bool on);
    UpdateChecker* updates() { return &updates_; }
    bool canOpenSoundSettings() const { return soundSettings_.isAvailable(); }

    // The pane came into view: checks when automatic checks are on and updates are set up.
    Q_INVOKABLE void appeared();
    Q_INVOKABLE void openSoundSettings() { soundSettings_.open(); }

signals:
    void autoUpdatesChanged();

private:
    Defaults& defaults_;
    LoginSwitch launchAtLogin_;
    UpdateChecker updates_;
    SoundSettings soundSettings_;
};

}  // namespace lk
