#include "platform/linux/core/LinuxPrivacyService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstring>

#include "base/Log.h"

namespace lk {

LinuxPrivacyService::LinuxPrivacyService(QString root) : root_(std::move(root)) {}

std::intptr_t LinuxPrivacyService::preflight() const {
    const std::intptr_t answer = readSandbox();
    if (answer != 0 && !warned_) {
        warned_ = true;
        qCWarning(lkAudio) << "This Flatpak has no access to the PipeWire socket "
                              "(xdg-run/pipewire-0), so other apps' sound cannot be changed";
    }
    return answer;
}

std::intptr_t LinuxPrivacyService::readSandbox() const {
    const QString info = QDir(root_).filePath(QStringLiteral(".flatpak-info"));
    if (!QFileInfo::exists(info)) {
        return 0;
    }
    // A Flatpak sees PipeWire only through the socket it was given; without it, the portal
    // alone decides, and it never hands out other applications' streams. Read by hand: the
    // file is a key file whose lists are ';'-separated, which QSettings takes for comments.
    QFile file(info);
    // Only a regular file: reading a pipe put in its place would block start-up.
    if (!QFileInfo(info).isFile() || !file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return 1;
    }
    bool inContext = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(u'[')) {
            inContext = line == u"[Context]";
            continue;
        }
        if (!inContext || !line.startsWith(u"filesystems=")) {
            continue;
        }
        const QStringList entries = line.mid(int(qstrlen("filesystems="))).split(u';');
        for (const QString& entry : entries) {
            // "xdg-run/pipewire-0:ro" and the like: the mode does not matter for a socket.
            const QString fs = entry.section(u':', 0, 0).trimmed();
            if (fs == u"xdg-run/pipewire-0" || fs == u"host" || fs == u"host-os") {
                return 0;
            }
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
