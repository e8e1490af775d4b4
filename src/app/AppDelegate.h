// Start-up of the program's logic: makes the one store, then the one scene controller with
// it, and hands every URL the program is asked to open to the controller, in order.
#pragma once

#include <QObject>
#include <QStringList>
#include <memory>

#include "audio/AudioPermission.h"

namespace lk {

class AudioStore;
class HotKeyCenter;
class SceneController;
struct Platform;

class AppDelegate : public QObject {
    Q_OBJECT
public:
    AppDelegate(const Platform& platform, HotKeyCenter& hotKeys, QObject* parent = nullptr);
    ~AppDelegate() override;

    AudioStore& audio() { return *audio_; }
    SceneController& scenes() { return *scenes_; }

    // Each URL in order to the controller; gives back those it could not use.
    QStringList open(const QStringList& urls);
    // A later launch of the program handed over its URLs (none for a bare launch); gives back
    // those the controller could not use.
    QStringList relaunched(const QStringList& urls);

signals:
    // A later launch without URLs: the user looks for the program (there may be no tray).
    void reopenRequested();

private:
    // The privacy library is looked up once for the program's whole life.
    std::unique_ptr<AudioPermission::Shared> privacy_;
    std::unique_ptr<AudioStore> audio_;
    std::unique_ptr<SceneController> scenes_;
};

}  // namespace lk
