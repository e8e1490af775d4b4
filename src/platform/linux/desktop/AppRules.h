// How the desktop tells which application a process is: the installed entries indexed by
// desktop id, canonical id, flatpak id, program and bundle folder, and the rule that picks an
// entry for one process from what it and its parent say of themselves. Immutable once built,
// so the workspace's scans and a resolver on another thread share one copy of the rules.
#pragma once

#include <QHash>
#include <QSet>
#include <functional>
#include <optional>

#include "platform/Workspace.h"
#include "platform/linux/desktop/LinuxAppCatalog.h"
#include "platform/linux/desktop/LinuxProcessInfo.h"
#include "platform/linux/desktop/LooseProgram.h"

namespace lk {

class AppRules {
public:
    struct Options {
        QString fileRoot;        // where entries' programs and scripts are read ("" is /)
        QStringList searchPath;  // where a program named without a folder is looked for
        LooseProgram::SystemSoundTest isSystemSound;
    };

    // What a process says of itself. /proc is read again only for a process new to a scan,
    // one that ran another program, or one whose unit may still move.
    struct Facts {
        std::uint64_t inode = 0;      // of its /proc entry when last seen
        std::uint64_t startTime = 0;  // with the pid, the process's identity
        bool kernelThread = false;
        std::optional<QByteArray> link;  // the exe link as read, to notice an exec
        std::optional<QString> exe;
        std::optional<std::int32_t> parent;
        std::optional<AppScope> scope;
        // A launcher moves a new process into its app unit just after starting it: the unit is
        // read again until two readings agree.
        bool scopeSettled = false;
        std::optional<QString> flatpak;                   // read when first needed; empty for none
        std::optional<std::optional<QString>> appFolder;  // likewise, for shared runtimes
        bool fresh = false;                               // read anew by the current reading
    };
    // Reads what `facts` lacks or may have changed for `pid`; false for a process that has gone.
    static bool readFacts(const LinuxProcessInfo& process, std::int32_t pid, std::uint64_t inode,
                          Facts& facts);
    // The flatpak app and the app folder a shared runtime was given, read once into `facts`.
    static std::optional<QString> flatpakOf(const LinuxProcessInfo& process, std::int32_t pid,
                                            Facts& facts);
    static std::optional<QString> appFolderOf(const LinuxProcessInfo& process, std::int32_t pid,
                                              Facts& facts);

    AppRules(const QList<LinuxAppCatalog::Application>& apps, int generation, Options options);

    // The catalog generation these rules were built from.
    int generation() const { return generation_; }

    // The running application `pid` is by its own facts: the entry that claims it, when it is
    // that entry's leading process (not a child of the same app). `facts` holds the process
    // and, where known, its ancestors; the lazily read parts are filled in as needed.
    std::optional<RunningApp> match(std::int32_t pid, std::map<std::int32_t, Facts>& facts,
                                    const LinuxProcessInfo& process) const;

    // Whether the entry at `location` is a terminal: what runs in it is the user's own program.
    bool isTerminal(const QString& location) const { return terminals_.contains(location); }

    // The program without an entry that `pid` runs; absent when it is part of the system or
    // has gone.
    std::optional<LooseProgram> looseProgram(std::int32_t pid,
                                             const LinuxProcessInfo& process) const;

    // What the desktop decides for one process, given the running applications it knows
    // (`known`, which may scan to answer): the application, or the process to take in as a
    // program without an entry. Every caller decides with this one function.
    struct Decision {
        std::optional<RunningApp> app;
        std::optional<std::int32_t> adopt;  // when no app: the process to ask looseProgram about
    };
    using Known = std::function<std::optional<RunningApp>(std::int32_t pid)>;
    Decision decide(std::int32_t pid, const LinuxProcessInfo& process, const Known& known) const;

private:
    std::optional<qsizetype> scopeIndex(const AppScope& scope) const;
    // An entry's program as the kernel will report it: found on the search path, links
    // followed; absent when it is not installed.
    std::optional<QString> resolveProgram(const QString& program) const;

    QList<LinuxAppCatalog::Application> apps_;
    int generation_ = 0;
    Options options_;
    // Entry indexes by desktop id, canonical id, flatpak id, program path and bundle folder.
    QHash<QString, qsizetype> byDesktop_, byCanonical_, byFlatpak_, byProgram_, byFolder_;
    QSet<QString> terminals_;
};

}  // namespace lk
