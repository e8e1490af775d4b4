#include "store/InstalledIndex.h"

#include <array>

#include "audio/ProcessLookup.h"
#include "store/SystemSoundName.h"

namespace lk {

InstalledIndex::InstalledIndex(const QList<InstalledApp>& installed) {
    byID_.reserve(installed.size());
    for (const InstalledApp& app : installed) {
        if (!byID_.contains(app.id)) {
            byID_.insert(app.id, app);
        }
        byPath_.append({app.url.toLocalFile() + u'/', app.id});
    }
}

QString InstalledIndex::key(const AudioProcess& process, ProcessInfo& processInfo,
                            const Workspace& workspace) const {
    if (process.bundleID) {
        const QString& bundleID = *process.bundleID;
        if (byID_.contains(bundleID)) {
            return bundleID;
        }
        // Of two installed prefixes (com.example and com.example.Editor) the longer one is
        // the application, whatever order the table iterates in.
        const QString* best = nullptr;
        for (auto it = byID_.keyBegin(); it != byID_.keyEnd(); ++it) {
            const QString& candidate = *it;
            if (bundleID.size() > candidate.size() && bundleID.startsWith(candidate) &&
                bundleID.at(candidate.size()) == u'.' &&
                (best == nullptr || candidate.size() > best->size())) {
                best = &candidate;
            }
        }
        if (best != nullptr) {
            return *best;
        }
    }

    const std::int32_t pid = process.pid;
    std::int32_t responsible = processInfo.responsiblePid(pid);
    if (responsible < 1) {
        responsible = pid;
    }
    if (responsible != pid) {
        if (std::optional<RunningApp> app = workspace.runningApplication(responsible);
            app && app->bundleID && byID_.contains(*app->bundleID)) {
            return *app->bundleID;
        }
    }

    if (std::optional<QString> byPath = keyForPath(pid, processInfo)) {
        return *byPath;
    }
    if (responsible != pid) {
        if (std::optional<QString> byPath = keyForPath(responsible, processInfo)) {
            return *byPath;
        }
    }
    return QStringLiteral("system:") + SystemSoundName::name(process, processInfo);
}

std::optional<QString> InstalledIndex::keyForPath(std::int32_t pid,
                                                  ProcessInfo& processInfo) const {
    std::array<char, 4096> buffer{};
    if (processInfo.procPidPath(pid, buffer.data(), std::uint32_t(buffer.size())) <= 0) {
        return std::nullopt;
    }
    const QString path = ProcessLookup::text(buffer);
    for (const auto& [prefix, id] : byPath_) {
        if (path.startsWith(prefix)) {
            return id;
        }
    }
    return std::nullopt;
}

}  // namespace lk
