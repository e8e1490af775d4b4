#include "platform/linux/desktop/LinuxProcessInfo.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/linux/desktop/BundleFolder.h"

namespace lk {

namespace {

// Processes nest deeper than this only in a loop of bad data.
constexpr int kMaxDepth = 256;
// TASK_COMM_LEN less its NUL.
constexpr qsizetype kCommLength = 15;

// /proc files report no size, so they are read until the end. Plain system calls: the
// workspace reads a few of these per process on every scan.
std::optional<QByteArray> readSmall(const QString& path, qsizetype limit = 64 * 1024) {
    // Non-blocking and regular files only: a sandbox's root is the process's to shape, and a
    // pipe placed where .flatpak-info belongs must not stop the scan.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    QByteArray out;
    char chunk[4096];
    while (out.size() < limit) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            if (n < 0) {
                ::close(fd);
                return std::nullopt;
            }
            break;
        }
        out.append(chunk, std::min<qsizetype>(n, limit - out.size()));
    }
    ::close(fd);
    return out;
}

// Copies `bytes` NUL-terminated into `buffer`, truncating to fit; the byte count written.
int copyOut(const QByteArray& bytes, char* buffer, std::uint32_t size) {
    if (buffer == nullptr || size == 0 || bytes.isEmpty()) {
        return 0;
    }
    const std::uint32_t n = std::min<std::uint32_t>(std::uint32_t(bytes.size()), size - 1);
    std::memcpy(buffer, bytes.constData(), n);
    buffer[n] = '\0';
    return int(n);
}

}  // namespace

LinuxProcessInfo::LinuxProcessInfo(QString procRoot)
    : root_(std::move(procRoot)), rootBytes_(QFile::encodeName(root_)) {}

QString LinuxProcessInfo::entry(std::int32_t pid, const char* name) const {
    return root_ + u'/' + QString::number(pid) + u'/' + QLatin1String(name);
}

int LinuxProcessInfo::procName(std::int32_t pid, char* buffer, std::uint32_t size) {
    const auto name = shortName(pid);
    return name ? copyOut(*name, buffer, size) : 0;
}

std::optional<QByteArray> LinuxProcessInfo::shortName(std::int32_t pid) const {
    if (pid <= 0) {
        return std::nullopt;
    }
    auto comm = readSmall(entry(pid, "comm"), 256);
    if (!comm) {
        return std::nullopt;
    }
    if (comm->endsWith('\n')) {
        comm->chop(1);
    }
    // The kernel cuts names to 15 bytes ("speech-dispatch"); the executable's file name is the
    // whole one when it starts the same way.
    if (comm->size() == kCommLength) {
        if (const auto path = executablePath(pid)) {
            const QByteArray file = QFile::encodeName(path->section(u'/', -1));
            if (file.size() > kCommLength && file.startsWith(*comm)) {
                return file;
            }
        }
    }
    return comm;
}

std::vector<LinuxProcessInfo::Listed> LinuxProcessInfo::list() const {
    std::vector<Listed> out;
    DIR* dir = ::opendir(rootBytes_.constData());
    if (dir == nullptr) {
        return out;
    }
    while (const dirent* item = ::readdir(dir)) {
        const char* name = item->d_name;
        if (*name < '1' || *name > '9') {
            continue;
        }
        std::int64_t pid = 0;
        for (; *name >= '0' && *name <= '9' && pid <= INT32_MAX; ++name) {
            pid = pid * 10 + (*name - '0');
        }
        if (*name == '\0' && pid <= INT32_MAX) {
            out.push_back({std::int32_t(pid), std::uint64_t(item->d_ino)});
        }
    }
    ::closedir(dir);
    return out;
}

std::optional<LinuxProcessInfo::Stat> LinuxProcessInfo::stat(std::int32_t pid) const {
    if (pid <= 0) {
        return std::nullopt;
    }
    const auto line = readSmall(entry(pid, "stat"), 4096);
    if (!line) {
        return std::nullopt;
    }
    // "PID (COMM) STATE PPID …": the name may hold spaces and parentheses, so skip to the last ")".
    const qsizetype close = line->lastIndexOf(')');
    if (close < 0) {
        return std::nullopt;
    }
    const QList<QByteArray> fields = line->mid(close + 1).simplified().split(' ');
    if (fields.size() < 2) {
        return std::nullopt;
    }
    bool ok = false;
    const int ppid = fields[1].toInt(&ok);
    if (!ok || ppid < 0) {
        return std::nullopt;
    }
    // Fields 9 and 22 of the line, the 7th and 20th after the name.
    constexpr qsizetype kFlags = 6;
    constexpr qsizetype kStartTime = 19;
    constexpr std::uint64_t kKernelThread = 0x00200000;  // PF_KTHREAD
    const std::uint64_t flags = fields.size() > kFlags ? fields[kFlags].toULongLong() : 0;
    const std::uint64_t start = fields.size() > kStartTime ? fields[kStartTime].toULongLong() : 0;
    return Stat{ppid, start, (flags & kKernelThread) != 0};
}

std::optional<QByteArray> LinuxProcessInfo::executableLink(std::int32_t pid) const {
    if (pid <= 0) {
        return std::nullopt;
    }
    char link[4096];
    const ssize_t n =
        ::readlink(QFile::encodeName(entry(pid, "exe")).constData(), link, sizeof link);
    if (n <= 0 || n >= ssize_t(sizeof link)) {
        return std::nullopt;
    }
    return QByteArray(link, n);
}

bool LinuxProcessInfo::executableLinkIs(std::int32_t pid,
                                        const std::optional<QByteArray>& link) const {
    if (pid <= 0) {
        return !link;
    }
    // Called for every process on every scan: a stack path and buffer, one system call.
    char path[4096];
    const int length = std::snprintf(path, sizeof path, "%s/%d/exe", rootBytes_.constData(), pid);
    if (length <= 0 || length >= int(sizeof path)) {
        return false;
    }
    char target[4096];
    const ssize_t n = ::readlink(path, target, sizeof target);
    if (n <= 0 || n >= ssize_t(sizeof target)) {
        return !link;
    }
    return link && link->size() == n && std::memcmp(link->constData(), target, size_t(n)) == 0;
}

QString LinuxProcessInfo::pathOfLink(const QByteArray& link) {
    QString target = QFile::decodeName(link);
    // The kernel marks a replaced or removed executable (an upgrade in place) this way.
    if (target.endsWith(u" (deleted)")) {
        target.chop(10);
    }
    return target;
}

std::optional<QString> LinuxProcessInfo::executablePath(std::int32_t pid) const {
    const auto link = executableLink(pid);
    if (!link) {
        return std::nullopt;
    }
    return pathOfLink(*link);
}

int LinuxProcessInfo::procPidPath(std::int32_t pid, char* buffer, std::uint32_t size) {
    const auto path = executablePath(pid);
    if (!path) {
        return 0;
    }
    return copyOut(path->toUtf8(), buffer, size);
}

std::optional<std::int32_t> LinuxProcessInfo::parentPid(std::int32_t pid) const {
    const auto line = stat(pid);
    return line ? std::optional<std::int32_t>(line->parent) : std::nullopt;
}

std::optional<AppScope> LinuxProcessInfo::appScope(std::int32_t pid) const {
    if (pid <= 0) {
        return std::nullopt;
    }
    const auto cgroup = readSmall(entry(pid, "cgroup"));
    if (!cgroup) {
        return std::nullopt;
    }
    return AppScope::fromCgroup(QString::fromUtf8(*cgroup));
}

std::optional<QString> LinuxProcessInfo::flatpakId(std::int32_t pid) const {
    if (pid <= 0) {
        return std::nullopt;
    }
    const auto info = readSmall(entry(pid, "root") + QStringLiteral("/.flatpak-info"));
    if (!info) {
        return std::nullopt;
    }
    // The "name" key of the [Application] group.
    bool inApplication = false;
    for (const QByteArray& raw : info->split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[')) {
            inApplication = line == "[Application]";
        } else if (inApplication && line.startsWith("name")) {
            const qsizetype eq = line.indexOf('=');
            if (eq > 0 && line.left(eq).trimmed() == "name") {
                const QByteArray id = line.mid(eq + 1).trimmed();
                if (!id.isEmpty()) {
                    return QString::fromUtf8(id);
                }
            }
        }
    }
    return std::nullopt;
}

QStringList LinuxProcessInfo::arguments(std::int32_t pid) const {
    if (pid <= 0) {
        return {};
    }
    const auto cmdline = readSmall(entry(pid, "cmdline"));
    if (!cmdline) {
        return {};
    }
    QStringList out;
    for (const QByteArray& arg : cmdline->split('\0')) {
        out.append(QFile::decodeName(arg));
    }
    // The list ends with a NUL, which leaves one empty piece behind.
    if (!out.isEmpty() && out.last().isEmpty()) {
        out.removeLast();
    }
    return out;
}

std::optional<QString> LinuxProcessInfo::environmentValue(std::int32_t pid,
                                                          const QByteArray& name) const {
    if (pid <= 0) {
        return std::nullopt;
    }
    const auto environ = readSmall(entry(pid, "environ"), 1024 * 1024);
    if (!environ) {
        return std::nullopt;
    }
    const QByteArray prefix = name + '=';
    for (const QByteArray& variable : environ->split('\0')) {
        if (variable.startsWith(prefix)) {
            return QFile::decodeName(variable.mid(prefix.size()));
        }
    }
    return std::nullopt;
}

QString LinuxProcessInfo::cgroupPath(std::int32_t pid) const {
    const auto cgroup = pid > 0 ? readSmall(entry(pid, "cgroup")) : std::nullopt;
    return cgroup ? AppScope::systemdPath(QString::fromUtf8(*cgroup)) : QString();
}

std::int32_t LinuxProcessInfo::responsiblePid(std::int32_t pid) {
    return leaderOf(pid);
}

std::int32_t LinuxProcessInfo::outermost(std::int32_t pid,
                                         const std::function<bool(std::int32_t)>& same) const {
    std::int32_t leader = pid;
    for (int depth = 0; depth < kMaxDepth; ++depth) {
        const auto parent = parentPid(leader);
        if (!parent || *parent <= 1 || *parent == leader || !same(*parent)) {
            break;
        }
        leader = *parent;
    }
    return leader;
}

std::int32_t LinuxProcessInfo::leaderOf(std::int32_t pid) const {
    return leaderOf(pid, isApplication_);
}

std::int32_t LinuxProcessInfo::leaderOf(
    std::int32_t pid, const std::function<bool(std::int32_t)>& isApplication) const {
    struct stat info {};
    if (pid <= 0 ||
        ::stat(QFile::encodeName(root_ + u'/' + QString::number(pid)).constData(), &info) != 0) {
        return -1;
    }
    // Everything in one app unit answers to the unit's first process still alive.
    if (const auto scope = appScope(pid)) {
        return outermost(pid, [&](std::int32_t parent) {
            const auto parentScope = appScope(parent);
            return parentScope && parentScope->unitPath == scope->unitPath;
        });
    }
    // A flatpak sandbox without a unit answers to its outermost process.
    if (const auto flatpak = flatpakId(pid)) {
        return outermost(pid, [&](std::int32_t parent) { return flatpakId(parent) == flatpak; });
    }
    // A helper answers to the outermost ancestor started from its bundle folder.
    const auto path = executablePath(pid);
    if (const auto folder = path ? BundleFolder::of(*path) : std::nullopt) {
        const std::int32_t leader = outermost(pid, [&](std::int32_t parent) {
            const auto parentPath = executablePath(parent);
            return parentPath && BundleFolder::of(*parentPath) == folder;
        });
        if (leader != pid) {
            return leader;
        }
    }
    // Otherwise, as a launched program answers to whoever launched it: the nearest ancestor
    // that is a running application.
    if (isApplication && !isApplication(pid)) {
        std::int32_t ancestor = pid;
        for (int depth = 0; depth < kMaxDepth; ++depth) {
            const auto parent = parentPid(ancestor);
            if (!parent || *parent <= 1 || *parent == ancestor) {
                break;
            }
            if (isApplication(*parent)) {
                return *parent;
            }
            ancestor = *parent;
        }
    }
    return pid;
}

std::int32_t LinuxProcessInfo::getpid() {
    return ::getpid();
}

}  // namespace lk
