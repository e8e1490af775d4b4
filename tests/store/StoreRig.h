// A simulated machine with speakers and a store on it, for the store's behaviour tests.
#pragma once

#include <QCoreApplication>
#include <memory>

#include "audio/AudioPermission.h"
#include "platform/sim/ManualClock.h"
#include "platform/sim/SimAppCatalog.h"
#include "platform/sim/SimAudioHardware.h"
#include "platform/sim/SimDefaults.h"
#include "platform/sim/SimPrivacyService.h"
#include "platform/sim/SimProcessInfo.h"
#include "platform/sim/SimWorkspace.h"
#include "store/AudioStore.h"

namespace lk {

struct StoreRig {
    SimAudioHardware audio;
    SimProcessInfo process;
    SimWorkspace workspace;
    SimAppCatalog catalog;
    SimDefaults defaults;
    ManualClock clock;
    SimPrivacyService privacy;
    AudioPermission::Shared shared{privacy};
    AudioObjectID speakers = 0;

    StoreRig() {
        privacy.setPreflightResult(0);
        speakers = audio.addDevice("speakers");
        audio.setDefaultOutputDevice(speakers);
    }

    // An application bundle in a folder; returns its location.
    QString install(const QString& id, const QString& name,
                    const QString& folder = QStringLiteral("/Applications")) {
        return catalog.addEntry(folder, name + QStringLiteral(".app"), id);
    }

    std::unique_ptr<AudioStore> makeStore() {
        return std::make_unique<AudioStore>(
            AudioStore::Services{audio, process, workspace, catalog, defaults, clock, shared});
    }

    static SoundScene scene(const QString& id, OthersRule others, const QList<KeptApp>& keep = {}) {
        SoundScene s;
        s.id = id;
        s.name = id;
        s.others = others;
        s.keep = keep;
        return s;
    }

    // Delivers the queued property listeners.
    static void settle() { QCoreApplication::sendPostedEvents(); }

    // The gain a process is really heard at: what its running tap plays a full-scale buffer
    // at, or 1 when no tap captures it.
    float heard(AudioObjectID processObject) {
        const std::optional<SimAudioHardware::Tap> tap = audio.tapCapturing(processObject);
        if (!tap) {
            return 1.0f;
        }
        return audio.settledGain(tap->aggregate).value_or(-1.0f);
    }

    // The processes each running per-source tap captures, and the excluded set of the global one.
    QList<QList<AudioObjectID>> perSourceTaps() const {
        QList<QList<AudioObjectID>> result;
        for (const auto& tap : audio.taps()) {
            if (!tap.description.exclusive) {
                result.append(tap.description.processes);
            }
        }
        return result;
    }
    std::optional<QList<AudioObjectID>> globalExcluded() const {
        for (const auto& tap : audio.taps()) {
            if (tap.description.exclusive) {
                return tap.description.processes;
            }
        }
        return std::nullopt;
    }
};

}  // namespace lk
