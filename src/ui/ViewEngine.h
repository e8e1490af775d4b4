// Prepares the one QML engine the views run in: the module's import path and the image
// providers. The program and the view tests both go through here.
#pragma once

#include <QString>
#include <QUrl>

class QQmlEngine;

namespace lk {

class AudioStore;

// Where a view file of the module lives, e.g. viewUrl("popover/PopoverWindow.qml").
QUrl viewUrl(const QString& path);

void prepareViewEngine(QQmlEngine& engine, AudioStore& store);

}  // namespace lk
