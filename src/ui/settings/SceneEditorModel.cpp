/*
 * Turns indexes, texts and flags from the view into changes of one SoundScene, and that scene back
 * into what the view shows. The setters, the kept-app calls and the onEdit callbacks of the
 * schedule and recorder models all go through edit, which compares, stores, refreshes the child
 * models, signals and then calls the controller's update. Being on or off is not part of the copy:
 * toggle asks the controller, and its activeIDChanged comes back as isActiveChanged. The picker
 * and the Focus help are made on opening and dropped on closing.
 */
#include "ui/settings/SceneEditorModel.h"

#include <QVariantMap>

#include "control/SceneController.h"
#include "platform/Clock.h"
#include "store/AudioStore.h"

namespace lk {

namespace {

template <typename Enum, std::size_t N>
int indexOf(const std::array<Enum, N>& cases, Enum value) {
    // A value missing from the array gives N, one past the last valid index, not -1.
    return int(std::find(cases.begin(), cases.end(), value) - cases.begin());
}

QColor qColor(SceneSymbol symbol) {
    const SymbolColor c = color(symbol);
    return QColor::fromRgbF(float(c.red), float(c.green), float(c.blue));
}

}  // namespace

// The lambdas hold the addresses of the audio store and the clock, not of the `services` argument,
// which may be gone when they run; both objects must outlive the editor.
SceneEditorModel::SceneEditorModel(const Services& services, const SoundScene& scene,
                                   QObject* parent)
    : QObject(parent),
      services_(services),
      scene_(scene),
      keep_([audio = &services.audio](const QString& id) { return audio->name(id); }),
      schedule_(services.locale,
                [clock = &services.clock] { return clock->wallNow().toLocalTime(); }),
      recorder_(services.hotKeys),
      obs_(Keychain(services.secrets), services.scenes.obs()) {
    showScene();
    // Neither callback can loop: showScene hands the stored value back through setSchedule and
    // setCombo, which never call onEdit.
    schedule_.onEdit = [this](const SceneSchedule& schedule) {
        edit([&](SoundScene& s) { s.schedule = schedule; });
    };
    recorder_.onEdit = [this](const std::optional<KeyCombo>& combo) {
        edit([&](SoundScene& s) { s.shortcut = combo; });
    };
    connect(&services_.scenes, &SceneController::activeIDChanged, this,
            &SceneEditorModel::isActiveChanged);
}

// The change works on a second copy so that the result can be compared: choosing the current
// symbol again ends here, without a signal or an update.
void SceneEditorModel::edit(const std::function<void(SoundScene&)>& change) {
    SoundScene changed = scene_;
    change(changed);
    if (changed == scene_) {
        return;
    }
    // The new value is in place and shown before update runs, so a slot that reads the editor
    // during that call finds it.
    scene_ = std::move(changed);
    showScene();
    emit sceneChanged();
    services_.scenes.update(scene_);
}

void SceneEditorModel::showScene() {
    keep_.setKeep(scene_.keep);
    // A scene without a schedule shows the workdays one, the same default setScheduleOn starts
    // from; showing it does not store it.
    schedule_.setSchedule(scene_.schedule.value_or(SceneSchedule::workdays()));
    recorder_.setCombo(scene_.shortcut);
}

void SceneEditorModel::setName(const QString& name) {
    edit([&](SoundScene& s) { s.name = name; });
}

int SceneEditorModel::symbol() const {
    return indexOf(sceneSymbolCases, scene_.symbol);
}

// The index counts in sceneSymbolCases, the order in which symbols() builds its items; one outside
// it, such as -1, is ignored.
void SceneEditorModel::setSymbol(int index) {
    if (index >= 0 && index < int(sceneSymbolCases.size())) {
        edit([&](SoundScene& s) { s.symbol = sceneSymbolCases[index]; });
    }
}

QString SceneEditorModel::iconName() const {
    return lk::iconName(scene_.symbol);
}

QColor SceneEditorModel::tileColor() const {
    return qColor(scene_.symbol);
}

int SceneEditorModel::others() const {
    return indexOf(othersRuleCases, scene_.others);
}

void SceneEditorModel::setOthers(int index) {
    if (index >= 0 && index < int(othersRuleCases.size())) {
        edit([&](SoundScene& s) { s.others = othersRuleCases[index]; });
    }
}

int SceneEditorModel::trigger() const {
    return indexOf(sceneTriggerCases, scene_.trigger);
}

void SceneEditorModel::setTrigger(int index) {
    if (index >= 0 && index < int(sceneTriggerCases.size())) {
        edit([&](SoundScene& s) { s.trigger = sceneTriggerCases[index]; });
    }
}

QString SceneEditorModel::triggerDescription() const {
    return triggerDescription(scene_.trigger);
}

// Switching off clears just isOn, so the days and times are still there when it is switched on
// again.
void SceneEditorModel::setScheduleOn(bool on) {
    edit([&](SoundScene& s) {
        SceneSchedule schedule = s.schedule.value_or(SceneSchedule::workdays());
        schedule.isOn = on;
        s.schedule = schedule;
    });
}

QString SceneEditorModel::scheduleLine() const {
    if (scheduleOn()) {
        // scheduleOn() has already checked the optional, so it can be dereferenced.
        return scene_.schedule->summary(services_.locale, services_.clock.wallNow().toLocalTime());
    }
    return QStringLiteral("Turns on and off at the times you choose.");
}

void SceneEditorModel::setShowInMenuBar(bool shown) {
    edit([&](SoundScene& s) { s.showInMenuBar = shown; });
}

bool SceneEditorModel::isActive() const {
    return services_.scenes.activeID() == scene_.id;
}

QString SceneEditorModel::toggleLabel() const {
    return isActive() ? QStringLiteral("Turn Off") : QStringLiteral("Turn On");
}

QVariantList SceneEditorModel::symbols() {
    QVariantList items;
    for (const SceneSymbol symbol : sceneSymbolCases) {
        QString label = toString(symbol);
        // Needs a non-empty name from toString, since the first character is written in place.
        label[0] = label[0].toUpper();
        items.append(QVariantMap{
            {"label", label}, {"iconName", lk::iconName(symbol)}, {"color", qColor(symbol)}});
    }
    return items;
}

// A position here is also an index into othersRuleCases, so the texts must keep that array's
// order; the same goes for triggerLabels and sceneTriggerCases.
QStringList SceneEditorModel::othersLabels() {
    return {QStringLiteral("Muted"), QStringLiteral("Lowered to 20%"), QStringLiteral("Unchanged")};
}

QStringList SceneEditorModel::triggerLabels() {
    return {QStringLiteral("Never"), QStringLiteral("When a call starts"),
            QStringLiteral("When a Focus turns on"), QStringLiteral("When you go live")};
}

QString SceneEditorModel::triggerDescription(SceneTrigger trigger) {
    switch (trigger) {
        case SceneTrigger::none:
            return QStringLiteral("Turn it on from the tray or with its shortcut.");
        case SceneTrigger::call:
            return QStringLiteral("Zoom, Teams, FaceTime or Webex starts using the microphone.");
        case SceneTrigger::focus:
            return QStringLiteral("Do Not Disturb, or any automation that opens its address.");
        case SceneTrigger::live:
            return QStringLiteral("OBS starts streaming or recording.");
    }
    return {};
}

void SceneEditorModel::setVolume(int row, double volume) {
    if (row >= 0 && row < scene_.keep.size()) {
        // Clamped to 0 to 1: a volume of 1.4 is stored as 1.0.
        edit([&](SoundScene& s) { s.keep[row].volume = qBound(0.0, volume, 1.0); });
    }
}

// An id that is not kept leaves the copy equal, and edit then does nothing.
void SceneEditorModel::removeKept(const QString& id) {
    edit([&](SoundScene& s) { s.keep.removeIf([&](const KeptApp& app) { return app.id == id; }); });
}

void SceneEditorModel::toggle() {
    services_.scenes.toggle(scene_.id);
}

void SceneEditorModel::openPicker() {
    closePicker();
    QSet<QString> kept;
    for (const KeptApp& app : scene_.keep) {
        kept.insert(app.id);
    }
    picker_ = new AppPickerModel(services_.audio.installedApps(), kept, services_.locale, this);
    emit pickerChanged();
}

void SceneEditorModel::closePicker() {
    if (picker_) {
        // Deleted from the event loop, because the call may come from a handler of the picker's
        // own view. The pointer is cleared before the signal, so bindings read null and let go
        // first.
        picker_->deleteLater();
        picker_ = nullptr;
        emit pickerChanged();
    }
}

void SceneEditorModel::pick(const QString& id) {
    edit([&](SoundScene& s) { s.keep.append({id, 1.0}); });
    closePicker();
}

void SceneEditorModel::openFocusHelp() {
    closeFocusHelp();
    focusHelp_ = new FocusHelpModel(services_.scenes, services_.focus, scene_, this);
    emit focusHelpChanged();
}

void SceneEditorModel::closeFocusHelp() {
    if (focusHelp_) {
        focusHelp_->deleteLater();
        focusHelp_ = nullptr;
        emit focusHelpChanged();
    }
}

}  // namespace lk
