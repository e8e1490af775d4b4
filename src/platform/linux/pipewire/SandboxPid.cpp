/*
 * Translates a pid by scanning a proc directory for the one process whose executable name and
 * innermost namespace pid both match what the client reported. The result is a snapshot, read anew
 * on each call.
 */
#include "platform/linux/pipewire/SandboxPid.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace lk {

namespace {

QString binaryOf(const QString& procRoot, std::int32_t pid) {
    // An unreadable link gives an empty name, which cannot match because hostPid refuses an empty
    // binary.
    return QFileInfo(QFile::symLinkTarget(procRoot + u'/' + QString::number(pid) + "/exe"))
        .fileName();
}

// The pid a process has in its innermost namespace, when that is not the host's.
std::optional<std::int32_t> innerPid(const QString& procRoot, const QString& pid) {
    QFile status(procRoot + u'/' + pid + "/status");
    if (!status.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (!line.startsWith("NSpid:")) {
            continue;
        }
        const QList<QByteArray> pids = line.mid(6).simplified().split(' ');
        // "NSpid: 4711 12" gives 4711 and 12, so the inner pid is 12; a single number means no
        // nested namespace.
        if (pids.size() < 2) {
            return std::nullopt;
        }
        bool ok = false;
        const int inner = pids.last().toInt(&ok);
        return ok ? std::optional<std::int32_t>(inner) : std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::int32_t> SandboxPid::hostPid(const QString& procRoot, std::int32_t reported,
                                                const QString& binary) {
    if (reported <= 0 || binary.isEmpty() || binaryOf(procRoot, reported) == binary) {
        return std::nullopt;
    }
    std::optional<std::int32_t> found;
    for (const QString& name : QDir(procRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool ok = false;
        const int pid = name.toInt(&ok);
        // Non-numeric entries are not processes. The pid is compared before the executable, so the
        // link is read only for candidates.
        if (!ok || pid <= 0 || innerPid(procRoot, name) != reported ||
            binaryOf(procRoot, pid) != binary) {
            continue;
        }
        if (found) {
            return std::nullopt;  // two sandboxes alike: no way to tell which is which
        }
        found = pid;
    }
    return found;
}

}  // namespace lk
