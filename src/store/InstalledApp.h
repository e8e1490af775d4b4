// An application the store knows: installed in an application folder, configured as an extra
// path, or running. Every one becomes a row, playing or not.
#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include "platform/AppCatalog.h"
#include "platform/Workspace.h"

namespace lk {

struct InstalledApp {
    QString id;    // bundle identifier
    QString name;  // display name without the suffix
    QUrl url;      // the bundle
    bool operator==(const InstalledApp&) const = default;

    // The application folders' entries, then `extra` as given, then the bundles of running
    // regular applications; the first location of an identifier wins and our own bundle is
    // left out. Touches the disk: run it at start-up and on an unknown launch only.
    static QList<InstalledApp> scan(const AppCatalog& catalog, const Workspace& workspace,
                                    const QStringList& extra);
};

size_t qHash(const InstalledApp& app, size_t seed = 0) noexcept;

}  // namespace lk
