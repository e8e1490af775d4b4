// Which source an audio process belongs to: built from the installed list at every scan.
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <utility>

#include "audio/AudioProcess.h"
#include "platform/ProcessInfo.h"
#include "platform/Workspace.h"
#include "store/InstalledApp.h"

namespace lk {

class InstalledIndex {
public:
    explicit InstalledIndex(const QList<InstalledApp>& installed);

    // The application's bundle identifier (a helper's longest installed prefix included),
    // else the application responsible for it, else the bundle its executable lies in, else
    // "system:" and its group of system sounds.
    QString key(const AudioProcess& process, ProcessInfo& processInfo,
                const Workspace& workspace) const;

    // The first entry wins for a shared identifier.
    const QHash<QString, InstalledApp>& byID() const { return byID_; }
    // (bundle path + "/", identifier), in installed order.
    const QList<std::pair<QString, QString>>& byPath() const { return byPath_; }

private:
    std::optional<QString> keyForPath(std::int32_t pid, ProcessInfo& processInfo) const;

    QHash<QString, InstalledApp> byID_;
    QList<std::pair<QString, QString>> byPath_;
    // Bundle path + "/" → its first place in byPath_, so a process's path is matched by
    // looking up its own folders instead of trying every installed app.
    QHash<QString, qsizetype> pathIndex_;
    // What keyForPath and the system group found for each executable and name, asked again
    // for every process at every refresh; both depend on the text alone.
    mutable QHash<QString, std::optional<QString>> keyOfPath_;
    mutable QHash<QString, QString> systemKeys_;
};

}  // namespace lk
