// The models below the interface, made known to QML by type (their properties, signals and
// enums), so views declare `required property AudioStore store`. Views never create them.
#pragma once

#include <QtQml/qqml.h>
#include <QObject>

#include "audio/AudioPermission.h"
#include "control/SceneController.h"
#include "store/AudioStore.h"

namespace lk {

struct AudioStoreForeign {
    Q_GADGET
    QML_FOREIGN(lk::AudioStore)
    QML_NAMED_ELEMENT(AudioStore)
    QML_UNCREATABLE("made once at start-up")
};

struct SceneControllerForeign {
    Q_GADGET
    QML_FOREIGN(lk::SceneController)
    QML_NAMED_ELEMENT(SceneController)
    QML_UNCREATABLE("made once at start-up")
};

struct AudioPermissionForeign {
    Q_GADGET
    QML_FOREIGN(lk::AudioPermission)
    QML_NAMED_ELEMENT(AudioPermission)
    QML_UNCREATABLE("owned by the store")
};

}  // namespace lk
