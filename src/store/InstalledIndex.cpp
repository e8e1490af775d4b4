/*
 * Maps an audio process to a source key by trying the surest evidence first and falling back step
 * by step to a system sound group. The constructor builds lookup tables from the installed list,
 * and they stay fixed afterwards. key() is const but fills two mutable caches, so calls on one
 * index must not overlap across threads. The caches hold answers for this installed list only, so
 * a changed list needs a new index.
 */
#include "store/InstalledIndex.h"

#include <array>

#include "audio/ProcessLookup.h"
#include "store/SystemSoundName.h"

namespace lk {

namespace {

// Processes come and go by the thousand over a long session; what is remembered stays small.
constexpr qsizetype kMaxRemembered = 4096;

}  // namespace

InstalledIndex::InstalledIndex(const QList<InstalledApp>& installed) {
    byID_.reserve(installed.size());
    for (const InstalledApp& app : installed) {
        if (!byID_.contains(app.id)) {
            byID_.insert(app.id, app);
        }
        const QString prefix = app.url.toLocalFile() + u'/';
        if (!pathIndex_.contains(prefix)) {
            // Stores the place the entry is about to take in byPath_, so this must run before the
            // append below. The closing slash keeps /opt/foo/ from claiming files under
            // /opt/foobar/.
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
            // The size test comes first so that at() stays in range. Requiring a dot lets
            // com.example claim com.example.helper but not com.examples.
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
    // With no valid answer the process answers for itself, which skips both lookups of a
    // responsible process below.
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
    const std::optional<QString> shortName = ProcessLookup::name(processInfo, pid);
    // Words are read the same in either field; a NUL never is part of one.
    const QString text =
        process.bundleID.value_or(QString()) + QChar(u'\0') + shortName.value_or(QString());
    if (const auto it = systemKeys_.constFind(text); it != systemKeys_.constEnd()) {
        return *it;
    }
    // Dropping everything at the limit costs only repeated work, since each answer can be computed
    // again from its text.
    if (systemKeys_.size() >= kMaxRemembered) {
        systemKeys_.clear();
    }
    return *systemKeys_.insert(
        text, QStringLiteral("system:") + SystemSoundName::name(process.bundleID, shortName));
}

std::optional<QString> InstalledIndex::keyForPath(std::int32_t pid,
                                                  ProcessInfo& processInfo) const {
    // The path is read on every call and the cache is keyed by path, not pid, so a reused pid
    // cannot bring back another program's answer.
    std::array<char, 4096> buffer{};
    if (processInfo.procPidPath(pid, buffer.data(), std::uint32_t(buffer.size())) <= 0) {
        return std::nullopt;
    }
    const QString path = ProcessLookup::text(buffer);
    if (const auto it = keyOfPath_.constFind(path); it != keyOfPath_.constEnd()) {
        return *it;
    }
    if (keyOfPath_.size() >= kMaxRemembered) {
        keyOfPath_.clear();
    }
    // The first installed bundle (in installed order) whose folder holds the path.
    std::optional<qsizetype> first;
    // For /opt/foo/bin/x this looks up /, /opt/, /opt/foo/ and /opt/foo/bin/. When bundles are
    // nested, the lowest place in the installed order wins, not the deepest folder.
    for (qsizetype slash = path.indexOf(u'/'); slash >= 0; slash = path.indexOf(u'/', slash + 1)) {
        const auto it = pathIndex_.constFind(QStringView(path).left(slash + 1).toString());
        if (it != pathIndex_.constEnd() && (!first || *it < *first)) {
            first = *it;
        }
    }
    // A miss is stored too, as an empty optional, so an executable outside every bundle is
    // searched for once.
    return *keyOfPath_.insert(
        path, first ? std::optional<QString>(byPath_.at(*first).second) : std::nullopt);
}

}  // namespace lk
