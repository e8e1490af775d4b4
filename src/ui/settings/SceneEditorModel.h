// The scene editor: its own copy of one scene, taken when the editor is made and never
// refreshed from the controller while it is shown; every change of the copy goes to the
// controller's update at once, and nothing is written before the first change. Holds the
// pieces the editor shows: kept apps, schedule, shortcut recorder, OBS row, app picker and
// Focus help.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <functional>

#include "scenes/SoundScene.h"
#include "ui/settings/AppPickerModel.h"
#include "ui/settings/FocusHelpModel.h"
#include "ui/settings/KeptAppsModel.h"
#include "ui/settings/ObsPasswordModel.h"
#include "ui/settings/ScheduleEditorModel.h"
#include "ui/settings/ShortcutRecorderModel.h"

namespace lk {

class AudioStore;
class Clock;
class FocusWatcher;
class HotKeyCenter;
class SceneController;
class SecretStore;

class SceneEditorModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the Scenes pane")
    Q_PROPERTY(QString sceneId READ sceneId CONSTANT)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY sceneChanged)
    Q_PROPERTY(int symbol READ symbol WRITE setSymbol NOTIFY sceneChanged)
    Q_PROPERTY(QString iconName READ iconName NOTIFY sceneChanged)
    Q_PROPERTY(QColor tileColor READ tileColor NOTIFY sceneChanged)
    Q_PROPERTY(int others READ others WRITE setOthers NOTIFY sceneChanged)
    Q_PROPERTY(int trigger READ trigger WRITE setTrigger NOTIFY sceneChanged)
    Q_PROPERTY(QString triggerDescription READ triggerDescription NOTIFY sceneChanged)
    Q_PROPERTY(bool showsFocusRow READ showsFocusRow NOTIFY sceneChanged)
    Q_PROPERTY(bool showsObsRow READ showsObsRow NOTIFY sceneChanged)
    Q_PROPERTY(bool scheduleOn READ scheduleOn WRITE setScheduleOn NOTIFY sceneChanged)
    Q_PROPERTY(QString scheduleLine READ scheduleLine NOTIFY sceneChanged)
    Q_PROPERTY(bool showInMenuBar READ showInMenuBar WRITE setShowInMenuBar NOTIFY sceneChanged)
    Q_PROPERTY(bool isActive READ isActive NOTIFY isActiveChanged)
    Q_PROPERTY(QString toggleLabel READ toggleLabel NOTIFY isActiveChanged)
    // Menu items: {label, iconName, color} per symbol; labels of the rules and triggers.
    Q_PROPERTY(QVariantList symbols READ symbols CONSTANT)
    Q_PROPERTY(QStringList othersLabels READ othersLabels CONSTANT)
    Q_PROPERTY(QStringList triggerLabels READ triggerLabels CONSTANT)
    Q_PROPERTY(lk::KeptAppsModel* keep READ keep CONSTANT)
    Q_PROPERTY(lk::ScheduleEditorModel* schedule READ schedule CONSTANT)
    Q_PROPERTY(lk::ShortcutRecorderModel* recorder READ recorder CONSTANT)
    Q_PROPERTY(lk::ObsPasswordModel* obs READ obs CONSTANT)
    // The open picker and Focus help sheet; null while closed.
    Q_PROPERTY(lk::AppPickerModel* picker READ picker NOTIFY pickerChanged)
    Q_PROPERTY(lk::FocusHelpModel* focusHelp READ focusHelp NOTIFY focusHelpChanged)
public:
    struct Services {
        SceneController& scenes;
        AudioStore& audio;
        HotKeyCenter& hotKeys;
        SecretStore& secrets;
        FocusWatcher& focus;
        Clock& clock;
        QLocale locale;
    };

    SceneEditorModel(const Services& services, const SoundScene& scene, QObject* parent = nullptr);

    const SoundScene& scene() const { return scene_; }
    QString sceneId() const { return scene_.id; }
    QString name() const { return scene_.name; }
    void setName(const QString& name);
    int symbol() const;
    void setSymbol(int index);
    QString iconName() const;
    QColor tileColor() const;
    int others() const;
    void setOthers(int index);
    int trigger() const;
    void setTrigger(int index);
    QString triggerDescription() const;
    bool showsFocusRow() const { return scene_.trigger == SceneTrigger::focus; }
    bool showsObsRow() const { return scene_.trigger == SceneTrigger::live; }
    bool scheduleOn() const { return scene_.schedule && scene_.schedule->isOn; }
    void setScheduleOn(bool on);
    QString scheduleLine() const;
    bool showInMenuBar() const { return scene_.showInMenuBar; }
    void setShowInMenuBar(bool shown);
    bool isActive() const;
    QString toggleLabel() const;

    static QVariantList symbols();
    static QStringList othersLabels();
    static QStringList triggerLabels();
    static QString triggerDescription(SceneTrigger trigger);

    KeptAppsModel* keep() { return &keep_; }
    ScheduleEditorModel* schedule() { return &schedule_; }
    ShortcutRecorderModel* recorder() { return &recorder_; }
    ObsPasswordModel* obs() { return &obs_; }
    AppPickerModel* picker() const { return picker_; }
    FocusHelpModel* focusHelp() const { return focusHelp_; }

    Q_INVOKABLE void setVolume(int row, double volume);
    Q_INVOKABLE void removeKept(const QString& id);
    Q_INVOKABLE void toggle();
    Q_INVOKABLE void openPicker();
    Q_INVOKABLE void closePicker();
    // Keeps the app at full volume and closes the picker.
    Q_INVOKABLE void pick(const QString& id);
    Q_INVOKABLE void openFocusHelp();
    Q_INVOKABLE void closeFocusHelp();

signals:
    void sceneChanged();
    void isActiveChanged();
    void pickerChanged();
    void focusHelpChanged();

private:
    // Applies `change` to the copy; a real change is shown and handed to the controller.
    void edit(const std::function<void(SoundScene&)>& change);
    void showScene();

    Services services_;
    SoundScene scene_;
    KeptAppsModel keep_;
    ScheduleEditorModel schedule_;
    ShortcutRecorderModel recorder_;
    ObsPasswordModel obs_;
    QPointer<AppPickerModel> picker_;
    QPointer<FocusHelpModel> focusHelp_;
};

}  // namespace lk
