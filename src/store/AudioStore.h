// The model between the audio engine and everything the user sees: the audio processes and
// the source each belongs to, the rows, the user's mute and volume choices and their
// persistence, the scene in force, call detection, and the taps that make it all audible.
// Lives on the main thread; every observed field notifies only when its value really
// changes, except in-place edits (one entry of a table, a set), which always notify.
#pragma once

#include <QCollator>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "audio/AppVolumeTap.h"
#include "audio/AudioError.h"
#include "audio/AudioPermission.h"
#include "audio/AudioProcess.h"
#include "platform/AppCatalog.h"
#include "platform/AudioHardware.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/ProcessInfo.h"
#include "platform/Workspace.h"
#include "scenes/SoundScene.h"
#include "store/InstalledApp.h"
#include "store/InstalledIndex.h"
#include "store/Setting.h"
#include "store/SoundSource.h"

namespace lk {

class AudioStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(lk::AudioPermission* permission READ permission CONSTANT)
    Q_PROPERTY(QString problem READ problemText NOTIFY problemChanged)
    Q_PROPERTY(bool callActive READ callActive NOTIFY callActiveChanged)
    Q_PROPERTY(int mutedAppCount READ mutedAppCount NOTIFY mutedAppCountChanged)
    Q_PROPERTY(int mutedSystemCount READ mutedSystemCount NOTIFY mutedSystemCountChanged)
    Q_PROPERTY(bool canUnmuteAll READ canUnmuteAll NOTIFY canUnmuteAllChanged)
    Q_PROPERTY(bool isQuieting READ isQuieting NOTIFY isQuietingChanged)
    // Sources whose streams no tap can move (pinned to a device): their own tap failed for it,
    // or the global tap leaves them out. Their mute and volume cannot take effect, which is no
    // matter of permission.
    Q_PROPERTY(QStringList unchangeableIDs READ unchangeableIDs NOTIFY unchangeableIDsChanged)
public:
    // The platform services the store reads and drives.
    struct Services {
        AudioHardware& audio;
        ProcessInfo& process;
        Workspace& workspace;
        AppCatalog& catalog;
        Defaults& defaults;
        Clock& clock;
        AudioPermission::Shared& privacy;
    };

    using TimePoint = Clock::TimePoint;
    using ProcessSet = std::set<AudioObjectID>;

    static constexpr double fullGain = 0.999;
    static constexpr double loweredGain = 0.2;
    static constexpr Clock::Duration pollInterval = std::chrono::seconds(2);
    static constexpr Clock::Duration retryPause = std::chrono::seconds(15);
    static constexpr Clock::Duration silenceGrace = std::chrono::seconds(3);
    static const QString permissionMessage;
    static const QStringList callApps;
    static const QHash<QString, QString> knownNames;

    // Reads the stored choices, scans the installed applications, listens to the system and
    // refreshes once; then refreshes every 2 seconds until stopAll().
    explicit AudioStore(const Services& services, QObject* parent = nullptr);
    ~AudioStore() override;

    // --- Observed state ---
    const QList<SoundSource>& apps() const { return apps_; }
    const QList<SoundSource>& system() const { return system_; }
    const std::optional<QString>& problem() const { return problem_; }
    QString problemText() const { return problem_.value_or(QString()); }
    AudioPermission* permission() const { return permission_; }
    const std::optional<SoundScene>& activeScene() const { return activeScene_; }
    bool callActive() const { return callActive_; }
    const QList<InstalledApp>& installed() const { return installed_; }
    const QList<AudioProcess>& processes() const { return processes_; }
    const QHash<AudioObjectID, QString>& processKeys() const { return processKeys_; }
    const QSet<QString>& muted() const { return muted_; }
    const QHash<QString, double>& volumes() const { return volumes_; }
    const QHash<QString, Setting>& sceneOverrides() const { return sceneOverrides_; }
    const QStringList& customAppPaths() const { return customAppPaths_; }
    const std::map<QString, std::unique_ptr<AppVolumeTap>>& taps() const { return taps_; }
    const AppVolumeTap* globalTap() const { return globalTap_.get(); }
    const QHash<QString, TimePoint>& tapStarted() const { return tapStarted_; }
    const std::map<ProcessSet, TimePoint>& failedTaps() const { return failedTaps_; }
    AudioObjectID outputDevice() const { return outputDevice_; }
    const QStringList& unchangeableIDs() const { return unchangeableIDs_; }

    // Set by the scene controller; called with the new value when a call starts or ends.
    void setOnCallStateChange(std::function<void(bool)> action) {
        onCallStateChange_ = std::move(action);
    }

    // --- Derived ---
    QList<SoundSource> runningApps() const;
    int mutedAppCount() const { return mutedAppCount_; }
    int mutedSystemCount() const { return mutedSystemCount_; }
    bool canUnmuteAll() const { return canUnmuteAll_; }
    bool isQuieting() const { return isQuieting_; }
    // `apps` by name alone.
    QList<SoundSource> installedApps() const;
    QString name(const QString& key) const;
    QIcon icon(const QString& key);
    QIcon icon(const SoundSource& source);

    // --- Operations ---
    void refresh();
    void rebuildTaps();
    Setting effective(const QString& key) const;
    Setting userSetting(const QString& key) const;
    // The user's change from a row: stored outside a scene, an override inside one.
    void apply(const Setting& setting, const QString& key);
    void unmuteAll();
    void activate(const SoundScene& scene);
    void deactivateScene();
    void updateActiveScene(const SoundScene& scene);
    // At quit: no more refreshes, every tap gone. Nothing is saved.
    void stopAll();

signals:
    void appsChanged();
    void systemChanged();
    void problemChanged();
    void activeSceneChanged();
    void callActiveChanged();
    void installedChanged();
    void processesChanged();
    void processKeysChanged();
    void mutedChanged();
    void volumesChanged();
    void sceneOverridesChanged();
    void tapsChanged();
    void globalTapChanged();
    void tapStartedChanged();
    void failedTapsChanged();
    void outputDeviceChanged();
    void mutedAppCountChanged();
    void mutedSystemCountChanged();
    void canUnmuteAllChanged();
    void isQuietingChanged();
    void unchangeableIDsChanged();

private:
    void readDefaults();
    void save();
    void listen(std::uint32_t selector, std::function<void()> action);
    void schedulePoll();
    void appLaunched(const std::optional<QString>& bundleID);
    void readOutputDevice();
    void updateRows();
    void updateDerived();
    void updateCallState();
    void applyTaps();
    void applyGlobalTap(std::optional<float> gain, ProcessSet excluding);
    bool needsPermission(bool tapsFailed) const;
    // Remembers a failed tap start for the retry pause; true when it counts towards the
    // permission message (a stream that cannot be moved does not).
    bool recordFailedTap(const ProcessSet& set, const AudioError& error, TimePoint now);
    bool isUnmovable(const ProcessSet& set) const { return unmovableSets_.count(set) > 0; }
    void forgetFailedTap(const ProcessSet& set);
    void updateUnchangeable(const std::map<QString, ProcessSet>& desired,
                            const QSet<QString>& leftOut);
    bool isPinned(AudioObjectID process) const;
    void watch(const AppVolumeTap& tap);
    void deviceFailed(AudioObjectID device);
    bool receivesSilence() const;
    std::optional<float> othersGain() const;
    void removeTap(std::map<QString, std::unique_ptr<AppVolumeTap>>::iterator it);
    void stopGlobalTap();
    void indexInstalled();
    void sortRows(QList<SoundSource>& rows) const;
    template <typename First>
    std::vector<qsizetype> orderByName(const QStringList& names, First first) const;
    const QCollatorSortKey& sortKey(const QString& name) const;

    AudioHardware& audio_;
    ProcessInfo& process_;
    Workspace& workspace_;
    AppCatalog& catalog_;
    Defaults& defaults_;
    Clock& clock_;

    QList<SoundSource> apps_;
    QList<SoundSource> system_;
    std::optional<QString> problem_;
    AudioPermission* permission_ = nullptr;
    std::optional<SoundScene> activeScene_;
    bool callActive_ = false;
    std::function<void(bool)> onCallStateChange_;
    QList<InstalledApp> installed_;
    InstalledIndex index_{QList<InstalledApp>()};  // of installed_
    std::vector<qsizetype> installedByName_;       // installed_'s places, by collated name
    QList<AudioProcess> processes_;
    QHash<AudioObjectID, QString> processKeys_;
    QSet<QString> muted_;
    QHash<QString, double> volumes_;
    QHash<QString, Setting> sceneOverrides_;
    QStringList customAppPaths_;
    std::map<QString, std::unique_ptr<AppVolumeTap>> taps_;
    std::unique_ptr<AppVolumeTap> globalTap_;
    QHash<QString, TimePoint> tapStarted_;
    std::map<ProcessSet, TimePoint> failedTaps_;
    std::set<ProcessSet> unmovableSets_;  // failed because a stream cannot be moved
    QStringList unchangeableIDs_;
    AudioObjectID outputDevice_ = kAudioObjectUnknown;
    QHash<QString, QIcon> icons_;
    std::unique_ptr<Clock::Wait> poller_;

    int mutedAppCount_ = 0;
    int mutedSystemCount_ = 0;
    bool canUnmuteAll_ = false;
    bool isQuieting_ = false;
    QCollator collator_;
    mutable QHash<QString, QCollatorSortKey> sortKeys_;  // by display name
};

}  // namespace lk
