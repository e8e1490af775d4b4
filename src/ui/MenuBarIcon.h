// The tray icon's label: the text a screen reader and the tooltip give for the icon, from
// whether some source is quieted and which scene is in force.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

namespace lk {

class AudioStore;
class SceneController;

class MenuBarIcon : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the window owner")
    Q_PROPERTY(QString label READ label NOTIFY labelChanged)
public:
    MenuBarIcon(AudioStore& audio, SceneController& scenes, QObject* parent = nullptr);

    QString label() const { return label_; }

signals:
    void labelChanged();

private:
    void rebuild();

    AudioStore& audio_;
    SceneController& scenes_;
    QString label_;
};

}  // namespace lk
