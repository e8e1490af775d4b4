// The Focus help sheet: the scene's two addresses (on and off, carrying the link key), Copy
// putting exactly one of them on the clipboard, and the desktop's keyboard-shortcut settings
// where there are any.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>

#include "scenes/SoundScene.h"

namespace lk {

class FocusWatcher;
class SceneController;

class FocusHelpModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the scene editor")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString onAddress READ onAddress CONSTANT)
    Q_PROPERTY(QString offAddress READ offAddress CONSTANT)
    Q_PROPERTY(bool canOpenShortcutSettings READ canOpenShortcutSettings CONSTANT)
public:
    // `scene` as it is when the sheet opens.
    FocusHelpModel(SceneController& scenes, FocusWatcher& focus, const SoundScene& scene,
                   QObject* parent = nullptr);

    QString title() const;
    QString onAddress() const { return onAddress_; }
    QString offAddress() const { return offAddress_; }
    bool canOpenShortcutSettings() const;

    // Clears the clipboard and puts `address` on it as plain text.
    Q_INVOKABLE static void copy(const QString& address);
    Q_INVOKABLE void openShortcutSettings();

private:
    FocusWatcher& focus_;
    SoundScene scene_;
    QString onAddress_;
    QString offAddress_;
};

}  // namespace lk
