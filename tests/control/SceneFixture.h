// The store and the scene controller on a complete simulated platform with a manual clock,
// plus the few gestures the scene tests need (a call, OBS going live, a shortcut press).
#pragma once

#include <QCoreApplication>
#include <QDateTime>
#include <functional>
#include <memory>

#include "control/SceneController.h"
#include "obs/OBSMonitor.h"
#include "platform/Platform.h"
#include "platform/sim/ManualClock.h"
#include "platform/sim/SimAppCatalog.h"
#include "platform/sim/SimAudioHardware.h"
#include "platform/sim/SimDefaults.h"
#include "platform/sim/SimFocusWatcher.h"
#include "platform/sim/SimHotKeyService.h"
#include "platform/sim/SimLoginItem.h"
#include "platform/sim/SimPrivacyService.h"
#include "platform/sim/SimProcessInfo.h"
#include "platform/sim/SimSecretStore.h"
#include "platform/sim/SimWorkspace.h"
#include "scenes/HotKeyCenter.h"
#include "scenes/SceneCoding.h"
#include "store/AudioStore.h"

namespace lk {

class SceneFixture {
public:
    // `before` prepares the simulated system (stored values, failures) before the store and
    // the controller are made.
    // `secrets`, `focus` and `defaults` replace the simulated password store, Do Not Disturb
    // and user defaults.
    explicit SceneFixture(const QDateTime& start,
                          const std::function<void(SceneFixture&)>& before = {},
                          SecretStore* secrets = nullptr, FocusWatcher* focus = nullptr,
                          Defaults* defaults = nullptr)
        : clock_(start),
          platform_{audio_,
                    process_,
                    workspace_,
                    catalog_,
                    defaults ? *defaults : defaults_,
                    clock_,
                    privacy_,
                    secrets ? *secrets : secrets_,
                    hotKeys_,
                    loginItem_,
                    focus ? *focus : focus_} {
        privacy_.setPreflightResult(0);
        catalog_.addEntry(QStringLiteral("/Applications"), QStringLiteral("zoom.us.app"),
                          QStringLiteral("us.zoom.xos"));
        speakers_ = audio_.addDevice("speakers");
        audio_.setDefaultOutputDevice(speakers_);
        hotKeyCenter_.setService(&hotKeys_);
        if (before) {
            before(*this);
        }
        store_ = std::make_unique<AudioStore>(AudioStore::Services{
            audio_, process_, workspace_, catalog_, platform_.defaults, clock_, shared_});
        controller_ = std::make_unique<SceneController>(*store_, platform_, hotKeyCenter_);
    }
    ~SceneFixture() {
        controller_.reset();
        store_.reset();
    }

    SceneController& controller() { return *controller_; }
    AudioStore& store() { return *store_; }
    ManualClock& clock() { return clock_; }
    SimDefaults& defaults() { return defaults_; }
    SimWorkspace& workspace() { return workspace_; }
    SimAppCatalog& catalog() { return catalog_; }
    SimSecretStore& secrets() { return secrets_; }
    SimHotKeyService& hotKeys() { return hotKeys_; }
    SimFocusWatcher& focus() { return focus_; }
    HotKeyCenter& hotKeyCenter() { return hotKeyCenter_; }
    SimAudioHardware& audio() { return audio_; }
    SimProcessInfo& process() { return process_; }
    SimPrivacyService& privacy() { return privacy_; }
    SimLoginItem& loginItem() { return loginItem_; }
    const Platform& platform() const { return platform_; }

    // The link key, made through the controller's own link if there is none yet.
    QString linkKey() {
        const QString link = controller_->link(SoundScene::defaults().first(), "on");
        return link.mid(link.indexOf("key=") + 4);
    }

    // Zoom starts using the microphone; the store's next refresh sees it.
    void startCall() {
        if (!zoom_) {
            zoom_ = audio_.addProcess(501, QStringLiteral("us.zoom.xos"), true);
        }
        audio_.setUsingInput(*zoom_, true);
        refresh();
    }
    void endCall() {
        if (zoom_) {
            audio_.setUsingInput(*zoom_, false);
        }
        refresh();
    }
    // Delivers the store's queued listeners and lets its 2-second refresh run once.
    void refresh() {
        QCoreApplication::sendPostedEvents();
        clock_.advance(std::chrono::milliseconds(2001));
        QCoreApplication::sendPostedEvents();
    }

    // OBS reports its stream output starting or stopping.
    void setObsLive(bool live) {
        controller_->obs().handle(QStringLiteral(R"({"op":5,"d":{"eventType":"StreamStateChanged",)"
                                                 R"("eventData":{"outputActive":%1}}})")
                                      .arg(live ? "true" : "false"),
                                  nullptr);
    }

    // A press of the key with the recorder's modifier flags.
    void pressShortcut(std::uint32_t keyCode, std::uint64_t flags) {
        std::uint32_t bits = 0;
        bits |= (flags & KeyCombo::command) ? HotKeyModifier::command : 0;
        bits |= (flags & KeyCombo::shift) ? HotKeyModifier::shift : 0;
        bits |= (flags & KeyCombo::option) ? HotKeyModifier::option : 0;
        bits |= (flags & KeyCombo::control) ? HotKeyModifier::control : 0;
        hotKeys_.press(keyCode, bits);
    }

private:
    SimAudioHardware audio_;
    SimProcessInfo process_;
    SimWorkspace workspace_;
    SimAppCatalog catalog_;
    SimDefaults defaults_;
    ManualClock clock_;
    SimPrivacyService privacy_;
    SimSecretStore secrets_;
    SimHotKeyService hotKeys_;
    SimLoginItem loginItem_;
    SimFocusWatcher focus_;
    Platform platform_;
    AudioPermission::Shared shared_{privacy_};
    HotKeyCenter hotKeyCenter_;
    AudioObjectID speakers_ = 0;
    std::optional<AudioObjectID> zoom_;
    std::unique_ptr<AudioStore> store_;
    std::unique_ptr<SceneController> controller_;
};

}  // namespace lk
