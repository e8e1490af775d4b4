// What the Welcome window binds to: the access row and the bottom button, which follow the
// audio permission live; the login switch; and `done`, which the window's owner answers by
// recording that the welcome was finished and closing the window.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

#include "audio/AudioPermission.h"
#include "ui/settings/LoginSwitch.h"

namespace lk {

class Defaults;
class LoginItem;

class WelcomeModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the window owner")
    // "allowed", "openSettings" (refused) or "allow" (undecided, unknown): what the access row
    // ends with.
    Q_PROPERTY(QString access READ access NOTIFY statusChanged)
    Q_PROPERTY(QString accessText READ accessText NOTIFY statusChanged)
    Q_PROPERTY(QString doneLabel READ doneLabel NOTIFY statusChanged)
    // Whether "Open Settings…" has somewhere to go while access is refused.
    Q_PROPERTY(bool canOpenSettings READ canOpenSettings CONSTANT)
    Q_PROPERTY(QString lead READ lead CONSTANT)
    Q_PROPERTY(QString whereItLives READ whereItLives CONSTANT)
    Q_PROPERTY(lk::LoginSwitch* launchAtLogin READ launchAtLogin CONSTANT)
public:
    static inline const QString shownKey = QStringLiteral("didShowWelcome");
    // At start: when the welcome was never finished, or the permission is still undecided.
    static bool isNeeded(const Defaults& defaults, AudioPermission::Status status);

    // The login switch reads the login item now.
    WelcomeModel(AudioPermission& permission, LoginItem& loginItem, QObject* parent = nullptr);

    QString access() const;
    QString accessText() const;
    QString doneLabel() const;
    bool canOpenSettings() const { return permission_.canOpenSettings(); }
    QString lead() const;
    QString whereItLives() const;
    LoginSwitch* launchAtLogin() { return &launchAtLogin_; }

    // The access row's buttons.
    Q_INVOKABLE void allow() { permission_.ask(); }
    Q_INVOKABLE void openSettings();
    // The bottom button (also Return).
    Q_INVOKABLE void finish() { emit done(); }

signals:
    void statusChanged();
    void done();

private:
    AudioPermission& permission_;
    LoginSwitch launchAtLogin_;
};

}  // namespace lk
