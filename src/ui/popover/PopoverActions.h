// What the popover's own buttons do to the models: "Unmute all" clears every mute and the
// scene in force, then the controller learns that the store dropped its scene.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>

#include "control/SceneController.h"
#include "store/AudioStore.h"

namespace lk {

class PopoverActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(lk::AudioStore* store MEMBER store_ NOTIFY storeChanged)
    Q_PROPERTY(lk::SceneController* scenes MEMBER scenes_ NOTIFY scenesChanged)
public:
    using QObject::QObject;

    Q_INVOKABLE void unmuteAll();

signals:
    void storeChanged();
    void scenesChanged();

private:
    QPointer<AudioStore> store_;
    QPointer<SceneController> scenes_;
};

}  // namespace lk
