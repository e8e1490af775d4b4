// The application-catalog seam: where applications are installed and what their bundles say.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace lk {

class AppCatalog {
public:
    virtual ~AppCatalog() = default;
    virtual QString homeDirectory() const = 0;
    // The folders whose entries are candidate applications, in scan order.
    virtual QStringList applicationFolders() const = 0;
    // The case-sensitive name suffix of an application entry (".app", ".desktop").
    virtual QString entrySuffix() const = 0;
    // The entry names of a folder in the system's order; absent for a missing or unreadable one.
    virtual std::optional<QStringList> entries(const QString& folder) const = 0;
    // The identifier of the bundle at `location`; absent when it is no bundle or has none.
    virtual std::optional<QString> bundleIdentifier(const QString& location) const = 0;
    virtual std::optional<QString> ownBundleIdentifier() const = 0;
    // The name a file manager shows for the path.
    virtual QString displayName(const QString& path) const = 0;
};

}  // namespace lk
