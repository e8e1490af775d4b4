// Fake application folders of fake bundles. The folders are the macOS ones under a fake
// home ("/Users/test"), every one missing until the test adds an entry, and the suffix
// is ".app". A bundle is a location with an identifier; a display name defaults to the
// last component of the path.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

#include "platform/AppCatalog.h"

namespace lk {

class SimAppCatalog final : public AppCatalog {
public:
    SimAppCatalog();

    // Adds `entry` to `folder` (creating the folder) and, with an identifier, a bundle at
    // folder + "/" + entry. Returns that location.
    QString addEntry(const QString& folder, const QString& entry,
                     std::optional<QString> bundleID = std::nullopt);
    // A folder that exists but cannot be read.
    void setUnreadable(const QString& folder) { entries_.remove(folder); }
    // A bundle anywhere (a disk image, a download folder, an extra path).
    void setBundle(const QString& location, std::optional<QString> bundleID);
    void setOwnBundleIdentifier(std::optional<QString> id) { ownID_ = std::move(id); }
    void setDisplayName(const QString& path, const QString& name) { names_.insert(path, name); }

    int bundleReads() const { return bundleReads_; }

    QString homeDirectory() const override { return QStringLiteral("/Users/test"); }
    QStringList applicationFolders() const override;
    QString entrySuffix() const override { return QStringLiteral(".app"); }
    std::optional<QStringList> entries(const QString& folder) const override;
    std::optional<QString> bundleIdentifier(const QString& location) const override;
    std::optional<QString> ownBundleIdentifier() const override { return ownID_; }
    QString displayName(const QString& path) const override;

private:
    QHash<QString, QStringList> entries_;
    QHash<QString, std::optional<QString>> bundles_;
    std::optional<QString> ownID_;
    QHash<QString, QString> names_;
    mutable int bundleReads_ = 0;
};

}  // namespace lk
