/*
 * Answers catalog queries from hash tables that the setters fill, with no access to the disk. A
 * location joins a folder and an entry with a slash, and that string is the key to its bundle.
 */
#include "platform/sim/SimAppCatalog.h"

namespace lk {

SimAppCatalog::SimAppCatalog() = default;

QString SimAppCatalog::addEntry(const QString& folder, const QString& entry,
                                std::optional<QString> bundleID) {
    entries_[folder].append(entry);
    const QString location = folder + u'/' + entry;
    if (bundleID) {
        bundles_.insert(location, bundleID);
    }
    return location;
}

void SimAppCatalog::setBundle(const QString& location, std::optional<QString> bundleID) {
    bundles_.insert(location, std::move(bundleID));
}

QStringList SimAppCatalog::applicationFolders() const {
    return {QStringLiteral("/Applications"), QStringLiteral("/Applications/Utilities"),
            QStringLiteral("/System/Applications"),
            QStringLiteral("/System/Applications/Utilities"),
            homeDirectory() + QStringLiteral("/Applications")};
}

std::optional<QStringList> SimAppCatalog::entries(const QString& folder) const {
    if (auto it = entries_.find(folder); it != entries_.end()) {
        return *it;
    }
    return std::nullopt;
}

std::optional<QString> SimAppCatalog::bundleIdentifier(const QString& location) const {
    // Counted for unknown locations too; these and bundles stored without an identifier both give
    // nullopt.
    ++bundleReads_;
    return bundles_.value(location, std::nullopt);
}

QString SimAppCatalog::displayName(const QString& path) const {
    if (auto it = names_.find(path); it != names_.end()) {
        return *it;
    }
    // Skipping empty parts ignores a trailing slash: "/Applications/Foo.app/" gives "Foo.app".
    return path.section(u'/', -1, -1, QString::SectionSkipEmpty);
}

}  // namespace lk
