#include "platform/linux/core/LinuxPrivacyService.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <cstring>

namespace lk {

LinuxPrivacyService::LinuxPrivacyService(QString root) : root_(std::move(root)) {}

std::intptr_t LinuxPrivacyService::preflight() const {
    const QString info = QDir(root_).filePath(QStringLiteral(".flatpak-info"));
    if (!QFileInfo::exists(info)) {
        return 0;
    }
    // A Flatpak sees PipeWire only through the socket it was given; without it, the portal
    // alone decides, and it never hands out other applications' streams.
    const QSettings settings(info, QSettings::IniFormat);
    const QStringList filesystems =
        settings.value(QStringLiteral("Context/filesystems")).toString().split(u';');
    for (const QString& entry : filesystems) {
        const QString fs = entry.trimmed();
        if (fs == u"xdg-run/pipewire-0" || fs == u"xdg-run/pipewire-0:rw" || fs == u"host" ||
            fs == u"host-os") {
            return 0;
        }
    }
    return 1;
}

PrivacyService::Handle LinuxPrivacyService::load(const QString&) {
    return this;
}

PrivacyService::Preflight LinuxPrivacyService::lookupPreflight(Handle handle, const char* name) {
    if (handle != this || std::strcmp(name, "TCCAccessPreflight") != 0) {
        return {};
    }
    return [this](const QString&) { return preflight(); };
}

PrivacyService::Request LinuxPrivacyService::lookupRequest(Handle handle, const char* name) {
    if (handle != this || std::strcmp(name, "TCCAccessRequest") != 0) {
        return {};
    }
    return [this](const QString&, std::function<void(bool)> completion) {
        if (completion) {
            completion(preflight() == 0);
        }
    };
}

}  // namespace lk
