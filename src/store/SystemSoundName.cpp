#include "store/SystemSoundName.h"

#include "audio/ProcessLookup.h"

namespace lk {

const QList<SystemSoundName::Group>& SystemSoundName::groups() {
    static const QList<Group> table{
        {QStringLiteral("Calls & FaceTime"),
         {"avconference", "callservices", "telephony", "facetime", "continuitycapture"},
         QStringLiteral("phone.fill")},
        {QStringLiteral("Notifications"),
         {"usernotification", "usernoted", "notificationcenter"},
         QStringLiteral("bell.badge.fill")},
        {QStringLiteral("Siri & Dictation"),
         {"siri", "assistant", "dictation", "corespeech"},
         QStringLiteral("waveform")},
        {QStringLiteral("Spoken Content"),
         {"speech", "voiceover", "accessibility"},
         QStringLiteral("text.bubble.fill")},
        {QStringLiteral("Alerts & UI Sounds"),
         {"systemsound", "systemuiserver", "audiomxd", "core-audio", "coreaudio", "mediaremote",
          "loginwindow", "dock"},
         QStringLiteral("speaker.wave.2.fill")},
        {QStringLiteral("Other system audio"), {}, QStringLiteral("gearshape.fill")},
    };
    return table;
}

QString SystemSoundName::name(const AudioProcess& process, ProcessInfo& processInfo) {
    QStringList parts;
    if (process.bundleID) {
        parts.append(process.bundleID->toLower());
    }
    if (std::optional<QString> shortName = ProcessLookup::name(processInfo, process.pid)) {
        parts.append(shortName->toLower());
    }
    const QString text = parts.join(u' ');
    for (const Group& group : groups()) {
        for (const QString& keyword : group.keywords) {
            if (text.contains(keyword)) {
                return group.name;
            }
        }
    }
    return groups().last().name;
}

QString SystemSoundName::symbol(const QString& groupName) {
    for (const Group& group : groups()) {
        if (group.name == groupName) {
            return group.symbol;
        }
    }
    return groups().last().symbol;
}

}  // namespace lk
