/*
 * Keeps the sound of other applications at the volumes the user or the active scene asks for, by
 * running audio taps on their processes. Everything meets in refresh(): it reads the processes,
 * gives each a source key, brings the taps into line, then rebuilds the rows and the call state,
 * in that order. System listeners, a repeating poll, workspace signals and scene changes lead
 * there. The user's own choices live in muted_ and volumes_ and are saved; changes made during a
 * scene go to sceneOverrides_ and end with it. Signals report the changes to the outside.
 */
#include "store/AudioStore.h"

#include "base/Assign.h"
#include "base/Log.h"

#include <QLocale>
#include <QMetaType>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>
#include <algorithm>
#include <cmath>

#include "audio/AudioError.h"
#include "audio/AudioObject.h"
#include "store/SystemSoundName.h"

namespace lk {

const QString AudioStore::permissionMessage = QStringLiteral(
    "Larkspindle needs audio access to change other apps\u2019 sound. Until then, nothing is "
    "muted.");

// Compared with source keys in updateCallState: one of these using audio input counts as a call.
const QStringList AudioStore::callApps{
    "us.zoom.xos",        "com.microsoft.teams2",       "com.microsoft.teams",
    "com.apple.FaceTime", "com.cisco.webexmeetingsapp", "Cisco-Systems.Spark",
};

// The last resort of name(), for a source that is neither installed nor among the system rows.
const QHash<QString, QString> AudioStore::knownNames{
    {"us.zoom.xos", "Zoom"},
    {"com.microsoft.teams2", "Microsoft Teams"},
    {"com.microsoft.teams", "Microsoft Teams"},
    {"com.apple.FaceTime", "FaceTime"},
    {"com.cisco.webexmeetingsapp", "Webex"},
    {"Cisco-Systems.Spark", "Webex"},
    {"com.spotify.client", "Spotify"},
    {"com.apple.Music", "Music"},
    {"com.hnc.Discord", "Discord"},
};

namespace {

// The names under which the choices are stored; with a changed name, the values saved before are
// no longer found.
const QString mutedKey = QStringLiteral("muted");
const QString volumesKey = QStringLiteral("volumes");
const QString customAppPathsKey = QStringLiteral("customAppPaths");

// Stored volumes are not checked for range when read, so the limit is applied where a gain goes to
// a tap: 1.7 becomes 1.0.
float clampGain(float gain) {
    return std::clamp(gain, 0.0f, 1.0f);
}

// Checks the stored type itself, because QVariant would also convert a text such as "0.5" or a
// boolean to a number.
bool isNumber(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            return true;
        default:
            return false;
    }
}

// An array of strings, or absent when the value is anything else.
std::optional<QStringList> stringArray(const QVariant& value) {
    if (value.typeId() == QMetaType::QStringList) {
        return value.toStringList();
    }
    // A list that passed through storage may come back as a general list, so its items are checked
    // one by one; a single item that is not a string rejects the whole list.
    if (value.typeId() != QMetaType::QVariantList) {
        return std::nullopt;
    }
    QStringList result;
    for (const QVariant& item : value.toList()) {
        if (item.typeId() != QMetaType::QString) {
            return std::nullopt;
        }
        result.append(item.toString());
    }
    return result;
}

// A language-neutral locale sorts by code point and ignores numeric collation, so it gets
// the common English order instead.
QLocale collationLocale() {
    QLocale locale;
    if (locale.language() == QLocale::C) {
        return QLocale(QLocale::English, QLocale::UnitedStates);
    }
    return locale;
}

}  // namespace

AudioStore::AudioStore(const Services& services, QObject* parent)
    : QObject(parent),
      audio_(services.audio),
      process_(services.process),
      workspace_(services.workspace),
      catalog_(services.catalog),
      defaults_(services.defaults),
      clock_(services.clock),
      collator_(collationLocale()) {
    // Numeric mode puts "App 2" before "App 10", where a plain text order would do the reverse.
    collator_.setNumericMode(true);
    collator_.setCaseSensitivity(Qt::CaseInsensitive);

    // The order matters: the first refresh needs the permission, the stored choices, the
    // installed list and the device, and the tracker's first read is not reported.
    permission_ = new AudioPermission(services.privacy, workspace_, this);
    readDefaults();
    installed_ = InstalledApp::scan(catalog_, workspace_, customAppPaths_);
    indexInstalled();
    outputDevice_ = AudioObject::system(audio_).defaultOutputDevice();
    // The tracker is our child, so the action never outlives us.
    permission_->setOnChange([this](AudioPermission::Status status) {
        // A grant goes through rebuildTaps because that also clears the recorded failures: taps
        // refused earlier are tried at once and not after the retry pause.
        if (status == AudioPermission::Status::granted) {
            rebuildTaps();
        } else {
            refresh();
        }
    });
    listen(audio::kProcessObjectList, [this] { refresh(); });
    // The device is read before the refresh, since applyTaps compares each tap with the stored
    // outputDevice_ and does not ask the system.
    listen(audio::kDefaultOutputDevice, [this] {
        readOutputDevice();
        refresh();
    });
    refresh();
    schedulePoll();
    // Connections with this as context end with the store.
    connect(&workspace_, &Workspace::didLaunchApplication, this, [this](const QString& id) {
        appLaunched(id.isEmpty() ? std::nullopt : std::optional<QString>(id));
    });
    connect(&workspace_, &Workspace::didWake, this, &AudioStore::rebuildTaps);
    connect(&workspace_, &Workspace::didTerminateApplication, this, &AudioStore::refresh);
    connect(&workspace_, &Workspace::willTerminate, this, &AudioStore::stopAll);
}

// Stops the taps like stopAll() but emits no signals, as the object is already going away.
AudioStore::~AudioStore() {
    poller_.reset();
    for (auto& [key, tap] : taps_) {
        tap->stop();
    }
    if (globalTap_) {
        globalTap_->stop();
    }
}

// Each field is replaced only when its stored value has the right form throughout; otherwise it
// keeps what it had. One volume that is not a number discards the whole map, so a half-read set of
// volumes is never used.
void AudioStore::readDefaults() {
    if (std::optional<QStringList> keys = stringArray(defaults_.value(mutedKey))) {
        muted_ = QSet<QString>(keys->begin(), keys->end());
    }
    const QVariant volumes = defaults_.value(volumesKey);
    if (volumes.typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = volumes.toMap();
        QHash<QString, double> read;
        bool allNumbers = true;
        for (auto it = map.begin(); it != map.end(); ++it) {
            if (!isNumber(*it)) {
                allNumbers = false;
                break;
            }
            read.insert(it.key(), it->toDouble());
        }
        if (allNumbers) {
            volumes_ = std::move(read);
        }
    }
    if (std::optional<QStringList> paths = stringArray(defaults_.value(customAppPathsKey))) {
        customAppPaths_ = *paths;
    }
}

void AudioStore::save() {
    QStringList keys(muted_.begin(), muted_.end());
    keys.sort();  // any order will do; a sorted one keeps the file stable
    // Written as a general list, one of the two forms stringArray accepts on reading.
    defaults_.setValue(mutedKey, QVariant(QVariantList(keys.begin(), keys.end())));
    QVariantMap volumes;
    for (auto it = volumes_.begin(); it != volumes_.end(); ++it) {
        volumes.insert(it.key(), *it);
    }
    defaults_.setValue(volumesKey, volumes);
}

void AudioStore::listen(std::uint32_t selector, std::function<void()> action) {
    // A listener that cannot be added leaves the poller to catch the change.
    (void)audio_.addPropertyListener(kAudioObjectSystemObject, PropertyAddress{selector}, this,
                                     std::move(action));
}

void AudioStore::schedulePoll() {
    // The next wait is set up only after the refresh has returned, so a slow refresh delays the
    // polling and polls do not pile up.
    poller_ = clock_.after(pollInterval, this, [this] {
        refresh();
        // stopAll() during the refresh cancels the loop.
        if (poller_) {
            schedulePoll();
        }
    });
}

// The installed list is scanned again only for a launched id the index does not know. A launch
// without an id, or of a known application, needs just the refresh. The index must be rebuilt
// before that refresh, which takes its keys from it.
void AudioStore::appLaunched(const std::optional<QString>& bundleID) {
    if (bundleID && !index_.byID().contains(*bundleID)) {
        lk::assign(this, installed_, InstalledApp::scan(catalog_, workspace_, customAppPaths_),
                   &AudioStore::installedChanged);
        indexInstalled();
    }
    refresh();
}

// Kept apart from refresh(), which works with the device stored here; whoever learns of a device
// change calls this first.
void AudioStore::readOutputDevice() {
    lk::assign(this, outputDevice_, AudioObject::system(audio_).defaultOutputDevice(),
               &AudioStore::outputDeviceChanged);
}

// The steps depend on each other. The keys are made from the new processes, and both applyTaps and
// updateRows look processes up by those keys. The call state comes last because it may run an
// outside callback, which then finds taps and rows already up to date.
void AudioStore::refresh() {
    lk::assign(this, processes_, AudioProcess::all(audio_, process_),
               &AudioStore::processesChanged);
    QHash<AudioObjectID, QString> keys;
    keys.reserve(processes_.size());
    for (const AudioProcess& p : processes_) {
        keys.insert(p.objectID, index_.key(p, process_, workspace_));
    }
    lk::assign(this, processKeys_, std::move(keys), &AudioStore::processKeysChanged);
    applyTaps();
    updateRows();
    updateCallState();
}

// Starts over with no taps and no memory of failures, so a set that failed a moment ago is tried
// again at once. The refresh at the end makes the taps anew, on the device read just before it.
void AudioStore::rebuildTaps() {
    for (auto& [key, tap] : taps_) {
        tap->stop();
    }
    // Emptied in place, so they notify even when already empty.
    taps_.clear();
    emit tapsChanged();
    tapStarted_.clear();
    emit tapStartedChanged();
    failedTaps_.clear();
    unmovableSets_.clear();
    emit failedTapsChanged();
    stopGlobalTap();
    readOutputDevice();
    refresh();
}

void AudioStore::stopAll() {
    // Also tells a poll now in its refresh not to schedule another, because schedulePoll checks
    // poller_ afterwards.
    poller_.reset();
    for (auto& [key, tap] : taps_) {
        tap->stop();
    }
    taps_.clear();
    emit tapsChanged();
    stopGlobalTap();
}

// --- Rows ---

// Names are compared through their collation keys, made once per name: comparing two keys is
// a byte compare, where the collator's own compare redoes the whole analysis at every step.
const QCollatorSortKey& AudioStore::sortKey(const QString& name) const {
    auto it = sortKeys_.find(name);
    if (it == sortKeys_.end()) {
        it = sortKeys_.insert(name, collator_.sortKey(name));
    }
    return *it;
}

// Indices 0..names.size()-1, ordered by `first` (true goes before false) and then by name;
// ties keep their order.
template <typename First>
std::vector<qsizetype> AudioStore::orderByName(const QStringList& names, First first) const {
    for (const QString& name : names) {
        sortKey(name);  // every key made before any is pointed at: a new one may rehash
    }
    // Pointers to the cached keys are sorted instead of the keys themselves, which spares copying
    // them.
    std::vector<std::pair<const QCollatorSortKey*, qsizetype>> order;
    order.reserve(std::size_t(names.size()));
    for (qsizetype i = 0; i < names.size(); ++i) {
        order.emplace_back(&sortKey(names[i]), i);
    }
    std::stable_sort(order.begin(), order.end(), [&first](const auto& a, const auto& b) {
        const bool aFirst = first(a.second);
        // Names decide only between entries with the same flag. For "b", "A", "c" with the flag
        // set on the last alone, the result is 2, 1, 0.
        if (aFirst != first(b.second)) {
            return aFirst;
        }
        return a.first->compare(*b.first) < 0;
    });
    std::vector<qsizetype> indices;
    indices.reserve(order.size());
    for (const auto& [key, index] : order) {
        indices.push_back(index);
    }
    return indices;
}

// The installed list's lookups, and its order by name, which the rows keep.
void AudioStore::indexInstalled() {
    // installedByName_ holds positions in installed_, so this must run again after each change to
    // that list, before rows are built from it.
    index_ = InstalledIndex(installed_);
    QStringList names;
    names.reserve(installed_.size());
    for (const InstalledApp& app : installed_) {
        names.append(app.name);
    }
    // A flag that is false for every entry leaves the plain name order.
    const std::vector<qsizetype> order = orderByName(names, [](qsizetype) { return false; });
    installedByName_.assign(order.begin(), order.end());
}

// Playing rows first, then by name; sorted by place, then moved once: rows are too big to
// shuffle through a merge sort.
void AudioStore::sortRows(QList<SoundSource>& rows) const {
    QStringList names;
    names.reserve(rows.size());
    for (const SoundSource& row : rows) {
        names.append(row.name);
    }
    QList<SoundSource> sorted;
    sorted.reserve(rows.size());
    // The whole order is computed before the loop body first runs, so the playing test does not
    // read a row that was already moved away.
    for (qsizetype index : orderByName(names, [&rows](qsizetype i) { return rows[i].isPlaying; })) {
        sorted.append(std::move(rows[index]));
    }
    rows = std::move(sorted);
}

void AudioStore::updateRows() {
    QSet<QString> playing;
    QSet<QString> running;
    QList<std::pair<QString, QString>> systemNames;  // key → group name, first process wins
    for (const RunningApp& app : workspace_.runningApplications()) {
        // This covers ordinary applications that have no audio process; the loop below adds every
        // key that has one.
        if (app.policy == ActivationPolicy::regular && app.bundleID) {
            running.insert(*app.bundleID);
        }
    }
    for (const AudioProcess& p : processes_) {
        const auto it = processKeys_.constFind(p.objectID);
        if (it == processKeys_.constEnd()) {
            continue;
        }
        const QString& key = *it;
        running.insert(key);
        if (p.isPlaying) {
            playing.insert(key);
        }
        // A key that is not an installed application becomes a system row. Several processes may
        // share it, and the first one gives the row its name: "system:abc" is shown as "abc".
        if (!index_.byID().contains(key) &&
            std::none_of(systemNames.begin(), systemNames.end(),
                         [&](const auto& entry) { return entry.first == key; })) {
            // A system key names its group already; read again only for one keyed before
            // the installed list changed.
            static constexpr QStringView kSystem = u"system:";
            systemNames.append({key, key.startsWith(kSystem) ? key.mid(kSystem.size())
                                                             : SystemSoundName::name(p, process_)});
        }
    }

    QList<SoundSource> apps;
    apps.reserve(installed_.size());
    // Every installed application gets a row, running or not, in the order prepared by
    // indexInstalled.
    for (const qsizetype i : installedByName_) {
        const InstalledApp& app = installed_[i];
        const Setting s = effective(app.id);
        apps.append(SoundSource{app.id, app.name, app.url, playing.contains(app.id),
                                running.contains(app.id), s.muted, s.volume});
    }
    QList<SoundSource> system;
    system.reserve(systemNames.size());
    for (const auto& [key, groupName] : systemNames) {
        const Setting s = effective(key);
        // The missing URL marks a system row; icon() uses it to tell the two kinds apart.
        system.append(SoundSource{key, groupName, std::nullopt, playing.contains(key),
                                  running.contains(key), s.muted, s.volume});
    }
    // Already in name order: playing rows first is all the sorting they need.
    std::stable_partition(apps.begin(), apps.end(),
                          [](const SoundSource& s) { return s.isPlaying; });
    sortRows(system);
    lk::assign(this, apps_, std::move(apps), &AudioStore::appsChanged);
    lk::assign(this, system_, std::move(system), &AudioStore::systemChanged);
    // Must follow both assignments, as the counts are taken from apps_ and system_.
    updateDerived();
}

// Muted applications count only while they run, since apps_ lists everything installed; system
// rows come from present processes and all count.
void AudioStore::updateDerived() {
    const auto mutedRows = [](const QList<SoundSource>& rows, bool runningOnly) {
        return int(std::count_if(rows.begin(), rows.end(), [&](const SoundSource& s) {
            return s.isMuted && (!runningOnly || s.isRunning);
        }));
    };
    lk::assign(this, mutedAppCount_, mutedRows(apps_, true), &AudioStore::mutedAppCountChanged);
    lk::assign(this, mutedSystemCount_, mutedRows(system_, false),
               &AudioStore::mutedSystemCountChanged);
    // An active scene is enough even with nothing muted by the user, because unmuteAll() also ends
    // the scene.
    const bool canUnmute = !muted_.isEmpty() || activeScene_.has_value();
    lk::assign(this, canUnmuteAll_, canUnmute, &AudioStore::canUnmuteAllChanged);
    // Volumes are checked as stored, so a lowered source counts even when it is not running.
    const bool quieting = canUnmute || std::any_of(volumes_.begin(), volumes_.end(),
                                                   [](double v) { return v < fullGain; });
    lk::assign(this, isQuieting_, quieting, &AudioStore::isQuietingChanged);
}

QList<SoundSource> AudioStore::runningApps() const {
    QList<SoundSource> result;
    std::copy_if(apps_.begin(), apps_.end(), std::back_inserter(result),
                 [](const SoundSource& s) { return s.isRunning; });
    return result;
}

QList<SoundSource> AudioStore::installedApps() const {
    QList<SoundSource> result = apps_;
    // apps_ has the playing rows in front; sorting a copy by name alone gives a list that does not
    // jump when something starts to play.
    std::stable_sort(result.begin(), result.end(),
                     [this](const SoundSource& a, const SoundSource& b) {
                         return collator_.compare(a.name, b.name) < 0;
                     });
    return result;
}

// Tries the installed list, then the system rows, then knownNames, and finally returns the key
// itself, so a nonempty key does not yield an empty label for want of an entry.
QString AudioStore::name(const QString& key) const {
    for (const InstalledApp& app : installed_) {
        if (app.id == key) {
            return app.name;
        }
    }
    for (const SoundSource& row : system_) {
        if (row.id == key) {
            return row.name;
        }
    }
    return knownNames.value(key, key);
}

// The first image found is kept under the key, the placeholder included, so later calls skip the
// search.
QIcon AudioStore::icon(const QString& key) {
    if (auto it = icons_.constFind(key); it != icons_.constEnd()) {
        return *it;
    }
    QIcon image;
    const auto app = std::find_if(installed_.begin(), installed_.end(),
                                  [&](const InstalledApp& a) { return a.id == key; });
    if (app != installed_.end()) {
        image = workspace_.fileIcon(app->url.toLocalFile());
    } else if (std::optional<QString> location = workspace_.applicationLocation(key)) {
        image = workspace_.fileIcon(*location);
    } else {
        image = workspace_.symbolImage(QStringLiteral("app.dashed"));
    }
    icons_.insert(key, image);
    return image;
}

QIcon AudioStore::icon(const SoundSource& source) {
    if (source.url) {
        return icon(source.id);
    }
    // Only a key still among the system rows gets a symbol chosen by name. A source without a URL
    // that has left the list falls through to the search by key. Both overloads share one cache.
    if (std::any_of(system_.begin(), system_.end(),
                    [&](const SoundSource& row) { return row.id == source.id; })) {
        if (auto it = icons_.constFind(source.id); it != icons_.constEnd()) {
            return *it;
        }
        QIcon image = workspace_.symbolImage(SystemSoundName::symbol(source.name));
        icons_.insert(source.id, image);
        return image;
    }
    return icon(source.id);
}

// --- Settings ---

Setting AudioStore::userSetting(const QString& key) const {
    // A source the user never touched is unmuted at full volume, so neither container needs an
    // entry for it.
    return Setting{muted_.contains(key), volumes_.value(key, 1.0)};
}

// The single place that decides what a source should sound like. Without a scene the user's choice
// holds. With one, a change made during the scene comes first, then the volume of a kept
// application, then the rule for the others.
Setting AudioStore::effective(const QString& key) const {
    const Setting user = userSetting(key);
    if (!activeScene_) {
        return user;
    }
    if (auto it = sceneOverrides_.constFind(key); it != sceneOverrides_.constEnd()) {
        return *it;
    }
    if (std::optional<double> kept = activeScene_->keptVolume(key)) {
        return Setting{false, *kept};
    }
    switch (activeScene_->others) {
        case OthersRule::muted:
            // The user's volume is carried along under the mute, so the row can still show it.
            return Setting{true, user.volume};
        case OthersRule::lowered:
            // A volume already below loweredGain stays as it is; a higher one is brought down to
            // it.
            return Setting{false, std::min(user.volume, loweredGain)};
        case OthersRule::unchanged:
            return user;
    }
    return user;
}

// Outside a scene the setting becomes the user's own and is saved; inside one it goes to the
// overrides, leaving the saved choices untouched. A source that already has a tap then gets its
// new gain directly, without reading all processes again.
void AudioStore::apply(const Setting& setting, const QString& key) {
    if (!activeScene_) {
        if (setting.muted) {
            muted_.insert(key);
        } else {
            muted_.remove(key);
        }
        emit mutedChanged();
        volumes_.insert(key, setting.volume);
        emit volumesChanged();
        save();
        updateDerived();
    } else {
        sceneOverrides_.insert(key, setting);
        emit sceneOverridesChanged();
    }

    const auto it = taps_.find(key);
    // Without a tap of its own the source may need one now, and refresh() decides that.
    if (it == taps_.end()) {
        refresh();
        return;
    }
    AppVolumeTap& tap = *it->second;
    if (setting.muted) {
        tap.setTargetGain(0.0f);
    } else if (float(setting.volume) >= float(fullGain)) {
        // Full volume needs no tap, so the refresh takes this one away. Both sides are compared as
        // float, as in applyTaps, so the two agree on what counts as full.
        refresh();
        return;
    } else {
        tap.setTargetGain(clampGain(float(setting.volume)));
    }
    // This path skips refresh(), so the rows have to be brought up to date here.
    updateRows();
}

// --- Scenes ---

void AudioStore::activate(const SoundScene& scene) {
    lk::assign(this, activeScene_, std::optional<SoundScene>(scene),
               &AudioStore::activeSceneChanged);
    // Changes made during the previous scene would otherwise win over the new scene's own volumes.
    // Activating the same scene again drops them as well.
    lk::assign(this, sceneOverrides_, QHash<QString, Setting>(),
               &AudioStore::sceneOverridesChanged);
    // Brings the flags that depend on the scene up to date ahead of the refresh, which reaches
    // them only after the taps.
    updateDerived();
    refresh();
}

void AudioStore::deactivateScene() {
    lk::assign(this, activeScene_, std::optional<SoundScene>(), &AudioStore::activeSceneChanged);
    lk::assign(this, sceneOverrides_, QHash<QString, Setting>(),
               &AudioStore::sceneOverridesChanged);
    updateDerived();
    refresh();
}

// Takes over an edited copy of the scene in force, recognised by its id. Unlike activate() it
// keeps the overrides made so far; another scene or an identical copy changes nothing.
void AudioStore::updateActiveScene(const SoundScene& scene) {
    if (!activeScene_ || activeScene_->id != scene.id || *activeScene_ == scene) {
        return;
    }
    activeScene_ = scene;
    emit activeSceneChanged();
    refresh();
}

// Clears the mutes but not the volumes: a source set to 0.3 is heard at 0.3 again. The refresh
// comes with deactivateScene().
void AudioStore::unmuteAll() {
    lk::assign(this, muted_, QSet<QString>(), &AudioStore::mutedChanged);
    save();
    deactivateScene();
}

void AudioStore::updateCallState() {
    const bool inCall =
        std::any_of(processes_.begin(), processes_.end(), [&](const AudioProcess& p) {
            if (!p.isUsingInput) {
                return false;
            }
            const auto it = processKeys_.constFind(p.objectID);
            return it != processKeys_.constEnd() && callApps.contains(*it);
        });
    if (inCall == callActive_) {
        return;
    }
    // Stored before the callback runs, so if the callback leads to another refresh, the unchanged
    // state is not reported twice.
    callActive_ = inCall;
    emit callActiveChanged();
    if (onCallStateChange_) {
        onCallStateChange_(inCall);
    }
}

// --- Taps ---

std::optional<float> AudioStore::othersGain() const {
    // No value means no global tap is wanted, either because there is no scene or because it
    // leaves the others alone. That differs from 0, which silences them.
    if (!activeScene_) {
        return std::nullopt;
    }
    switch (activeScene_->others) {
        case OthersRule::muted:
            return 0.0f;
        case OthersRule::lowered:
            return float(loweredGain);
        case OthersRule::unchanged:
            return std::nullopt;
    }
    return std::nullopt;
}

// The iterator is invalid afterwards, and so is any reference into its tap; callers step on or
// copy what they need first.
void AudioStore::removeTap(std::map<QString, std::unique_ptr<AppVolumeTap>>::iterator it) {
    it->second->stop();
    if (tapStarted_.remove(it->first) > 0) {
        emit tapStartedChanged();
    }
    taps_.erase(it);
    emit tapsChanged();
}

void AudioStore::stopGlobalTap() {
    if (globalTap_) {
        globalTap_->stop();
        globalTap_.reset();
        emit globalTapChanged();
    }
}

// Sorts the processes into those the global tap plays and those needing a tap for their own
// source, then changes only what differs from the running taps. With no rule for the others, each
// source below full volume gets its own tap.
void AudioStore::applyTaps() {
    const std::optional<float> others = othersGain();
    std::map<QString, ProcessSet> desired;
    ProcessSet excluded;
    QSet<QString> pinned;  // left to the global tap, which cannot take them
    for (const AudioProcess& p : processes_) {
        const auto keyIt = processKeys_.constFind(p.objectID);
        if (keyIt == processKeys_.constEnd()) {
            continue;
        }
        const QString& key = *keyIt;
        const float gain = effective(key).gain();
        if (others) {
            // A process leaves the global tap when its gain is its own affair. In a scene that
            // mutes the others, an application kept at 0.6 is excluded and gets its own tap; one
            // kept at 1.0 is excluded and plays untouched. The small tolerance absorbs rounding
            // between double and float.
            if (activeScene_->keptVolume(key) || sceneOverrides_.contains(key) ||
                std::abs(gain - *others) > 0.001f) {
                excluded.insert(p.objectID);
            } else {
                if (outputDevice_ != kAudioObjectUnknown && isPinned(p.objectID)) {
                    pinned.insert(key);
                }
                continue;  // the global tap plays it
            }
        }
        if (gain < float(fullGain)) {
            // All processes of one source go into one set and share a tap, as one application may
            // play through several.
            desired[key].insert(p.objectID);
        }
    }

    // Runs before the pinned sources are judged, because they are left out only while a global tap
    // really runs.
    applyGlobalTap(others, std::move(excluded));
    if (!globalTap_) {
        pinned.clear();
    }

    for (auto it = taps_.begin(); it != taps_.end();) {
        const auto want = desired.find(it->first);
        // A tap is kept only with the same processes on the same device. If a source grows from
        // process 41 to 41 and 57, its tap is stopped here and a new one is made below.
        if (want != desired.end() && want->second == it->second->processObjects() &&
            it->second->outputDevice() == outputDevice_) {
            ++it;
        } else {
            // The loop steps on before the removal, which invalidates only the erased entry's
            // iterator.
            auto doomed = it++;
            removeTap(doomed);
        }
    }

    // There is nothing to play a tap on. The list of unchangeable sources and the problem keep
    // their last values.
    if (outputDevice_ == kAudioObjectUnknown) {
        return;
    }

    bool tapsFailed = false;
    const TimePoint now = clock_.now();
    for (const auto& [key, set] : desired) {
        if (taps_.count(key) > 0) {
            continue;
        }
        // Failures are remembered by process set, not by key, so a source whose processes change
        // is tried at once. During the pause an old failure still counts, which keeps the message
        // steady between tries; one caused by an unmovable stream does not.
        if (auto failed = failedTaps_.find(set);
            failed != failedTaps_.end() && now - failed->second < retryPause) {
            tapsFailed = tapsFailed || !isUnmovable(set);
            continue;
        }
        auto tap = std::make_unique<AppVolumeTap>(audio_, set, outputDevice_, false,
                                                  clampGain(effective(key).gain()));
        try {
            tap->start();
        } catch (const AudioError& error) {
            tap->stop();
            // The call stands on the left of the "or" so that each failure is recorded even when
            // an earlier one has already set the flag.
            tapsFailed = recordFailedTap(set, error, now) || tapsFailed;
            continue;
        }
        watch(*tap);
        taps_.emplace(key, std::move(tap));
        emit tapsChanged();
        // The starting time lets receivesSilence() give a new tap some time before judging it.
        tapStarted_.insert(key, now);
        emit tapStartedChanged();
        forgetFailedTap(set);
    }
    updateUnchangeable(desired, pinned);

    // Taps that were kept may have a new gain, for instance after a scene change with the same
    // processes.
    for (auto& [key, tap] : taps_) {
        tap->setTargetGain(clampGain(effective(key).gain()));
    }

    // Comes last because needsPermission() looks at the taps as they now stand.
    lk::assign(
        this, problem_,
        needsPermission(tapsFailed) ? std::optional<QString>(permissionMessage) : std::nullopt,
        &AudioStore::problemChanged);
}

// The set names what the tap must not touch; every other process gets the one gain. Without a gain
// or a device the tap is stopped.
void AudioStore::applyGlobalTap(std::optional<float> gain, ProcessSet excluding) {
    if (!gain || outputDevice_ == kAudioObjectUnknown) {
        stopGlobalTap();
        return;
    }
    if (std::optional<AudioObjectID> own = AudioProcess::ownObjectID(audio_, process_)) {
        // Added before the comparison below, since the running tap's set contains it too; the
        // other way round, the tap would be rebuilt at every refresh.
        excluding.insert(*own);
    }
    if (globalTap_ && globalTap_->processObjects() == excluding &&
        globalTap_->outputDevice() == outputDevice_) {
        globalTap_->setTargetGain(clampGain(*gain));
        return;
    }
    const bool hadTap = globalTap_ != nullptr;
    if (globalTap_) {
        globalTap_->stop();
        globalTap_.reset();
    }
    auto tap = std::make_unique<AppVolumeTap>(audio_, std::move(excluding), outputDevice_, true,
                                              clampGain(*gain));
    try {
        tap->start();
        watch(*tap);
        globalTap_ = std::move(tap);
    } catch (const AudioError&) {
        // Not remembered: the next refresh tries again.
        tap->stop();
    }
    // A replaced tap is reported even when its successor did not start; nothing before and nothing
    // after is no change.
    if (hadTap || globalTap_) {
        emit globalTapChanged();
    }
}

// Returns whether the failure may point to a missing permission. An unmovable stream has its own
// explanation and does not count. Recording again restarts the retry pause.
bool AudioStore::recordFailedTap(const ProcessSet& set, const AudioError& error, TimePoint now) {
    failedTaps_[set] = now;
    emit failedTapsChanged();
    if (error.status() == audio::kStreamUnmovableError) {
        unmovableSets_.insert(set);
        return false;
    }
    // A set that now fails for another reason is no longer held to be unmovable.
    unmovableSets_.erase(set);
    return true;
}

// Clears both records after a successful start, so that a set marked unmovable also has its time
// in failedTaps_.
void AudioStore::forgetFailedTap(const ProcessSet& set) {
    unmovableSets_.erase(set);
    if (failedTaps_.erase(set) > 0) {
        emit failedTapsChanged();
    }
}

// A source is unchangeable while its wanted tap last failed on a stream that cannot move (the
// retry after the pause may find the stream gone or movable), or while the running global tap
// leaves one of its processes out for it.
void AudioStore::updateUnchangeable(const std::map<QString, ProcessSet>& desired,
                                    const QSet<QString>& leftOut) {
    QStringList keys;
    for (const auto& [key, set] : desired) {
        if (!taps_.count(key) && isUnmovable(set)) {
            keys.append(key);
        }
    }
    for (const QString& key : leftOut) {
        if (!keys.contains(key)) {
            keys.append(key);
        }
    }
    // The left-out keys come from a hash set with no fixed order; sorting keeps the same sources
    // from looking like a changed list.
    keys.sort();
    for (const QString& key : keys) {
        // Compared with the previous list, so it must precede the assignment; the warning appears
        // once when a source joins and not at every refresh.
        if (!unchangeableIDs_.contains(key)) {
            qCWarning(lkStore) << "the streams of" << key
                               << "are pinned to their device: its volume cannot be changed";
        }
    }
    lk::assign(this, unchangeableIDs_, std::move(keys), &AudioStore::unchangeableIDsChanged);
}

bool AudioStore::isPinned(AudioObjectID process) const {
    try {
        return AudioObject(audio_, process).read(audio::kProcessIsPinned, std::uint32_t(0)) != 0;
    } catch (const AudioError&) {
        return false;  // a platform that pins nothing
    }
}

// A platform that cannot tell of a late failure leaves it to the silence check.
void AudioStore::watch(const AppVolumeTap& tap) {
    // The callback carries the device id and not the tap, which may be gone when the report
    // arrives; deviceFailed() looks the id up again.
    const AudioObjectID device = tap.aggregateID();
    (void)tap.listenForFailure(this, [this, device] { deviceFailed(device); });
}

// A device the platform could not finish making after its start returned: its tap is taken as
// one that failed to start, with the same retry and message; a failed global tap is tried
// again at the next refresh.
void AudioStore::deviceFailed(AudioObjectID device) {
    if (globalTap_ && globalTap_->aggregateID() == device) {
        if (globalTap_->failure() != audio::kNoError) {
            stopGlobalTap();
        }
        return;
    }
    const auto it = std::find_if(taps_.begin(), taps_.end(), [&](const auto& entry) {
        return entry.second->aggregateID() == device;
    });
    // The tap was removed or replaced in the meantime, so the report concerns nothing that still
    // runs.
    if (it == taps_.end()) {
        return;
    }
    const OSStatus status = it->second->failure();
    if (status == audio::kNoError) {
        return;
    }
    // A copy, because removeTap() destroys the tap that holds the set.
    const ProcessSet set = it->second->processObjects();
    removeTap(it);
    // Recorded before the refresh, which would otherwise try the same set again immediately.
    recordFailedTap(set, AudioError(QStringLiteral("start aggregate device"), status),
                    clock_.now());
    refresh();
}

// Decides whether to show the permission message from what the status leaves open. With a grant
// only failed taps count. When denied or undecided, a running tap is reason enough. When the
// status cannot be known, silence from the taps serves as the sign.
bool AudioStore::needsPermission(bool tapsFailed) const {
    switch (permission_->status()) {
        case AudioPermission::Status::granted:
            return tapsFailed;
        case AudioPermission::Status::denied:
        case AudioPermission::Status::notDetermined:
            return tapsFailed || !taps_.empty() || globalTap_ != nullptr;
        case AudioPermission::Status::unknown:
            return tapsFailed || receivesSilence();
    }
    return tapsFailed;
}

// True when at least one tap could be judged and none of those judged has delivered sound. A tap
// is judged only if its source is playing and it has run longer than silenceGrace; with no such
// tap the answer is false.
bool AudioStore::receivesSilence() const {
    QSet<QString> playingKeys;
    for (const AudioProcess& p : processes_) {
        if (const auto it = processKeys_.constFind(p.objectID);
            p.isPlaying && it != processKeys_.constEnd()) {
            playingKeys.insert(*it);
        }
    }
    const TimePoint now = clock_.now();
    bool judged = false;
    for (const auto& [key, tap] : taps_) {
        const auto started = tapStarted_.constFind(key);
        if (!playingKeys.contains(key) || started == tapStarted_.constEnd() ||
            now - *started <= silenceGrace) {
            continue;
        }
        // The mask drops the sign bit of a 32-bit float, so minus zero, 0x80000000, is silence
        // just like 0. One tap with sound settles the matter for all. Relaxed order is enough, as
        // no other data is read on the strength of this value.
        if ((tap->peakBits.load(std::memory_order_relaxed) & 0x7fffffffu) != 0) {
            return false;
        }
        judged = true;
    }
    return judged;
}

}  // namespace lk
