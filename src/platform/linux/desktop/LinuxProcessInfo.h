// Process information from /proc: short names, executable paths, our own pid, and the process
// responsible for another one — the leader of its systemd app scope or flatpak sandbox, else the
// outermost ancestor running from the same bundle folder (an Electron app's helpers, a
// browser's renderers), else the nearest ancestor that is a running application, else the
// process itself.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "platform/ProcessInfo.h"
#include "platform/linux/desktop/AppScope.h"

namespace lk {

class LinuxProcessInfo : public ProcessInfo {
public:
    // `procRoot` is the proc file system; tests hand a folder of fake process entries.
    explicit LinuxProcessInfo(QString procRoot = QStringLiteral("/proc"));

    int procName(std::int32_t pid, char* buffer, std::uint32_t size) override;
    int procPidPath(std::int32_t pid, char* buffer, std::uint32_t size) override;
    std::int32_t responsiblePid(std::int32_t pid) override;
    std::int32_t getpid() override;

    // responsiblePid without side effects, for callers holding a const reference.
    std::int32_t leaderOf(std::int32_t pid) const;
    // The same with the caller's own knowledge of which processes are running applications.
    std::int32_t leaderOf(std::int32_t pid,
                          const std::function<bool(std::int32_t)>& isApplication) const;
    // Which processes are running applications (the workspace knows): a process outside any
    // app unit or bundle folder answers to its nearest ancestor that is one.
    void setApplicationTest(std::function<bool(std::int32_t)> isApplication) {
        isApplication_ = std::move(isApplication);
    }

    // One reading of the process folder: each pid with its entry's inode number, which a new
    // process taking the pid always changes (and memory pressure sometimes does on its own).
    struct Listed {
        std::int32_t pid;
        std::uint64_t inode;
    };
    std::vector<Listed> list() const;
    // From the stat line: the parent, the start time in clock ticks after boot (0 when the
    // line has none), which tells a process from a later one given the same pid, and whether
    // it is one of the kernel's own threads (which never run a program).
    struct Stat {
        std::int32_t parent;
        std::uint64_t startTime;
        bool kernelThread;
    };
    std::optional<Stat> stat(std::int32_t pid) const;
    // The exe link as the kernel writes it; what executablePath is made from.
    std::optional<QByteArray> executableLink(std::int32_t pid) const;
    // Whether the exe link still reads `link` (no exec since), without allocating.
    bool executableLinkIs(std::int32_t pid, const std::optional<QByteArray>& link) const;
    static QString pathOfLink(const QByteArray& link);

    // The pieces the workspace shares.
    std::optional<QByteArray> shortName(std::int32_t pid) const;  // procName's answer
    std::optional<QString> executablePath(std::int32_t pid) const;
    std::optional<std::int32_t> parentPid(std::int32_t pid) const;
    std::optional<AppScope> appScope(std::int32_t pid) const;
    // The flatpak application a process runs in, from its sandbox's .flatpak-info.
    std::optional<QString> flatpakId(std::int32_t pid) const;
    // The command line, one argument each; empty when it cannot be read.
    QStringList arguments(std::int32_t pid) const;
    // One variable of the environment the process started with.
    std::optional<QString> environmentValue(std::int32_t pid, const QByteArray& name) const;
    // Its path in systemd's hierarchy ("/user.slice/…"); empty when it cannot be read.
    QString cgroupPath(std::int32_t pid) const;
    const QString& procRoot() const { return root_; }

private:
    QString entry(std::int32_t pid, const char* name) const;
    // The outermost ancestor reached through parents for which `same` holds.
    std::int32_t outermost(std::int32_t pid, const std::function<bool(std::int32_t)>& same) const;

    QString root_;
    QByteArray rootBytes_;  // root_ as the file system names it
    std::function<bool(std::int32_t)> isApplication_;
};

}  // namespace lk
