/*
 * Decides which sound scene is active and has the audio store apply or drop it. Triggers and a
 * minute tick lead to reconcile, which takes the first wanted scene in list order that has not
 * been dismissed. Shortcuts and links can choose a scene by hand, and reconcile leaves such a
 * scene alone until it is turned off. These paths share the active ID, the flag telling automatic
 * from manual, the live triggers and the dismissed IDs. Edits to the list must end in persist,
 * which saves it and brings shortcuts and the OBS monitor into line.
 */
#include "control/SceneController.h"

#include "base/Assign.h"
#include "base/Log.h"

#include <QPointer>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>
#include <algorithm>

#include "obs/OBSMonitor.h"
#include "platform/Defaults.h"
#include "platform/FocusWatcher.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"
#include "scenes/HotKeyCenter.h"
#include "scenes/SceneCoding.h"
#include "store/AudioStore.h"

namespace lk {

namespace {

// Equal texts, in time that depends only on their lengths, so a guessed key learns nothing
// from how fast it is refused.
bool constantTimeEquals(const QString& a, const QString& b) {
    const QByteArray left = a.toUtf8();
    const QByteArray right = b.toUtf8();
    const qsizetype length = std::max(left.size(), right.size());
    // Unequal lengths count as a difference from the start; otherwise the zero padding would make
    // a text equal to itself with a NUL appended.
    unsigned difference = left.size() == right.size() ? 0u : 1u;
    for (qsizetype i = 0; i < length; ++i) {
        const auto x = static_cast<unsigned char>(i < left.size() ? left[i] : 0);
        const auto y = static_cast<unsigned char>(i < right.size() ? right[i] : 0);
        difference |= static_cast<unsigned>(x ^ y);
    }
    return difference == 0;
}

// The host as written, between "//" and the path, without user info or port; QUrl would
// lower-case it, and the scheme's host is compared exactly.
QString rawHost(const QString& url, qsizetype afterScheme) {
    if (url.mid(afterScheme, 2) != QLatin1String("//")) {
        return {};
    }
    const qsizetype begin = afterScheme + 2;
    qsizetype end = begin;
    while (end < url.size() && url[end] != u'/' && url[end] != u'?' && url[end] != u'#') {
        ++end;
    }
    // For "//me@scene:80/x" the authority is "me@scene:80"; dropping the part up to "@" and then
    // the port leaves "scene".
    QString authority = url.mid(begin, end - begin);
    authority = authority.mid(authority.lastIndexOf(u'@') + 1);
    if (const qsizetype colon = authority.lastIndexOf(u':'); colon >= 0) {
        authority.truncate(colon);
    }
    return authority;
}

}  // namespace

SceneController::SceneController(AudioStore& audio, const Platform& platform, HotKeyCenter& hotKeys,
                                 QObject* parent)
    : QObject(parent),
      audio_(audio),
      defaults_(platform.defaults),
      clock_(platform.clock),
      hotKeys_(hotKeys),
      keychain_(platform.secrets),
      obs_(std::make_unique<OBSMonitor>(platform.workspace, platform.defaults, platform.clock,
                                        Keychain(platform.secrets))) {
    const QVariant stored = defaults_.value(scenesKey);
    scenes_ = SceneCoding::read(stored);
    // A missing value stays quiet, as nothing has been saved; only a value of the wrong type or
    // one that does not decode is reported.
    if (stored.isValid() &&
        (stored.typeId() != QMetaType::QByteArray || !SceneCoding::decode(stored.toByteArray()))) {
        qCWarning(lkScenes) << "The stored scenes could not be read; the built-in scenes are used";
    }

    // The audio store can outlive this object and still hold the callback, so the callback goes
    // through a pointer that turns null on destruction.
    const QPointer<SceneController> self(this);
    audio_.setOnCallStateChange([self](bool active) {
        if (self) {
            self->setTrigger(SceneTrigger::call, active);
        }
    });
    // The store reports only changes, and its first refresh ran before we existed: a call
    // already going on at start-up would otherwise wait for the next one.
    if (audio_.callActive()) {
        // Inserted directly, not through setTrigger, so that the one reconcile at the end of
        // construction weighs all triggers together.
        liveTriggers_.insert(SceneTrigger::call);
    }
    // Do Not Disturb is the desktop's Focus: on and off act as the Focus URLs do.
    if (platform.focus.doNotDisturb()) {
        liveTriggers_.insert(SceneTrigger::focus);
    }
    connect(&platform.focus, &FocusWatcher::doNotDisturbChanged, this, [this](bool on) {
        if (on) {
            setTrigger(SceneTrigger::focus, true);
            return;
        }
        // The ID is passed on only for a focus scene, so another scene chosen by hand survives the
        // end of Do Not Disturb.
        const auto active = activeID_ ? scene(*activeID_) : std::nullopt;
        endFocus(active && active->trigger == SceneTrigger::focus ? activeID_ : std::nullopt);
    });
    obs_->setOnLiveChange([self](bool live) {
        if (self) {
            self->setTrigger(SceneTrigger::live, live);
        }
    });

    // The live callback is set by now, so a report made as soon as the monitor starts is not
    // missed.
    updateOBS();
    registerShortcuts();
    scheduleTick();
    reconcile();

    // A wake may have slept through a schedule's start, and the monotonic wait with it.
    connect(&platform.workspace, &Workspace::didWake, this, [this] {
        scheduleTick();
        reconcile();
    });
}

// Defined here because deleting the monitor needs its complete type.
SceneController::~SceneController() = default;

// Changes the list in memory only; saving it and refreshing shortcuts is up to persist.
void SceneController::setScenes(QList<SoundScene> scenes) {
    lk::assign(this, scenes_, std::move(scenes), &SceneController::scenesChanged);
}

QList<SoundScene> SceneController::menuBarScenes() const {
    QList<SoundScene> shown;
    std::copy_if(scenes_.cbegin(), scenes_.cend(), std::back_inserter(shown),
                 [](const SoundScene& scene) { return scene.showInMenuBar; });
    return shown;
}

std::optional<SoundScene> SceneController::scene(const QString& id) const {
    for (const SoundScene& candidate : scenes_) {
        if (candidate.id == id) {
            return candidate;
        }
    }
    return std::nullopt;
}

void SceneController::setActive(std::optional<QString> id, bool automatic) {
    // Set before the signal goes out, so a listener sees the flag that belongs to the new ID.
    // Without an ID it is false.
    activeIsAutomatic_ = id && automatic;
    lk::assign(this, activeID_, std::move(id), &SceneController::activeIDChanged);
}

void SceneController::toggle(const QString& id) {
    if (activeID_ == id) {
        turnOff();
        return;
    }
    if (const auto found = scene(id)) {
        setActive(found->id, false);
        audio_.activate(*found);
    }
}

// Marks every scene wanted now, not just the active one; otherwise turning one off would let the
// next reconcile start another whose condition also holds.
void SceneController::dismissWanted() {
    for (const SoundScene& wanted : wantedScenes()) {
        dismissed_.insert(wanted.id);
    }
}

void SceneController::turnOff() {
    // Dismissal comes first, so a reconcile during the steps below cannot bring the scene straight
    // back.
    dismissWanted();
    setActive(std::nullopt, false);
    audio_.deactivateScene();
}

// Follows the store when it no longer has an active scene. It clears the ID and dismisses as
// turnOff does, but has nothing left to deactivate.
void SceneController::syncWithAudio() {
    if (audio_.activeScene() || !activeID_) {
        return;
    }
    dismissWanted();
    setActive(std::nullopt, false);
}

void SceneController::update(const SoundScene& changed) {
    // The edit is made on a copy because setScenes compares old and new to decide whether to
    // signal.
    QList<SoundScene> list = scenes_;
    const auto at = std::find_if(list.begin(), list.end(),
                                 [&](const SoundScene& s) { return s.id == changed.id; });
    // An edit to a scene that has been removed is dropped and does not add it again.
    if (at == list.end()) {
        return;
    }
    *at = changed;
    setScenes(std::move(list));
    persist();
    audio_.updateActiveScene(changed);
    // A new trigger or schedule may start or stop holding at once, without waiting for the next
    // tick.
    reconcile();
}

SoundScene SceneController::addScene() {
    SoundScene created;
    created.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    created.name = QStringLiteral("New Scene");
    // The rest as a SoundScene starts; the symbol is the first one no scene uses, else a star.
    for (SceneSymbol symbol : sceneSymbolCases) {
        const bool used = std::any_of(scenes_.cbegin(), scenes_.cend(),
                                      [&](const SoundScene& s) { return s.symbol == symbol; });
        if (!used) {
            created.symbol = symbol;
            break;
        }
    }
    QList<SoundScene> list = scenes_;
    list.append(created);
    setScenes(std::move(list));
    persist();
    return created;
}

void SceneController::remove(const QString& id) {
    // Turned off first, so the active ID does not name a missing scene when scenesChanged is
    // emitted.
    if (activeID_ == id) {
        turnOff();
    }
    QList<SoundScene> list = scenes_;
    list.removeIf([&](const SoundScene& s) { return s.id == id; });
    setScenes(std::move(list));
    persist();
}

QList<SoundScene> SceneController::wantedScenes() const {
    const QDateTime now = clock_.wallNow().toLocalTime();
    // Without a valid time no schedule holds, but triggers still count.
    const bool haveTime = now.isValid();
    const int weekday = haveTime ? SceneSchedule::weekdayFromQt(now.date().dayOfWeek()) : 0;
    // Minutes since midnight: 14:30 gives 870.
    const int minute = haveTime ? now.time().hour() * 60 + now.time().minute() : 0;
    QList<SoundScene> wanted;
    for (const SoundScene& candidate : scenes_) {
        const bool triggered =
            candidate.trigger != SceneTrigger::none && liveTriggers_.contains(candidate.trigger);
        const bool scheduled =
            haveTime && candidate.schedule && candidate.schedule->covers(weekday, minute);
        if (triggered || scheduled) {
            wanted.append(candidate);
        }
    }
    return wanted;
}

void SceneController::reconcile() {
    const QList<SoundScene> wanted = wantedScenes();
    // A dismissal lasts only while its scene stays wanted: a call scene turned off during a call
    // stays off until that call ends, and can start with the next. This runs before the manual
    // check below, so dismissals also expire while a manual scene is active.
    std::erase_if(dismissed_, [&](const QString& id) {
        return std::none_of(wanted.begin(), wanted.end(),
                            [&](const SoundScene& s) { return s.id == id; });
    });
    if (activeID_ && !activeIsAutomatic_) {
        return;
    }
    // List order is the priority. If A and B are both wanted, A wins; once A is dismissed, B does.
    const auto candidate = std::find_if(wanted.begin(), wanted.end(), [&](const SoundScene& s) {
        return !dismissed_.contains(s.id);
    });
    if (candidate != wanted.end()) {
        // Already running, so it is not activated a second time.
        if (candidate->id == activeID_) {
            return;
        }
        setActive(candidate->id, true);
        audio_.activate(*candidate);
        return;
    }
    // Only an automatic scene gets this far, and nothing wants it any more.
    if (activeID_) {
        setActive(std::nullopt, false);
        audio_.deactivateScene();
    }
}

void SceneController::setTrigger(SceneTrigger trigger, bool holds) {
    if (holds) {
        liveTriggers_.insert(trigger);
    } else {
        liveTriggers_.erase(trigger);
    }
    reconcile();
}

void SceneController::endFocus(const std::optional<QString>& id) {
    // This alone ends an automatic focus scene, through reconcile. The check below is for one
    // turned on by hand, which reconcile does not touch.
    setTrigger(SceneTrigger::focus, false);
    if (id && activeID_ == id && !activeIsAutomatic_) {
        turnOff();
    }
}

void SceneController::persist() {
    // If encoding fails, the last saved list stays in the defaults, while shortcuts and the
    // monitor still follow the list in memory.
    if (const auto data = SceneCoding::encode(scenes_)) {
        defaults_.setValue(scenesKey, *data);
    }
    registerShortcuts();
    updateOBS();
}

void SceneController::updateOBS() {
    const bool waitsForOBS = std::any_of(scenes_.cbegin(), scenes_.cend(), [](const SoundScene& s) {
        return s.trigger == SceneTrigger::live;
    });
    // Runs after every save, so start and stop must both accept being called again with nothing
    // changed.
    if (waitsForOBS) {
        obs_->start();
    } else {
        obs_->stop();
    }
}

void SceneController::registerShortcuts() {
    // Registering from scratch leaves no key behind from a removed scene or a changed shortcut.
    hotKeys_.unregisterAll();
    const QPointer<SceneController> self(this);
    for (const SoundScene& withKey : scenes_) {
        if (withKey.shortcut) {
            // Captures the ID, not the scene, so that toggle looks up the scene as it is when the
            // key is pressed.
            hotKeys_.registerHotKey(*withKey.shortcut, [self, id = withKey.id] {
                if (self) {
                    self->toggle(id);
                }
            });
        }
    }
}

void SceneController::scheduleTick() {
    const QDateTime now = clock_.wallNow().toLocalTime();
    const QTime time = now.time();
    const Clock::Duration intoMinute{time.isValid() ? time.second() * 1000 + time.msec() : 0};
    // At 20.5 seconds into a minute this is 39.5 seconds plus tickDelay. Each tick works out the
    // next wait from the wall clock, so lateness does not add up; an invalid time waits the full
    // minute.
    const Clock::Duration delay = std::chrono::minutes(1) - intoMinute + tickDelay;
    tick_ = clock_.after(delay, this, [this] {
        scheduleTick();
        reconcile();
    });
}

// Takes the first key it finds: the password store's, the one held for this run, the one in the
// defaults, then a new one.
QString SceneController::linkKey() {
    if (const auto stored = keychain_.read(Keychain::linkKeyAccount);
        stored && !stored->isEmpty()) {
        // Remembered so that links keep working if a later read of the password store fails.
        linkKey_ = *stored;
        return *stored;
    }
    if (!linkKey_) {
        const QVariant old = defaults_.value(linkKeyDefaultsKey);
        if (old.typeId() == QMetaType::QString && !old.toString().isEmpty()) {
            linkKey_ = old.toString();
        } else {
            linkKey_ = QUuid::createUuid().toString(QUuid::Id128).toLower();
        }
    }
    // Also the key of this run that the store could not take before: links already handed
    // out carry it, and they must still work after a restart.
    keychain_.write(*linkKey_, Keychain::linkKeyAccount);
    // Only a key the password store really holds may leave the defaults, or it is lost.
    if (defaults_.value(linkKeyDefaultsKey) == QVariant(*linkKey_) &&
        keychain_.read(Keychain::linkKeyAccount) == linkKey_) {
        defaults_.remove(linkKeyDefaultsKey);
    }
    return *linkKey_;
}

// The result contains the key, so it must stay out of the log. Making a link may also create and
// store the key.
QString SceneController::link(const SoundScene& target, const QString& action) {
    return QStringLiteral("larkspindle://scene/") + target.id + u'/' + action +
           QStringLiteral("?key=") + linkKey();
}

// Returns true when the link is accepted, even if it changes nothing, such as "off" for a scene
// that is not active.
bool SceneController::handle(const QString& text) {
    static const QString scheme = QStringLiteral("larkspindle");
    // Schemes compare case-insensitively.
    if (!text.startsWith(scheme + u':', Qt::CaseInsensitive) ||
        rawHost(text, scheme.size() + 1) != QLatin1String("scene")) {
        return false;
    }
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid()) {
        return false;
    }
    std::optional<QString> given;
    for (const auto& [name, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
        if (name == QLatin1String("key")) {
            given = value;
            break;
        }
    }
    // The order matters: linkKey may create a key, so it is not called for a link that brings
    // none.
    if (!given || given->isEmpty() || !constantTimeEquals(*given, linkKey())) {
        // Never the key itself: it would let anyone who reads the log in.
        qCWarning(lkScenes) << "A scene link without the right key was ignored";
        return false;
    }
    QStringList components;
    // Splitting comes before decoding, so a scene named "A/B", written "A%2FB", stays one
    // component.
    for (const QString& part : url.path(QUrl::FullyEncoded).split(u'/', Qt::SkipEmptyParts)) {
        components << QUrl::fromPercentEncoding(part.toUtf8());
    }
    if (components.isEmpty()) {
        return false;
    }
    const QString wanted = components.first().toLower();
    // An ID or a name matches in any letter case; if several scenes share a name, the first in the
    // list is taken.
    const auto target = std::find_if(scenes_.cbegin(), scenes_.cend(), [&](const SoundScene& s) {
        return s.id.toLower() == wanted || s.name.toLower() == wanted;
    });
    if (target == scenes_.cend()) {
        qCWarning(lkScenes) << "A scene link names no scene:" << components.first();
        return false;
    }
    // Copied because the calls below emit signals, and a listener that changes the list would
    // leave the iterator dangling.
    const SoundScene found = *target;
    // A link without an action toggles, and so does one with an action other than "on" or "off".
    const QString action =
        components.size() > 1 ? components[1].toLower() : QStringLiteral("toggle");
    if (action == QLatin1String("on")) {
        if (found.trigger == SceneTrigger::focus) {
            // Only reports that focus holds; reconcile then chooses, so a manual scene stays and
            // an earlier wanted scene goes first.
            setTrigger(SceneTrigger::focus, true);
            return true;
        }
        setActive(found.id, false);
        audio_.activate(found);
    } else if (action == QLatin1String("off")) {
        if (found.trigger == SceneTrigger::focus) {
            endFocus(found.id);
        } else if (activeID_ == found.id && !activeIsAutomatic_) {
            // Reached only for a scene turned on by hand; an automatic one runs until its trigger
            // or schedule ends.
            turnOff();
        }
    } else {
        toggle(found.id);
    }
    return true;
}

}  // namespace lk
