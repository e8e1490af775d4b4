// The six named groups that every process of no installed application falls into, matched
// by the Linux desktop's process names and client ids: shells and their sound players,
// notification daemons, speech, and the rest.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "audio/AudioProcess.h"
#include "platform/ProcessInfo.h"

namespace lk {

class SystemSoundName {
public:
    struct Group {
        QString name;
        // Whole words of a process name or id ("kwin" matches kwin_wayland, "dock" never
        // matches docker); a keyword of several words matches them in a row.
        QStringList keywords;  // empty for the last group, which takes the rest
        QString symbol;
    };

    // In the order they are tried; the last one is "Other system audio".
    static const QList<Group>& groups();

    static QString name(const AudioProcess& process, ProcessInfo& processInfo);
    // The group of a process's bundle identifier and short name, either of which may be absent.
    static QString name(const std::optional<QString>& bundleID,
                        const std::optional<QString>& shortName);
    // The symbol of a group name; "gearshape.fill" for any other text.
    static QString symbol(const QString& groupName);
};

}  // namespace lk
