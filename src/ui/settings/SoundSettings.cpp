#include "ui/settings/SoundSettings.h"

#include "platform/AppCatalog.h"
#include "platform/Workspace.h"

namespace lk {

const QStringList& SoundSettings::desktopIds() {
    static const QStringList ids{
        QStringLiteral("gnome-sound-panel"),           // GNOME Settings, Sound
        QStringLiteral("kcm_pulseaudio"),              // KDE System Settings, Audio
        QStringLiteral("org.pulseaudio.pavucontrol"),  // Volume Control, newer entry name
        QStringLiteral("pavucontrol"),                 // Volume Control
        QStringLiteral("com.saivert.pwvucontrol"),     // PipeWire Volume Control
    };
    return ids;
}

SoundSettings::SoundSettings(const AppCatalog& catalog, Workspace& workspace)
    : workspace_(workspace) {
    // Panels are hidden from menus, so they are looked for by file name in every folder, not
    // among the applications the menus show.
    const QStringList folders = catalog.applicationFolders();
    QList<QStringList> listed;
    for (const QString& folder : folders) {
        listed.append(catalog.entries(folder).value_or(QStringList()));
    }
    for (const QString& id : desktopIds()) {
        const QString file = id + catalog.entrySuffix();
        for (qsizetype i = 0; i < folders.size(); ++i) {
            if (listed[i].contains(file)) {
                location_ = folders[i] + u'/' + file;
                return;
            }
        }
    }
}

void SoundSettings::open() {
    if (location_) {
        workspace_.openApplication(*location_);
    }
}

}  // namespace lk
