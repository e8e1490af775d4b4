#include "platform/linux/desktop/AppRules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/linux/desktop/BundleFolder.h"
#include "platform/linux/desktop/CanonicalAppIds.h"
#include "platform/linux/desktop/WrapperScript.h"

namespace lk {

namespace {

// Launcher scripts are small; anything larger is no launcher of ours to read.
constexpr qint64 kMaxScriptSize = 64 * 1024;

// The app folder a shared runtime (electron, python, …) was given to run, if any.
std::optional<QString> appFolderArgument(const LinuxProcessInfo& process, std::int32_t pid) {
    const QStringList args = process.arguments(pid);
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i].startsWith(u'/')) {
            return BundleFolder::of(args[i]);
        }
        if (!args[i].startsWith(u'-')) {
            break;
        }
    }
    return std::nullopt;
}

}  // namespace

bool AppRules::readFacts(const LinuxProcessInfo& process, std::int32_t pid, std::uint64_t inode,
                         Facts& facts) {
    facts.fresh = false;
    if (facts.inode != inode || facts.inode == 0) {
        // A new entry: a new process, or the same one after its entry was dropped from memory.
        const auto stat = process.stat(pid);
        if (!stat) {
            return false;
        }
        if (facts.inode == 0 || stat->startTime != facts.startTime) {
            facts = Facts{};
            facts.startTime = stat->startTime;
            facts.kernelThread = stat->kernelThread;
            facts.fresh = true;
        }
        facts.inode = inode;
        facts.parent = stat->parent;
    }
    if (facts.kernelThread) {
        return true;
    }
    if (facts.fresh || !process.executableLinkIs(pid, facts.link)) {
        // New, or it ran another program since (a launcher script handing over).
        const auto link = process.executableLink(pid);
        facts.exe = link ? std::optional(LinuxProcessInfo::pathOfLink(*link)) : std::nullopt;
        if (!facts.fresh) {
            facts.flatpak.reset();
            facts.appFolder.reset();
            facts.scopeSettled = false;
        }
        facts.link = link;
    }
    if (!facts.scopeSettled && facts.exe) {
        auto scope = process.appScope(pid);
        facts.scopeSettled = !facts.fresh && scope == facts.scope;
        facts.scope = std::move(scope);
    }
    return true;
}

std::optional<QString> AppRules::flatpakOf(const LinuxProcessInfo& process, std::int32_t pid,
                                           Facts& facts) {
    if (!facts.exe) {
        return std::nullopt;
    }
    if (!facts.flatpak) {
        facts.flatpak = process.flatpakId(pid).value_or(QString());
    }
    if (facts.flatpak->isEmpty()) {
        return std::nullopt;
    }
    return facts.flatpak;
}

std::optional<QString> AppRules::appFolderOf(const LinuxProcessInfo& process, std::int32_t pid,
                                             Facts& facts) {
    if (!facts.appFolder) {
        facts.appFolder = appFolderArgument(process, pid);
    }
    return *facts.appFolder;
}

AppRules::AppRules(const QList<LinuxAppCatalog::Application>& apps, int generation, Options options)
    : apps_(apps), generation_(generation), options_(std::move(options)) {
    QSet<QString> ambiguous;
    // Two entries starting the same program or living in the same folder (an office suite's
    // parts) cannot be told apart by the process: the one named after the program keeps it,
    // otherwise neither does.
    auto claim = [&](QHash<QString, qsizetype>& table, const QString& key, qsizetype index,
                     const QString& programName) {
        const QString tag = QString::number(quintptr(&table)) + u':' + key;
        if (ambiguous.contains(tag)) {
            return;
        }
        const auto it = table.find(key);
        if (it == table.end()) {
            table.insert(key, index);
            return;
        }
        const bool oldNamed = apps_[it.value()].desktopId == programName;
        const bool newNamed = apps_[index].desktopId == programName;
        if (oldNamed == newNamed) {
            table.erase(it);
            ambiguous.insert(tag);
        } else if (newNamed) {
            it.value() = index;
        }
    };
    for (qsizetype i = 0; i < apps_.size(); ++i) {
        const auto& app = apps_[i];
        byDesktop_.insert(app.desktopId, i);
        byCanonical_.insert(app.id, i);
        if (app.entry.categories.contains(QStringLiteral("TerminalEmulator"))) {
            terminals_.insert(app.location);
        }
        if (!app.entry.flatpakId.isEmpty()) {
            byFlatpak_.insert(app.entry.flatpakId, i);
            continue;
        }
        const auto program = app.entry.execProgram();
        if (!program) {
            continue;
        }
        const auto path = resolveProgram(*program);
        if (!path) {
            continue;
        }
        const QString programName = QFileInfo(*program).fileName();
        // The entry's program, and what it hands over to when it is a launcher script.
        QStringList claimed{*path};
        QFile script(options_.fileRoot + *path);
        if (script.size() <= kMaxScriptSize && script.open(QIODevice::ReadOnly)) {
            const QStringList targets = WrapperScript::targets(
                script.read(kMaxScriptSize),
                [this](const QString& name) { return resolveProgram(name); });
            for (const QString& target : targets) {
                claimed << resolveProgram(target).value_or(target);
            }
        }
        for (const QString& target : claimed) {
            if (WrapperScript::isSharedRuntime(target)) {
                continue;  // it runs many apps; the app path beside it says which
            }
            claim(byProgram_, target, i, programName);
            if (const auto folder = BundleFolder::of(target)) {
                claim(byFolder_, *folder, i, programName);
            }
        }
    }
}

std::optional<RunningApp> AppRules::match(std::int32_t pid, std::map<std::int32_t, Facts>& facts,
                                          const LinuxProcessInfo& process) const {
    const auto self = facts.find(pid);
    if (self == facts.end() || !self->second.exe) {
        return std::nullopt;  // a kernel thread, one that just exited, or another user's
    }
    const Facts& f = self->second;
    auto parentFacts = [&](const Facts& of) -> Facts* {
        if (!of.parent) {
            return nullptr;
        }
        auto it = facts.find(*of.parent);
        return it == facts.end() ? nullptr : &it->second;
    };
    auto flatpak = [&](std::optional<std::int32_t> of) -> std::optional<QString> {
        auto it = of ? facts.find(*of) : facts.end();
        return it == facts.end() ? std::nullopt : flatpakOf(process, *of, it->second);
    };
    auto appFolder = [&](std::int32_t of) -> std::optional<QString> {
        auto it = facts.find(of);
        return it == facts.end() ? appFolderArgument(process, of)
                                 : appFolderOf(process, of, it->second);
    };

    std::optional<qsizetype> index;
    bool leader = true;
    // The entry's own program first: a player started in a terminal's app scope is the
    // player, not the terminal.
    if (auto it = byProgram_.constFind(*f.exe); it != byProgram_.constEnd()) {
        index = it.value();
        const Facts* p = parentFacts(f);
        leader = p == nullptr || p->exe != f.exe;
    }
    if (!index && f.scope) {
        index = scopeIndex(*f.scope);
        if (index) {
            const Facts* p = parentFacts(f);
            leader = p == nullptr || !p->scope || p->scope->unitPath != f.scope->unitPath;
        }
    }
    // Sandboxes are only looked into while a flatpak app is installed.
    if (!index && !byFlatpak_.isEmpty()) {
        if (const auto id = flatpak(pid)) {
            if (auto it = byFlatpak_.constFind(*id); it != byFlatpak_.constEnd()) {
                index = it.value();
                leader = !f.parent || flatpak(f.parent) != id;
            }
        }
    }
    if (!index) {
        // A program the entry's launcher started from the app's own folder (a launcher
        // that has exited, a renamed main binary).
        if (const auto folder = BundleFolder::of(*f.exe)) {
            if (auto it = byFolder_.constFind(*folder); it != byFolder_.constEnd()) {
                index = it.value();
                const Facts* p = parentFacts(f);
                leader = p == nullptr || !p->exe || BundleFolder::of(*p->exe) != folder;
            }
        }
    }
    if (!index && WrapperScript::isSharedRuntime(*f.exe)) {
        // A runtime started with an app's folder (`electron /usr/lib/app/app.asar`).
        if (const auto folder = appFolder(pid)) {
            if (auto it = byFolder_.constFind(*folder); it != byFolder_.constEnd()) {
                index = it.value();
                leader = !f.parent || appFolder(*f.parent) != folder;
            }
        }
    }
    if (!index || !leader) {
        return std::nullopt;
    }
    const auto& app = apps_[*index];
    return RunningApp{pid, app.id, app.location, ActivationPolicy::regular};
}

std::optional<qsizetype> AppRules::scopeIndex(const AppScope& scope) const {
    QStringList candidates{scope.appId};
    if (scope.launcher && *scope.launcher != u"snap") {
        // An unescaped dash may have split the id itself.
        candidates << *scope.launcher + u'-' + scope.appId;
    }
    for (const QString& id : candidates) {
        if (scope.launcher == u"flatpak") {
            if (auto it = byFlatpak_.constFind(id); it != byFlatpak_.constEnd()) {
                return it.value();
            }
        }
        if (auto it = byDesktop_.constFind(id); it != byDesktop_.constEnd()) {
            return it.value();
        }
        if (auto it = byCanonical_.constFind(CanonicalAppIds::canonical(id));
            it != byCanonical_.constEnd()) {
            return it.value();
        }
    }
    return std::nullopt;
}

std::optional<QString> AppRules::resolveProgram(const QString& program) const {
    QString path;
    if (QDir::isAbsolutePath(program)) {
        path = QDir::cleanPath(program);
    } else {
        for (const QString& dir : options_.searchPath) {
            const QString candidate = QDir::cleanPath(dir + u'/' + program);
            const QFileInfo info(options_.fileRoot + candidate);
            if (info.isFile() && info.isExecutable()) {
                path = candidate;
                break;
            }
        }
        if (path.isEmpty()) {
            return std::nullopt;
        }
    }
    // The kernel reports the program with its links resolved; a missing one is compared as
    // written, and one that leads out of the file root is kept as named.
    const QString canonical = QFileInfo(options_.fileRoot + path).canonicalFilePath();
    const QString root =
        QDir(options_.fileRoot.isEmpty() ? QStringLiteral("/") : options_.fileRoot).canonicalPath();
    if (canonical.isEmpty()) {
        return path;
    }
    if (options_.fileRoot.isEmpty()) {
        return canonical;
    }
    if (canonical.startsWith(root + u'/')) {
        return canonical.mid(root.size());
    }
    return path;
}

std::optional<LooseProgram> AppRules::looseProgram(std::int32_t pid,
                                                   const LinuxProcessInfo& process) const {
    const auto exe = process.executablePath(pid);
    if (!exe) {
        return std::nullopt;
    }
    LooseProgram::Facts facts;
    facts.executable = *exe;
    const QStringList args = process.arguments(pid);
    // Started through a link of another name (paplay is pacat): named as the user called it.
    if (!args.isEmpty() && !args[0].isEmpty()) {
        const QString called = args[0].section(u'/', -1);
        QString candidate = args[0].startsWith(u'/') ? args[0] : QString();
        for (const QString& dir : options_.searchPath) {
            if (!candidate.isEmpty()) {
                break;
            }
            if (QFileInfo(dir + u'/' + called).canonicalFilePath() == *exe) {
                candidate = dir + u'/' + called;
            }
        }
        if (!candidate.isEmpty() && QFileInfo(candidate).canonicalFilePath() == *exe) {
            facts.executable = candidate;
        }
    }
    if (const auto name = process.shortName(pid)) {
        facts.name = QString::fromUtf8(*name);
    }
    facts.cgroup = process.cgroupPath(pid);
    facts.appImage = process.environmentValue(pid, "APPIMAGE").value_or(QString());
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (!args[i].startsWith(u'-')) {
            if (args[i].startsWith(u'/')) {
                facts.scriptArgument = args[i];
            }
            break;
        }
    }
    return LooseProgram::of(facts, options_.isSystemSound);
}

AppRules::Decision AppRules::decide(std::int32_t pid, const LinuxProcessInfo& process,
                                    const Known& known) const {
    Decision decision;
    decision.app = known(pid);
    if (decision.app) {
        return decision;
    }
    std::int32_t leader =
        process.leaderOf(pid, [&](std::int32_t other) { return known(other).has_value(); });
    if (leader > 0 && leader != pid) {
        decision.app = known(leader);
    }
    // What runs in a terminal is the user's own program, not the terminal's sound.
    if (decision.app && decision.app->bundleLocation && isTerminal(*decision.app->bundleLocation)) {
        decision.app.reset();
        leader = pid;
    }
    if (!decision.app && pid > 0) {
        // The program the helpers answer to, or the process itself.
        decision.adopt = leader > 0 ? leader : pid;
    }
    return decision;
}

}  // namespace lk
