#include "platform/linux/desktop/LinuxAppCatalog.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include "platform/linux/desktop/CanonicalAppIds.h"
#include "platform/linux/desktop/LooseProgram.h"

namespace lk {

namespace {

const QString kSuffix = QStringLiteral(".desktop");
// Deeper nesting is a link loop, not a menu layout.
constexpr int kMaxDepth = 8;

QStringList absoluteOnly(const QStringList& paths) {
    QStringList out;
    for (const QString& p : paths) {
        // Relative entries are invalid under the base directory rules and are ignored.
        if (QDir::isAbsolutePath(p)) {
            out << QDir::cleanPath(p);
        }
    }
    return out;
}

}  // namespace

LinuxAppCatalog::Environment LinuxAppCatalog::Environment::current() {
    Environment env;
    env.home = QDir::homePath();
    env.dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    env.dataDirs = qEnvironmentVariable("XDG_DATA_DIRS").split(u':', Qt::SkipEmptyParts);
    env.extraFolders = {
        env.home + QStringLiteral("/.local/share/flatpak/exports/share/applications"),
        QStringLiteral("/var/lib/flatpak/exports/share/applications"),
        QStringLiteral("/var/lib/snapd/desktop/applications"),
    };
    env.locale = DesktopEntry::environmentLocale();
    env.ownDesktopId = CanonicalAppIds::ownDesktopId();
    return env;
}

LinuxAppCatalog::LinuxAppCatalog(Environment environment) : env_(std::move(environment)) {
    QString dataHome = env_.dataHome;
    if (!QDir::isAbsolutePath(dataHome)) {
        dataHome = env_.home + QStringLiteral("/.local/share");
    }
    QStringList dataDirs = absoluteOnly(env_.dataDirs);
    if (dataDirs.isEmpty()) {
        dataDirs = {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")};
    }
    QStringList folders{QDir::cleanPath(dataHome) + QStringLiteral("/applications")};
    for (const QString& dir : dataDirs) {
        folders << dir + QStringLiteral("/applications");
    }
    folders << absoluteOnly(env_.extraFolders);
    // A folder named twice is listed once, at its first place.
    QSet<QString> seen;
    for (const QString& f : folders) {
        if (!seen.contains(f)) {
            seen.insert(f);
            folders_ << f;
        }
    }
}

QString LinuxAppCatalog::homeDirectory() const {
    return env_.home;
}

QStringList LinuxAppCatalog::applicationFolders() const {
    return folders_;
}

QString LinuxAppCatalog::entrySuffix() const {
    return kSuffix;
}

void LinuxAppCatalog::list(const QString& root, const QString& prefix, int depth, QStringList& out,
                           FolderStamps* stamps) const {
    const QString path = prefix.isEmpty() ? root : root + u'/' + prefix;
    const QDir dir(path);
    if (stamps != nullptr) {
        stamps->append({path, QFileInfo(path).lastModified()});
    }
    const QFileInfoList infos = dir.entryInfoList(
        QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Readable, QDir::Name);
    for (const QFileInfo& info : infos) {
        const QString name = prefix.isEmpty() ? info.fileName() : prefix + u'/' + info.fileName();
        if (info.isDir()) {
            if (depth < kMaxDepth) {
                list(root, name, depth + 1, out, stamps);
            }
        } else {
            out << name;
        }
    }
}

std::optional<QStringList> LinuxAppCatalog::entries(const QString& folder) const {
    const QFileInfo info(folder);
    if (!info.isDir() || !info.isReadable()) {
        return std::nullopt;
    }
    // Sub-folders are part of the desktop-file id, so their entries are listed with their path.
    QStringList out;
    list(folder, QString(), 0, out, nullptr);
    return out;
}

QString LinuxAppCatalog::desktopId(const QString& location) const {
    const QString path = QDir::cleanPath(location);
    QString id;
    for (const QString& folder : folders_) {
        if (path.startsWith(folder + u'/')) {
            id = path.mid(folder.size() + 1).replace(u'/', u'-');
            break;
        }
    }
    if (id.isEmpty()) {
        id = QFileInfo(path).fileName();
    }
    if (id.endsWith(kSuffix)) {
        id.chop(kSuffix.size());
    }
    return id;
}

std::optional<DesktopEntry> LinuxAppCatalog::entryAt(const QString& location) const {
    const QFileInfo info(location);
    if (!info.isFile()) {
        entryCache_.erase(location);
        return std::nullopt;
    }
    const QDateTime modified = info.lastModified();
    const qint64 size = info.size();
    auto it = entryCache_.find(location);
    if (it != entryCache_.end() && it->second.modified == modified && it->second.size == size) {
        return it->second.entry;
    }
    auto entry = DesktopEntry::read(location, env_.locale);
    entryCache_[location] = CachedEntry{modified, size, entry};
    return entry;
}

bool LinuxAppCatalog::isShadowed(const QString& location) const {
    const QString path = QDir::cleanPath(location);
    for (qsizetype i = 0; i < folders_.size(); ++i) {
        if (!path.startsWith(folders_[i] + u'/')) {
            continue;
        }
        const QString relative = path.mid(folders_[i].size() + 1);
        QString flat = relative;
        flat.replace(u'/', u'-');
        for (qsizetype j = 0; j < i; ++j) {
            if (QFileInfo::exists(folders_[j] + u'/' + relative) ||
                (flat != relative && QFileInfo::exists(folders_[j] + u'/' + flat))) {
                return true;
            }
        }
        return false;
    }
    return false;
}

std::optional<QString> LinuxAppCatalog::bundleIdentifier(const QString& location) const {
    if (!location.endsWith(kSuffix)) {
        // A program that runs without an entry (the workspace lists it while it plays).
        if (const auto program = LooseProgram::at(location)) {
            return program->id;
        }
        return std::nullopt;
    }
    const auto entry = entryAt(location);
    // An entry of the same id in an earlier folder replaces this one, even a hidden one: that
    // is how a user removes a system application from the menus.
    if (!entry || !entry->isShownApplication() || isShadowed(location)) {
        return std::nullopt;
    }
    const QString id = desktopId(location);
    if (id.isEmpty()) {
        return std::nullopt;
    }
    return CanonicalAppIds::canonical(id);
}

std::optional<QString> LinuxAppCatalog::ownBundleIdentifier() const {
    if (env_.ownDesktopId.isEmpty()) {
        return std::nullopt;
    }
    return CanonicalAppIds::canonical(env_.ownDesktopId);
}

QString LinuxAppCatalog::displayName(const QString& path) const {
    if (path.endsWith(kSuffix)) {
        if (const auto entry = entryAt(path); entry && !entry->name.isEmpty()) {
            return entry->name;
        }
    } else if (const auto program = LooseProgram::at(path)) {
        return program->name;
    }
    return QFileInfo(path).fileName();
}

bool LinuxAppCatalog::foldersChanged() const {
    if (!stamps_) {
        return true;
    }
    for (const auto& [path, modified] : *stamps_) {
        if (QFileInfo(path).lastModified() != modified) {
            return true;
        }
    }
    // A folder that did not exist when listed may have appeared since.
    for (const QString& folder : folders_) {
        const bool listed = std::any_of(stamps_->begin(), stamps_->end(),
                                        [&](const auto& s) { return s.first == folder; });
        if (!listed && QFileInfo(folder).isDir()) {
            return true;
        }
    }
    return false;
}

const QList<LinuxAppCatalog::Application>& LinuxAppCatalog::applications() const {
    if (!foldersChanged()) {
        return applications_;
    }
    FolderStamps stamps;
    QList<Application> apps;
    QSet<QString> seenDesktop;  // every entry's id, shown or not, so earlier folders override
    const auto own = ownBundleIdentifier();
    for (const QString& folder : folders_) {
        if (!QFileInfo(folder).isDir()) {
            continue;
        }
        QStringList names;
        list(folder, QString(), 0, names, &stamps);
        for (const QString& name : names) {
            if (!name.endsWith(kSuffix)) {
                continue;
            }
            const QString location = folder + u'/' + name;
            const QString desktop = desktopId(location);
            if (seenDesktop.contains(desktop)) {
                continue;
            }
            seenDesktop.insert(desktop);
            const auto entry = entryAt(location);
            if (!entry || !entry->isShownApplication()) {
                continue;
            }
            // Two spellings of one app (the distro's and the flatpak) both stay: each one's
            // processes are told apart by its own entry, and both are the one app.
            const QString id = CanonicalAppIds::canonical(desktop);
            if (id == own) {
                continue;
            }
            apps.append(Application{id, desktop, location, *entry});
        }
    }
    applications_ = std::move(apps);
    stamps_ = std::move(stamps);
    ++generation_;
    return applications_;
}

}  // namespace lk
