// The program's store on the real Linux platform, and a desktop entry that makes paplay the app
// "lk-tone-player", for tests and measurements inside a PipeWire session.
#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <algorithm>

#include "app/LinuxServices.h"
#include "audio/AudioPermission.h"
#include "store/AudioStore.h"

namespace lk::test {

inline const QString kToneAppId = QStringLiteral("lk-tone-player");

struct StoreProgram {
    LinuxServices services;
    AudioPermission::Shared privacy{services.platform().privacy};
    AudioStore store{AudioStore::Services{services.platform().audio, services.platform().process,
                                          services.platform().workspace,
                                          services.platform().catalog, services.platform().defaults,
                                          services.platform().clock, privacy}};
};

// The choices a test stored, gone before the next test's program starts.
inline void forgetChoices() {
    QFile::remove(qEnvironmentVariable("XDG_CONFIG_HOME") + "/larkspindle/defaults.json");
}

// Whether the store's row for `id` plays: the program has met the app.
inline bool playing(const AudioStore& store, const QString& id) {
    const auto& apps = store.apps();
    return std::any_of(apps.begin(), apps.end(),
                       [&](const SoundSource& s) { return s.id == id && s.isPlaying; });
}

// Writes the entry. The entry claims paplay's binary, which parec shares, so the speakers are
// recorded with a copy of it under another name: its path, or empty when it cannot be made.
inline QString installTonePlayer() {
    const QString folder = qEnvironmentVariable("XDG_DATA_HOME") + "/applications";
    QFile entry(folder + "/" + kToneAppId + ".desktop");
    if (!QDir().mkpath(folder) || !entry.open(QIODevice::WriteOnly) ||
        entry.write("[Desktop Entry]\nType=Application\nName=Tone Player\nExec=paplay %f\n") < 0) {
        return {};
    }
    const QString recorder = qEnvironmentVariable("LK_PW_SESSION_DIR") + "/lk-rec";
    QFile::remove(recorder);
    return QFile::copy(QStringLiteral("/usr/bin/pacat"), recorder) ? recorder : QString();
}

}  // namespace lk::test
