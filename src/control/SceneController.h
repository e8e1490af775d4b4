// Owns the scene list and decides which scene is in force: by hand (buttons, shortcuts,
// URLs) or by itself (a call, a Focus, OBS going live, a weekly schedule). It tells the store
// which scene to apply, keeps the list stored, one shortcut registered per scene, and the OBS
// monitor running only while a scene waits for it.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <set>

#include "obs/Keychain.h"
#include "platform/Clock.h"
#include "scenes/SoundScene.h"

namespace lk {

class AudioStore;
class Defaults;
class HotKeyCenter;
class OBSMonitor;
struct Platform;

class SceneController : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<lk::SoundScene> scenes READ scenes WRITE setScenes NOTIFY scenesChanged)
    Q_PROPERTY(QList<lk::SoundScene> menuBarScenes READ menuBarScenes NOTIFY scenesChanged)
    // The id of the scene in force; empty when none.
    Q_PROPERTY(QString activeID READ activeIDText NOTIFY activeIDChanged)
public:
    static inline const QString scenesKey = QStringLiteral("scenes");
    static inline const QString linkKeyDefaultsKey = QStringLiteral("linkKey");
    // A minute tick lands this long after the minute boundary.
    static constexpr Clock::Duration tickDelay{200};

    // Reads the stored scenes, wires the call and OBS actions, registers the shortcuts,
    // starts the minute clock and reconciles once.
    SceneController(AudioStore& audio, const Platform& platform, HotKeyCenter& hotKeys,
                    QObject* parent = nullptr);
    ~SceneController() override;

    const QList<SoundScene>& scenes() const { return scenes_; }
    // Only replaces the list: nothing is stored, no shortcut or OBS refresh.
    void setScenes(QList<SoundScene> scenes);
    std::optional<QString> activeID() const { return activeID_; }
    QString activeIDText() const { return activeID_.value_or(QString()); }
    bool activeIsAutomatic() const { return activeIsAutomatic_; }
    QList<SoundScene> menuBarScenes() const;
    std::optional<SoundScene> scene(const QString& id) const;
    OBSMonitor& obs() { return *obs_; }
    // Where the scenes' shortcuts are registered; the shortcut recorder pauses it.
    HotKeyCenter& hotKeys() { return hotKeys_; }

    Q_INVOKABLE void toggle(const QString& id);
    Q_INVOKABLE void turnOff();
    // After the store dropped its scene by itself ("Unmute all").
    Q_INVOKABLE void syncWithAudio();
    void update(const SoundScene& scene);
    SoundScene addScene();
    Q_INVOKABLE void remove(const QString& id);

    // A scene URL: larkspindle://scene/<id or name>[/on|/off|/toggle]?key=<link key>.
    // Anything else, or a wrong key, changes nothing. False when the URL was of no use: not a
    // scene command, a wrong or missing key, or no such scene.
    bool handle(const QString& url);
    // The URL that performs `action` on `scene`; makes the link key if there is none yet.
    QString link(const SoundScene& scene, const QString& action);

    // The scenes called for now by a trigger or a schedule, in list order.
    QList<SoundScene> wantedScenes() const;
    void reconcile();

signals:
    void scenesChanged();
    void activeIDChanged();

private:
    void setActive(std::optional<QString> id, bool automatic);
    void setTrigger(SceneTrigger trigger, bool holds);
    // A Focus ending: the focus trigger goes, and a scene with it that is on by hand goes off.
    void endFocus(const std::optional<QString>& id);
    void dismissWanted();
    void persist();
    void updateOBS();
    void registerShortcuts();
    void scheduleTick();
    QString linkKey();

    AudioStore& audio_;
    Defaults& defaults_;
    Clock& clock_;
    HotKeyCenter& hotKeys_;
    Keychain keychain_;
    std::unique_ptr<OBSMonitor> obs_;

    QList<SoundScene> scenes_;
    std::optional<QString> activeID_;
    bool activeIsAutomatic_ = false;
    std::set<SceneTrigger> liveTriggers_;
    std::set<QString> dismissed_;
    std::unique_ptr<Clock::Wait> tick_;
    // The key made or migrated in this run, used while the password store cannot keep it.
    std::optional<QString> linkKey_;
};

}  // namespace lk
