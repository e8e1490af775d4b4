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

// Before the first window: the views draw with Qt Quick's software renderer unless
// QT_QUICK_BACKEND asks otherwise. A few small, mostly still windows need no GPU context: the
// software renderer repaints only what changed, and the program keeps no GL driver in memory.
void chooseViewRenderer();

void prepareViewEngine(QQmlEngine& engine, AudioStore& store);

}  // namespace lk
