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
        const QString prefix = app.url.toLocalFile() + u'/';
        if (!pathIndex_.contains(prefix)) {
            pathIndex_.insert(prefix, byPath_.size());
        }
        byPath_.append({prefix, app.id});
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
    // The first installed bundle (in installed order) whose folder holds the path.
    std::optional<qsizetype> first;
    for (qsizetype slash = path.indexOf(u'/'); slash >= 0; slash = path.indexOf(u'/', slash + 1)) {
        const auto it = pathIndex_.constFind(QStringView(path).left(slash + 1).toString());
        if (it != pathIndex_.constEnd() && (!first || *it < *first)) {
            first = *it;
        }
    }
    if (!first) {
        return std::nullopt;
    }
    return byPath_.at(*first).second;
}

}  // namespace lk
