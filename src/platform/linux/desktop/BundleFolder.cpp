#include "platform/linux/desktop/BundleFolder.h"

#include <QStringList>
#include <array>

namespace lk {

namespace {

// Folders whose sub-folders each belong to one package.
constexpr std::array<QStringView, 10> kRoots = {
    u"/opt/",       u"/usr/lib/", u"/usr/lib64/",     u"/usr/lib32/",       u"/usr/libexec/",
    u"/usr/share/", u"/snap/",    u"/usr/local/lib/", u"/usr/local/share/", u"/usr/local/libexec/",
};

// The first path component after `root`, when something lies below it.
std::optional<QString> componentBelow(const QString& path, QStringView root) {
    if (!path.startsWith(root)) {
        return std::nullopt;
    }
    const qsizetype end = path.indexOf(u'/', root.size());
    if (end <= root.size() || end + 1 >= path.size()) {
        return std::nullopt;  // a file directly in the root, or an empty component
    }
    return path.left(end);
}

// "/usr/lib/x86_64-linux-gnu" is a shared library folder like /usr/lib itself.
bool isMultiarch(const QString& folder) {
    const QString name = folder.section(u'/', -1);
    return name.count(u'-') >= 2 && name.contains(u"-linux");
}

}  // namespace

std::optional<QString> BundleFolder::of(const QString& path) {
    if (!path.startsWith(u'/') || path.contains(u"/../") || path.contains(u"/./")) {
        return std::nullopt;
    }
    // A flatpak deployment: …/flatpak/app/ID/… (system or per-user installation).
    const qsizetype flatpak = path.indexOf(u"/flatpak/app/");
    if (flatpak >= 0) {
        const qsizetype idStart = flatpak + 13;
        const qsizetype idEnd = path.indexOf(u'/', idStart);
        if (idEnd > idStart) {
            return path.left(idEnd);
        }
        return std::nullopt;
    }
    // A mounted AppImage: /tmp/.mount_NAMExxxxxx/…
    if (path.startsWith(u"/tmp/.mount_")) {
        return componentBelow(path, u"/tmp/");
    }
    for (QStringView root : kRoots) {
        auto folder = componentBelow(path, root);
        if (!folder) {
            continue;
        }
        if (isMultiarch(*folder)) {
            return componentBelow(path, QString(*folder + u'/'));
        }
        return folder;
    }
    return std::nullopt;
}

}  // namespace lk
