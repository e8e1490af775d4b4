// The six named groups that every process of no installed application falls into, matched
// by keywords in its bundle identifier and short name.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "audio/AudioProcess.h"
#include "platform/ProcessInfo.h"

namespace lk {

class SystemSoundName {
public:
    struct Group {
        QString name;
        QStringList keywords;  // empty for the last group, which takes the rest
        QString symbol;
    };

    // In the order they are tried; the last one is "Other system audio".
    static const QList<Group>& groups();

    static QString name(const AudioProcess& process, ProcessInfo& processInfo);
    // The symbol of a group name; "gearshape.fill" for any other text.
    static QString symbol(const QString& groupName);
};

}  // namespace lk
