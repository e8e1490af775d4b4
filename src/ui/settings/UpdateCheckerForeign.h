// The update checker, made known to QML by type so the General pane reads its properties.
#pragma once

#include <QtQml/qqml.h>
#include <QObject>

#include "update/UpdateChecker.h"

namespace lk {

struct UpdateCheckerForeign {
    Q_GADGET
    QML_FOREIGN(lk::UpdateChecker)
    QML_NAMED_ELEMENT(UpdateChecker)
    QML_UNCREATABLE("part of the General pane")
};

}  // namespace lk
