#include "platform/linux/desktop/LinuxLoginItem.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "base/Log.h"
#include "platform/linux/desktop/CanonicalAppIds.h"
#include "platform/linux/desktop/DesktopEntry.h"

namespace lk {

LinuxLoginItem::Options LinuxLoginItem::Options::current() {
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!QDir::isAbsolutePath(config)) {
        config = QDir::homePath() + QStringLiteral("/.config");
    }
    Options options;
    options.autostartFolder = QDir::cleanPath(config) + QStringLiteral("/autostart");
    options.desktopId = CanonicalAppIds::ownDesktopId();
    options.name = QStringLiteral("Larkspindle");
    options.executable = QCoreApplication::applicationFilePath();
    options.icon = QStringLiteral("larkspindle");
    return options;
}

LinuxLoginItem::LinuxLoginItem(Options options) : options_(std::move(options)) {}

QString LinuxLoginItem::entryPath() const {
    return options_.autostartFolder + u'/' + options_.desktopId + QStringLiteral(".desktop");
}

QByteArray LinuxLoginItem::entryText() const {
    const QString exec = DesktopEntry::quoteExecArgument(options_.executable);
    QString text =
        QStringLiteral(
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=%1\n"
            "Exec=%2\n"
            "Icon=%3\n"
            "Terminal=false\n"
            "X-GNOME-Autostart-enabled=true\n")
            .arg(DesktopEntry::escapeValue(options_.name), DesktopEntry::escapeValue(exec),
                 DesktopEntry::escapeValue(options_.icon));
    return text.toUtf8();
}

LoginItemStatus LinuxLoginItem::status() const {
    const auto entry = DesktopEntry::read(entryPath(), QStringLiteral("C"));
    if (!entry || entry->type != u"Application" || entry->hidden || entry->autostartDisabled ||
        entry->exec.isEmpty()) {
        return LoginItemStatus::notRegistered;
    }
    return LoginItemStatus::enabled;
}

std::optional<QString> LinuxLoginItem::registerItem() {
    auto error = writeEntry();
    if (error) {
        qCWarning(lkDesktop).noquote()
            << "Could not add the login item" << entryPath() << "-" << *error;
    }
    return error;
}

std::optional<QString> LinuxLoginItem::writeEntry() {
    if (options_.executable.isEmpty()) {
        return QStringLiteral("The program's location is unknown.");
    }
    if (!QDir().mkpath(options_.autostartFolder)) {
        return QStringLiteral("Could not create %1.").arg(options_.autostartFolder);
    }
    // Written whole or not at all: the session never reads half an entry.
    QSaveFile file(entryPath());
    if (!file.open(QIODevice::WriteOnly)) {
        return file.errorString();
    }
    file.write(entryText());
    if (!file.commit()) {
        return file.errorString();
    }
    return std::nullopt;
}

std::optional<QString> LinuxLoginItem::unregisterItem() {
    QFile file(entryPath());
    if (!QFileInfo::exists(entryPath()) && !QFileInfo(entryPath()).isSymLink()) {
        return std::nullopt;
    }
    if (!file.remove()) {
        qCWarning(lkDesktop).noquote()
            << "Could not remove the login item" << entryPath() << "-" << file.errorString();
        return file.errorString();
    }
    return std::nullopt;
}

}  // namespace lk
