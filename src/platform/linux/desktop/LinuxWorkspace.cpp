#include "platform/linux/desktop/LinuxWorkspace.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeDatabase>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <array>

#include "base/Log.h"
#include "platform/linux/desktop/BundleFolder.h"
#include "platform/linux/desktop/CanonicalAppIds.h"
#include "platform/linux/desktop/WrapperScript.h"

namespace lk {

namespace {

// Launcher scripts are small; anything larger is no launcher of ours to read.
constexpr qint64 kMaxScriptSize = 64 * 1024;

// Freedesktop icon names for the symbols the program asks for, best first.
struct SymbolNames {
    QStringView symbol;
    std::array<QStringView, 2> names;
};
constexpr std::array<SymbolNames, 7> kSymbols = {{
    {u"app.dashed", {u"application-x-executable", u"application-default-icon"}},
    {u"phone.fill", {u"call-start", u"phone"}},
    {u"bell.badge.fill", {u"preferences-system-notifications", u"notification-active"}},
    {u"waveform", {u"audio-input-microphone", u"audio-x-generic"}},
    {u"text.bubble.fill", {u"preferences-desktop-accessibility", u"accessories-text-editor"}},
    {u"speaker.wave.2.fill", {u"audio-volume-high", u"audio-speakers"}},
    {u"gearshape.fill", {u"preferences-system", u"emblem-system"}},
}};

}  // namespace

LinuxWorkspace::LinuxWorkspace(const LinuxAppCatalog& catalog, LinuxProcessInfo& process,
                               Options options, QObject* parent)
    : Workspace(parent), catalog_(catalog), process_(process), options_(std::move(options)) {
    if (options_.searchPath.isEmpty()) {
        options_.searchPath = qEnvironmentVariable("PATH").split(u':', Qt::SkipEmptyParts);
    }
    // Icons of flatpak and snap apps live beside their exported entries.
    QStringList searchPaths = QIcon::themeSearchPaths();
    for (const QString& folder : catalog_.applicationFolders()) {
        const QString icons = QFileInfo(folder).path() + QStringLiteral("/icons");
        if (!searchPaths.contains(icons)) {
            searchPaths << icons;
        }
    }
    QIcon::setThemeSearchPaths(searchPaths);
    // Without a desktop theme (no platform theme, a bare window manager) take a common full
    // theme when one is installed; hicolor, where every application installs, otherwise.
    if (QIcon::themeName().isEmpty()) {
        QString chosen = QStringLiteral("hicolor");
        for (const QString& theme : {QStringLiteral("Adwaita"), QStringLiteral("breeze")}) {
            const bool installed =
                std::any_of(searchPaths.begin(), searchPaths.end(), [&](const QString& path) {
                    return QFileInfo::exists(path + u'/' + theme + QStringLiteral("/index.theme"));
                });
            if (installed) {
                chosen = theme;
                break;
            }
        }
        QIcon::setThemeName(chosen);
    }
    if (QIcon::fallbackThemeName().isEmpty()) {
        QIcon::setFallbackThemeName(QStringLiteral("hicolor"));
    }
    if (!QIcon::fallbackSearchPaths().contains(QStringLiteral("/usr/share/pixmaps"))) {
        QIcon::setFallbackSearchPaths(QIcon::fallbackSearchPaths()
                                      << QStringLiteral("/usr/share/pixmaps"));
    }

    running_ = scan();
    process_.setApplicationTest(
        [this](std::int32_t pid) { return running_.contains(pid) || adopted_.contains(pid); });

    if (options_.scanIntervalMs > 0) {
        timer_.setInterval(options_.scanIntervalMs);
        connect(&timer_, &QTimer::timeout, this, &LinuxWorkspace::rescan);
        timer_.start();
    }

    QDBusConnection bus = options_.sleepBus.value_or(QDBusConnection::systemBus());
    if (bus.isConnected()) {
        // Only logind's own name may tell us the machine woke.
        bus.connect(QStringLiteral("org.freedesktop.login1"),
                    QStringLiteral("/org/freedesktop/login1"),
                    QStringLiteral("org.freedesktop.login1.Manager"),
                    QStringLiteral("PrepareForSleep"), this, SLOT(prepareForSleep(bool)));
    }

    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        active_ = app->applicationState() == Qt::ApplicationActive;
        connect(app, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) {
                    const bool active = state == Qt::ApplicationActive;
                    if (active && !active_) {
                        active_ = true;
                        emit didBecomeActive();
                    } else if (!active) {
                        active_ = false;
                    }
                });
    }
    if (auto* app = QCoreApplication::instance()) {
        connect(app, &QCoreApplication::aboutToQuit, this, &Workspace::willTerminate);
    }
}

LinuxWorkspace::~LinuxWorkspace() {
    process_.setApplicationTest({});
}

std::map<std::int32_t, RunningApp> LinuxWorkspace::scan(std::optional<std::int32_t> chainOf) const {
    const QList<LinuxAppCatalog::Application>& apps = catalog_.applications();
    if (lookupGeneration_ != catalog_.generation()) {
        buildLookup(apps);
    }

    // One pass over /proc gathers what each process says of itself.
    std::map<std::int32_t, ProcessFacts> facts;
    QStringList names;
    if (chainOf) {
        // A process and its ancestors: all that decides what the process is.
        for (std::optional<std::int32_t> pid = chainOf; pid && *pid > 1 && names.size() < 64;
             pid = process_.parentPid(*pid)) {
            names.append(QString::number(*pid));
        }
    } else {
        names = QDir(process_.procRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        scanned_.clear();
    }
    for (const QString& name : names) {
        bool ok = false;
        const int pid = name.toInt(&ok);
        if (!ok || pid <= 0) {
            continue;
        }
        if (!chainOf) {
            scanned_.insert(pid);
        }
        auto exe = process_.executablePath(pid);
        if (!exe) {
            continue;  // a kernel thread, one that just exited, or another user's
        }
        facts.emplace(pid, ProcessFacts{std::move(exe), process_.parentPid(pid),
                                        process_.appScope(pid), std::nullopt});
    }

    auto flatpakOf = [&](std::int32_t pid) -> std::optional<QString> {
        auto it = facts.find(pid);
        if (it == facts.end()) {
            return std::nullopt;
        }
        if (!it->second.flatpak) {
            it->second.flatpak = process_.flatpakId(pid).value_or(QString());
        }
        if (it->second.flatpak->isEmpty()) {
            return std::nullopt;
        }
        return it->second.flatpak;
    };
    auto parentFacts = [&](const ProcessFacts& f) -> const ProcessFacts* {
        if (!f.parent) {
            return nullptr;
        }
        auto it = facts.find(*f.parent);
        return it == facts.end() ? nullptr : &it->second;
    };

    std::map<std::int32_t, RunningApp> out;
    for (const auto& [pid, f] : facts) {
        std::optional<qsizetype> index;
        bool leader = true;
        // The entry's own program first: a player started in a terminal's app scope is the
        // player, not the terminal.
        if (auto it = byProgram_.find(*f.exe); it != byProgram_.end()) {
            index = it.value();
            const ProcessFacts* p = parentFacts(f);
            leader = p == nullptr || p->exe != f.exe;
        }
        if (!index && f.scope) {
            index = scopeIndex(*f.scope);
            if (index) {
                const ProcessFacts* p = parentFacts(f);
                leader = p == nullptr || !p->scope || p->scope->unitPath != f.scope->unitPath;
            }
        }
        if (!index) {
            if (const auto flatpak = flatpakOf(pid)) {
                if (auto it = byFlatpak_.find(*flatpak); it != byFlatpak_.end()) {
                    index = it.value();
                    leader = !f.parent || flatpakOf(*f.parent) != flatpak;
                }
            }
        }
        if (!index) {
            // A program the entry's launcher started from the app's own folder (a launcher
            // that has exited, a renamed main binary).
            if (const auto folder = BundleFolder::of(*f.exe)) {
                if (auto it = byFolder_.find(*folder); it != byFolder_.end()) {
                    index = it.value();
                    const ProcessFacts* p = parentFacts(f);
                    leader = p == nullptr || !p->exe || BundleFolder::of(*p->exe) != folder;
                }
            }
        }
        if (!index && WrapperScript::isSharedRuntime(*f.exe)) {
            // A runtime started with an app's folder (`electron /usr/lib/app/app.asar`).
            if (const auto folder = appFolderArgument(pid)) {
                if (auto it = byFolder_.find(*folder); it != byFolder_.end()) {
                    index = it.value();
                    leader = !f.parent || appFolderArgument(*f.parent) != folder;
                }
            }
        }
        if (!index || !leader) {
            continue;
        }
        const auto& app = apps[*index];
        out.emplace(pid, RunningApp{pid, app.id, app.location, ActivationPolicy::regular});
    }
    return out;
}

std::optional<qsizetype> LinuxWorkspace::scopeIndex(const AppScope& scope) const {
    QStringList candidates{scope.appId};
    if (scope.launcher && *scope.launcher != u"snap") {
        // An unescaped dash may have split the id itself.
        candidates << *scope.launcher + u'-' + scope.appId;
    }
    for (const QString& id : candidates) {
        if (scope.launcher == u"flatpak") {
            if (auto it = byFlatpak_.find(id); it != byFlatpak_.end()) {
                return it.value();
            }
        }
        if (auto it = byDesktop_.find(id); it != byDesktop_.end()) {
            return it.value();
        }
        if (auto it = byCanonical_.find(CanonicalAppIds::canonical(id)); it != byCanonical_.end()) {
            return it.value();
        }
    }
    return std::nullopt;
}

void LinuxWorkspace::buildLookup(const QList<LinuxAppCatalog::Application>& apps) const {
    byDesktop_.clear();
    byCanonical_.clear();
    byFlatpak_.clear();
    byProgram_.clear();
    byFolder_.clear();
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
        const bool oldNamed = apps[it.value()].desktopId == programName;
        const bool newNamed = apps[index].desktopId == programName;
        if (oldNamed == newNamed) {
            table.erase(it);
            ambiguous.insert(tag);
        } else if (newNamed) {
            it.value() = index;
        }
    };
    for (qsizetype i = 0; i < apps.size(); ++i) {
        const auto& app = apps[i];
        byDesktop_.insert(app.desktopId, i);
        byCanonical_.insert(app.id, i);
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
    lookupGeneration_ = catalog_.generation();
}

bool LinuxWorkspace::scanIfNew(std::int32_t pid) {
    if (pid <= 0 || running_.count(pid) || early_.count(pid) || scanned_.count(pid)) {
        return false;
    }
    scanned_.insert(pid);  // once: a process that is no app stays none until the next scan
    for (auto& [known, app] : scan(pid)) {
        early_.insert_or_assign(known, std::move(app));
    }
    // Many processes that begin to play at once (short sounds, each its own process) share one
    // full scan.
    if (!rescanQueued_) {
        rescanQueued_ = true;
        QTimer::singleShot(0, this, [this] {
            rescanQueued_ = false;
            rescan();
        });
    }
    return true;
}

std::optional<QString> LinuxWorkspace::resolveProgram(const QString& program) const {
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

std::optional<QString> LinuxWorkspace::appFolderArgument(std::int32_t pid) const {
    const QStringList args = process_.arguments(pid);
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

void LinuxWorkspace::rescan() {
    early_.clear();
    std::map<std::int32_t, RunningApp> next = scan();
    QStringList launched;
    int terminated = 0;
    std::erase_if(systemProcesses_, [this](const auto& known) {
        return process_.executablePath(known.first) != known.second;
    });
    // An adopted process has ended when its pid is gone or runs something else now; its
    // program has ended when no process of it is left (as it appeared, with its first one).
    QSet<QString> ended;
    for (auto it = adopted_.begin(); it != adopted_.end();) {
        if (process_.executablePath(it->first) != it->second.second || next.contains(it->first)) {
            ended.insert(it->second.first.bundleID.value_or(QString()));
            it = adopted_.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto& [pid, app] : adopted_) {
        ended.remove(app.first.bundleID.value_or(QString()));
    }
    terminated += int(ended.size());
    for (const auto& [pid, app] : next) {
        const auto it = running_.find(pid);
        if (it == running_.end() || it->second != app) {
            launched << app.bundleID.value_or(QString());
        }
    }
    for (const auto& [pid, app] : running_) {
        const auto it = next.find(pid);
        if (it == next.end() || it->second != app) {
            ++terminated;
        }
    }
    running_ = std::move(next);
    // Listeners read the new list, so the signals follow the update.
    for (int i = 0; i < terminated; ++i) {
        emit didTerminateApplication();
    }
    for (const QString& id : launched) {
        emit didLaunchApplication(id);
    }
}

void LinuxWorkspace::prepareForSleep(bool start) {
    if (!start) {
        // Apps may have come and gone while the machine slept.
        rescan();
        emit didWake();
    }
}

QList<RunningApp> LinuxWorkspace::runningApplications() const {
    QList<RunningApp> out;
    out.reserve(qsizetype(running_.size() + adopted_.size()));
    for (const auto& [pid, app] : running_) {
        out.append(app);
    }
    for (const auto& [pid, app] : adopted_) {
        out.append(app.first);
    }
    return out;
}

std::optional<RunningApp> LinuxWorkspace::runningApplication(std::int32_t pid) const {
    if (const auto it = running_.find(pid); it != running_.end()) {
        return it->second;
    }
    if (const auto it = early_.find(pid); it != early_.end()) {
        return it->second;
    }
    if (const auto it = adopted_.find(pid); it != adopted_.end()) {
        return it->second.first;
    }
    return std::nullopt;
}

std::optional<RunningApp> LinuxWorkspace::adopt(std::int32_t pid) {
    const auto exe = process_.executablePath(pid);
    if (!exe) {
        return std::nullopt;
    }
    if (const auto known = systemProcesses_.find(pid);
        known != systemProcesses_.end() && known->second == *exe) {
        return std::nullopt;
    }
    LooseProgram::Facts facts;
    facts.executable = *exe;
    const QStringList args = process_.arguments(pid);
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
    std::array<char, 256> name{};
    if (process_.procName(pid, name.data(), std::uint32_t(name.size())) > 0) {
        facts.name = QString::fromUtf8(name.data());
    }
    facts.cgroup = process_.cgroupPath(pid);
    facts.appImage = process_.environmentValue(pid, "APPIMAGE").value_or(QString());
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (!args[i].startsWith(u'-')) {
            if (args[i].startsWith(u'/')) {
                facts.scriptArgument = args[i];
            }
            break;
        }
    }
    const auto program = LooseProgram::of(facts, options_.isSystemSound);
    if (!program) {
        systemProcesses_[pid] = *exe;
        return std::nullopt;
    }
    const RunningApp app{pid, program->id, program->location, ActivationPolicy::regular};
    // A launch when the program appears, not for every process of it that plays while another
    // one still runs (a player of short sounds starts one per sound).
    const bool appears = std::none_of(adopted_.begin(), adopted_.end(), [&](const auto& other) {
        return other.second.first.bundleID == app.bundleID;
    });
    adopted_.emplace(pid, std::pair{app, *exe});
    qCDebug(lkDesktop) << "playing without a desktop entry:" << program->id << "pid" << pid;
    if (appears) {
        // Listeners rescan the installed list; not from inside the audio layer's question.
        QMetaObject::invokeMethod(
            this, [this, id = program->id] { emit didLaunchApplication(id); },
            Qt::QueuedConnection);
    }
    return app;
}

std::optional<QString> LinuxWorkspace::applicationOf(std::int32_t pid) {
    auto app = runningApplication(pid);
    // A process that just began to play is known at once, not at the next timed scan, and
    // before a program without an entry is adopted in its name.
    if (!app && scanIfNew(pid)) {
        app = runningApplication(pid);
    }
    if (!app) {
        std::int32_t leader = process_.leaderOf(pid);
        if (leader > 0 && leader != pid) {
            app = runningApplication(leader);
        }
        // What runs in a terminal is the user's own program, not the terminal's sound.
        if (app && app->bundleLocation) {
            const auto entry = catalog_.entryAt(*app->bundleLocation);
            if (entry && entry->categories.contains(QStringLiteral("TerminalEmulator"))) {
                app.reset();
                leader = pid;
            }
        }
        if (!app && pid > 0) {
            // The program the helpers answer to, or the process itself.
            app = adopt(leader > 0 ? leader : pid);
        }
    }
    return app ? app->bundleID : std::nullopt;
}

std::optional<QString> LinuxWorkspace::applicationLocation(const QString& bundleID) const {
    for (const auto& app : catalog_.applications()) {
        if (app.id == bundleID) {
            return app.location;
        }
    }
    return std::nullopt;
}

QIcon LinuxWorkspace::iconNamed(const QString& name) const {
    if (name.isEmpty()) {
        return {};
    }
    if (QDir::isAbsolutePath(name)) {
        return QFileInfo(name).isFile() ? QIcon(name) : QIcon();
    }
    QIcon icon = QIcon::fromTheme(name);
    if (icon.isNull() && name.contains(u'.')) {
        // Some entries name the icon file ("app.png") rather than the icon.
        icon = QIcon::fromTheme(QFileInfo(name).completeBaseName());
    }
    return icon;
}

QIcon LinuxWorkspace::fileIcon(const QString& path) const {
    if (path.endsWith(catalog_.entrySuffix())) {
        if (const auto entry = catalog_.entryAt(path)) {
            QIcon icon = iconNamed(entry->icon);
            return icon.isNull() ? iconNamed(QStringLiteral("application-x-executable")) : icon;
        }
    }
    const QFileInfo info(path);
    if (!info.exists()) {
        return {};
    }
    if (info.isDir()) {
        return iconNamed(QStringLiteral("folder"));
    }
    const QMimeType mime = QMimeDatabase().mimeTypeForFile(info);
    QIcon icon = iconNamed(mime.iconName());
    return icon.isNull() ? iconNamed(mime.genericIconName()) : icon;
}

QIcon LinuxWorkspace::symbolImage(const QString& name) const {
    QIcon icon = iconNamed(name);
    if (!icon.isNull()) {
        return icon;
    }
    for (const auto& symbol : kSymbols) {
        if (symbol.symbol != name) {
            continue;
        }
        for (QStringView themed : symbol.names) {
            icon = iconNamed(themed.toString());
            if (!icon.isNull()) {
                return icon;
            }
        }
    }
    return {};
}

bool LinuxWorkspace::isOpenable(const QUrl& url) {
    if (!url.isValid()) {
        return false;
    }
    const QString scheme = url.scheme();
    if (scheme == u"http" || scheme == u"https") {
        return !url.host().isEmpty();
    }
    return scheme == u"larkspindle";
}

bool LinuxWorkspace::openUrl(const QUrl& url) {
    if (!isOpenable(url)) {
        return false;
    }
    // An argument vector, never a shell line: the address cannot become a command.
    if (!QProcess::startDetached(options_.opener, {url.toString(QUrl::FullyEncoded)})) {
        qCWarning(lkDesktop) << "Could not start" << options_.opener << "to open an address";
        return false;
    }
    return true;
}

bool LinuxWorkspace::openApplication(const QString& location) {
    const std::optional<DesktopEntry> entry = catalog_.entryAt(location);
    if (!entry || entry->type != u"Application" || entry->hidden) {
        return false;
    }
    const QStringList arguments = entry->execArguments();
    if (arguments.isEmpty()) {
        return false;
    }
    return QProcess::startDetached(arguments.first(), arguments.mid(1));
}

}  // namespace lk
