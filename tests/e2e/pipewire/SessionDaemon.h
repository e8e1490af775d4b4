// The PipeWire daemons of the session the test runs in, to stop and resume them with signals or
// to read their CPU time.
#pragma once

#include <QDir>
#include <QFile>

namespace lk::test {

// The process called `name` whose runtime folder is ours; 0 when there is none.
inline qint64 sessionProcess(const QByteArray& name) {
    const QByteArray runtime = "XDG_RUNTIME_DIR=" + qgetenv("XDG_RUNTIME_DIR");
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
        if (!number || !comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != name) {
            continue;
        }
        QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
        if (environ.open(QIODevice::ReadOnly) && environ.readAll().split('\0').contains(runtime)) {
            return pid;
        }
    }
    return 0;
}

inline qint64 sessionDaemon() {
    return sessionProcess("pipewire");
}

}  // namespace lk::test
