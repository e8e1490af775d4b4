// Installed applications from the XDG application folders: $XDG_DATA_HOME/applications, then
// each $XDG_DATA_DIRS/*/applications (flatpak's exports and snap's folder among them). An
// entry's identifier is its desktop-file id mapped to the core's canonical ids, its name the
// localized Name, its location the entry file.
#pragma once

#include <QDateTime>
#include <QList>
#include <map>

#include "platform/AppCatalog.h"
#include "platform/linux/desktop/DesktopEntry.h"

namespace lk {

class LinuxAppCatalog : public AppCatalog {
public:
    struct Environment {
        QString home;
        QString dataHome;      // absolute; the XDG default when empty
        QStringList dataDirs;  // absolute; the XDG default when empty
        // Searched after the XDG folders when they are not among them already (flatpak, snap).
        QStringList extraFolders;
        QString locale;  // messages locale for localized names
        QString ownDesktopId;
        // The session's environment, as the XDG base directory rules read it.
        static Environment current();
    };

    // An installed, shown application entry.
    struct Application {
        QString id;  // canonical identifier
        QString desktopId;
        QString location;  // the entry file
        DesktopEntry entry;
        bool operator==(const Application&) const = default;
    };

    explicit LinuxAppCatalog(Environment environment);

    QString homeDirectory() const override;
    QStringList applicationFolders() const override;
    QString entrySuffix() const override;
    std::optional<QStringList> entries(const QString& folder) const override;
    std::optional<QString> bundleIdentifier(const QString& location) const override;
    std::optional<QString> ownBundleIdentifier() const override;
    QString displayName(const QString& path) const override;

    // Every shown application entry in folder order, first location per desktop id (so an app
    // installed twice, as a package and a flatpak, is here twice under one id), ourselves left
    // out; read again only when a folder has changed.
    const QList<Application>& applications() const;
    // Grows each time applications() reads the folders again.
    int generation() const { return generation_; }
    // The desktop-file id of an entry file: its path below an application folder with "/" as
    // "-", or its file name, without the suffix.
    QString desktopId(const QString& location) const;
    // The parsed entry at `location`, read again only when the file has changed.
    std::optional<DesktopEntry> entryAt(const QString& location) const;

private:
    struct CachedEntry {
        QDateTime modified;
        qint64 size = -1;
        std::optional<DesktopEntry> entry;
    };
    using FolderStamps = QList<std::pair<QString, QDateTime>>;

    void list(const QString& root, const QString& prefix, int depth, QStringList& out,
              FolderStamps* stamps) const;
    bool foldersChanged() const;
    // Whether an earlier application folder holds an entry of the same desktop-file id.
    bool isShadowed(const QString& location) const;

    Environment env_;
    QStringList folders_;
    mutable std::map<QString, CachedEntry> entryCache_;
    mutable QList<Application> applications_;
    mutable std::optional<FolderStamps> stamps_;
    mutable int generation_ = 0;
};

}  // namespace lk
