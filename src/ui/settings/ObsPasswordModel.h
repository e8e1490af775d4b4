// The OBS password row: the field's text (read from the password store when the row
// appears), saving it (an empty field removes it) followed by a fresh connection attempt,
// and the monitor's status in words as it changes.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>

#include "obs/Keychain.h"
#include "obs/OBSMonitor.h"

namespace lk {

class ObsPasswordModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the scene editor")
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY statusTextChanged)
public:
    ObsPasswordModel(Keychain keychain, OBSMonitor& monitor, QObject* parent = nullptr);

    QString password() const { return password_; }
    void setPassword(const QString& password);
    QString statusText() const { return monitor_.statusText(); }

    Q_INVOKABLE void appear();
    // The button and Return in the field.
    Q_INVOKABLE void save();

signals:
    void passwordChanged();
    void statusTextChanged();

private:
    Keychain keychain_;
    OBSMonitor& monitor_;
    QString password_;
};

}  // namespace lk
