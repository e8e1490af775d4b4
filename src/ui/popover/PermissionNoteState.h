// The permission note's button: its text by the permission's status, and what it does.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>

#include "audio/AudioPermission.h"

namespace lk {

class PermissionNoteState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(lk::AudioPermission* permission READ permission WRITE setPermission NOTIFY
                   permissionChanged)
    Q_PROPERTY(QString buttonText READ buttonText NOTIFY buttonTextChanged)
    Q_PROPERTY(bool hasButton READ hasButton NOTIFY buttonTextChanged)
public:
    using QObject::QObject;

    AudioPermission* permission() const { return permission_; }
    void setPermission(AudioPermission* permission);
    QString buttonText() const;
    // Refused with nowhere to send the user (no help page in this build): no button at all.
    bool hasButton() const;

    // Asks for access: the system prompt while undecided, else the desktop's privacy settings.
    Q_INVOKABLE void ask();

signals:
    void permissionChanged();
    void buttonTextChanged();

private:
    QPointer<AudioPermission> permission_;
    QMetaObject::Connection statusConnection_;
};

}  // namespace lk
