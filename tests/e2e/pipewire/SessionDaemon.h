// The PipeWire daemon of the session the test runs in, to stop and resume it with signals.
#pragma once

#include <QDir>
#include <QFile>

namespace lk::test {

// The "pipewire" process whose runtime folder is ours; 0 when there is none.
inline qint64 sessionDaemon() {
    const QByteArray runtime = "XDG_RUNTIME_DIR=" + qgetenv("XDG_RUNTIME_DIR");
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
        if (!number || !comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != "pipewire") {
            continue;
        }
        QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
        if (environ.open(QIODevice::ReadOnly) && environ.readAll().split('\0').contains(runtime)) {
            return pid;
        }
    }
    return 0;
}

}  // namespace lk::test
