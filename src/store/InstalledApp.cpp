/*
 * Collects candidate locations first, in order of precedence, and only then asks the catalog for
 * each one's identifier and name. The second pass keeps one entry per identifier, so an
 * application that is both installed and running appears once, with its folder location. The
 * result keeps the candidates' order, which InstalledIndex uses to settle ties.
 */
#include "store/InstalledApp.h"

#include <QSet>

namespace lk {

QList<InstalledApp> InstalledApp::scan(const AppCatalog& catalog, const Workspace& workspace,
                                       const QStringList& extra) {
    QStringList candidates;
    const QString suffix = catalog.entrySuffix();
    for (const QString& folder : catalog.applicationFolders()) {
        const std::optional<QStringList> entries = catalog.entries(folder);
        if (!entries) {
            continue;
        }
        for (const QString& entry : *entries) {
            if (entry.endsWith(suffix, Qt::CaseSensitive)) {
                candidates.append(folder + u'/' + entry);
            }
        }
    }
    candidates.append(extra);
    for (const RunningApp& app : workspace.runningApplications()) {
        if (app.policy == ActivationPolicy::regular && app.bundleLocation) {
            candidates.append(*app.bundleLocation);
        }
    }

    const std::optional<QString> own = catalog.ownBundleIdentifier();
    QSet<QString> seen;
    QList<InstalledApp> result;
    for (const QString& location : candidates) {
        const std::optional<QString> id = catalog.bundleIdentifier(location);
        // A location without an identifier is dropped. If our own identifier is absent, nothing is
        // excluded by it, because a present value never equals an empty optional.
        if (!id || id == own || seen.contains(*id)) {
            continue;
        }
        seen.insert(*id);
        QString name = catalog.displayName(location);
        if (!suffix.isEmpty()) {
            name.remove(suffix, Qt::CaseSensitive);
        }
        result.append(InstalledApp{*id, name, QUrl::fromLocalFile(location)});
    }
    return result;
}

// Covers the same three fields as operator==, so equal entries hash alike.
size_t qHash(const InstalledApp& app, size_t seed) noexcept {
    return qHashMulti(seed, app.id, app.name, app.url);
}

}  // namespace lk
